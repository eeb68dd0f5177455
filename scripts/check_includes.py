#!/usr/bin/env python3
"""Checks the include direction of the code: a folder of src/ may include
headers of its own folder and of the folders below it, never of one above.

The folders, from the bottom up:
    common  stats  input  formats  rhs  figures  report  analysis  cutoff  cli
The program entries (apps/) and the companion tools (tools/) stand above
them all.  A folder of src/ that is not in the list fails the check until it
is given its place.

    scripts/check_includes.py [ROOT]     check the tree at ROOT (default: the repository)
    scripts/check_includes.py --self-test
Exit status 0 when every include points down or sideways, 1 otherwise (each
offending line is printed as file:line: folder -> folder).
"""
import os
import re
import sys
import tempfile

ORDER = ["common", "stats", "input", "formats", "rhs", "figures", "report", "analysis", "cutoff", "cli"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/[^"]+"')


def violations(root):
    rank = {name: k for k, name in enumerate(ORDER)}
    top = len(ORDER)
    found = []
    src = os.path.join(root, "src")
    for folder in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, folder)) and folder not in rank:
            found.append(f"src/{folder}: folder without a place in the include order")
    places = [("src/" + f, rank[f]) for f in ORDER if os.path.isdir(os.path.join(src, f))]
    places += [(d, top) for d in ("apps", "tools") if os.path.isdir(os.path.join(root, d))]
    for place, own in places:
        for dirpath, _, files in os.walk(os.path.join(root, place)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) in rank and rank[m.group(1)] > own:
                            rel = os.path.relpath(path, root)
                            found.append(f"{rel}:{number}: {place.split('/')[-1]} -> {m.group(1)}")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def put(path, text):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        put("src/common/error.h", "#pragma once\n")
        put("src/input/store.h", '#include "common/error.h"\n#include "input/other.h"\n')
        put("src/rhs/detection.cpp", '#include "input/store.h"\n')
        put("apps/trevasc.cpp", '#include "cli/entry.h"\n')
        assert violations(root) == [], violations(root)
        put("src/input/bad.cpp", '// fine\n  #include "rhs/detection.h"\n#include <vector>\n')
        put("src/extra/x.h", "\n")
        got = violations(root)
        want = ["src/extra: folder without a place in the include order", "src/input/bad.cpp:2: input -> rhs"]
        assert got == want, got
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the folder order " + " < ".join(ORDER))
        return 1
    print("every include points down the folder order " + " < ".join(ORDER))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
