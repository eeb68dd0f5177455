#!/usr/bin/env python3
"""A small cohort with the mistakes the subject check finds: a duplicated sample and a
parent-child pair (both parents are in the cohort), a male among the females, a subject with
10% no-calls, and one subject with a planted 3 Mb RHS.

Chromosomes 1 and 2: 1,000 SNPs each, one every 10 kb from 10 kb (9.99 Mb each, 1 cM per Mb);
X: 200 SNPs.  Allele A frequencies cycle through 0.2 .. 0.8.  Patients: M (mother), F (father,
male), K (their son: one allele of each on the autosomes, his mother's on X), M_again (M with
5 calls changed), U1 (female, homozygous over chromosome 2 SNPs 100-399), U2 (male, every
SNP whose index ends in 3 a no-call).  Control: C1 (female).

The same cohort is also written as cohort.vcf (chr1, chr2, chrX; FORMAT GT:GQ:DP:AD, the males'
X calls haploid; K's call at every 150th SNP of GQ 10), with map.txt (1 cM per Mb) and mask.bed
(chr2 5,000,000-5,100,000: 10 SNPs), for a run read straight in.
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

# The VCF of the same calls.
GT = {"AA": "0/0", "BB": "1/1", "AB": "0/1", "NoCall": "./."}
AD = {"AA": "30,0", "BB": "0,30", "AB": "15,15", "NoCall": "."}
names = list(subjects)
with open("cohort.vcf", "w") as f:
    f.write("##fileformat=VCFv4.2\n")
    for chrom in ("chr1", "chr2", "chrX"):
        f.write(f"##contig=<ID={chrom}>\n")
    f.write('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
            '##FORMAT=<ID=GQ,Number=1,Type=Integer,Description="Genotype quality">\n'
            '##FORMAT=<ID=DP,Number=1,Type=Integer,Description="Read depth">\n'
            '##FORMAT=<ID=AD,Number=R,Type=Integer,Description="Reads of each allele">\n')
    f.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join(names) + "\n")
    for k, (chrom, pos, p, rs, cm) in enumerate(snps):
        fields = []
        for name in names:
            c = subjects[name][k]
            gt = GT[c]
            if chrom == "X" and name in ("F", "K", "U2") and c != "NoCall":
                gt = "0" if c == "AA" else "1"
            gq = "10" if name == "K" and k % 150 == 0 else "50"
            fields.append(f"{gt}:{gq if c != 'NoCall' else '.'}:{30 if c != 'NoCall' else '.'}:{AD[c]}")
        f.write("\t".join([f"chr{chrom}", str(pos), rs, "A", "G", ".", "PASS", ".", "GT:GQ:DP:AD"] + fields) + "\n")
with open("map.txt", "w") as f:
    f.write("pos\tchr\tcM\n")
    for chrom in ("1", "2", "X"):
        f.write(f"10000\t{chrom}\t0.01\n10000000\t{chrom}\t10.0\n")
with open("mask.bed", "w") as f:
    f.write("chr2\t5000000\t5100000\n")
with open("patients.txt", "w") as f:
    f.write("\n".join(names[:6]) + "\n")
with open("controls.txt", "w") as f:
    f.write("C1\n")
