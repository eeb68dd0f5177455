#!/usr/bin/env python3
"""Runs that cross large gaps: the label, the command line, where the setting shows, and pellun.

On the designed cases tests/e2e/cases/rhs_cross_gaps and pellun_cross_gaps (a gap of 4,000 kb
on chromosome 1, at least 500 kb per RHS, cutoff 1 cM; their expected folders were checked by
hand):

- the label alone gives the case's expected standard error, runs and region tables, and
  report.html lists the setting among its settings;
- --cross-gaps NO over the file with YES takes the place of the label: no notice, no entry in
  the run record, no row in the report; the gap ends every run (p1 keeps its two halves, p2's
  halves are too short, c1 is unchanged) and no region is shared by the patients;
- the file without the label gives the same outputs as --cross-gaps NO, byte for byte (the
  run record but for its command line, date and the analysis file's size);
- --cross-gaps yes over the file without the label gives the case's expected outputs;
- pellun with the label gives its case's cutoff_sweep.tsv; with --cross-gaps no the table
  differs only in the Type B rates (p1's halves alone), the totals that add them and the best
  cutoff.

Usage: cross_gaps_settings.py --bin-dir BUILD_DIR
"""
import argparse
import json
import os
import re
import shutil
import tempfile

from _casework import CASES, Checks, case_stdin, check_as_case_expects, copy_inputs, read, record_settings, run

CASE = os.path.join(CASES, "rhs_cross_gaps")
PELLUN_CASE = os.path.join(CASES, "pellun_cross_gaps")
check = Checks()
LABEL = b"::RHSs cross large gaps\nYES\n"
NOTICE = b"RHSs cross large gaps:\tYES, their kb counted without the gaps\n"
ROW = ("<tr><th>Large gaps between SNPs</th><td>crossed by RHSs; an RHS&#39;s length in kb leaves them out"
       "</td></tr>")
RESULTS = ("runs_PatientPool.tsv", "runs_ControlPool.tsv", "candidate_regions.tsv")
HEAD = "sample\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\thet_calls\tfirst_rsID\tlast_rsID\tflags\n"
P1_LEFT = "p1\t1\t300000\t1000000\t1.400000\t2.800000\t0.700000\t1.400000\t8\t0\trs103\trs110\t\n"
P1_RIGHT = "p1\t1\t5000000\t5600000\t3.800000\t5.000000\t0.600000\t1.200000\t7\t0\trs111\trs117\t\n"
C1 = "c1\t2\t100000\t800000\t1.000000\t3.100000\t0.700000\t2.100000\t8\t0\trs201\trs208\t\n"
REGIONS_HEAD = ("rank\tlocus\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\t"
                "first_rsID\tlast_rsID\tpatients\tpatient_samples\tcontrols\tcontrol_samples\tminus_log10_P\t"
                "minus_log10_P_exact\thaplotypes\tlargest_haplotype\tlargest_haplotype_samples\tdiscordant_snps\t"
                "controls_same_haplotype\tsame_haplotype_control_samples\tcontrols_other_haplotype\t"
                "minus_log10_P_haplotype\tflags\n")



def run_case(bin_dir, case, program, args, label=True):
    """A work folder with the case's inputs (the analysis file without the label when label is
    False) and the program run there: the folder, the exit status and standard error."""
    work = tempfile.mkdtemp(prefix="cross-gaps-")
    copy_inputs(case, work)
    path = os.path.join(work, "analysis.txt")
    if not label:
        text = read(path)
        assert LABEL in text
        with open(path, "wb") as f:
            f.write(text.replace(LABEL, b""))
    status, _, err = run(bin_dir, [program] + args + ["analysis.txt"], work, case_stdin(case))
    return work, status, err


def out(work, name):
    return read(os.path.join(work, "out", name))


def expected(case, name):
    return read(os.path.join(case, "expected", name))


def outputs(work):
    """Every file of the run's output folder: its content; the run record's without its command line,
    its date and the size of its analysis file (the files differ by the label), the report's without
    its date and command line."""
    files = {}
    folder = os.path.join(work, "out")
    for name in sorted(os.listdir(folder)):
        data = read(os.path.join(folder, name))
        if name == "trevasc_run.json":
            record = json.loads(data)
            for key in ("command_line", "date"):
                record.pop(key)
            record["inputs"] = [i for i in record["inputs"] if i["role"] != "analysis file"]
            data = json.dumps(record, sort_keys=True).encode()
        if name == "report.html":
            data = re.sub(rb'<p class="facts" id="run-facts">.*?</p>', b"", data)
        files[name] = data
    return files


def check_as_expected(work, status, err, what):
    check_as_case_expects(check, CASE, work, status, err, RESULTS, what)
    check(ROW in out(work, "report.html").decode(), f"{what}: the report's settings row")
    check(record_settings(work).get("RHSs cross large gaps") == "YES", f"{what}: the run record's settings")


def sweep_rows(data):
    return [line.split("\t") for line in data.decode().splitlines()[1:]]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    bin_dir = os.path.abspath(ap.parse_args().bin_dir)

    work, status, err = run_case(bin_dir, CASE, "trevasc", [])
    check_as_expected(work, status, err, "label")
    shutil.rmtree(work)

    work, status, err = run_case(bin_dir, CASE, "trevasc", ["--cross-gaps", "yes"], label=False)
    check_as_expected(work, status, err, "--cross-gaps yes without the label")
    shutil.rmtree(work)

    crossed_off, status, err = run_case(bin_dir, CASE, "trevasc", ["--cross-gaps", "NO"])
    check(status == 0, "--cross-gaps NO: status 0")
    check(NOTICE not in err, "--cross-gaps NO: no notice")
    check("RHSs cross large gaps" not in record_settings(crossed_off), "--cross-gaps NO: no run record entry")
    check("Large gaps between SNPs" not in out(crossed_off, "report.html").decode(), "--cross-gaps NO: no report row")
    check(out(crossed_off, "runs_PatientPool.tsv").decode() == HEAD + P1_LEFT + P1_RIGHT,
          "--cross-gaps NO: p1's two halves, no run of p2")
    check(out(crossed_off, "runs_ControlPool.tsv").decode() == HEAD + C1, "--cross-gaps NO: c1's run unchanged")
    check(out(crossed_off, "candidate_regions.tsv").decode() == REGIONS_HEAD, "--cross-gaps NO: no candidate region")

    work, status, err_plain = run_case(bin_dir, CASE, "trevasc", [], label=False)
    check(status == 0, "without the label: status 0")
    check(err_plain == err, "without the label: the standard error of --cross-gaps NO")
    check(outputs(work) == outputs(crossed_off), "without the label: the outputs of --cross-gaps NO")
    shutil.rmtree(work)
    shutil.rmtree(crossed_off)

    work, status, err = run_case(bin_dir, PELLUN_CASE, "pellun", [])
    check(status == 0, "pellun, label: status 0")
    check(err == expected(PELLUN_CASE, "stderr"), "pellun, label: the case's standard error")
    crossed = out(work, "cutoff_sweep.tsv")
    check(crossed == expected(PELLUN_CASE, "out/cutoff_sweep.tsv"), "pellun, label: cutoff_sweep.tsv")
    shutil.rmtree(work)

    work, status, err = run_case(bin_dir, PELLUN_CASE, "pellun", ["--cross-gaps", "no"])
    check(status == 0, "pellun, --cross-gaps no: status 0")
    check(NOTICE not in err, "pellun, --cross-gaps no: no notice")
    cut = sweep_rows(out(work, "cutoff_sweep.tsv"))
    shutil.rmtree(work)
    # Columns: cutoff, mean false positive, mean false negative, total, Type A, Type B, false
    # negative at m + n = 6, best.
    for a, b in zip(sweep_rows(crossed), cut):
        t = float(a[0])
        want_b = "0.034328" if t <= 1.2 else "0.017164" if t <= 1.4 else "0.000000"
        check(b[5] == want_b, f"pellun, --cross-gaps no: Type B rate at {a[0]} cM")
        check([a[0], a[2], a[4], a[6]] == [b[0], b[2], b[4], b[6]],
              f"pellun, --cross-gaps no: the rates that do not depend on the RHSs at {a[0]} cM")
    best = [row[0] for row in cut if row[7] == "*"]
    check(best == ["3.05"], f"pellun, --cross-gaps no: the best cutoff 3.05 ({best})")

    check.finish("cross_gaps_settings")


if __name__ == "__main__":
    main()
