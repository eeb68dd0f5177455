#!/usr/bin/env python3
"""Every output byte is the same for every thread count.

The acceptance cases (tests/e2e/cases/accept_*: both pools with screening, excluded and target
areas, the selections dialogue, pellun) and one simulated cohort (37 patients and 6 controls on
60,000 SNPs with screening: two batches of genotype files, several blocks of the genotype summary
rows) are run with '::threads' 1, 2 and 7 added to the analysis file.  Standard output, standard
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

from _casework import CASES, case_stdin, copy_inputs, read, run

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
        # The report names the output folder of its run among the settings.
        data = re.sub(rb'out_\w+?_\d+', b"<out>", data)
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
            for prog, stdin in (("trevasc", b"1.5\n"), ("pellun", b"")):
                if not os.path.exists(os.path.join(bin_dir, prog)):
                    continue
                runs = {}
                for n in COUNTS:
                    out = os.path.join(cohort, f"out_{prog}_{n}")
                    os.makedirs(out)
                    text = read(os.path.join(cohort, "analysis.txt")).replace(b"::output directory\nout\n",
                                                                                b"::output directory\n%s\n" % out.encode())
                    check(out.encode() in text, "the simulated analysis file names no output folder 'out'")
                    name = os.path.join(cohort, f"analysis_{prog}_{n}.txt")
                    with open(name, "wb") as f:
                        f.write(text + b"::threads\n%d\n" % n)
                    status, so, se = run(bin_dir, [prog, name], cohort, stdin)
                    check(status == 0, f"simulated cohort: {prog} with {n} threads ended with status {status}")
                    se = se.replace(out.encode(), b"<out>").replace(name.encode(), b"<analysis>")
                    runs[n] = (status, so, se, files_of(out))
                compare(f"simulated cohort, {prog}", runs)
    if FAILS:
        sys.exit(1)
    print("thread counts: every output identical")


if __name__ == "__main__":
    main()
