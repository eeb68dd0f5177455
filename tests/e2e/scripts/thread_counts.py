#!/usr/bin/env python3
"""Every output byte is the same for every thread count.

The acceptance cases (tests/e2e/cases/accept_*: both pools with screening, excluded and target
areas, the selections dialogue, pellun) and two simulated cohorts (37 patients and 6 controls on
60,000 SNPs with screening: two batches of genotype files, several blocks of the genotype summary
rows; 12 patients and 4 controls on one chromosome of about 20,000 SNPs with large gaps moved to
the borders of the stretches its positions are read in, and runs that cross them) are run with
'::threads' 1, 2 and 7 added to the analysis file.  Standard output, standard
error, the exit status and every file of the work folder must equal those of the run on one
thread; the case runs on one thread must also give the case's expected standard error and
expected output files.  The run record's date (and a thread count, should it hold one) is masked.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

from _casework import CASES, case_stdin, copy_inputs, mask_report, read, run

COUNTS = (1, 2, 7)
FAILS = []


def check(condition, message):
    if not condition:
        FAILS.append(message)
        print("FAIL:", message)


def masked(name, data):
    if os.path.basename(name) == "trevasc_run.json":
        data = re.sub(rb'("date": )"[^"]*"', rb'\1"<date>"', data)
        data = re.sub(rb'("threads": )\d+', rb'\1<threads>', data)
        # Each thread count has its own analysis file (with its ::threads
        # label) and output folder, which the record names.
        data = re.sub(rb'("role": "analysis file",\s*"path": "[^"]*",\s*"bytes": )\d+', rb'\1<bytes>', data)
        data = re.sub(rb'[^"]*analysis_\w+?_\d+\.txt', b"<analysis>", data)
        data = re.sub(rb'[^"]*out_\w+?_\d+', b"<out>", data)
    elif os.path.basename(name) == "report.html":
        # The report names the output folder of its run among the settings,
        # and its analysis file in the command line.
        data = mask_report(data)
        data = re.sub(rb'out_\w+?_\d+', b"<out>", data)
        data = re.sub(rb'(<code>[^<]*)analysis(_\w+?_\d+)?\.txt', rb"\1<analysis>", data)
    return data


def files_of(root):
    out = {}
    for d, _, names in os.walk(root):
        for n in names:
            full = os.path.join(d, n)
            rel = os.path.relpath(full, root)
            out[rel] = masked(rel, read(full))
    return out


def with_threads(analysis, count):
    text = read(analysis)
    if text and not text.endswith(b"\n"):
        text += b"\n"
    return text + b"::threads\n%d\n" % count


def compare(label, runs):
    base = runs[COUNTS[0]]
    for n in COUNTS[1:]:
        other = runs[n]
        for what, a, b in (("status", base[0], other[0]), ("stdout", base[1], other[1]),
                           ("stderr", base[2], other[2])):
            check(a == b, f"{label}: {what} with {n} threads differs from one thread")
        check(sorted(base[3]) == sorted(other[3]), f"{label}: the files with {n} threads are not those of one thread")
        for name, data in base[3].items():
            if name in other[3]:
                check(other[3][name] == data, f"{label}: {name} with {n} threads differs from one thread")


def case_runs(bin_dir, case, tmp):
    src = os.path.join(CASES, case)
    argv = shlex.split(open(os.path.join(src, "cmd")).read().splitlines()[0])
    stdin = case_stdin(src)
    runs = {}
    for n in COUNTS:
        work = os.path.join(tmp, f"{case}_{n}")
        os.makedirs(work)
        copy_inputs(src, work)
        with open(os.path.join(work, argv[1]), "wb") as f:
            f.write(with_threads(os.path.join(src, argv[1]), n))
        status, out, err = run(bin_dir, argv, work, stdin)
        files = files_of(work)
        del files[argv[1]]  # the analysis file itself differs
        runs[n] = (status, out, err, files)
    # One thread gives the case's expected stderr and output files.
    expected = os.path.join(src, "expected")
    one = runs[COUNTS[0]]
    check(one[2] == read(os.path.join(expected, "stderr")), f"{case}: stderr on one thread is not the expected one")
    exp_out = os.path.join(expected, "out")
    if os.path.isdir(exp_out):
        for name, data in files_of(exp_out).items():
            got = one[3].get(os.path.join("out", name))
            if os.path.basename(name) == "trevasc_run.json":
                continue  # compared between thread counts only
            check(got == data, f"{case}: out/{name} on one thread is not the expected one")
    return runs


def cohort_runs(bin_dir, cohort, label):
    """trevasc and pellun on a simulated cohort with each thread count, compared."""
    for prog, stdin in (("trevasc", b"1.5\n"), ("pellun", b"")):
        if not os.path.exists(os.path.join(bin_dir, prog)):
            continue
        runs = {}
        for n in COUNTS:
            out = os.path.join(cohort, f"out_{prog}_{n}")
            os.makedirs(out)
            text = read(os.path.join(cohort, "analysis.txt")).replace(b"::output directory\nout\n",
                                                                        b"::output directory\n%s\n" % out.encode())
            check(out.encode() in text, f"{label}: the analysis file names no output folder 'out'")
            name = os.path.join(cohort, f"analysis_{prog}_{n}.txt")
            with open(name, "wb") as f:
                f.write(text + b"::threads\n%d\n" % n)
            status, so, se = run(bin_dir, [prog, name], cohort, stdin)
            check(status == 0, f"{label}: {prog} with {n} threads ended with status {status}")
            # The console, the summary and the log name the run's own folder and analysis file.
            def masked_run(data):
                return data.replace(out.encode(), b"<out>").replace(name.encode(), b"<analysis>")
            files = files_of(out)
            log = prog + ".log"
            check(log in files, f"{label}: {prog} with {n} threads wrote no {log}")
            files = {k: masked_run(v) if k == log else v for k, v in files.items()}
            runs[n] = (status, masked_run(so), masked_run(se), files)
        compare(f"{label}, {prog}", runs)


# Large gaps on chromosome 1 after these SNPs (counted from 0) and their lengths: the
# chromosome's positions are read in stretches of 8192 SNPs, and the gaps sit on the last
# SNP of a stretch and on the first of the next.
GAPS = {8190: 1000000, 8191: 4000000, 16384: 300000}


def with_gaps(annotation):
    """Moves the SNPs of chromosome 1 after each SNP of GAPS by its gap."""
    lines = read(annotation).split(b"\n")
    shift, index = 0, 0
    for k, line in enumerate(lines):
        fields = line.split(b"\t")
        if fields[0] != b"1":
            continue
        fields[1] = b"%d" % (int(fields[1]) + shift)
        lines[k] = b"\t".join(fields)
        shift += GAPS.get(index, 0)
        index += 1
    check(index > 16385, f"chromosome 1 of the simulated cohort has {index} SNPs, too few for its gaps")
    with open(annotation, "wb") as f:
        f.write(b"\n".join(lines))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    with tempfile.TemporaryDirectory() as tmp:
        for case in sorted(c for c in os.listdir(CASES) if c.startswith("accept_")):
            prog = open(os.path.join(CASES, case, "cmd")).read().split()[0]
            if not os.path.exists(os.path.join(bin_dir, prog)):
                continue
            compare(case, case_runs(bin_dir, case, tmp))

        sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
        if os.path.exists(sim):
            cohort = os.path.join(tmp, "cohort")
            subprocess.run([sim, "--out", cohort, "--snps", "60000", "--patients", "37", "--controls", "6",
                            "--seed", "3", "--formats", "trevasc"], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            cohort_runs(bin_dir, cohort, "simulated cohort")

            gaps = os.path.join(tmp, "gaps")
            subprocess.run([sim, "--out", gaps, "--snps", "21000", "--chromosomes", "1", "--x-length", "5", "--patients", "12",
                            "--controls", "4", "--seed", "5", "--formats", "trevasc"], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            check(b"::RHSs cross large gaps\nYES\n" in read(os.path.join(gaps, "analysis.txt")),
                  "the simulated analysis file lets runs cross large gaps")
            with_gaps(os.path.join(gaps, "annotation.txt"))
            cohort_runs(bin_dir, gaps, "simulated chromosome with gaps")
    if FAILS:
        sys.exit(1)
    print("thread counts: every output identical")


if __name__ == "__main__":
    main()
