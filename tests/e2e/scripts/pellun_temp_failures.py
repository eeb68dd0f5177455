#!/usr/bin/env python3
"""pellun's temporary RHS files when some of them cannot be created or written.

The inputs are those of the case pellun_temp_unwritable: chromosomes 1 and 2
carry lines, chromosome 3 (one SNP) gets an empty file.  Before the run some
of the first step's temporary names are taken by a folder (the file cannot be
created), or a file size limit keeps every file from getting its lines.  On
every thread count the run must end as on one thread, with the case's
standard error ("ERROR: Cannot open temporary file." after the table header,
then the file and the reason) and status 1, and leave exactly the files below:
  - the files are created in chromosome order and none gets a line before all
    are created: after a folder, no later file exists, and the earlier ones
    are empty;
  - a file whose lines are lost ends the run only once every file is closed:
    the others hold what they got of the first step (cutoff 0.05 cM).
A link to /dev/full under a temporary name is replaced, never written
through: the run then ends as a clean one, and the device is still there.
The log, pellun.log, holds the run's standard error (under the file size
limit, as much of it as the limit lets through).
Chromosome 2's lines at 0.05 cM (checked by hand; span 2.5 cM, 5 calls each,
mean major frequency 0.7, so d = 2.5 / (2 * 0.7 * 0.3 * 5) = 1.1905):
  P1 AA BB | AA AB BB: RHSs 0.5-0.6 and 2.62-3.0, S 0.48, h 0.5, Type B 0.2381
  P2 BB BB | AA AA AA: RHSs 0.5-0.6 and 2.6-3.0,  S 0.50, h 0,   Type B 0
  Type A (0.84 * 0.05 + 1) e^(-0.84 * 0.05) = 0.9991 for both.
"""
import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASE = os.path.join(HERE, "..", "cases", "pellun_temp_unwritable")
COUNTS = (1, 2, 7)
CHR2_LINES = (b"(1)\t     0.05\tp1.txt\t       0.48\t   0.1920\t             5\t       0.9991\t       0.2381\n"
              b"(2)\t     0.05\tp2.txt\t       0.50\t   0.2000\t             5\t       0.9991\t       0.0000\n")

FILE_LIMIT = 100  # bytes: less than either chromosome's two lines

# Per case: what takes which temporary name ("limit": every file is held to
# FILE_LIMIT bytes), the file the error names with its reason, and the
# regular files left in the output folder with their bytes (None: a clean
# run's files).
CASES = [
    ("folders at chromosomes 2 and 3", {1: "folder", 2: "folder"}, "001.txt: Is a directory",
     {"tempFileRepeat000.txt": b""}),
    ("folders at chromosomes 1 and 3", {0: "folder", 2: "folder"}, "000.txt: Is a directory", {}),
    ("folder at chromosome 3 only", {2: "folder"}, "002.txt: Is a directory",
     {"tempFileRepeat000.txt": b"", "tempFileRepeat001.txt": b""}),
    ("lines of chromosomes 1 and 2 cut short", {"limit": FILE_LIMIT}, "000.txt: File too large",
     {"tempFileRepeat000.txt": FILE_LIMIT, "tempFileRepeat001.txt": CHR2_LINES[:FILE_LIMIT],
      "tempFileRepeat002.txt": b""}),
    ("links to /dev/full at chromosomes 1 and 2", {0: "full", 1: "full"}, None, None),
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
        case_err = f.read()
    # The case's standard error up to the line that names the file.
    err_head = case_err[:case_err.rindex(b"out/tempFileRepeat")]
    failures = []
    for title, blocked, reason, want_files in CASES:
        for threads in COUNTS:
            with tempfile.TemporaryDirectory() as work:
                for name in ("analysis.txt", "annot.txt", "p1.txt", "p2.txt"):
                    shutil.copy(os.path.join(CASE, name), work)
                out = os.path.join(work, "out")
                os.mkdir(out)
                limit = blocked.get("limit")
                for c, how in blocked.items():
                    if c == "limit":
                        continue
                    path = os.path.join(out, f"tempFileRepeat{c:03d}.txt")
                    if how == "folder":
                        os.mkdir(path)
                    else:
                        os.symlink("/dev/full", path)

                def held_to_limit():
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))

                r = subprocess.run([pellun, "--threads", str(threads), "analysis.txt"], cwd=work,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   preexec_fn=held_to_limit if limit else None, timeout=120)
                where = f"{title}, {threads} threads"
                have = regular_files(out)
                if reason is None:
                    if r.returncode != 0 or not r.stderr.endswith(b"\nCompleted!\n"):
                        failures.append(f"{where}: status {r.returncode}, standard error ends {r.stderr[-200:]!r}")
                    if not os.path.exists("/dev/full") or os.path.islink(os.path.join(out, "tempFileRepeat000.txt")):
                        failures.append(f"{where}: a link was written through or kept")
                    if sorted(have) != ["GraphOfErrors.ps", "cutoff_sweep.html", "cutoff_sweep.tsv", "pellun.log"]:
                        failures.append(f"{where}: files {sorted(have)!r}")
                    continue
                want_err = err_head + f"out/tempFileRepeat{reason}\n".encode()
                if r.returncode != 1:
                    failures.append(f"{where}: status {r.returncode}")
                if r.stderr != want_err:
                    failures.append(f"{where}: standard error ends {r.stderr[-200:]!r}")
                log = have.pop("pellun.log", None)
                if log != (r.stderr[:limit] if limit else r.stderr):
                    failures.append(f"{where}: pellun.log is not the console text: {log!r}")
                # A size stands for a file whose bytes depend on more than this check shows.
                have = {n: (len(b) if isinstance(want_files.get(n), int) else b) for n, b in have.items()}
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
