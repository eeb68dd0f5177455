#!/usr/bin/env python3
"""pellun's temporary RHS files when some of them cannot be created or written.

The inputs are those of the case pellun_temp_unwritable: chromosomes 1 and 2
carry lines, chromosome 3 (one SNP) gets an empty file.  Before the run some
of the first step's temporary names are taken by a folder (the file cannot be
created) or by a link to /dev/full (the file is created, its lines cannot be
written).  On every thread count the run must end as on one thread, with the
case's standard error ("ERROR: Cannot open temporary file." after the table
header) and status 1, and leave exactly the files below:
  - the files are created in chromosome order and none gets a line before all
    are created: after a folder, no later file exists, and the earlier ones
    are empty;
  - a file whose lines are lost ends the run only once every file is closed:
    the others hold all their lines of the first step (cutoff 0.05 cM).
Chromosome 2's lines at 0.05 cM (checked by hand; span 2.5 cM, 5 calls each,
mean major frequency 0.7, so d = 2.5 / (2 * 0.7 * 0.3 * 5) = 1.1905):
  P1 AA BB | AA AB BB: RHSs 0.5-0.6 and 2.62-3.0, S 0.48, h 0.5, Type B 0.2381
  P2 BB BB | AA AA AA: RHSs 0.5-0.6 and 2.6-3.0,  S 0.50, h 0,   Type B 0
  Type A (0.84 * 0.05 + 1) e^(-0.84 * 0.05) = 0.9991 for both.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASE = os.path.join(HERE, "..", "cases", "pellun_temp_unwritable")
COUNTS = (1, 2, 7)
CHR2_LINES = (b"(1)\t     0.05\tp1.txt\t       0.48\t   0.1920\t             5\t       0.9991\t       0.2381\n"
              b"(2)\t     0.05\tp2.txt\t       0.50\t   0.2000\t             5\t       0.9991\t       0.0000\n")

# Per case: what takes which temporary name, and the regular files left in
# the output folder with their bytes.
CASES = [
    ("folders at chromosomes 2 and 3", {1: "folder", 2: "folder"},
     {"tempFileRepeat000.txt": b""}),
    ("folders at chromosomes 1 and 3", {0: "folder", 2: "folder"}, {}),
    ("folder at chromosome 3 only", {2: "folder"},
     {"tempFileRepeat000.txt": b"", "tempFileRepeat001.txt": b""}),
    ("lines of chromosome 1 lost", {0: "full"},
     {"tempFileRepeat001.txt": CHR2_LINES, "tempFileRepeat002.txt": b""}),
    ("lines of chromosomes 1 and 2 lost", {0: "full", 1: "full"},
     {"tempFileRepeat002.txt": b""}),
]


def regular_files(root):
    out = {}
    for name in sorted(os.listdir(root)):
        full = os.path.join(root, name)
        if os.path.isfile(full) and not os.path.islink(full):
            with open(full, "rb") as f:
                out[name] = f.read()
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    opts = parser.parse_args()
    pellun = os.path.join(os.path.abspath(opts.bin_dir), "pellun")
    if not os.path.exists("/dev/full"):
        print("SKIP: /dev/full is not there")
        return 77
    with open(os.path.join(CASE, "expected", "stderr"), "rb") as f:
        want_err = f.read()
    failures = []
    for title, blocked, want_files in CASES:
        for threads in COUNTS:
            with tempfile.TemporaryDirectory() as work:
                for name in ("analysis.txt", "annot.txt", "p1.txt", "p2.txt"):
                    shutil.copy(os.path.join(CASE, name), work)
                out = os.path.join(work, "out")
                os.mkdir(out)
                for c, how in blocked.items():
                    path = os.path.join(out, f"tempFileRepeat{c:03d}.txt")
                    if how == "folder":
                        os.mkdir(path)
                    else:
                        os.symlink("/dev/full", path)
                r = subprocess.run([pellun, "--threads", str(threads), "analysis.txt"], cwd=work,
                                   stdin=subprocess.DEVNULL, capture_output=True)
                where = f"{title}, {threads} threads"
                if r.returncode != 1:
                    failures.append(f"{where}: status {r.returncode}")
                if r.stderr != want_err:
                    failures.append(f"{where}: standard error ends {r.stderr[-200:]!r}")
                have = regular_files(out)
                if have != want_files:
                    failures.append(f"{where}: files {have!r}, expected {want_files!r}")
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print(f"{len(CASES)} cases on {len(COUNTS)} thread counts: the failures of one thread")
    return 0


if __name__ == "__main__":
    sys.exit(main())
