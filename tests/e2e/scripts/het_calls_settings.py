#!/usr/bin/env python3
"""Lone heterozygous calls inside an RHS: where the setting shows, and the command line.

On the designed case tests/e2e/cases/rhs_het_calls (one call per RHS, a margin of 3 SNPs and
at least 20 SNPs per RHS in its analysis file; its expected folder was checked by hand):

- the labels alone give the case's expected standard error and runs tables, and report.html
  lists the setting among its settings;
- --het-calls 0 on the command line takes the place of the label: no notice, no entries in the
  run record, no row in the report, and patient p1's two pieces (12 and 19 SNPs) fall below the
  minimum size, so its runs table is empty of p1;
- --het-margin 12 takes the place of the label's 3: p1's call at rs112 has only 11 SNPs before
  it and is no longer bridged, the notice names the new margin.

Usage: het_calls_settings.py --bin-dir BUILD_DIR
"""
import argparse
import os
import shutil

from _casework import CASES, Checks, check_as_case_expects, read, record_settings, run_trevasc_case

CASE = os.path.join(CASES, "rhs_het_calls")
check = Checks()
NOTICE = b"Heterozygous calls per RHS:\t1, each with 3 SNPs on both sides\n"
ROW = ("<tr><th>Heterozygous calls inside an RHS</th><td>up to 1, each with 3 SNPs on both sides "
       "that are not heterozygous</td></tr>")



def run_case(bin_dir, args):
    return run_trevasc_case(bin_dir, CASE, args, "het-calls-")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    bin_dir = os.path.abspath(ap.parse_args().bin_dir)

    work, status, err = run_case(bin_dir, [])
    check_as_case_expects(check, CASE, work, status, err, ("runs_PatientPool.tsv", "runs_ControlPool.tsv"), "labels")
    page = read(os.path.join(work, "out", "report.html")).decode()
    check(ROW in page, "labels: the report's settings row")
    check(record_settings(work).get("heterozygous calls per RHS") == 1 and
          record_settings(work).get("heterozygous call margin") == 3, "labels: the run record's settings")
    shutil.rmtree(work)

    work, status, err = run_case(bin_dir, ["--cutoff", "1", "--het-calls", "0"])
    check(status == 0, "--het-calls 0: status 0")
    check(b"Heterozygous calls" not in err, "--het-calls 0: no notice")
    check("heterozygous calls per RHS" not in record_settings(work) and "heterozygous call margin" not in record_settings(work),
          "--het-calls 0: the run record has no heterozygous-call settings")
    page = read(os.path.join(work, "out", "report.html")).decode()
    check("Heterozygous calls inside an RHS" not in page, "--het-calls 0: no settings row in the report")
    runs = read(os.path.join(work, "out", "runs_PatientPool.tsv")).decode().splitlines()
    check(runs[1:] == ["p2\t1\t170000\t390000\t0.800000\t3.000000\t0.220000\t2.200000\t23\t0\trs108\trs130\t"],
          f"--het-calls 0: only p2's run is left: {runs[1:]}")
    shutil.rmtree(work)

    work, status, err = run_case(bin_dir, ["--cutoff", "1", "--het-margin=12"])
    check(status == 0, "--het-margin 12: status 0")
    check(b"Heterozygous calls per RHS:\t1, each with 12 SNPs on both sides\n" in err,
          "--het-margin 12: the notice names the margin")
    check(record_settings(work).get("heterozygous call margin") == 12, "--het-margin 12: the run record's margin")
    runs = read(os.path.join(work, "out", "runs_PatientPool.tsv")).decode().splitlines()
    check([line.split("\t")[0] for line in runs[1:]] == ["p2"], f"--het-margin 12: p1's call not bridged: {runs[1:]}")
    shutil.rmtree(work)

    check.finish("het_calls_settings")


if __name__ == "__main__":
    main()
