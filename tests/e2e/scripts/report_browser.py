#!/usr/bin/env python3
"""The HTML pages in a real browser: headless chromium loads every page the
programs write and the test reads the DOM after the page's script ran.

  * pellun's cutoff_sweep.html: the script ran, the graph is there, the table
    has a row per cutoff and marks the same best cutoff as cutoff_sweep.tsv;
  * trevasc's report.html on a designed cohort with controls: the script ran
    without error, the genome picture is there with a row per chromosome, and
    the region table holds exactly the rows of candidate_regions.tsv (rank,
    chromosome, start, end, patients, controls), each with its detail row;
  * report.html of a cohort without sharing: no region table, a plain note;
  * report.html of a simulated cohort: rank 1 covers the planted locus, and the
    genome picture marks it on the locus's chromosome.

Every page is also shot at 1366x768 (--keep DIR keeps the pictures).  Exit
status 77 (skipped) only when chromium is not installed.
"""
import argparse
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(os.path.dirname(HERE), "cases")


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def browser(chromium, profile, *args):
    cmd = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    r = subprocess.run(cmd + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return r


class Dom(html.parser.HTMLParser):
    """The elements of the dumped DOM with their attributes and the text of
    table cells, enough to find rows and pictures."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements = []   # (tag, attrs dict)
        self.rows = []       # (attrs of tr, [cell texts], table id)
        self._tables = []
        self._row = None
        self._cell = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.elements.append((tag, a))
        if tag == "table":
            self._tables.append(a.get("id"))
        elif tag == "tr":
            self._row = (a, [], self._tables[-1] if self._tables else None)
        elif tag in ("td", "th") and self._row is not None:
            self._cell = []

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._row is not None and self._cell is not None:
            self._row[1].append("".join(self._cell).strip())
            self._cell = None
        elif tag == "tr" and self._row is not None:
            self.rows.append(self._row)
            self._row = None
        elif tag == "table" and self._tables:
            self._tables.pop()

    def handle_data(self, data):
        if self._cell is not None:
            self._cell.append(data)

    def find(self, tag=None, **want):
        out = []
        for t, a in self.elements:
            if tag is not None and t != tag:
                continue
            if all((a.get(k.replace("_", "-")) or "") == v if v is not True else k.replace("_", "-") in a
                   for k, v in want.items()):
                out.append(a)
        return out

    def has_class(self, tag, cls):
        return [a for t, a in self.elements if t == tag and cls in (a.get("class") or "").split()]


class Page:
    def __init__(self, chromium, profile, path, shots, name):
        self.problems = []
        self.name = name
        url = "file://" + os.path.abspath(path)
        r = browser(chromium, profile, "--dump-dom", url)
        if r.returncode != 0:
            self.problems.append(f"chromium --dump-dom ended with status {r.returncode}: "
                                 f"{r.stderr.decode(errors='replace')[-500:]}")
        self.dom = Dom(r.stdout.decode("utf-8", "replace"))
        shot = os.path.join(shots, name + ".png")
        browser(chromium, profile, "--window-size=1366,768", "--hide-scrollbars", f"--screenshot={shot}", url)
        if not os.path.exists(shot) or os.path.getsize(shot) < 2000:
            self.problems.append(f"no screenshot {shot}")
        if not self.dom.find("html", data_report_script="ok"):
            self.problems.append("the page's script did not run to its end (no data-report-script=\"ok\")")

    def need(self, ok, what):
        if not ok:
            self.problems.append(what)


def tsv(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def copy_case(case, work):
    for entry in os.listdir(case):
        if entry in ("expected", "cmd", "stdin", "setup.sh"):
            continue
        src = os.path.join(case, entry)
        (shutil.copytree if os.path.isdir(src) else shutil.copy)(src, os.path.join(work, entry))
    if os.path.exists(os.path.join(case, "setup.sh")):
        subprocess.run(["bash", os.path.join(case, "setup.sh")], cwd=work, check=True)
    else:
        os.makedirs(os.path.join(work, "out"), exist_ok=True)


def run(prog, args, cwd, stdin=b""):
    r = subprocess.run([prog] + args, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=600)
    if r.returncode != 0:
        raise AssertionError(f"{os.path.basename(prog)} {' '.join(args)} ended with status {r.returncode}:\n"
                             f"{r.stderr.decode(errors='replace')[-1500:]}")
    return r


def check_sweep(bin_dir, chromium, profile, work, shots):
    copy_case(os.path.join(CASES, "pellun_example"), work)
    run(os.path.join(bin_dir, "pellun"), ["analysis.txt"], work)
    page = Page(chromium, profile, os.path.join(work, "out", "cutoff_sweep.html"), shots, "cutoff_sweep")
    page.need(page.dom.find("svg", id="sweep-svg"), "no graph (svg#sweep-svg)")
    page.need(page.dom.find("circle", id="best-point"), "no best point on the graph")
    rows = [r for r in page.dom.rows if r[2] == "sweep-table" and r[1] and r[1][0] != "Cutoff (cM)"]
    page.need([r[1][0] for r in rows] == ["%.2f" % (k / 20) for k in range(1, 101)],
              "the table does not list the cutoffs 0.05 to 5.00 in order")
    best_rows = [r[1][0] for r in rows if "best-row" in (r[0].get("class") or "")]
    best_tsv = [r["cutoff_cM"] for r in tsv(os.path.join(work, "out", "cutoff_sweep.tsv")) if r["best"] == "*"]
    page.need(best_rows == best_tsv and len(best_tsv) == 1,
              f"best cutoff on the page {best_rows}, in cutoff_sweep.tsv {best_tsv}")
    return page


def region_rows(page):
    return [r for r in page.dom.rows if r[2] == "region-table" and "region" in (r[0].get("class") or "").split()]


def check_report_against_tsv(page, out, with_controls):
    """The region table shows exactly the rows of candidate_regions.tsv."""
    want = tsv(os.path.join(out, "candidate_regions.tsv"))
    got = region_rows(page)
    page.need(len(got) == len(want), f"{len(got)} region rows on the page, {len(want)} in candidate_regions.tsv")
    for g, w in zip(got, want):
        cells = g[1]
        # Cells: rank, chr, start, end, start cM, end cM, Mb, cM, SNPs, first rs, last rs, patients, ...
        shown = (cells[0].split()[-1], cells[1], cells[2].replace(",", ""), cells[3].replace(",", ""),
                 cells[8], cells[9], cells[10], cells[11].split()[0])
        expect = (w["rank"], w["chromosome"], w["start_bp"], w["end_bp"], w["snps"], w["first_rsID"],
                  w["last_rsID"], w["patients"])
        page.need(shown == expect, f"row {cells[0]!r}: page {shown}, candidate_regions.tsv {expect}")
        if with_controls:
            page.need(cells[12].split()[0] == w["controls"], f"row {w['rank']}: controls {cells[12]!r}")
            page.need(abs(float(cells[13]) - float(w["minus_log10_P"])) < 0.006,
                      f"row {w['rank']}: -log10 P {cells[13]!r} against {w['minus_log10_P']}")
    details = [r for r in page.dom.rows if r[2] == "region-table" and "detail" in (r[0].get("class") or "")]
    page.need(len(details) == len(got), "a region row without its detail row")


def check_designed(bin_dir, chromium, profile, work, shots):
    copy_case(os.path.join(CASES, "fold_patients_controls"), work)
    with open(os.path.join(CASES, "fold_patients_controls", "stdin"), "rb") as f:
        stdin = f.read()
    run(os.path.join(bin_dir, "trevasc"), ["analysis.txt"], work, stdin)
    out = os.path.join(work, "out")
    page = Page(chromium, profile, os.path.join(out, "report.html"), shots, "report_designed")
    page.need(page.dom.find("svg", id="genome-svg"), "no genome picture (svg#genome-svg)")
    page.need(page.dom.find("svg", id="subjects-svg"), "no picture of the subjects' RHSs")
    page.need(page.dom.has_class("g", "chrom"), "the genome picture has no chromosome")
    check_report_against_tsv(page, out, True)
    page.need(region_rows(page), "the designed cohort gives no region row")
    page.need(page.dom.has_class("svg", "region-svg"), "the first region has no picture")
    return page


def check_no_sharing(bin_dir, chromium, profile, work, shots):
    case = os.path.join(CASES, "signif_no_sharing")
    copy_case(case, work)
    with open(os.path.join(case, "stdin"), "rb") as f:
        stdin = f.read()
    run(os.path.join(bin_dir, "trevasc"), ["analysis.txt"], work, stdin)
    out = os.path.join(work, "out")
    page = Page(chromium, profile, os.path.join(out, "report.html"), shots, "report_no_sharing")
    check_report_against_tsv(page, out, True)
    if not tsv(os.path.join(out, "candidate_regions.tsv")):
        page.need(page.dom.find("p", id="no-regions"), "no note that there is no region")
        page.need(not page.dom.find("table", id="region-table"), "a region table without regions")
    page.need(page.dom.find("svg", id="genome-svg"), "no genome picture (svg#genome-svg)")
    return page


def check_simulated(bin_dir, chromium, profile, work, shots):
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    subprocess.run([sim, "--out", work, "--seed", "3", "--chr-lengths", "60,50,40", "--snps", "6000",
                    "--patients", "8", "--controls", "8", "--inbreeding", "first-cousins",
                    "--error-rate", "0.001", "--nocall-rate", "0.005", "--formats", "trevasc"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    core = None
    with open(os.path.join(work, "truth.txt")) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "core":
                core = (fields[1], int(fields[2]), int(fields[3]))
    run(os.path.join(bin_dir, "trevasc"), ["analysis.txt"], work, b"2\n")
    out = os.path.join(work, "out")
    page = Page(chromium, profile, os.path.join(out, "report.html"), shots, "report_simulated")
    check_report_against_tsv(page, out, True)
    rows = region_rows(page)
    page.need(rows and rows[0][0].get("data-rank") == "1", "the first region row is not rank 1")
    if rows:
        cells = rows[0][1]
        chrom, start, end = cells[1], int(cells[2].replace(",", "")), int(cells[3].replace(",", ""))
        page.need(chrom == core[0] and start <= core[2] and end >= core[1],
                  f"rank 1 chr{chrom}:{start}-{end} misses the planted core chr{core[0]}:{core[1]}-{core[2]}")
        page.need("rank1" in (rows[0][0].get("class") or ""), "rank 1 is not marked in the table")
    marks = page.dom.find("a", data_rank="1")
    page.need(marks and "rank1" in (marks[0].get("class") or ""), "the genome picture does not mark rank 1")
    page.need(page.dom.find("div", id="top-region"), "no top-region summary")
    return page


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--keep", help="keep the work folders and screenshots under this folder")
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    chromium = find_chromium()
    if chromium is None:
        print("SKIPPED: chromium is not installed (scripts/setup.sh installs it)")
        return SKIP
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        base = os.path.abspath(args.keep) if args.keep else tmp
        shots = os.path.join(base, "screenshots")
        os.makedirs(shots, exist_ok=True)
        checks = [("cutoff sweep page", check_sweep), ("designed cohort", check_designed),
                  ("cohort without sharing", check_no_sharing), ("simulated cohort", check_simulated)]
        for name, check in checks:
            work = os.path.join(base, name.replace(" ", "_"))
            os.makedirs(work, exist_ok=True)
            profile = tempfile.mkdtemp(prefix="chromium-profile-", dir=tmp)
            try:
                page = check(bin_dir, chromium, profile, work, shots)
                problems = page.problems
            except (AssertionError, OSError, subprocess.SubprocessError) as e:
                problems = [str(e)]
            print(f"{name}: {'ok' if not problems else 'FAILED'}")
            for p in problems:
                print("   ", p)
            failed += bool(problems)
        if args.keep:
            print(f"screenshots in {shots}")
    print(f"{len(checks) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
