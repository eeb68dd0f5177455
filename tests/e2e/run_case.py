#!/usr/bin/env python3
"""Runs one end-to-end case and compares every output byte for byte.

A case is a folder:
  cmd            the command line: program name (trevasc, pellun, ...) and its
                 arguments, relative to the work folder; one line
  stdin          optional: fed on standard input
  setup.sh       optional: run in the work folder before the program (when
                 absent, an empty output folder "out" is made)
  expected/status   exit status
  expected/stderr   standard error, exactly
  expected/stdout   standard output, exactly (absent: must be empty)
  expected/out/     the output folder after the run: exactly these files with
                    exactly this content (absent: not compared); the result tables,
                    run record, journal and report of a run (RESULT_FILES) are only
                    compared when expected/out holds them, the record with its
                    date, version and thread count masked
  everything else   input files, copied into the work folder

Every .ps file the run leaves in the output folder is also rendered with
Ghostscript (a page end added for the rendering only); an interpreter error
fails the case.  Without Ghostscript the rendering is skipped, unless
TREVASC_REQUIRE_GS=1.

--update writes the actual outputs into expected/ (to be checked by hand).
"""
import argparse
import filecmp
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


def read(path):
    with open(path, "rb") as f:
        return f.read()


def show_diff(name, expected, actual):
    sys.stderr.write(f"--- {name} differs\n")
    try:
        e = expected.decode("utf-8", "replace").splitlines(keepends=True)
        a = actual.decode("utf-8", "replace").splitlines(keepends=True)
        import difflib
        for i, line in enumerate(difflib.unified_diff(e, a, "expected", "actual")):
            if i > 60:
                sys.stderr.write("...\n")
                break
            sys.stderr.write(line if line.endswith("\n") else line + "\\ no line end\n")
    except Exception:  # pragma: no cover
        pass


def render_ps(path):
    gs = shutil.which("gs")
    if gs is None:
        return None
    with tempfile.NamedTemporaryFile(suffix=".ps", delete=False) as tmp:
        tmp.write(read(path))
        tmp.write(b"\nshowpage\n")
        name = tmp.name
    try:
        r = subprocess.run([gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", name],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        text = r.stdout.decode("utf-8", "replace")
        if r.returncode != 0 or "Error" in text:
            return text or f"exit status {r.returncode}"
        return ""
    finally:
        os.unlink(name)


# Files a run writes beside the classic outputs: a case compares them only
# when its expected/out holds them, so that the cases written before them
# keep their expected folders as they are.
RESULT_FILES = {
    "candidate_regions.tsv", "candidate_regions.bed",
    "runs_PatientPool.tsv", "runs_PatientPool.bed", "runs_ControlPool.tsv", "runs_ControlPool.bed",
    "trevasc_run.json", "trevasc_run.journal", "report.html", "cutoff_sweep.tsv", "cutoff_sweep.html",
}
RECORD = "trevasc_run.json"


def masked_record(data, prog, name):
    """The run record with the values that differ between runs masked."""
    text = data.decode("utf-8", "replace")
    text = re.sub(r'("date": )"[^"]*"', r'\1"<date>"', text)
    text = re.sub(r'("version": )"[^"]*"', r'\1"<version>"', text)
    text = re.sub(r'("threads": )\d+', r'\1"<threads>"', text)  # the machine's cores unless given
    text = text.replace(json.dumps(prog), json.dumps(name))
    return text.encode()


def list_files(root):
    out = {}
    for d, _, files in os.walk(root):
        for f in files:
            full = os.path.join(d, f)
            out[os.path.relpath(full, root)] = full
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--update", action="store_true")
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    ap.add_argument("case")
    args = ap.parse_args()

    case = os.path.abspath(args.case)
    expected = os.path.join(case, "expected")
    work = tempfile.mkdtemp(prefix="trevasc-e2e-")
    try:
        for entry in os.listdir(case):
            if entry in ("expected", "cmd", "stdin", "setup.sh"):
                continue
            src = os.path.join(case, entry)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(work, entry))
            else:
                shutil.copy(src, os.path.join(work, entry))
        if os.path.exists(os.path.join(case, "setup.sh")):
            subprocess.run(["bash", os.path.join(case, "setup.sh")], cwd=work, check=True)
        else:
            os.makedirs(os.path.join(work, "out"), exist_ok=True)

        argv = shlex.split(read(os.path.join(case, "cmd")).decode().strip())
        prog = os.path.join(os.path.abspath(args.bin_dir), argv[0])
        if not os.path.exists(prog):
            for sub in ("tools/import", "tools/sim"):
                alt = os.path.join(os.path.abspath(args.bin_dir), sub, argv[0])
                if os.path.exists(alt):
                    prog = alt
        stdin_path = os.path.join(case, "stdin")
        stdin_data = read(stdin_path) if os.path.exists(stdin_path) else b""
        r = subprocess.run([prog] + argv[1:], cwd=work, input=stdin_data,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)

        out_dir = os.path.join(work, "out")
        if args.update:
            os.makedirs(expected, exist_ok=True)
            with open(os.path.join(expected, "status"), "w") as f:
                f.write(f"{r.returncode}\n")
            with open(os.path.join(expected, "stderr"), "wb") as f:
                f.write(r.stderr)
            if r.stdout:
                with open(os.path.join(expected, "stdout"), "wb") as f:
                    f.write(r.stdout)
            exp_out = os.path.join(expected, "out")
            had = set(list_files(exp_out)) if os.path.isdir(exp_out) else None
            if os.path.isdir(exp_out):
                shutil.rmtree(exp_out)
            if os.path.isdir(out_dir):
                shutil.copytree(out_dir, exp_out)
                for name in list_files(exp_out):
                    full = os.path.join(exp_out, name)
                    if name in RESULT_FILES and had is not None and name not in had:
                        os.unlink(full)
                    elif name == RECORD:
                        masked = masked_record(read(full), prog, argv[0])
                        with open(full, "wb") as f:
                            f.write(masked)
            print(f"updated {case}")
            return 0

        ok = True
        status = int(read(os.path.join(expected, "status")).decode().strip())
        if r.returncode != status:
            sys.stderr.write(f"exit status {r.returncode}, expected {status}\n")
            ok = False
        exp_err = read(os.path.join(expected, "stderr"))
        if r.stderr != exp_err:
            show_diff("stderr", exp_err, r.stderr)
            ok = False
        exp_stdout_path = os.path.join(expected, "stdout")
        exp_stdout = read(exp_stdout_path) if os.path.exists(exp_stdout_path) else b""
        if r.stdout != exp_stdout:
            show_diff("stdout", exp_stdout, r.stdout)
            ok = False
        exp_out = os.path.join(expected, "out")
        if os.path.isdir(exp_out):
            want = list_files(exp_out)
            have = list_files(out_dir) if os.path.isdir(out_dir) else {}
            for name in sorted(set(want) - set(have)):
                sys.stderr.write(f"missing output file {name}\n")
                ok = False
            for name in sorted(set(have) - set(want)):
                if name in RESULT_FILES:
                    continue
                sys.stderr.write(f"unexpected output file {name}\n")
                ok = False
            for name in sorted(set(want) & set(have)):
                if name == RECORD:
                    actual = masked_record(read(have[name]), prog, argv[0])
                    if actual != read(want[name]):
                        show_diff(name, read(want[name]), actual)
                        ok = False
                    continue
                if not filecmp.cmp(want[name], have[name], shallow=False):
                    show_diff(name, read(want[name]), read(have[name]))
                    ok = False
        if os.path.isdir(out_dir):
            for name, full in sorted(list_files(out_dir).items()):
                if not name.endswith(".ps"):
                    continue
                problem = render_ps(full)
                if problem is None:
                    if os.environ.get("TREVASC_REQUIRE_GS") == "1":
                        sys.stderr.write("Ghostscript (gs) is required but not installed\n")
                        ok = False
                    break
                if problem:
                    sys.stderr.write(f"{name} does not render:\n{problem}\n")
                    ok = False
        return 0 if ok else 1
    finally:
        if args.keep:
            sys.stderr.write(f"work folder kept: {work}\n")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
