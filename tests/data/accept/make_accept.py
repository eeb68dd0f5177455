#!/usr/bin/env python3
"""Writes the inputs of the whole-run acceptance cases (tests/e2e/cases/accept_*).

Deterministic (fixed seed); run it from anywhere, it writes next to itself:
  annotation.txt       chromosomes 1 to 3 (260, 140 and 70 SNPs) and X (20 SNPs), one Y line;
                       chromosome 2 has one gap of 450 kb (a large gap) after its 70th SNP
  genotypes/P1..P5.txt patients: an identical-by-descent stretch on chromosome 1 shared with
                       different extents by P1 to P4; P2 carries one isolated heterozygous
                       miscall in the middle of it (the screening removes it); private
                       stretches on chromosomes 2 and 3; P5 shares nothing on chromosome 1
  genotypes/C1..C3.txt controls: C1 shares part of the chromosome-1 stretch, C3 has a stretch on
                       chromosome 2, C2 is random
  areas/excluded.txt, areas/target.txt  the area files of the excluded and target runs
Files vary on purpose: some start with "::" header lines, P4 uses the numbered layout, some
lines are no-calls, a few annotated SNPs are missing from a file, a few rs IDs are unknown,
and C2 has CR LF line ends.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20261220)

CHROMS = [(1, 260), (2, 140), (3, 70), ("X", 20)]
snps = []  # (chr, pos, freq, rs, gen)
used = set()
for chrom, count in CHROMS:
    pos = 40000 + rng.randrange(0, 20000)
    gen = round(0.3 + rng.random(), 4)
    for i in range(count):
        if i:
            step = rng.randrange(150000, 250000)
            if chrom == 2 and i == 70:
                step = 450000
            pos += step
            gen = round(gen + 0.18 + rng.random() * 0.12, 4)
        while True:
            rs = rng.randrange(1000, 9999999)
            if rs not in used:
                used.add(rs)
                break
        freq = round(0.05 + rng.random() * 0.9, 3)
        snps.append((chrom, pos, freq, f"rs{rs}", gen))

index = {}
start = 0
for chrom, count in CHROMS:
    index[chrom] = (start, start + count)
    start += count

# The ancestral haplotype of the shared stretches: one allele per SNP.
haplo = ["AA" if rng.random() < s[2] else "BB" for s in snps]


def random_call(i):
    p = snps[i][2]
    r = rng.random()
    if r < p * p:
        return "AA"
    if r < p * p + 2 * p * (1 - p):
        return "AB"
    return "BB"


def subject(stretches, miscalls=()):
    calls = [random_call(i) for i in range(len(snps))]
    for chrom, a, b in stretches:
        base = index[chrom][0]
        for i in range(base + a, base + b + 1):
            calls[i] = haplo[i]
    for chrom, k in miscalls:
        calls[index[chrom][0] + k] = "AB"
    return calls


SUBJECTS = {
    "P1": subject([(1, 40, 230), (3, 10, 50)]),
    "P2": subject([(1, 40, 240)], miscalls=[(1, 140)]),
    "P3": subject([(1, 80, 200), (2, 50, 100)]),
    "P4": subject([(1, 50, 180), (2, 5, 40)]),
    "P5": subject([(2, 80, 135), (3, 20, 60)]),
    "C1": subject([(1, 100, 150)]),
    "C2": subject([]),
    "C3": subject([(2, 20, 60)]),
}


def write(name, data, newline="\n"):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(data.replace("\n", newline))


lines = []
for chrom, pos, freq, rs, gen in snps:
    lines.append(f"{chrom}\t{pos}\t{freq}\t{rs}\t{gen}\n")
lines.append(f"Y\t2781479\t0.5\trs99999991\t0.1\n")
write("annotation.txt", "".join(lines))

for name, calls in SUBJECTS.items():
    out = []
    if name in ("P1", "P3", "C1"):
        out.append(f"::subject {name}\n::exported for the acceptance runs\n")
    order = list(range(len(snps)))
    rng.shuffle(order)  # genotype files need not follow the annotation order
    keep = {index[1][0] + 140} if name == "P2" else set()  # the miscall stays readable
    missing = set(rng.sample(range(len(snps)), 4)) - keep
    for i in order:
        if i in missing:
            continue
        call = calls[i]
        if rng.random() < 0.02 and i not in keep:
            call = "NoCall"
        rs = snps[i][3]
        if name == "P4":
            out.append(f"{i + 1}\t{snps[i][0]}\t{call}\t{snps[i][1]}\t{rs}\n")
        else:
            out.append(f"{rs}\t{call}\n")
    out.append("rs1\tAA\n" if name != "P4" else "9999\t1\tAA\t1\trs1\n")  # unknown rs IDs
    write(f"genotypes/{name}.txt", "".join(out), "\r\n" if name == "C2" else "\n")


def area_line(chrom, k):
    c, pos, _, _, gen = snps[index[chrom][0] + k]
    return f"{c} {pos} {gen}\n"


# Excluded: a piece in the middle of the shared chromosome-1 stretch, and all of chromosome 3.
write("areas/excluded.txt", area_line(1, 120) + area_line(1, 135) + area_line(3, 0) + area_line(3, 69))
# Target: the core of the chromosome-1 stretch, and one area from the end of chromosome 2 into
# chromosome 3 (two regions, one per chromosome).
write("areas/target.txt", area_line(1, 90) + area_line(1, 190) + area_line(2, 100) + area_line(3, 40))
