#!/usr/bin/env python3
"""The command line of trevasc and pellun, end to end: one table of cases.

Every case runs a real binary in a fresh work folder holding the acceptance
inputs (tests/data/accept, in a folder named "in put") and the analysis file of
one acceptance case, and compares its status, standard output, standard error
and output folder byte for byte.

The expected bytes come from three places:
- literal texts in the table (error lines, the final line of a quiet run);
- the hand-checked expected folders of the acceptance cases accept_controls,
  accept_dialogue and accept_pellun (standard-input runs), changed only as the
  options say: with --cutoff the cutoff prompt is not printed, with --select
  each answer follows its prompt as if typed and no prompt follows the last
  one, --output-dir names another folder;
- the help texts in tests/data/cli, checked by hand, and the version and build
  that the build wrote into generated/buildInfo.h.

A run with options that the acceptance goldens do not cover (a dialogue
answered on standard input with the same answers) is compared with that
standard-input run instead.

A finished run prints the goldens' summary on standard output (naming the
folder it wrote), and its log (trevasc.log, pellun.log) holds its standard
error followed by that summary; a quiet run's log holds what the same run
without --quiet prints, and its summary is the same.

Usage: cli_command_line.py --bin-dir BUILD_DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
CASES = os.path.join(TESTS, "e2e", "cases")
DATA = os.path.join(TESTS, "data")

CUTOFF_PROMPT = b"Input RHS cutoff in cM:  "
SELECTION_PROMPT = (b"\nInput the numbers for the subjects among whom you wish to obtain the RHSs "
                    b"(just hit return to exit) ")
# Files that record how and when the run was made: they differ between two
# runs with the same results.
RECORDS = {"trevasc_run.json", "report.html"}
# The logs: checked against the run's own console text (see above), not the golden's.
LOGS = {"trevasc.log", "pellun.log"}

# The valid answers of the accept_dialogue golden, in its order; its refused
# answers ("9", "abc") write nothing.
DIALOGUE = ["1 2", "2,3,4", "1-2-3-4", "5 1", "1 2 3 4 5", "3"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def folder(root):
    """Every file under root, by relative name."""
    files = {}
    if os.path.isdir(root):
        for d, _, names in os.walk(root):
            for n in names:
                full = os.path.join(d, n)
                files[os.path.relpath(full, root)] = read(full)
    return files


def golden(case):
    """The case's standard error and expected output files, less the record and the report: they
    hold the command line and the settings, which differ from the case's run here (the case itself
    compares them)."""
    exp = os.path.join(CASES, case, "expected")
    files = {n: b for n, b in folder(os.path.join(exp, "out")).items() if n not in RECORDS | LOGS}
    return read(os.path.join(exp, "stderr")), files


def golden_summary(case, out_dir="out"):
    """The case's standard output, the summary, as a run writing into out_dir prints it."""
    return read(os.path.join(CASES, case, "expected", "stdout")).replace(b"out/", out_dir.encode() + b"/")


def without_cutoff_prompt(err):
    assert err.count(CUTOFF_PROMPT) == 1
    return err.replace(CUTOFF_PROMPT, b"")


def with_answers(err, answers):
    """The standard error of a dialogue answered with `answers` and then an
    empty line, as the --select run shows it: each answer after its prompt,
    no prompt after the last answer."""
    pieces = err.split(SELECTION_PROMPT)
    assert len(pieces) == len(answers) + 2, (len(pieces), len(answers))
    out = pieces[0]
    for answer, piece in zip(answers, pieces[1:-1]):
        out += SELECTION_PROMPT + answer.encode() + piece
    return out + pieces[-1]


def selection_files(out):
    """The pool's own results: without the files of the dialogue's selections."""
    return {n: b for n, b in out.items()
            if not n.startswith("QZ_RHSsSharedBy") and not re.match(r"Probability_GeneIsInRegionFor\d", n)}


class Work:
    """A fresh work folder with the inputs and the analysis file of one acceptance case."""

    def __init__(self, bin_dir, case):
        self.bin_dir = bin_dir
        self.dir = tempfile.mkdtemp(prefix="trevasc-cli-")
        accept = os.path.join(DATA, "accept")
        os.makedirs(os.path.join(self.dir, "in put"))
        for entry in ("annotation.txt", "genotypes", "areas"):
            src = os.path.join(accept, entry)
            dst = os.path.join(self.dir, "in put", entry)
            (shutil.copytree if os.path.isdir(src) else shutil.copy)(src, dst)
        shutil.copy(os.path.join(CASES, case, "analysis.txt"), self.dir)
        os.makedirs(os.path.join(self.dir, "out"))
        os.makedirs(os.path.join(self.dir, "res"))

    def run(self, prog, args, stdin):
        r = subprocess.run([os.path.join(self.bin_dir, prog)] + args, cwd=self.dir,
                           input=stdin if stdin is not None else None,
                           stdin=subprocess.DEVNULL if stdin is None else None,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        return r.returncode, r.stdout, r.stderr

    def out(self, name="out"):
        return folder(os.path.join(self.dir, name))

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def build_facts(bin_dir):
    header = read(os.path.join(bin_dir, "generated", "buildInfo.h")).decode()
    version = re.search(r'#define TREVASC_VERSION "([^"]*)"', header).group(1)
    build = re.search(r'#define TREVASC_BUILD "([^"]*)"', header).group(1)
    return version, build


def prefix_until_cutoff(case):
    """What a run prints before the cutoff prompt: the analysis file's settings."""
    err, _ = golden(case)
    return err[:err.index(CUTOFF_PROMPT)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    bin_dir = os.path.abspath(ap.parse_args().bin_dir)
    version, build = build_facts(bin_dir)
    help_trevasc = read(os.path.join(DATA, "cli", "trevasc_help.txt"))
    help_pellun = read(os.path.join(DATA, "cli", "pellun_help.txt"))
    controls_err, controls_out = golden("accept_controls")
    dialogue_err, dialogue_out = golden("accept_dialogue")
    pellun_err, pellun_out = golden("accept_pellun")
    usage_trevasc = b"ERROR: Analysis file not found\nUsage: TrevascProg analysisfile\n"
    usage_pellun = b"ERROR: Analysis file not found\nUsage: PellunProg analysisfile\n"
    # Standard input that a run with --cutoff must not read.
    ignored = b"9\n1 2\n"

    def error(line):
        return dict(status=1, stderr=line.encode(), out={})

    controls_summary = golden_summary("accept_controls")
    dialogue_summary = golden_summary("accept_dialogue")
    pellun_summary = golden_summary("accept_pellun")

    def runs_like(err, out):
        return dict(status=0, stderr=err, out=out, stdout=controls_summary)

    # Each case: program, arguments, fixture, standard input (None: /dev/null)
    # and what is expected: status, stdout (default empty), stderr, out (the
    # output folder "out", or another folder with out_dir; {} = nothing
    # written), or same_as (a standard-input run whose outputs it must equal).
    table = [
        # Help and version: standard output, status 0, nothing read or written.
        ("trevasc", ["--help"], "accept_controls", None, dict(status=0, stdout=help_trevasc, stderr=b"", out={})),
        ("trevasc", ["-h"], "accept_controls", None, dict(status=0, stdout=help_trevasc, stderr=b"", out={})),
        ("trevasc", ["analysis.txt", "--cutoff", "4", "--help"], "accept_controls", None,
         dict(status=0, stdout=help_trevasc, stderr=b"", out={})),
        ("pellun", ["--help"], "accept_pellun", None, dict(status=0, stdout=help_pellun, stderr=b"", out={})),
        ("trevasc", ["--version"], "accept_controls", None,
         dict(status=0, stdout=f"trevasc {version}\nbuild: {build}\n".encode(), stderr=b"", out={})),
        ("pellun", ["analysis.txt", "--version"], "accept_pellun", None,
         dict(status=0, stdout=f"pellun {version}\nbuild: {build}\n".encode(), stderr=b"", out={})),

        # Faulty arguments: one line, status 1, nothing written, nothing read.
        ("trevasc", ["--cutof", "4", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: Unknown option '--cutof'; see 'trevasc --help'\n")),
        ("trevasc", ["analysis.txt", "-q"], "accept_controls", ignored,
         error("ERROR: Unknown option '-q'; see 'trevasc --help'\n")),
        ("pellun", ["analysis.txt", "--bogus=1"], "accept_pellun", None,
         error("ERROR: Unknown option '--bogus=1'; see 'pellun --help'\n")),
        ("trevasc", ["analysis.txt", "--cutoff"], "accept_controls", ignored,
         error("ERROR: Option '--cutoff' needs a value; see 'trevasc --help'\n")),
        ("trevasc", ["--output-dir=", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: Option '--output-dir' needs a value; see 'trevasc --help'\n")),
        ("trevasc", ["--quiet=yes", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: Option '--quiet' takes no value; see 'trevasc --help'\n")),
        ("trevasc", ["--cutoff", "four", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --cutoff 'four' is not a finite number of cM\n")),
        ("trevasc", ["analysis.txt", "--cutoff=4cM"], "accept_controls", ignored,
         error("ERROR: --cutoff '4cM' is not a finite number of cM\n")),
        ("trevasc", ["--cutoff", "nan", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --cutoff 'nan' is not a finite number of cM\n")),
        ("trevasc", ["--cutoff", "1e999", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --cutoff '1e999' is not a finite number of cM\n")),
        ("trevasc", ["--cutoff", "--quiet", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --cutoff '--quiet' is not a finite number of cM\n")),
        ("trevasc", ["--min-snps", "0", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --min-snps '0' is not a whole number of at least 1\n")),
        ("trevasc", ["--min-kb", "-1", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --min-kb '-1' is not a finite number of at least 0\n")),
        ("pellun", ["--threads", "many", "analysis.txt"], "accept_pellun", None,
         error("ERROR: --threads 'many' is not a whole number of at least 1\n")),
        ("trevasc", ["--select", "all", "--cutoff", "4", "analysis.txt"], "accept_dialogue", ignored,
         error("ERROR: --select 'all' names no patient number\n")),
        ("pellun", ["--cutoff", "2", "analysis.txt"], "accept_pellun", None,
         error("ERROR: Option '--cutoff' does not apply to pellun (its cutoffs are fixed); see 'pellun --help'\n")),
        ("pellun", ["analysis.txt", "--select", "1"], "accept_pellun", None,
         error("ERROR: Option '--select' does not apply to pellun (it has no selections dialogue); "
               "see 'pellun --help'\n")),
        ("pellun", ["analysis.txt", "--genes=genes.bed"], "accept_pellun", None,
         error("ERROR: Option '--genes' does not apply to pellun (it writes no gene table); see 'pellun --help'\n")),
        ("pellun", ["--variants", "calls.vcf", "analysis.txt"], "accept_pellun", None,
         error("ERROR: Option '--variants' does not apply to pellun (it lists no candidate regions); "
               "see 'pellun --help'\n")),
        ("pellun", ["--build=GRCh38", "analysis.txt"], "accept_pellun", None,
         error("ERROR: Option '--build' does not apply to pellun (it writes no gene table); see 'pellun --help'\n")),
        ("trevasc", ["--gene-types", " , ", "--cutoff", "4", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --gene-types ' , ' names no gene type\n")),
        ("trevasc", ["--af-tag", "AF;x", "--cutoff", "4", "analysis.txt"], "accept_controls", ignored,
         error("ERROR: --af-tag 'AF;x' is not an INFO field name (letters, digits, '_' and '.')\n")),

        # No analysis file, or more than one: the classic usage message.
        ("trevasc", [], "accept_controls", ignored, dict(status=1, stderr=usage_trevasc, out={})),
        ("trevasc", ["--cutoff", "4"], "accept_controls", ignored, dict(status=1, stderr=usage_trevasc, out={})),
        ("trevasc", ["analysis.txt", "analysis.txt"], "accept_controls", ignored,
         dict(status=1, stderr=usage_trevasc, out={})),
        ("trevasc", ["--", "--help"], "accept_controls", ignored,
         dict(status=1, stderr=usage_trevasc + b"--help: No such file or directory\n", out={})),
        ("pellun", ["--quiet"], "accept_pellun", None, dict(status=1, stderr=usage_pellun, out={})),

        # Selections that the pool cannot answer: refused once the pool is
        # known, before anything is written.
        ("trevasc", ["--cutoff", "4", "--select", "1 2", "--select", "2 9", "analysis.txt"], "accept_dialogue",
         ignored,
         dict(status=1, stderr=prefix_until_cutoff("accept_dialogue")
              + b"ERROR: --select '2 9': the patients are numbered 1 to 5\n", out={})),
        ("trevasc", ["--select", "0", "analysis.txt"], "accept_dialogue", ignored,
         dict(status=1, stderr=prefix_until_cutoff("accept_dialogue")
              + b"ERROR: --select '0': the patients are numbered 1 to 5\n", out={})),
        ("trevasc", ["--cutoff", "4", "--select", "1", "analysis.txt"], "accept_controls", ignored,
         dict(status=1, stderr=prefix_until_cutoff("accept_controls")
              + b"ERROR: --select applies only to a run without a control pool\n", out={})),

        # --cutoff: the standard-input run without its prompt, in any order,
        # standard input untouched.
        ("trevasc", ["--cutoff", "4", "analysis.txt"], "accept_controls", ignored,
         runs_like(without_cutoff_prompt(controls_err), controls_out)),
        ("trevasc", ["analysis.txt", "--cutoff=4"], "accept_controls", None,
         runs_like(without_cutoff_prompt(controls_err), controls_out)),
        ("trevasc", ["--cutoff", "4.0", "--", "analysis.txt"], "accept_controls", ignored,
         runs_like(without_cutoff_prompt(controls_err), controls_out)),
        # The last of two values counts.
        ("trevasc", ["--cutoff", "1", "analysis.txt", "--cutoff", "+4"], "accept_controls", ignored,
         runs_like(without_cutoff_prompt(controls_err), controls_out)),

        # --select: the dialogue's files; each answer after its prompt.
        ("trevasc", ["--cutoff", "4"] + sum((["--select", a] for a in DIALOGUE), []) + ["analysis.txt"],
         "accept_dialogue", ignored,
         dict(status=0, same_as=("4\n" + "\n".join(DIALOGUE) + "\n\n", "answers"), out=dialogue_out,
              stdout=dialogue_summary)),
        # Without --cutoff the cutoff is still asked for on standard input.
        ("trevasc", ["analysis.txt", "--select", "3", "--select=2,3,4"], "accept_dialogue", b"  4 cM\n",
         dict(status=0, same_as=("  4 cM\n3\n2,3,4\n\n", "answers, prompt"), stdout=dialogue_summary)),
        # --cutoff without --select: the dialogue is skipped.
        ("trevasc", ["--cutoff", "4", "analysis.txt"], "accept_dialogue", ignored,
         dict(status=0, same_as=("4\n\n", "answers"), out=selection_files(dialogue_out), stdout=dialogue_summary)),

        # --output-dir stands in for the analysis file's folder.
        ("trevasc", ["--output-dir", "res/", "--cutoff", "4", "analysis.txt"], "accept_controls", ignored,
         dict(status=0, out_dir="res", out=controls_out, stdout=golden_summary("accept_controls", "res"),
              stderr=without_cutoff_prompt(controls_err).replace(b"Output directory:\tout\n",
                                                                 b"Output directory:\tres\n")
                                                        .replace(b"\nWriting out/", b"\nWriting res/"))),
        ("pellun", ["analysis.txt", "--output-dir", "res"], "accept_pellun", None,
         dict(status=0, out_dir="res", out=pellun_out, stdout=golden_summary("accept_pellun", "res"),
              stderr=pellun_err.replace(b"Output directory:\tout\n", b"Output directory:\tres\n"))),
        ("trevasc", ["--output-dir", "missing", "--cutoff", "4", "analysis.txt"], "accept_controls", ignored,
         dict(status=1, out={}, stderr=prefix_until_cutoff("accept_controls").replace(
             b"Output directory:\tout\nSusected genotyping error rate:\t0.020\n", b"")
             + b"ERROR: Output directory does not exist.\nmissing: No such file or directory\n")),

        # --quiet: only warnings, errors and the final line; no standard input at all.
        ("trevasc", ["--cutoff", "4", "--quiet", "analysis.txt"], "accept_controls", None,
         dict(status=0, stderr=b"Completed!\n", out=controls_out, stdout=controls_summary)),
        ("trevasc", ["--quiet", "analysis.txt", "--cutoff", "4", "--select", "1 2", "--select", "3"],
         "accept_dialogue", None,
         dict(status=0, stderr=b"Completed!\n", stdout=dialogue_summary,
              out=dict(selection_files(dialogue_out),
                       **{n: b for n, b in dialogue_out.items() if n.endswith(("002_st001_st002.ps",
                          "002_st001_st002.txt", "001_st003.ps", "001_st003.txt"))}))),
        ("pellun", ["--quiet", "analysis.txt"], "accept_pellun", None,
         dict(status=0, stderr=b"Completed!\n", out=pellun_out, stdout=pellun_summary)),
        ("trevasc", ["--quiet", "--cutoff", "4", "--output-dir", "missing", "analysis.txt"], "accept_controls",
         None, error("ERROR: Output directory does not exist.\nmissing: No such file or directory\n")),
        ("trevasc", ["--quiet", "analysis.txt", "--cutoff", "4"], "accept_controls", None,
         dict(status=0, append_annotation=b"1\t999999999\t0.5\n",
              stderr=b"ERROR: Field number error.  The line of SNP 490 has 3 fields instead of five.\n"
                     b"ERROR: Genetic Map value error  \nCompleted!\n", out=controls_out, stdout=controls_summary)),
    ]

    failures = 0
    for prog, args, case, stdin, want in table:
        label = " ".join([prog] + [a if a and " " not in a else repr(a) for a in args]) + f"  ({case})"
        work = Work(bin_dir, case)
        problems = []
        try:
            if "append_annotation" in want:
                with open(os.path.join(work.dir, "in put", "annotation.txt"), "ab") as f:
                    f.write(want["append_annotation"])
            status, out, err = work.run(prog, args, stdin)
            files = work.out(want.get("out_dir", "out"))
            if "same_as" in want:
                answers_text, how = want["same_as"]
                ref = Work(bin_dir, case)
                try:
                    ref_status, _, ref_err = ref.run(prog, ["analysis.txt"], answers_text.encode())
                    ref_files = ref.out()
                finally:
                    ref.close()
                if ref_status != 0:
                    problems.append(f"the standard-input run ended with status {ref_status}")
                answers = answers_text.split("\n")[1:-2]
                expected_err = with_answers(ref_err, answers)
                if "prompt" not in how:
                    expected_err = without_cutoff_prompt(expected_err)
                want = dict(want, stderr=expected_err)
                for n in sorted(set(ref_files) | set(files)):
                    if n in RECORDS | LOGS:
                        continue
                    if ref_files.get(n) != files.get(n):
                        problems.append(f"{n} differs from the standard-input run's")
            log = files.get(prog + ".log")
            ran = status == 0 and want.get("out") != {}  # not the help or the version
            if ran and "--quiet" in args:
                # The log of a quiet run: what the same run without --quiet prints.
                loud = Work(bin_dir, case)
                try:
                    if "append_annotation" in want:
                        with open(os.path.join(loud.dir, "in put", "annotation.txt"), "ab") as f:
                            f.write(want["append_annotation"])
                    _, loud_out, loud_err = loud.run(prog, [a for a in args if a != "--quiet"], stdin)
                finally:
                    loud.close()
                if log != loud_err + loud_out:
                    problems.append(f"{prog}.log is not what the run without --quiet prints")
            elif ran and log != err + out:
                problems.append(f"{prog}.log is not the run's standard error and summary")
            if status != want["status"]:
                problems.append(f"status {status}, expected {want['status']}")
            if out != want.get("stdout", b""):
                problems.append(f"standard output differs:\n{out[:400]!r}")
            if err != want["stderr"]:
                i = next((k for k in range(min(len(err), len(want["stderr"]))) if err[k] != want["stderr"][k]),
                         min(len(err), len(want["stderr"])))
                problems.append(f"standard error differs at byte {i}: got {err[max(0, i - 80):i + 80]!r}, "
                                f"expected {want['stderr'][max(0, i - 80):i + 80]!r}")
            if "out" in want:
                expected = want["out"]
                if not expected:
                    written = {n for n in files if n not in RECORDS | LOGS}
                    if written:
                        problems.append(f"files written: {sorted(written)[:5]}")
                    for other in ("out", "res"):
                        if other != want.get("out_dir", "out") and work.out(other):
                            problems.append(f"files written into {other}/")
                else:
                    for n, b in expected.items():
                        if files.get(n) != b:
                            problems.append(f"{n} {'differs' if n in files else 'is missing'}")
                    # Files beyond the golden's may only be new result files.
                    extra = {n for n in set(files) - set(expected) if n.startswith(("QZ_", "Probability_", "temp"))}
                    if extra:
                        problems.append(f"unexpected files: {sorted(extra)[:5]}")
        finally:
            work.close()
        if problems:
            failures += 1
            print(f"FAIL {label}")
            for p in problems:
                print(f"    {p}")
        else:
            print(f"ok   {label}")
    print(f"{len(table) - failures} of {len(table)} command lines as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
