#!/usr/bin/env python3
"""trevasc-sim: the cohort it writes is deterministic, consistent across formats and true to its model.

  * the same seed gives byte-identical files; another seed gives other genotypes;
  * the annotation is ordered (chromosomes ascending, X last, positions increasing, cM above 0
    and not decreasing) and the analysis file names every subject;
  * the genotyping files, the PLINK .ped/.map, the PLINK .bed/.bim/.fam and the VCF hold the same
    calls, and patients.txt / controls.txt list the VCF samples of each pool;
  * every patient is homozygous over its stretch around the locus (up to the genotyping-error
    rate), all patients share one haplotype over the core, and the core is the intersection of
    the patients' stretches;
  * the autozygous fraction of offspring of first cousins is close to 1/16;
  * a genetic map file ('pos chr cM') places the SNPs inside its range with interpolated cM; the
    same map split into gzip-compressed files per chromosome, given as a folder, a {chr} pattern
    or several files, gives the same cohort;
  * a gap of a dense map (rows more than 1 Mb apart, as at a centromere) gets no SNPs, the rest
    of the chromosome is evenly covered; the rows of a coarse map are no gaps;
  * bad options end with status 1 and a message.
"""
import argparse
import filecmp
import gzip
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile

FAILS = []


def check(condition, message):
    if not condition:
        FAILS.append(message)
        print("FAIL:", message)


def sim(binary, out, *args):
    return subprocess.run([binary, "--out", out] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def read_table(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f]


def read_truth(path):
    truth = {"patient": {}, "autozygous": []}
    for f in read_table(path):
        if f[0] == "locus":
            truth["locus"] = f[1:]
        elif f[0] == "core":
            truth["core"] = f[1:]
        elif f[0] == "patient":
            truth["patient"][f[1]] = f[2:]
        elif f[0] == "autozygous":
            truth["autozygous"].append(f[1:])
    return truth


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    stack = [cmp]
    while stack:
        c = stack.pop()
        if c.left_only or c.right_only or c.diff_files or c.funny_files:
            return False
        # dircmp compares shallowly by default; compare contents.
        for name in c.common_files:
            if not filecmp.cmp(os.path.join(c.left, name), os.path.join(c.right, name), shallow=False):
                return False
        stack.extend(c.subdirs.values())
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", required=True)
    args = parser.parse_args()
    binary = os.path.join(args.bin_dir, "tools", "sim", "trevasc-sim")
    if not os.path.exists(binary):
        print(f"SKIPPED: {binary} is not built")
        return 77
    tmp = tempfile.mkdtemp(prefix="simtest")
    base = ["--snps", "3000", "--chr-lengths", "40,30,20", "--patients", "6", "--controls", "4",
            "--error-rate", "0.002", "--nocall-rate", "0.01"]

    # Determinism.
    a, b, c = (os.path.join(tmp, x) for x in "abc")
    for out, seed in ((a, "7"), (b, "7"), (c, "8")):
        r = sim(binary, out, "--seed", seed, *base)
        check(r.returncode == 0, f"sim seed {seed} status {r.returncode}: {r.stderr.decode()}")
    check(same_tree(a, b), "the same seed gave different files")
    check(not filecmp.cmp(os.path.join(a, "patients", "P001.txt"), os.path.join(c, "patients", "P001.txt"),
                          shallow=False), "another seed gave the same genotypes")

    # Annotation order and values.
    ann = read_table(os.path.join(a, "annotation.txt"))
    check(len(ann) == 3000, f"annotation has {len(ann)} lines, not 3000")
    chr_key = lambda name: 10**6 if name == "X" else int(name)
    check(ann[-1][0] == "X", "the annotation does not end with X")
    for prev, cur in zip(ann, ann[1:]):
        kp, kc = chr_key(prev[0]), chr_key(cur[0])
        if kc < kp or (kc == kp and (int(cur[1]) <= int(prev[1]) or float(cur[4]) < float(prev[4]))):
            check(False, f"annotation out of order at {cur}")
            break
    check(all(float(x[4]) > 0 and 0 <= float(x[2]) <= 1 and int(x[1]) >= 1 for x in ann),
          "annotation value out of range")
    check([x[0] for x in ann if x[0] != "X"][-1] == "3", "autosome 3 missing")
    rs = [x[3] for x in ann]
    check(len(set(rs)) == len(rs), "rs IDs are not unique")

    # Analysis file: every subject listed, files exist, output folder exists.
    analysis = open(os.path.join(a, "analysis.txt")).read().split("\n")
    pool = analysis[analysis.index("::patient pool") + 1: analysis.index("::control pool")]
    pool = [p for p in pool if p]
    controls = analysis[analysis.index("::control pool") + 1: analysis.index("::output directory")]
    controls = [p for p in controls if p]
    check(pool == [f"patients/P00{i}.txt" for i in range(1, 7)], f"patient pool {pool}")
    check(controls == [f"controls/C00{i}.txt" for i in range(1, 5)], f"control pool {controls}")
    check(all(os.path.exists(os.path.join(a, p)) for p in pool + controls), "a genotyping file is missing")
    check(os.path.isdir(os.path.join(a, "out")), "no output folder")
    check(analysis[analysis.index("::suspected genotyping error rate") + 1] == "0.002", "error rate line")

    # Same calls in every format.
    ids = [f"P00{i}" for i in range(1, 7)] + [f"C00{i}" for i in range(1, 5)]
    calls = {}
    for sid, path in zip(ids, pool + controls):
        t = read_table(os.path.join(a, path))
        check([x[0] for x in t] == rs, f"{path}: rs IDs differ from the annotation")
        calls[sid] = [x[1] for x in t]
    pmap = read_table(os.path.join(a, "cohort.map"))
    check([(x[0], x[1], x[2], x[3]) for x in pmap] == [(x[0], x[3], x[4], x[1]) for x in ann],
          "cohort.map differs from the annotation")
    vcf_rows = [line.rstrip("\n").split("\t") for line in open(os.path.join(a, "cohort.vcf"))
                if not line.startswith("##")]
    check(vcf_rows[0][9:] == ids, f"VCF samples {vcf_rows[0][9:]}")
    alleles = {}
    for i, row in enumerate(vcf_rows[1:]):
        alleles[i] = (row[3], row[4])
        if (row[0], row[1], row[2]) != (ann[i][0], ann[i][1], ann[i][3]) or \
                abs(float(row[7][3:]) - (1 - float(ann[i][2]))) > 1e-9:
            check(False, f"VCF line {i} differs from the annotation: {row[:8]}")
            break
    vcf_code = {"0/0": "AA", "1/1": "BB", "0/1": "AB", "./.": "NoCall"}
    for k, sid in enumerate(ids):
        vcalls = [vcf_code[row[9 + k]] for row in vcf_rows[1:]]
        check(vcalls == calls[sid], f"VCF calls of {sid} differ from its genotyping file")
    with open(os.path.join(a, "cohort.ped")) as f:
        for k, line in enumerate(f):
            fields = line.split()
            check(fields[:6] == [ids[k], ids[k], "0", "0", "2", "2" if k < 6 else "1"], f"ped header {fields[:6]}")
            for i in range(3000):
                x, y = fields[6 + 2 * i], fields[7 + 2 * i]
                ra, rb = alleles[i]
                want = {"AA": (ra, ra), "BB": (rb, rb), "AB": (ra, rb), "NoCall": ("0", "0")}[calls[ids[k]][i]]
                if (x, y) != want:
                    check(False, f"ped calls of {ids[k]} differ at SNP {i}")
                    break

    # The PLINK binary fileset: allele 1 is B, allele 2 is A; .bed codes 00 BB, 01 missing, 10 AB, 11 AA.
    bim = read_table(os.path.join(a, "cohort.bim"))
    check([tuple(x) for x in bim] == [(x[0], x[3], x[4], x[1], alleles[i][1], alleles[i][0])
                                      for i, x in enumerate(ann)], "cohort.bim differs from the annotation")
    with open(os.path.join(a, "cohort.fam")) as f:
        fam = [line.split() for line in f]
    with open(os.path.join(a, "cohort.ped")) as f:
        check(fam == [line.split()[:6] for line in f], "cohort.fam differs from the .ped")
    with open(os.path.join(a, "cohort.bed"), "rb") as f:
        bed = f.read()
    per_snp = (len(ids) + 3) // 4
    check(bed[:3] == b"\x6c\x1b\x01" and len(bed) == 3 + 3000 * per_snp, "cohort.bed header or size")
    bed_code = {0: "BB", 1: "NoCall", 2: "AB", 3: "AA"}
    for k, sid in enumerate(ids):
        bcalls = [bed_code[(bed[3 + i * per_snp + k // 4] >> (2 * (k % 4))) & 3] for i in range(3000)]
        check(bcalls == calls[sid], f".bed calls of {sid} differ from its genotyping file")
    check(open(os.path.join(a, "patients.txt")).read() == "".join(f"{i}\n" for i in ids[:6]) and
          open(os.path.join(a, "controls.txt")).read() == "".join(f"{i}\n" for i in ids[6:]),
          "patients.txt / controls.txt do not list the pools")
    p = os.path.join(tmp, "p")
    r = sim(binary, p, "--snps", "300", "--chr-lengths", "20", "--controls", "0", "--formats", "vcf")
    check(r.returncode == 0 and os.path.exists(os.path.join(p, "patients.txt")) and
          not os.path.exists(os.path.join(p, "controls.txt")), "without controls: patients.txt and no controls.txt")

    # The planted locus.
    truth = read_truth(os.path.join(a, "truth.txt"))
    index = {r: i for i, r in enumerate(rs)}
    core = truth["core"]
    c0, c1 = index[core[5]], index[core[6]]
    starts, ends = [], []
    hets = total = 0
    for sid in ids[:6]:
        seg = truth["patient"][sid]
        s0, s1 = index[seg[5]], index[seg[6]]
        check(seg[0] == core[0] and int(seg[7]) == s1 - s0 + 1, f"{sid}: segment line {seg}")
        starts.append(s0)
        ends.append(s1)
        hets += sum(1 for i in range(s0, s1 + 1) if calls[sid][i] == "AB")
        total += s1 - s0 + 1
    check((c0, c1) == (max(starts), min(ends)), "the core is not the intersection of the patients' stretches")
    check(c0 <= index[truth["locus"][3]] <= c1, "the locus lies outside the core")
    check(hets <= 0.01 * total + 3, f"{hets} heterozygous calls in {total} patient stretch SNPs")
    shared = sum(1 for i in range(c0, c1 + 1)
                 if len({calls[s][i] for s in ids[:6] if calls[s][i] != "NoCall"}) <= 1)
    check(shared >= 0.95 * (c1 - c0 + 1), f"the patients share one haplotype at only {shared} core SNPs")

    # Autozygous fraction of offspring of first cousins, over a human-sized genome.
    d = os.path.join(tmp, "d")
    r = sim(binary, d, "--snps", "20000", "--patients", "1", "--controls", "60", "--formats", "trevasc",
            "--error-rate", "0", "--nocall-rate", "0")
    check(r.returncode == 0, f"human-sized sim failed: {r.stderr.decode()}")
    t = read_truth(os.path.join(d, "truth.txt"))
    auto = sum(float(x[5]) - float(x[4]) for x in t["autozygous"] if x[0].startswith("C") and x[1] != "X")
    ann_d = read_table(os.path.join(d, "annotation.txt"))
    first, last = {}, {}
    for x in ann_d:
        first.setdefault(x[0], float(x[4]))
        last[x[0]] = float(x[4])
    genome = sum(last[k] - first[k] for k in last if k != "X")
    fraction = auto / (60 * genome)
    check(0.045 < fraction < 0.085, f"autozygous fraction {fraction:.4f}, expected about 0.0625")
    check(len(ann_d) == 20000 and ann_d[-1][0] == "X" and ann_d[0][0] == "1", "human-sized annotation")

    # A genetic map places the SNPs and their cM.
    gm = os.path.join(tmp, "map.txt")
    with open(gm, "w") as f:
        f.write("pos chr cM\n# a comment\n")
        f.write("1000 chr2 0.5\n5000000 chr2 10.5\n3000000 chr2 2.5\n")  # unsorted on purpose
        f.write("2000 1 1.0\n4000000 1 9.0\n2000 X 0.1\n3000000 X 3.1\n100 Y 1\n")
    e = os.path.join(tmp, "e")
    r = sim(binary, e, "--genetic-map", gm, "--snps", "300", "--formats", "trevasc")
    check(r.returncode == 0, f"sim with a genetic map failed: {r.stderr.decode()}")
    ann_e = read_table(os.path.join(e, "annotation.txt"))
    check(sorted({x[0] for x in ann_e}) == ["1", "2", "X"], "chromosomes of the map")
    check(ann_e[-1][0] == "X", "X last with a map")
    pts = {"1": [(2000, 1.0), (4000000, 9.0)], "2": [(1000, 0.5), (3000000, 2.5), (5000000, 10.5)],
           "X": [(2000, 0.1), (3000000, 3.1)]}
    for x in ann_e:
        p, cm = int(x[1]), float(x[4])
        ps = pts[x[0]]
        ok = ps[0][0] <= p <= ps[-1][0]
        for (p0, m0), (p1, m1) in zip(ps, ps[1:]):
            if p0 <= p <= p1:
                ok = ok and abs(cm - (m0 + (p - p0) / (p1 - p0) * (m1 - m0))) < 2e-6
        if not ok:
            check(False, f"SNP {x} not placed by the map")
            break

    # The same map in gzip-compressed files per chromosome: a folder, a pattern and several files.
    maps = os.path.join(tmp, "maps")
    os.makedirs(maps)
    lines = {"1": "pos chr cM\n2000 1 1.0\n4000000 1 9.0\n",
             "2": "1000 chr2 0.5\n5000000 chr2 10.5\n3000000 chr2 2.5\n",
             "X": "# X\n2000 X 0.1\n3000000 X 3.1\n"}
    for chrom, text in lines.items():
        with gzip.open(os.path.join(maps, f"chr{chrom}.gmap.gz"), "wt") as f:
            f.write(text)
    for name, how in (("folder", ["--genetic-map", maps]),
                      ("pattern", ["--genetic-map", os.path.join(maps, "chr{chr}.gmap.gz")]),
                      ("several files", [x for c in ("X", "1", "2")
                                         for x in ("--genetic-map", os.path.join(maps, f"chr{c}.gmap.gz"))])):
        out = os.path.join(tmp, "e-" + name.replace(" ", "-"))
        r = sim(binary, out, *how, "--snps", "300", "--formats", "trevasc")
        check(r.returncode == 0 and same_tree(e, out), f"a map as {name}: {r.stderr.decode()}")
    bad = os.path.join(tmp, "bad")
    for how, want in ((["--genetic-map", maps, "--genetic-map", gm],
                       f"genetic map: chromosome 2 appears in two files: {maps}/chr2.gmap.gz and {gm}"),
                      (["--genetic-map", os.path.join(tmp, "none{chr}.txt")],
                       f"genetic map {tmp}/none{{chr}}.txt: no file for chromosomes 1 to 22 or X"),
                      (["--genetic-map", os.path.join(tmp, "empty")], "genetic map folder ")):
        os.makedirs(os.path.join(tmp, "empty"), exist_ok=True)
        r = sim(binary, bad, *how)
        check(r.returncode == 1 and want in r.stderr.decode() and r.stderr.count(b"\n") == 1,
              f"{how}: status {r.returncode}, {r.stderr!r}")
    damaged = os.path.join(tmp, "damaged.gz")
    with open(damaged, "wb") as f:
        f.write(gzip.compress(("pos chr cM\n" + "".join(f"{1000 * i} 1 {i / 100}\n" for i in range(1, 5000))).encode())[:-200])
    r = sim(binary, bad, "--genetic-map", damaged)
    check(r.returncode == 1 and r.stderr.decode() == f"trevasc-sim: cannot read genetic map {damaged}: the file is damaged\n",
          f"damaged map: {r.stderr!r}")

    # A dense map (a row every 10 kb) with a 2 Mb gap between its rows on chromosome 1 and a
    # spacing of 0.9 Mb after it, and a coarse chromosome 2 (rows 2 Mb apart).
    dense = os.path.join(tmp, "dense.txt")
    with open(dense, "w") as f:
        f.write("pos chr cM\n")
        rows = list(range(10000, 4000001, 10000)) + list(range(6000000, 10000001, 10000)) + \
            list(range(10900000, 12000001, 10000))
        for p in rows:
            f.write(f"{p} 1 {p / 1e6:.6f}\n")
        for p in (1000, 2001000, 4001000, 6001000):
            f.write(f"{p} 2 {p / 1e6:.6f}\n")
    d = os.path.join(tmp, "dense")
    r = sim(binary, d, "--genetic-map", dense, "--snps", "2000", "--formats", "trevasc")
    check(r.returncode == 0 and b"note: 1 gap of the genetic map (more than 1 Mb between its rows, as at a "
          b"centromere) left without SNPs, as on an array\n" in r.stderr, f"dense map: {r.stderr!r}")
    pos = {}
    for x in read_table(os.path.join(d, "annotation.txt")):
        pos.setdefault(x[0], []).append(int(x[1]))
    one = pos["1"]
    check(not any(4000000 < p < 6000000 for p in one), "a SNP placed in the gap of the map")
    check(any(10000000 < p < 10900000 for p in one), "no SNP between map rows 0.9 Mb apart")
    # Covered: 3.99 Mb before the gap and 6 Mb after it, one SNP per equal slice.
    before = sum(1 for p in one if p <= 4000000)
    check(abs(before / len(one) - 3.99 / 9.99) < 2 / len(one), f"{before} of {len(one)} SNPs before the gap")
    two = pos["2"]
    check(min(two) < 500000 and max(two) > 5500000 and
          all(b - a < 2 * 6000000 / len(two) for a, b in zip(two, two[1:])), "a coarse map is evenly covered")

    # The locus where it is asked for; controls without inbreeding; absolute paths.
    g = os.path.join(tmp, "g")
    r = sim(binary, g, "--chr-lengths", "40,30", "--snps", "1500", "--locus-chr", "2", "--locus-pos", "15000000",
            "--control-inbreeding", "none", "--inbreeding", "uncle-niece", "--absolute-paths", "--controls", "3",
            "--formats", "trevasc")
    check(r.returncode == 0, f"locus options: {r.stderr.decode()}")
    t = read_truth(os.path.join(g, "truth.txt"))
    check(t["locus"][0] == "2" and abs(int(t["locus"][1]) - 15000000) < 40000, f"locus {t['locus']}")
    check(not any(x[0].startswith("C") for x in t["autozygous"]), "controls without inbreeding are autozygous")
    check(any(x[0].startswith("P") for x in t["autozygous"]), "patients of uncle and niece are never autozygous")
    lines = open(os.path.join(g, "analysis.txt")).read().split("\n")
    check(lines[1] == os.path.join(os.path.abspath(g), "annotation.txt") and
          os.path.join(os.path.abspath(g), "controls", "C003.txt") in lines and
          lines[lines.index("::output directory") + 1] == os.path.join(os.path.abspath(g), "out"),
          f"absolute paths: {lines[:3]}")

    # Bad input.
    for bad in (["--snps", "abc"], ["--inbreeding", "cousins"], ["--error-rate", "1.5"], ["--bogus"],
                ["--genetic-map", os.path.join(tmp, "none.txt")], ["--snps", "4", "--chromosomes", "3"]):
        r = sim(binary, os.path.join(tmp, "bad"), *bad)
        check(r.returncode == 1 and b"trevasc-sim: " in r.stderr, f"{bad}: status {r.returncode}, {r.stderr!r}")
    f = os.path.join(tmp, "f")
    r = sim(binary, f, "--chromosomes", "5", "--chr-lengths", "10", "--snps", "600", "--formats", "trevasc")
    names = [x[0] for x in read_table(os.path.join(f, "annotation.txt"))]
    check(r.returncode == 0 and sorted(set(names)) == ["1", "2", "3", "4", "5", "X"]
          and all(names.count(k) == 100 for k in set(names)), "--chromosomes 5 --chr-lengths 10")
    r = sim(binary, f, "--chromosomes", "2", "--chr-lengths", "10,20,30")
    check(r.returncode == 1 and b"does not match" in r.stderr, "--chromosomes against --chr-lengths")
    # A file that cannot be created or written ends the run with one line naming it.
    h = os.path.join(tmp, "h")
    os.makedirs(os.path.join(h, "annotation.txt"))
    r = sim(binary, h, "--snps", "100", "--chr-lengths", "5")
    check(r.returncode == 1 and r.stderr.decode() == f"trevasc-sim: cannot create {h}/annotation.txt\n",
          f"unwritable annotation: {r.stderr!r}")
    # A folder that cannot be made (a file stands in its place): one line, not an abort.
    j = os.path.join(tmp, "j")
    os.makedirs(j)
    open(os.path.join(j, "patients"), "w").close()
    r = sim(binary, j, "--snps", "100", "--chr-lengths", "5")
    check(r.returncode == 1 and r.stderr.decode().startswith(f"trevasc-sim: cannot create {j}/patients: ") and
          r.stderr.count(b"\n") == 1, f"unmakeable folder: status {r.returncode}, {r.stderr!r}")
    # A full disk (a file size limit here): one line naming the file.
    k = os.path.join(tmp, "k")
    os.makedirs(k)

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (2000, resource.RLIM_INFINITY))

    r = subprocess.run([binary, "--out", k, "--snps", "100", "--chr-lengths", "5"], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, preexec_fn=small_files, timeout=120)
    err = r.stderr.decode()
    check(r.returncode == 1 and re.fullmatch(f"(.*\n)*trevasc-sim: cannot write {re.escape(k)}/[^\n]+\n", err),
          f"full disk: {r.stderr!r}")
    # A link planted under a name the simulator writes is replaced, never written through.
    m = os.path.join(tmp, "m")
    os.makedirs(m)
    target = os.path.join(tmp, "precious.txt")
    with open(target, "w") as f:
        f.write("keep me\n")
    os.symlink(target, os.path.join(m, "cohort.vcf"))
    os.link(target, os.path.join(m, "annotation.txt"))
    r = sim(binary, m, "--snps", "100", "--chr-lengths", "5")
    with open(target) as f:
        kept = f.read()
    check(r.returncode == 0 and kept == "keep me\n" and not os.path.islink(os.path.join(m, "cohort.vcf"))
          and os.stat(target).st_nlink == 1, f"planted links: status {r.returncode}, target {kept!r}")
    r = subprocess.run([binary], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    check(r.returncode == 1 and b"--out DIR is required" in r.stderr, "no --out")

    if FAILS:
        print(f"FAILED: {len(FAILS)} check(s)")
        return 1
    import shutil
    shutil.rmtree(tmp)
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
