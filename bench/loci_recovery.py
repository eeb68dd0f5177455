#!/usr/bin/env python3
"""Loci benchmark: how the candidate loci and their ranking find the planted locus.

Every cohort is run once per ranking (--ranking classic and --ranking haplotype) with the
recommended settings of bench/recovery.py, and judged by:

  region rank 1        rank 1 of candidate_regions.tsv holds the locus SNP
  locus 1 critical     the critical interval of locus 1 (candidate_loci.tsv) holds it
  locus 1 extent       the extent of locus 1 holds it
  slivers              loci among the first ten that overlap the planted locus's peak (from the
                       first to the last SNP of the carriers' autozygous stretches around it; 1
                       is one locus per peak, more are slivers of the peak listed apart)
  several haplotypes   locus 1 is flagged several_haplotypes

Beside trevasc's own rule (a touching region joins when at least half its patients share the
best region), the same regions are grouped here by other rules, to show why: every touching
region joins ("touching"), only regions whose patients all share the best region ("subset"),
none ("regions", every region its own locus), and trevasc's rule with the region also shared
by at least half as many patients as the best region ("half_height").  For each rule: the cohorts where locus 1's
extent holds the locus, the mean slivers, and the median extent of the locus that holds it.

Sets: "wide" and "founder" are bench/recovery.py's simulated cohorts (trevasc-sim), "ld" the
cohorts of bench/ld_cohorts.py (coalescent panel, cousin families, heterogeneity).

  bench/loci_recovery.py --build build-recovery --work build-recovery/bench-loci --sets wide,ld
"""
import argparse
import bisect
import os
import shutil
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import recovery  # noqa: E402

REC = dict(rate=0.01, min_snps=50, min_kb=300, het_calls=10, het_margin=15, pass_kb=3000, cross_gaps=True)
RULES = ("half", "half_descent", "half_height", "touching", "subset", "regions")


def minus_log10_exact(nP, nC, kP, kC):
    """The one-sided Fisher exact test, as trevasc's stats/fisherExact (exact fractions here)."""
    from math import comb, log10
    if kP <= 0:
        return 0.0
    N, K = nP + nC, kP + kC
    top = sum(comb(K, x) * comb(N - K, nP - x) for x in range(kP, min(K, nP) + 1))
    return max(0.0, log10(comb(N, nP)) - log10(top))


def all_patients_order(regions, nP, nC):
    """A third order, computed here from the haplotype run's region table: every sharing patient
    against the controls of the patients' haplotype (the largest group not used)."""
    def key(r):
        score = round(minus_log10_exact(nP, nC, int(r["patients"]), int(r.get("controls_same_haplotype", 0) or 0)), 6)
        return (-score, -float(r.get("minus_log10_P", 0) or 0))
    return sorted(regions, key=key)


def read_table(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        head = f.readline().rstrip("\n").split("\t")
        return [dict(zip(head, line.rstrip("\n").split("\t"))) for line in f if line.strip()]


def holds(chrom, a, b, locus):
    return chrom == locus[0] and a <= locus[1] <= b


def overlaps(chrom, a, b, core):
    return chrom == core[0] and a <= core[2] and b >= core[1]


def group(regions, rule, ann):
    """The loci of the ranked regions by one rule: [(chr, start, end)] in rank order of their best
    region.  Two regions touch when the first SNP of the one is the SNP after the last of the
    other (by the annotation's positions)."""
    rows = [(r["chromosome"], int(r["start_bp"]), int(r["end_bp"]), set(r["patient_samples"].split(",")), k)
            for k, r in enumerate(regions)]
    by_pos = sorted(range(len(rows)), key=lambda k: (rows[k][0], rows[k][1]))
    place = {k: i for i, k in enumerate(by_pos)}

    def touching(i, j):
        a, b = rows[by_pos[i]], rows[by_pos[j]]
        if a[0] != b[0]:
            return False
        pos = ann.pos.get(a[0]) or ann.pos.get("chr" + a[0]) or []
        k = bisect.bisect_left(pos, a[2])
        return k + 1 < len(pos) and pos[k] == a[2] and pos[k + 1] == b[1]

    locus_of = {}
    loci = []
    for k in range(len(rows)):
        if k in locus_of:
            continue
        core = rows[k][3]
        locus_of[k] = len(loci)
        members = [k]

        def joins(n, previous):
            if n in locus_of:
                return False
            s = rows[n][3]
            if rule == "half_descent":
                # Mostly the best region's patients, and above half its height, or below it no
                # more patients than the region before it on the walk (a rise is another peak).
                return 2 * len(s & core) >= len(s) and (2 * len(s) >= len(core) or len(s) <= len(rows[previous][3]))
            if rule == "regions":
                return False
            if rule == "touching":
                return True
            if rule == "subset":
                return s <= core
            if rule == "half_height":
                return 2 * len(s & core) >= len(s) and 2 * len(s) >= len(core)
            return 2 * len(s & core) >= len(s)

        i = place[k]
        while i > 0 and touching(i - 1, i) and joins(by_pos[i - 1], by_pos[i]):
            i -= 1
            locus_of[by_pos[i]] = len(loci)
            members.append(by_pos[i])
        j = place[k]
        while j + 1 < len(by_pos) and touching(j, j + 1) and joins(by_pos[j + 1], by_pos[j]):
            j += 1
            locus_of[by_pos[j]] = len(loci)
            members.append(by_pos[j])
        loci.append((rows[k][0], min(rows[m][1] for m in members), max(rows[m][2] for m in members)))
    return loci


def recovery_samples(work, pool):
    folder = os.path.join(work, pool)
    return [n for n in os.listdir(folder)] if os.path.isdir(folder) else []


def run(bins, work, name, analysis, ranking):
    with open(os.path.join(work, f"analysis_{name}.txt"), "w") as f:
        f.write(analysis.replace("\nout\n", f"\nout_{name}\n"))
    out = os.path.join(work, f"out_{name}")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with open(os.path.join(work, f"trevasc_{name}.log"), "wb") as log:
        r = subprocess.run([bins["trevasc"], "--quiet", "--cutoff", "1", "--ranking", ranking,
                            f"analysis_{name}.txt"], cwd=work, stdout=log, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        with open(os.path.join(work, f"trevasc_{name}.log"), errors="replace") as log:
            tail = log.read()[-2000:]
        raise RuntimeError(f"trevasc ({name}) ended with status {r.returncode} in {work}:\n{tail}")
    return out


def make_cohort(which, i, args, bins):
    work = os.path.join(args.work, f"{which}{i + 1:03d}")
    shutil.rmtree(work, ignore_errors=True)
    if which == "ld":
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "ld_cohorts.py"), "--panel",
                        args.panel, "--out", work, "--cohort", str(i + 1), "--jobs", "1"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        heterogeneity = i % 2 == 1
    else:
        (patients, controls), error, kin = recovery.design(i)
        side = ["--locus-side-cm", f"{recovery.FOUNDER_SIDE_CM:g}"] if which == "founder" else []
        subprocess.run([bins["sim"], "--out", work, "--snps", str(args.snps), "--genetic-map", args.map,
                        "--patients", str(patients), "--controls", str(controls), "--inbreeding", kin,
                        "--error-rate", f"{error:g}", "--seed", str(1 + i), "--formats", "trevasc"] + side,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        heterogeneity = False
    return work, heterogeneity


def locus_peak(path, core):
    """The stretch of the genome the planted locus makes the patients share: from the first to the
    last SNP of the carriers' autozygous stretches around it (truth lines "patient ... locus"), or
    the core when the truth lists none."""
    spans = []
    with open(path) as f:
        for line in f:
            x = line.rstrip("\n").split("\t")
            if len(x) >= 5 and x[0] == "patient" and x[2] == "locus" and x[3] == core[0]:
                spans.append((int(x[4]), int(x[5])))
    if not spans:
        return core
    return (core[0], min(a for a, _ in spans), max(b for _, b in spans))


def cohort(which, i, args, bins):
    work, heterogeneity = make_cohort(which, i, args, bins)
    core, locus = recovery.read_truth(os.path.join(work, "truth.txt"))
    peak = locus_peak(os.path.join(work, "truth.txt"), core)
    with open(os.path.join(work, "analysis.txt")) as f:
        analysis = recovery.set_labels(f.read(), REC["rate"], REC["min_snps"], REC["min_kb"], REC["het_calls"],
                                       REC["het_margin"], REC["pass_kb"], REC["cross_gaps"])
    res = {"set": which, "i": i, "heterogeneity": heterogeneity}
    ann = recovery.Annotation(os.path.join(work, "annotation.txt"))
    for ranking in ("classic", "haplotype"):
        out = run(bins, work, ranking, analysis, ranking)
        regions = read_table(os.path.join(out, "candidate_regions.tsv"))
        loci = read_table(os.path.join(out, "candidate_loci.tsv"))
        r1 = regions[0] if regions else None
        l1 = loci[0] if loci else None
        res[ranking] = {
            "region1": bool(r1) and holds(r1["chromosome"], int(r1["start_bp"]), int(r1["end_bp"]), locus),
            "critical": bool(l1) and holds(l1["chromosome"], int(l1["critical_start_bp"]),
                                           int(l1["critical_end_bp"]), locus),
            "extent": bool(l1) and holds(l1["chromosome"], int(l1["start_bp"]), int(l1["end_bp"]), locus),
            "critical_size": (int(l1["critical_end_bp"]) - int(l1["critical_start_bp"])) if l1 else None,
            "slivers": sum(1 for r in loci[:10]
                           if overlaps(r["chromosome"], int(r["start_bp"]), int(r["end_bp"]), peak)),
            "several": bool(l1) and "several_haplotypes" in l1["flags"].split(","),
            "rules": {},
        }
        if ranking == "haplotype" and regions and "controls_same_haplotype" in regions[0]:
            nP = len(recovery_samples(work, "patients"))
            nC = len(recovery_samples(work, "controls"))
            ordered = all_patients_order(regions, nP, nC)
            top = ordered[0]
            res["all_patients"] = {
                "region1": holds(top["chromosome"], int(top["start_bp"]), int(top["end_bp"]), locus),
                "size": int(top["end_bp"]) - int(top["start_bp"]),
            }
        for rule in RULES:
            grouped = group(regions, rule, ann)
            first = grouped[0] if grouped else None
            holding = [g for g in grouped if holds(g[0], g[1], g[2], locus)]
            res[ranking]["rules"][rule] = {
                "extent": bool(first) and holds(first[0], first[1], first[2], locus),
                "slivers": sum(1 for g in grouped[:10] if overlaps(g[0], g[1], g[2], peak)),
                "size": (holding[0][2] - holding[0][1]) if holding else None,
            }
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return res


def median_mb(values):
    values = [v for v in values if v is not None]
    return f"{statistics.median(values) / 1e6:.2f} Mb" if values else "-"


def report(results):
    lines = []
    for which in sorted({r["set"] for r in results}):
        rows = [r for r in results if r["set"] == which]
        het = [r for r in rows if r["heterogeneity"]]
        lines.append(f"set {which}: {len(rows)} cohorts ({len(het)} with heterogeneity)")
        for ranking in ("classic", "haplotype"):
            def count(key, subset=rows):
                return sum(1 for r in subset if r[ranking][key])
            lines.append(f"  --ranking {ranking:9s} region rank 1 {count('region1'):3d}   locus 1 critical "
                         f"{count('critical'):3d} (het {count('critical', het)}/{len(het)})   extent "
                         f"{count('extent'):3d}   median critical {median_mb(r[ranking]['critical_size'] for r in rows)}"
                         f"   mean slivers {statistics.mean(r[ranking]['slivers'] for r in rows):.2f}"
                         f"   several_haplotypes {count('several')}")
            if ranking == "haplotype" and all("all_patients" in r for r in rows):
                hits = sum(1 for r in rows if r["all_patients"]["region1"])
                hits_het = sum(1 for r in het if r["all_patients"]["region1"])
                lines.append(f"  every sharing patient against the same-haplotype controls: region rank 1 {hits:3d} "
                             f"(het {hits_het}/{len(het)})   median {median_mb(r['all_patients']['size'] for r in rows if r['all_patients']['region1'])}")
            for rule in RULES:
                got = [r[ranking]["rules"][rule] for r in rows]
                lines.append(f"      rule {rule:9s} locus 1 extent {sum(1 for g in got if g['extent']):3d}   "
                             f"mean slivers {statistics.mean(g['slivers'] for g in got):.2f}   median extent "
                             f"{median_mb(g['size'] for g in got)}")
    return "\n".join(lines) + "\n"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build-recovery")
    p.add_argument("--work", default="build-recovery/bench-loci")
    p.add_argument("--sets", default="wide,founder,ld")
    p.add_argument("--cohorts", type=int, default=27, help="cohorts per simulated set (27)")
    p.add_argument("--ld-cohorts", type=int, default=36, help="cohorts of the ld set (36)")
    p.add_argument("--panel", help="the ld set's cached panel folder (default: WORK/panel)")
    p.add_argument("--snps", type=int, default=300000)
    p.add_argument("--jobs", type=int, default=8)
    p.add_argument("--keep", action="store_true", help="keep every cohort's folder")
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    args.panel = args.panel or os.path.join(args.work, "panel")
    args.map = recovery.b37_maps(args.work)
    bins = {"trevasc": os.path.abspath(os.path.join(args.build, "trevasc")),
            "sim": os.path.abspath(os.path.join(args.build, "tools", "sim", "trevasc-sim"))}
    if not os.path.exists(bins["sim"]):
        bins["sim"] = os.path.abspath(os.path.join(args.build, "trevasc-sim"))
    sets = args.sets.split(",")
    if "ld" in sets:
        # The panel is made once (or found), by a first cohort made alone.
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "ld_cohorts.py"), "--panel",
                        args.panel, "--out", os.path.join(args.work, "panel_probe"), "--cohort", "1", "--jobs",
                        str(args.jobs)], check=True)
        shutil.rmtree(os.path.join(args.work, "panel_probe"), ignore_errors=True)
    jobs = [(w, i) for w in sets for i in range(args.ld_cohorts if w == "ld" else args.cohorts)]
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda job: cohort(job[0], job[1], args, bins), jobs))
    text = report(results)
    with open(os.path.join(args.work, "loci_report.txt"), "w") as f:
        f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
