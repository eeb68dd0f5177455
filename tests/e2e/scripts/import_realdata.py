#!/usr/bin/env python3
"""trevasc-import on real data: a slice of the chromosome-20 genotypes of 1000 Genomes samples
shipped by Debian's shapeit4-example (installed by scripts/setup.sh), with its b37 genetic map.

The import is checked against bcftools' own reading of the same records (variants kept, every
call of every exported sample, allele frequencies), the annotation against the rules the
programs need (sorted, genetic positions above 0 and never decreasing), and the imported files
are run through trevasc and pellun to "\nCompleted!\n".  Without the example data or bcftools
the test reports itself skipped (exit status 77).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

EXAMPLE = "/usr/share/doc/shapeit4/examples/test"
VCF = os.path.join(EXAMPLE, "unphased.vcf.gz")
MAP = os.path.join(EXAMPLE, "chr20.b37.gmap.gz")
REGION = "20:1000000-2500000"


def sh(argv, cwd, stdin=b""):
    return subprocess.run(argv, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    if not os.path.exists(VCF) or shutil.which("bcftools") is None:
        print("SKIPPED: shapeit4-example or bcftools is not installed (scripts/setup.sh installs both)")
        return 77  # ctest counts it skipped (SKIP_RETURN_CODE), not passed
    bin_dir = os.path.abspath(args.bin_dir)
    importer = os.path.join(bin_dir, "tools", "import", "trevasc-import")
    passed = failed = 0

    def expect(name, ok, detail=""):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            sys.stderr.write(f"FAIL {name}\n{detail}\n")

    with tempfile.TemporaryDirectory(prefix="import-realdata-") as work:
        r = sh(["bcftools", "view", "--no-version", "-r", REGION, "-Oz", "-o", "slice.vcf.gz", VCF], work)
        if r.returncode != 0:
            sys.stderr.write(r.stderr.decode())
            return 1
        samples = sh(["bcftools", "query", "-l", "slice.vcf.gz"], work).stdout.decode().split()
        patients, controls = samples[:4], samples[4:12]
        for name, ids in (("patients.txt", patients), ("controls.txt", controls), ("all.txt", samples)):
            with open(os.path.join(work, name), "w") as f:
                f.write("\n".join(ids) + "\n")
        r = sh([importer, "--vcf", "slice.vcf.gz", "--map", MAP, "--patients", "patients.txt", "--controls",
                "controls.txt", "--freq-from", "all.txt", "--reserve-x", "--out", "chr20"], work)
        expect("import", r.returncode == 0, r.stderr.decode())
        if r.returncode != 0:
            print(f"{passed} passed, {failed} failed")
            return 1

        # bcftools' view of the biallelic SNPs of the slice: ID and every call.
        q = sh(["bcftools", "query", "-i", 'TYPE="snp" && N_ALT=1', "-f", "%CHROM\t%POS\t%ID[\t%GT]\n",
                "slice.vcf.gz"], work)
        rows = [line.split("\t") for line in q.stdout.decode().splitlines()]
        with open(os.path.join(work, "chr20", "annotation.txt")) as f:
            annot = [line.rstrip("\n").split("\t") for line in f]
        expect("placeholder line last", annot[-1] == ["Y", "1", "0.500000", "X-slot-placeholder", "0.000001"],
               str(annot[-1]))
        annot = annot[:-1]
        have = [(a[0], a[1], a[3]) for a in annot]
        want = [(r[0], r[1], r[2].split(";")[0]) for r in rows]  # the first of several IDs
        diff = next((f"{h} != {w}" for h, w in zip(have, want) if h != w), "")
        expect("every biallelic SNP exported, in order", have == want,
               f"{len(have)} exported, {len(want)} biallelic SNPs; {diff}")
        cms = [float(a[4]) for a in annot]
        expect("genetic positions above 0 and never decreasing",
               all(c > 0 for c in cms) and all(b >= a for a, b in zip(cms, cms[1:])))
        expect("genetic span of the slice", 2.0 < cms[-1] - cms[0] < 10.0, f"{cms[0]} .. {cms[-1]}")

        def call(gt):
            alleles = gt.replace("|", "/").split("/")
            if "." in alleles:
                return "NoCall", None
            n_ref = alleles.count("0")
            return ("AA" if n_ref == len(alleles) else "BB" if n_ref == 0 else "AB"), n_ref * 2 // len(alleles)

        # Frequency of the reference allele over all samples (--freq-from all.txt).
        freq_ok = True
        for a, r in zip(annot, rows):
            counts = [call(g)[1] for g in r[3:]]
            called = [c for c in counts if c is not None]
            want = f"{sum(called) / (2 * len(called)):.6f}"
            if a[2] != want:
                freq_ok = False
                sys.stderr.write(f"frequency of {a[3]}: {a[2]}, expected {want}\n")
                break
        expect("allele frequencies", freq_ok)
        for k, s in enumerate(patients + controls):
            with open(os.path.join(work, "chr20", "genotypes", s + ".txt")) as f:
                have = f.read()
            col = 3 + samples.index(s)
            want = "".join(f"{a[3]}\t{call(r[col])[0]}\n" for a, r in zip(annot, rows))
            expect(f"calls of {s}", have == want)

        t = sh([os.path.join(bin_dir, "trevasc"), "chr20/analysis.txt"], work, b"0.2\n")
        expect("trevasc", t.returncode == 0 and t.stderr.endswith(b"\nCompleted!\n"), t.stderr.decode()[-2000:])
        expect("chromosome 20 analysed", b"\n      20\t     1000226\t" in t.stderr, t.stderr.decode()[:3000])
        pellun = os.path.join(bin_dir, "pellun")
        if os.path.exists(pellun):
            p = sh([pellun, "chr20/analysis.txt"], work)
            expect("pellun", p.returncode == 0 and p.stderr.endswith(b"\nCompleted!\n"), p.stderr.decode()[-2000:])
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
