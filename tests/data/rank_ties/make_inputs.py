#!/usr/bin/env python3
"""Writes the cohort of the ranking test (tests/e2e/scripts/results_rank_ties.py) into the current
folder: ann.txt, genotypes/, analysis.txt (both pools) and patients.txt (the patients alone).

18 patients (P01-P18) and 18 controls (C01-C18); five chromosomes of 40 SNPs and X (5 SNPs).
Every subject is heterozygous everywhere except over its runs (SNP indices within the
chromosome, both ends heterozygous), so that at a cutoff of 0.5 cM its RHSs are exactly the
runs below.  Positions and genetic positions per chromosome (k = SNP index):
  chromosomes 1, 2, 5: 100 kb and 0.25 cM apart (k * 100,000 + 1,000,000 bp; k * 0.25 cM);
  chromosome 3: the same, but from SNP 20 on 0.4 cM apart (5 + (k - 20) * 0.4 cM);
  chromosome 4: 0.25 cM apart, 100 kb apart up to SNP 20 and 200 kb from there on.
"""
import os

PATIENTS = [f"P{i:02d}" for i in range(1, 19)]
CONTROLS = [f"C{i:02d}" for i in range(1, 19)]
N = 40


def place(c, k):
    bp, cm = 1000000 + 100000 * k, 0.25 * k
    if c == "3" and k >= 20:
        cm = 5 + 0.4 * (k - 20)
    if c == "4" and k >= 20:
        bp = 3000000 + 200000 * (k - 20)
    return bp, cm


CHROMS = ["1", "2", "3", "4", "5"]
snps = [(c, k) + place(c, k) for c in CHROMS for k in range(N)]
snps += [("X", k, 2000000 + 100000 * k, 0.1 * k) for k in range(5)]

# The runs: (chromosome, first, last).
runs = {s: [] for s in PATIENTS + CONTROLS}
# 1: 17 patients and no control over 2-15, all 18 patients and C01 over 22-30: the same P.
for s in PATIENTS[:17]:
    runs[s].append(("1", 2, 15))
for s in PATIENTS + ["C01"]:
    runs[s].append(("1", 22, 30))
# 2: P01, P02 with all 18 controls over 2-15, with 17 controls over 22-30: both P print as 0.
for s in ["P01", "P02"] + CONTROLS:
    runs[s].append(("2", 2, 15))
for s in ["P01", "P02"] + CONTROLS[:17]:
    runs[s].append(("2", 22, 30))
# 3, 4, 5: P03 and P04, no control (the same P): 3: 2-7 (1.25 cM, 0.5 Mb), 24-28 (1.6 cM,
# 0.4 Mb); 4: 2-6 (1 cM, 0.4 Mb), 24-28 (1 cM, 0.8 Mb); 5: 2-5 and 12-15 (0.75 cM, 0.3 Mb).
for s in ["P03", "P04"]:
    runs[s] += [("3", 2, 7), ("3", 24, 28), ("4", 2, 6), ("4", 24, 28), ("5", 2, 5), ("5", 12, 15)]

with open("ann.txt", "w") as f:
    for i, (c, k, bp, cm) in enumerate(snps):
        f.write(f"{c}\t{bp}\t{0.3 + 0.04 * (i % 10):.2f}\trs{c}_{k:02d}\t{cm:g}\n")
os.makedirs("genotypes", exist_ok=True)
for s, rs in runs.items():
    code = {(c, k): "AB" for c, k, _, _ in snps}
    for c, a, b in rs:
        for k in range(a + 1, b):
            code[(c, k)] = "AA" if k % 3 else "BB"
    for k in range(5):
        code[("X", k)] = "AA"
    with open(f"genotypes/{s}.txt", "w") as f:
        for c, k, _, _ in snps:
            f.write(f"rs{c}_{k:02d}\t{code[(c, k)]}\n")
with open("analysis.txt", "w") as f:
    f.write("::annotation file\nann.txt\n::excluded area file\n::target area file\n::patient pool\n")
    f.write("".join(f"genotypes/{s}.txt\n" for s in PATIENTS))
    f.write("::control pool\n")
    f.write("".join(f"genotypes/{s}.txt\n" for s in CONTROLS))
    f.write("::output directory\nout\n")
with open("patients.txt", "w") as f:
    f.write("::annotation file\nann.txt\n::excluded area file\n::target area file\n::patient pool\n")
    f.write("".join(f"genotypes/{s}.txt\n" for s in PATIENTS))
    f.write("::control pool\n::output directory\nout\n")
