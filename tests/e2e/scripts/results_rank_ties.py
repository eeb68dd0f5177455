#!/usr/bin/env python3
"""The ranking of candidate_regions.tsv at every tie, end to end.

The cohort of tests/data/rank_ties (18 patients, 18 controls, made by its make_inputs.py; every
subject heterozygous everywhere but over its runs) holds pairs of regions that tie on every key
of the ranking before the one that each pair shows, and that the next key would order the other
way:
  * chromosome 1: 18 patients and 1 control over SNPs 22-30, 17 patients and none over the longer
    2-15: the same P (7.419988) and the same exact P (8.679100: 19 / C(36, 18) both), so the
    region more patients share comes first;
  * chromosome 2: P01 and P02 with 17 controls over 22-30, with all 18 over the longer 2-15: both
    P values print as 0.000000 (4.6e-7 and 8.1e-8), so do the exact ones, so the region fewer
    controls share comes first;
  * chromosomes 3 to 5: P03 and P04 and no control (P 0.982235): on 3 the region of 1.6 cM and
    0.4 Mb before that of 1.25 cM and 0.5 Mb (cM first); on 4 two regions of exactly 1 cM, that of
    0.8 Mb before the earlier one of 0.4 Mb (then bp); on 5 two of 0.75 cM and 0.3 Mb (exactly
    equal) in genome order.
Run with both pools (cutoff 0.5 cM) the result tables, and run with the patients alone
(patients.txt) the region table, must equal the expected files of tests/data/rank_ties/expected
byte for byte (checked by hand: the rank order above; without controls the chromosome 2 pair
ranks by length among the 2-patient regions, 3.25 cM before 2 cM).  Every subject's runs hold
the same alleles, so the haplotype order (the default) is the order above, every region one
haplotype and its own locus (no two touch).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from _casework import Checks, read

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "rank_ties")
RUNS = [
    ("controls", "analysis.txt", ["candidate_regions.tsv", "candidate_regions.bed", "runs_PatientPool.tsv",
                                  "runs_ControlPool.tsv"]),
    ("patients_only", "patients.txt", ["candidate_regions.tsv"]),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    trevasc = os.path.join(os.path.abspath(args.bin_dir), "trevasc")
    check = Checks()
    work = tempfile.mkdtemp(prefix="trevasc-rankties-")
    try:
        subprocess.run([sys.executable, os.path.join(DATA, "make_inputs.py")], cwd=work, check=True)
        for name, analysis, files in RUNS:
            out = os.path.join(work, "out_" + name)
            os.makedirs(out)
            p = subprocess.run([trevasc, "--cutoff", "0.5", "--output-dir", out, analysis], cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            check(p.returncode == 0 and p.stderr.endswith(b"\nCompleted!\n"),
                  f"{name}: status {p.returncode}, stderr ends {p.stderr[-300:].decode('latin-1')!r}")
            for f in files:
                want = read(os.path.join(DATA, "expected", name, f))
                have = read(os.path.join(out, f)) if os.path.exists(os.path.join(out, f)) else b"(missing)"
                if have != want:
                    sys.stdout.write(f"--- {name}/{f}: expected\n{want.decode()}--- actual\n{have.decode()}")
                check(have == want, f"{name}: {f} as expected")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    check.finish("results_rank_ties")


if __name__ == "__main__":
    main()
