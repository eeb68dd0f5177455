#!/usr/bin/env python3
"""Chromosomes that get no temporary RHS lines: one SNP, or a genetic span of 0.

Both programs must run to the end on such an input; the chromosome adds 0 to
every sum of the RHS summary table, and no temporary RHS file is left behind.

Fixture (every 'A' frequency 0.5, positions 1000 bp apart, cutoff 2 cM):
  chromosome 1: 5 SNPs at 1..5 cM      P1 AA AA BB BB AA      P2 AA AB AA AB AA
  chromosome 2: 1 SNP                  P1 AB                  P2 AA
  chromosome 3: 3 SNPs all at 2 cM     P1 AA AB AA            P2 AB AA AA
  chromosome 4: 7 SNPs at 0.5..6.5 cM  P1 AA AB AA AA AA AB AA P2 no calls
  X: 2 SNPs; control C1 is AA at every SNP of chromosomes 1 and 4.
Analysed length G = 4 + 0 + 0 + 6 = 10 cM.  Per chromosome (checked by hand):
  P1 chr 1: S 4, n 5, Type A 0.6446, Type B 0       chr 4: S 4, n 7, A 0.6747, B 0.2857
  P2 chr 1: S 2, n 5, Type A 0.6446, Type B 0.4     chr 4: S 6, n 0, A 1, B nan
  C1 chr 1: S 4, n 5, Type A 0.6446, Type B 0       chr 4: S 6, n 7, A 0.6747, B 0
giving the rows below (A: (0.6446*4 + 0.6747*6)/10 = 0.663, P1 B: 0.2857*6/10 = 0.171,
P2 A: (0.6446*4 + 6)/10 = 0.858).
"""
import argparse
import os
import subprocess
import sys
import tempfile

HEADER = "(St1)\t'Cutoff(cM)'\t'File names'\t'cM conserved'\t 'Ratio'\t'No. SNP'\t'Type A FP'\t'Type B FP'\n"
PATIENT_TABLE = HEADER + ("(1)\t2.00\tP1.txt\t8.0\t0.800\t12\t0.663\t0.171\n"
                          "(2)\t2.00\tP2.txt\t8.0\t0.800\t5\t0.858\tnan\n")
CONTROL_TABLE = HEADER + "(1)\t2.00\tC1.txt\t10.0\t1.000\t12\t0.663\t0.000\n"


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def make_fixture(work):
    chroms = [("1", [1, 2, 3, 4, 5]), ("2", [3]), ("3", [2, 2, 2]), ("4", [0.5 + i for i in range(7)]),
              ("X", [1, 2])]
    ann, ids = [], {}
    for label, maps in chroms:
        ids[label] = []
        for i, cm in enumerate(maps):
            rs = f"rs{label}{i}"
            ids[label].append(rs)
            ann.append(f"{label}\t{1000 * (i + 1)}\t0.5\t{rs}\t{cm}\n")
    write(os.path.join(work, "annotation.txt"), "".join(ann))
    calls = {
        "P1": {"1": "AA AA BB BB AA", "2": "AB", "3": "AA AB AA", "4": "AA AB AA AA AA AB AA"},
        "P2": {"1": "AA AB AA AB AA", "2": "AA", "3": "AB AA AA"},
        "C1": {"1": "AA AA AA AA AA", "4": "AA AA AA AA AA AA AA"},
    }
    for name, per in calls.items():
        lines = []
        for label, text in per.items():
            for rs, call in zip(ids[label], text.split()):
                lines.append(f"{rs}\t{call}\n")
        write(os.path.join(work, name + ".txt"), "".join(lines))
    os.mkdir(os.path.join(work, "out"))
    write(os.path.join(work, "analysis.txt"),
          "::annotation file\nannotation.txt\n\n::excluded area file\n\n::target area file\n\n"
          "::patient pool\nP1.txt\nP2.txt\n\n::control pool\nC1.txt\n\n::output directory\nout\n\n"
          "::use large gap\nYES\n\n::suspected genotyping error rate\n0\n")
    write(os.path.join(work, "pellun.txt"),
          "::annotation file\nannotation.txt\n\n::patient pool\nP1.txt\nP2.txt\n\n"
          "::output directory\nout\n\n::use large gap\nYES\n")


def run(binary, args, work, stdin=""):
    return subprocess.run([binary] + args, cwd=work, input=stdin.encode(), capture_output=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    opts = parser.parse_args()
    opts.bin_dir = os.path.abspath(opts.bin_dir)
    failures = []

    with tempfile.TemporaryDirectory() as work:
        make_fixture(work)
        r = run(os.path.join(opts.bin_dir, "trevasc"), ["analysis.txt"], work, "2\n")
        err = r.stderr.decode()
        if r.returncode != 0:
            failures.append(f"trevasc status {r.returncode}")
        if "Inappropriate temporary file" in err:
            failures.append("trevasc stopped at the RHS summary table")
        if not err.endswith("\nCompleted!\n"):
            failures.append("trevasc did not complete:\n" + err[-400:])
        for name, table in (("patient", PATIENT_TABLE), ("control", CONTROL_TABLE)):
            if table not in err:
                failures.append(f"{name} RHS summary table differs; expected\n{table}\ngot\n{err}")
        left = [f for f in os.listdir(os.path.join(work, "out")) if f.startswith("tempFile")]
        if left:
            failures.append(f"temporary files left: {left}")

        pellun = os.path.join(opts.bin_dir, "pellun")
        if os.path.exists(pellun):
            r = run(pellun, ["pellun.txt"], work)
            err = r.stderr.decode()
            if r.returncode != 0 or not err.endswith("\nCompleted!\n"):
                failures.append(f"pellun status {r.returncode}:\n" + err[-400:])
            if "OutputData100\t5.00\t" not in err:
                failures.append("pellun table incomplete")
            left = [f for f in os.listdir(os.path.join(work, "out")) if f.startswith("tempFileRepeat")]
            if left:
                failures.append(f"pellun temporary files left: {left}")

    for f in failures:
        sys.stderr.write(f + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
