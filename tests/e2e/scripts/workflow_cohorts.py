#!/usr/bin/env python3
"""The many-cohorts workflow (workflow/Snakefile) on three small simulated families.

  * `snakemake --cores 2` over the sheet tests/data/workflow/cohorts.tsv (one family from VCF with
    sample lists, one from a PLINK binary fileset with its format found and a cutoff of its own,
    one from PLINK text files with further options) imports, sweeps and analyses each family and
    writes results/top_loci.tsv, byte for byte tests/data/workflow/top_loci.tsv; the top region of
    every family holds the locus the simulator planted; a second run has nothing to do;
  * the SLURM profile (workflow/profiles/slurm) runs a family's jobs through sbatch (a stand-in
    that runs the job script at once) with the threads and memory of each rule, and writes the same
    results for it;
  * a faulty sheet ends the workflow before any job, with a message naming the fault (CASES).
Skipped (77) when snakemake is not installed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
DATA = os.path.join(ROOT, "tests", "data", "workflow")
SNAKEFILE = os.path.join(ROOT, "workflow", "Snakefile")
PROFILE = os.path.join(ROOT, "workflow", "profiles", "slurm")

# The families: trevasc-sim seed (the same cohort size for all three).
FAMILIES = {"fam1": 1, "fam2": 2, "fam3": 3}
SIM = ["--snps", "3000", "--chr-lengths", "60,50,40", "--patients", "4", "--controls", "4"]

# A stand-in for sbatch: records its arguments, runs the job script, prints a job id.
SBATCH = """#!/bin/sh
echo "$@" >> "$SBATCH_RECORD"
for last; do :; done
out=$(printf '%s\\n' "$@" | sed -n 's/^--output=//p' | sed "s/%j/$$/")
sh "$last" > "${out:-/dev/null}" 2>&1
echo $$
"""

# Faulty sheets: the sheet's text and a part of the message.
HEADER = "cohort\tgenotypes\tmap\tcutoff\n"
CASES = [
    (HEADER + "fam1\tfam1/cohort.vcf\tfam1/map\t\nfam1\tfam2/cohort\tfam2/genetic_map.txt\t\n",
     "cohorts.tsv, line 3: cohort 'fam1' is named twice"),
    ("cohort\tgenotypes\tcutoff\nfam1\tfam1/cohort.vcf\t\n", "cohorts.tsv, line 1: the column 'map' is missing"),
    ("cohort\tgenotypes\tmap\tcut_off\n", "cohorts.tsv, line 1: unknown column 'cut_off'"),
    (HEADER + "fam1\tfam1/cohort.vcf\tfam1/map\t2,5\n", "cohorts.tsv, line 2: cutoff '2,5' is not a number"),
    (HEADER + "fam1\tfam1/plink\tfam1/map\t\n", "line 2: cannot tell the format of 'fam1/plink'"),
    (HEADER + "fam 1\tfam1/cohort.vcf\tfam1/map\t\n", "line 2: cohort name 'fam 1' may hold only"),
]

FAILS = []


def check(condition, message):
    if not condition:
        FAILS.append(message)
        print("FAIL:", message)


def snakemake(work, env, *args):
    return subprocess.run(["snakemake", "-s", SNAKEFILE, "--config", "cohorts=cohorts.tsv", *args], cwd=work,
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)


def read(path):
    with open(path) as f:
        return f.read()


def planted_locus(family_folder):
    """(chromosome, position) of the locus in a simulator's truth.txt."""
    for line in read(os.path.join(family_folder, "truth.txt")).splitlines():
        fields = line.split("\t")
        if fields[0] == "locus":
            return fields[1], int(fields[2])
    raise RuntimeError("no locus in truth.txt")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    if not shutil.which("snakemake"):
        print("SKIPPED: snakemake is not installed")
        return 77

    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(tmp, "work")
        programs = os.path.join(tmp, "bin")
        os.makedirs(work)
        os.makedirs(programs)
        for name, sub in (("trevasc", "."), ("pellun", "."), ("trevasc-import", "tools/import")):
            os.symlink(os.path.join(bin_dir, sub, name), os.path.join(programs, name))
        with open(os.path.join(programs, "sbatch"), "w") as f:
            f.write(SBATCH)
        os.chmod(os.path.join(programs, "sbatch"), 0o755)
        env = dict(os.environ, PATH=programs + os.pathsep + os.environ["PATH"], HOME=tmp,
                   XDG_CACHE_HOME=os.path.join(tmp, "cache"), SBATCH_RECORD=os.path.join(tmp, "sbatch.txt"))
        for family, seed in FAMILIES.items():
            r = subprocess.run([os.path.join(bin_dir, "tools", "sim", "trevasc-sim"), "--out", family,
                                "--seed", str(seed)] + SIM, cwd=work, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, timeout=60)
            if r.returncode != 0:
                print(r.stdout)
                print(f"FAIL: trevasc-sim for {family} ended with status {r.returncode}")
                return 1

        # Faulty sheets first: nothing may run.
        for text, message in CASES:
            with open(os.path.join(work, "cohorts.tsv"), "w") as f:
                f.write(text)
            r = snakemake(work, env, "--cores", "2")
            check(r.returncode != 0 and message in r.stdout and not os.path.exists(os.path.join(work, "results")),
                  f"sheet {text!r}: status {r.returncode}, expected a message with {message!r}:\n{r.stdout[-1500:]}")

        shutil.copy(os.path.join(DATA, "cohorts.tsv"), os.path.join(work, "cohorts.tsv"))
        r = snakemake(work, env, "--cores", "2")
        check(r.returncode == 0, f"snakemake --cores 2: status {r.returncode}:\n{r.stdout[-3000:]}")
        table = os.path.join(work, "results", "top_loci.tsv")
        if os.path.exists(table):
            check(read(table) == read(os.path.join(DATA, "top_loci.tsv")),
                  f"top_loci.tsv differs from tests/data/workflow/top_loci.tsv:\n{read(table)}")
            rows = [line.split("\t") for line in read(table).splitlines()]
            header = rows[0]
            for fields in rows[1:]:
                top = dict(zip(header, fields))
                chromosome, position = planted_locus(os.path.join(work, top["cohort"]))
                check(top["chromosome"] == chromosome and int(top["start_bp"]) <= position <= int(top["end_bp"]),
                      f"{top['cohort']}: top region {top['chromosome']}:{top['start_bp']}-{top['end_bp']} "
                      f"misses the locus {chromosome}:{position}")
        r = snakemake(work, env, "--cores", "2")
        check(r.returncode == 0 and "Nothing to be done" in r.stdout, f"second run:\n{r.stdout[-1500:]}")

        # The cluster profile, through the stand-in sbatch, for one family in a folder of its own.
        cluster = os.path.join(tmp, "cluster")
        shutil.copytree(work, cluster, ignore=shutil.ignore_patterns("results", ".snakemake"))
        target = "results/fam1/analysis/candidate_regions.tsv"
        r = snakemake(cluster, env, "--profile", PROFILE, "--latency-wait", "5", target)
        check(r.returncode == 0, f"snakemake --profile slurm: status {r.returncode}:\n{r.stdout[-3000:]}")
        for name in ("cutoff.txt", "analysis/candidate_regions.tsv"):
            produced = os.path.join(cluster, "results", "fam1", name)
            check(os.path.exists(produced) and read(produced) == read(os.path.join(work, "results", "fam1", name)),
                  f"results/fam1/{name} through the cluster profile differs from the local run")
        submitted = read(env["SBATCH_RECORD"]).splitlines() if os.path.exists(env["SBATCH_RECORD"]) else []
        jobs = sorted(line.split("--job-name=")[1].split()[0] for line in submitted)
        # choose_cutoff runs on the submitting machine (a local rule).
        check(jobs == ["trevasc-analysis", "trevasc-import_genotypes", "trevasc-sweep"], f"submitted jobs {jobs}")
        for line in submitted:
            threads = "1" if "import_genotypes" in line else "4"
            check(f"--cpus-per-task={threads} " in line and "--mem=4000 " in line and "--time=120 " in line,
                  f"sbatch arguments: {line}")

    if FAILS:
        print(f"{len(FAILS)} check(s) failed")
        return 1
    print("workflow: three cohorts imported, swept and analysed; their top loci in one table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
