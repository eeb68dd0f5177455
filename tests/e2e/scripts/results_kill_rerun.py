#!/usr/bin/env python3
"""A rerun into the output folder of an earlier run leaves exactly what a clean run leaves.

The run record (trevasc_run.json) lists what a run wrote, and the journal
(trevasc_run.journal) what a run was about to create, so that the next run
removes it first, and nothing else:

  * runs of two kinds that write different files (10 patients and 10 controls;
    5 patients with the selection dialogue), each killed (SIGKILL) after one of
    many delays and followed by a full run into the same folder: the folder then
    equals that of a clean run of that kind, byte for byte (the record's date
    aside), and a file of the user's is kept;
  * every killed run follows a full run of the other kind, or starts in a folder
    without an earlier run, so that the files it leaves are named only by its
    own journal (after a full run of the same kind, the earlier record already
    names them all, and the journal goes unchecked); the full runs after the
    kills take both kinds, mostly the kind of the full run before;
  * a kill counts only when the killed run had begun its output (its journal or
    a file of its own is in the folder), and at least half the tries must count;
  * a message names the removal, and only when something was removed.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _casework import mask_report  # noqa: E402

FAILS = []


def check(condition, message):
    if not condition:
        FAILS.append(message)
        print("FAIL:", message)


def snapshot(folder):
    """Every file of the folder with its bytes; the record's and the report's dates and the log's lines
    about an earlier run masked."""
    out = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if name == "trevasc_run.json":
            data = re.sub(rb'"date": "[^"]*"', b'"date": ""', data)
        if name == "report.html":
            data = mask_report(data)
        elif name.endswith(".log"):
            # The lines about what an earlier run left, the only ones of a log that tell the folder's past.
            data = re.sub(rb"(?m)^(Removed \d+ files? of an earlier run from .*|WARNING: \S+ is not read: .*)\n", b"", data)
        out[name] = data
    return out


def describe(want, have):
    missing = sorted(set(want) - set(have))
    extra = sorted(set(have) - set(want))
    differ = sorted(n for n in set(want) & set(have) if want[n] != have[n])
    return f"missing {missing[:5]}, extra {extra[:5]}, different {differ[:5]}"


def began_output(folder, since_ns):
    """Whether a run started at since_ns (wall clock) had begun its output in the folder: its
    journal is there (a finished run removes its own), or a file changed since it started."""
    if os.path.exists(os.path.join(folder, "trevasc_run.journal")):
        return True
    for name in os.listdir(folder):
        try:
            if os.lstat(os.path.join(folder, name)).st_ctime_ns >= since_ns:
                return True
        except FileNotFoundError:
            pass
    return False


def run(trevasc, cwd, analysis, stdin):
    return subprocess.run([trevasc, analysis], cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--tries", type=int, default=30)
    args = ap.parse_args()
    trevasc = os.path.abspath(os.path.join(args.bin_dir, "trevasc"))
    sim = os.path.abspath(os.path.join(args.bin_dir, "tools", "sim", "trevasc-sim"))
    if not os.path.exists(sim):
        print("SKIPPED: trevasc-sim is not built")
        return 77
    work = tempfile.mkdtemp(prefix="trevasc-kill-")
    try:
        cohort = os.path.join(work, "cohort")
        subprocess.run([sim, "--out", cohort, "--snps", "60000", "--patients", "10", "--controls", "10",
                        "--seed", "5", "--formats", "trevasc"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # Two runs that write different sets of files: all 10 patients against the controls, and
        # 5 patients without controls, with two answers of the selection dialogue.
        with open(os.path.join(cohort, "analysis.txt")) as f:
            text = f.read()
        fewer = re.sub(r"patients/P00[6-9]\.txt\n|patients/P010\.txt\n", "", text)
        fewer = re.sub(r"(::control pool\n)(controls/C\d+\.txt\n)+", r"\1", fewer)
        with open(os.path.join(cohort, "fewer.txt"), "w") as f:
            f.write(fewer)
        configs = {"all": ("analysis.txt", b"2\n"), "fewer": ("fewer.txt", b"2\n1 2\n3 4 5\n\n")}

        # Clean runs, timed.  On a loaded machine one run may take far longer
        # than the next, so each kind is timed by its fastest run: the kills
        # below are drawn from the moment its first output appeared (a kill
        # before that tries nothing) to its end, and every run that ends
        # before its kill shortens it.
        clean, took, begins = {}, {}, {}
        out = os.path.join(cohort, "out")
        for name, (analysis, stdin) in configs.items():
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            err_file = tempfile.TemporaryFile()
            start = time.monotonic()
            p = subprocess.Popen([trevasc, analysis], cwd=cohort, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=err_file)
            p.stdin.write(stdin)
            p.stdin.close()
            begins[name] = None
            while p.poll() is None:
                if begins[name] is None and os.listdir(out):
                    begins[name] = time.monotonic() - start
                time.sleep(0.0005)
            took[name] = time.monotonic() - start
            err_file.seek(0)
            err = err_file.read()
            err_file.close()
            if begins[name] is None:
                begins[name] = 0.0
            check(p.returncode == 0, f"clean run {name}: status {p.returncode}")
            check(b"Removed" not in err, f"clean run {name}: a removal message without anything to remove")
            clean[name] = snapshot(out)
            clean[name]["notes.txt"] = b"the user's own file\n"
            check("trevasc_run.json" in clean[name] and "trevasc_run.journal" not in clean[name],
                  f"clean run {name}: record and no journal expected, folder holds {sorted(clean[name])}")
        with open(os.path.join(out, "notes.txt"), "w") as f:
            f.write("the user's own file\n")

        # A finished run, then the other: the message says what was removed.
        r = run(trevasc, cohort, *configs["all"])
        # It comes once the inputs are read, at the first file the run writes.
        check(re.search(rb"SNPs failed to find dbSNP rs ID\nRemoved \d+ files of an earlier run from out\n", r.stderr)
              is not None, "rerun after a finished run: no removal message")
        check(snapshot(out) == clean["all"], "rerun after a finished run: " + describe(clean["all"], snapshot(out)))

        # Killed runs, each followed by a full run into the same folder.  The killed run is of the
        # other kind than the full run before it, or every fifth time starts in a folder that
        # holds only the user's file.  The full runs after the kills are mostly of the kind
        # before them (so the killed run's files that its follower does not write are named by
        # its journal alone): the first third all, after killed runs fewer, the rest fewer.
        rng = random.Random(15)
        killed = 0
        other = {"all": "fewer", "fewer": "all"}
        before = "all"  # the kind of the last full run in the folder
        for k in range(args.tries):
            first = other[before]
            second = "all" if k < args.tries // 3 else "fewer"
            fresh = k % 5 == 4
            if fresh:
                for name in os.listdir(out):
                    if name != "notes.txt":
                        os.remove(os.path.join(out, name))
            delay = rng.uniform(begins[first], took[first] * 1.1)
            analysis, stdin = configs[first]
            since = time.time_ns()  # files changed from here on are the killed run's own
            p = subprocess.Popen([trevasc, analysis], cwd=cohort, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            start = time.monotonic()
            p.stdin.write(stdin)
            p.stdin.flush()
            try:
                p.wait(timeout=delay)
                took[first] = min(took[first], time.monotonic() - start)
            except subprocess.TimeoutExpired:
                p.send_signal(signal.SIGKILL)
                p.wait()
            if p.returncode == -signal.SIGKILL and began_output(out, since):
                killed += 1
            r = run(trevasc, cohort, *configs[second])
            where = "in a folder without an earlier run" if fresh else f"after a full run {before}"
            what = f"run {second} after run {first} ({where}) killed at {delay:.3f} s"
            check(r.returncode == 0, f"{what}: status {r.returncode}")
            have = snapshot(out)
            check(have == clean[second], f"{what}: {describe(clean[second], have)}")
            before = second
        print(f"{killed} of {args.tries} runs were killed after their output began "
              f"(clean runs {took['all']:.3f} s and {took['fewer']:.3f} s, first output at "
              f"{begins['all']:.3f} s and {begins['fewer']:.3f} s)")
        check(killed >= args.tries // 2, "too few runs were killed while writing their output")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILS:
        print(f"{len(FAILS)} check(s) failed")
        return 1
    print("OK: every rerun left what a clean run leaves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
