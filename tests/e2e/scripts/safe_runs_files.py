#!/usr/bin/env python3
"""A run never harms what it does not own, keeps finished results until it is sure, and cleans
up after itself: one table of probes, each a real run of trevasc or pellun on the small cohorts
of the cases accept_controls (4 patients, 3 controls), accept_dialogue (5 patients, selection
dialogue) and accept_pellun.

  links     a symbolic or hard link planted in the output folder under a name the run writes
            (temporary, part, result, record and journal names) is replaced, never written
            through: the file it points at is unchanged and the folder ends as a clean run's;
            in a shared sticky folder the same holds for a root run over links of another
            user, and a run of an unprivileged user over a root's links fails with one line
  rerun     a rerun that fails on an option, a label or an input leaves the folder of the
            finished run byte for byte as it was
  lock      a second run into a folder in use fails at once with one line, touching nothing
  record    a record or journal that is a pipe, a link to /dev/zero or 100 MB is not read (a
            warning, no hang); a name holding a line end removes no file of the user's; a
            folder under the record's or journal's name ends the run up front
  signals   SIGINT, SIGTERM and SIGHUP: no temporary file is left, the journal notes the
            interruption, the log keeps the console text with the interruption's line, the
            process ends by the signal, and the next run leaves what a clean run leaves
  journal   a journal that cannot be written ends the run with its path and reason

The unprivileged rows run as 'nobody' through setpriv when the tests run as root; otherwise
they are reported as skipped (the rest still runs).
"""
import argparse
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _casework import CASES, Checks, case_stdin, copy_inputs, mask_report  # noqa: E402

TIMEOUT = 60
NOBODY = 65534


def snapshot(folder, mask_dates=True):
    """Every entry of the folder: a file's bytes (the record's date and command line, the report's date
    and the log's lines about an earlier run masked), a link's target."""
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        st = os.lstat(path)
        if stat.S_ISLNK(st.st_mode):
            out[name] = ("link", os.readlink(path))
        elif stat.S_ISDIR(st.st_mode):
            out[name] = ("folder",)
        elif stat.S_ISREG(st.st_mode):
            with open(path, "rb") as f:
                data = f.read()
            if mask_dates and name == "report.html":
                data = mask_report(data)
            if mask_dates and name == "trevasc_run.json":
                data = re.sub(rb'"date": "[^"]*"', b'"date": ""', data)
                data = re.sub(rb'"command_line": \[[^\]]*\]', b'"command_line": []', data)
            if mask_dates and name.endswith(".log"):
                # The lines about what an earlier run left, the only ones of a log that tell the folder's past.
                data = re.sub(rb"(?m)^(Removed \d+ files? of an earlier run from .*|WARNING: \S+ is not read: .*)\n", b"", data)
            out[name] = (data, st.st_nlink)
        else:
            out[name] = ("other",)
    return out


def describe(want, have):
    missing = sorted(set(want) - set(have))
    extra = sorted(set(have) - set(want))
    differ = sorted(n for n in set(want) & set(have) if want[n] != have[n])
    return f"missing {missing[:4]}, extra {extra[:4]}, different {differ[:4]}"


class Bench:
    """Work folders with a case's inputs and the clean runs to compare with."""

    def __init__(self, bin_dir, root):
        self.bin_dir = bin_dir
        self.root = root
        self.clean = {}

    def work(self, case):
        work = tempfile.mkdtemp(prefix=case + "-", dir=self.root)
        os.chmod(work, 0o755)
        copy_inputs(os.path.join(CASES, case), work)
        for top, dirs, files in os.walk(work):
            for d in dirs:
                os.chmod(os.path.join(top, d), 0o755)
            for f in files:
                os.chmod(os.path.join(top, f), 0o644)
        return work

    def run(self, program, args, work, stdin=b"", user=None, preexec=None, timeout=TIMEOUT):
        argv = [os.path.join(self.bin_dir, program)] + list(args)
        if user is not None:
            argv = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + argv
        try:
            return subprocess.run(argv, cwd=work, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=timeout, preexec_fn=preexec)
        except subprocess.TimeoutExpired as e:
            # A hang is a failure of its row, not of the script.
            return subprocess.CompletedProcess(argv, None, e.stdout or b"", (e.stderr or b"") + b"(timed out)")

    def clean_folder(self, key, program, case, args, stdin):
        if key not in self.clean:
            work = self.work(case)
            r = self.run(program, args, work, stdin)
            assert r.returncode == 0, r.stderr[-300:]
            self.clean[key] = snapshot(os.path.join(work, "out"))
        return self.clean[key]


# The runs the probes start from: program, case, arguments, standard input.
CONTROLS = ("trevasc", "accept_controls", ("--cutoff", "4", "analysis.txt"), b"")
DIALOGUE = ("trevasc", "accept_dialogue", ("analysis.txt",), None)  # the case's own answers
PELLUN = ("pellun", "accept_pellun", ("analysis.txt",), b"")


def stdin_of(config):
    program, case, args, stdin = config
    return case_stdin(os.path.join(CASES, case)) if stdin is None else stdin


# --- links ---------------------------------------------------------------------------------

LINKED_NAMES = {
    CONTROLS: ["____temp____", "tempFile000.txt", "QZ_HomozygosityMapping_Summary_PatientPool.txt",
               "QZ_002_FoldOverlaps_PatientPool_chr001.txt", "report.html", "candidate_regions.tsv",
               "trevasc_run.journal", "trevasc_run.json.part", "trevasc_run.journal.part"],
    PELLUN: ["tempFileRepeat000.txt", "GraphOfErrors.ps", "cutoff_sweep.tsv"],
}


# The old write probe's name: the check of the folder writes no named file any more.
UNWRITTEN_NAMES = ("____temp____",)


def probe_links(bench, check):
    for config, names in LINKED_NAMES.items():
        program, case, args, _ = config
        clean = bench.clean_folder(config, program, case, args, stdin_of(config))
        for name in names:
            for kind in ("symbolic", "hard"):
                work = bench.work(case)
                precious = os.path.join(work, "precious.txt")
                with open(precious, "w") as f:
                    f.write("the user's own file\n")
                planted = os.path.join(work, "out", name)
                (os.symlink if kind == "symbolic" else os.link)(precious, planted)
                r = bench.run(program, args, work, stdin_of(config))
                what = f"{program}, a {kind} link as {name}"
                check(r.returncode == 0, f"{what}: status {r.returncode}: {r.stderr[-200:]!r}")
                with open(precious) as f:
                    check(f.read() == "the user's own file\n", f"{what}: the linked file was written")
                want = dict(clean)
                if name in UNWRITTEN_NAMES:
                    # A name the run no longer writes: the planted entry stays as it was.
                    want[name] = ("link", precious) if kind == "symbolic" else ("the user's own file\n".encode(), 2)
                else:
                    check(os.stat(precious).st_nlink == 1, f"{what}: the hard link was kept")
                have = snapshot(os.path.join(work, "out"))
                check(have == want, f"{what}: folder {describe(want, have)}")


def probe_sticky_folder(bench, check):
    """A shared folder of mode 1777: links of one user, a run of another."""
    if os.geteuid() != 0:
        print("SKIP: sticky-folder rows: they need root to play two users")
        return
    program, case, args, _ = PELLUN

    def shared_folder_and_file(name, mode):
        """A work folder with a folder 'shared' of mode 1777 and a root file of `mode`."""
        work = bench.work(case)
        shared = os.path.join(work, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        path = os.path.join(work, name)
        with open(path, "w") as f:
            f.write("root's own\n")
        os.chmod(path, mode)
        return work, shared, path

    # A root run over a link that 'nobody' planted to a root file of mode 600.
    work, shared, secret = shared_folder_and_file("secret.txt", 0o600)
    r = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "ln", "-s", secret,
                        os.path.join(shared, "tempFileRepeat000.txt")], capture_output=True)
    check(r.returncode == 0, f"nobody cannot plant a link: {r.stderr!r}")
    r = bench.run(program, list(args) + ["--output-dir", "shared"], work)
    check(r.returncode == 0, f"root run over nobody's link: status {r.returncode}: {r.stderr[-200:]!r}")
    with open(secret) as f:
        check(f.read() == "root's own\n", "root run over nobody's link: the linked file was written")
    check(not os.path.lexists(os.path.join(shared, "tempFileRepeat000.txt")),
          "root run over nobody's link: a temporary name was left")

    # A run of 'nobody' over root's link: the link cannot be replaced, so the run fails.
    work, shared, mine = shared_folder_and_file("mine.txt", 0o666)
    os.symlink(mine, os.path.join(shared, "tempFileRepeat000.txt"))
    r = bench.run(program, list(args) + ["--output-dir", "shared"], work, user=NOBODY)
    check(r.returncode == 1 and r.stderr.endswith(
        b"ERROR: Cannot open temporary file.\nshared/tempFileRepeat000.txt: File exists\n"),
        f"nobody's run over root's link: status {r.returncode}, {r.stderr[-160:]!r}")
    with open(mine) as f:
        check(f.read() == "root's own\n", "nobody's run over root's link: the linked file was written")


# --- failing reruns ------------------------------------------------------------------------

def probe_failing_reruns(bench, check):
    rows = [
        ("a gene table that is not there", CONTROLS, ["--genes", "gnes.gtf"],
         b"ERROR: Cannot read the gene table gnes.gtf\n"),
        ("a selection out of range", DIALOGUE, ["--cutoff", "4", "--select", "9"],
         b"ERROR: --select '9': the patients are numbered 1 to 5\n"),
        ("an annotation without chromosomes", CONTROLS, [], b"No chromosome data was found"),
    ]
    for what, config, extra, message in rows:
        program, case, args, _ = config
        work = bench.work(case)
        r = bench.run(program, list(args) if config != DIALOGUE else ["--cutoff", "4", "analysis.txt"], work,
                      stdin_of(config) if config != DIALOGUE else b"")
        check(r.returncode == 0, f"{what}: the first run failed: {r.stderr[-200:]!r}")
        before = snapshot(os.path.join(work, "out"), mask_dates=False)
        stats = {n: os.stat(os.path.join(work, "out", n)).st_mtime_ns for n in before}
        argv = extra + [a for a in args if a not in ("--cutoff", "4")] + ["--cutoff", "4"]
        if what.startswith("an annotation"):
            with open(os.path.join(work, "empty.txt"), "w") as f:
                f.write("# no chromosome here\n")
            text = open(os.path.join(work, "analysis.txt")).read()
            annotation = text.split("::annotation file\n")[1].split("\n")[0]
            with open(os.path.join(work, "analysis.txt"), "w") as f:
                f.write(text.replace(annotation, "empty.txt", 1))
        r = bench.run(program, argv, work, b"")
        check(r.returncode == 1 and message in r.stderr, f"{what}: status {r.returncode}, {r.stderr[-200:]!r}")
        after = snapshot(os.path.join(work, "out"), mask_dates=False)
        check(after == before, f"{what}: the finished results changed: {describe(before, after)}")
        check(all(os.stat(os.path.join(work, "out", n)).st_mtime_ns == t for n, t in stats.items() if n in after),
              f"{what}: a file of the finished run was rewritten")


# --- lock ------------------------------------------------------------------------------------

def probe_lock(bench, check):
    program, case, args, _ = CONTROLS
    work = bench.work(case)
    # The first run waits at the cutoff prompt, holding the folder.
    first = subprocess.Popen([os.path.join(bench.bin_dir, "trevasc"), "analysis.txt"], cwd=work,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        waited = b""
        os.set_blocking(first.stderr.fileno(), False)
        deadline = time.monotonic() + TIMEOUT
        while b"Input RHS cutoff in cM:  " not in waited and time.monotonic() < deadline:
            chunk = first.stderr.read()
            if chunk:
                waited += chunk
            time.sleep(0.01)
        before = snapshot(os.path.join(work, "out"), mask_dates=False)
        for second in (["trevasc", "--cutoff", "4", "analysis.txt"], ["pellun", "analysis.txt"]):
            start = time.monotonic()
            r = bench.run(second[0], second[1:], work)
            took = time.monotonic() - start
            check(r.returncode == 1 and r.stderr.endswith(b"ERROR: Output directory out is in use by another run.\n"),
                  f"{second[0]} beside a run: status {r.returncode}, {r.stderr[-160:]!r}")
            check(took < 10, f"{second[0]} beside a run waited {took:.1f} s")
            after = snapshot(os.path.join(work, "out"), mask_dates=False)
            check(after == before, f"{second[0]} beside a run touched the folder: {describe(before, after)}")
        os.set_blocking(first.stderr.fileno(), True)
        _, rest = first.communicate(b"4\n", timeout=TIMEOUT)
        check(first.returncode == 0 and rest.endswith(b"\nCompleted!\n"), f"the first run: {first.returncode}")
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()


# --- record and journal ----------------------------------------------------------------------

def probe_record_and_journal(bench, check):
    program, case, args, _ = CONTROLS
    clean = bench.clean_folder(CONTROLS, program, case, args, b"")

    def zero_link(out):
        os.symlink("/dev/zero", os.path.join(out, "trevasc_run.json"))

    def large(out):
        with open(os.path.join(out, "trevasc_run.journal"), "wb") as f:
            line = b"QZ_" + b"x" * 60 + b".txt\n"
            f.write(line * (100 * 1024 * 1024 // len(line)))

    rows = [
        ("a journal that is a pipe", lambda out: os.mkfifo(os.path.join(out, "trevasc_run.journal")),
         b"out/trevasc_run.journal is not read: it is not a regular file"),
        ("a record that is a pipe", lambda out: os.mkfifo(os.path.join(out, "trevasc_run.json")),
         b"out/trevasc_run.json is not read: it is not a regular file"),
        ("a record that links to /dev/zero", zero_link, b"out/trevasc_run.json is not read: it is not a regular file"),
        ("a journal of 100 MB", large, b"out/trevasc_run.journal is not read: it is larger than 16 MB"),
    ]
    for what, make, warning in rows:
        work = bench.work(case)
        make(os.path.join(work, "out"))
        start = time.monotonic()
        r = bench.run(program, args, work)
        check(r.returncode == 0 and warning in r.stderr, f"{what}: status {r.returncode}, {r.stderr[-200:]!r}")
        check(time.monotonic() - start < 30, f"{what}: the run took {time.monotonic() - start:.1f} s")
        have = snapshot(os.path.join(work, "out"))
        check(have == clean, f"{what}: folder {describe(clean, have)}")

    # A name with a line end in a record: its halves are not removed.
    work = bench.work(case)
    out = os.path.join(work, "out")
    for name in ("notes.txt", "QZ_a"):
        with open(os.path.join(out, name), "w") as f:
            f.write("the user's own file\n")
    with open(os.path.join(out, "trevasc_run.json"), "w") as f:
        f.write('{"files": ["QZ_a\\nnotes.txt", "notes.txt"]}\n')
    r = bench.run(program, args, work)
    check(r.returncode == 0, f"a name with a line end: status {r.returncode}")
    for name in ("notes.txt", "QZ_a"):
        check(os.path.exists(os.path.join(out, name)), f"a name with a line end: {name} was removed")

    # A folder under the record's or the journal's name ends the run before anything is touched.
    for name in ("trevasc_run.json", "trevasc_run.journal"):
        work = bench.work(case)
        r = bench.run(program, args, work)
        os.mkdir(os.path.join(work, "out", name + ".folder"))
        if name == "trevasc_run.json":
            os.remove(os.path.join(work, "out", name))
        os.rename(os.path.join(work, "out", name + ".folder"), os.path.join(work, "out", name))
        before = snapshot(os.path.join(work, "out"), mask_dates=False)
        r = bench.run(program, args, work)
        want = f"ERROR: Can't output out/{name}: a folder of that name is in the way\n".encode()
        check(r.returncode == 1 and r.stderr.endswith(want), f"a folder as {name}: {r.returncode}, {r.stderr[-160:]!r}")
        after = snapshot(os.path.join(work, "out"), mask_dates=False)
        check(after == before, f"a folder as {name}: the folder changed: {describe(before, after)}")


def probe_unwritable_journal(bench, check):
    program, case, args, _ = CONTROLS
    work = bench.work(case)

    def tiny_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (10, resource.RLIM_INFINITY))

    r = bench.run(program, args, work, preexec=tiny_files)
    check(r.returncode == 1 and r.stderr.endswith(b"ERROR: Cannot write out/trevasc_run.journal: File too large\n"),
          f"an unwritable journal: status {r.returncode}, {r.stderr[-160:]!r}")
    left = os.listdir(os.path.join(work, "out"))
    check(left == [], f"an unwritable journal: the folder holds {left}")


# --- signals ---------------------------------------------------------------------------------

def wait_for(process, text, seen):
    deadline = time.monotonic() + TIMEOUT
    while text not in seen[0] and time.monotonic() < deadline and process.poll() is None:
        chunk = process.stderr.read()
        if chunk:
            seen[0] += chunk
        time.sleep(0.01)
    return text in seen[0]


def probe_signals(bench, check):
    program, case, args, _ = DIALOGUE
    clean = bench.clean_folder(DIALOGUE, program, case, args, stdin_of(DIALOGUE))
    names = {signal.SIGINT: "SIGINT", signal.SIGTERM: "SIGTERM", signal.SIGHUP: "SIGHUP"}
    for number, name in names.items():
        work = bench.work(case)
        out = os.path.join(work, "out")
        # The selection dialogue waits with the temporary files open.
        p = subprocess.Popen([os.path.join(bench.bin_dir, program)] + list(args), cwd=work, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.set_blocking(p.stderr.fileno(), False)
        p.stdin.write(b"4\n")
        p.stdin.flush()
        seen = [b""]
        ready = wait_for(p, b"just hit return to exit) ", seen)
        check(ready, f"{name}: the dialogue was not reached")
        temporaries = [n for n in os.listdir(out) if n.startswith("tempFile")]
        check(temporaries != [], f"{name}: no temporary file while the dialogue waits")
        p.send_signal(number)
        try:
            p.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        os.set_blocking(p.stderr.fileno(), True)
        seen[0] += p.stderr.read()
        p.stdin.close()
        p.stdout.close()
        p.stderr.close()
        check(p.returncode == -number, f"{name}: status {p.returncode}")
        want = f"\nERROR: Interrupted by {name}; {len(temporaries)} temporary files removed.\n".encode()
        check(seen[0].endswith(want), f"{name}: standard error ends {seen[0][-120:]!r}")
        left = sorted(n for n in os.listdir(out) if n.startswith("tempFile") or n.endswith(".part"))
        check(left == [], f"{name}: left {left}")
        journal = os.path.join(out, "trevasc_run.journal")
        check(os.path.exists(journal) and f"# interrupted by signal {number}\n".encode() in open(journal, "rb").read(),
              f"{name}: the journal does not note the interruption")
        # The log is kept, with the console text up to and with the interruption's line.
        log = os.path.join(out, "trevasc.log")
        check(os.path.exists(log) and open(log, "rb").read() == seen[0],
              f"{name}: trevasc.log is not the interrupted run's console text")
        r = bench.run(program, args, work, stdin_of(DIALOGUE))
        have = snapshot(out)
        check(r.returncode == 0 and have == clean, f"{name}: the rerun left {describe(clean, have)}")

    # pellun between its steps: its temporary files go too.
    program, case, args, _ = PELLUN
    work = bench.work(case)
    out = os.path.join(work, "out")
    p = subprocess.Popen([os.path.join(bench.bin_dir, program)] + list(args), cwd=work, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.set_blocking(p.stderr.fileno(), False)
    seen = [b""]
    wait_for(p, b"OutputData02", seen)
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=TIMEOUT)
    os.set_blocking(p.stderr.fileno(), True)
    seen[0] += p.stderr.read()
    p.stdout.close()
    p.stderr.close()
    if p.returncode == 0:
        print("NOTE: pellun ended before its signal; its row proves nothing this time")
    else:
        check(p.returncode == -signal.SIGTERM, f"pellun, SIGTERM: status {p.returncode}")
        left = sorted(n for n in os.listdir(out) if n.startswith("tempFile"))
        check(left == [], f"pellun, SIGTERM: left {left}")
        check(b"ERROR: Interrupted by SIGTERM; " in seen[0], f"pellun, SIGTERM: {seen[0][-120:]!r}")


PROBES = [
    ("links", probe_links),
    ("sticky folder", probe_sticky_folder),
    ("failing reruns", probe_failing_reruns),
    ("lock", probe_lock),
    ("record and journal", probe_record_and_journal),
    ("unwritable journal", probe_unwritable_journal),
    ("signals", probe_signals),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--only", help="run only the probes whose name holds this text")
    args = ap.parse_args()
    checks = Checks()
    root = tempfile.mkdtemp(prefix="safe-runs-")
    os.chmod(root, 0o755)
    try:
        bench = Bench(os.path.abspath(args.bin_dir), root)
        for name, probe in PROBES:
            if args.only and args.only not in name:
                continue
            before = len(checks.failed)
            probe(bench, checks)
            print(f"{name}: {'ok' if len(checks.failed) == before else 'FAILED'}")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    checks.finish("every probe held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
