#!/usr/bin/env python3
"""The patient selections on the report page against the classic selection files: on simulated
cohorts without controls, trevasc runs a table of selections given with --select (a few
patients, all of them, one alone), and for each the page's loci are exactly the stretches that
the selection's QZ_RHSsSharedBy*.txt lists (chromosome, first and last position), or, when the
dialogue wrote no file, the page says that they share none (the case dialog_selections holds
such selections).  The selections appear on the page in the order they were made.
"""
import argparse
import html
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _casework import Checks  # noqa: E402

TIMEOUT = 120
# (seed, the --select answers); every patient of a simulated cohort shares its planted locus.
COHORTS = [(4, ["1-3", "2,5", "1-8", "4", "1,8", "3,6"]),
           (9, ["1,2", "2-4", "5", "6-8", "1-8"])]


def classic_stretches(path):
    """The (chromosome, start, end) of a selection's text file: its start and end lines in pairs."""
    with open(path) as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    out = []
    for start, end in zip(lines[0::2], lines[1::2]):
        out.append((start[0], int(start[1]), int(end[1])))
    return sorted(out)


def page_selections(path):
    """Per selection block of report.html: its patients and its loci's critical intervals."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = []
    for block in re.findall(r'<div class="selection" id="selection-\d+">(.*?)</div>', text, re.S):
        title = html.unescape(re.search(r"<h3>(.*?)</h3>", block).group(1))
        patients = re.search(r"\((.*)\)$", title).group(1).split(", ")
        loci = []
        for cell in re.findall(r'<tr class="selection-locus"><td class="n">\d+</td><td>(.*?)</td>', block):
            m = re.match(r"chr(\w+):([\d,]+)\u2013([\d,]+)", html.unescape(cell))
            loci.append((m.group(1), int(m.group(2).replace(",", "")), int(m.group(3).replace(",", ""))))
        out.append((patients, sorted(loci), "shared by all of them" in block or "has no RHS" in block))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    check = Checks()
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    for seed, answers in COHORTS:
        with tempfile.TemporaryDirectory() as work:
            subprocess.run([sim, "--out", work, "--seed", str(seed), "--chr-lengths", "60,50,40", "--snps", "6000",
                            "--patients", "8", "--controls", "0", "--formats", "trevasc"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIMEOUT)
            argv = [os.path.join(bin_dir, "trevasc"), "--cutoff", "1"]
            for answer in answers:
                argv += ["--select", answer]
            r = subprocess.run(argv + ["analysis.txt"], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=TIMEOUT)
            check(r.returncode == 0, f"seed {seed}: status {r.returncode}: {r.stderr.decode()[-400:]}")
            out = os.path.join(work, "out")
            shown = page_selections(os.path.join(out, "report.html"))
            check(len(shown) == len(answers), f"seed {seed}: {len(shown)} selections on the page, {len(answers)} made")
            files = {f for f in os.listdir(out) if f.startswith("QZ_RHSsSharedBy") and f.endswith(".txt")}
            for answer, (patients, loci, none) in zip(answers, shown):
                numbers = [int(p[1:]) for p in patients]  # P003 is patient 3
                name = "QZ_RHSsSharedBy%03d%s.txt" % (len(numbers), "".join("_st%03d" % n for n in numbers))
                what = f"seed {seed}, selection {answer!r}"
                if name in files:
                    want = classic_stretches(os.path.join(out, name))
                    check(loci == want, f"{what}: the page's loci {loci}, the selection's file {want}")
                    check(not none, f"{what}: the page says they share nothing")
                else:
                    check(not loci and none, f"{what}: no selection file, yet the page lists {loci}")
            check(any(loci for _, loci, _ in shown), f"seed {seed}: no selection shares anything")
    check.finish("report selections")


if __name__ == "__main__":
    main()
