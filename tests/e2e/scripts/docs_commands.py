#!/usr/bin/env python3
"""Every shell command shown in README.md and docs/**/*.md runs, as a reader would type it, in a
scratch copy of the repository; the first one that fails fails the test, naming its file and line.

The commands are the fenced blocks whose info string begins with `sh` (every line a command, a
line ending in a backslash going on on the next) or `console` (the lines after a `$ ` prompt; the
other lines are output).  Words after the language: `notest` shows the block without running it;
`dir=PATH` runs it in that folder of the copy (default: its top; a `cd` in a block holds up to its
end).  All blocks run in one bash, in
the order of README.md and then the docs/ pages by path, so that a page may take the README's
quick start as done; HOME is a scratch folder, standard input is empty.  See docs/dev/docs-tests.md.

  docs_commands.py --bin-dir BUILD            the test (BUILD is not used: the commands build)
  docs_commands.py --list [--bin-dir BUILD]   print the commands with their places, run nothing
  docs_commands.py --self-test                the reading of the blocks on a table of cases
"""
import argparse
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*(.*)$")
LANGUAGES = ("sh", "console")


class Block:
    def __init__(self, path, line, language, words):
        self.path, self.line, self.language = path, line, language
        self.skip = "notest" in words
        self.folder = next((w[len("dir="):] for w in words if w.startswith("dir=")), ".")
        self.commands = []  # (line number, command text)


def blocks_of(path, text):
    """The sh and console blocks of one Markdown file, with their commands."""
    blocks, current, fence, indent = [], None, None, ""
    pending, pending_line = None, 0
    for number, line in enumerate(text.split("\n"), 1):
        m = FENCE.match(line)
        if fence is None:
            if m:
                fence, indent = m.group(2), m.group(1)
                words = m.group(3).split()
                if words and words[0] in LANGUAGES:
                    current = Block(path, number, words[0], words[1:])
                    blocks.append(current)
                else:
                    current = None
            continue
        if m and m.group(2).startswith(fence) and not m.group(3):
            if current is not None and pending is not None:
                raise ValueError(f"{path}:{pending_line}: a command goes on past the end of its block")
            fence, current = None, None
            continue
        if current is None:
            continue
        body = line[len(indent):] if line.startswith(indent) else line.lstrip()
        if pending is None:
            if current.language == "console":
                if not body.startswith("$ "):
                    continue
                body = body[2:]
            if not body.strip():
                continue
            pending, pending_line = body, number
        else:
            pending += "\n" + body
        if pending.endswith("\\"):
            continue
        current.commands.append((pending_line, pending))
        pending = None
    if fence is not None:
        raise ValueError(f"{path}: a fenced block is not closed")
    return blocks


def documents(root):
    pages = sorted(glob.glob(os.path.join(root, "docs", "**", "*.md"), recursive=True))
    return [os.path.join(root, "README.md")] + pages


def scratch_copy(root, target):
    """The repository's files as a reader has them: those git tracks and the new ones it does not
    ignore (a folder that is no git checkout: every file outside the build and output folders)."""
    r = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if r.returncode == 0:
        names = [n for n in r.stdout.decode().split("\0") if n]
    else:
        names = [os.path.relpath(os.path.join(d, f), root) for d, dirs, fs in os.walk(root) for f in fs
                 if not re.match(r"^(build[^/]*|examples/out)(/|$)", os.path.relpath(d, root))]
    for name in names:
        source = os.path.join(root, name)
        if not os.path.isfile(source):
            continue  # removed from the working tree
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(target, name))


def shell_script(blocks, top):
    """One bash script that runs every command in its folder and stops at the first that fails."""
    lines = ["set -o pipefail", f"TREVASC_DOCS_TOP={shlex.quote(top)}"]
    for block in blocks:
        if block.skip:
            continue
        # A block begins in its folder; a cd in it holds for the commands after it.
        start = f"{os.path.relpath(block.path, ROOT)}:{block.line}"
        lines.append(f"cd \"$TREVASC_DOCS_TOP\"/{shlex.quote(block.folder)} || "
                     f"{{ echo {shlex.quote('FAILED ' + start + ': no folder ' + block.folder)}; exit 1; }}")
        for number, command in block.commands:
            place = f"{os.path.relpath(block.path, ROOT)}:{number}"
            lines.append(f"echo {shlex.quote('== ' + place + ': ' + command.splitlines()[0])}")
            lines.append(command)
            lines.append(f"status=$?; if [ $status -ne 0 ]; then echo {shlex.quote('FAILED ' + place)}"
                         f"\" (status $status): \"{shlex.quote(command)}; exit 1; fi")
    return "\n".join(lines) + "\n"


# Markdown and what blocks_of reads from it: (language, skipped, folder, [(line, command)]) per block.
SELF_TEST = [
    ("text\n```sh\nmake a \\\n  b\necho c\n```\n",
     [("sh", False, ".", [(3, "make a \\\n  b"), (5, "echo c")])]),
    ("```console\n$ ls out\nreport.html\n$ cd x && \\\ny\n```\n",
     [("console", False, ".", [(2, "ls out"), (4, "cd x && \\\ny")])]),
    ("```sh notest dir=examples\nsudo x\n```\n```\nnot a command\n```\n```python\nprint()\n```\n",
     [("sh", True, "examples", [(2, "sudo x")])]),
    ("- item:\n\n  ```sh dir=examples\n  trevasc --cutoff 2 a.txt\n\n  ```\n",
     [("sh", False, "examples", [(4, "trevasc --cutoff 2 a.txt")])]),
    ("````sh\n```\necho inner\n````\n", [("sh", False, ".", [(2, "```"), (3, "echo inner")])]),
]


def self_test():
    fails = 0
    for text, expected in SELF_TEST:
        got = [(b.language, b.skip, b.folder, b.commands) for b in blocks_of("t.md", text)]
        if got != expected:
            fails += 1
            print(f"FAIL: {text!r}\n  read     {got}\n  expected {expected}")
    for text, message in (("```sh\necho a \\\n```\n", "goes on past the end"), ("```sh\necho\n", "not closed")):
        try:
            blocks_of("t.md", text)
            fails += 1
            print(f"FAIL: {text!r} read without an error")
        except ValueError as e:
            if message not in str(e):
                fails += 1
                print(f"FAIL: {text!r}: {e}")
    print("self-test:", "failed" if fails else "every case read as expected")
    return 1 if fails else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    if args.self_test:
        return self_test()

    blocks = []
    for path in documents(ROOT):
        with open(path, encoding="utf-8") as f:
            blocks += blocks_of(path, f.read())
    if args.list:
        for block in blocks:
            for number, command in block.commands:
                mark = "notest" if block.skip else f"dir={block.folder}"
                print(f"{os.path.relpath(block.path, ROOT)}:{number} [{mark}] {command}")
        return 0

    with tempfile.TemporaryDirectory() as tmp:
        top = os.path.join(tmp, "trevasc")
        home = os.path.join(tmp, "home")
        os.makedirs(home)
        scratch_copy(ROOT, top)
        script = os.path.join(tmp, "commands.sh")
        with open(script, "w") as f:
            f.write(shell_script(blocks, top))
        env = dict(os.environ, HOME=home, TREVASC_JOBS=os.environ.get("TREVASC_JOBS", "8"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        r = subprocess.run(["bash", "--norc", "--noprofile", script], cwd=top, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=280)
        output = r.stdout.decode("utf-8", "replace")
        if r.returncode != 0:
            print(output[-6000:])
            failed = [line for line in output.splitlines() if line.startswith("FAILED ")]
            print("FAIL:", failed[-1] if failed else f"the commands ended with status {r.returncode}")
            return 1
        print("\n".join(line for line in output.splitlines() if line.startswith("== ")))
        print("docs: every shown command ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
