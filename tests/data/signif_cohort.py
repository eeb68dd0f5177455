#!/usr/bin/env python3
"""Writes the small patient/control cohort of the significance cases.

Chromosome 1 has 200 SNPs, 10 kb and 0.1 cM apart, allele frequency 0.5
everywhere (local heterozygosity 0.5); X has 5 SNPs.  Every subject is
heterozygous at every 5th SNP except where it has a homozygous stretch:

  p1, p2, p3  homozygous over SNPs 60-179 (index from 0), so the run from
              the het at 55 to the het at 180 is 12.5 cM long; p1 has one
              isolated het at SNP 120 inside it, which splits its run into
              6.5 and 6.0 cM; p2 has a no-call at SNP 100
  c1          homozygous from SNP 126 to the chromosome end (run 125-199,
              7.4 cM)
  flat        no stretch at all

With a cutoff of 7 cM and screening, p1's isolated het is the only call
removed; the pairs along chromosome 1 are then (3, 0) over 55-124, (3, 1)
over 125-180 and (0, 1) over 181-199.

Usage: signif_cohort.py OUTDIR
"""
import os
import sys

N = 200
X = 5


def rs(i):
    return f"rs{1000 + i}"


def calls(stretch=None, hets=(), nocalls=()):
    out = []
    for i in range(N):
        het = i % 5 == 0
        if stretch and stretch[0] <= i <= stretch[1]:
            het = False
        if i in hets:
            het = True
        if i in nocalls:
            out.append("--")
        elif het:
            out.append("AB")
        else:
            out.append("AA" if i % 2 == 0 else "BB")
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "annot.txt"), "w") as f:
        for i in range(N):
            f.write(f"1\t{10000 * (i + 1)}\t0.5\t{rs(i)}\t{0.1 * (i + 1):.1f}\n")
        for i in range(X):
            f.write(f"X\t{50000 * (i + 1)}\t0.3\t{rs(N + i)}\t{0.5 * (i + 1):.1f}\n")
    subjects = {
        "p1": calls((60, 179), hets=(120,)),
        "p2": calls((60, 179), nocalls=(100,)),
        "p3": calls((60, 179)),
        "c1": calls((126, 199)),
        "flat": calls(),
    }
    xcalls = ["AA", "AB", "BB", "AA", "AB"]
    for name, g in subjects.items():
        with open(os.path.join(out, name + ".txt"), "w") as f:
            f.write(f"::subject {name}\n")
            for i, c in enumerate(g):
                f.write(f"{rs(i)}\t{c}\n")
            for i, c in enumerate(xcalls):
                f.write(f"{rs(N + i)}\t{c}\n")


if __name__ == "__main__":
    main()
