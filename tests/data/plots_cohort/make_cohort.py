#!/usr/bin/env python3
"""Writes the small patients-only cohort of the interactive-selection tests.

Chromosomes 1 to 3 hold 24 SNPs each, 100 kb apart, 0.5 cM apart, and X 4
SNPs.  Every patient is heterozygous at SNPs 1, 5, 9, 13, 17 and 21 of each
autosome (0-based within the chromosome) and homozygous elsewhere, so that
at a cutoff of 3 cM no stretch between two heterozygous SNPs (2 cM) is an
RHS.  Dropping the heterozygous call at SNP h joins the two stretches around
it into one run of 4 cM: an RHS from h - 4 to h + 4.

RHSs (SNP numbers within the chromosome, both ends included):
  P1  chr2 5..13
  P2  chr1 5..17          chr3 9..17
  P3  chr2 5..17
  P4  chr3 1..9
  P5  chr2 9..17
  P6  none
  P7  chr1 9..17          chr3 9..21
Largest overlap of the pool: 3 (chr2 SNPs 9..13: P1, P3, P5; chr3 SNP 9: P2,
P4, P7).  Patients 2 and 7 share chr1 9..17 and chr3 9..17; patients 3 and 5
share chr2 9..17; patients 1 and 4 share nothing.

Deterministic: running it again rewrites the same files.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
N = 24
HETS = [1, 5, 9, 13, 17, 21]
DROPPED = {  # patient -> {chromosome: heterozygous SNPs made homozygous}
    1: {2: [9]},
    2: {1: [9, 13], 3: [13]},
    3: {2: [9, 13]},
    4: {3: [5]},
    5: {2: [13]},
    6: {},
    7: {1: [13], 3: [13, 17]},
}

snps = []  # (chromosome label, index within chromosome, position, freqA, rsID, cM)
rs = 100
for label, count in (("1", N), ("2", N), ("3", N), ("X", 4)):
    for i in range(count):
        rs += 7
        freq = (0.35, 0.5, 0.65)[i % 3]
        snps.append((label, i, 1_000_000 + i * 100_000, freq, f"rs{rs}", 0.5 + i * 0.5))

with open(os.path.join(HERE, "annotation.txt"), "w") as f:
    for label, _, pos, freq, rsid, cm in snps:
        f.write(f"{label}\t{pos}\t{freq}\t{rsid}\t{cm:.1f}\n")

os.makedirs(os.path.join(HERE, "genotypes"), exist_ok=True)
for p, dropped in DROPPED.items():
    with open(os.path.join(HERE, "genotypes", f"P{p}.txt"), "w") as f:
        f.write(f"::subject P{p}\n")
        for label, i, _, _, rsid, _ in snps:
            if label != "X" and i in HETS and i not in dropped.get(int(label), []):
                call = "AB"
            else:
                call = "AA" if (i + p) % 2 else "BB"
            f.write(f"{rsid}\t{call}\n")

with open(os.path.join(HERE, "analysis.txt"), "w") as f:
    f.write("::annotation file\nannotation.txt\n\n::excluded area file\n\n::target area file\n\n"
            "::patient pool\n")
    for p in DROPPED:
        f.write(f"genotypes/P{p}.txt\n")
    f.write("\n::control pool\n\n::output directory\nout\n\n::use large gap\nYES\n\n"
            "::suspected genotyping error rate\n0\n")
