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
  expected/out/     the output folder after the run: exactly these files, no more
                    and no fewer, each with exactly this content, except the few
                    files of MASKED, compared with the values that differ from run
                    to run masked (absent: the run leaves no file in "out")
  everything else   input files, copied into the work folder

Every .ps file the run leaves in the output folder is also rendered with
Ghostscript (a page end added for the rendering only); an interpreter error
fails the case.  Without Ghostscript the rendering is skipped, unless
TREVASC_REQUIRE_GS=1.

--update writes the actual outputs into expected/ and names each file it added,
changed or removed, for the case to be checked by hand before it is committed.
"""
import argparse
import filecmp
import html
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


RECORD = "trevasc_run.json"
REPORT = "report.html"


def masked_record(data, prog, name):
    """The run record with the values that differ between runs masked: the date, the version,
    the thread count (the machine's cores unless given) and the path of the program."""
    text = data.decode("utf-8", "replace")
    text = re.sub(r'("date": )"[^"]*"', r'\1"<date>"', text)
    text = re.sub(r'("version": )"[^"]*"', r'\1"<version>"', text)
    text = re.sub(r'("threads": )\d+', r'\1"<threads>"', text)
    text = text.replace(json.dumps(prog), json.dumps(name))
    return text.encode()


def masked_report(data, prog, name):
    """The report with the version after the program's name in its header, the date of the run
    and the path of the program in its command line masked."""
    text = data.decode("utf-8", "replace")
    text = re.sub(r"(<header><h1>[^<]*</h1><p>[^ <·]+) [^ <·]+ ·", r"\1 <version> ·", text)
    text = re.sub(r'(<p class="facts" id="run-facts">run )[^ <·]+', r"\1<date>", text)
    text = text.replace("<code>" + html.escape(prog), "<code>" + name)
    return text.encode()


# The only files compared by shape rather than bytes: the record and the report hold
# dates, versions, thread counts and paths, which these mask; every other file of the output
# folder is compared byte for byte.
MASKED = {RECORD: masked_record, REPORT: masked_report}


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
            before = {n: read(f) for n, f in list_files(expected).items()} if os.path.isdir(expected) else {}
            after = {"status": f"{r.returncode}\n".encode(), "stderr": r.stderr}
            if r.stdout:
                after["stdout"] = r.stdout
            for name, full in (list_files(out_dir).items() if os.path.isdir(out_dir) else []):
                data = read(full)
                if name in MASKED:
                    data = MASKED[name](data, prog, argv[0])
                after[os.path.join("out", name)] = data
            if os.path.isdir(expected):
                shutil.rmtree(expected)
            for name, data in after.items():
                os.makedirs(os.path.dirname(os.path.join(expected, name)), exist_ok=True)
                with open(os.path.join(expected, name), "wb") as f:
                    f.write(data)
            added = sorted(set(after) - set(before))
            removed = sorted(set(before) - set(after))
            changed = sorted(n for n in set(before) & set(after) if before[n] != after[n])
            if added or removed or changed:
                print(f"rewrote {os.path.basename(case)}: added {added}, changed {changed}, removed {removed}; "
                      f"check them by hand")
            else:
                print(f"kept {os.path.basename(case)}: nothing changed")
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
        want = list_files(exp_out) if os.path.isdir(exp_out) else {}
        have = list_files(out_dir) if os.path.isdir(out_dir) else {}
        for name in sorted(set(want) - set(have)):
            sys.stderr.write(f"missing output file {name}\n")
            ok = False
        for name in sorted(set(have) - set(want)):
            sys.stderr.write(f"unexpected output file {name}\n")
            ok = False
        for name in sorted(set(want) & set(have)):
            if name in MASKED:
                actual = MASKED[name](read(have[name]), prog, argv[0])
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
