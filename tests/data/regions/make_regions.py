#!/usr/bin/env python3
"""Writes the designed cohort of the candidate-region cases: python3 make_regions.py DIR.

Chromosome 7: 80 SNPs, 116,000,000 + 50,000 k bp, 116 + 0.05 k cM; chromosome 8: 40 SNPs,
1,000,000 + 100,000 k bp with a large gap (500 kb) between SNPs 15 and 16, 0.1 + 0.1 k cM;
X: 5 SNPs.  Every subject is heterozygous everywhere except over its runs (SNP indices within
the chromosome, both ends heterozygous unless a chromosome end), so that at a cutoff of 0.5 cM
its RHSs are exactly the runs of `design` (a run across the large gap is two RHSs).
"""
import os, sys
out = sys.argv[1]
os.makedirs(out + "/genotypes", exist_ok=True)
# chr7: 80 SNPs, 116,000,000 + 50,000 k bp, 116 + 0.05 k cM
# chr8: 40 SNPs, 1,000,000 + 100,000 k bp (+400,000 from SNP 16 on: a large gap), 0.1 + 0.1 k cM
# X: 5 SNPs
snps = []
for k in range(80):
    snps.append(("7", 116000000 + 50000 * k, 116 + 0.05 * k))
for k in range(40):
    snps.append(("8", 1000000 + 100000 * k + (400000 if k >= 16 else 0), 0.1 + 0.1 * k))
for k in range(5):
    snps.append(("X", 2000000 + 100000 * k, 1 + 0.1 * k))
with open(out + "/ann.txt", "w") as f:
    for i, (c, p, cm) in enumerate(snps):
        f.write(f"{c}\t{p}\t{0.3 + 0.4 * ((i * 7) % 10) / 10:.2f}\trs{1000 + i}\t{cm:.2f}\n")
def subject(name, runs):
    # runs: (chromosome, first, last) index ranges; het at both ends (unless a chromosome end),
    # homozygous inside, heterozygous elsewhere
    calls = []
    offs = {"7": 0, "8": 80, "X": 120}
    sizes = {"7": 80, "8": 40, "X": 5}
    code = ["AB"] * len(snps)
    for c, a, b in runs:
        for i in range(a, b + 1):
            code[offs[c] + i] = "AA" if (i % 3) else "BB"
        if a > 0:
            code[offs[c] + a] = "AB"
        if b < sizes[c] - 1:
            code[offs[c] + b] = "AB"
    for i in range(120, 125):
        code[i] = "AA"
    with open(f"{out}/genotypes/{name}.txt", "w") as f:
        for i, _ in enumerate(snps):
            f.write(f"rs{1000 + i}\t{code[i]}\n")
design = {
    "P1": [("7", 10, 60), ("8", 3, 27)],
    "P2": [("7", 20, 70), ("8", 3, 27)],
    "P3": [("7", 20, 45)],
    "P4": [("7", 50, 79)],
    "C1": [("7", 30, 40), ("8", 28, 39)],
    "C2": [("8", 3, 27), ("8", 28, 39)],
    "C3": [("8", 3, 27)],
}
for n, r in design.items():
    subject(n, r)
