#!/usr/bin/env bash
# Data as dense as sequence: chromosome 1 holds 2,000 SNPs over 1 cM (1 kb and 0.0005 cM apart),
# both patients heterozygous at every one of them, so no stretch is homozygous by chance at any
# cutoff of the sweep; chromosome 2 (the X slot) holds 10 SNPs.  An empty output folder.
set -euo pipefail
python3 - <<'PY'
import os
os.makedirs("data")
with open("ann.txt", "w") as f:
    for i in range(1, 2001):
        f.write(f"1\t{100000 + 1000 * i}\t0.5\trs{i}\t{0.0005 * i:.4f}\n")
    for i in range(1, 11):
        f.write(f"2\t{100000 * i}\t0.5\trs{3000 + i}\t{0.5 * i:.3f}\n")
for name in ("p1", "p2"):
    with open(f"data/{name}.txt", "w") as f:
        f.write("::rsID\tcall\n")
        for i in list(range(1, 2001)) + list(range(3001, 3011)):
            f.write(f"rs{i}\tAB\n")
PY
mkdir -p out
