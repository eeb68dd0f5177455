#!/usr/bin/env python3
"""docs/guide/options.md is the option table of the four programs (trevasc, pellun, trevasc-import,
trevasc-sim) as `trevasc-manpages --options-page` writes it, so the guide's reference never drifts
from the programs:

  * the committed page equals, byte for byte, the page the built option table gives (a difference
    is shown as a diff; `--update` rewrites the page);
  * under each program's heading the page's tables list exactly the options that the program's
    own --help lists, in the same order (the page comes from the table, not from a copy of it);
  * a page written over a symbolic link replaces the link, never writing through it.
"""
import argparse
import difflib
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PAGE = os.path.join(ROOT, "docs", "guide", "options.md")
PROGRAMS = [("trevasc", "."), ("pellun", "."), ("trevasc-import", "tools/import"), ("trevasc-sim", "tools/sim")]


def generated_page(bin_dir):
    tool = os.path.join(bin_dir, "tools", "manpages", "trevasc-manpages")
    result = subprocess.run([tool, "--options-page", "-"], capture_output=True, timeout=60)
    if result.returncode != 0:
        sys.exit("FAIL: trevasc-manpages --options-page: " + result.stderr.decode(errors="replace"))
    return result.stdout.decode()


def help_options(bin_dir, program, folder):
    """The long option names of PROGRAM --help, in order."""
    binary = os.path.join(bin_dir, folder, program)
    text = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=60).stdout
    names = []
    for line in text.splitlines():
        match = re.match(r" {1,8}(?:-\w, )?(--[\w-]*)", line)
        if match and match.group(1) not in names:
            names.append(match.group(1))
    return names


def page_options(page, program):
    """The long option names in the tables of PROGRAM's section of the page, in order."""
    section = page.split("\n## " + program + "\n", 1)[1].split("\n## ", 1)[0]
    return [m.group(1) for m in re.finditer(r"^\| (?:`-\w`, )?`(--[\w-]*)", section, re.M)]


def link_problem(bin_dir, page):
    """What went wrong when the page is written under a name that a symbolic link holds, or ''."""
    tool = os.path.join(bin_dir, "tools", "manpages", "trevasc-manpages")
    with tempfile.TemporaryDirectory(prefix="options-page-") as work:
        target, name = os.path.join(work, "target"), os.path.join(work, "options.md")
        with open(target, "w") as f:
            f.write("keep\n")
        os.symlink(target, name)
        result = subprocess.run([tool, "--options-page", name], capture_output=True, timeout=60)
        if result.returncode != 0:
            return "writing over a link failed: " + result.stderr.decode(errors="replace")
        with open(target) as f:
            if f.read() != "keep\n":
                return "the page was written through the link into its target"
        if os.path.islink(name):
            return "the link is still there"
        with open(name) as f:
            if f.read() != page:
                return "the page written over the link is not the page"
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--update", action="store_true", help="rewrite docs/guide/options.md")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    for program, folder in PROGRAMS:
        if not os.access(os.path.join(bin_dir, folder, program), os.X_OK):
            print(f"SKIP: {program} is not built here: the page lists all four programs")
            sys.exit(77)
    page = generated_page(bin_dir)
    if args.update:
        with open(PAGE, "w") as out:
            out.write(page)
        print("rewrote", os.path.relpath(PAGE, ROOT))
    with open(PAGE) as committed_file:
        committed = committed_file.read()
    failures = []
    problem = link_problem(bin_dir, page)
    if problem:
        failures.append(problem)
    if committed != page:
        diff = difflib.unified_diff(committed.splitlines(True), page.splitlines(True),
                                    "docs/guide/options.md (committed)", "trevasc-manpages --options-page")
        failures.append("the page differs from the option table (rewrite it with --update):\n" + "".join(diff))
    for program, folder in PROGRAMS:
        expected = help_options(bin_dir, program, folder)
        listed = page_options(committed, program)
        if listed != expected:
            failures.append(f"{program}: the page lists {listed}\n  but {program} --help lists {expected}")
    if failures:
        print("FAIL: " + "\nFAIL: ".join(failures))
        sys.exit(1)
    print("ok: docs/guide/options.md is the option table of the four programs")


if __name__ == "__main__":
    main()
