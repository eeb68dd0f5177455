#!/usr/bin/env python3
"""Benchmark of the genotypes read straight in: trevasc from the .bed and from the bgzip VCF
against PLINK 1.9 --homozyg group, bcftools view and bcftools roh, and the importer against the
time to write its text files.  Run through bench/peers.sh --straight-in (it installs the peers
and builds first).

Paired runs: each repetition runs every line once, one after the other, and a ratio is the
median over the repetitions of the two lines' wall times in that repetition (the machine is
shared: the load average before and after is printed).  Lines:

  trevasc --bfile        the whole run from the .bed, every core, every output (cutoff 1 cM)
  trevasc --bfile, readable   the same with --outputs readable
  plink --homozyg        plink1.9 --bfile --homozyg group on the same .bed
  trevasc --vcf          the whole run from the bgzip VCF, every core, --outputs readable
  bcftools view          bcftools view --threads N -Ob of the bgzip VCF (decode once)
  bcftools roh           bcftools roh with the genetic map on the BCF
  trevasc-import --bfile the importer's whole run from the .bed
  write floor            cp -r of the imported folder (its bytes written once more)
  trevasc on the imported files   the run before: on the importer's text files, every output

--large also simulates 1,000,000 SNPs x 1,000 + 1,000 (.bed only) and 250 + 250, 500 + 500 of the
same SNPs, and times trevasc --bfile --outputs readable on every core with its peak memory
(goal: at most 10 s and 2 GB at 1,000 + 1,000, time linear in subjects).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def run_timed(cmd, cwd, log):
    """Wall seconds and peak resident MB of one run (through /usr/bin/time -v)."""
    with open(log, "wb") as f:
        start = time.monotonic()
        r = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=cwd, stdout=f, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL)
        wall = time.monotonic() - start
    if r.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)} (see {log})")
    peak = 0.0
    with open(log, errors="replace") as f:
        for line in f:
            if "Maximum resident set size" in line:
                peak = int(line.split()[-1]) / 1024
    return wall, peak


def load():
    return os.getloadavg()[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--large", action="store_true")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    trevasc = os.path.join(build, "trevasc")
    importer = os.path.join(build, "tools", "import", "trevasc-import")
    sim = os.path.join(build, "tools", "sim", "trevasc-sim")
    cores = str(os.cpu_count())
    report = []

    def say(text):
        print(text, flush=True)
        report.append(text)

    cohort = os.path.join(work, "c700k")
    if not os.path.exists(os.path.join(cohort, "cohort.vcf.gz")):
        subprocess.run([sim, "--out", cohort, "--snps", "700000", "--patients", "50", "--controls", "50",
                        "--seed", "1", "--formats", "bed,vcf"], check=True, stderr=subprocess.DEVNULL)
        subprocess.run(["bcftools", "view", "--no-version", "--threads", cores, "-Oz", "-o", "cohort.vcf.gz",
                        "cohort.vcf"], cwd=cohort, check=True)
        os.remove(os.path.join(cohort, "cohort.vcf"))
        subprocess.run(["bcftools", "view", "--no-version", "-Ob", "-o", "cohort.bcf", "cohort.vcf.gz"], cwd=cohort,
                       check=True)
    out = os.path.join(work, "out")
    lists = ["--patients", "patients.txt", "--controls", "controls.txt"]

    def fresh(name):
        path = os.path.join(work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    lines = {
        "trevasc --bfile": lambda: [trevasc, "--cutoff", "1", "--bfile", "cohort", "--map", "genetic_map.txt",
                                    "--output-dir", fresh("out")],
        "trevasc --bfile, readable": lambda: [trevasc, "--cutoff", "1", "--outputs", "readable", "--bfile", "cohort",
                                              "--map", "genetic_map.txt", "--output-dir", fresh("out")],
        "plink --homozyg": lambda: ["plink1.9", "--bfile", "cohort", "--homozyg", "group", "--allow-no-sex",
                                    "--out", os.path.join(fresh("plink"), "roh")],
        "trevasc --vcf": lambda: [trevasc, "--cutoff", "1", "--outputs", "readable", "--vcf", "cohort.vcf.gz", "--map",
                                  "genetic_map.txt", "--output-dir", fresh("out")] + lists,
        "bcftools view": lambda: ["bcftools", "view", "--no-version", "--threads", cores, "-Ob", "-o",
                                  os.path.join(fresh("bcf"), "x.bcf"), "cohort.vcf.gz"],
        "bcftools roh": lambda: ["bcftools", "roh", "--AF-tag", "AF", "-G30", "-m", "map/chr{CHROM}.txt", "-Or", "-o",
                                 os.path.join(fresh("roh"), "roh.txt"), "cohort.bcf"],
        "trevasc-import --bfile": lambda: [importer, "--bfile", "cohort", "--map", "genetic_map.txt", "--out",
                                           fresh("imported")],
        "write floor": lambda: ["cp", "-r", os.path.join(work, "imported"), fresh("copy")],
        "trevasc on the imported files": lambda: [trevasc, "--cutoff", "1", "--output-dir", fresh("out"),
                                                  os.path.join(work, "imported", "analysis.txt")],
    }
    say(f"700,000 SNPs x 50 + 50, {cores} cores, {args.repeat} paired repetitions; load {load():.1f} before")
    walls = {name: [] for name in lines}
    peaks = {name: 0.0 for name in lines}
    for rep in range(args.repeat):
        for name, cmd in lines.items():
            if name == "bcftools roh" and rep > 0:
                continue  # 10 s and more a run: once
            wall, peak = run_timed(cmd(), cohort, os.path.join(work, "last.log"))
            walls[name].append(wall)
            peaks[name] = max(peaks[name], peak)
    say(f"load {load():.1f} after")
    for name in lines:
        say(f"  {name:28s} median {statistics.median(walls[name]):7.2f} s   peak {peaks[name]:7.0f} MB")

    def ratio(a, b):
        n = min(len(walls[a]), len(walls[b]))
        return statistics.median(walls[a][k] / walls[b][k] for k in range(n))

    say(f"  trevasc --bfile / plink --homozyg            {ratio('trevasc --bfile', 'plink --homozyg'):.2f}  (goal 0.8)")
    say(f"  trevasc --bfile readable / plink --homozyg   "
        f"{ratio('trevasc --bfile, readable', 'plink --homozyg'):.2f}  (goal 0.5)")
    say(f"  trevasc --vcf / bcftools view                {ratio('trevasc --vcf', 'bcftools view'):.2f}  (goal 1.0)")
    say(f"  trevasc --vcf / bcftools roh                 "
        f"{statistics.median(walls['trevasc --vcf']) / walls['bcftools roh'][0]:.2f}  (goal 0.1)")
    say(f"  trevasc-import / write floor                 {ratio('trevasc-import --bfile', 'write floor'):.2f}  "
        f"(goal 1.5)")
    before = statistics.median(a + b for a, b in zip(walls["trevasc-import --bfile"],
                                                     walls["trevasc on the imported files"]))
    say(f"  from the .bed before (import, then trevasc on its files): {before:.2f} s; "
        f"after (trevasc --bfile): {statistics.median(walls['trevasc --bfile']):.2f} s")

    if args.large:
        for n in (250, 500, 1000):
            big = os.path.join(work, f"c1m_{n}")
            if not os.path.exists(os.path.join(big, "cohort.bed")):
                subprocess.run([sim, "--out", big, "--snps", "1000000", "--patients", str(n), "--controls", str(n),
                                "--seed", "2", "--formats", "bed"], check=True, stderr=subprocess.DEVNULL)
            wall, peak = run_timed([trevasc, "--cutoff", "1", "--outputs", "readable", "--bfile", "cohort", "--map",
                                    "genetic_map.txt", "--output-dir", fresh("out")], big,
                                   os.path.join(work, "last.log"))
            say(f"  1,000,000 x {n} + {n} from the .bed, readable: {wall:6.2f} s, peak {peak:6.0f} MB; "
                f"load {load():.1f}")
    with open(os.path.join(work, "straight_in_report.txt"), "w") as f:
        f.write("\n".join(report) + "\n")


if __name__ == "__main__":
    main()
