#!/usr/bin/env python3
"""The simulator's planted locus is in rank 1 of candidate_regions.tsv whenever the classic
outputs rank it first.

For several seeds, with a control pool and without, trevasc-sim plants a recessive locus and
trevasc runs on the cohort.  The classic outputs rank the locus first when
  * with controls: the largest -log10 P of the P-value table belongs to segments that all hold
    the locus;
  * without controls: the segments of the highest fold level all hold the locus.
Then rank 1 of candidate_regions.tsv must hold the locus (start <= position <= end on its
chromosome), and every patient it lists must be one that the simulator made homozygous there.
The check must bite: nearly all cohorts (all but the two, seeds 2 and 6 with controls, where the
P values put another region on top) must be ones where the classic outputs rank the locus first,
so that classic outputs that lose the locus fail the test instead of thinning it out.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SEEDS = [1, 2, 3, 4, 5, 6, 7, 8]
CONTROLS = (8, 0)
# Cohorts where the classic outputs need not rank the locus first: at most this many of the
# 16 (today seeds 2 and 6 with controls).
MAY_MISS = 2


def segments(path, value_field):
    """(chromosome, start, end, value) of the start/end line pairs of a classic segment text."""
    out = []
    start = None
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if "start" in fields:
                start = fields
            elif "end" in fields and start is not None:
                value = fields[value_field] if value_field is not None else ""
                out.append((fields[0], int(start[1]), int(fields[1]), value))
                start = None
    return out


def holds(seg, locus):
    return seg[0] == locus[0] and seg[1] <= locus[1] <= seg[2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    trevasc = os.path.abspath(os.path.join(args.bin_dir, "trevasc"))
    sim = os.path.abspath(os.path.join(args.bin_dir, "tools", "sim", "trevasc-sim"))
    if not os.path.exists(sim):
        print("SKIPPED: trevasc-sim is not built")
        return 77
    work = tempfile.mkdtemp(prefix="trevasc-simlocus-")
    fails, ranked_first = [], 0
    try:
        for controls in CONTROLS:
            for seed in SEEDS:
                d = os.path.join(work, f"c{controls}_s{seed}")
                subprocess.run([sim, "--out", d, "--snps", "60000", "--patients", "8", "--controls", str(controls),
                                "--seed", str(seed), "--formats", "trevasc"], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                r = subprocess.run([trevasc, "analysis.txt"], cwd=d, input=b"2\n\n", stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
                what = f"seed {seed}, {controls} controls"
                if r.returncode != 0:
                    fails.append(f"{what}: status {r.returncode}")
                    continue
                locus, homozygous = None, set()
                with open(os.path.join(d, "truth.txt")) as f:
                    for line in f:
                        fields = line.rstrip("\n").split("\t")
                        if fields[0] == "locus":
                            locus = (fields[1], int(fields[2]))
                        elif fields[0] == "patient":
                            homozygous.add((fields[1], fields[2], int(fields[3]), int(fields[4])))
                out = os.path.join(d, "out")
                if controls:
                    segs = segments(os.path.join(out, "QZ_P_Value_PatientPool_vs_ControlPool.txt"), 4)
                    top = max(float(s[3]) for s in segs)
                    best = [s for s in segs if float(s[3]) == top]
                else:
                    level = max(int(n[3:6]) for n in os.listdir(out)
                                if n.startswith("QZ_") and n.endswith("_FoldOverlaps_PatientPool.txt"))
                    best = segments(os.path.join(out, f"QZ_{level:03d}_FoldOverlaps_PatientPool.txt"), None)
                if not best or not all(holds(s, locus) for s in best):
                    print(f"{what}: the classic outputs do not rank the locus first")
                    continue
                ranked_first += 1
                with open(os.path.join(out, "candidate_regions.tsv")) as f:
                    header = f.readline().rstrip("\n").split("\t")
                    row = dict(zip(header, f.readline().rstrip("\n").split("\t")))
                if not row or not holds((row["chromosome"], int(row["start_bp"]), int(row["end_bp"])), locus):
                    fails.append(f"{what}: rank 1 is {row.get('chromosome')}:{row.get('start_bp')}-"
                                 f"{row.get('end_bp')}, the locus {locus[0]}:{locus[1]}")
                    continue
                # Every patient listed in rank 1 is homozygous by descent there in the simulation
                # (its detected RHS may reach one SNP further, to the flanking heterozygous call).
                start, end = int(row["start_bp"]), int(row["end_bp"])
                for p in row["patient_samples"].split(","):
                    if not any(h[0] == p and h[1] == locus[0] and h[2] <= end and start <= h[3] for h in homozygous):
                        fails.append(f"{what}: rank 1 lists {p}, not homozygous by descent there")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in fails:
        print("FAIL:", f)
    cohorts = len(CONTROLS) * len(SEEDS)
    if ranked_first < cohorts - MAY_MISS:
        print(f"FAIL: the classic outputs rank the locus first in only {ranked_first} of {cohorts} cohorts "
              f"(at least {cohorts - MAY_MISS} expected)")
        return 1
    if fails:
        return 1
    print(f"OK: rank 1 holds the locus in all {ranked_first} cohorts where the classic outputs rank it first")
    return 0


if __name__ == "__main__":
    sys.exit(main())
