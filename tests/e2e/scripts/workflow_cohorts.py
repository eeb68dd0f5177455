#!/usr/bin/env python3
"""The many-cohorts workflow (workflow/Snakefile) on three small simulated families.

  * `snakemake --cores 2` over the sheet tests/data/workflow/cohorts.tsv (one family from VCF with
    sample lists and a mask among its input options, one from a PLINK binary fileset with its
    format found, a cutoff and options of its own, one from PLINK text files) sweeps and analyses
    each family straight from its genotypes (no importer on the PATH) and writes
    results/top_loci.tsv, byte for byte tests/data/workflow/top_loci.tsv; the critical interval
    of every family's top locus holds the locus the simulator planted; a second run has nothing
    to do;
  * a sheet with the older column name import_options runs its words on both programs, without
    the importer's --reserve-x (a dry run's commands);
  * the cautions of pellun's summary are read from its log (tests/data/workflow/pellun_cautions.log);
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
sys.path.insert(0, os.path.join(ROOT, "workflow", "scripts"))
import cohorts as sheet  # noqa: E402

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
    ("cohort\tgenotypes\tmap\tfreq_from\nfam1\tfam1/cohort.vcf\tfam1/map\tfam1/controls.txt\n",
     "line 2: freq_from: the programs take the allele frequencies from the pools"),
    ("cohort\tgenotypes\tmap\tinput_options\nfam1\tfam1/cohort.vcf\tfam1/map\t--error-rate=0.02\n",
     "line 2: input_options: --error-rate is an option of trevasc-import alone"),
    ("cohort\tgenotypes\tmap\timport_options\tinput_options\n",
     "line 1: 'import_options' is the older name of 'input_options'"),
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
        for name in ("trevasc", "pellun"):
            os.symlink(os.path.join(bin_dir, name), os.path.join(programs, name))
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

        # The older name of the input options' column, in a dry run.
        with open(os.path.join(work, "cohorts.tsv"), "w") as f:
            f.write("cohort\tgenotypes\tmap\tpatients\timport_options\n"
                    "fam1\tfam1/cohort.vcf\tfam1/map\tfam1/patients.txt\t--reserve-x --keep-indels\n")
        r = snakemake(work, env, "--cores", "2", "-n", "-p")
        commands = [line.strip() for line in r.stdout.splitlines() if line.strip().startswith(("pellun ", "trevasc "))]
        check(r.returncode == 0 and len(commands) == 2
              and all("--map fam1/map --patients fam1/patients.txt --keep-indels --output-dir" in c for c in commands)
              and "--reserve-x" not in r.stdout,
              f"import_options in a dry run: status {r.returncode}:\n{r.stdout[-3000:]}")

        cautions = sheet.sweep_cautions(os.path.join(DATA, "pellun_cautions.log"))
        check(cautions == "the best cutoff is the smallest of the sweep (0.05 cM): the total may go on falling below "
              "it, so the sweep does not show where it is lowest; the false-positive rate is 0 at every cutoff: the "
              "rates cannot tell chance runs from autozygous ones in these data, and the best cutoff follows the "
              "false negatives alone", f"cautions read from pellun.log: {cautions!r}")

        for name in ("cohorts.tsv", "mask.bed"):
            shutil.copy(os.path.join(DATA, name), os.path.join(work, name))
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
                start, end = int(top["critical_start_bp"]), int(top["critical_end_bp"])
                check(top["chromosome"] == chromosome and start <= position <= end,
                      f"{top['cohort']}: top critical interval {top['chromosome']}:{start}-{end} "
                      f"misses the locus {chromosome}:{position}")
        r = snakemake(work, env, "--cores", "2")
        check(r.returncode == 0 and "Nothing to be done" in r.stdout, f"second run:\n{r.stdout[-1500:]}")

        # The cluster profile, through the stand-in sbatch, for one family in a folder of its own.
        cluster = os.path.join(tmp, "cluster")
        shutil.copytree(work, cluster, ignore=shutil.ignore_patterns("results", ".snakemake"))
        target = "results/fam1/analysis/candidate_loci.tsv"
        r = snakemake(cluster, env, "--profile", PROFILE, "--latency-wait", "5", target)
        check(r.returncode == 0, f"snakemake --profile slurm: status {r.returncode}:\n{r.stdout[-3000:]}")
        for name in ("cutoff.txt", "analysis/candidate_loci.tsv"):
            produced = os.path.join(cluster, "results", "fam1", name)
            check(os.path.exists(produced) and read(produced) == read(os.path.join(work, "results", "fam1", name)),
                  f"results/fam1/{name} through the cluster profile differs from the local run")
        submitted = read(env["SBATCH_RECORD"]).splitlines() if os.path.exists(env["SBATCH_RECORD"]) else []
        jobs = sorted(line.split("--job-name=")[1].split()[0] for line in submitted)
        # choose_cutoff runs on the submitting machine (a local rule).
        check(jobs == ["trevasc-analysis", "trevasc-sweep"], f"submitted jobs {jobs}")
        for line in submitted:
            check("--cpus-per-task=4 " in line and "--mem=4000 " in line and "--time=120 " in line,
                  f"sbatch arguments: {line}")

    if FAILS:
        print(f"{len(FAILS)} check(s) failed")
        return 1
    print("workflow: three cohorts swept and analysed straight from their genotypes; their top loci in one table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
