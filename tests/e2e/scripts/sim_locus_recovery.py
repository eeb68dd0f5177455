#!/usr/bin/env python3
"""Locus recovery: trevasc finds the locus that trevasc-sim planted.

For several seeds, a cohort of a few thousand SNPs with 8 patients and 8 controls (offspring of
first cousins, every patient homozygous by descent around one recessive locus) is simulated and
analysed by trevasc end to end, the cutoff given on standard input (one seed places the SNPs by a
genetic map whose recombination rate changes every 2 Mb).  The test checks the biology,
not bytes:

  * every segment of the highest fold level of the patient pool (the highest-numbered
    QZ_<level>_FoldOverlaps_PatientPool.txt) overlaps the shared core written in truth.txt;
  * every segment with the smallest P value in QZ_P_Value_PatientPool_vs_ControlPool.txt
    (largest -log10 P) overlaps the core.

One more cohort is placed by a real-shaped map: about 1 cM per Mb, varying from stretch to
stretch, with hot spots where the map climbs 3 to 4 cM within 2 kb, as real maps do, and 20,000
SNPs (about one every 7.5 kb).  Every subject has a short run across each hot spot that reaches
a cutoff of 1 cM, so at 1 cM with no minimum size of an RHS the run warns about the hot spots
(naming them); with the recommended settings (50 SNPs, 300 kb, 10 heterozygous calls per RHS with
15 SNPs on each side, runs of 3000 kb passing the cutoff, RHSs across large gaps) it warns no more, and the highest fold level and the smallest P value both lie on the core.

A last set of cohorts puts the locus 0.3 Mb right of a centromere: a map of rows every 20 kb at
1 cM per Mb, with no row from 20 to 24 Mb of chromosome 2 (0.05 cM across), which the simulator
leaves without SNPs, as on an array; patients' stretches of 2 cM a side on average straddle the
gap.  On the simulator's own analysis file (the recommended settings, RHSs across large gaps)
rank 1 of candidate_regions.tsv holds the locus in every cohort; with --cross-gaps NO the runs
are cut at the gap, and in some of the cohorts the longer stretch left of the gap, where the
patients' left pieces are, comes first.

A run that writes no fold-overlap or significance file (a crash, an early stop) fails the test;
only a program that is not built makes it skip (exit status 77).
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
SEEDS = [1, 2, 3, 4, 5, 6]
MAP_SEEDS = {6}  # these seeds place the SNPs by an uneven genetic map
CUTOFF_CM = "2"
SIM_ARGS = ["--snps", "4000", "--patients", "8", "--controls", "8",
            "--inbreeding", "first-cousins", "--error-rate", "0.001", "--nocall-rate", "0.005",
            "--formats", "trevasc"]


def write_uneven_map(path):
    """Chromosomes of 60, 50 and 40 Mb whose recombination rate changes every 2 Mb
    (0.2 to 3 cM/Mb, a fixed pattern), as lines 'pos chr cM'."""
    rates = [0.2, 1.5, 3.0, 0.6, 1.0, 2.2, 0.4, 1.8]
    with open(path, "w") as f:
        f.write("pos chr cM\n")
        for chrom, mb in (("1", 60), ("2", 50), ("3", 40)):
            cm = 0.0
            for k in range(mb // 2 + 1):
                f.write(f"{k * 2000000 + 1} {chrom} {cm:.6f}\n")
                cm += 2 * rates[(k + int(chrom)) % len(rates)]
# The real-shaped cohort: hot spots (chromosome, position, cM) and the run settings.
HOT_SPOTS = [("1", 12000000, 3.5), ("1", 41000000, 4.0), ("2", 23000000, 3.0), ("3", 9000000, 3.8)]
REAL_SEED = 7
REAL_ARGS = ["--snps", "20000", "--patients", "8", "--controls", "8",
             "--inbreeding", "first-cousins", "--error-rate", "0.001", "--nocall-rate", "0.005",
             "--locus-chr", "2", "--formats", "trevasc"]
REAL_CUTOFF_CM = "1"
RECOMMENDED = {"::minimum SNPs per RHS": "50", "::minimum kb per RHS": "300", "::heterozygous calls per RHS": "10",
               "::heterozygous call margin": "15", "::RHS length in kb that passes the cutoff": "3000",
               "::RHSs cross large gaps": "YES"}


def write_real_shaped_map(path):
    """Chromosomes of 60, 50 and 40 Mb at 0.5 to 1.6 cM/Mb (a fixed pattern per 5 Mb), with the
    hot spots of HOT_SPOTS, each 2 kb wide, as lines 'pos chr cM'."""
    rates = [1.0, 0.6, 1.4, 0.9, 1.6, 0.5, 1.2, 0.8]
    with open(path, "w") as f:
        f.write("pos chr cM\n")
        for chrom, mb in (("1", 60), ("2", 50), ("3", 40)):
            points = [k * 5000000 + 1 for k in range(mb // 5 + 1)]
            spots = {p: cm for c, p, cm in HOT_SPOTS if c == chrom}
            for p in spots:
                points += [p, p + 2000]
            cm = 0.0
            last = None
            for p in sorted(points):
                if last is not None:
                    rate = rates[((last - 1) // 5000000 + int(chrom)) % len(rates)]
                    cm += (p - last) / 1e6 * rate + (spots[last] if last in spots else 0.0)
                f.write(f"{p} {chrom} {cm:.6f}\n")
                last = p


def with_labels(text, labels):
    """An analysis file with the given labels (label -> value) set, every other one kept."""
    lines = text.rstrip("\n").split("\n")
    out, skip = [], False
    for line in lines:
        if skip:
            skip = False
            continue
        if any(line.startswith(label) for label in RECOMMENDED):
            skip = True
            continue
        out.append(line)
    for label, value in labels.items():
        out += ["", label, value]
    return "\n".join(out) + "\n"


REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def read_truth(path):
    core = locus = None
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "core":
                core = (fields[1], int(fields[2]), int(fields[3]))
            elif fields[0] == "locus":
                locus = (fields[1], int(fields[2]))
    return core, locus


def read_segments(path, value_column=None):
    """Start/end line pairs -> list of (chr, start, end, value)."""
    segments = []
    start = None
    with open(path) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            word = fields[4] if value_column is None else fields[7]
            if word == "start":
                start = fields
            elif word == "end":
                if start is None or start[0] != fields[0]:
                    raise AssertionError(f"{path}: end line without its start line: {line!r}")
                value = None if value_column is None else float(fields[value_column])
                segments.append((fields[0], int(start[1]), int(fields[1]), value))
                start = None
    return segments


def overlaps(segment, core):
    return segment[0] == core[0] and segment[1] <= core[2] and segment[2] >= core[1]


def run_seed(bin_dir, seed, work):
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    trevasc = os.path.join(bin_dir, "trevasc")
    if seed in MAP_SEEDS:
        genome = ["--genetic-map", os.path.join(work, "uneven_map.txt")]
        write_uneven_map(genome[1])
    else:
        genome = ["--chr-lengths", "60,50,40"]
    subprocess.run([sim, "--out", work, "--seed", str(seed)] + genome + SIM_ARGS, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    core, locus = read_truth(os.path.join(work, "truth.txt"))
    run = subprocess.run([trevasc, "analysis.txt"], cwd=work, input=(CUTOFF_CM + "\n").encode(),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    out = os.path.join(work, "out")
    levels = sorted(glob.glob(os.path.join(out, "QZ_*_FoldOverlaps_PatientPool.txt")))
    p_file = os.path.join(out, "QZ_P_Value_PatientPool_vs_ControlPool.txt")
    tail = run.stderr.decode("utf-8", "replace")[-1500:]
    if not levels or not os.path.exists(p_file):
        missing = "fold-level files" if not levels else os.path.basename(p_file)
        return "fail", f"seed {seed}: trevasc (status {run.returncode}) wrote no {missing}\n{tail}"
    if run.returncode != 0:
        return "fail", f"seed {seed}: trevasc ended with status {run.returncode}\n{tail}"

    problems = []
    level_of = lambda p: int(re.search(r"QZ_(\d+)_FoldOverlaps", p).group(1))
    top = max(levels, key=level_of)
    segs = read_segments(top)
    if not segs:
        problems.append(f"{os.path.basename(top)} holds no segment")
    for s in segs:
        if not overlaps(s, core):
            problems.append(f"level {level_of(top)} segment chr {s[0]} {s[1]}-{s[2]} misses the core "
                            f"chr {core[0]} {core[1]}-{core[2]}")
    psegs = read_segments(p_file, value_column=4)
    if not psegs:
        problems.append("the significance text holds no segment")
    else:
        best = max(s[3] for s in psegs)
        for s in psegs:
            if s[3] == best and not overlaps(s, core):
                problems.append(f"smallest P (-log10 P {best:.6f}) at chr {s[0]} {s[1]}-{s[2]} misses the core "
                                f"chr {core[0]} {core[1]}-{core[2]}")
    if problems:
        return "fail", f"seed {seed}:\n  " + "\n  ".join(problems)
    return "ok", (f"seed {seed}: core chr {core[0]} {core[1]}-{core[2]}; level {level_of(top)}: "
                  f"{len(segs)} segment(s) on it; smallest P on it")


def jump_warnings(stderr):
    return [line for line in stderr.splitlines() if line.startswith("WARNING:") and "jump" in line]


def run_real_shaped(bin_dir, work):
    """The real-shaped cohort at 1 cM, first without and then with the recommended settings."""
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    trevasc = os.path.join(bin_dir, "trevasc")
    write_real_shaped_map(os.path.join(work, "real_map.txt"))
    subprocess.run([sim, "--out", work, "--seed", str(REAL_SEED), "--genetic-map", os.path.join(work, "real_map.txt")]
                   + REAL_ARGS, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    core, _ = read_truth(os.path.join(work, "truth.txt"))
    with open(os.path.join(work, "analysis.txt")) as f:
        analysis = f.read()
    problems = []
    for name, labels in (("classic", {}), ("recommended", RECOMMENDED)):
        with open(os.path.join(work, f"analysis_{name}.txt"), "w") as f:
            f.write(with_labels(analysis, labels).replace("\nout\n", f"\nout_{name}\n"))
        os.makedirs(os.path.join(work, f"out_{name}"), exist_ok=True)
        run = subprocess.run([trevasc, f"analysis_{name}.txt"], cwd=work, input=(REAL_CUTOFF_CM + "\n").encode(),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        stderr = run.stderr.decode("utf-8", "replace")
        if run.returncode != 0:
            return "fail", f"real-shaped map, {name}: trevasc ended with status {run.returncode}\n{stderr[-1500:]}"
        warned = jump_warnings(stderr)
        if name == "classic":
            # Every hot spot is named by a warning of one pool at least (near the locus the
            # patients' long runs may cover it, so that few of them have a short one there).
            for chrom, pos, cm in HOT_SPOTS:
                named = [w for w in warned if f"on chromosome {chrom}," in w and
                         int(w.split(" bp;")[0].split(", ")[-1].split("-")[0]) <= pos + 2000 and
                         int(w.split(" bp;")[0].split(", ")[-1].split("-")[1]) >= pos]
                if not named:
                    problems.append(f"classic: no warning names the hot spot of {cm} cM on chromosome {chrom} "
                                    f"at {pos}")
            continue
        if warned:
            problems.append(f"recommended: warnings left: {warned}")
        out = os.path.join(work, f"out_{name}")
        levels = sorted(glob.glob(os.path.join(out, "QZ_*_FoldOverlaps_PatientPool.txt")),
                        key=lambda p: int(re.search(r"QZ_(\d+)_FoldOverlaps", p).group(1)))
        segs = read_segments(levels[-1]) if levels else []
        if not segs:
            problems.append("recommended: no fold level")
        for seg in segs:
            if not overlaps(seg, core):
                problems.append(f"recommended: top fold level segment chr {seg[0]} {seg[1]}-{seg[2]} misses the "
                                f"core chr {core[0]} {core[1]}-{core[2]}")
        psegs = read_segments(os.path.join(out, "QZ_P_Value_PatientPool_vs_ControlPool.txt"), value_column=4)
        best = max((seg[3] for seg in psegs), default=None)
        for seg in psegs:
            if seg[3] == best and not overlaps(seg, core):
                problems.append(f"recommended: smallest P at chr {seg[0]} {seg[1]}-{seg[2]} misses the core")
    if problems:
        return "fail", "real-shaped map:\n  " + "\n  ".join(problems)
    return "ok", (f"real-shaped map: core chr {core[0]} {core[1]}-{core[2]}; at {REAL_CUTOFF_CM} cM every hot spot "
                  f"warned about; with the recommended settings no warning, top fold level and smallest P "
                  f"on the core")


# The centromere cohorts: the gap on chromosome 2 and the seeds.
GAP_CHR, GAP_START, GAP_END, GAP_CM = "2", 20000000, 24000000, 0.05
GAP_LOCUS = 24300000
GAP_SEEDS = [1, 2, 3, 5, 8]
GAP_ARGS = ["--snps", "20000", "--patients", "8", "--controls", "8", "--inbreeding", "first-cousins",
            "--error-rate", "0.001", "--locus-chr", GAP_CHR, "--locus-pos", str(GAP_LOCUS), "--locus-side-cm", "2",
            "--formats", "trevasc"]


def write_gap_map(path):
    """Chromosomes of 60, 50 and 40 Mb, a row every 20 kb at 1 cM per Mb, and no row inside the
    gap of chromosome 2 (GAP_CM across it), as lines 'pos chr cM'."""
    with open(path, "w") as f:
        f.write("pos chr cM\n")
        for chrom, mb in (("1", 60), ("2", 50), ("3", 40)):
            cm = 0.0
            p = 1
            while p <= mb * 1000000:
                f.write(f"{p} {chrom} {cm:.6f}\n")
                if chrom == GAP_CHR and p < GAP_START <= p + 20000:
                    p = GAP_END + 1
                    cm += GAP_CM
                else:
                    p += 20000
                    cm += 0.02


def rank1(path):
    """Chromosome, first and last position of rank 1 of candidate_regions.tsv."""
    with open(path) as f:
        head = f.readline().rstrip("\n").split("\t")
        row = dict(zip(head, f.readline().rstrip("\n").split("\t")))
    return row["chromosome"], int(row["start_bp"]), int(row["end_bp"])


def run_centromere(bin_dir, work):
    """The locus beside a centromere: rank 1 with RHSs across large gaps and with gaps ending them."""
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    trevasc = os.path.join(bin_dir, "trevasc")
    write_gap_map(os.path.join(work, "gap_map.txt"))
    problems, cut_missed = [], []
    for seed in GAP_SEEDS:
        cohort = os.path.join(work, f"seed{seed}")
        subprocess.run([sim, "--out", cohort, "--seed", str(seed), "--genetic-map", os.path.join(work, "gap_map.txt")]
                       + GAP_ARGS, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, locus = read_truth(os.path.join(cohort, "truth.txt"))
        for cross in ("YES", "NO"):
            out = os.path.join(cohort, f"out_{cross}")
            os.makedirs(out, exist_ok=True)
            run = subprocess.run([trevasc, "--quiet", "--cutoff", REAL_CUTOFF_CM, "--cross-gaps", cross,
                                  "--output-dir", out, "analysis.txt"], cwd=cohort,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
            if run.returncode != 0:
                return "fail", (f"centromere seed {seed}, --cross-gaps {cross}: trevasc ended with status "
                                f"{run.returncode}\n{run.stderr.decode('utf-8', 'replace')[-1500:]}")
            c, a, b = rank1(os.path.join(out, "candidate_regions.tsv"))
            holds = c == locus[0] and a <= locus[1] <= b
            if cross == "YES" and not holds:
                problems.append(f"seed {seed}: rank 1 chr {c} {a}-{b} misses the locus at {locus[1]}")
            if cross == "NO" and not holds:
                cut_missed.append(seed)
    if not cut_missed:
        problems.append("with large gaps ending RHSs rank 1 held the locus in every cohort: the cohorts no longer "
                        "show what crossing the gap mends")
    if problems:
        return "fail", "centromere:\n  " + "\n  ".join(problems)
    return "ok", (f"centromere: rank 1 holds the locus beside the gap in all {len(GAP_SEEDS)} cohorts; with large "
                  f"gaps ending RHSs it missed it in seed(s) {', '.join(map(str, cut_missed))}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--keep", help="keep the work folders under this folder")
    args = parser.parse_args()
    args.bin_dir = os.path.abspath(args.bin_dir)
    for binary in (os.path.join(args.bin_dir, "tools", "sim", "trevasc-sim"), os.path.join(args.bin_dir, "trevasc")):
        if not os.path.exists(binary):
            print(f"SKIPPED: {binary} is not built")
            return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        base = args.keep or tmp
        for seed in SEEDS:
            work = os.path.join(base, f"seed{seed}")
            os.makedirs(work, exist_ok=True)
            status, message = run_seed(args.bin_dir, seed, work)
            print(message)
            if status == "fail":
                failures.append(message)
        for name, run_cohorts in (("real_shaped", run_real_shaped), ("centromere", run_centromere)):
            work = os.path.join(base, name)
            os.makedirs(work, exist_ok=True)
            status, message = run_cohorts(args.bin_dir, work)
            print(message)
            if status == "fail":
                failures.append(message)
    if failures:
        print(f"FAILED: the planted locus was not recovered in {len(failures)} of {len(SEEDS) + 2} cohort sets")
        return 1
    print(f"OK: the planted locus was recovered for all {len(SEEDS)} seeds, on the real-shaped map and beside "
          f"a centromere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
