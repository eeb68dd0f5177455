#!/usr/bin/env python3
"""pellun against trevasc on the same inputs: the fixtures of the pellun_table
and pellun_example cases.

Both programs remove their temporary RHS files before they end (and never
write through a name planted before them).  The files are kept here through a
second name given at each removal by a small library loaded with LD_PRELOAD
(tests/support/keep_removed.c): NAME.1 is a file as its first removal found it.

1. At 0.05 cM, the first step of pellun's sweep, pellun's temporary lines are
   byte for byte the lines that trevasc writes at the cutoff 0.05.
2. At 0.05, 0.15, 1.00 and 5.00 cM, pellun's table line of the step equals the
   line computed from trevasc's temporary lines at that cutoff (length-weighted
   means over the chromosomes, then the mean over the patients), and trevasc's
   own RHS summary table shows the same per-patient rates.
3. pellun leaves no tempFileRepeat file behind.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "cases")
# (case folder, annotation file, patient files)
FIXTURES = (
    ("pellun_table", "annot.txt", ("p1.txt", "p2.txt")),
    ("pellun_example", "annotation.txt",
     ("genotypes/P1.txt", "genotypes/P2.txt", "genotypes/P3.txt", "genotypes/P4.txt")),
)


KEEP_LIBRARY = None


def fail(message):
    sys.stderr.write("FAIL: " + message + "\n")
    sys.exit(1)


def analysis_file(path, out_dir, annotation, patients):
    with open(path, "w") as f:
        f.write("::annotation file\n%s\n::excluded area file\n::patient pool\n" % annotation)
        for p in patients:
            f.write(p + "\n")
        f.write("::control pool\n::output directory\n%s\n::use large gap\nYES\n" % out_dir)


def chromosomes(work, annotation):
    """Spans of the analysed chromosome indexes 0 .. L-2 (None when empty)."""
    rows = []
    with open(os.path.join(work, annotation)) as f:
        for line in f:
            fields = [x.strip(" ") for x in line.rstrip("\n").split("\t")]
            rows.append((fields[0], float(fields[4])))
    numbers = [int(c) for c, _ in rows if c[0] not in "XxYy"]
    last = max(numbers) + (1 if any(c[0] in "XxYy" for c, _ in rows) else 0)
    spans = []
    for c in range(last - 1):
        maps = [g for ch, g in rows if ch[0] not in "XxYy" and int(ch) == c + 1]
        spans.append(maps[-1] - maps[0] if maps else None)
    return spans


def keep_temp_files(out, fmt, spans):
    """The kept copies of the first removal of every temporary file, and the
    environment that keeps them."""
    os.makedirs(out, exist_ok=True)
    keep = out + "_kept"
    os.makedirs(keep, exist_ok=True)
    kept = {c: os.path.join(keep, (fmt % c) + ".1") for c, span in enumerate(spans) if span is not None}
    env = dict(os.environ, LD_PRELOAD=KEEP_LIBRARY, TREVASC_TEST_KEEP_REMOVED=keep)
    # The library comes before a sanitizer's runtime in the load order.
    env["ASAN_OPTIONS"] = ":".join(o for o in (os.environ.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0") if o)
    return kept, env


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(argv, cwd, stdin=b"", env=None):
    r = subprocess.run(argv, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300,
                       env=env)
    if r.returncode != 0:
        fail("%s ended with status %d:\n%s" % (" ".join(argv), r.returncode, r.stderr.decode()[-2000:]))
    return r.stderr.decode()


def trevasc_lines(bin_dir, work, spans, cutoff, annotation, patients):
    """trevasc's temporary lines per chromosome index at a cutoff, and its stderr."""
    out = "out_t_" + cutoff
    analysis_file(os.path.join(work, "trevasc_%s.txt" % cutoff), out, annotation, patients)
    kept, env = keep_temp_files(os.path.join(work, out), "tempFile%03d.txt", spans)
    err = run([os.path.join(bin_dir, "trevasc"), "trevasc_%s.txt" % cutoff], work, (cutoff + "\n").encode(), env)
    for c in kept:
        if os.path.exists(os.path.join(work, out, "tempFile%03d.txt" % c)):
            fail("trevasc left tempFile%03d.txt" % c)
    return {c: read(path) for c, path in kept.items()}, err


def summary_line(lines, spans, n):
    """The table line of a step computed from its temporary lines."""
    total = sum(s for s in spans if s is not None)
    sum_a = [0.0] * n
    sum_b = [0.0] * n
    cutoff_text = None
    for c, data in sorted(lines.items()):
        rows = data.decode().splitlines()
        if spans[c] <= 0:
            if rows:
                fail("chromosome index %d without span has lines" % c)
            continue
        if len(rows) != n:
            fail("chromosome index %d has %d lines for %d patients" % (c, len(rows), n))
        for q, row in enumerate(rows):
            fields = [x.strip(" ") for x in row.split("\t")]
            if q == 0:
                cutoff_text = fields[1]
            sum_a[q] += float(fields[6]) * spans[c]
            sum_b[q] += float(fields[7]) * spans[c]
    a = 0.0
    b = 0.0
    for q in range(n):
        a += sum_a[q] / total
        b += sum_b[q] / total
    a /= n
    b /= n
    x = float(cutoff_text)
    fn6 = 1 - math.exp(-0.06 * x) * (0.06 * x + 1)
    fn10 = 1 - math.exp(-0.1 * x) * (0.1 * x + 1)
    line = "OutputData%02d\t%s\t%.5f\t%.5f\t%.5f\t%.5f" % (int(x * 20), cutoff_text, a, b, fn6, fn10)
    return line, [(sa / total, sb / total) for sa, sb in zip(sum_a, sum_b)]


def check(bin_dir, case, annotation, patients):
    work = tempfile.mkdtemp(prefix="pellun-vs-trevasc-")
    try:
        source = os.path.join(CASES, case)
        for entry in os.listdir(source):
            if entry in ("expected", "cmd", "setup.sh", "analysis.txt"):
                continue
            path = os.path.join(source, entry)
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(work, entry))
            else:
                shutil.copy(path, work)
        spans = chromosomes(work, annotation)
        n = len(patients)

        # pellun, keeping the lines of its first step.
        analysis_file(os.path.join(work, "pellun.txt"), "out_p", annotation, patients)
        kept, env = keep_temp_files(os.path.join(work, "out_p"), "tempFileRepeat%03d.txt", spans)
        err = run([os.path.join(bin_dir, "pellun"), "pellun.txt"], work, env=env)
        table = {}
        for row in err.splitlines():
            if row.startswith("OutputData"):
                table[row.split("\t")[1]] = row
        if len(table) != 100:
            fail("%s: pellun printed %d table lines" % (case, len(table)))
        left = sorted(f for f in os.listdir(os.path.join(work, "out_p")) if f.startswith("tempFileRepeat"))
        if left:
            fail("%s: pellun left %s" % (case, ", ".join(left)))
        first_step = {c: read(path) for c, path in kept.items()}
        if not any(first_step.values()):
            fail("%s: pellun wrote no temporary line at its first step" % case)

        for cutoff in ("0.05", "0.15", "1.00", "5.00"):
            lines, terr = trevasc_lines(bin_dir, work, spans, cutoff, annotation, patients)
            if cutoff == "0.05":
                for c in sorted(lines):
                    if lines[c] != first_step[c]:
                        fail("%s: chromosome index %d at 0.05 cM:\ntrevasc:\n%s\npellun:\n%s"
                             % (case, c, lines[c].decode(), first_step[c].decode()))
            expected, per_patient = summary_line(lines, spans, n)
            if table[cutoff] != expected:
                fail("%s, cutoff %s: pellun printed\n%s\nfrom trevasc's lines\n%s"
                     % (case, cutoff, table[cutoff], expected))
            rows = [r for r in terr.splitlines() if r.startswith("(") and r.split("\t")[1:2] == [cutoff]]
            if len(rows) < n:
                fail("%s: trevasc's RHS summary table at %s not found" % (case, cutoff))
            for q, (a, b) in enumerate(per_patient):
                fields = rows[q].split("\t")
                if fields[6] != "%.3f" % a or fields[7] != "%.3f" % b:
                    fail("%s, cutoff %s, patient %d: trevasc's table shows %s %s, its lines give %.3f %.3f"
                         % (case, cutoff, q + 1, fields[6], fields[7], a, b))
        print("%s: pellun agrees with trevasc at 0.05, 0.15, 1.00 and 5.00 cM" % case)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    global KEEP_LIBRARY
    KEEP_LIBRARY = os.path.join(bin_dir, "tests", "libtrevasc_keep_removed.so")
    if not os.path.exists(KEEP_LIBRARY):
        print("SKIP: %s is not built" % KEEP_LIBRARY)
        return 77
    for case, annotation, patients in FIXTURES:
        check(bin_dir, case, annotation, patients)
    return 0


if __name__ == "__main__":
    sys.exit(main())
