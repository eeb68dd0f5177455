#!/usr/bin/env python3
"""Every relative link of README.md, src/README.md, examples/README.md and the pages under docs/
leads somewhere: the file or folder it names exists in the repository, and a link to a heading of
a Markdown page (#anchor) names a heading that page has, spelled as GitHub makes the anchor
(lower case, punctuation dropped, blanks as hyphens).  Links inside code blocks are not links.
--self-test checks the anchor spelling on a table of headings.
"""
import argparse
import glob
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
FENCED = re.compile(r"^ *(`{3,}|~{3,}).*?^ *\1", re.S | re.M)
LINK = re.compile(r"\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6} +(.*?) *#*$", re.M)

ANCHOR_CASES = [
    ("Choosing a cutoff: running pellun", "choosing-a-cutoff-running-pellun"),
    ("The ranking (`--ranking haplotype|classic`)", "the-ranking---ranking-haplotypeclassic"),
    ("Runs by chance: `kb_rule_only`", "runs-by-chance-kb_rule_only"),
    ("Set-up by need", "set-up-by-need"),
    ("A  double  blank", "a--double--blank"),
    ("New columns of `candidate_regions.tsv`", "new-columns-of-candidate_regionstsv"),
]


def anchor(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def pages():
    found = [os.path.join(ROOT, name) for name in ("README.md", "src/README.md", "examples/README.md")]
    return found + sorted(glob.glob(os.path.join(ROOT, "docs", "**", "*.md"), recursive=True))


def prose(path):
    with open(path, encoding="utf-8") as page:
        return FENCED.sub("", page.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin-dir", help="unused: the links need no build")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        wrong = [(h, anchor(h), a) for h, a in ANCHOR_CASES if anchor(h) != a]
        for heading, got, expected in wrong:
            print(f"FAIL: anchor of {heading!r} is {got!r}, expected {expected!r}")
        sys.exit(1 if wrong else 0)
    anchors = {}
    failures = []
    for path in pages():
        text = prose(path)
        anchors[path] = {anchor(h) for h in HEADING.findall(text)}
    for path in pages():
        for match in LINK.finditer(prose(path)):
            link = match.group(1)
            if re.match(r"[a-z]+:", link):
                continue  # https:, mailto:, file:
            target_name, _, heading = link.partition("#")
            target = os.path.normpath(os.path.join(os.path.dirname(path), target_name)) if target_name else path
            where = os.path.relpath(path, ROOT)
            if not os.path.exists(target):
                failures.append(f"{where}: the link {link} leads to no file")
            elif heading and target.endswith(".md") and heading not in anchors.get(target, set()):
                failures.append(f"{where}: the link {link} names no heading of {os.path.relpath(target, ROOT)}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"ok: every relative link of {len(anchors)} pages leads somewhere")


if __name__ == "__main__":
    main()
