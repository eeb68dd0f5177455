#!/usr/bin/env python3
"""The options of the loci, refused: --ranking of another value, family lists that cannot be read
or are wrong, and pellun, which ranks no loci.

Each line of the table runs trevasc (or pellun) on the designed cohort of
tests/e2e/cases/loci_haplotypes with its arguments and a family list written for it, and wants
status 1, exactly the error line as the last line of standard error, and an output folder
left empty (the refusal comes before any output).  The family list that may not be read runs
as an unprivileged user (root reads it all the same).

Usage: loci_options.py --bin-dir BUILD_DIR
"""
import argparse
import os
import shutil
import subprocess
import tempfile

from _casework import CASES, Checks, copy_inputs, run
from _privileges import unprivileged

CASE = os.path.join(CASES, "loci_haplotypes")
check = Checks()

# (what, program, arguments, family list text or None, the error line[, "unreadable"])
REFUSALS = [
    ("a family list that may not be read", "trevasc", ["--families", "families.txt"], "P1 fam1\n",
     "ERROR: Cannot read the family list families.txt\n", "unreadable"),
    ("a ranking of another name", "trevasc", ["--ranking", "best"], None,
     "ERROR: --ranking 'best' is neither haplotype nor classic\n"),
    ("a family list that does not exist", "trevasc", ["--families", "missing.txt"], None,
     "ERROR: Cannot read the family list missing.txt\n"),
    ("a line of three fields", "trevasc", ["--families", "families.txt"], "# families\nP1 fam1 extra\n",
     "ERROR: families.txt line 2: a line holds a sample name and a family name\n"),
    ("a line of one field", "trevasc", ["--families", "families.txt"], "P1\tfam1\nP2\n",
     "ERROR: families.txt line 2: a line holds a sample name and a family name\n"),
    ("a patient listed twice", "trevasc", ["--families", "families.txt"], "P1 fam1\n\nP1 fam2\n",
     "ERROR: families.txt line 3: the patient P1 is listed twice\n"),
    ("a family list that is a folder", "trevasc", ["--families", "genotypes"], None,
     "ERROR: Cannot read the family list genotypes\n"),
    ("pellun takes no family list", "pellun", ["--families", "families.txt"], "P1 fam1\n",
     "ERROR: Option '--families' does not apply to pellun (it ranks no loci); see 'pellun --help'\n"),
    ("pellun takes no ranking", "pellun", ["--ranking", "classic"], None,
     "ERROR: Option '--ranking' does not apply to pellun (it ranks no loci); see 'pellun --help'\n"),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    bin_dir = os.path.abspath(ap.parse_args().bin_dir)
    drop = unprivileged()
    for what, program, args, families, error, *unreadable in REFUSALS:
        if unreadable and drop is None:
            print(f"SKIP: {what}: running as root without a user to drop to")
            continue
        work = tempfile.mkdtemp(prefix="loci-options-")
        try:
            copy_inputs(CASE, work)
            if families is not None:
                with open(os.path.join(work, "families.txt"), "w") as f:
                    f.write(families)
            cutoff = ["--cutoff", "0.5"] if program == "trevasc" else []
            argv = cutoff + args + ["analysis.txt"]
            if unreadable:
                drop.give(work)
                prog = drop.program(os.path.join(bin_dir, program), work)
                os.chmod(os.path.join(work, "families.txt"), 0)
                p = subprocess.run([prog] + argv, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   timeout=120, **drop.popen_args())
                status, err = p.returncode, p.stderr
            else:
                status, _, err = run(bin_dir, [program] + argv, work)
            check(status == 1, f"{what}: status {status}")
            last = err.decode(errors="replace").splitlines(keepends=True)[-1:] or [""]
            check(last[0] == error, f"{what}: the error line {last[0]!r}")
            check(os.listdir(os.path.join(work, "out")) == [], f"{what}: nothing written")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    check.finish("loci_options")


if __name__ == "__main__":
    main()
