#!/usr/bin/env python3
"""Checks the gene-location probability tables and curves of a patients-only
run against an independent computation.

The cohort of tests/data/plots_cohort is built so that every patient's RHSs
are known in advance (see make_cohort.py): at a cutoff of 3 cM, patient p
covers C_p cM of the 34.5 cM analysed, so its covered fraction is C_p / 34.5.
From these fractions this script computes, for every patient and for the
selections {2, 7} and {4}, the 1602 table lines on standard error and the
1602 curve points of the figure, and compares them with the program's output
line by line.  The figure of the selection {4} must equal patient 4's own.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
COHORT = os.path.join(HERE, "..", "..", "data", "plots_cohort")
CUTOFF = 3.0
ANALYSED = 3 * 11.5
COVERED = {1: 4.0, 2: 10.0, 3: 6.0, 4: 4.0, 5: 4.0, 6: 0.0, 7: 10.0}
HEADER_TAIL = "\tFrequencyOfGeneInPopulation\tProbabilityOfGeneInRegion"


def short_stretch(t, lam):
    # Gamma distribution of shape 2 and rate lam (per cM) at the cutoff.
    return 1 - math.exp(t * (-lam)) * (lam * t + 1)


def curves(patients):
    """The table lines and the figure lines of both curves."""
    table, figure = [], []
    for k, lam in enumerate((0.06, 0.1)):
        miss = short_stretch(CUTOFF, lam)
        e = -4.0
        first = True
        while e < 0.0001:
            q = math.pow(10.0, e)
            p = 1.0
            for s in patients:
                f = COVERED[s] / ANALYSED
                p *= (1 - miss) * f / (q * (1 - f) + f)
            table.append("\t%f\t%f" % (q, p))
            figure.append("%f %f %s" % ((e + 4) * 180 / 4, p * 120, "moveto" if first else "lineto"))
            first = False
            e += 0.005
        figure.append("stroke")
        figure.append("[ 1 ] 0 setdash" if k == 0 else "[ ] 0 setdash")
    return table, figure


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    prog = os.path.join(os.path.abspath(args.bin_dir), "trevasc")
    work = tempfile.mkdtemp(prefix="trevasc-prob-")
    failures = []
    try:
        for name in ("annotation.txt", "analysis.txt"):
            shutil.copy(os.path.join(COHORT, name), work)
        shutil.copytree(os.path.join(COHORT, "genotypes"), os.path.join(work, "genotypes"))
        os.makedirs(os.path.join(work, "out"))
        r = subprocess.run([prog, "analysis.txt"], cwd=work, input=b"3\n2 7\n4\n\n",
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        if r.returncode != 0:
            print(r.stderr.decode()[-2000:])
            print(f"exit status {r.returncode}")
            return 1
        err = r.stderr.decode().split("\n")

        def table_after(header):
            if header not in err:
                failures.append(f"no table headed {header!r}")
                return []
            at = err.index(header)
            if err[at - 1] != "":
                failures.append(f"no empty line before {header!r}")
            return err[at + 1:at + 1 + 1602]

        def check(label, header, figure_name, patients):
            want_table, want_fig = curves(patients)
            got = table_after(header)
            if len(want_table) != 1602:
                failures.append(f"{label}: the model gives {len(want_table)} lines")
            for i, (a, b) in enumerate(zip(want_table, got)):
                if a != b:
                    failures.append(f"{label}: table line {i + 1}: {b!r}, computed {a!r}")
                    break
            if len(got) != 1602:
                failures.append(f"{label}: {len(got)} table lines")
            with open(os.path.join(work, "out", figure_name)) as f:
                lines = f.read().split("\n")
            at = lines.index("newpath") + 1
            got_fig = lines[at:at + len(want_fig)]
            for i, (a, b) in enumerate(zip(want_fig, got_fig)):
                if a != b:
                    failures.append(f"{label}: figure line {at + i + 1}: {b!r}, computed {a!r}")
                    break
            tail = ["20 60 moveto", "40 60 lineto stroke", "43 59 moveto", "(m+n=6) show", "[ 1 ] 0 setdash",
                    "20 50 moveto", "40 50 lineto stroke", "43 49 moveto", "(m+n=10) show", ""]
            if lines[at + len(want_fig):] != tail:
                failures.append(f"{label}: the figure does not end with the key")

        for p in COVERED:
            check(f"patient {p}", "St%03d" % p + HEADER_TAIL, "Probability_GeneIsInRegionFor_St%03d.ps" % p, [p])
        check("patients 2 and 7", "out/Probability_GeneIsInRegionFor002_st002_st007.ps" + HEADER_TAIL,
              "Probability_GeneIsInRegionFor002_st002_st007.ps", [2, 7])
        check("patient 4 chosen", "out/Probability_GeneIsInRegionFor001_st004.ps" + HEADER_TAIL,
              "Probability_GeneIsInRegionFor001_st004.ps", [4])
        with open(os.path.join(work, "out", "Probability_GeneIsInRegionFor001_st004.ps"), "rb") as a, \
                open(os.path.join(work, "out", "Probability_GeneIsInRegionFor_St004.ps"), "rb") as b:
            if a.read() != b.read():
                failures.append("the figure of the selection of patient 4 differs from patient 4's own")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
