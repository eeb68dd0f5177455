"""What the end-to-end scripts share: a case's inputs copied into a work folder, and a run of
one program there.  A module, not a test (ctest runs no script whose name begins with '_')."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases")
# The entries of a case folder that are no input of its run.
NOT_INPUTS = ("expected", "cmd", "stdin", "README.md")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def case_stdin(case_dir):
    """The case's standard input; empty without a stdin file."""
    path = os.path.join(case_dir, "stdin")
    return read(path) if os.path.exists(path) else b""


def copy_inputs(case_dir, work):
    """Copies the inputs of the case into work and prepares the output folder as run_case.py
    does: the case's setup.sh, run in work and then removed, or else an empty folder 'out'."""
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(case_dir):
        if name in NOT_INPUTS:
            continue
        full = os.path.join(case_dir, name)
        (shutil.copytree if os.path.isdir(full) else shutil.copy)(full, os.path.join(work, name))
    if os.path.exists(os.path.join(work, "setup.sh")):
        subprocess.run(["bash", os.path.join(case_dir, "setup.sh")], cwd=work, check=True)
        os.remove(os.path.join(work, "setup.sh"))
    else:
        os.makedirs(os.path.join(work, "out"), exist_ok=True)


def mask_report(data):
    """report.html with what differs between runs of the same inputs masked, as the case runner
    masks it: the version in its header, the date of the run, the folder of the program in its
    command line."""
    data = re.sub(rb"(<header><h1>[^<]*</h1><p>[^ <\xc2]+) [^ <\xc2]+ \xc2\xb7", b"\\1 <version> \xc2\xb7", data)
    data = re.sub(rb'(<p class="facts" id="run-facts">run )[^ <\xc2]+', rb"\1<date>", data)
    return re.sub(rb"<code>[^ <]*/([^ /<]+)", rb"<code>\1", data)


def run(bin_dir, argv, work, stdin=b""):
    """Runs the program argv[0] of the build folder with the arguments argv[1:] in work;
    returns its exit status, standard output and standard error."""
    p = subprocess.run([os.path.join(bin_dir, argv[0])] + argv[1:], cwd=work, input=stdin,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout, p.stderr


def run_trevasc_case(bin_dir, case_dir, args, prefix):
    """A new work folder holding the case's inputs, and trevasc run there with `args` before the
    analysis file: returns the folder, the exit status and standard error."""
    work = tempfile.mkdtemp(prefix=prefix)
    copy_inputs(case_dir, work)
    status, _, err = run(bin_dir, ["trevasc"] + args + ["analysis.txt"], work, case_stdin(case_dir))
    return work, status, err


def record_settings(work):
    """The settings of the run record that a run in work wrote into its folder 'out'."""
    with open(os.path.join(work, "out", "trevasc_run.json")) as f:
        return json.load(f)["settings"]


class Checks:
    """The checks of one script: check(condition, message) prints a failed one; finish(name) ends
    the script with the number of failures, or says that all passed."""

    def __init__(self):
        self.failed = []

    def __call__(self, condition, message):
        if not condition:
            self.failed.append(message)
            print("FAIL:", message)

    def finish(self, name):
        if self.failed:
            sys.exit(f"{len(self.failed)} check(s) failed")
        print(f"{name}: all checks passed")


def check_as_case_expects(check, case_dir, work, status, err, names, what):
    """A run in work ended as the case's expected folder says: status 0, its standard error, and
    each of the output files `names` byte for byte."""
    expected = os.path.join(case_dir, "expected")
    check(status == 0, f"{what}: status 0")
    check(err == read(os.path.join(expected, "stderr")), f"{what}: the case's standard error")
    for name in names:
        check(read(os.path.join(work, "out", name)) == read(os.path.join(expected, "out", name)), f"{what}: {name}")


def summary_problems(program, analysis, status, stdout, out_dir, shown_dir):
    """What is wrong with the closing summary of a run of `program` ("trevasc" or "pellun") on
    `analysis`: after a finished run (status 0) standard output holds the summary, from the line
    "PROGRAM: finished ANALYSIS" to the line naming the log, every line "key: value", and the log
    in out_dir (named shown_dir by the run) ends with the same text; after a failed run standard
    output is empty.  A list of problems, empty when all is well."""
    if status != 0:
        return [] if not stdout else ["standard output after a failed run: " + stdout[:200].decode("latin-1")]
    problems = []
    log_name = program + ".log"
    first = f"{program}: finished {analysis}\n".encode()
    last = f"log: {shown_dir}/{log_name}\n".encode()
    if not stdout.startswith(first) or not stdout.endswith(last):
        problems.append("standard output is not the summary: " + stdout[:200].decode("latin-1"))
    if any(b": " not in line for line in stdout.splitlines()):
        problems.append("a line of the summary is not 'key: value'")
    log = os.path.join(out_dir, log_name)
    if not os.path.isfile(log) or not read(log).endswith(stdout):
        problems.append(f"{log_name} does not end with the summary")
    return problems
