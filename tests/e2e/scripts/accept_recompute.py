#!/usr/bin/env python3
"""Second, independent check of the expected files of the acceptance cases (accept_*).

The cases themselves compare the programs' outputs byte for byte with their expected/
folders.  This script re-computes, in plain Python straight from the inputs under
tests/data/accept and the rules of the run (not from the programs' code), what those
expected files must hold, and compares:

  * the genotype summary files (whole files);
  * the screening messages of every subject, with the screening itself re-done
    (local heterozygosity, gamma scores against the 4th heterozygous neighbour, four
    passes), so that the removed calls also enter everything below;
  * the included regions and their printed genetic distance (excluded and target runs);
  * every subject's RHSs on every chromosome (runs between heterozygous calls, ends of
    the chromosome and large gaps), its temporary-line figures (cM conserved, called
    SNPs, Type A and Type B rates) and from them the RHS summary table rows on standard
    error, rounded through the temporary lines' printed forms as the table reads them;
  * the fold-overlap summary files (whole files);
  * the per-level and per-subject segment texts, the genome segment texts and the
    significance text (whole files; -log10 P to 1e-5, computed here with erfc instead
    of the incomplete gamma functions);
  * the background stretches (gap-free runs of SNPs) and the segment lines of the per-level,
    per-subject and selection figures (everything after their fixed frame opening);
  * the gene-location probability tables on standard error, of every patient and of
    every selection of the dialogue, and the dialogue's outcome per answer (summary
    table, "No common regions found.", files written, the selection report);
  * the 100 lines of pellun's cutoff table.

Blocks of standard error are checked in order of appearance; the remaining lines (input
reports, statistics table, memory estimates) were checked by hand.
"""
import argparse
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
DATA = os.path.join(ROOT, "tests", "data", "accept")
CASES = os.path.join(ROOT, "tests", "e2e", "cases")

PATIENTS = ["P1", "P2", "P3", "P4", "P5"]
CONTROLS = ["C1", "C2", "C3"]

# Case set-ups, written down independently of the analysis files (which say the same).
CONFIG = {
    "accept_controls": dict(controls=True, rate=0.02, cutoff=4.0, excluded=None, target=None),
    "accept_excluded": dict(controls=True, rate=0.0, cutoff=4.0, excluded="excluded.txt", target=None),
    "accept_dialogue": dict(controls=False, rate=0.0, cutoff=4.0, excluded=None, target=None,
                            # (answer, chosen patient numbers or None when nothing is computed)
                            dialogue=[("1 2", [1, 2]), ("2,3,4", [2, 3, 4]), ("1-2-3-4", [1, 2, 3, 4]),
                                      ("9", None), ("5 1", [1, 5]), ("abc", None),
                                      ("1 2 3 4 5", [1, 2, 3, 4, 5]), ("3", [3])]),
    "accept_target": dict(controls=False, rate=0.0, cutoff=4.0, excluded=None, target="target.txt",
                          dialogue=[("1 3", [1, 3])]),
}
LARGE_GAP = 300000


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Snp:
    __slots__ = ("chr", "pos", "freq", "rs", "gen", "idx")


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read().decode()
    return data.replace("\r\n", "\n").replace("\r", "\n").split("\n")


def load_annotation():
    snps = []
    for line in read_lines(os.path.join(DATA, "annotation.txt")):
        if not line:
            continue
        f = line.split("\t")
        if f[0][0] in "Yy":
            continue
        s = Snp()
        s.chr = 4 if f[0][0] in "Xx" else int(f[0])  # chromosomes 1-3 and X: X is slot 4
        s.pos, s.freq, s.rs, s.gen = int(f[1]), f32(float(f[2])), f[3], float(f[4])
        s.idx = len(snps)
        snps.append(s)
    return snps


def load_genotypes(name, rs_index):
    lines = read_lines(os.path.join(DATA, "genotypes", name + ".txt"))
    while lines and lines[0].startswith("::"):
        lines.pop(0)
    numbered = lines[0].split("\t")[0].isdigit()
    codes = {}
    for line in lines:
        if not line:
            continue
        f = [x.strip(" ") for x in line.split("\t")]
        rs, call = (f[4], f[2]) if numbered else (f[0], f[1])
        code = {"AA": 1, "BB": 2, "AB": 3}.get(call[:2], 0)
        if rs in rs_index and rs_index[rs] not in codes:
            codes[rs_index[rs]] = code
    return codes


class Genome:
    def __init__(self):
        self.snps = load_annotation()
        self.rs_index = {s.rs: s.idx for s in self.snps}
        self.last = 4
        self.cp = []
        for k in range(self.last):
            self.cp.append(next((i for i, s in enumerate(self.snps) if s.chr >= k + 1), len(self.snps)))
        self.cp.append(len(self.snps))
        self.N = self.cp[self.last - 1]
        self.L = [self.snps[self.cp[c + 1] - 1].gen - self.snps[self.cp[c]].gen for c in range(self.last - 1)]
        self.G = sum(self.L)
        major = [s.freq if s.freq >= 1 - s.freq else 1 - s.freq for s in self.snps]
        self.major_chr = [sum(major[self.cp[c]:self.cp[c + 1]]) / (self.cp[c + 1] - self.cp[c])
                          for c in range(self.last - 1)]
        self.pmaj = sum(major[:self.N]) / self.N
        self.pmin = sum(1 - m for m in major[:self.N]) / self.N
        self.avehet = [0.0] * len(self.snps)
        for c in range(self.last - 1):
            F, E = self.cp[c], self.cp[c + 1] - 1
            for i in range(F, E + 1):
                lo, hi = max(F, i - 50), min(E, i + 50)
                total = 0.0
                for w in range(lo, hi + 1):
                    p = self.snps[w].freq
                    total += 2 * p * (1 - p)
                self.avehet[i] = total / (hi - lo + 1)

    def chroms(self):
        return [c for c in range(self.last - 1) if self.cp[c + 1] > self.cp[c]]


def screen(g, codes, rate):
    """Returns (codes after screening, planned total, removed count)."""
    work = [codes.get(i, 0) for i in range(g.N)]
    orig = list(work)
    planned = int(g.N * rate * (1 + (-2 * g.pmaj) * g.pmin) / 4)
    k = 4
    for _ in range(4):
        calls = [j for j in range(g.N) if work[j] == 3]
        if not calls:
            continue
        start = [sum(1 for j in calls if g.snps[j].chr - 1 < c) for c in range(g.last)]
        scored = []
        for c in range(g.last - 1):
            a, b = start[c], start[c + 1] - 1
            F, E = g.cp[c], g.cp[c + 1] - 1
            for t in range(a, b + 1):
                j = calls[t]
                sl = sr = 0.0
                if b - a + 1 >= 2 * k + 1 and E - F + 1 > 100:
                    if t - k < a:
                        lb, rb = F, calls[a + 2 * k]
                    elif t + k > b:
                        lb, rb = calls[b - 2 * k], E
                    else:
                        lb, rb = calls[t - k], calls[t + k]
                    dl, dr = g.snps[j].gen - g.snps[lb].gen, g.snps[rb].gen - g.snps[j].gen
                    if j - 50 < F:
                        ws, we = F, F + 100
                    elif j + 50 > E:
                        ws, we = E - 100, E
                    else:
                        ws, we = j - 50, j + 50
                    glen = g.snps[we].gen - g.snps[ws].gen
                    if glen != 0:
                        lam = g.avehet[j] * 50 * 2 / glen / k
                        sl = 1 - math.exp(-lam * dl) * (1 + lam * dl)
                        sr = 1 - math.exp(-lam * dr) * (1 + lam * dr)
                scored.append((sl * sr, j))
        scored.sort(key=lambda x: -x[0])
        removed = 0
        for prod, j in scored:
            if removed >= planned:
                break
            if prod > 0.99:
                work[j] = 4
                removed += 1
    changed = sum(1 for a, b in zip(work, orig) if a != b)
    out = dict(codes)
    for j in range(g.N):
        if work[j] == 4:
            out[j] = 0
    return out, 4 * planned, changed


def rhs(g, codes, c, t):
    """RHS marks of one subject on chromosome c: list of (s, j), plus S and h."""
    F, E = g.cp[c], g.cp[c + 1] - 1
    snp = g.snps
    starts, ends, runs = set(), set(), []
    s = F
    for j in range(F + 1, E + 1):
        gap_after = j < E and snp[j + 1].pos - snp[j].pos >= LARGE_GAP
        if codes.get(j, 0) == 3 or j == E or gap_after:
            if snp[j].gen - snp[s].gen >= t:
                starts.add(s)
                ends.add(j)
                runs.append((s, j))
            if j != E:
                s = j if not gap_after else j + 1
    h = 0.0
    for k in range(F, E + 1):
        if k in starts and k != F and snp[k].pos - snp[k - 1].pos < LARGE_GAP:
            h += 0.5
        if k in ends and k != E and snp[k + 1].pos - snp[k].pos < LARGE_GAP:
            h += 0.5
    S = 0.0
    for k in sorted(starts):
        m = next((x for x in range(k + 1, E + 1) if x in ends), None)
        if m is not None:
            S += snp[m].gen - snp[k].gen
    cover = set()
    on = False
    for k in range(F, E + 1):
        if k in starts:
            cover.add(k)
            on = True
        elif k in ends:
            cover.add(k)
            on = False
        elif on:
            cover.add(k)
    return S, h, cover


def temp_line(g, codes, n_called, c, t):
    S, h, cover = rhs(g, codes, c, t)
    L = g.L[c]
    p = g.major_chr[c]
    if n_called == 0:
        d, a = math.inf, 1.0
    else:
        d = L / ((p + p) * (1 - p) * n_called)
        lam = 1 / d
        a = (lam * t + 1) * math.exp(-lam * t)
    b = d * h / L
    return dict(S="%11.2f" % S, ratio="%9.4f" % (S / L), n=n_called, A="%13.4f" % a, B="%13.4f" % b,
                cut="%9.2f" % t, cover=cover)


class Subject:
    def __init__(self, g, name, rate):
        self.name = name
        raw = load_genotypes(name, g.rs_index)
        self.raw = raw
        self.called = [sum(1 for i, code in raw.items() if code in (1, 2, 3) and g.snps[i].chr == c + 1)
                       for c in range(g.last - 1)]
        if rate:
            self.codes, self.planned, self.removed = screen(g, raw, rate)
        else:
            self.codes, self.planned, self.removed = raw, None, None

    def lines(self, g, t):
        return {c: temp_line(g, self.codes, self.called[c], c, t) for c in g.chroms()}


def summary_rows(g, subjects, numbers, lines_of):
    rows, fcons = [], {}
    for q in numbers:
        s = subjects[q]
        lines = lines_of[q]
        cm = sum(float(lines[c]["S"]) for c in g.chroms())
        snps = sum(lines[c]["n"] for c in g.chroms())
        ta = sum(float(lines[c]["A"]) * g.L[c] for c in g.chroms())
        tb = sum(float(lines[c]["B"]) * g.L[c] for c in g.chroms())
        cut = lines[g.chroms()[0]]["cut"].strip()
        rows.append("(%d)\t%s\t%s.txt\t%.1f\t%.3f\t%d\t%.3f\t%.3f\n" % (q + 1, cut, s.name, cm, cm / g.G, snps,
                                                                         ta / g.G, tb / g.G))
        fcons[q] = cm / g.G
    head = "(St1)\t'Cutoff(cM)'\t'File names'\t'cM conserved'\t 'Ratio'\t'No. SNP'\t'Type A FP'\t'Type B FP'\n"
    return head + "".join(rows), fcons


def regions(g, excluded, target):
    if not excluded and not target:
        return [(g.cp[k], g.cp[k + 1] - 1) for k in range(g.last - 1)], None
    path = os.path.join(DATA, "areas", excluded or target)
    lines = [l for l in read_lines(path)]
    flags = [1 if excluded else 0] * g.N
    search = 0
    for a, b in zip(lines[0::2], lines[1::2]):
        ca, pa = (int(x) for x in a.split()[:2])
        cb, pb = (int(x) for x in b.split()[:2])
        first = next(i for i in range(search, g.N) if g.snps[i].chr == ca and g.snps[i].pos == pa)
        last = next(i for i in range(first, g.N) if g.snps[i].chr == cb and g.snps[i].pos == pb)
        search = last + 1
        for i in range(first, last + 1):
            flags[i] = 0 if excluded else 1
    out = []
    i = 0
    while i < g.N:
        if flags[i]:
            j = i
            while j + 1 < g.N and flags[j + 1] and g.snps[j + 1].chr == g.snps[i].chr:
                j += 1
            out.append((i, j))
            i = j + 1
        else:
            i += 1
    total = sum(g.snps[b].gen - g.snps[a].gen for a, b in out)
    tdwox = sum(g.snps[g.cp[k + 1] - 1].gen - g.snps[g.cp[k]].gen for k in range(g.last - 1)
                if g.cp[k + 1] > g.cp[k])
    return out, "Total genetic distance included = %f.  Ratio is %f\n" % (total, total / tdwox)


def segments(g, regs, c, level):
    F, end = g.cp[c], g.cp[c + 1]
    out = []
    for a, b in regs:
        if a < F or b >= end:
            continue
        seg = None
        for j in range(a, b + 1):
            lv = level(j)
            closes = j == b or g.snps[j + 1].pos - g.snps[j].pos >= LARGE_GAP or level(j + 1) != lv
            if seg is None:
                if lv == 0:
                    continue
                if closes:
                    out.append((j, j))
                else:
                    seg = j
            elif closes:
                out.append((seg, j))
                seg = None
    return out


CHROMOSOME_AREA = ("0 setlinewidth\n1 setgray\n0.02 18 scale\t0 1 moveto 24572.955 0 rlineto 0 22.5 rlineto "
                   "-24572.955 0 rlineto 0 1 lineto closepath stroke\n")


def background(g):
    """The gap-free stretches after the head entry (SNP 0, SNP 0), as figure lines."""
    stretches = [(0, 0)]
    for k in range(g.last - 1):
        F, E = g.cp[k], g.cp[k + 1] - 1
        if E - F + 1 < 2 or g.snps[E].gen - g.snps[F].gen <= 0:
            continue
        start = F
        for i in range(F + 1, E + 1):
            if i == E or g.snps[i + 1].pos - g.snps[i].pos >= LARGE_GAP:
                stretches.append((start, i))
                if i != E:
                    start = i + 1
    text = ""
    for a, b in stretches:
        sa, sb = g.snps[a], g.snps[b]
        text += "%d\t%f\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\n" % (sa.chr, sa.pos / 10000)
        text += "%d\t%f\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\n" % (sb.chr, sb.pos / 10000)
    return text


def pos_text(s):
    return "%d\t%d\t%f\t%s" % (s.chr, s.pos, s.gen, s.rs)


def ps_lines(g, segs):
    text = ""
    for a, b in segs:
        sa, sb = g.snps[a], g.snps[b]
        text += ("%d\t%f\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%%%%s\tstart\t%d\n"
                 % (sa.chr, sa.pos / 10000, sa.rs, sa.idx))
        text += ("%d\t%f\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%%%%s\tend\n"
                 % (sb.chr, sb.pos / 10000, sb.rs))
    return text


def prob_table(header, fs, t):
    text = "\n%s\tFrequencyOfGeneInPopulation\tProbabilityOfGeneInRegion\n" % header
    for lam in (0.06, 0.1):
        v = lam * t + 1
        pk = 1 - math.exp(t * (-lam)) * v
        e = -4.0
        while e < 0.0001:
            q = math.pow(10, e)
            p = 1.0
            for f in fs:
                p *= (1 - pk) * f / (q * (1 - f) + f)
            text += "\t%f\t%f\n" % (q, p)
            e += 0.005
    return text


def q_normal_pvalue(nP, nC, kP, kC):
    p1 = (kP + 0.5) / (nP + 1)
    p2 = (kC + 0.5) / (nC + 1)
    p = (kP + kC + 0.5) / (nP + nC + 1)
    z = (p1 - p2) / math.sqrt((1 - p) * p * (1 / nP + 1 / nC))
    return 0.5 * math.erfc(z / math.sqrt(2))


class Checker:
    def __init__(self, case):
        self.case = case
        self.exp = os.path.join(CASES, case, "expected")
        with open(os.path.join(self.exp, "stderr"), "rb") as f:
            self.stderr = f.read().decode()
        self.cursor = 0
        self.problems = []

    def file(self, name):
        path = os.path.join(self.exp, "out", name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read().decode()

    def same_file(self, name, want):
        have = self.file(name)
        if have is None:
            self.problems.append(f"{name}: missing")
        elif have != want:
            hl, wl = have.split("\n"), want.split("\n")
            i = next((k for k in range(min(len(hl), len(wl))) if hl[k] != wl[k]), min(len(hl), len(wl)))
            self.problems.append(f"{name}: line {i + 1} differs:\n  expected file: {hl[i] if i < len(hl) else '<end>'}"
                                 f"\n  recomputed:    {wl[i] if i < len(wl) else '<end>'}")

    def absent(self, name):
        if self.file(name) is not None:
            self.problems.append(f"{name}: present, but nothing should be written")

    def block(self, text, what):
        at = self.stderr.find(text, self.cursor)
        if at < 0:
            first = text.split("\n")[1] if text.startswith("\n") else text.split("\n")[0]
            self.problems.append(f"stderr: {what} not found after offset {self.cursor} (starts {first!r})")
        else:
            self.cursor = at + len(text)

    def ends_with(self, name, text, background=None):
        """The figure ends with the chromosome area, the background stretches (pool figures
        only) and the recomputed segment lines."""
        have = self.file(name)
        want = CHROMOSOME_AREA + ("0.95 setgray\n" + background if background is not None else "") + \
            "0 setgray\n" + text
        if have is None or not have.endswith(want):
            self.problems.append(f"{name}: background or segment lines differ from the recomputed ones")


def pool_outputs(chk, g, regs, subjects, pool_name, t, fold_store):
    """Checks the fold-overlap run of one pool; returns (fcons, fold per SNP, pool maximum)."""
    n = len(subjects)
    lines_of = [s.lines(g, t) for s in subjects]
    table, fcons = summary_rows(g, subjects, range(n), lines_of)
    chk.block("\n\n%s\n" % pool_name, "pool name")
    chk.block("\nCompleted.\n\n" + table, f"RHS summary table of {pool_name}")
    in_region = [False] * g.N
    for a, b in regs:
        for i in range(a, b + 1):
            in_region[i] = True
    cover = [[False] * len(g.snps) for _ in range(n)]
    for q in range(n):
        for c in g.chroms():
            for i in lines_of[q][c]["cover"]:
                cover[q][i] = True
    fold = [0] * len(g.snps)
    for c in g.chroms():
        for a, b in regs:
            if a >= g.cp[c] and b <= g.cp[c + 1] - 1:
                for i in range(a, b + 1):
                    fold[i] = sum(1 for q in range(n) if cover[q][i])
    fold_store[pool_name] = fold
    # Fold-overlap summary.
    text = "chr\tpos\tgen map\trsID\t'A' frequency\t" + "".join(s.name + ".txt\t" for s in subjects) + "overlaps\tNo.\n"
    for c in g.chroms():
        for i in range(g.cp[c], g.cp[c + 1]):
            s = g.snps[i]
            text += "%d\t%d\t%f\t%s\t%f\t" % (s.chr, s.pos, s.gen, s.rs, s.freq)
            if in_region[i]:
                text += "".join("%d\t" % cover[q][i] for q in range(n)) + "%d\t%d\n" % (fold[i], i)
            else:
                text += "".join("(%d)\t" % cover[q][i] for q in range(n)) + "(%d)\t%d\n" % (fold[i], i)
    chk.same_file(f"QZ_FoldOverlap_Summary_{pool_name}.txt", text)
    # Levels.
    for m in range(n, 1, -1):
        text, ps = "", ""
        for c in g.chroms():
            segs = segments(g, regs, c, lambda j: 1 if fold[j] >= m else 0)
            for a, b in segs:
                for j, word in ((a, "start"), (b, "end")):
                    text += pos_text(g.snps[j]) + "\t" + word + "\tSubjects\t" + \
                        "".join(" %s.txt" % subjects[q].name for q in range(n) if cover[q][j]) + "\n"
            ps += ps_lines(g, segs)
        name = "QZ_%03d_FoldOverlaps_%s" % (m, pool_name)
        if text:
            chk.same_file(name + ".txt", text)
            chk.ends_with(name + ".ps", ps, background(g))
        else:
            chk.absent(name + ".txt")
    # Subjects.
    for q in range(n):
        text, ps = "", ""
        for c in g.chroms():
            segs = segments(g, regs, c, lambda j: 1 if cover[q][j] else 0)
            for a, b in segs:
                text += pos_text(g.snps[a]) + "\tstart\n" + pos_text(g.snps[b]) + "\tend\n"
            ps += ps_lines(g, segs)
        name = "QZ_%03d_RHSdata_%s" % (q + 1, pool_name)
        if text:
            chk.same_file(name + ".txt", text)
            chk.ends_with(name + ".ps", ps, background(g))
        else:
            chk.absent(name + ".txt")
    # Genome segments of equal fold overlap.
    text = ""
    for c in range(g.last - 1):
        for a, b in segments(g, regs, c, lambda j: fold[j]):
            text += pos_text(g.snps[a]) + "\t%d\tstart\n" % fold[a] + pos_text(g.snps[b]) + "\t%d\tend\n" % fold[b]
    chk.same_file(f"QZ_NoStSharingRHSs_{pool_name}.txt", text)
    return fcons, fold, max(fold), lines_of, cover


def genotype_summary(chk, g, subjects, pool_name):
    text = "chr\tpos\tgen map\trsID\t'A' frequency\t" + "".join(s.name + ".txt\t" for s in subjects) + "No.\n"
    for s in g.snps:
        text += "%d\t%d\t%f\t%s\t%f\t" % (s.chr, s.pos, s.gen, s.rs, s.freq)
        text += "".join(["\t", "AA\t", "BB\t", "AB\t"][sub.raw.get(s.idx, 0)] for sub in subjects)
        text += "%d\n" % s.idx
    chk.same_file(f"QZ_HomozygosityMapping_Summary_{pool_name}.txt", text)


def check_trevasc(case, cfg):
    chk = Checker(case)
    g = Genome()
    t = cfg["cutoff"]
    regs, included = regions(g, cfg["excluded"], cfg["target"])
    if included:
        chk.block(included, "included distance")
    chk.block("Number of regions %d\n" % len(regs), "number of regions")
    patients = [Subject(g, n, cfg["rate"]) for n in PATIENTS]
    controls = [Subject(g, n, cfg["rate"]) for n in CONTROLS] if cfg["controls"] else []
    genotype_summary(chk, g, patients, "PatientPool")
    if controls:
        genotype_summary(chk, g, controls, "ControlPool")
    if cfg["rate"]:
        text = ""
        for pool_name, pool in (("PatientPool", patients), ("ControlPool", controls)):
            for q, s in enumerate(pool):
                text += ("Number of SNPs planned to be removed for subject %d in %s: %d\n"
                         "Number of SNPs actually removed: %d\n" % (q + 1, pool_name, s.planned, s.removed))
        chk.block(text, "screening messages")
        if sum(s.removed for s in patients + controls) == 0:
            chk.problems.append("the screening removes nothing: the case does not test it")
    folds = {}
    fcons, fold_p, max_p, lines_p, _ = pool_outputs(chk, g, regs, patients, "PatientPool", t, folds)
    max_overlap = max_p
    if controls:
        fcons_c, fold_c, max_c, _, _ = pool_outputs(chk, g, regs, controls, "ControlPool", t, folds)
        max_overlap = max(max_overlap, max_c)
    for p in range(len(patients)):
        chk.block(prob_table("St%03d" % (p + 1), [fcons[p]], t), f"probability table of patient {p + 1}")
    if controls:
        text = ""
        for a, b in regs:
            c = g.snps[a].chr - 1
            for x, y in segments(g, [(a, b)], c, lambda j: fold_p[j] * 65536 + fold_c[j]):
                for j, word in ((x, "start"), (y, "end")):
                    text += "%s\t%%s\t%d\t%d\t%s\n" % (pos_text(g.snps[j]), fold_p[j], fold_c[j], word)
                    text = text.replace("%s", "%.6f" % f32(-math.log10(q_normal_pvalue(5, 3, fold_p[j], fold_c[j]))),
                                        1)
        have = chk.file("QZ_P_Value_PatientPool_vs_ControlPool.txt") or ""
        hl, wl = have.split("\n"), text.split("\n")
        ok = len(hl) == len(wl) and wl[0] != ""
        for h, w in zip(hl, wl):
            hf, wf = h.split("\t"), w.split("\t")
            if len(hf) != len(wf) or hf[:4] != wf[:4] or hf[5:] != wf[5:] or \
                    (len(hf) > 4 and abs(float(hf[4]) - float(wf[4])) > 1e-5):
                ok = False
        if not ok:
            chk.problems.append("QZ_P_Value_PatientPool_vs_ControlPool.txt differs from the recomputed segments")
    else:
        n = len(patients)
        for answer, chosen in cfg["dialogue"]:
            chk.block("\nInput the numbers for the subjects among whom you wish to obtain the RHSs "
                      "(just hit return to exit) ", f"prompt for {answer!r}")
            if chosen is None:
                continue
            idx = [x - 1 for x in chosen]
            cover = [[False] * len(g.snps) for _ in range(n)]
            for q in idx:
                for c in g.chroms():
                    for i in lines_p[q][c]["cover"]:
                        cover[q][i] = True
            fold = [0] * len(g.snps)
            for a, b in regs:
                for i in range(a, b + 1):
                    fold[i] = sum(1 for q in idx if cover[q][i])
            max_overlap = max(max_overlap, max(fold))
            suffix = "".join("_st%03d" % x for x in chosen)
            base = "QZ_RHSsSharedBy%03d%s" % (len(chosen), suffix)
            if max_overlap < len(chosen):
                chk.block("\nNo common regions found.\n", f"no common region for {answer!r}")
                continue
            table, fc = summary_rows(g, patients, idx, lines_p)
            chk.block("\nCompleted.\n\n" + table, f"summary table of {answer!r}")
            text, ps = "", ""
            for c in g.chroms():
                segs = segments(g, regs, c, lambda j: 1 if fold[j] >= len(chosen) else 0)
                for a, b in segs:
                    for j, word in ((a, "start"), (b, "end")):
                        text += pos_text(g.snps[j]) + "\t" + word + "\tSubjects\t" + \
                            "".join(" %s.txt" % patients[q].name for q in range(n) if cover[q][j]) + "\n"
                ps += ps_lines(g, segs)
            if ps:
                chk.block("Writing out/%s.ps\n" % base, f"figure of {answer!r}")
                chk.same_file(base + ".txt", text)
                chk.ends_with(base + ".ps", ps)
            else:
                chk.absent(base + ".ps")
            chk.block(prob_table("out/Probability_GeneIsInRegionFor%03d%s.ps" % (len(chosen), suffix),
                                 [fc[q] for q in idx], t), f"probability table of {answer!r}")
    chk.block("\nCompleted!\n", "closing message")
    if chk.cursor != len(chk.stderr):
        chk.problems.append("stderr goes on after the closing message")
    return chk.problems


def check_pellun():
    chk = Checker("accept_pellun")
    g = Genome()
    patients = [Subject(g, n, 0) for n in PATIENTS]
    chk.block("Number of regions 3\n", "number of regions")
    text = "\tRHScutoff\tTypeAFP\tTypeB_FP\tFN_m+n=6\tFN_m+n=10\n"
    sweep = []
    for k in range(1, 101):
        t = k / 20
        lines_of = [s.lines(g, t) for s in patients]
        ta = sum(sum(float(lines_of[q][c]["A"]) * g.L[c] for c in g.chroms()) / g.G for q in range(5)) / 5
        tb = sum(sum(float(lines_of[q][c]["B"]) * g.L[c] for c in g.chroms()) / g.G for q in range(5)) / 5
        cut = lines_of[0][g.chroms()[0]]["cut"].strip()
        x = float(cut)
        fn6 = 1 - math.exp(-0.06 * x) * (0.06 * x + 1)
        fn10 = 1 - math.exp(-0.1 * x) * (0.1 * x + 1)
        text += "OutputData%02d\t%s\t%.5f\t%.5f\t%.5f\t%.5f\n" % (int(x * 20), cut, ta, tb, fn6, fn10)
        sweep.append((t, ta, tb, 1 - math.exp(-0.06 * t) * (0.06 * t + 1), 1 - math.exp(-0.1 * t) * (0.1 * t + 1)))
    chk.block(text + "\nCompleted!\n", "cutoff table")
    if chk.cursor != len(chk.stderr):
        chk.problems.append("stderr goes on after the closing message")
    names = sorted(os.listdir(os.path.join(chk.exp, "out")))
    if names != ["GraphOfErrors.ps", "cutoff_sweep.html", "cutoff_sweep.tsv", "pellun.log"]:
        chk.problems.append(f"output folder holds {names}")
    # The sweep table: the same means unrounded, the best cutoff the one of
    # the smallest total (the first on a tie).
    best, low = None, None
    for i, (t, ta, tb, f6, f10) in enumerate(sweep):
        total = ta + tb + f10
        if not math.isnan(total) and (low is None or total < low):
            best, low = i, total
    want = ("cutoff_cM\tmean_false_positive_rate\tmean_false_negative_rate\ttotal\t"
            "type_A_false_positive_rate\ttype_B_false_positive_rate\tfalse_negative_rate_m+n=6\tbest\n")
    for i, (t, ta, tb, f6, f10) in enumerate(sweep):
        want += "%.2f\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%s\n" % (
            t, ta + tb, f10, ta + tb + f10, ta, tb, f6, "*" if i == best else "")
    with open(os.path.join(chk.exp, "out", "cutoff_sweep.tsv")) as f:
        if f.read() != want:
            chk.problems.append("cutoff_sweep.tsv differs from the recomputed table")
    # The summary: the best cutoff with its rates, without a caution (the best lies inside the
    # sweep and the false positives are not 0 throughout), the files and the log, which holds
    # the console text and then the summary.
    t, ta, tb, f6, f10 = sweep[best]
    if not 0 < best < len(sweep) - 1 or all(a + b < 0.0000005 for _, a, b, _, _ in sweep):
        chk.problems.append("the sweep calls for a caution; this check expects none")
    summary = ("pellun: finished analysis.txt\npatients: 5 in PatientPool\n"
               "best cutoff: %.2f cM (total error %.6f: false positives %.6f, false negatives %.6f)\n"
               "files: out/GraphOfErrors.ps, out/cutoff_sweep.tsv, out/cutoff_sweep.html\nlog: out/pellun.log\n"
               % (t, ta + tb + f10, ta + tb, f10)).encode()
    with open(os.path.join(chk.exp, "stdout"), "rb") as f:
        if f.read() != summary:
            chk.problems.append("stdout differs from the recomputed summary")
    with open(os.path.join(chk.exp, "out", "pellun.log"), "rb") as f:
        if f.read() != chk.stderr.encode() + summary:
            chk.problems.append("pellun.log is not the console text and the summary")
    return chk.problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", help="not used: this script reads only inputs and expected files")
    ap.parse_args()
    failed = 0
    for case, cfg in CONFIG.items():
        problems = check_trevasc(case, cfg)
        print(f"{case}: {'ok' if not problems else 'FAILED'}")
        for p in problems:
            print("   ", p)
        failed += bool(problems)
    problems = check_pellun()
    print(f"accept_pellun: {'ok' if not problems else 'FAILED'}")
    for p in problems:
        print("   ", p)
    failed += bool(problems)
    print(f"{len(CONFIG) + 1 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
