#!/usr/bin/env python3
"""A selection whose file names would pass 255 characters is refused and the
prompt comes again; a selection just below the limit is computed.

Forty patients, all homozygous over the whole of chromosome 1 (a 4.5 cM RHS
at a cutoff of 3 cM) and heterozygous every fourth SNP of chromosome 2.
Answers: patients 1 to 37 (the probability figure's name would have
35 + 6 x 37 = 257 characters), then 1 to 36 (251 characters), then an empty
line.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

PROMPT = ("\nInput the numbers for the subjects among whom you wish to obtain the RHSs "
          "(just hit return to exit) ")
N = 40


def write_cohort(work):
    snps = []
    rs = 10
    for label, count in (("1", 10), ("2", 12), ("X", 2)):
        for i in range(count):
            rs += 3
            snps.append((label, i, 500_000 + i * 50_000, f"rs{rs}", 0.5 + 0.5 * i))
    with open(os.path.join(work, "annotation.txt"), "w") as f:
        for label, _, pos, rsid, cm in snps:
            f.write(f"{label}\t{pos}\t0.5\t{rsid}\t{cm:.1f}\n")
    os.makedirs(os.path.join(work, "genotypes"))
    for p in range(1, N + 1):
        with open(os.path.join(work, "genotypes", f"P{p}.txt"), "w") as f:
            for label, i, _, rsid, _ in snps:
                call = "AB" if label == "2" and i % 4 == 1 else ("AA" if (i + p) % 2 else "BB")
                f.write(f"{rsid}\t{call}\n")
    with open(os.path.join(work, "analysis.txt"), "w") as f:
        f.write("::annotation file\nannotation.txt\n::excluded area file\n::patient pool\n")
        for p in range(1, N + 1):
            f.write(f"genotypes/P{p}.txt\n")
        f.write("::control pool\n::output directory\nout\n")
    os.makedirs(os.path.join(work, "out"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    prog = os.path.join(os.path.abspath(args.bin_dir), "trevasc")
    work = tempfile.mkdtemp(prefix="trevasc-names-")
    failures = []
    try:
        write_cohort(work)
        answers = "3\n" + " ".join(map(str, range(1, 38))) + "\n" + ",".join(map(str, range(1, 37))) + "\n\n"
        r = subprocess.run([prog, "analysis.txt"], cwd=work, input=answers.encode(),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        err = r.stderr.decode()
        if r.returncode != 0:
            failures.append(f"exit status {r.returncode}: {err[-1000:]}")
        refusal = ("\nThe file names for these 37 patients would be too long (257 characters, at most 255); "
                   "please choose fewer patients\n")
        at = err.find(PROMPT)
        if at < 0 or not err.startswith(PROMPT + refusal + PROMPT, at):
            failures.append("the refusal does not stand between the first two prompts")
        if err.count(PROMPT) != 3:
            failures.append(f"{err.count(PROMPT)} prompts, expected 3")
        if not err.endswith(PROMPT + "\nCompleted!\n"):
            failures.append("the run does not end at the empty line")
        suffix = "".join("_st%03d" % p for p in range(1, 37))
        names = os.listdir(os.path.join(work, "out"))
        want = ["QZ_RHSsSharedBy036" + suffix + ".ps", "QZ_RHSsSharedBy036" + suffix + ".txt",
                "Probability_GeneIsInRegionFor036" + suffix + ".ps"]
        for name in want:
            if name not in names:
                failures.append(f"missing {name[:40]}... ({len(name)} characters)")
        if len(want[2]) != 251:
            failures.append(f"the probability figure's name has {len(want[2])} characters")
        if "Writing out/" + want[0] + "\n" not in err:
            failures.append("no Writing line for the 36-patient figure")
        for name in names:
            if ("RHSsSharedBy037" in name or "GeneIsInRegionFor037" in name or "_chr" in name
                    or name.startswith("tempFile")):
                failures.append(f"unexpected file {name[:60]}")
        for p in range(1, N + 1):
            if "Probability_GeneIsInRegionFor_St%03d.ps" % p not in names:
                failures.append(f"patient {p}'s own figure is missing")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
