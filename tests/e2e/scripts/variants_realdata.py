#!/usr/bin/env python3
"""Candidate variants on real data: a slice of the chromosome-20 calls of 1000 Genomes samples
shipped by Debian's shapeit4-example (installed by scripts/setup.sh), imported with its b37
genetic map, run through trevasc with the same VCF as its variants file.

bcftools is the reference throughout:
- `bcftools view -R` on the VCF takes the plain BED files of the regions and of the loci as they
  are, and keeps exactly the records whose position lies in a region or locus (checked against
  the records of the whole slice);
- the variants that should be listed, from bcftools' calls of the records in the loci: per
  locus (its whole extent) and alternative allele, every patient sharing its critical interval
  homozygous for it or without a call, one at least homozygous; they are the rows of
  candidate_variants.tsv;
- the genotype matrix of every listed variant equals `bcftools query -f '[\t%GT]'` of the same
  samples, and the controls homozygous for it are counted from it.
Without the example data or bcftools the test reports itself skipped (exit status 77).
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

EXAMPLE = "/usr/share/doc/shapeit4/examples/test"
VCF = os.path.join(EXAMPLE, "unphased.vcf.gz")
MAP = os.path.join(EXAMPLE, "chr20.b37.gmap.gz")
REGION = "20:1000000-4000000"
CUTOFF = "0.1"


def sh(argv, cwd):
    return subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)


def table(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def query(work, args):
    r = sh(["bcftools", "query"] + args, work)
    if r.returncode != 0:
        raise RuntimeError(r.stderr.decode())
    return [line.split("\t") for line in r.stdout.decode().splitlines()]


def alleles_of(gt):
    return [a for a in gt.replace("|", "/").split("/")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    if not os.path.exists(VCF) or shutil.which("bcftools") is None:
        print("SKIPPED: shapeit4-example or bcftools is not installed (scripts/setup.sh installs both)")
        return 77
    bin_dir = os.path.abspath(args.bin_dir)
    importer = os.path.join(bin_dir, "tools", "import", "trevasc-import")
    trevasc = os.path.join(bin_dir, "trevasc")
    if not os.path.exists(importer):
        print("SKIPPED: trevasc-import is not built")
        return 77
    passed = failed = 0

    def expect(name, ok, detail=""):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            sys.stderr.write(f"FAIL {name}\n{detail}\n")

    with tempfile.TemporaryDirectory(prefix="variants-realdata-") as work:
        r = sh(["bcftools", "view", "--no-version", "-r", REGION, "-Oz", "-o", "slice.vcf.gz", VCF], work)
        if r.returncode != 0 or sh(["bcftools", "index", "slice.vcf.gz"], work).returncode != 0:
            sys.stderr.write(r.stderr.decode())
            return 1
        samples = query(work, ["-l", "slice.vcf.gz"])
        samples = [s[0] for s in samples]
        patients, controls = samples[:12], samples[12:24]
        for name, ids in (("patients.txt", patients), ("controls.txt", controls), ("all.txt", samples)):
            with open(os.path.join(work, name), "w") as f:
                f.write("\n".join(ids) + "\n")
        r = sh([importer, "--vcf", "slice.vcf.gz", "--map", MAP, "--patients", "patients.txt", "--controls",
                "controls.txt", "--freq-from", "all.txt", "--reserve-x", "--out", "chr20"], work)
        if r.returncode != 0:
            sys.stderr.write(r.stderr.decode())
            return 1
        t = sh([trevasc, "--quiet", "--cutoff", CUTOFF, "--variants", "slice.vcf.gz", "chr20/analysis.txt"], work)
        expect("trevasc --variants", t.returncode == 0 and t.stderr == b"Completed!\n", t.stderr.decode()[-2000:])
        out = os.path.join(work, "chr20", "results")
        regions = table(os.path.join(out, "candidate_regions.tsv"))
        loci = table(os.path.join(out, "candidate_loci.tsv"))
        listed = table(os.path.join(out, "candidate_variants.tsv"))
        if not loci or not listed:
            expect("the slice has a candidate locus with variants to compare", False,
                   f"{len(loci)} loci, {len(listed)} variants")
            print(f"{passed} passed, {failed} failed")
            return 1

        # bcftools takes the plain BED files as they are and keeps the records inside.
        fmt = "%CHROM\t%POS\t%ID\t%REF\t%ALT[\t%GT]\n"
        everything = query(work, ["-f", fmt, "slice.vcf.gz"])
        by_bed = {}
        for name, rows in (("candidate_regions", regions), ("candidate_loci", loci)):
            spans = [(x["chromosome"], int(x["start_bp"]), int(x["end_bp"])) for x in rows]
            inside = [row for row in everything if any(row[0] == c and a <= int(row[1]) <= b for c, a, b in spans)]
            r = sh(["bcftools", "view", "--no-version", "-R", os.path.join(out, f"{name}.plain.bed"),
                    "-Ov", "-o", f"in_{name}.vcf", "slice.vcf.gz"], work)
            expect(f"bcftools view -R {name}.plain.bed", r.returncode == 0, r.stderr.decode())
            by_bed[name] = query(work, ["-f", fmt, f"in_{name}.vcf"]) if r.returncode == 0 else []
            expect(f"{name}.plain.bed keeps exactly the records inside", by_bed[name] == inside,
                   f"{len(by_bed[name])} records through the BED, {len(inside)} inside")

        # The variants that should be listed, from bcftools' calls.
        column = {s: 5 + k for k, s in enumerate(samples)}
        expected = []
        for locus in loci:
            rank = locus["locus"]
            sharing = locus["patient_samples"].split(",")
            chrom, first, last = locus["chromosome"], int(locus["start_bp"]), int(locus["end_bp"])
            for row in by_bed["candidate_loci"]:
                if row[0] != chrom or not first <= int(row[1]) <= last:
                    continue
                for k, alt in enumerate(row[4].split(","), start=1):
                    calls = [alleles_of(row[column[s]]) for s in sharing]
                    no_call = [c for c in calls if "." in c]
                    hom = [c for c in calls if "." not in c and all(a == str(k) for a in c)]
                    if hom and len(hom) + len(no_call) == len(calls):
                        expected.append((rank, row[1], row[3], alt))
        have = [(x["locus_rank"], x["position"], x["ref"], x["alt"]) for x in listed]
        expect("the listed variants are those bcftools' calls give", sorted(have) == sorted(expected),
               f"{len(have)} listed, {len(expected)} expected; only listed {sorted(set(have) - set(expected))[:3]}, "
               f"only expected {sorted(set(expected) - set(have))[:3]}")

        # Every listed variant's matrix is bcftools query of the same samples.
        matrix = list(listed[0].keys())[15:]
        expect("the matrix holds the pools' samples", matrix == patients + controls, f"{matrix}")
        with open(os.path.join(work, "matrix_samples.txt"), "w") as f:
            f.write("\n".join(matrix) + "\n")
        rows = {(row[0], row[1], row[3], row[4]): row
                for row in query(work, ["-S", "matrix_samples.txt", "-R", os.path.join(out, "candidate_loci.plain.bed"),
                                        "-f", fmt, "slice.vcf.gz"])}
        bad = []
        for x in listed:
            row = next((r for key, r in rows.items() if key[:3] == (x["chromosome"], x["position"], x["ref"])
                        and x["alt"] in key[3].split(",")), None)
            alt_index = str(row[4].split(",").index(x["alt"]) + 1) if row else None
            homs = sum(1 for g in row[5 + len(patients):] if "." not in g and all(a == alt_index
                                                                                  for a in alleles_of(g))) if row else -1
            if row is None or [x[s] for s in matrix] != row[5:] or int(x["hom_alt_controls"]) != homs:
                bad.append(x["position"])
        expect("every matrix equals bcftools query of the same samples", not bad, f"differ at {bad[:5]}")

        # Read through its index (slice.vcf.gz has one) or whole (the same calls as a plain VCF, and
        # a bgzipped BCF with an index): the same table.
        sh(["bcftools", "view", "--no-version", "-Ov", "-o", "slice.vcf", "slice.vcf.gz"], work)
        sh(["bcftools", "view", "--no-version", "-Ob", "-o", "slice.bcf", "slice.vcf.gz"], work)
        sh(["bcftools", "index", "slice.bcf"], work)
        for other in ("slice.vcf", "slice.bcf"):
            again = os.path.join(work, "again_" + other.replace(".", "_"))
            os.makedirs(again)
            t = sh([trevasc, "--quiet", "--cutoff", CUTOFF, "--variants", other, "--output-dir", again,
                    "chr20/analysis.txt"], work)
            same = t.returncode == 0 and open(os.path.join(again, "candidate_variants.tsv"), "rb").read() == \
                open(os.path.join(out, "candidate_variants.tsv"), "rb").read()
            expect(f"the same candidate variants from {other}", same, t.stderr.decode()[-500:])
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
