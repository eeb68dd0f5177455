#!/usr/bin/env python3
"""The benchmark's generator of cohorts with linkage disequilibrium (bench/ld_cohorts.py).

A small panel (chromosomes 21 and 22, 300 haplotypes, 4,000 SNPs) is simulated by scrm, and a
cohort of 10 patients (first cousins' children, a mutation 30 generations old, locus
heterogeneity: P005 and P010 affected through a second locus) and 8 controls (a quarter of
their founder copies carrying the mutation) is made from it without genotyping errors, twice
with the same seed (in processes that order sets of strings differently) and once with another.
Checked:

  * the panel has linkage disequilibrium: SNPs within 20 kb of each other are far more
    correlated (mean r^2) than SNPs more than 5 Mb apart;
  * every patient that carries the planted locus is homozygous at every called SNP of the core
    written in truth.txt, all of them for the same alleles (one ancestral haplotype);
  * the two heterogeneity patients are named in truth.txt as affected through the second locus,
    are homozygous at every called SNP around it, and are not homozygous for the carriers'
    haplotype over the core; no control is either;
  * the same seed writes every file byte for byte the same; another seed other genotypes.

It skips (exit status 77) when scrm or the b37 maps of shapeit4-example are not installed.
"""
import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "..", "bench", "ld_cohorts.py")
MAPS = "/usr/share/doc/shapeit4/examples/maps/genetic_maps.b37.tar.gz"
PANEL = ["--chromosomes", "21,22", "--haplotypes", "300", "--snps", "4000", "--jobs", "2"]
COHORT = ["--patients", "10", "--controls", "8", "--kinship", "first-cousins", "--generations", "30",
          "--heterogeneity", "yes", "--error-rate", "0", "--carrier-rate", "0.25"]


def generate(panel, out, seed, hash_seed):
    """One cohort; HASH_SEED sets the process's order of sets of strings, which must not matter."""
    subprocess.run([sys.executable, GENERATOR, "--panel", panel, "--out", out, "--seed", str(seed)] + PANEL + COHORT,
                   check=True, timeout=240, env=dict(os.environ, PYTHONHASHSEED=str(hash_seed)))


def read_truth(path):
    truth = {"patients": {}}
    with open(path) as f:
        for line in f:
            x = line.rstrip("\n").split("\t")
            if x[0] in ("locus", "second_locus"):
                truth[x[0]] = (x[1], int(x[2]))
            elif x[0] == "core":
                truth["core"] = (x[1], int(x[2]), int(x[3]))
            elif x[0] == "patient":
                truth["patients"][x[1]] = (x[2], (x[3], int(x[4]), int(x[5])))
    return truth


def read_annotation(path):
    """-> [(chr, pos)] in file order."""
    with open(path) as f:
        return [(x[0], int(x[1])) for x in (line.split("\t") for line in f)]


def read_calls(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t")[1] for line in f]


def indices(snps, stretch):
    c, a, b = stretch
    return [i for i, (sc, p) in enumerate(snps) if sc == c and a <= p <= b]


def mean_r2(rows, pairs):
    total = 0.0
    k = 0
    n = len(rows)
    for i, j in pairs:
        x = [r[i] for r in rows]
        y = [r[j] for r in rows]
        mx, my = sum(x) / n, sum(y) / n
        vx, vy = mx * (1 - mx), my * (1 - my)
        if vx == 0 or vy == 0:
            continue
        cov = sum(a * b for a, b in zip(x, y)) / n - mx * my
        total += cov * cov / (vx * vy)
        k += 1
    return total / k


def check_linkage(panel, failures):
    sys.path.insert(0, os.path.dirname(GENERATOR))
    import ld_cohorts
    chrom = ld_cohorts.load_panel(panel, ["22"]).chrs[0]
    n = len(chrom["pos"])
    rows = [chrom["rows"][h * n:(h + 1) * n] for h in range(300)]
    pos = chrom["pos"]
    near = [(i, i + 1) for i in range(n - 1) if pos[i + 1] - pos[i] < 20000][:300]
    far = [(i, j) for i in range(0, n, 7) for j in (i + 300,) if j < n and pos[j] - pos[i] > 5000000][:300]
    r2_near, r2_far = mean_r2(rows, near), mean_r2(rows, far)
    print(f"mean r^2: {r2_near:.3f} within 20 kb ({len(near)} pairs), {r2_far:.3f} beyond 5 Mb ({len(far)} pairs)")
    if not (r2_near > 0.15 and r2_near > 5 * r2_far):
        failures.append(f"the panel shows no linkage disequilibrium: mean r^2 {r2_near:.3f} near, {r2_far:.3f} far")


def check_cohort(folder, failures):
    truth = read_truth(os.path.join(folder, "truth.txt"))
    snps = read_annotation(os.path.join(folder, "annotation.txt"))
    core = indices(snps, truth["core"])
    if len(core) < 3:
        failures.append(f"the core holds {len(core)} SNPs; the test needs a few")
        return
    calls = {}
    for pool in ("patients", "controls"):
        for name in sorted(os.listdir(os.path.join(folder, pool))):
            calls[name[:-4]] = read_calls(os.path.join(folder, pool, name))
    carriers = [p for p, (cause, _) in truth["patients"].items() if cause == "locus"]
    others = [p for p, (cause, _) in truth["patients"].items() if cause != "locus"]
    if others != ["P005", "P010"] or truth["patients"]["P005"][0] != "second_locus":
        failures.append(f"the heterogeneity patients are {others}, not P005 and P010 through the second locus")
    # The carriers' haplotype over the core: the first called homozygous call at each SNP.
    haplotype = {}
    for p in carriers:
        for i in core:
            c = calls[p][i]
            if c in ("AB",):
                failures.append(f"carrier {p} is heterozygous at SNP {i + 1} of the core")
            elif c != "NoCall" and haplotype.setdefault(i, c) != c:
                failures.append(f"carrier {p} is homozygous for other alleles ({c}) at SNP {i + 1} of the core")

    def carries_haplotype(subject):
        return all(calls[subject][i] in (haplotype.get(i), "NoCall") for i in core)

    for p in others:
        stretch = indices(snps, truth["patients"][p][1])
        het = [i for i in stretch if calls[p][i] == "AB"]
        if het or not stretch:
            failures.append(f"{p} is heterozygous at {len(het)} of the {len(stretch)} SNPs around the second locus")
        if carries_haplotype(p):
            failures.append(f"heterogeneity patient {p} is homozygous for the carriers' haplotype over the core")
    for s in calls:
        if s.startswith("C") and carries_haplotype(s):
            failures.append(f"control {s} is homozygous for the carriers' haplotype over the core")
    print(f"core: {len(core)} SNPs; {len(carriers)} carriers, heterogeneity patients {', '.join(others)}")


def same_files(a, b):
    """Relative paths of the files that differ between two folders (or are in one only)."""
    differ = []
    for root, _, files in os.walk(a):
        for name in files:
            pa = os.path.join(root, name)
            pb = os.path.join(b, os.path.relpath(pa, a))
            if not os.path.exists(pb) or not filecmp.cmp(pa, pb, shallow=False):
                differ.append(os.path.relpath(pa, a))
    return differ


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin-dir", help="unused: the generator is a script")
    p.parse_args()
    if shutil.which("scrm") is None or not os.path.exists(MAPS):
        print("SKIP: scrm or the b37 maps of shapeit4-example are not installed (scripts/setup.sh installs them)")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        panel = os.path.join(tmp, "panel")
        first, again, other = (os.path.join(tmp, n) for n in ("first", "again", "other"))
        generate(panel, first, 7, 1)
        generate(panel, again, 7, 2)
        generate(panel, other, 8, 1)
        check_linkage(panel, failures)
        check_cohort(first, failures)
        differ = same_files(first, again)
        if differ:
            failures.append("the same seed wrote other files: " + ", ".join(sorted(differ)))
        if filecmp.cmp(os.path.join(first, "patients", "P001.txt"), os.path.join(other, "patients", "P001.txt"),
                       shallow=False):
            failures.append("another seed wrote the same genotypes")
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
