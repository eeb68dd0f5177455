#!/usr/bin/env python3
"""Locus-recovery benchmark: how often trevasc and its peers find a planted recessive locus.

Run through bench/recovery.sh (it installs the peers and builds first).  N cohorts (27 by default)
are simulated with trevasc-sim on the real b37 genetic maps of the 22 autosomes, 300,000 SNPs each,
over a full design of 3 x 3 x 3 settings (cohort i takes design cell i mod 27 and seed i + 1):

  patients + controls     5+5, 10+10, 20+20
  genotyping error rate   0, 0.002, 0.01 (laid over the true calls, besides 0.5 % no-calls)
  consanguinity           second cousins, first cousins, double first cousins (patients and controls)

in two sets (--sets) of the same seeds and design:

  wide                    each patient's stretch around the locus takes the simulator's default
                          extent (exponential, 100/M cM a side for M meioses: 12.5 to 16.7 cM), so
                          the core all patients share is large (a median of about 3 Mb)
  founder                 the patients' stretches come from a founder further back: 3 cM a side
                          on average (--founder-side-cm), a shared core of well under a Mb

and a third set, ld, of 36 cohorts of bench/ld_cohorts.py: haplotypes of a coalescent panel with
linkage disequilibrium on the same maps, patients of cousin families homozygous by descent for a
founder mutation on an ancestral haplotype 20, 50 or 120 generations old, locus heterogeneity in
half of the cohorts (one patient in five affected through a second locus), controls of the same
population (half of consanguineous couples); see docs/dev/benchmarks-recovery.md.

Every cohort is analysed, cohorts in parallel, by

  trevasc classic         cutoff 1 cM (--cutoff), screening rate = error rate, no minimum size of an RHS
  trevasc recommended     cutoff 1 cM, screening rate 0.01, the recommended minimum size of an
                          RHS, 50 SNPs and 300 kb, 10 lone heterozygous calls per RHS with 15
                          SNPs on each side, runs of 3000 kb passing the cutoff and RHSs that
                          cross large gaps, as trevasc-import and trevasc-sim write them
                          (--rec-rate, --rec-snps, --rec-kb, --rec-het, --rec-het-margin,
                          --rec-pass-kb, --rec-cross-gaps; --try-pass-kb KB, --try-het-margin N
                          and --try-cross-gaps add lines with one setting changed)
  PLINK 1.9               plink1.9 --homozyg with its default settings
  bcftools roh            bcftools roh -G30 with the genetic map, patients only

and each method ranks the regions of the genome:

  trevasc, smallest P     the segments of QZ_P_Value_PatientPool_vs_ControlPool.txt with the
                          largest -log10 P
  trevasc, fold level     the segments of the highest fold level of the patient pool
  trevasc, rank 1         the region of rank 1 in candidate_regions.tsv
  trevasc, top locus      trevasc's own answer: rank 1 of candidate_loci.tsv (where the build
                          writes none, rank 1 of candidate_regions.tsv), found when its critical
                          interval holds the locus SNP; its size is the critical interval's
  peers                   the stretches covered by the runs of the largest number of patients

The locus is found with no false tie when a top-ranked region holds the locus SNP and every other
top-ranked region overlaps the core that all patients share (truth.txt); a top region off the core
is a false tie.  "On the core" counts the cohorts where every top region overlaps the core (no
false tie, the locus SNP itself in the top region or not: a region of the core, split off by the
controls that share part of it, still points at the locus).  For rank 1 of candidate_regions.tsv the region of rank 1 must hold the locus, and
a false tie is another region of the same -log10 P, patients and controls off the core.  The hit region is the top-ranked region that holds the locus; its size (last
position - first position) is given as the median over the cohorts where the locus lies in a
top-ranked region, with or without ties.

--what-if SNPS:KB (repeatable) adds lines computed outside the program from the classic run: every
subject's RHSs (QZ_NNN_RHSdata_*.txt) with fewer than SNPS SNPs or shorter than KB kb are dropped,
the sharing of both pools and the P values are counted again (the same one-sided test), and the
regions ranked as above.  --grid adds a set of such lines, to choose the minimum size.
After the cohorts, unrelated real samples (the first 8 of shapeit4-example's chromosome-20
genotypes as patients, the next 20 as controls; --no-real leaves them out) are run, and the
report says whether trevasc's top answer reads as several haplotypes, beside the bench's own
count of SNPs where two of its patients are homozygous for opposite alleles.

The report goes to standard output and to WORK/recovery_report.txt; per-cohort figures to
WORK/recovery_cohorts.tsv; for every miss, what the method's top answer was instead and what
the truth says of the core, to WORK/recovery_losses.tsv.
"""
import argparse
import bisect
import concurrent.futures
import math
import os
import shutil
import statistics
import subprocess
import sys
import tarfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ld_cohorts  # noqa: E402

SIZES = [(5, 5), (10, 10), (20, 20)]
ERRORS = [0.0, 0.002, 0.01]
KINSHIP = ["second-cousins", "first-cousins", "double-first-cousins"]
LARGE_GAP = 300000
FOUNDER_SIDE_CM = 3
MAPS = "/usr/share/doc/shapeit4/examples/maps/genetic_maps.b37.tar.gz"


def design(i):
    cell = i % 27
    size = SIZES[cell % 3]
    error = ERRORS[(cell // 3) % 3]
    kin = KINSHIP[cell // 9]
    return size, error, kin


# ------------------------------------------------------------------------------------------
# Inputs and outputs of the methods.

def read_truth(path):
    core = locus = None
    with open(path) as f:
        for line in f:
            x = line.rstrip("\n").split("\t")
            if x[0] == "core":
                core = (x[1], int(x[2]), int(x[3]))
            elif x[0] == "locus":
                locus = (x[1], int(x[2]))
    return core, locus


def truth_context(path, core):
    """What the truth tells about a cohort's core: the controls and the patients affected
    through another locus that are autozygous over part of it."""
    controls, others, causes = set(), set(), {}
    with open(path) as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    for x in rows:
        if x[0] == "patient" and len(x) > 3 and x[2] in ("locus", "second_locus"):
            causes[x[1]] = x[2]
    for x in rows:
        if x[0] == "autozygous" and x[2] == core[0] and int(x[3]) <= core[2] and int(x[4]) >= core[1]:
            if x[1].startswith("C"):
                controls.add(x[1])
            elif causes.get(x[1]) == "second_locus":
                others.add(x[1])
    parts = []
    if controls:
        parts.append(f"{len(controls)} control(s) autozygous on the core ({','.join(sorted(controls))})")
    if others:
        parts.append(f"second-locus patient(s) autozygous on the core ({','.join(sorted(others))})")
    return "; ".join(parts)


def read_start_end(path, value_column=None):
    """Start/end line pairs of trevasc's segment texts -> [(chr, start, end, value)]."""
    out = []
    start = None
    if not os.path.exists(path):
        return out
    with open(path) as f:
        for line in f:
            x = line.rstrip("\n").split("\t")
            if len(x) < 5:
                continue
            word = x[4] if value_column is None else x[7]
            if word == "start":
                start = x
            elif word == "end" and start is not None:
                value = None if value_column is None else float(x[value_column])
                out.append((x[0], int(start[1]), int(x[1]), value))
                start = None
    return out


def judge(regions, core, locus):
    """regions: [(chr, start, end, score)], higher score better.  Returns (found, hit, size,
    on_core): on_core when every top region overlaps the core (the answer points at the core,
    whether or not its top region holds the locus SNP itself)."""
    if not regions:
        return False, False, None, False
    best = max(r[3] for r in regions)
    top = [r for r in regions if r[3] == best]
    hit = [r for r in top if r[0] == locus[0] and r[1] <= locus[1] <= r[2]]
    false_tie = any(not (r[0] == core[0] and r[1] <= core[2] and r[2] >= core[1]) for r in top)
    size = (hit[0][2] - hit[0][1]) if hit else None
    return bool(hit) and not false_tie, bool(hit), size, not false_tie


def trevasc_regions(out):
    """The two rankings of a trevasc run from its own files."""
    p = read_start_end(os.path.join(out, "QZ_P_Value_PatientPool_vs_ControlPool.txt"), value_column=4)
    levels = [n for n in os.listdir(out) if n.startswith("QZ_") and n.endswith("_FoldOverlaps_PatientPool.txt")]
    fold = []
    if levels:
        top = max(levels, key=lambda n: int(n[3:6]))
        level = int(top[3:6])
        fold = [(c, a, b, level) for c, a, b, _ in read_start_end(os.path.join(out, top))]
    return p, fold


def candidate_rank1(out, core, locus):
    """trevasc's own answer: rank 1 of candidate_regions.tsv.  The locus is found when rank 1 holds
    it and no region with the same -log10 P, patients and controls lies off the core.  Returns
    (found, hit, size, on_core) as judge() does; hit: rank 1 holds the locus."""
    path = os.path.join(out, "candidate_regions.tsv")
    if not os.path.exists(path):
        return False, False, None, False
    with open(path) as f:
        head = f.readline().rstrip("\n").split("\t")
        rows = [dict(zip(head, line.rstrip("\n").split("\t"))) for line in f if line.strip()]
    if not rows:
        return False, False, None, False
    key = ("minus_log10_P", "patients", "controls")
    first = rows[0]
    tied = [r for r in rows if all(r.get(k) == first.get(k) for k in key)]
    c, a, b = first["chromosome"], int(first["start_bp"]), int(first["end_bp"])
    hit = c == locus[0] and a <= locus[1] <= b
    false_tie = any(not (r["chromosome"] == core[0] and int(r["start_bp"]) <= core[2] and int(r["end_bp"]) >= core[1])
                    for r in tied)
    return hit and not false_tie, hit, (b - a) if hit else None, not false_tie


def read_table(path):
    """A tab-separated table with a header -> [row dict]; [] when missing."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        head = f.readline().rstrip("\n").split("\t")
        return [dict(zip(head, line.rstrip("\n").split("\t"))) for line in f if line.strip()]


def first_of(row, *names):
    for n in names:
        if n in row and row[n] != "":
            return row[n]
    return None


def top_locus(out, locus):
    """trevasc's top locus: rank 1 of candidate_loci.tsv, or, where the build does not write it,
    rank 1 of candidate_regions.tsv (its extent and critical interval the region itself).
    Returns {"source", "hit" (the critical interval holds the locus), "extent_hit", "size" (of the
    critical interval), "row"}, or None without any row."""
    rows = read_table(os.path.join(out, "candidate_loci.tsv"))
    source = "candidate_loci.tsv"
    if rows:
        r = rows[0]
        c = first_of(r, "chromosome", "chr")
        ca = int(first_of(r, "critical_start_bp", "critical_interval_start_bp", "start_bp"))
        cb = int(first_of(r, "critical_end_bp", "critical_interval_end_bp", "end_bp"))
        ea = int(first_of(r, "locus_start_bp", "extent_start_bp", "start_bp"))
        eb = int(first_of(r, "locus_end_bp", "extent_end_bp", "end_bp"))
    else:
        rows = read_table(os.path.join(out, "candidate_regions.tsv"))
        source = "candidate_regions.tsv"
        if not rows:
            return None
        r = rows[0]
        c, ca, cb = r["chromosome"], int(r["start_bp"]), int(r["end_bp"])
        ea, eb = ca, cb
    hit = c == locus[0] and ca <= locus[1] <= cb
    extent_hit = c == locus[0] and ea <= locus[1] <= eb
    return {"source": source, "hit": hit, "extent_hit": extent_hit, "size": cb - ca, "row": r,
            "where": f"{c}:{ca}-{cb}", "chr": c, "start": ca, "end": cb}


def locus_judgement(out, core, locus):
    """(found, hit, size, on_core) of trevasc's top locus, as judge() gives them: found and hit
    when its critical interval holds the locus, on_core when it overlaps the core."""
    t = top_locus(out, locus)
    if t is None:
        return False, False, None, False
    on_core = t["chr"] == core[0] and t["start"] <= core[2] and t["end"] >= core[1]
    return t["hit"], t["hit"], t["size"] if t["hit"] else None, on_core


def extent_judgement(out, core, locus):
    """The same for the extent of the top locus: found when the extent holds the locus; its
    size is the extent's."""
    t = top_locus(out, locus)
    if t is None:
        return False, False, None, False
    r = t["row"]
    a = int(first_of(r, "start_bp") or t["start"])
    b = int(first_of(r, "end_bp") or t["end"])
    on_core = t["chr"] == core[0] and a <= core[2] and b >= core[1]
    return t["extent_hit"], t["extent_hit"], (b - a) if t["extent_hit"] else None, on_core


def distance_kb(chrom, a, b, locus):
    if chrom != locus[0]:
        return None
    if a <= locus[1] <= b:
        return 0
    return (a - locus[1] if a > locus[1] else locus[1] - b) / 1000


def trevasc_loss(out, core, locus):
    """Why trevasc's top answer misses: what rank 1 is, and where the region holding the locus
    ranks, with their patients and controls."""
    t = top_locus(out, locus)
    if t is None:
        return "no candidate region"
    r = t["row"]
    regions = read_table(os.path.join(out, "candidate_regions.tsv"))
    d = distance_kb(t["chr"], t["start"], t["end"], locus)
    text = (f"rank 1 ({t['source']}) {t['where']} {r.get('patients', '?')}/{r.get('controls', '?')}, "
            + (f"{d:.0f} kb from the locus" if d is not None else "another chromosome")
            + (f", flags {r['flags']}" if r.get("flags") else ""))
    holding = [x for x in regions if x["chromosome"] == locus[0] and int(x["start_bp"]) <= locus[1] <= int(x["end_bp"])]
    if holding:
        h = holding[0]
        text += (f"; the locus's region: rank {h['rank']} {h['start_bp']}-{h['end_bp']} {h['patients']}/{h['controls']}"
                 f", -log10 P {h['minus_log10_P']} against {r.get('minus_log10_P', '?')}")
    else:
        text += "; no region holds the locus"
    return text


def peer_loss(regions, locus):
    """Why a peer's top answer misses: its top stretch and the stretch holding the locus."""
    if not regions:
        return "no run"
    best = max(r[3] for r in regions)
    top = [r for r in regions if r[3] == best]
    at = [r for r in regions if r[0] == locus[0] and r[1] <= locus[1] <= r[2]]
    text = f"top {top[0][0]}:{top[0][1]}-{top[0][2]} {best} patients" + (f" (and {len(top) - 1} more)" if len(top) > 1 else "")
    text += f"; at the locus {at[0][3]} patients" if at else "; no patient's run at the locus"
    return text


def shared_regions(intervals):
    """intervals: {subject: [(chr, start, end)]} -> the stretches by number of subjects, as
    [(chr, start, end, count)] (only stretches covered by at least one subject)."""
    events = {}
    for runs in intervals.values():
        for c, a, b in runs:
            events.setdefault(c, []).append((a, 1))
            events.setdefault(c, []).append((b + 1, -1))
    out = []
    for c, ev in events.items():
        ev.sort()
        count = 0
        i = 0
        while i < len(ev):
            pos = ev[i][0]
            while i < len(ev) and ev[i][0] == pos:
                count += ev[i][1]
                i += 1
            if count > 0 and i < len(ev):
                out.append((c, pos, ev[i][0] - 1, count))
    # Neighbouring stretches of one count form one region.
    merged = []
    for r in sorted(out, key=lambda r: (r[0], r[1])):
        if merged and merged[-1][0] == r[0] and merged[-1][3] == r[3] and merged[-1][2] + 1 == r[1]:
            merged[-1] = (r[0], merged[-1][1], r[2], r[3])
        else:
            merged.append(r)
    return merged


def plink_patients(path):
    runs = {}
    with open(path) as f:
        next(f)
        for line in f:
            x = line.split()
            if x[2] != "2":
                continue
            runs.setdefault(x[1], []).append((x[3], int(x[6]), int(x[7])))
    return runs


def bcftools_runs(path):
    runs = {}
    with open(path) as f:
        for line in f:
            if line.startswith("RG\t"):
                x = line.split("\t")
                runs.setdefault(x[1], []).append((x[2], int(x[3]), int(x[4])))
    return runs


# ------------------------------------------------------------------------------------------
# What-if: minimum RHS size applied outside the program to the classic run's RHSs.

def z_statistic(nP, nC, kP, kC):
    p1 = (kP + 0.5) / (nP + 1)
    p2 = (kC + 0.5) / (nC + 1)
    p = (kP + kC + 0.5) / (nP + nC + 1)
    return (p1 - p2) / math.sqrt((1 - p) * p * (1.0 / nP + 1.0 / nC))


class Annotation:
    def __init__(self, path):
        self.pos = {}
        self.cm = {}
        order = []
        with open(path) as f:
            for line in f:
                x = line.rstrip("\n").split("\t")
                if x[0] == "X":
                    continue
                if x[0] not in self.pos:
                    self.pos[x[0]] = []
                    self.cm[x[0]] = []
                    order.append(x[0])
                self.pos[x[0]].append(int(x[1]))
                self.cm[x[0]].append(float(x[4]))
        self.chrs = order


def subject_rhs(out, pool, n):
    """Every subject's RHS segments from the classic run: [[(chr, start, end)]]."""
    return [[(c, a, b) for c, a, b, _ in read_start_end(os.path.join(out, f"QZ_{s + 1:03d}_RHSdata_{pool}.txt"))]
            for s in range(n)]


def what_if(ann, patients, controls, min_snps, min_kb):
    """Drops the RHS segments below the minimum size, counts the sharing again and returns the
    two rankings (P segments scored by the test statistic, top fold level segments)."""
    nP, nC = len(patients), len(controls)
    counts = {}
    for pool, subjects in ((0, patients), (1, controls)):
        for runs in subjects:
            for c, a, b in runs:
                pos = ann.pos[c]
                i = bisect.bisect_left(pos, a)
                j = bisect.bisect_left(pos, b)
                if j - i + 1 < min_snps or (b - a) < min_kb * 1000:
                    continue
                d = counts.setdefault(c, ([0] * (len(pos) + 1), [0] * (len(pos) + 1)))[pool]
                d[i] += 1
                d[j + 1] -= 1
    p_regions, fold_regions = [], []
    for c in ann.chrs:
        if c not in counts:
            continue
        pos = ann.pos[c]
        dP, dC = counts[c]
        kP = kC = 0
        seg = None  # [start index, end index, kP, kC]
        segs = []
        for i in range(len(pos)):
            kP += dP[i]
            kC += dC[i]
            cut = seg is not None and (pos[i] - pos[i - 1] >= LARGE_GAP)
            if seg is not None and (cut or (kP, kC) != (seg[2], seg[3])):
                segs.append(seg)
                seg = None
            if seg is None and (kP or kC):
                seg = [i, i, kP, kC]
            elif seg is not None:
                seg[1] = i
        if seg is not None:
            segs.append(seg)
        for a, b, p, q in segs:
            p_regions.append((c, pos[a], pos[b], z_statistic(nP, nC, p, q)))
        # Fold levels: runs of the same patient count.
        run = None
        for a, b, p, q in segs:
            if run is not None and run[2] == p and a == run[1] + 1 and pos[a] - pos[run[1]] < LARGE_GAP:
                run[1] = b
            else:
                if run is not None and run[2] > 0:
                    fold_regions.append((c, pos[run[0]], pos[run[1]], run[2]))
                run = [a, b, p]
        if run is not None and run[2] > 0:
            fold_regions.append((c, pos[run[0]], pos[run[1]], run[2]))
    top = max((r[3] for r in fold_regions), default=0)
    # Only the top fold level is ranked; a level of 1 has no fold-overlap file.
    fold_regions = [r for r in fold_regions if r[3] == top] if top >= 2 else []
    return p_regions, fold_regions


# ------------------------------------------------------------------------------------------
# Rank what-if: other ways to build and rank the candidate regions, from a run's runs tables.

RANK_WHAT_IFS = {
    "split": "regions cut where any patient's or control's RHS ends, ranked by P (as the program)",
    "split_patients_first": "regions cut as the program's, ranked by patients, then fewest controls",
    "join_min": "regions cut where a patient's RHS ends only, P of the fewest controls inside",
    "join_whole": "regions cut where a patient's RHS ends only, P of the controls covering all of it",
    "join_patients_first": "regions cut where a patient's RHS ends only, ranked by patients, then fewest "
                           "controls inside",
}


def read_runs_table(path):
    """runs_<pool>.tsv -> {sample: [(chr, start, end)]}."""
    runs = {}
    with open(path) as f:
        next(f)
        for line in f:
            x = line.rstrip("\n").split("\t")
            runs.setdefault(x[0], []).append((x[1], int(x[2]), int(x[3])))
    return runs


def minus_log10_p(nP, nC, kP, kC):
    z = z_statistic(nP, nC, kP, kC)
    p = 0.5 * math.erfc(z / math.sqrt(2))
    return round(-math.log10(p), 6) if p > 0 else float("inf")


def rank_what_if(ann, patients, controls, nP, nC, core, locus):
    """Every RANK_WHAT_IFS way on one run: {name: (found, hit, size, on_core)} judged as rank 1 of
    candidate_regions.tsv is (a false tie: a region of the same key off the core)."""
    out = {}
    per_chr = {}
    for pool, runs in ((0, patients), (1, controls)):
        for k, (_, rs) in enumerate(sorted(runs.items())):
            for c, a, b in rs:
                if c not in ann.pos:
                    continue
                pos = ann.pos[c]
                i = bisect.bisect_left(pos, a)
                j = bisect.bisect_left(pos, b)
                per_chr.setdefault(c, []).append((i, j, pool, k))
    for name in RANK_WHAT_IFS:
        join = name.startswith("join")
        regions = []
        for c, runs in per_chr.items():
            pos, cm = ann.pos[c], ann.cm[c]
            starts, ends = {}, {}
            for i, j, pool, k in runs:
                starts.setdefault(i, []).append((pool, k))
                ends.setdefault(j + 1, []).append((pool, k))
            cuts = sorted(set(i for i, _, pool, _ in runs if pool == 0 or not join) |
                          set(j + 1 for _, j, pool, _ in runs if pool == 0 or not join) | {0, len(pos)})
            pset, cset = set(), set()
            control_count = [0] * (len(pos) + 1)
            for i, j, pool, k in runs:
                if pool == 1:
                    control_count[i] += 1
                    control_count[j + 1] -= 1
            for x in range(1, len(pos) + 1):
                control_count[x] += control_count[x - 1]
            events = sorted(set(starts) | set(ends))
            e = 0
            for a, b in zip(cuts, cuts[1:]):
                while e < len(events) and events[e] <= a:
                    for pool, k in ends.get(events[e], []):
                        (pset if pool == 0 else cset).discard(k)
                    for pool, k in starts.get(events[e], []):
                        (pset if pool == 0 else cset).add(k)
                    e += 1
                if len(pset) < 2 or a >= len(pos):
                    continue
                if name == "join_whole":
                    kC = sum(1 for i, j, pool, _ in runs if pool == 1 and i <= a and j >= b - 1)
                else:
                    kC = min(control_count[a:b])
                kP = len(pset)
                lp = minus_log10_p(nP, nC, kP, kC)
                if name.endswith("patients_first"):
                    key = (kP, -kC)
                else:
                    key = (lp, kP, -kC)
                regions.append((key + (cm[b - 1] - cm[a], pos[b - 1] - pos[a]), key, c, pos[a], pos[b - 1]))
        if not regions:
            out[name] = (False, False, None, False)
            continue
        regions.sort(key=lambda r: r[0], reverse=True)
        first = regions[0]
        tied = [r for r in regions if r[1] == first[1]]
        hit = first[2] == locus[0] and first[3] <= locus[1] <= first[4]
        false_tie = any(not (r[2] == core[0] and r[3] <= core[2] and r[4] >= core[1]) for r in tied)
        out[name] = (hit and not false_tie, hit, (first[4] - first[3]) if hit else None, not false_tie)
    return out


# ------------------------------------------------------------------------------------------
# One cohort.

HET_CALLS = "::heterozygous calls per RHS"
HET_MARGIN = "::heterozygous call margin"
PASS_KB = "::RHS length in kb that passes the cutoff"
CROSS_GAPS = "::RHSs cross large gaps"
LABELS = ("::suspected genotyping error rate", "::minimum SNPs per RHS", "::minimum kb per RHS", HET_CALLS, HET_MARGIN,
          PASS_KB, CROSS_GAPS)


def set_labels(text, rate, min_snps, min_kb, het_calls=0, het_margin=0, pass_kb=0, cross_gaps=False):
    """The simulator's analysis file with the screening rate, the minimum-size labels, the
    labels of heterozygous calls inside an RHS and the crossing of large gaps replaced (a label
    of value 0 or False is left out)."""
    lines = text.split("\n")
    out = []
    skip = False
    for line in lines:
        if skip:
            skip = False
            continue
        if any(line.startswith(label) for label in LABELS):
            skip = True
            continue
        out.append(line)
    while out and out[-1] == "":
        out.pop()
    out += ["", "::suspected genotyping error rate", f"{rate:g}"]
    if min_snps:
        out += ["", "::minimum SNPs per RHS", str(min_snps)]
    if min_kb:
        out += ["", "::minimum kb per RHS", f"{min_kb:g}"]
    if het_calls:
        out += ["", HET_CALLS, str(het_calls)]
        if het_margin:
            out += ["", HET_MARGIN, str(het_margin)]
    if pass_kb:
        out += ["", PASS_KB, f"{pass_kb:g}"]
    if cross_gaps:
        out += ["", CROSS_GAPS, "YES"]
    return "\n".join(out) + "\n"


def run_trevasc(bins, work, name, analysis_text, cutoff, options=()):
    with open(os.path.join(work, f"analysis_{name}.txt"), "w") as f:
        f.write(analysis_text.replace("\nout\n", f"\nout_{name}\n"))
    out = os.path.join(work, f"out_{name}")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with open(os.path.join(work, f"trevasc_{name}.log"), "wb") as log:
        r = subprocess.run([bins["trevasc"], *options, f"analysis_{name}.txt"], cwd=work, input=f"{cutoff:g}\n".encode(),
                           stdout=log, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        raise RuntimeError(f"trevasc ({name}) ended with status {r.returncode} in {work}")
    return out


def causal_variant_rank(bins, work, name, cutoff):
    """The planted causal variant through trevasc --variants on the settings of the run `name`
    (the simulator's VCF of the same cohort with --causal-variant, in work/variants): whether
    candidate_variants.tsv lists it in the top region, and whether it comes first there."""
    out = os.path.join(work, f"out_{name}_variants")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with open(os.path.join(work, f"trevasc_{name}_variants.log"), "wb") as log:
        r = subprocess.run([bins["trevasc"], "--cutoff", f"{cutoff:g}", "--output-dir", out, "--variants",
                            "variants/cohort.vcf", f"analysis_{name}.txt"], cwd=work, stdout=log,
                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        raise RuntimeError(f"trevasc --variants ({name}) ended with status {r.returncode} in {work}")
    with open(os.path.join(work, "variants", "truth.txt")) as f:
        causal = next(line.split("\t") for line in f if line.startswith("causal\t"))
    listed = first = False
    with open(os.path.join(out, "candidate_variants.tsv")) as f:
        next(f)
        for line in f:
            x = line.split("\t", 7)
            if x[0] == "1" and x[2] == causal[1] and x[3] == causal[2] and x[5] == causal[3] and x[6] == causal[4]:
                listed, first = True, x[1] == "1"
    return listed, first


def jump_warnings(work, name):
    """The map-jump warnings of a trevasc run's console."""
    with open(os.path.join(work, f"trevasc_{name}.log"), errors="replace") as f:
        return sum(1 for line in f if line.startswith("WARNING:") and "jump" in line)


def cohort(i, which, args, bins):
    seed = args.seed + i
    work = os.path.join(args.work, f"{which}{i + 1:03d}")
    shutil.rmtree(work, ignore_errors=True)
    t0 = time.monotonic()
    heterogeneity = False
    if which == "ld":
        (patients, controls), kin, generations, heterogeneity, error = ld_cohorts.design(i)
        panel = ld_cohorts.load_panel(args.ld_panel, [str(c) for c in range(1, 23)])
        ld_cohorts.make_cohort(panel, work, seed, patients, controls, kin, generations, heterogeneity, error)
        kin = f"{kin}, {generations} generations" + (", heterogeneity" if heterogeneity else "")
    else:
        (patients, controls), error, kin = design(i)
        side = ["--locus-side-cm", f"{args.founder_side_cm:g}"] if which == "founder" else []
        subprocess.run([bins["sim"], "--out", work, "--snps", str(args.snps), "--genetic-map", args.map,
                        "--patients", str(patients), "--controls", str(controls), "--inbreeding", kin,
                        "--error-rate", f"{error:g}", "--seed", str(seed), "--formats", "trevasc,plink,vcf"] + side,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    core, locus = read_truth(os.path.join(work, "truth.txt"))
    with open(os.path.join(work, "analysis.txt")) as f:
        analysis = f.read()
    res = {"set": which, "i": i, "seed": seed, "patients": patients, "controls": controls, "error": error, "kin": kin,
           "heterogeneity": heterogeneity, "core": core, "locus": locus, "m": {}, "losses": {}}
    m = res["m"]

    out = run_trevasc(bins, work, "classic", set_labels(analysis, error, 0, 0), args.cutoff)
    p, fold = trevasc_regions(out)
    res["warnings_classic"] = jump_warnings(work, "classic")
    m["classic_p"] = judge(p, core, locus)
    m["classic_fold"] = judge(fold, core, locus)
    m["classic_cand"] = candidate_rank1(out, core, locus)
    m["classic_locus"] = locus_judgement(out, core, locus)
    if not m["classic_locus"][0]:
        res["losses"]["classic_locus"] = trevasc_loss(out, core, locus)
    if args.what_if:
        ann = Annotation(os.path.join(work, "annotation.txt"))
        pat = subject_rhs(out, "PatientPool", patients)
        con = subject_rhs(out, "ControlPool", controls)
        for snps, kb in args.what_if:
            wp, wf = what_if(ann, pat, con, snps, kb)
            m[f"whatif_p_{snps}_{kb:g}"] = judge(wp, core, locus)
            m[f"whatif_fold_{snps}_{kb:g}"] = judge(wf, core, locus)

    rate = error if args.rec_rate < 0 else args.rec_rate
    out = run_trevasc(bins, work, "recommended", set_labels(analysis, rate, args.rec_snps, args.rec_kb,
                                                                 args.rec_het, args.rec_het_margin, args.rec_pass_kb,
                                                                 args.rec_cross_gaps == "yes"), args.cutoff)
    p, fold = trevasc_regions(out)
    res["warnings_rec"] = jump_warnings(work, "recommended")
    m["rec_p"] = judge(p, core, locus)
    m["rec_fold"] = judge(fold, core, locus)
    m["rec_cand"] = candidate_rank1(out, core, locus)
    m["rec_locus"] = locus_judgement(out, core, locus)
    m["rec_extent"] = extent_judgement(out, core, locus)
    res["top_source"] = (top_locus(out, locus) or {}).get("source", "-")
    if not m["rec_locus"][0]:
        res["losses"]["rec_locus"] = trevasc_loss(out, core, locus)
    if bins.get("ranking"):
        # The classic order of the loci beside the program's default.
        analysis_rec = set_labels(analysis, rate, args.rec_snps, args.rec_kb, args.rec_het, args.rec_het_margin,
                                  args.rec_pass_kb, args.rec_cross_gaps == "yes")
        out = run_trevasc(bins, work, "recommended_classic_order", analysis_rec, args.cutoff,
                          ["--ranking", "classic"])
        m["rec_classic_order"] = locus_judgement(out, core, locus)
        if not m["rec_classic_order"][0]:
            res["losses"]["rec_classic_order"] = trevasc_loss(out, core, locus)
        if not args.keep:
            shutil.rmtree(out, ignore_errors=True)
    # The same cohort's VCF with a planted causal variant, for trevasc --variants (the
    # simulator's sets; the ld set's cohorts come from another generator).
    res["variant_listed"] = res["variant_first"] = None
    if which != "ld":
        subprocess.run([bins["sim"], "--out", os.path.join(work, "variants"), "--snps", str(args.snps),
                        "--genetic-map", args.map, "--patients", str(patients), "--controls", str(controls),
                        "--inbreeding", kin, "--error-rate", f"{error:g}", "--seed", str(seed), "--formats", "vcf",
                        "--causal-variant"] + side, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        res["variant_listed"], res["variant_first"] = causal_variant_rank(bins, work, "recommended", args.cutoff)
    if args.rank_what_if:
        ann = Annotation(os.path.join(work, "annotation.txt"))
        ranked = rank_what_if(ann, read_runs_table(os.path.join(out, "runs_PatientPool.tsv")),
                              read_runs_table(os.path.join(out, "runs_ControlPool.tsv")), patients, controls,
                              core, locus)
        for name, v in ranked.items():
            m[f"rank_{name}"] = v
    # Lines of the recommended settings with one setting changed.
    for name, labels in other_settings(args):
        out = run_trevasc(bins, work, name, set_labels(analysis, rate, args.rec_snps, args.rec_kb, args.rec_het,
                                                        labels["margin"], labels["pass_kb"], labels["cross"]), args.cutoff)
        p, fold = trevasc_regions(out)
        m[f"{name}_p"] = judge(p, core, locus)
        m[f"{name}_fold"] = judge(fold, core, locus)
        m[f"{name}_cand"] = candidate_rank1(out, core, locus)
        if not args.keep:
            shutil.rmtree(out, ignore_errors=True)

    if not args.no_peers:
        subprocess.run(["plink1.9", "--file", "cohort", "--homozyg", "--out", "plink_roh", "--threads", "1"],
                       cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shared = shared_regions(plink_patients(os.path.join(work, "plink_roh.hom")))
        m["plink"] = judge(shared, core, locus)
        if not m["plink"][0]:
            res["losses"]["plink"] = peer_loss(shared, locus)
        names = ",".join(f"P{s + 1:03d}" for s in range(patients))
        subprocess.run(["bcftools", "roh", "--AF-tag", "AF", "-G30", "-m", "map/chr{CHROM}.txt", "-s", names,
                        "-Or", "-o", "bcftools_roh.txt", "cohort.vcf"],
                       cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shared = shared_regions(bcftools_runs(os.path.join(work, "bcftools_roh.txt")))
        m["bcftools"] = judge(shared, core, locus)
        if not m["bcftools"][0]:
            res["losses"]["bcftools"] = peer_loss(shared, locus)
    res["context"] = truth_context(os.path.join(work, "truth.txt"), core)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    res["seconds"] = time.monotonic() - t0
    return res


# ------------------------------------------------------------------------------------------

def other_settings(args):
    """The extra runs of the recommended settings with one setting changed (--try-pass-kb,
    --try-het-margin, --try-cross-gaps), as (name, labels)."""
    base = {"margin": args.rec_het_margin, "pass_kb": args.rec_pass_kb, "cross": args.rec_cross_gaps == "yes"}
    runs = []
    for kb in args.try_pass_kb:
        runs.append((f"pass{kb:g}", dict(base, pass_kb=kb, what=f"runs of {kb:g} kb pass the cutoff")))
    for margin in args.try_het_margin:
        runs.append((f"margin{margin}", dict(base, margin=margin, what=f"het call margin {margin}")))
    if args.try_cross_gaps:
        cross = not base["cross"]
        runs.append(("cross" if cross else "nocross",
                     dict(base, cross=cross, what="RHSs cross large gaps" if cross else "large gaps end RHSs")))
    return runs


def method_names(args):
    rec = f"screening {'= error rate' if args.rec_rate < 0 else f'{args.rec_rate:g}'}"
    if args.rec_snps:
        rec += f", >= {args.rec_snps} SNPs"
    if args.rec_kb:
        rec += f", >= {args.rec_kb:g} kb"
    if args.rec_het:
        rec += f", {args.rec_het} het call{'s' if args.rec_het > 1 else ''}"
        if args.rec_het_margin:
            rec += f" (margin {args.rec_het_margin})"
    if args.rec_pass_kb:
        rec += f", {args.rec_pass_kb:g} kb pass"
    if args.rec_cross_gaps == "yes":
        rec += ", across gaps"
    names = [("plink", "PLINK 1.9 --homozyg, region shared by most patients"),
             ("bcftools", "bcftools roh, region shared by most patients"),
             ("classic_fold", f"trevasc {args.cutoff:g} cM, highest patient fold level, screening = error rate"),
             ("classic_p", f"trevasc {args.cutoff:g} cM, smallest P, screening = error rate"),
             ("classic_cand", f"trevasc {args.cutoff:g} cM, rank 1 of candidate_regions.tsv, screening = error rate"),
             ("rec_fold", f"trevasc recommended, highest patient fold level ({rec})"),
             ("rec_p", f"trevasc recommended, smallest P ({rec})"),
             ("rec_cand", f"trevasc recommended, rank 1 of candidate_regions.tsv ({rec})"),
             ("classic_locus", f"trevasc {args.cutoff:g} cM, top locus (critical interval), screening = error rate"),
             ("rec_locus", "trevasc recommended, top locus (critical interval)"),
             ("rec_extent", "trevasc recommended, top locus (its extent)")]
    if getattr(args, "ranking", False):
        names.append(("rec_classic_order", "trevasc recommended, --ranking classic, top locus (critical interval)"))
    for name, labels in other_settings(args):
        for key, what in (("fold", "highest patient fold level"), ("p", "smallest P"),
                          ("cand", "rank 1 of candidate_regions.tsv")):
            names.append((f"{name}_{key}", f"trevasc recommended, {labels['what']}, {what}"))
    if args.rank_what_if:
        for name, what in RANK_WHAT_IFS.items():
            names.append((f"rank_{name}", f"what-if: recommended, rank 1 of {what}"))
    for snps, kb in args.what_if:
        names.append((f"whatif_fold_{snps}_{kb:g}",
                      f"what-if: classic, RHSs below {snps} SNPs or {kb:g} kb dropped, fold level"))
        names.append((f"whatif_p_{snps}_{kb:g}",
                      f"what-if: classic, RHSs below {snps} SNPs or {kb:g} kb dropped, smallest P"))
    if args.no_peers:
        names = names[2:]
    return names


def set_title(name, args):
    if name == "ld":
        return ("ld set: coalescent haplotypes with linkage disequilibrium on the b37 maps, cousin families by gene "
                "dropping, founder mutations 20-120 generations old, half the cohorts with locus heterogeneity")
    if name == "wide":
        return "wide set: each patient's stretch around the locus takes the simulator's default extent (100/M cM a side)"
    return f"founder set: each patient's stretch around the locus averages {args.founder_side_cm:g} cM a side"


def report(results, args, seconds, real_lines=()):
    lines = []
    say = lines.append
    sets = [s for s in args.sets if any(r["set"] == s for r in results)]
    say(f"Locus recovery: {len(results)} cohorts in {len(sets)} set(s), {args.snps} SNPs on the b37 maps of "
        f"chromosomes 1-22, cutoff {args.cutoff:g} cM; {seconds:.0f} s with {args.jobs} cohorts at a time")
    width = max(len(t) for _, t in method_names(args))
    for name in sets:
        rs = [r for r in results if r["set"] == name]
        n = len(rs)
        say("")
        say(set_title(name, args))
        cores = [r["core"][2] - r["core"][1] for r in rs]
        say(f"core shared by all patients (truth.txt): median {statistics.median(cores) / 1e6:.2f} Mb, "
            f"smallest {min(cores) / 1e6:.2f} Mb, largest {max(cores) / 1e6:.2f} Mb")
        say("")
        het = [r for r in rs if r["heterogeneity"]]
        het_head = f"  {'heterogeneity':>13}" if het else ""
        say(f"{'method':<{width}}  {'found, no false tie':>20}  {'median hit size':>15}  {'hit, with ties':>14}"
            f"  {'on the core':>11}" + het_head)
        for key, title in method_names(args):
            found = sum(1 for r in rs if r["m"][key][0])
            sizes = [r["m"][key][2] for r in rs if r["m"][key][1]]
            on_core = sum(1 for r in rs if r["m"][key][3])
            med = f"{statistics.median(sizes) / 1e6:.3f} Mb" if sizes else "-"
            het_count = sum(1 for r in het if r["m"][key][0])
            het_found = f"  {f'{het_count} / {len(het)}':>13}" if het else ""
            say(f"{title:<{width}}  {f'{found} / {n}':>20}  {med:>15}  {f'{len(sizes)} / {n}':>14}"
                f"  {f'{on_core} / {n}':>11}" + het_found)
        sources = sorted({r.get("top_source", "-") for r in rs})
        say(f"top locus read from: {', '.join(sources)}")
        say("")
        if all(r["variant_listed"] is not None for r in rs):
            listed = sum(1 for r in rs if r["variant_listed"])
            first = sum(1 for r in rs if r["variant_first"])
            say(f"planted causal variant (trevasc --variants, recommended settings): listed in the top locus in "
                f"{listed} / {n}, first in it in {first} / {n} ({100 * first / n:.0f}%)")
            say("")
        for key, title in (("warnings_classic", "classic"), ("warnings_rec", "recommended")):
            w = [r[key] for r in rs]
            say(f"map-jump warnings of trevasc on {title} settings: {sum(w)} in {sum(1 for x in w if x)} of {n} runs")
        say("")
        say("Cohorts where a method misses (x: locus not in a top region, t: a false region ties with it):")
        for key, title in method_names(args):
            bad = []
            for r in rs:
                found, hit, _, _ = r["m"][key]
                if not found:
                    bad.append(f"{r['i'] + 1}{'t' if hit else 'x'}")
            if bad:
                say(f"  {key}: " + " ".join(bad))
    lines += real_lines
    text = "\n".join(lines) + "\n"
    print("\n" + text)
    with open(os.path.join(args.work, "recovery_report.txt"), "w") as f:
        f.write(text)
    losses = []
    for r in results:
        for key, why in sorted(r["losses"].items()):
            losses.append(f"{r['set']}{r['i'] + 1:03d}\t{r['patients']}+{r['controls']}, {r['kin']}\t{key}\t{why}"
                          + (f"\t{r['context']}" if r.get("context") else "\t"))
    with open(os.path.join(args.work, "recovery_losses.tsv"), "w") as f:
        f.write("cohort\tdesign\tmethod\twhy\ttruth on the core\n" + "".join(x + "\n" for x in losses))
    keys = [k for k, _ in method_names(args)]
    with open(os.path.join(args.work, "recovery_cohorts.tsv"), "w") as f:
        f.write("set\tcohort\tseed\tpatients\tcontrols\terror\tconsanguinity\tcore\t" +
                "\t".join(f"{k}_found\t{k}_hit\t{k}_size\t{k}_on_core" for k in keys) +
                "\tvariant_listed\tvariant_first\n")
        for r in results:
            c = r["core"]
            f.write(f"{r['set']}\t{r['i'] + 1}\t{r['seed']}\t{r['patients']}\t{r['controls']}\t{r['error']:g}\t"
                    f"{r['kin']}\t{c[0]}:{c[1]}-{c[2]}\t" +
                    "\t".join(f"{int(r['m'][k][0])}\t{int(r['m'][k][1])}\t{r['m'][k][2] if r['m'][k][2] is not None else ''}"
                              f"\t{int(r['m'][k][3])}" for k in keys) +
                    "\t" + "\t".join("" if r[k] is None else str(int(r[k])) for k in ("variant_listed", "variant_first")) +
                    "\n")


def b37_maps(work):
    """The b37 maps of chromosomes 1-22, unpacked from shapeit4-example's archive into WORK/maps
    (the simulator reads the gzipped files directly): the pattern for --genetic-map."""
    folder = os.path.join(work, "maps")
    names = [f"chr{c}.b37.gmap.gz" for c in range(1, 23)]
    if not all(os.path.exists(os.path.join(folder, n)) for n in names):
        os.makedirs(folder, exist_ok=True)
        with tarfile.open(MAPS) as tar:
            for n in names:
                with open(os.path.join(folder, n + ".part"), "wb") as out:
                    out.write(tar.extractfile(n).read())
                os.replace(os.path.join(folder, n + ".part"), os.path.join(folder, n))
    return os.path.join(folder, "chr{chr}.b37.gmap.gz")


REAL_VCF = "/usr/share/doc/shapeit4/examples/test/unphased.vcf.gz"
REAL_MAP = "/usr/share/doc/shapeit4/examples/test/chr20.b37.gmap.gz"
# (settings, classic: no minimum size of an RHS, cutoff in cM); the screening rate is the
# importer's (0.01) in every run.
REAL_RUNS = (("classic", True, 0.05), ("classic", True, 0.2), ("importer's", False, 0.05), ("importer's", False, 1.0))


def opposite_homozygous(folder, chrom, start, end, samples):
    """The bench's own reading of a region's haplotypes: for each pair of SAMPLES, the SNPs of
    chrom:start-end where one is homozygous for one allele and the other for the other (from
    the imported genotype files), and the groups of samples joined by pairs with at most one
    such SNP.  Returns (fewest, most, groups) over the pairs."""
    with open(os.path.join(folder, "annotation.txt")) as f:
        inside = [i for i, line in enumerate(f)
                  if line.split("\t")[0] == chrom and start <= int(line.split("\t")[1]) <= end]
    calls = {}
    for s in samples:
        with open(os.path.join(folder, "genotypes", s + ".txt")) as f:
            rows = f.read().split("\n")
        calls[s] = [rows[i].split("\t")[1] for i in inside]
    counts = {}
    for a in range(len(samples)):
        for b in range(a + 1, len(samples)):
            x, y = calls[samples[a]], calls[samples[b]]
            counts[(a, b)] = sum(1 for u, v in zip(x, y) if {u, v} == {"AA", "BB"})
    group = list(range(len(samples)))

    def root(k):
        while group[k] != k:
            k = group[k]
        return k

    for (a, b), n in counts.items():
        if n <= 1:
            group[root(a)] = root(b)
    groups = len({root(k) for k in range(len(samples))})
    values = list(counts.values()) or [0]
    return min(values), max(values), groups


def real_chr20(args, bins):
    """Unrelated real samples: the first 8 samples of shapeit4-example's chromosome-20 genotypes
    as patients, the next 20 as controls, imported by trevasc-import (frequencies from all its
    samples) and run as REAL_RUNS says: on the importer's analysis file (the recommended minimum
    size of an RHS) and on classic settings (none), at a low and a usual cutoff.  No locus
    is planted: the question is whether trevasc's top locus reads as several haplotypes.
    Returns report lines."""
    work = os.path.join(args.work, "real-chr20")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    samples = subprocess.run(["bcftools", "query", "-l", REAL_VCF], check=True, stdout=subprocess.PIPE,
                             text=True).stdout.split()
    for name, ids in (("patients.txt", samples[:8]), ("controls.txt", samples[8:28]), ("all.txt", samples)):
        with open(os.path.join(work, name), "w") as f:
            f.write("\n".join(ids) + "\n")
    subprocess.run([bins["import"], "--vcf", REAL_VCF, "--map", REAL_MAP, "--patients", "patients.txt",
                    "--controls", "controls.txt", "--freq-from", "all.txt", "--reserve-x", "--out", "chr20"],
                   cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(work, "chr20", "analysis.txt")) as f:
        analysis = f.read().replace("::output directory\nchr20/results\n", "::output directory\nout\n")
    lines = ["", "Real chromosome 20 (shapeit4-example, unphased.vcf.gz): samples 1-8 as patients, 9-28 as "
                 "controls, screening 0.01"]
    for settings, classic, cutoff in REAL_RUNS:
        name = f"chr20_{'classic' if classic else 'imported'}_{cutoff:g}cM"
        out = run_trevasc(bins, work, name, set_labels(analysis, 0.01, 0, 0) if classic else analysis, cutoff)
        cutoff = f"{settings} settings, {cutoff:g}"
        loci = read_table(os.path.join(out, "candidate_loci.tsv"))
        regions = read_table(os.path.join(out, "candidate_regions.tsv"))
        top = (loci or regions or [None])[0]
        if top and not top.get("patient_samples"):
            # A locus row without its patients: those of its critical interval's region.
            top = next((r for r in regions if r["chromosome"] == top["chromosome"]
                        and r["start_bp"] == top.get("critical_start_bp") and r["end_bp"] == top.get("critical_end_bp")),
                       top)
        reading = ""
        if top and top.get("patient_samples"):
            fewest, most, groups = opposite_homozygous(
                os.path.join(work, "chr20"), top["chromosome"], int(first_of(top, "critical_start_bp", "start_bp")),
                int(first_of(top, "critical_end_bp", "end_bp")), top["patient_samples"].split(","))
            reading = (f" [genotypes: pairs of its patients homozygous for opposite alleles at {fewest}-{most} SNPs,"
                       f" {groups} group(s) within 1 SNP]")
        if loci:
            r = loci[0]
            extra = [f"{k} {v}" for k, v in r.items() if "haplotype" in k or k in ("flags", "discordant_snps")]
            lines.append(f"  {cutoff} cM: top locus {r.get('chromosome')}:"
                         f"{first_of(r, 'critical_start_bp', 'start_bp')}-{first_of(r, 'critical_end_bp', 'end_bp')}, "
                         f"{r.get('patients', '?')} patients / {r.get('controls', '?')} controls; " + "; ".join(extra)
                         + (" -> reads as several haplotypes" if "several_haplotypes" in r.get("flags", "")
                            else " -> does not read as several haplotypes") + reading)
        else:
            if regions:
                r = regions[0]
                lines.append(f"  {cutoff} cM: rank 1 of candidate_regions.tsv (no candidate_loci.tsv in "
                             f"this build) {r['chromosome']}:{r['start_bp']}-{r['end_bp']}, {r['patients']} patients "
                             f"/ {r['controls']} controls, flags '{r['flags']}' -> no haplotype reading" + reading)
            else:
                lines.append(f"  {cutoff} cM: no candidate region")
    return lines


def parse_what_if(text):
    snps, kb = text.split(":")
    return int(snps), float(kb)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build-recovery", help="build folder with trevasc and tools/sim")
    p.add_argument("--work", default="build-recovery/bench-recovery", help="work folder")
    p.add_argument("--cohorts", type=int, help="number of cohorts per set (27 of wide and founder, 36 of ld)")
    p.add_argument("--sets", default="wide,founder,ld",
                   help="the sets of cohorts, comma-separated: wide (each patient's stretch around the locus "
                        "of the simulator's default extent), founder (shorter stretches, a shared core "
                        "of about a Mb) and ld (coalescent haplotypes with linkage disequilibrium, cousin "
                        "families, locus heterogeneity: bench/ld_cohorts.py) (wide,founder,ld)")
    p.add_argument("--ld-haplotypes", type=int, default=1000, help="haplotypes of the ld set's panel (1000)")
    p.add_argument("--ld-panel", help="folder of the ld set's cached haplotype panel (BUILD/ld-panel)")
    p.add_argument("--founder-side-cm", type=float, default=FOUNDER_SIDE_CM,
                   help=f"mean extent in cM of a patient's stretch on each side of the locus in the founder set "
                        f"({FOUNDER_SIDE_CM:g})")
    p.add_argument("--jobs", type=int, default=8, help="cohorts at a time (8)")
    p.add_argument("--snps", type=int, default=300000)
    p.add_argument("--seed", type=int, default=1, help="seed of the first cohort (1)")
    p.add_argument("--cutoff", type=float, default=1.0, help="the RHS cutoff in cM of every trevasc run (1)")
    p.add_argument("--map", help="genetic map for the simulator (default: the b37 maps of chromosomes 1-22)")
    p.add_argument("--rec-snps", type=int, default=50, help="recommended minimum SNPs per RHS (50)")
    p.add_argument("--rec-kb", type=float, default=300, help="recommended minimum kb per RHS (300)")
    p.add_argument("--rec-het", type=int, default=10,
                   help="recommended heterozygous calls per RHS (10; 0: the label is left out)")
    p.add_argument("--rec-het-margin", type=int, default=15,
                   help="recommended heterozygous call margin in SNPs (15; 0: the label is left out, "
                        "the program's default of 20)")
    p.add_argument("--rec-cross-gaps", choices=("yes", "no"), default="yes",
                   help="whether RHSs cross large gaps in the recommended run (yes)")
    p.add_argument("--try-het-margin", action="append", default=[], type=int, metavar="N",
                   help="also run trevasc on the recommended settings with a heterozygous call margin of N "
                        "(repeatable)")
    p.add_argument("--try-cross-gaps", action="store_true",
                   help="also run trevasc on the recommended settings with the other choice of --rec-cross-gaps")
    p.add_argument("--rec-pass-kb", type=float, default=3000,
                   help="recommended RHS length in kb that passes the cutoff (3000; 0: the label is left out)")
    p.add_argument("--try-pass-kb", action="append", default=[], type=float, metavar="KB",
                   help="also run trevasc on the recommended settings with runs of KB kb passing the cutoff "
                        "(repeatable)")
    p.add_argument("--rec-rate", type=float, default=0.01,
                   help="screening rate of the recommended run (0.01, as trevasc-import writes; "
                        "a negative value: the error rate)")
    p.add_argument("--what-if", action="append", default=[], type=parse_what_if, metavar="SNPS:KB",
                   help="also rank the classic run with RHSs below SNPS SNPs or KB kb dropped (repeatable)")
    p.add_argument("--grid", action="store_true", help="a grid of --what-if lines")
    p.add_argument("--rank-what-if", action="store_true",
                   help="also rank the recommended run's RHSs (its runs tables) in other ways, outside the program")
    p.add_argument("--no-peers", action="store_true", help="leave PLINK and bcftools out")
    p.add_argument("--no-real", action="store_true", help="leave out the real chromosome-20 samples")
    p.add_argument("--keep", action="store_true", help="keep the cohorts and outputs")
    p.add_argument("--only", help="only these cohorts, e.g. 9,24 (numbered from 1)")
    args = p.parse_args()
    args.work = os.path.abspath(args.work)
    args.sets = args.sets.split(",")
    for name in args.sets:
        if name not in ("wide", "founder", "ld"):
            sys.exit(f"recovery: unknown set '{name}' (wide, founder, ld)")
    os.makedirs(args.work, exist_ok=True)
    if args.grid:
        args.what_if += [(0, 0), (20, 0), (50, 0), (80, 0), (0, 100), (0, 200), (0, 300), (0, 500),
                         (50, 200), (50, 300), (80, 300), (100, 500)]
    bins = {"sim": os.path.join(args.build, "tools", "sim", "trevasc-sim"),
            "trevasc": os.path.join(args.build, "trevasc"),
            "import": os.path.join(args.build, "tools", "import", "trevasc-import")}
    for k, v in bins.items():
        if not os.path.exists(v):
            sys.exit(f"recovery: {v} is not built")
        bins[k] = os.path.abspath(v)
    args.map = os.path.abspath(args.map) if args.map else b37_maps(args.work)
    # A build that ranks loci in more than one order gets a line of the classic order.
    usage = subprocess.run([bins["trevasc"], "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout
    args.ranking = b"--ranking" in usage
    bins["ranking"] = args.ranking
    t0 = time.monotonic()
    if "ld" in args.sets:
        args.ld_panel = os.path.abspath(args.ld_panel or os.path.join(args.build, "ld-panel"))
        print("ld set: the haplotype panel (simulated once, then read from " + args.ld_panel + ")", flush=True)
        ld_cohorts.build_panel(args.ld_panel, ld_cohorts.extract_maps(os.path.join(args.ld_panel, "maps")),
                               [str(c) for c in range(1, 23)], args.ld_haplotypes, args.snps, args.jobs)
    results = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        def wanted(which):
            if args.only:
                return [int(k) - 1 for k in args.only.split(",")]
            return range(args.cohorts or (36 if which == "ld" else 27))
        futures = [pool.submit(cohort, i, which, args, bins) for which in args.sets for i in wanted(which)]
        for fut in concurrent.futures.as_completed(futures):
            r = fut.result()
            results.append(r)
            print(f"  {r['set']:>7} cohort {r['i'] + 1:3d}: {r['patients']}+{r['controls']}, error {r['error']:g}, {r['kin']}: "
                  f"{r['seconds']:.1f} s", flush=True)
    results.sort(key=lambda r: (args.sets.index(r["set"]), r["i"]))
    real_lines = [] if args.no_real else real_chr20(args, bins)
    report(results, args, time.monotonic() - t0, real_lines)


if __name__ == "__main__":
    main()
