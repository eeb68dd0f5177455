#!/usr/bin/env python3
"""The RHS length in kb that passes the cutoff: where the setting shows, and the command line.

On the designed case tests/e2e/cases/rhs_pass_kb (runs of 900 kb pass, at least 6 SNPs per
RHS, cutoff 1 cM; its expected folder was checked by hand):

- the label alone gives the case's expected standard error and runs tables, and report.html
  lists the setting among its settings;
- --pass-kb 0 on the command line takes the place of the label: no notice, no entry in the run
  record, no row in the report, and only the runs of at least 1 cM are RHSs (p1 and c1 lose
  their runs over the flat map, rs101-rs111 and rs102-rs111);
- --pass-kb 1000 takes the place of the label's 900: p1's rs101-rs111 (1,000 kb) still passes,
  c1's rs102-rs111 (900 kb) no longer does, and the notice names the new length.

Usage: pass_kb_settings.py --bin-dir BUILD_DIR
"""
import argparse
import os
import shutil

from _casework import CASES, Checks, check_as_case_expects, read, record_settings, run_trevasc_case

CASE = os.path.join(CASES, "rhs_pass_kb")
check = Checks()
NOTICE = b"RHS length in kb that passes the cutoff:\t"
ROW = "<tr><th>RHS length that passes the cutoff</th><td>900 kb, whatever its length in cM</td></tr>"
HEAD = "sample\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\thet_calls\tfirst_rsID\tlast_rsID\tflags\n"
P1_FLAT = "p1\t1\t100000\t1100000\t0.500000\t0.800000\t1.000000\t0.300000\t11\t0\trs101\trs111\tkb_rule_only\n"
P1_CM = "p1\t1\t1100000\t1550000\t0.800000\t3.410000\t0.450000\t2.610000\t10\t0\trs111\trs120\t\n"
P2_CM = "p2\t1\t999000\t1550000\t0.500000\t3.410000\t0.551000\t2.910000\t11\t0\trs110\trs120\t\n"
C1_CM = "c1\t1\t1100000\t1550000\t0.800000\t3.410000\t0.450000\t2.610000\t10\t0\trs111\trs120\t\n"



def run_case(bin_dir, args):
    return run_trevasc_case(bin_dir, CASE, args, "pass-kb-")


def text(work, name):
    return read(os.path.join(work, "out", name)).decode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    bin_dir = os.path.abspath(ap.parse_args().bin_dir)

    work, status, err = run_case(bin_dir, [])
    check_as_case_expects(check, CASE, work, status, err, ("runs_PatientPool.tsv", "runs_ControlPool.tsv"), "label")
    check(ROW in text(work, "report.html"), "label: the report's settings row")
    check(record_settings(work).get("RHS length in kb that passes the cutoff") == 900, "label: the run record's settings")
    shutil.rmtree(work)

    work, status, err = run_case(bin_dir, ["--cutoff", "1", "--pass-kb", "0"])
    check(status == 0, "--pass-kb 0: status 0")
    check(NOTICE not in err, "--pass-kb 0: no notice")
    check("RHS length in kb that passes the cutoff" not in record_settings(work), "--pass-kb 0: no run record entry")
    check("RHS length that passes the cutoff" not in text(work, "report.html"), "--pass-kb 0: no report row")
    check(text(work, "runs_PatientPool.tsv") == HEAD + P1_CM + P2_CM, "--pass-kb 0: the patients' runs of 1 cM only")
    check(text(work, "runs_ControlPool.tsv") == HEAD + C1_CM, "--pass-kb 0: the control's run of 1 cM only")
    shutil.rmtree(work)

    work, status, err = run_case(bin_dir, ["--cutoff", "1", "--pass-kb=1000"])
    check(status == 0, "--pass-kb 1000: status 0")
    check(NOTICE + b"1000\n" in err and NOTICE + b"900\n" not in err, "--pass-kb 1000: the notice")
    check(record_settings(work).get("RHS length in kb that passes the cutoff") == 1000, "--pass-kb 1000: the run record")
    check(text(work, "runs_PatientPool.tsv") == HEAD + P1_FLAT + P1_CM + P2_CM,
          "--pass-kb 1000: p1's run of 1,000 kb still passes")
    check(text(work, "runs_ControlPool.tsv") == HEAD + C1_CM, "--pass-kb 1000: c1's run of 900 kb no longer does")
    shutil.rmtree(work)

    check.finish("pass_kb_settings")


if __name__ == "__main__":
    main()
