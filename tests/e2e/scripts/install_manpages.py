#!/usr/bin/env python3
"""cmake --install puts a manual page and a bash completion of every built program beside it, made
from the program's own option table:

  * PREFIX/share/man/man1/PROGRAM.1 renders with `man -l` and with groff at its strictest
    warnings, without a warning; its name line, synopsis and options are those of the program's
    --help (every option, in the help's order, with its value name, and no other);
  * PREFIX/share/bash-completion/completions/PROGRAM, read by bash, offers the program's options
    after a dash (all of them after "--", no option the program refuses), files, folders or the
    words of a value after an option that takes one, and files for an operand (see CASES).
Skipped (77) when man or groff is missing.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = [("trevasc", "."), ("pellun", "."), ("trevasc-import", "tools/import"), ("trevasc-sim", "tools/sim")]

# Completion cases: program, the words of the command line (the last one being typed), and what the
# completion offers.  They run in a folder holding the file analysis.txt and the folder out/.
CASES = [
    ("trevasc", ["--cu"], ["--cutoff"]),
    ("trevasc", ["--cross-gaps", ""], ["YES", "NO"]),
    ("trevasc", ["--cross-gaps", "=", "N"], ["NO"]),          # --cross-gaps=N
    ("trevasc", ["--output-dir", ""], ["out"]),               # folders only
    ("trevasc", ["--genes", "an"], ["analysis.txt"]),
    ("trevasc", ["--cutoff", ""], []),                        # a number: nothing to offer
    ("trevasc", ["an"], ["analysis.txt"]),                    # the analysis file
    ("trevasc", ["--", "--cu"], []),                          # after "--" only files
    ("trevasc", ["--select", "--", "an"], ["analysis.txt"]),  # "--" as the value of --select
    ("pellun", ["--cu"], []),                                 # pellun refuses --cutoff
    ("pellun", ["--min-"], ["--min-snps", "--min-kb", "--min-gq", "--min-dp"]),
    ("trevasc-import", ["--out", ""], ["out"]),
    ("trevasc-import", ["--vcf", "an"], ["analysis.txt"]),
    ("trevasc-import", ["an"], []),                           # takes no operand
    ("trevasc-sim", ["--pat"], ["--patients"]),
]

FAILS = []


def check(condition, message):
    if not condition:
        FAILS.append(message)
        print("FAIL:", message)


def cmake_command(bin_dir):
    with open(os.path.join(bin_dir, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_COMMAND:"):
                return line.split("=", 1)[1].strip()
    return "cmake"


def help_parts(text):
    """The usage line and the option names ("-h, --help", "--cutoff CM") of a --help text: an
    option's line begins within the first columns, its wrapped help far to the right."""
    lines = text.splitlines()
    usage = lines[0].removeprefix("Usage: ")
    names = [m.group(1) for line in lines if (m := re.match(r"^ {2,6}(-\S.*?)(?: {2,}|$)", line))]
    return usage, names


def plain(text):
    """Rendered text with the typographic dashes groff may set for hyphens and minus signs."""
    return text.replace("\u2212", "-").replace("\u2010", "-")


def page_parts(rendered):
    """The name line, the synopsis and the option tags of a rendered page."""
    sections, current = {}, None
    for line in plain(rendered).splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            current = line
            sections[current] = []
        elif current:
            sections[current].append(line)
    joined = {k: " ".join(" ".join(v).split()) for k, v in sections.items()}
    tags = [m.group(1) for line in sections.get("OPTIONS", []) if (m := re.match(r"^ {7}(-\S.*?)(?: {2,}|$)", line))]
    return joined.get("NAME", ""), joined.get("SYNOPSIS", ""), tags


def completions(script, program, words, cwd):
    """What the completion offers for `program WORDS...` (the last word being typed)."""
    line = " ".join("'" + w + "'" for w in [program] + words)
    probe = ("source \"$1\"\n"
             f"COMP_WORDS=({line}); COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))\n"
             f"complete -p {program} >/dev/null || exit 3\n"
             f"$(complete -p {program} | sed -E 's/.*-F ([^ ]+).*/\\1/')\n"
             "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    r = subprocess.run(["bash", "--norc", "-c", probe, "probe", script], cwd=cwd, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=30)
    if r.returncode != 0:
        return f"status {r.returncode}: {r.stderr}"
    return [w for w in r.stdout.split("\n") if w != ""]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    if not shutil.which("man") or not shutil.which("groff"):
        print("SKIPPED: man or groff is not installed")
        return 77

    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "prefix")
        r = subprocess.run([cmake_command(bin_dir), "--install", bin_dir, "--prefix", prefix],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0:
            print(r.stdout)
            print("FAIL: cmake --install ended with status", r.returncode)
            return 1
        built = [(name, os.path.join(bin_dir, sub, name)) for name, sub in PROGRAMS
                 if os.path.exists(os.path.join(bin_dir, sub, name))]
        man1 = os.path.join(prefix, "share", "man", "man1")
        completion_dir = os.path.join(prefix, "share", "bash-completion", "completions")
        check(sorted(os.listdir(man1)) == sorted(name + ".1" for name, _ in built),
              f"pages {sorted(os.listdir(man1))} for programs {[n for n, _ in built]}")
        check(sorted(os.listdir(completion_dir)) == sorted(name for name, _ in built),
              f"completions {sorted(os.listdir(completion_dir))} for programs {[n for n, _ in built]}")

        env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for name, binary in built:
            page = os.path.join(man1, name + ".1")
            help_text = subprocess.run([binary, "--help"], stdout=subprocess.PIPE, text=True).stdout
            usage, help_names = help_parts(help_text)
            r = subprocess.run(["man", "-P", "cat", "-l", page], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=env, timeout=60)
            check(r.returncode == 0 and r.stderr == "", f"man -l {name}.1: status {r.returncode}: {r.stderr}")
            rendered = re.sub(r".\x08", "", r.stdout)
            r = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", page], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, timeout=60)
            check(r.returncode == 0 and r.stderr == "", f"groff -ww {name}.1: status {r.returncode}: {r.stderr}")
            name_line, synopsis, tags = page_parts(rendered)
            check(name_line.startswith(name + " - ") and len(name_line) > len(name) + 10,
                  f"{name}.1: name line {name_line!r}")
            check(synopsis == " ".join(usage.split()), f"{name}.1: synopsis {synopsis!r}, help {usage!r}")
            check(tags == help_names, f"{name}.1: options\n  {tags}\nhelp:\n  {help_names}")

        work = os.path.join(tmp, "work")
        os.makedirs(os.path.join(work, "out"))
        open(os.path.join(work, "analysis.txt"), "w").close()
        for name, binary in built:
            script = os.path.join(completion_dir, name)
            help_names = help_parts(subprocess.run([binary, "--help"], stdout=subprocess.PIPE, text=True).stdout)[1]
            every = [word for names in help_names for word in re.split(r", | ", names) if word.startswith("-")]
            offered = completions(script, name, ["-"], work)
            check(offered == every, f"{name} -<TAB>: offers {offered}, help names {every}")
        for program, words, expected in CASES:
            if program not in [n for n, _ in built]:
                continue
            offered = completions(os.path.join(completion_dir, program), program, words, work)
            check(offered == expected, f"{program} {' '.join(words)}<TAB>: offers {offered}, expected {expected}")

    if FAILS:
        print(f"{len(FAILS)} check(s) failed")
        return 1
    print("manual pages and completions: every installed one matches its program's help")
    return 0


if __name__ == "__main__":
    sys.exit(main())
