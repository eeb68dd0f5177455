#!/usr/bin/env python3
"""trevasc-sim --causal-variant on a small cohort: the VCF declares a CSQ field and bcftools reads
it; the planted variant that truth.txt names is a record homozygous for the alternative allele in
every patient and absent from every control, rare, with a high-impact CSQ; and trevasc with the
same VCF as --variants lists it first in the top locus.  Without bcftools the test reports itself
skipped (exit status 77).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SIM_ARGS = ["--snps", "20000", "--chromosomes", "4", "--patients", "6", "--controls", "6", "--seed", "3",
            "--formats", "trevasc,vcf", "--causal-variant"]


def run(argv, cwd):
    return subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    if shutil.which("bcftools") is None:
        print("SKIPPED: bcftools is not installed (scripts/setup.sh installs it)")
        return 77
    failed = []

    def check(ok, what):
        if not ok:
            failed.append(what)
            print("FAIL:", what)

    with tempfile.TemporaryDirectory(prefix="sim-causal-") as work:
        r = run([sim, "--out", "c"] + SIM_ARGS, work)
        if r.returncode != 0:
            sys.stderr.write(r.stderr.decode())
            return 1
        c = os.path.join(work, "c")
        with open(os.path.join(c, "truth.txt")) as f:
            causal = [line.rstrip("\n").split("\t") for line in f if line.startswith("causal\t")]
        check(len(causal) == 1, f"truth.txt names one causal variant: {causal}")
        _, chrom, pos, ref, alt, consequence, gene, freq = causal[0]
        header = run(["bcftools", "view", "-h", "cohort.vcf"], c)
        check(header.returncode == 0 and b"##INFO=<ID=CSQ,Number=.,Type=String," in header.stdout and
              b"Format: Allele|Consequence|IMPACT|SYMBOL" in header.stdout, "the header declares CSQ and its fields")
        rows = run(["bcftools", "query", "-i", f'CHROM="{chrom}" && POS={pos}', "-f", "%CHROM\t%POS\t%REF\t%ALT\t%INFO/AF\t%INFO/CSQ[\t%SAMPLE=%GT]\n",
                    "cohort.vcf"], c)
        lines = rows.stdout.decode().splitlines()
        check(rows.returncode == 0 and len(lines) == 1, f"bcftools reads the planted record: {rows.stderr.decode()}")
        if lines:
            x = lines[0].split("\t")
            check(x[:4] == [chrom, pos, ref, alt], f"its place and alleles {x[:4]}")
            check(float(x[4]) <= 0.001 and float(x[4]) == float(freq), f"rare: AF {x[4]}")
            check(x[5] == f"-|{consequence}|HIGH|{gene}", f"its CSQ {x[5]}")
            calls = dict(s.split("=") for s in x[6:])
            check(all(g == "1/1" for s, g in calls.items() if s.startswith("P")), "every patient homozygous")
            check(all(g == "0/0" for s, g in calls.items() if s.startswith("C")), "no control carries it")
        os.makedirs(os.path.join(c, "out"), exist_ok=True)
        t = run([os.path.join(bin_dir, "trevasc"), "--quiet", "--cutoff", "1", "--variants", "cohort.vcf",
                 "analysis.txt"], c)
        check(t.returncode == 0, f"trevasc --variants: {t.stderr.decode()[-500:]}")
        with open(os.path.join(c, "out", "candidate_variants.tsv")) as f:
            first = f.read().splitlines()[1].split("\t")
        check(first[:7] == ["1", "1", chrom, pos, "causal", ref, alt], f"first in the top locus: {first[:7]}")
    if failed:
        sys.exit(f"{len(failed)} check(s) failed")
    print("sim_causal_variant: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
