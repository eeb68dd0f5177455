#!/usr/bin/env python3
"""Writes the bundled example: a small SNP panel on chromosomes 1 to 3 and X,
four patients who share a homozygous stretch on chromosome 2, and three
controls.  Deterministic: running it again rewrites the same files."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20261220)

# (chromosome label, number of SNPs, first position, spacing in bp, cM per Mb)
CHROMS = [("1", 150, 1_200_000, 100_000, 1.3), ("2", 120, 800_000, 110_000, 1.1),
          ("3", 100, 2_000_000, 120_000, 1.2), ("X", 40, 3_000_000, 150_000, 1.0)]

snps = []  # (chr, pos, freqA, rsid, cM)
rs = 1000
for label, n, start, step, rate in CHROMS:
    pos = start
    cm = 0.4 + rng.random()
    for i in range(n):
        if label == "1" and i == 75:
            pos += 3_500_000          # a large gap, as around a centromere
            cm += 0.5
        else:
            d = int(step * (0.6 + 0.8 * rng.random()))
            pos += d
            cm += d / 1e6 * rate
        rs += rng.randint(3, 900)
        freq = round(0.2 + 0.6 * rng.random(), 3)
        snps.append((label, pos, freq, f"rs{rs}", round(cm, 4)))

def index_of(chrom, k):
    return [i for i, s in enumerate(snps) if s[0] == chrom][k]

def draw(freq):
    r = rng.random()
    p = freq
    if r < p * p:
        return "AA"
    if r < p * p + (1 - p) * (1 - p):
        return "BB"
    return "AB"

def homozygous(freq):
    return "AA" if rng.random() < freq / (freq + (1 - freq)) else "BB"

def subject(autozygous, nocall=0.01, errors=()):
    calls = []
    for i, s in enumerate(snps):
        if any(a <= i <= b for a, b in autozygous):
            c = homozygous(s[2])
        else:
            c = draw(s[2])
        if rng.random() < nocall:
            c = "NoCall"
        calls.append(c)
    for i in errors:
        calls[i] = "AB"
    return calls

c2 = lambda k: index_of("2", k)
c1 = lambda k: index_of("1", k)
c3 = lambda k: index_of("3", k)
# The disease haplotype: chromosome 2, SNPs 45 to 85; each patient's
# stretch has its own ends around it.
patients = {
    "P1": subject([(c2(38), c2(92)), (c1(10), c1(40))], errors=[c2(66)]),
    "P2": subject([(c2(44), c2(88)), (c3(60), c3(90))]),
    "P3": subject([(c2(40), c2(86)), (c1(20), c1(36))]),
    "P4": subject([(c2(46), c2(99)), (c1(100), c1(130))]),
}
controls = {
    "C1": subject([(c3(55), c3(85))]),
    "C2": subject([(c2(70), c2(105))]),
    "C3": subject([]),
}

with open(os.path.join(HERE, "annotation.txt"), "w") as f:
    for s in snps:
        f.write(f"{s[0]}\t{s[1]}\t{s[2]}\t{s[3]}\t{s[4]}\n")

os.makedirs(os.path.join(HERE, "genotypes"), exist_ok=True)
for name, calls in list(patients.items()) + list(controls.items()):
    with open(os.path.join(HERE, "genotypes", f"{name}.txt"), "w") as f:
        f.write(f"::subject {name}\n")
        for s, c in zip(snps, calls):
            f.write(f"{s[3]}\t{c}\n")

def analysis(path, with_controls, out):
    with open(path, "w") as f:
        f.write("::annotation file\nannotation.txt\n\n")
        f.write("::excluded area file\n\n")
        f.write("::target area file\n\n")
        f.write("::patient pool\n" + "".join(f"genotypes/{p}.txt\n" for p in patients) + "\n")
        f.write("::control pool\n")
        if with_controls:
            f.write("".join(f"genotypes/{c}.txt\n" for c in controls))
        f.write("\n::output directory\n" + out + "\n\n")
        f.write("::use large gap\nYES\n\n")
        f.write("::suspected genotyping error rate\n" + ("0.05" if with_controls else "0") + "\n")

analysis(os.path.join(HERE, "analysis.txt"), True, "out/with_controls")
analysis(os.path.join(HERE, "analysis_patients_only.txt"), False, "out/patients_only")
