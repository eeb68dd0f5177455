#!/usr/bin/env bash
# A cohort with one true shared stretch and one jump of the genetic map, and an empty output
# folder.  Chromosome 1: 1,200 SNPs 1 kb apart, 0.005 cM apart, but 2 cM between SNPs 600 and
# 601.  Every subject is heterozygous everywhere except: patients 1-3 on SNPs 100-350 (1.25 cM),
# every patient on SNPs 596-605 (10 SNPs across the jump, 2.045 cM: a short RHS of each of the
# four, which the map-jump warning names).  Chromosome 2 (the X slot): 10 SNPs.
set -euo pipefail
python3 - <<'PY'
import os
os.makedirs("data")
with open("ann.txt", "w") as f:
    for i in range(1, 1201):
        f.write(f"1\t{100000 + 1000 * i}\t0.5\trs{i}\t{0.005 * i + (2.0 if i > 600 else 0.0):.3f}\n")
    for i in range(1, 11):
        f.write(f"2\t{100000 * i}\t0.5\trs{2000 + i}\t{0.5 * i:.3f}\n")
def subject(name, homozygous):
    with open(f"data/{name}.txt", "w") as f:
        f.write("::rsID\tcall\n")
        for i in range(1, 1201):
            f.write(f"rs{i}\t{'AA' if any(a <= i <= b for a, b in homozygous) else 'AB'}\n")
        for i in range(1, 11):
            f.write(f"rs{2000 + i}\tAB\n")
for p in (1, 2, 3):
    subject(f"p{p}", [(100, 350), (596, 605)])
subject("p4", [(596, 605)])
subject("c1", [])
subject("c2", [])
PY
mkdir -p out
