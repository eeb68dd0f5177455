#!/usr/bin/env python3
"""Checks the include direction of the code: a folder of src/ may include
headers of its own folder and of the folders on the levels below it, never
of one above it or of a sibling on its own level.

The levels, from the bottom up (siblings joined by |):
    common < stats < input < rhs | figures | formats < report < analysis | cutoff < cli
rhs and figures both build on input and neither includes the other (the
figures take the values the RHS steps leave in the SNP table, never the run
state); formats (the genotype inputs read straight in, the VCF/BCF reader
with htslib when the build has it) builds on input alone; analysis and cutoff are the two
programs' run sequences and share only what lies below them.  The program entries (apps/) and the companion
tools (tools/) stand above them all.  A folder of src/ that is not in the
list fails the check until it is given its place.

    scripts/check_includes.py [ROOT]     check the tree at ROOT (default: the repository)
    scripts/check_includes.py --self-test
Exit status 0 when every include points down or within its own folder, 1
otherwise (each offending line is printed as file:line: folder -> folder).
"""
import os
import re
import sys
import tempfile

LEVELS = [["common"], ["stats"], ["input"], ["rhs", "figures", "formats"], ["report"], ["analysis", "cutoff"], ["cli"]]
ORDER_TEXT = " < ".join(" | ".join(level) for level in LEVELS)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/[^"]+"')


def allowed(place, target, rank):
    """True when folder `place` (None: apps/ or tools/) may include a header of `target`."""
    if place is None or place == target:
        return True
    return rank[target] < rank[place]


def violations(root):
    rank = {name: k for k, level in enumerate(LEVELS) for name in level}
    found = []
    src = os.path.join(root, "src")
    for folder in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, folder)) and folder not in rank:
            found.append(f"src/{folder}: folder without a place in the include order")
    places = [("src/" + f, f) for level in LEVELS for f in level if os.path.isdir(os.path.join(src, f))]
    places += [(d, None) for d in ("apps", "tools") if os.path.isdir(os.path.join(root, d))]
    for place, own in places:
        for dirpath, _, files in os.walk(os.path.join(root, place)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) in rank and not allowed(own, m.group(1), rank):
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
        put("src/rhs/detection.cpp", '#include "input/store.h"\n#include "rhs/runState.h"\n')
        put("src/figures/segments.h", '#include "input/snpTable.h"\n#include "common/parallel.h"\n')
        put("src/report/runResults.cpp", '#include "rhs/runState.h"\n#include "figures/segments.h"\n')
        put("src/cutoff/sweep.cpp", '#include "rhs/detection.h"\n#include "figures/plotFrame.h"\n')
        put("src/cli/entry.cpp", '#include "analysis/runAnalysis.h"\n#include "cutoff/runCutoffSweep.h"\n')
        put("apps/trevasc.cpp", '#include "cli/entry.h"\n')
        assert violations(root) == [], violations(root)
        # Upward, and between the siblings of a level both ways.
        put("src/input/bad.cpp", '// fine\n  #include "rhs/detection.h"\n#include <vector>\n')
        put("src/figures/genomeFigure.h", '#pragma once\n#include "figures/segments.h"\n#include "rhs/runState.h"\n')
        put("src/rhs/sharedScan.cpp", '#include "figures/segments.h"\n')
        put("src/cutoff/runCutoffSweep.cpp", '#include "analysis/foldOverlap.h"\n')
        put("src/analysis/foldOverlap.cpp", '#include "cutoff/sweep.h"\n')
        put("src/extra/x.h", "\n")
        got = violations(root)
        want = [
            "src/extra: folder without a place in the include order",
            "src/input/bad.cpp:2: input -> rhs",
            "src/rhs/sharedScan.cpp:1: rhs -> figures",
            "src/figures/genomeFigure.h:3: figures -> rhs",
            "src/analysis/foldOverlap.cpp:1: analysis -> cutoff",
            "src/cutoff/runCutoffSweep.cpp:1: cutoff -> analysis",
        ]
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
        print(f"{len(found)} include(s) against the folder order {ORDER_TEXT}")
        return 1
    print(f"every include points down the folder order {ORDER_TEXT}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
