#!/usr/bin/env python3
"""trevasc on input it must refuse out loud, end to end: one row per case.

Every row runs the real binary in a fresh work folder on a small cohort (two chromosomes and
X, three patients, one control where the row names it) and checks:
  * the exit status, and that no signal ended the run and it answered within its time limit;
  * the exact end of standard error (the closing error line, or "\\nCompleted!\\n"), and the
    exact lines that must stand in it;
  * on standard output the closing summary of a finished run (which the log ends with), and
    nothing after a refusal;
  * the output folder: untouched (empty) after a refusal, or holding the files the row names.
The faults: cutoff answers that --cutoff refuses, a quiet run with no cutoff at a terminal,
ranges of patients, lines of 10,000 characters or more in every text input, the thread limit
and a thread the system does not give, a subject listed twice, annotation positions out of
order, genotype files without a call, and gene tables beyond their limits.

Rows that need an unprivileged user (a limit on the threads the system gives, which root
does not have) are skipped with a message when the tests cannot switch to one.
"""
import argparse
import gzip
import json
import os
import pty
import resource
import shutil
import subprocess
import sys
import tempfile

from _casework import Checks, summary_problems
from _small_cohort import ANNOTATION, C1, P1, P2, genotypes, long_line

TIMEOUT = 60
PROMPT = b"Input RHS cutoff in cM:  "
DONE = b"\nCompleted!\n"


P3 = genotypes(8, range(6, 33))
FILES = {"annot.txt": ANNOTATION, "p1.txt": P1, "p2.txt": P2, "p3.txt": P3, "c1.txt": C1,
         "excl.txt": b"1 850000 2.8\n1 1150000 3.5\n", "target.txt": b"1 400000 1.1\n2 2200000 4.7\n"}


def analysis(annotation="annot.txt", excluded="", target="", patients=("p1.txt", "p2.txt", "p3.txt"),
             controls=(), out="out", extra=b""):
    text = f"::annotation file\n{annotation}\n::excluded area file\n{excluded}\n::target area file\n{target}\n"
    text += "::patient pool\n" + "".join(p + "\n" for p in patients)
    text += "::control pool\n" + "".join(c + "\n" for c in controls)
    text += f"::output directory\n{out}\n"
    return text.encode() + extra


def overlong(path, line):
    return b"ERROR: Line %d of %s is longer than 9,999 characters.\n" % (line, path.encode())


def refused(answer):
    return b"\nThe cutoff '" + answer + b"' is refused: give a number of cM of at least 0, such as 2 or 1.5\n"


NO_CUTOFF = b"ERROR: Standard input ended without an RHS cutoff; give it at the prompt or with --cutoff\n"
# The analysis file's notices of the standard cohort, up to the cutoff prompt.
NOTICES = (b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
           b"Patient pool:\ta total of 3 patients\n\tp1.txt\n\tp2.txt\n\tp3.txt\n"
           b"Control pool is not used.\nOutput directory:\tout\nSusected genotyping error rate:\t0.000\n")
BEYOND = b"a position beyond 2147483647, the largest an SNP position may be"


def no_call(pool, path, number):
    kind = b"Patient" if pool == b"patient" else b"Control"
    return (b"WARNING: %s file %s (subject %d of the %s pool) holds no genotype call of an annotated SNP: "
            b"no call breaks its runs, so they span whole chromosomes (up to large gaps) and count as RHSs: check "
           b"the file or leave it out of the pool.\n" % (kind, path, number, pool))


def twice(first, second, same_file=False):
    return (b"ERROR: Analysis file analysis.txt lists one subject twice: " + first + b" and " + second +
            (b" name the same file" if same_file else b"") + b".\n")


def row(name, **kw):
    kw["name"] = name
    kw.setdefault("status", 0)
    kw.setdefault("args", ["--cutoff", "2"])
    return kw


def fault(name, message, **kw):
    """A refusal: status 1, standard error ending with the message, the output folder untouched."""
    kw.setdefault("out", [])
    return row(name, status=1, tail=message, **kw)


def record_warnings(work):
    with open(os.path.join(work, "out", "trevasc_run.json")) as f:
        return json.load(f)["warnings"]


def report_text(work):
    with open(os.path.join(work, "out", "report.html"), "rb") as f:
        return f.read()


def warnings_reach_record_and_report(*warnings):
    """The warnings stand in the run record and, escaped as HTML, in the report's warnings."""
    def check(work):
        problems = []
        kept = record_warnings(work)
        page = report_text(work)
        for w in warnings:
            if w.decode() not in kept:
                problems.append(f"run record warnings lack {w!r}: {kept}")
            if b"<li>" + w.replace(b"&", b"&amp;").replace(b"'", b"&#39;") + b"</li>" not in page:
                problems.append(f"report warnings lack {w!r}")
        return problems
    return check


ROWS = [
    # --- the cutoff prompt: what --cutoff refuses is refused and asked again ---
    row("cutoff prompt: typos refused one by one, then a cutoff", args=[],
        stdin=b"two\n\n2,5\n-3\n1e999\n0x10\n2\x00x\r\n 2.5 cM\n\n",
        has=[NOTICES + PROMPT + refused(b"two") + PROMPT + refused(b"") + PROMPT + refused(b"2,5") + PROMPT +
             refused(b"-3") + PROMPT + refused(b"1e999") + PROMPT + refused(b"0x10") + PROMPT +
             refused(b"2\\x00x") + PROMPT + b"Cutoff is 2.50 cM\n"]),
    fault("cutoff prompt: the input ends after a refused answer", NOTICES + PROMPT + refused(b"two") + PROMPT + NO_CUTOFF,
          args=[], stdin=b"two\n", whole=True),
    fault("cutoff prompt: no input at all", NOTICES + PROMPT + NO_CUTOFF, args=[], stdin=b"", whole=True),
    fault("cutoff prompt: quiet and piped, a typo then the end", refused(b"two") + NO_CUTOFF, args=["--quiet"],
          stdin=b"two\n", whole=True),
    fault("cutoff prompt: quiet at a terminal is refused at once",
          b"ERROR: --quiet shows no prompt: give the RHS cutoff with --cutoff\n", args=["--quiet"], tty=True,
          whole=True),
    fault("--cutoff below 0", b"ERROR: --cutoff '-3' is below 0 cM; a cutoff is at least 0\n", args=["--cutoff", "-3"],
          whole=True),
    # --- ranges of patients ---
    row("--select 1-3 chooses patients 1, 2 and 3", args=["--cutoff", "2", "--select", "1-3"],
        has=[b"(1)\t2.00\tp1.txt\t", b"(2)\t2.00\tp2.txt\t", b"(3)\t2.00\tp3.txt\t"],
        present=["Probability_GeneIsInRegionFor003_st001_st002_st003.ps"],
        absent=["Probability_GeneIsInRegionFor002_st001_st003.ps"]),
    fault("--select going down", b"ERROR: --select '3-1': the range 3-1 goes down; give its lower number first\n",
          args=["--cutoff", "2", "--select", "3-1"]),
    row("selection dialogue: a range going down is asked again", args=[], stdin=b"2\n3-1\n2 - 3\n\n",
        has=[b"\nThe range 3-1 goes down: give its lower number first\n"],
        present=["Probability_GeneIsInRegionFor002_st002_st003.ps"]),
    # --- lines of 10,000 characters or more: an error naming the file and the line ---
    fault("analysis file: a 12,000-character line in the control list", overlong("analysis.txt", 12),
          analysis=analysis(controls=("c1.txt",)).replace(b"::control pool\n", b"::control pool\n" +
                                                         long_line(b"c1.txt", 12000) + b"\n")),
    fault("annotation: a 10,000-character line", overlong("annot.txt", 41),
          files={"annot.txt": ANNOTATION.replace(b"\n2\t100000\t", b"\n" + long_line(b"2\t", 10000) + b"\n2\t100000\t")}),
    fault("excluded area file: a 10,000-character line", overlong("excl.txt", 2),
          analysis=analysis(excluded="excl.txt"),
          files={"excl.txt": b"1 850000 2.8\n" + long_line(b"1 1150000 3.5 ", 10000, b"z") + b"\n"}),
    fault("target area file: a 10,000-character line", overlong("target.txt", 3),
          analysis=analysis(target="target.txt"),
          files={"target.txt": b"1 400000 1.1\n2 2200000 4.7\n" + long_line(b"2", 10000) + b"\n"}),
    fault("genotype file: a 12,000-character line among 410 SNPs", overlong("p2.txt", 3),
          files={"p2.txt": P2[:14] + long_line(b"rs3\tBB\t", 12000) + b"\n" + P2[14:] +
                 b"".join(b"rs%d\tAA\n" % (1000 + i) for i in range(335))}),
    fault("genotype file: a CR-only file with an over-long line", overlong("p1.txt", 4),
          files={"p1.txt": b"::p1\rrs1\tAA\rrs2\tBB\r" + long_line(b"rs3", 10000) + b"\r"}),
    # --- threads ---
    fault("--threads beyond the limit",
          b"ERROR: --threads '2147483647' is more than 1024, the most threads a run uses\n",
          args=["--cutoff", "2", "--threads", "2147483647"], whole=True, nproc=64),
    fault("a thread the system does not give", b"): give fewer threads with --threads.\n",
          args=["--cutoff", "2", "--threads", "1024"], nproc=24,
          has=[b"ERROR: The system cannot start thread "], one_error=True),
    row("a writer thread the system does not give", status=1,
        tail=b"ERROR: The system cannot start the writer thread of an output file (Resource temporarily unavailable).\n",
        # Three threads, the run's own, its watch for interruptions and a helper: the summaries of both
        # pools, written at once, find no thread for their writers.
        args=["--cutoff", "2", "--threads", "2"], nproc=3, one_error=True, analysis=analysis(controls=("c1.txt",)),
        out=["QZ_HomozygosityMapping_Summary_ControlPool.txt", "QZ_HomozygosityMapping_Summary_PatientPool.txt",
             "trevasc.log", "trevasc_run.journal"]),
    # --- a subject listed twice ---
    fault("the same patient twice", twice(b"p2.txt (patient 2 under '::patient pool')",
                                          b"p2.txt (patient 3 under '::patient pool')"),
          analysis=analysis(patients=("p1.txt", "p2.txt", "p2.txt"))),
    fault("a patient also a control", twice(b"p1.txt (patient 1 under '::patient pool')",
                                            b"p1.txt (control 1 under '::control pool')"),
          analysis=analysis(controls=("p1.txt",))),
    fault("one file under two spellings", twice(b"p1.txt (patient 1 under '::patient pool')",
                                                b"./sub/../p1.txt (patient 3 under '::patient pool')", True),
          analysis=analysis(patients=("p1.txt", "p2.txt", "./sub/../p1.txt")), dirs=["sub"]),
    fault("a control that is a link to a patient", twice(b"p2.txt (patient 2 under '::patient pool')",
                                                         b"c-link.txt (control 1 under '::control pool')", True),
          analysis=analysis(controls=("c-link.txt",)), links={"c-link.txt": "p2.txt"}),
    # --- annotation positions out of order: refused as a map position going back is ---
    row("annotation: a position going back within a chromosome",
        files={"annot.txt": ANNOTATION.replace(b"1\t550000\t0.6\trs4\t1.4\n", b"1\t350000\t0.6\trs4\t1.4\n")},
        has=[b"ERROR: Position order error.  The nucleotide positions of adjacent SNPs are inversed between "
             b"SNP 2 and 3: 400000\t350000\nERROR: Genetic Map value error  ",
             b"\nNumber of SNPs read\t\t75\n  Valid SNPs\t\t74\n"]),
    # --- genotype files without a call: a warning in the console, the run record and the report ---
    row("genotype files: an empty one and one of junk",
        analysis=analysis(controls=("c1.txt", "junk.txt")),
        files={"p3.txt": b"", "junk.txt": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\n"},
        has=[no_call(b"patient", b"p3.txt", 3), no_call(b"control", b"junk.txt", 2)],
        check=warnings_reach_record_and_report(no_call(b"patient", b"p3.txt", 3),
                                               no_call(b"control", b"junk.txt", 2))),
    # --- gene tables beyond their limits ---
    fault("gene table: a BED start of 2^63-1", b"ERROR: Gene table genes.bed, line 2: " + BEYOND + b"\n",
          args=["--cutoff", "2", "--genes", "genes.bed"],
          files={"genes.bed": b"chr1\t100\t200\tA\nchr1\t9223372036854775807\t9223372036854775807\tB\n"}),
    fault("gene table: a GTF end beyond 2^31", b"ERROR: Gene table genes.gtf, line 1: " + BEYOND + b"\n",
          args=["--cutoff", "2", "--genes", "genes.gtf"],
          files={"genes.gtf": b"1\tsrc\tgene\t100\t2147483648\t.\t+\t.\tgene_id \"G1\";\n"}),
    fault("gene table: a gzipped name of 300 characters",
          b"ERROR: Gene table genes.bed.gz, line 1: the gene name is longer than 255 characters\n",
          args=["--cutoff", "2", "--genes", "genes.bed.gz"],
          files={"genes.bed.gz": gzip.compress(b"chr1\t100\t200\t" + b"N" * 300 + b"\n")}),
    fault("gene table: a gzipped line of 2 MB",
          b"ERROR: Gene table genes.gff3.gz, line 2: the line is longer than 1048576 characters\n",
          args=["--cutoff", "2", "--genes", "genes.gff3.gz"],
          files={"genes.gff3.gz": gzip.compress(b"##gff-version 3\n1\tsrc\tgene\t100\t200\t.\t+\t.\tName=A;Note=" +
                                                b"x" * (2 << 20) + b"\n")}),
]


def listing(root):
    names = []
    for d, dirs, files in os.walk(root):
        for x in dirs:
            names.append(os.path.relpath(os.path.join(d, x), root) + "/")
        for x in files:
            names.append(os.path.relpath(os.path.join(d, x), root))
    return sorted(names)


NOBODY = 65534


def unprivileged(nproc):
    """A child that runs as nobody with at most `nproc` processes and threads of that user."""
    def start():
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
        resource.setrlimit(resource.RLIMIT_NPROC, (nproc, nproc))
    return start


def run_row(binary, r):
    """The problems of one row, or None when it cannot run here."""
    if r.get("nproc") and os.geteuid() != 0:
        return None  # the limit needs a user of its own, that only root can switch to
    work = tempfile.mkdtemp(prefix="trevasc-safe-")
    try:
        files = dict(FILES)
        files.update(r.get("files", {}))
        files["analysis.txt"] = r.get("analysis", analysis())
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        os.makedirs(os.path.join(work, "out"))
        for d in r.get("dirs", []):
            os.makedirs(os.path.join(work, d))
        for link, target in r.get("links", {}).items():
            os.symlink(target, os.path.join(work, link))
        if r.get("nproc"):
            for d, dirs, names in os.walk(work):
                os.chmod(d, 0o777)
                for n in names:
                    os.chmod(os.path.join(d, n), 0o666)
        argv = [binary] + r["args"] + ["analysis.txt"]
        master = None
        try:
            if r.get("tty"):
                master, slave = pty.openpty()
                p = subprocess.Popen(argv, cwd=work, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                os.close(slave)
                out, err = p.communicate(timeout=10)
            else:
                p = subprocess.Popen(argv, cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE,
                                     preexec_fn=unprivileged(r["nproc"]) if r.get("nproc") else None)
                out, err = p.communicate(input=r.get("stdin", b""), timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            return ["no answer within the time limit"]
        finally:
            if master is not None:
                os.close(master)
        problems = []
        if p.returncode < 0:
            problems.append(f"killed by signal {-p.returncode}")
        elif p.returncode != r["status"]:
            problems.append(f"status {p.returncode}, expected {r['status']}")
        problems += summary_problems("trevasc", "analysis.txt", p.returncode, out, os.path.join(work, "out"), "out")
        tail = r.get("tail", DONE)
        if r.get("whole") and err != tail:
            problems.append("stderr is:\n" + err[-600:].decode("latin-1") + "\n--- expected:\n" + tail.decode("latin-1"))
        elif not err.endswith(tail):
            problems.append("stderr ends with:\n" + err[-600:].decode("latin-1") + "\n--- expected end:\n" +
                            tail.decode("latin-1"))
        for text in r.get("has", []):
            if text not in err:
                problems.append("stderr lacks: " + text[:600].decode("latin-1"))
        if r.get("one_error") and err.count(b"ERROR: ") != 1:
            problems.append("more than one error line: " + err[-600:].decode("latin-1"))
        have = listing(os.path.join(work, "out"))
        if "out" in r and have != sorted(r["out"]):
            problems.append(f"output folder holds {have}, expected {sorted(r['out'])}")
        for name in r.get("present", []):
            if name not in have:
                problems.append(f"output folder lacks {name}")
        for name in r.get("absent", []):
            if name in have:
                problems.append(f"output folder holds {name}")
        if r.get("check") and not problems:
            problems += r["check"](work)
        return problems
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("-k", help="run only the rows whose name contains this text")
    args = ap.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), "trevasc")
    check = Checks()
    ran = 0
    for r in ROWS:
        if args.k and args.k not in r["name"]:
            continue
        problems = run_row(binary, r)
        if problems is None:
            print(f"SKIP: {r['name']}: needs to switch to an unprivileged user (run as root)")
            continue
        ran += 1
        check(not problems, r["name"] + "".join("\n    " + p for p in (problems or [])))
    if ran == 0:
        print("every row was skipped")
        return 77
    check.finish("safe_runs_inputs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
