#!/usr/bin/env python3
"""Writes the designed cohort of the loci cases: python3 make_loci.py DIR.

Six patients P1-P6 and four controls C1-C4; every subject heterozygous everywhere but over its
runs (SNP indices within the chromosome, both ends heterozygous unless a chromosome end, so that
its RHSs are exactly these runs), where it is homozygous for haplotype "a" (at SNP k: AA when
k % 3 != 1, else BB) or for haplotype "b" (the opposite homozygote at every SNP).

chromosome 1: 60 SNPs, 10,000,000 + 50,000 k bp, 10 + 0.05 k cM
  P1-P5 a over 10-40: the locus.  P6 b over 18-28: a patient affected through another locus,
  whose chance run cuts the patients' stretch into three pieces.  C1 and C2 b over 15-45:
  controls autozygous through their own pedigrees, for another haplotype.
chromosome 2: 40 SNPs, 5,000,000 + 100,000 k bp, 5 + 0.1 k cM
  P1-P4 a over 5-30, and C3 a over 5-30: a control homozygous for the patients' haplotype.
  P5 and P6 b over 31-39: a second peak beside the first, of other patients.
chromosome 3: 30 SNPs, 1,000,000 + 100,000 k bp and a flat map, 20 + 0.01 k cM
  P1 and P2 a over 5-25: 2 Mb but 0.2 cM, a run only the kb rule lets pass.
X: 5 SNPs, homozygous AA in every subject (the last chromosome is X).
"""
import os
import sys

out = sys.argv[1]
os.makedirs(out + "/genotypes", exist_ok=True)
chromosomes = [
    ("1", 60, lambda k: 10000000 + 50000 * k, lambda k: 10 + 0.05 * k),
    ("2", 40, lambda k: 5000000 + 100000 * k, lambda k: 5 + 0.1 * k),
    ("3", 30, lambda k: 1000000 + 100000 * k, lambda k: 20 + 0.01 * k),
    ("X", 5, lambda k: 2000000 + 100000 * k, lambda k: 1 + 0.1 * k),
]
snps = []
for c, n, bp, cm in chromosomes:
    for k in range(n):
        snps.append((c, k, bp(k), cm(k)))
with open(out + "/ann.txt", "w") as f:
    for i, (c, k, p, cm) in enumerate(snps):
        f.write(f"{c}\t{p}\t{0.3 + 0.4 * ((i * 7) % 10) / 10:.2f}\trs{1000 + i}\t{cm:.2f}\n")
design = {
    "P1": [("1", 10, 40, "a"), ("2", 5, 30, "a"), ("3", 5, 25, "a")],
    "P2": [("1", 10, 40, "a"), ("2", 5, 30, "a"), ("3", 5, 25, "a")],
    "P3": [("1", 10, 40, "a"), ("2", 5, 30, "a")],
    "P4": [("1", 10, 40, "a"), ("2", 5, 30, "a")],
    "P5": [("1", 10, 40, "a"), ("2", 31, 39, "b")],
    "P6": [("1", 18, 28, "b"), ("2", 31, 39, "b")],
    "C1": [("1", 15, 45, "b")],
    "C2": [("1", 15, 45, "b")],
    "C3": [("2", 5, 30, "a")],
    "C4": [],
}
for name, runs in design.items():
    calls = ["AA" if c == "X" else "AB" for c, _, _, _ in snps]
    for c, a, b, haplotype in runs:
        size = next(n for name_, n, _, _ in chromosomes if name_ == c)
        for i, (sc, k, _, _) in enumerate(snps):
            if sc == c and (a < k < b or k == a == 0 or k == b == size - 1):
                first = "AA" if k % 3 != 1 else "BB"
                calls[i] = first if haplotype == "a" else ("BB" if first == "AA" else "AA")
    with open(f"{out}/genotypes/{name}.txt", "w") as f:
        for i, call in enumerate(calls):
            f.write(f"rs{1000 + i}\t{call}\n")
with open(out + "/genes.bed", "w") as f:
    f.write("1\t10400000\t10600000\tGENE_A1\n1\t11500000\t11600000\tGENE_A2\n"
            "2\t6000000\t6100000\tGENE_B\n3\t1500000\t1600000\tGENE_FLAT\n")
with open(out + "/families.txt", "w") as f:
    f.write("# patients of one family count once\nP1\tfam1\nP2\tfam1\nC1\tfam9\n")
