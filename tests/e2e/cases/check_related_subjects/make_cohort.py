#!/usr/bin/env python3
"""A small cohort with the mistakes the subject check finds: a duplicated sample and a
parent-child pair (both parents are in the cohort), a male among the females, a subject with
10% no-calls, and one subject with a planted 3 Mb RHS.

Chromosomes 1 and 2: 1,000 SNPs each, one every 10 kb from 10 kb (9.99 Mb each, 1 cM per Mb);
X: 200 SNPs.  Allele A frequencies cycle through 0.2 .. 0.8.  Patients: M (mother), F (father,
male), K (their son: one allele of each on the autosomes, his mother's on X), M_again (M with
5 calls changed), U1 (female, homozygous over chromosome 2 SNPs 100-399), U2 (male, every
SNP whose index ends in 3 a no-call).  Control: C1 (female).
"""
import os
import random

rng = random.Random(20270104)
FREQS = [0.2, 0.35, 0.5, 0.65, 0.8]
snps = []  # (chromosome label, position, frequency, rs ID, cM)
for chrom in ("1", "2"):
    for i in range(1000):
        pos = 10000 * (i + 1)
        snps.append((chrom, pos, FREQS[len(snps) % 5], f"rs{len(snps) + 1}", pos / 1e6))
for i in range(200):
    pos = 10000 * (i + 1)
    snps.append(("X", pos, FREQS[len(snps) % 5], f"rs{len(snps) + 1}", pos / 1e6))


def allele(p):
    return "A" if rng.random() < p else "B"


def call(a, b):
    return a + b if a == b else "AB"


subjects = {name: [] for name in ("M", "F", "K", "M_again", "U1", "U2", "C1")}
for k, (chrom, pos, p, rs, cm) in enumerate(snps):
    x = chrom == "X"
    m = (allele(p), allele(p))
    f = (allele(p), allele(p))
    subjects["M"].append(call(*m))
    subjects["F"].append(call(f[0], f[0]) if x else call(*f))
    mother_gives = m[rng.randrange(2)]
    subjects["K"].append(call(mother_gives, mother_gives) if x else call(mother_gives, f[rng.randrange(2)]))
    again = call(*m)
    if k % 400 == 17:  # 5 changed calls
        again = "AA" if again != "AA" else "BB"
    subjects["M_again"].append(again)
    u1 = (allele(p), allele(p))
    if chrom == "2" and 100 <= k - 1000 <= 399:
        u1 = (u1[0], u1[0])
    subjects["U1"].append(call(*u1))
    u2 = allele(p)
    subjects["U2"].append("NoCall" if k % 10 == 3 else call(u2, u2) if x else call(u2, allele(p)))
    subjects["C1"].append(call(allele(p), allele(p)))

with open("ann.txt", "w") as f:
    for chrom, pos, p, rs, cm in snps:
        f.write(f"{chrom}\t{pos}\t{p:.2f}\t{rs}\t{cm:.2f}\n")
os.makedirs("genotypes", exist_ok=True)
for name, calls in subjects.items():
    with open(f"genotypes/{name}.txt", "w") as f:
        for (chrom, pos, p, rs, cm), c in zip(snps, calls):
            f.write(f"{rs}\t{c}\n")
with open("analysis.txt", "w") as f:
    f.write("::annotation file\nann.txt\n::excluded area file\n::target area file\n::patient pool\n")
    for name in ("M", "F", "K", "M_again", "U1", "U2"):
        f.write(f"genotypes/{name}.txt\n")
    f.write("::control pool\ngenotypes/C1.txt\n::output directory\nout\n::use large gap\nYES\n")
