#!/usr/bin/env python3
"""Fold-overlap phase of trevasc on random small inputs, against a re-computation.

Every seed makes a random annotation (1 to 6 chromosomes, some missing, chromosomes of
one SNP or of genetic span 0, gaps just below, at and above the large-gap distance,
equal map positions, fixed allele frequencies, frequencies of -0 and at rounding ties, with or without X lines), random pools
(1 to 12 patients, 0 to 3 controls; heterozygous calls, no-calls, missing lines, subjects
without any call on a chromosome), sometimes an excluded or a target area file, sometimes
large gaps switched off, and a random cutoff.  Every fifth seed uses positions above 2.13 * 10^9
and map positions up to 10^13.

The re-computation follows the rules of the run step by step and in their plain form:
the RHS marks of a subject set along the chromosome, h and S counted from the marks, the
coverage from a flag walk, the temporary line rounded through its printed form, the
segment table rebuilt per call, the part files per chromosome and their joining.  It
then compares, byte for byte: the RHS summary table of each pool and the "Writing" lines
after it (as one block of standard error), the fold-overlap summaries, every combined
level and subject text and figure, and the genome figures with their segment texts.
It also checks that no temporary or part file is left.

Usage: fold_random_recompute.py --bin-dir BUILD [--seeds N] [--first S] [--keep]
"""
import argparse, math, os, random, shutil, struct, subprocess, sys, tempfile

ap = argparse.ArgumentParser()
ap.add_argument("--bin-dir", required=True)
ap.add_argument("--seeds", type=int, default=150)
ap.add_argument("--first", type=int, default=0)
ap.add_argument("--keep", action="store_true")
args = ap.parse_args()
BIN = os.path.join(os.path.abspath(args.bin_dir), "trevasc")
SEEDS = range(args.first, args.first + args.seeds)
KEEP = args.keep
ROOT = tempfile.mkdtemp(prefix="fold_random_")

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

def cfmt(fmt, *a):
    return fmt % a

def gen(rng, HUGE):
    nchr = rng.randint(1, 6)
    snps = []  # chr, pos, freq text, rs, genmap text
    present = [c for c in range(1, nchr + 1) if rng.random() < 0.85]
    if not present:
        present = [1]
    big = rng.random() < 0.5
    for c in present:
        k = rng.choice([1, 2, 3, 5, 8, 12, 15, 20] + ([] if HUGE else [65, 130]))
        pos = rng.randint(1, 50000) if not HUGE else rng.randint(2130000000, 2131000000)
        gm = rng.choice([0.1, 0.5, 1.0]) if not HUGE else rng.choice([1e11, 999999999999.5, 1e13, 3.0000005])
        span0 = rng.random() < 0.1
        fixed = rng.random() < 0.15
        for i in range(k):
            if i:
                pos += rng.choice([1000, 50000, 100000, 299999, 300000, 300001, 500000]) if big else rng.choice([1000, 50000, 100000])
                if not span0:
                    gm += rng.choice([0, 0.1, 0.25, 0.5, 1.0, 1.3])
            fq = "1" if fixed else rng.choice(["0.5", "0.3", "0.7", "0.1", "0.95", "1", "0", "0.45", "0.333", "-0", "0.0000005", "0.9999995"])
            snps.append((c, pos, fq, "rs%d_%d" % (c, i), ("%.4f" % gm) if not HUGE else repr(gm)))
    xlines = rng.random() < 0.6
    if xlines:
        snps.append(("X", 100, "0.5", "rsX1", "0.5"))
        snps.append(("X", 200000, "0.5", "rsX2", "1.0"))
    npat = rng.choice([1,2,3,4,5,8,12])
    ncon = rng.choice([0, 0, 1, 2, 3])
    return snps, npat, ncon, big

def genotypes(rng, snps, het):
    out = []
    for s in snps:
        r = rng.random()
        if r < het:
            g = "AB"
        elif r < het + 0.1:
            g = "NoCall"
        elif r < het + 0.15:
            continue
        else:
            g = rng.choice(["AA", "BB"])
        out.append("%s\t%s\n" % (s[3], g))
    return "".join(out)

class Snp:
    pass

def build(snps):
    nums = [s[0] for s in snps if s[0] != "X"]
    L = max(nums) + (1 if any(s[0] == "X" for s in snps) else 0)
    table = []
    for s in snps:
        r = Snp()
        r.chr = L if s[0] == "X" else s[0]
        r.pos = s[1]
        r.freq = f32(float(s[2]))
        r.rs = s[3]
        r.gm = float(s[4])
        r.serial = len(table)
        r.sm = r.em = 0
        r.fo = [0, 0, 0]
        r.gray = 0.0
        table.append(r)
    chrpos = [0] * (L + 1)
    for c in range(L):
        chrpos[c] = next((i for i, r in enumerate(table) if r.chr >= c + 1), len(table))
    chrpos[L] = len(table)
    avgmaj = []
    for c in range(L):
        vals = [r.freq if r.freq >= 1 - r.freq else 1 - r.freq for r in table[chrpos[c]:chrpos[c + 1]]]
        avgmaj.append(sum(vals) / len(vals) if vals else 1.0)
    return L, table, chrpos, avgmaj

def regions_of(L, table, chrpos, excl, target):
    N = chrpos[L - 1]
    if excl is None:
        return [(chrpos[k], chrpos[k + 1] - 1) for k in range(L - 1)]
    flags = [0 if target else 1] * N
    for a, b in excl:
        for i in range(a, b + 1):
            flags[i] = 1 if target else 0
    regs = []
    i = 0
    while i < N:
        if flags[i] != 1:
            i += 1
            continue
        j = i
        while j + 1 < N and flags[j + 1] == 1 and table[j + 1].chr == table[i].chr:
            j += 1
        regs.append((i, j))
        i = j + 1
    return regs

def background(L, table, chrpos, LG):
    out = [(0, 0)]
    for k in range(L - 1):
        f, e = chrpos[k], chrpos[k + 1]
        if e - f < 2 or table[e - 1].gm - table[f].gm <= 0:
            continue
        st = f
        for i in range(f + 1, e):
            if i == e - 1 or table[i + 1].pos - table[i].pos >= LG:
                out.append((st, i))
                if i != e - 1:
                    st = i + 1
    return out

def run_case(seed):
    rng = random.Random(seed)
    snps, npat, ncon, big = gen(rng, seed % 5 == 4)
    nolg = rng.random() < 0.2
    LG = 900000000 if nolg else 300000
    t = rng.choice([0.3, 0.5, 1.0, 1.2, 2.0, 2.5])
    L, table, chrpos, avgmaj = build(snps)
    if chrpos[L - 1] == 0:
        return None
    # areas
    excl = None
    if rng.random() < 0.4:
        N = chrpos[L - 1]
        excl = []
        at = 0
        while at < N and len(excl) < 3:
            a = rng.randint(at, N - 1)
            b = rng.randint(a, min(N - 1, a + 3))
            excl.append((a, b))
            at = b + 1
            if rng.random() < 0.5:
                break
    target = excl is not None and rng.random() < 0.5
    if target:
        excl = []
        at = 0
        while at < N and len(excl) < 3:
            a = rng.randint(at, N - 1)
            b = rng.randint(a, min(N - 1, a + 12))
            excl.append((a, b))
            at = b + 1
    regs = regions_of(L, table, chrpos, excl, target)
    if not regs:
        return None
    work = os.path.join(ROOT, "w%d" % seed)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work + "/data")
    os.makedirs(work + "/out")
    with open(work + "/ann.txt", "w") as f:
        for s in snps:
            f.write("%s\t%d\t%s\t%s\t%s\n" % (s[0], s[1], s[2], s[3], s[4]))
    if excl is not None:
        with open(work + "/excl.txt", "w") as f:
            for a, b in excl:
                f.write("%d %d %s\n" % (table[a].chr, table[a].pos, "0.1"))
                f.write("%d %d %s\n" % (table[b].chr, table[b].pos, "0.1"))
    pools = [[], []]
    codes = [[], []]
    for p, n in ((0, npat), (1, ncon)):
        for s in range(n):
            name = "data/%s%d.txt" % ("p" if p == 0 else "c", s + 1)
            het = rng.choice([0.0, 0.05, 0.15, 0.3])
            text = genotypes(rng, snps, het)
            if rng.random() < 0.15:
                text = "".join(l + "\n" for l in text.splitlines() if not l.startswith("rs1_"))
            if rng.random() < 0.1:
                text = "".join(l.split("\t")[0] + "\tNoCall\n" for l in text.splitlines() if l.startswith("rs1_") or rng.random() < 0.5) or "rsQ\tAA\n"
            if rng.random() < 0.1:
                text = "".join(l.split("\t")[0] + "\tAB\n" if rng.random() < 0.5 else l + "\n" for l in text.splitlines())
            with open(work + "/" + name, "w") as f:
                f.write(text)
            code = {}
            for line in text.splitlines():
                rs, g = line.split("\t")
                code[rs] = {"AA": 1, "BB": 2, "AB": 3}.get(g, 0)
            pools[p].append(name)
            codes[p].append([code.get(r.rs, 0) for r in table])
    with open(work + "/analysis.txt", "w") as f:
        f.write("::annotation file\nann.txt\n::excluded area file\n%s\n::target area file\n%s\n::patient pool\n" %
                ("excl.txt" if excl is not None and not target else "", "excl.txt" if target else ""))

        for n in pools[0]:
            f.write(n + "\n")
        f.write("::control pool\n")
        for n in pools[1]:
            f.write(n + "\n")
        f.write("::output directory\nout\n")
        if nolg:
            f.write("::use large gap\nNO\n")
    stdin = "%g\n\n" % t
    pr = subprocess.run([BIN, "analysis.txt"], cwd=work, input=stdin.encode(), capture_output=True)
    err = pr.stderr.decode()
    expected_files = {}
    expected_err = []
    bg = background(L, table, chrpos, LG)
    maxOverlap = 0
    out = "out"
    analysed = [c for c in range(L - 1) if chrpos[c + 1] != chrpos[c]]

    def in_region(i):
        return any(a <= i <= b for a, b in regs)

    def setup(minv, mode, slot, c):
        f, e = chrpos[c], chrpos[c + 1]
        if e == f:
            return 0
        lev = {}
        for i in range(f, e):
            table[i].sm = table[i].em = 0
            v = table[i].fo[slot]
            lev[i] = 0 if v < minv else (v if mode == 0 else (1 if mode == 1 else 0))
        res = 0
        for a, b in regs:
            if not (a >= f and b < e):
                continue
            inside = False
            st = None
            for j in range(a, b + 1):
                closes = j == b or table[j + 1].pos - table[j].pos >= LG or lev[j + 1] != lev[j]
                if not inside:
                    if lev[j] == 0:
                        continue
                    if closes:
                        table[j].sm = table[j].em = 1
                        res = 1
                    else:
                        st = j
                        inside = True
                else:
                    if closes:
                        table[st].sm = 1
                        table[j].em = 1
                        res = 1
                        inside = False
        return res

    def segs(a, b):
        i = a
        while i <= b:
            if table[i].sm == 1:
                j = i
                while table[j].em != 1:
                    j += 1
                    assert j <= b
                yield i, j
                i = j + 1
            else:
                i += 1

    def segs_chr(c):
        for a, b in regs:
            if a >= chrpos[c] and b < chrpos[c + 1]:
                yield from segs(a, b)

    def bar(s, e):
        return (cfmt("%d\t%f\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%%%%s\tstart\t%ld\n".replace("%ld", "%d"),
                     s.chr, s.pos / 10000.0, s.rs, s.serial) +
                cfmt("%d\t%f\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%%%%s\tend\n",
                     e.chr, e.pos / 10000.0, e.rs))

    FRAME = ("%!PS-Adobe-3.1 EPSF-3.0\n" "%%BoundingBox: 0 0 520 452\n" "28.3 28.3 translate\n" "/str 20 string def\n"
             "/Helvetica findfont 12 scalefont setfont\n"
             "1 1 22 { dup -8 exch 1 sub 0.75 mul 1.15 add 18 mul moveto (22) stringwidth pop 2 div neg 0 rmoveto str cvs dup stringwidth pop 2 div neg 0 rmoveto show } for\n"
             "2.83 2.83 scale\n" "0 setgray\n" "0.5 setlinewidth\n"
             "25 0 moveto 29 -2.5 lineto 29 -1.75 lineto 82 -1.75 lineto 82 1.75 lineto 29 1.75 lineto 29 2.5 lineto closepath stroke\n"
             "150 0 moveto 146 -2.5 lineto 146 -1.75 lineto 92 -1.75 lineto 92 1.75 lineto 146 1.75 lineto 146 2.5 lineto closepath stroke\n"
             "/Helvetica findfont 5 scalefont setfont\n" "10 -1.5 moveto (p-ter) show\n"
             "165 -1.5 moveto (q-ter) dup stringwidth pop neg 0 rmoveto show\n" "0.353357 0.353357 scale\n")
    AREA = ("0 setlinewidth\n" "1 setgray\n"
            "0.02 18 scale\t0 1 moveto 24572.955 0 rlineto 0 22.5 rlineto -24572.955 0 rlineto 0 1 lineto closepath stroke\n"
            "0.95 setgray\n")

    def bgtext(paint):
        s = ""
        for a, b in bg:
            s += "%d\t%f\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\n" % (table[a].chr, table[a].pos / 10000.0)
            s += "%d\t%f\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath %s\n" % (table[b].chr, table[b].pos / 10000.0, paint)
        return s

    PROLOGUE = FRAME + AREA + bgtext("fill") + "0 setgray\n"

    def ramp(g):
        if g < 0.33:
            return 0.0, 0.0, 3 * g
        if g < 0.67:
            return 0.0, 3 * (g - 0.33), 1.0
        return 3 * (g - 0.67), 1.0, 1.0

    for r in (0, 1):
        n = len(pools[r])
        if n == 0:
            continue
        pname = "PatientPool" if r == 0 else "ControlPool"
        flags = [0] * (n + 1)
        maxChr = {}
        parts = {}  # name -> text
        tlines = {c: [] for c in analysed}
        for c in analysed:
            f, e = chrpos[c], chrpos[c + 1]
            inrhs = [[0] * (e - f) for _ in range(n)]
            for q in range(n):
                g = codes[r][q]
                for i in range(f, e):
                    table[i].sm = table[i].em = 0
                Lc = table[e - 1].gm - table[f].gm
                if e - f == 1 or Lc <= 0:
                    continue
                s = f
                for j in range(f + 1, e):
                    if g[j] == 3 or j == e - 1 or table[j + 1].pos - table[j].pos >= LG:
                        if table[j].gm - table[s].gm >= t:
                            table[s].sm = 1
                            table[j].em = 1
                        if j != e - 1:
                            s = j if table[j + 1].pos - table[j].pos < LG else j + 1
                h = 0.0
                for k in range(f, e):
                    if table[k].sm == 1 and k != f and table[k].pos - table[k - 1].pos < LG:
                        h += 0.5
                    if table[k].em == 1 and k != e - 1 and table[k + 1].pos - table[k].pos < LG:
                        h += 0.5
                S = 0.0
                for k in range(f, e):
                    if table[k].sm == 1:
                        m = k + 1
                        while m < e - 1 and table[m].em != 1:
                            m += 1
                        S += table[m].gm - table[k].gm
                nEff = sum(1 for i in range(f, e) if g[i] in (1, 2, 3))
                p = avgmaj[c]
                den = (p + p) * (1 - p) * nEff
                d = Lc / den if den != 0 else math.inf
                lam = 1 / d
                A = (lam * t + 1) * math.exp(-lam * t)
                B = (d * h) / Lc if not (math.isinf(d) and h == 0) else math.nan
                fields = ["(%d)" % (q + 1), ("%9.2f" % t).strip(), os.path.basename(pools[r][q]),
                          "%11.2f" % S, "%9.4f" % (S / Lc), "%14d" % nEff, "%13.4f" % A, "%13.4f" % B]
                tlines[c].append(fields)
                flag = False
                for k in range(f, e):
                    if table[k].sm == 1:
                        inrhs[q][k - f] += 1
                        flag = True
                    elif table[k].em == 1:
                        inrhs[q][k - f] += 1
                        flag = False
                    elif flag:
                        inrhs[q][k - f] += 1
            for i in range(f, e):
                table[i].fo[r] = 0
            mc = 0
            for a, b in regs:
                if a >= f and b <= e - 1:
                    for i in range(a, b + 1):
                        cnt = sum(1 for q in range(n) if inrhs[q][i - f] == 1)
                        table[i].fo[r] = cnt
                        mc = max(mc, cnt)
            maxChr[c] = mc
            piece = ""
            if c == 0:
                piece += "chr\tpos\tgen map\trsID\t'A' frequency\t" + "".join(os.path.basename(x) + "\t" for x in pools[r]) + "overlaps\tNo.\n"
            for i in range(f, e):
                x = table[i]
                piece += "%d\t%d\t%f\t%s\t%f\t" % (x.chr, x.pos, x.gm, x.rs, x.freq)
                if in_region(i):
                    piece += "".join("%d\t" % inrhs[q][i - f] for q in range(n)) + "%d\t%d\n" % (x.fo[r], i)
                else:
                    piece += "".join("(%d)\t" % inrhs[q][i - f] for q in range(n)) + "(%d)\t%d\n" % (x.fo[r], i)
            parts["QZ_FoldOverlap_Summary_%s_chr%03d.txt" % (pname, c + 1)] = piece
            for m in range(n, 1, -1):
                if setup(m, 1, r, c) == 1:
                    ps = ""
                    for a, b in segs_chr(c):
                        ps += bar(table[a], table[b])
                    parts["QZ_%03d_FoldOverlaps_%s_chr%03d.ps" % (m, pname, c + 1)] = ps
                    nm = "QZ_%03d_FoldOverlaps_%s_chr%03d.txt" % (m, pname, c + 1)
                    txt = ""
                    for a, b in segs_chr(c):
                        for idx, word in ((a, "start"), (b, "end")):
                            x = table[idx]
                            txt += "%d\t%d\t%f\t%s\t%s" % (x.chr, x.pos, x.gm, x.rs, word)
                            txt += "\tSubjects\t" + "".join(" " + os.path.basename(pools[r][k]) for k in range(n) if inrhs[k][idx - f] == 1)
                            txt += "\n"
                    if flags[m] == 0:
                        parts[nm] = txt
                        flags[m] = 1
                    else:
                        parts[nm] = parts.get(nm, "") + txt
            saved = [table[i].fo[r] for i in range(f, e)]
            for s in range(n):
                for i in range(f, e):
                    table[i].fo[r] = inrhs[s][i - f]
                if setup(1, 1, r, c) == 1:
                    ps = ""
                    txt = ""
                    for a, b in segs_chr(c):
                        ps += bar(table[a], table[b])
                        x, y = table[a], table[b]
                        txt += "%d\t%d\t%f\t%s\tstart\n" % (x.chr, x.pos, x.gm, x.rs)
                        txt += "%d\t%d\t%f\t%s\tend\n" % (y.chr, y.pos, y.gm, y.rs)
                    parts["QZ_%03d_RHSdata_%s_chr%03d.ps" % (s + 1, pname, c + 1)] = ps
                    parts["QZ_%03d_RHSdata_%s_chr%03d.txt" % (s + 1, pname, c + 1)] = txt
            for i in range(f, e):
                table[i].fo[r] = saved[i - f]
        for c in analysed:
            if maxChr[c] > maxOverlap:
                maxOverlap = maxChr[c]
        E = "\n\n%s\n" % pname + "\nCompleted.\n\n"
        E += "(St1)\t'Cutoff(cM)'\t'File names'\t'cM conserved'\t 'Ratio'\t'No. SNP'\t'Type A FP'\t'Type B FP'\n"
        G = sum(table[chrpos[c + 1] - 1].gm - table[chrpos[c]].gm for c in analysed)
        sums = [[0.0, 0, 0.0, 0.0, "(%d)" % (q + 1), os.path.basename(pools[r][q])] for q in range(n)]
        cut = ("%9.2f" % t).strip()
        for c in analysed:
            Lc = table[chrpos[c + 1] - 1].gm - table[chrpos[c]].gm
            for q, fl in enumerate(tlines[c]):
                sums[q][0] += float(fl[3])
                sums[q][1] += int(fl[5])
                sums[q][2] += float(fl[6]) * Lc
                sums[q][3] += float(fl[7]) * Lc
        for q in range(n):
            s = sums[q]
            E += "%s\t%s\t%s\t%.1f\t%.3f\t%d\t%.3f\t%.3f\n" % (s[4], cut, s[5], s[0], s[0] / G if G else math.nan, s[1],
                                                             s[2] / G if G else math.nan, s[3] / G if G else math.nan)
        # genome figures
        for c in range(L - 1):
            setup(0, 0, r, c)
        M = float(maxOverlap)
        for a, b in regs:
            for j in range(a, b + 1):
                v = float(table[j].fo[r])
                table[j].gray = f32(1 - v * v * v / M / M / M) if M > 0 else 1.0
        ps = FRAME + "2.83 2.83 scale\n/Helvetica findfont 4 scalefont setfont\n"
        for i in range(5):
            value = M * (5 - i) / 5
            gl = 1 - value * value * value / M / M / M if M > 0 else 1.0
            ps += "%d %d moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath " % (140, 95 - 5 * i)
            ps += "%f %f %f setrgbcolor fill " % ramp(gl)
            ps += "0 0 0 setrgbcolor %f %f moveto (%d) show\n" % (147, 96.5 - 5 * i, int(value))
        ps += "0 0 0 setrgbcolor %f %f moveto (Number) show\n" % (147, 101.5)
        ps += "0.353357 0.353357 scale\n" + AREA + bgtext("stroke")
        txt = ""
        for a, b in regs:
            for s, e in segs(a, b):
                ps += "%f %f %f setrgbcolor\n" % ramp(table[s].gray)
                ps += bar(table[s], table[e])
                txt += "%d\t%d\t%f\t%s\t%d\tstart\n" % (table[s].chr, table[s].pos, table[s].gm, table[s].rs, table[s].fo[r])
                txt += "%d\t%d\t%f\t%s\t%d\tend\n" % (table[e].chr, table[e].pos, table[e].gm, table[e].rs, table[e].fo[r])
        expected_files["QZ_NoStSharingRHSs_%s.ps" % pname] = ps
        expected_files["QZ_NoStSharingRHSs_%s.txt" % pname] = txt
        E += "\nWriting %s/QZ_FoldOverlap_Summary_%s.txt\n" % (out, pname)
        expected_files["QZ_FoldOverlap_Summary_%s.txt" % pname] = "".join(
            parts["QZ_FoldOverlap_Summary_%s_chr%03d.txt" % (pname, c + 1)] for c in analysed)

        def join(combined, names, prologue):
            nonlocal E
            got = [parts[x] for x in names if x in parts]
            if not got:
                return
            E += "Writing %s/%s\n" % (out, combined)
            expected_files[combined] = (PROLOGUE if prologue else "") + "".join(got)
        for m in range(n, 1, -1):
            join("QZ_%03d_FoldOverlaps_%s.txt" % (m, pname), ["QZ_%03d_FoldOverlaps_%s_chr%03d.txt" % (m, pname, c + 1) for c in analysed], False)
        for m in range(n, 1, -1):
            join("QZ_%03d_FoldOverlaps_%s.ps" % (m, pname), ["QZ_%03d_FoldOverlaps_%s_chr%03d.ps" % (m, pname, c + 1) for c in analysed], True)
        for s in range(1, n + 1):
            join("QZ_%03d_RHSdata_%s.txt" % (s, pname), ["QZ_%03d_RHSdata_%s_chr%03d.txt" % (s, pname, c + 1) for c in analysed], False)
        for s in range(1, n + 1):
            join("QZ_%03d_RHSdata_%s.ps" % (s, pname), ["QZ_%03d_RHSdata_%s_chr%03d.ps" % (s, pname, c + 1) for c in analysed], True)
        expected_err.append(E)

    problems = []
    if pr.returncode != 0:
        problems.append("status %d: %s" % (pr.returncode, err[-300:]))
    for E in expected_err:
        if E not in err:
            # find the first differing line
            el = E.split("\n")
            problems.append("stderr fragment missing: " + repr(E[:2000]))
    actual = {x for x in os.listdir(work + "/out")}
    for name in actual:
        if name.startswith("tempFile") or "_chr" in name:
            problems.append("left behind: " + name)
    mine = {x for x in actual if x.startswith("QZ_") and "HomozygosityMapping" not in x and "P_Value" not in x and "RHSsSharedBy" not in x}
    if mine != set(expected_files):
        problems.append("file sets differ: extra %s missing %s" % (sorted(mine - set(expected_files)), sorted(set(expected_files) - mine)))
    for name, text in expected_files.items():
        p = work + "/out/" + name
        if os.path.exists(p):
            got = open(p).read()
            if got != text:
                gl, el = got.split("\n"), text.split("\n")
                k = next((i for i in range(min(len(gl), len(el))) if gl[i] != el[i]), min(len(gl), len(el)))
                problems.append("%s differs at line %d: got %r want %r" % (name, k + 1, gl[k] if k < len(gl) else None, el[k] if k < len(el) else None))
    global STATS
    STATS[0]+=1; STATS[1]+=len(expected_files); STATS[2]+=sum(1 for x in expected_files if 'FoldOverlaps' in x)
    if not problems and not KEEP:
        shutil.rmtree(work)
    return problems

bad = 0
STATS=[0,0,0]
for seed in SEEDS:
    pr = run_case(seed)
    if pr:
        bad += 1
        print("seed", seed)
        for p in pr[:6]:
            print("   ", p[:1500])
if not KEEP:
    shutil.rmtree(ROOT, ignore_errors=True)
print("%d seeds, %d runs, %d files compared, %d failed" % (len(SEEDS), STATS[0], STATS[1], bad))
sys.exit(1 if bad or STATS[0] == 0 else 0)
