#!/usr/bin/env python3
"""The HTML pages in a real browser: headless chromium loads every page the
programs write and the test reads the DOM after the page's script ran.

  * pellun's cutoff_sweep.html: the script ran, the graph is there, the table
    has a row per cutoff and marks the same best cutoff as cutoff_sweep.tsv;
  * trevasc's report.html on a designed cohort with controls: the script ran
    without error, the genome picture is there with a row per chromosome, and
    the loci table holds, under its loci, exactly the rows of
    candidate_regions.tsv (rank, start, end, SNPs, rs IDs, patients,
    controls, -log10 P), each locus with its detail row;
  * report.html of a cohort without sharing: no loci table, a plain note;
  * report.html of a simulated cohort: locus 1 covers the planted locus, the
    genome picture marks it on the locus's chromosome, the top box names it,
    and the page states its date and command line;
  * report.html of a simulated cohort with sample IDs of real length (1000
    Genomes-like and longer lab IDs) and real gene names, every locus opened,
    measured in a 1366x768 window: no column of the loci table or of a
    locus's regions table is cut off or runs past the window, no cell's
    content overflows its cell, the page does not scroll sideways; the
    labels of the genome picture's markers overlap nowhere.

Every page is also shot at 1366x768 (--keep DIR keeps the pictures).  Exit
status 77 (skipped) only when chromium is not installed.
"""
import argparse
import html
import html.parser
import os
import re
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
        self.rows = []       # (attrs of tr, [cell texts], table id), a row of a table inside a cell too
        self._tables = []
        self._open_rows = []   # rows begun and not ended, the innermost last
        self._cells = []       # cells begun and not ended, the innermost last
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.elements.append((tag, a))
        if tag == "table":
            self._tables.append(a.get("id"))
        elif tag == "tr":
            self._open_rows.append((a, [], self._tables[-1] if self._tables else None))
        elif tag in ("td", "th") and self._open_rows:
            self._cells.append([])

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._open_rows and self._cells:
            self._open_rows[-1][1].append("".join(self._cells.pop()).strip())
        elif tag == "tr" and self._open_rows:
            self.rows.append(self._open_rows.pop())
        elif tag == "table" and self._tables:
            self._tables.pop()

    def handle_data(self, data):
        for cell in self._cells:
            cell.append(data)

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


def locus_rows(page):
    return [r for r in page.dom.rows if r[2] == "locus-table" and "locus" in (r[0].get("class") or "").split()]


def region_rows(page):
    """The rows of the locus detail tables, one per candidate region, in page order."""
    return [r for r in page.dom.rows if "region" in (r[0].get("class") or "").split() and r[0].get("id")]


def check_report_against_tsv(page, out, with_controls):
    """The loci table shows, under its loci, exactly the rows of candidate_regions.tsv."""
    want = {w["rank"]: w for w in tsv(os.path.join(out, "candidate_regions.tsv"))}
    got = region_rows(page)
    page.need(len(got) == len(want), f"{len(got)} region rows on the page, {len(want)} in candidate_regions.tsv")
    for g in got:
        cells = g[1]
        w = want.get(cells[0], {})
        # Cells: rank, start, end, Mb, cM, SNPs, first rs, last rs, patients, [controls, P, exact], ...
        shown = (cells[0], cells[1].replace(",", ""), cells[2].replace(",", ""), cells[5], cells[6], cells[7],
                 cells[8].split()[0])
        expect = (w.get("rank"), w.get("start_bp"), w.get("end_bp"), w.get("snps"), w.get("first_rsID"),
                  w.get("last_rsID"), w.get("patients"))
        page.need(shown == expect, f"region row {cells[0]!r}: page {shown}, candidate_regions.tsv {expect}")
        if with_controls and w:
            page.need(cells[9].split()[0] == w["controls"], f"region {w['rank']}: controls {cells[9]!r}")
            page.need(abs(float(cells[10]) - float(w["minus_log10_P"])) < 0.006,
                      f"region {w['rank']}: -log10 P {cells[10]!r} against {w['minus_log10_P']}")
    loci = locus_rows(page)
    page.need(bool(loci) == bool(want), f"{len(loci)} loci for {len(want)} regions")
    page.need([r[0].get("data-rank") for r in loci] == [str(k + 1) for k in range(len(loci))],
              "the loci are not in rank order")
    details = [r for r in page.dom.rows if r[2] == "locus-table" and "detail" in (r[0].get("class") or "")]
    page.need(len(details) == len(loci), "a locus row without its detail row")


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
    page.need(page.dom.has_class("svg", "locus-svg"), "the first locus has no picture")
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
        page.need(not page.dom.find("table", id="locus-table"), "a loci table without regions")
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
    rows = locus_rows(page)
    page.need(rows and rows[0][0].get("data-rank") == "1", "the first locus row is not rank 1")
    if rows:
        cells = rows[0][1]
        chrom, start, end = cells[1], int(cells[2].replace(",", "")), int(cells[3].replace(",", ""))
        page.need(chrom == core[0] and start <= core[2] and end >= core[1],
                  f"locus 1 chr{chrom}:{start}-{end} misses the planted core chr{core[0]}:{core[1]}-{core[2]}")
        page.need("rank1" in (rows[0][0].get("class") or ""), "locus 1 is not marked in the table")
    marks = page.dom.find("a", data_rank="1")
    page.need(marks and "rank1" in (marks[0].get("class") or ""), "the genome picture does not mark locus 1")
    page.need(page.dom.find("div", id="top-locus"), "no top-locus summary")
    page.need(page.dom.find("p", id="run-facts"), "no line with the run's date and command line")
    return page


# Sample IDs as real cohorts name them: 1000 Genomes IDs and longer lab IDs.
PATIENT_IDS = ["HG00096", "NA19240-FAM0231-II-4", "LAB2019-ROH-PT-00017_exome", "HG01879_rep2",
               "FAM0042-III-7-consanguineous", "NA20502", "KUH-2021-0345-proband", "HG03052-WGS-30x"]
CONTROL_IDS = ["NA12878-CTRL-2020-batch3", "HG00171", "CTRL-KUH-2018-00912", "NA18525_exome_v2",
               "HG02922", "CTRL_FAM0042-II-2", "NA19017-WGS", "HG00733-control-trio-mother"]
# Real gene names (genes of human chromosome 9p), long and short.
GENES = ["CDKN2B-AS1", "ADAMTSL1", "SH3GL2", "CNTLN", "BNC2", "CCDC171", "PSIP1", "SNAPC3", "TTC39B",
         "FREM1", "ZDHHC21", "CER1", "NFIB", "MPDZ", "TYRP1", "PTPRD", "KDM4C", "GLDC", "UHRF2",
         "CDC37L1", "AK3", "RCL1", "JAK2", "INSL6", "SLC1A1", "RFX3", "GLIS3", "KCNV2", "VLDLR", "DMRT1",
         "KANK1", "DOCK8", "SMARCA2", "SAXO1", "RRAGA", "HAUS6", "PLIN2", "DENND4C", "RPS6", "ACER2",
         "SLC24A2", "MLLT3", "FOCAD", "HACD4", "IFNB1", "KLHL9", "MTAP", "CDKN2A", "DMRTA1", "ELAVL2",
         "IZUMO3", "TUSC1", "CAAP1", "PLAA", "IFT74", "LRRC19", "TEK", "LINGO2"]

# Run in the 1366x768 window of the page in a frame: every locus opened, then
# every cell of the loci table and of the regions tables measured; the
# findings go into the frame page's <pre id="clip"> for --dump-dom.
MEASURE = r"""<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{margin:0}
iframe{border:0;width:1366px;height:768px;display:block}</style></head><body>
<iframe id="page" src="REPORT"></iframe><pre id="clip">not measured</pre><script>
window.addEventListener('load', function () {
  var doc = document.getElementById('page').contentDocument, out = [];
  if (!doc) { document.getElementById('clip').textContent = 'no access to the page'; return; }
  var open = doc.getElementById('expand-all');
  if (open) open.click();
  var width = doc.documentElement.clientWidth;
  if (doc.documentElement.scrollWidth > width + 1)
    out.push('the page scrolls sideways: ' + doc.documentElement.scrollWidth + ' px in a window of ' + width);
  var cells = doc.querySelectorAll('#locus-table th, #locus-table td, table.sub th, table.sub td');
  var measured = 0;
  Array.prototype.forEach.call(cells, function (cell) {
    if (cell.closest('[hidden]') || cell.getAttribute('colspan')) return;
    measured++;
    var box = cell.getBoundingClientRect();
    var what = cell.tagName + ' "' + cell.textContent.trim().slice(0, 40) + '"';
    if (box.right > width + 0.5) out.push(what + ' ends at ' + box.right.toFixed(1) + ' px');
    if (cell.scrollWidth > cell.clientWidth + 1)
      out.push(what + ' holds ' + cell.scrollWidth + ' px in ' + cell.clientWidth);
  });
  document.getElementById('clip').textContent = 'measured ' + measured + ' cells\n' + out.join('\n');
});
</script></body></html>
"""


def labels_overlap(html_text):
    """The labels of the genome picture's markers that overlap another label (their boxes)."""
    boxes = [tuple(float(v) for v in m) for m in re.findall(
        r'<rect class="label" x="([-\d.]+)" y="([-\d.]+)" width="([\d.]+)" height="([\d.]+)"', html_text)]
    bad = []
    for i, (x, y, w, h) in enumerate(boxes):
        for (x2, y2, w2, h2) in boxes[i + 1:]:
            if x < x2 + w2 and x2 < x + w and y < y2 + h2 and y2 < y + h:
                bad.append(((x, y), (x2, y2)))
    return boxes, bad


def check_real_names(bin_dir, chromium, profile, work, shots):
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    subprocess.run([sim, "--out", work, "--seed", "11", "--chr-lengths", "60,50,40", "--snps", "6000",
                    "--patients", "8", "--controls", "8", "--inbreeding", "first-cousins",
                    "--error-rate", "0.001", "--nocall-rate", "0.005", "--formats", "trevasc"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # The sample IDs: the genotype files renamed, the analysis file rewritten.
    with open(os.path.join(work, "analysis.txt")) as f:
        analysis = f.read()
    for folder, ids, prefix in (("patients", PATIENT_IDS, "P"), ("controls", CONTROL_IDS, "C")):
        for k, name in enumerate(ids):
            old = f"{folder}/{prefix}{k + 1:03d}.txt"
            os.rename(os.path.join(work, old), os.path.join(work, folder, name + ".txt"))
            analysis = analysis.replace(old + "\n", f"{folder}/{name}.txt\n")
    with open(os.path.join(work, "analysis.txt"), "w") as f:
        f.write(analysis)
    # A gene every 120 kb over the first 7 Mb of every chromosome and around the
    # planted core, so that a locus lists many genes.
    core = None
    with open(os.path.join(work, "truth.txt")) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "core":
                core = (fields[1], int(fields[2]), int(fields[3]))
    with open(os.path.join(work, "genes.bed"), "w") as f:
        k = 0
        for chrom, start in (("1", 0), ("2", 0), ("3", 0), (core[0], max(0, core[1] - 3_000_000))):
            for at in range(start + 10_000, start + 7_000_000, 120_000):
                f.write(f"chr{chrom}\t{at}\t{at + 60_000}\t{GENES[k % len(GENES)]}\n")
                k += 1
    run(os.path.join(bin_dir, "trevasc"), ["--genes", "genes.bed", "analysis.txt"], work, b"2\n")
    out = os.path.join(work, "out")
    report = os.path.join(out, "report.html")
    page = Page(chromium, profile, report, shots, "report_real_names")
    check_report_against_tsv(page, out, True)
    with open(report, encoding="utf-8") as f:
        text = f.read()
    page.need(any(name in text for name in GENES), "no gene name on the page")
    page.need("LAB2019-ROH-PT-00017_exome" in text, "the long sample IDs are not on the page")
    boxes, bad = labels_overlap(text)
    page.need(boxes, "no marker label in the genome picture")
    page.need(not bad, f"marker labels overlap: {bad[:3]}")
    # The measure, in a 1366x768 window.
    measure = os.path.join(work, "measure.html")
    with open(measure, "w") as f:
        f.write(MEASURE.replace("REPORT", "out/report.html"))
    r = browser(chromium, profile, "--allow-file-access-from-files", "--window-size=1366,900",
                "--virtual-time-budget=10000", "--dump-dom", "file://" + measure)
    found = re.search(r'<pre id="clip">(.*?)</pre>', r.stdout.decode("utf-8", "replace"), re.S)
    result = html.unescape(found.group(1)) if found else "no result"
    lines = result.splitlines()
    page.need(lines and lines[0].startswith("measured ") and lines[0] != "measured 0 cells",
              f"the cells were not measured: {result[:300]}")
    page.need(len(lines) == 1, "at 1366 px: " + "; ".join(lines[1:12]))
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
                  ("cohort without sharing", check_no_sharing), ("simulated cohort", check_simulated),
                  ("real-length names at 1366 px", check_real_names)]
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
