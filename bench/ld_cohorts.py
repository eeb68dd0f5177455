#!/usr/bin/env python3
"""Cohorts with real linkage disequilibrium, for the locus-recovery benchmark.

A population panel of haplotypes is simulated once per chromosome by the coalescent simulator
scrm (effective size 10,000, the recombination rate of the b37 genetic map of shapeit4-example in
bins of 20 kb, so that linkage disequilibrium follows the map's hot and cold stretches), and
cached.  Its SNPs are the common sites (minor allele frequency at least 5 % in the panel) drawn
at random down to the array's density, none inside a gap of the map (a centromere).

A cohort drops genes through pedigrees whose founders take distinct haplotypes of the panel:

  patients     one child of a consanguineous couple per family (second cousins, first cousins or
               double first cousins), affected through the recessive locus: one copy of a common
               ancestor of the couple carries the founder mutation, and the child is homozygous
               for it by descent (the transmissions at the locus are drawn until it is).  The
               mutant copy is the ancestral haplotype around the locus, a stretch that the
               generations since the mutation have shortened (exponential, 100/G cM a side for G
               generations), and a haplotype of the population beyond it.
  heterogeneity  in a cohort with locus heterogeneity, one patient in five (P005, P010, ...) is
               affected through a second locus on another chromosome, with an ancestral haplotype
               of its own, and carries no copy of the first locus's mutation.
  controls     unaffected children of the same population: half of them of consanguineous
               couples of the patients' kind (autozygous by their own pedigrees), half of
               unrelated parents; a founder copy carries the mutation with probability 2 %
               (--carrier-rate), and the transmissions at the locus are drawn again while a
               control is homozygous for it.

Crossovers fall as a Poisson process along the genetic map (no interference).  The calls get
genotyping errors at the cohort's rate (a wrong call, either of the other two) and 0.5 %
no-calls.  The cohort's folder has the layout trevasc-sim writes: annotation.txt, patients/ and
controls/ genotype files, analysis.txt (the recommended settings) and out/; cohort.ped and
cohort.map (PLINK), cohort.vcf with the panel's allele frequency as AF and map/chrN.txt
(bcftools roh); patients.txt and controls.txt; and truth.txt: the locus, the core that every
carrying patient shares on the ancestral haplotype, the second locus, each patient's autozygous
stretch around the locus that affects it, and every subject's autozygous stretches.

  bench/ld_cohorts.py --panel DIR --out DIR --cohort N      one cohort of the benchmark's design
  bench/ld_cohorts.py --help                                 the options (a custom cohort, a smaller panel)
"""
import argparse
import bisect
import gzip
import math
import mmap
import operator
import os
import pickle
import random
import subprocess
import sys
import tarfile
from concurrent.futures import ThreadPoolExecutor

MAPS = "/usr/share/doc/shapeit4/examples/maps/genetic_maps.b37.tar.gz"
EFFECTIVE_SIZE = 10000
RATE_BIN_BP = 20000
MIN_MAF = 0.05
SITES_PER_SNP = 3          # common sites simulated per SNP kept, before the random draw
MAP_GAP_MIN_BP = 1000000   # a gap of the map: rows more than a Mb and 100 median spacings apart
MAP_GAP_TIMES_MEDIAN = 100
NO_CALL_RATE = 0.005
CARRIER_RATE = 0.02
PANEL_SEED = 20240

# The benchmark's design of 36 cells: cohort i takes cell i mod 36.
SIZES = [(10, 10), (20, 20)]
KINSHIP = ["second-cousins", "first-cousins", "double-first-cousins"]
GENERATIONS = [20, 50, 120]
ERROR_RATE = 0.002


def design(i):
    """Cohort i's settings: (patients, controls), kinship, generations since the mutation,
    heterogeneity, error rate.  Heterogeneity alternates, so that any first cohorts are half
    with it."""
    cell = i % 36
    heterogeneity = cell % 2 == 1
    size = SIZES[(cell // 2) % 2]
    kin = KINSHIP[(cell // 4) % 3]
    generations = GENERATIONS[(cell // 12) % 3]
    return size, kin, generations, heterogeneity, ERROR_RATE


# ------------------------------------------------------------------------------------------
# The panel.

def read_map(path):
    """A b37 map (pos chr cM, gzipped) -> (positions, cM)."""
    pos, cm = [], []
    with gzip.open(path, "rt") as f:
        next(f)
        for line in f:
            p, _, c = line.split()
            pos.append(int(p))
            cm.append(float(c))
    return pos, cm


def cm_at(map_pos, map_cm, x):
    i = bisect.bisect_right(map_pos, x) - 1
    if i < 0:
        return map_cm[0]
    if i >= len(map_pos) - 1:
        return map_cm[-1]
    return map_cm[i] + (map_cm[i + 1] - map_cm[i]) * (x - map_pos[i]) / (map_pos[i + 1] - map_pos[i])


def map_gaps(map_pos):
    spacing = sorted(b - a for a, b in zip(map_pos, map_pos[1:]))
    limit = max(MAP_GAP_MIN_BP, MAP_GAP_TIMES_MEDIAN * spacing[len(spacing) // 2])
    return [(a, b) for a, b in zip(map_pos, map_pos[1:]) if b - a > limit]


def extract_maps(folder):
    """The b37 maps of chromosomes 1-22 from shapeit4-example's archive, into FOLDER."""
    names = [f"chr{c}.b37.gmap.gz" for c in range(1, 23)]
    if not all(os.path.exists(os.path.join(folder, n)) for n in names):
        os.makedirs(folder, exist_ok=True)
        with tarfile.open(MAPS) as tar:
            for n in names:
                with open(os.path.join(folder, n + ".part"), "wb") as out:
                    out.write(tar.extractfile(n).read())
                os.replace(os.path.join(folder, n + ".part"), os.path.join(folder, n))
    return folder


def harmonic(a, b):
    return sum(1.0 / k for k in range(a, b + 1))


def simulate_chromosome(name, map_path, haplotypes, snps, seed, out_path):
    """Runs scrm for one chromosome and keeps SNPS common sites: writes their positions, cM and
    panel frequency of allele 0 to OUT_PATH, the haplotypes (rows of bytes 0/1) to OUT_PATH.haps."""
    map_pos, map_cm = read_map(map_path)
    lo, hi = map_pos[0], map_pos[-1]
    length = hi - lo + 1
    morgans = (map_cm[-1] - map_cm[0]) / 100
    rho = 4 * EFFECTIVE_SIZE * morgans
    # Expected common sites per unit of theta: the sum of 1/k over the common counts.
    m = max(1, math.ceil(MIN_MAF * haplotypes))
    theta = SITES_PER_SNP * snps / harmonic(m, haplotypes - m)
    args = ["scrm", str(haplotypes), "1", "-r", f"{rho:.6g}", str(length), "-t", f"{theta:.6g}",
            "-l", "100000", "-SC", "abs", "-p", "12", "-seed", str(seed)]
    x = lo
    while x < hi:
        y = min(x + RATE_BIN_BP, hi)
        rate = (cm_at(map_pos, map_cm, y) - cm_at(map_pos, map_cm, x)) / 100 / (y - x)
        args += ["-sr", str(x - lo), f"{4 * EFFECTIVE_SIZE * rate * length:.6g}"]
        x = y
    proc = subprocess.run(args, check=True, stdout=subprocess.PIPE)
    lines = proc.stdout.split(b"\n")
    del proc
    at = lines.index(b"//")
    positions = [float(v) for v in lines[at + 2].split()[1:]]
    rows = [lines[at + 3 + k].strip() for k in range(haplotypes)]
    del lines
    to_bits = bytes.maketrans(b"01", b"\x00\x01")
    rows = [r.translate(to_bits) for r in rows]
    n = len(positions)
    # Allele counts per site: each row as 16-bit lanes of one big integer, summed.
    total = 0
    lanes = bytearray(2 * n)
    for r in rows:
        lanes[1::2] = r
        total += int.from_bytes(lanes, "big")
    raw = total.to_bytes(2 * n, "big")
    counts = [raw[2 * k] << 8 | raw[2 * k + 1] for k in range(n)]
    gaps = map_gaps(map_pos)
    common = []
    for k in range(n):
        if not m <= counts[k] <= haplotypes - m:
            continue
        bp = lo + int(positions[k])
        if any(a < bp < b for a, b in gaps):
            continue
        common.append(k)
    rng = random.Random(seed)
    if len(common) > snps:
        common = sorted(rng.sample(common, snps))
    bp_list, keep = [], []
    for k in common:
        bp = lo + int(positions[k])
        if bp_list and bp <= bp_list[-1]:
            continue
        bp_list.append(bp)
        keep.append(k)
    cms = [cm_at(map_pos, map_cm, bp) for bp in bp_list]
    freq0 = [1 - counts[k] / haplotypes for k in keep]
    # The haplotypes as rows of bytes 0/1, one row of len(keep) bytes per haplotype.
    with open(out_path + ".haps.part", "wb") as f:
        if keep:
            pick = operator.itemgetter(*keep)
            for r in rows:
                f.write(bytes(pick(r)) if len(keep) > 1 else bytes([r[keep[0]]]))
    with open(out_path + ".part", "wb") as f:
        pickle.dump({"name": name, "pos": bp_list, "cm": cms, "freq0": freq0, "haplotypes": haplotypes}, f,
                    protocol=4)
    os.replace(out_path + ".haps.part", out_path + ".haps")
    os.replace(out_path + ".part", out_path)


def build_panel(folder, maps_folder, chromosomes, haplotypes, snps, jobs):
    """The panel in FOLDER (made once, then read from there): chromosomes share SNPS in
    proportion to their length in bp."""
    os.makedirs(folder, exist_ok=True)
    # A panel of other settings is made again.
    stamp = os.path.join(folder, "settings.txt")
    settings = f"haplotypes {haplotypes}\nsnps {snps}\nseed {PANEL_SEED}\neffective size {EFFECTIVE_SIZE}\n"
    if not os.path.exists(stamp) or open(stamp).read() != settings:
        for name in os.listdir(folder):
            if name.startswith("chr") and (name.endswith(".panel") or name.endswith(".panel.haps")):
                os.remove(os.path.join(folder, name))
        with open(stamp, "w") as f:
            f.write(settings)
    lengths = {}
    for c in chromosomes:
        p, _ = read_map(os.path.join(maps_folder, f"chr{c}.b37.gmap.gz"))
        lengths[c] = p[-1] - p[0]
    total = sum(lengths.values())
    todo = []
    for c in chromosomes:
        path = os.path.join(folder, f"chr{c}.panel")
        if not os.path.exists(path):
            todo.append((c, path, max(10, round(snps * lengths[c] / total))))
    # The long chromosomes first, so that they do not finish last.
    todo.sort(key=lambda t: -lengths[t[0]])
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(simulate_chromosome, str(c), os.path.join(maps_folder, f"chr{c}.b37.gmap.gz"),
                               haplotypes, n, PANEL_SEED + int(c), path) for c, path, n in todo]
        for f in futures:
            f.result()
    return load_panel(folder, chromosomes)


class Panel:
    """The panel's chromosomes: [{"name", "pos", "cm", "freq0", "rows"}], rows the haplotypes
    mapped from their file (shared by the cohorts made at the same time)."""
    def __init__(self, chromosomes):
        self.chrs = chromosomes
        self.haplotypes = chromosomes[0]["haplotypes"]


def load_panel(folder, chromosomes):
    out = []
    for c in chromosomes:
        path = os.path.join(folder, f"chr{c}.panel")
        with open(path, "rb") as f:
            chrom = pickle.load(f)
        with open(path + ".haps", "rb") as f:
            chrom["rows"] = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        out.append(chrom)
    return Panel(out)


# ------------------------------------------------------------------------------------------
# Pedigrees: (founders, [(child, father, mother)] in order, the common ancestors of the couple);
# the last child is the subject.

PEDIGREES = {
    "outbred": (["f1", "f2"], [("subject", "f1", "f2")], []),
    "first-cousins": (["g1", "g2", "o1", "o2"],
                      [("s1", "g1", "g2"), ("s2", "g1", "g2"), ("c1", "s1", "o1"), ("c2", "o2", "s2"),
                       ("subject", "c1", "c2")], ["g1", "g2"]),
    "second-cousins": (["a1", "a2", "o1", "o2", "o3", "o4"],
                       [("t1", "a1", "a2"), ("t2", "a1", "a2"), ("s1", "t1", "o1"), ("s2", "o2", "t2"),
                        ("c1", "s1", "o3"), ("c2", "o4", "s2"), ("subject", "c1", "c2")], ["a1", "a2"]),
    "double-first-cousins": (["a1", "a2", "b1", "b2"],
                             [("x1", "a1", "a2"), ("x2", "a1", "a2"), ("y1", "b1", "b2"), ("y2", "b1", "b2"),
                              ("c1", "x1", "y1"), ("c2", "y2", "x2"), ("subject", "c1", "c2")],
                             ["a1", "a2", "b1", "b2"]),
}


def transmissions_at_locus(pedigree, mutant_copies, rng, want_homozygous, tries=100000):
    """The copy each parent passes at the locus, drawn until the subject is homozygous for the
    mutation (want_homozygous) or is not: {(child, parent): 0 or 1}."""
    founders, children, _ = pedigree
    for _ in range(tries):
        mutant = {(f, k): (f, k) in mutant_copies for f in founders for k in (0, 1)}
        bits = {}
        for child, father, mother in children:
            for k, parent in enumerate((father, mother)):
                b = rng.randrange(2)
                bits[(child, parent)] = b
                mutant[(child, k)] = mutant[(parent, b)]
        homozygous = mutant[("subject", 0)] and mutant[("subject", 1)]
        if homozygous == want_homozygous:
            return bits
    raise RuntimeError("no transmission gives the wanted subject")


def poisson(rng, mean):
    k, p, limit = 0, 1.0, math.exp(-mean)
    while True:
        p *= rng.random()
        if p <= limit:
            return k
        k += 1


def slice_pieces(pieces, a, b):
    """Pieces [(start, source)] (each up to the next start; the last up to the end) cut to [a, b)."""
    out = []
    for k, (s, src) in enumerate(pieces):
        e = pieces[k + 1][0] if k + 1 < len(pieces) else math.inf
        lo, hi = max(s, a), min(e, b)
        if lo < hi:
            if out and out[-1][1] == src:
                continue
            out.append((lo, src))
    return out


def meiosis(chrom, copies, rng, locus_snp=None, locus_copy=None):
    """One gamete of a parent with COPIES (two piece lists) on CHROM: crossovers as a Poisson
    process on the map; the copy at LOCUS_SNP is LOCUS_COPY when given."""
    cm = chrom["cm"]
    n = len(cm)
    span = cm[-1] - cm[0]
    cuts = sorted(bisect.bisect_left(cm, cm[0] + rng.random() * span) for _ in range(poisson(rng, span / 100)))
    cuts = [c for c in cuts if 0 < c < n]
    bounds = [0] + cuts + [n]
    if locus_snp is None:
        first = rng.randrange(2)
    else:
        before = sum(1 for c in cuts if c <= locus_snp)
        first = locus_copy ^ (before & 1)
    out = []
    for k in range(len(bounds) - 1):
        for piece in slice_pieces(copies[(first + k) & 1], bounds[k], bounds[k + 1]):
            if out and out[-1][1] == piece[1]:
                continue
            out.append(piece)
    return out


def drop_genes(panel, pedigree, founder_copies, bits_by_chr, rng):
    """The subject's two copies per chromosome: [[pieces, pieces]].  founder_copies: {(founder, k):
    [pieces per chromosome]}; bits_by_chr: {chromosome index: (locus SNP, transmissions)}."""
    founders, children, _ = pedigree
    out = []
    for ci, chrom in enumerate(panel.chrs):
        copies = {f: [founder_copies[(f, 0)][ci], founder_copies[(f, 1)][ci]] for f in founders}
        locus, bits = bits_by_chr.get(ci, (None, None))
        for child, father, mother in children:
            copies[child] = [meiosis(chrom, copies[p], rng, locus, None if bits is None else bits[(child, p)])
                             for p in (father, mother)]
        out.append(copies["subject"])
    return out


def mutant_copy(panel, ci, locus_snp, own, ancestral, generations, rng):
    """A founder's mutant copy: the ancestral haplotype around the locus, shortened on each side
    by the generations since the mutation, its own haplotype beyond."""
    chrom = panel.chrs[ci]
    cm = chrom["cm"]
    left = cm[locus_snp] - rng.expovariate(generations / 100)
    right = cm[locus_snp] + rng.expovariate(generations / 100)
    a = bisect.bisect_left(cm, left)
    b = bisect.bisect_right(cm, right)
    pieces = [(0, own)] if a > 0 else []
    pieces.append((a, ancestral))
    if b < len(cm):
        pieces.append((b, own))
    return pieces


def shared_stretches(copies, source=None):
    """Where the two piece lists have the same source (SOURCE alone when given): [(first, last)]
    SNP indices, both inside."""
    bounds = sorted({s for s, _ in copies[0]} | {s for s, _ in copies[1]})
    out = []
    ends = bounds[1:] + [math.inf]

    def src_at(pieces, x):
        starts = [s for s, _ in pieces]
        return pieces[bisect.bisect_right(starts, x) - 1][1]

    for a, b in zip(bounds, ends):
        s0, s1 = src_at(copies[0], a), src_at(copies[1], a)
        if s0 == s1 and (source is None or s0 == source):
            if out and out[-1][1] == a - 1:
                out[-1] = (out[-1][0], b - 1)
            else:
                out.append((a, b - 1))
    return out


def stretch_holding(stretches, snp, n):
    for a, b in stretches:
        if a <= snp <= min(b, n - 1):
            return a, min(b, n - 1)
    return None


# ------------------------------------------------------------------------------------------
# One cohort.

class Subject:
    def __init__(self, sid, pool, copies, kin, cause=None):
        self.id, self.pool, self.copies, self.kin, self.cause = sid, pool, copies, kin, cause


def make_cohort(panel, out, seed, patients, controls, kin, generations, heterogeneity, error_rate,
                control_kin_share=0.5, carrier_rate=CARRIER_RATE):
    """Simulates one cohort into OUT; returns its truth as a dict."""
    rng = random.Random(seed)
    nchr = len(panel.chrs)
    weights = [len(c["pos"]) for c in panel.chrs]

    def place(exclude=None):
        while True:
            ci = rng.choices(range(nchr), weights=weights)[0]
            if ci == exclude and nchr > 1:
                continue
            n = len(panel.chrs[ci]["pos"])
            return ci, rng.randrange(n // 10, n - n // 10)

    locus = place()
    second = place(exclude=locus[0]) if heterogeneity else None
    needed = 2
    plans = []
    for k in range(patients):
        other = heterogeneity and (k + 1) % 5 == 0
        plans.append(("P", k, kin, second if other else locus))
    for k in range(controls):
        plans.append(("C", k, kin if rng.random() < control_kin_share else "outbred", None))
    for _, _, pk, _ in plans:
        needed += 2 * len(PEDIGREES[pk][0])
    if needed > panel.haplotypes:
        raise RuntimeError(f"the panel has {panel.haplotypes} haplotypes, the cohort needs {needed}")
    draw = iter(rng.sample(range(panel.haplotypes), needed))
    ancestral = {locus: next(draw)}
    if second:
        ancestral[second] = next(draw)
    subjects = []
    for pool, k, pk, cause in plans:
        pedigree = PEDIGREES[pk]
        founders, _, ancestors = pedigree
        own = {(f, c): next(draw) for f in founders for c in (0, 1)}
        founder_copies = {fc: [[(0, h)] for _ in range(nchr)] for fc, h in own.items()}
        bits_by_chr = {}
        if pool == "P":
            carrier = (rng.choice(ancestors), rng.randrange(2))
            ci, snp = cause
            founder_copies[carrier][ci] = mutant_copy(panel, ci, snp, own[carrier], ancestral[cause], generations, rng)
            bits_by_chr[ci] = (snp, transmissions_at_locus(pedigree, {carrier}, rng, True))
        else:
            ci, snp = locus
            # In a fixed order (a set of strings iterates in an order of the process's own).
            carriers = [fc for fc in sorted(own) if rng.random() < carrier_rate]
            for fc in carriers:
                founder_copies[fc][ci] = mutant_copy(panel, ci, snp, own[fc], ancestral[locus], generations, rng)
            if carriers:
                bits_by_chr[ci] = (snp, transmissions_at_locus(pedigree, set(carriers), rng, False))
        copies = drop_genes(panel, pedigree, founder_copies, bits_by_chr, rng)
        sid = f"{pool}{k + 1:03d}"
        subjects.append(Subject(sid, 0 if pool == "P" else 1, copies, pk,
                                None if cause is None else ("locus" if cause == locus else "second_locus")))
    truth = write_cohort(panel, out, subjects, locus, second, ancestral, rng, error_rate,
                         dict(seed=seed, patients=patients, controls=controls, kin=kin, generations=generations,
                              heterogeneity=heterogeneity, error=error_rate))
    return truth


# ------------------------------------------------------------------------------------------
# The files.

CALLS = ("AA", "AB", "BB", "NoCall")
PED_PAIRS = ("A A", "A G", "G G", "0 0")
VCF_GT = ("0/0", "0/1", "1/1", "./.")


def genotype_codes(chrom, copies, rng, error_rate):
    """0, 1, 2 copies of allele B (haplotype bit 1), 3 no call; errors and no-calls laid over."""
    rows = chrom["rows"]
    n = len(chrom["pos"])
    h = [b"".join(rows[src * n + a:src * n + (pieces[k + 1][0] if k + 1 < len(pieces) else n)]
                  for k, (a, src) in enumerate(pieces)) for pieces in copies]
    codes = bytearray((int.from_bytes(h[0], "big") + int.from_bytes(h[1], "big")).to_bytes(n, "big"))
    for rate, wrong in ((error_rate, True), (NO_CALL_RATE, False)):
        if rate <= 0:
            continue
        i = -1
        log_q = math.log(1 - rate)
        while True:
            i += 1 + int(math.log(1 - rng.random()) / log_q)
            if i >= n:
                break
            if wrong:
                if codes[i] != 3:
                    codes[i] = (codes[i] + 1 + rng.randrange(2)) % 3
            else:
                codes[i] = 3
    return codes


def segment_text(chrom, a, b):
    return (f"{chrom['name']}\t{chrom['pos'][a]}\t{chrom['pos'][b]}\t{chrom['cm'][a]:.6f}\t{chrom['cm'][b]:.6f}\t"
            f"{chrom['rs'][a]}\t{chrom['rs'][b]}\t{b - a + 1}")


def write_cohort(panel, out, subjects, locus, second, ancestral, rng, error_rate, settings):
    os.makedirs(out, exist_ok=True)
    for sub in ("patients", "controls", "out", "map"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    number = 0
    for chrom in panel.chrs:
        chrom["rs"] = [f"rs{number + k + 1}" for k in range(len(chrom["pos"]))]
        number += len(chrom["pos"])
    codes = {s.id: [genotype_codes(c, s.copies[ci], rng, error_rate) for ci, c in enumerate(panel.chrs)]
             for s in subjects}

    with open(os.path.join(out, "annotation.txt"), "w") as f:
        for c in panel.chrs:
            f.write("".join(f"{c['name']}\t{p}\t{q:.4f}\t{r}\t{m:.6f}\n"
                            for p, q, r, m in zip(c["pos"], c["freq0"], c["rs"], c["cm"])))
    prefixes = [[r + "\t" for r in c["rs"]] for c in panel.chrs]
    for s in subjects:
        with open(os.path.join(out, "patients" if s.pool == 0 else "controls", s.id + ".txt"), "w") as f:
            for ci in range(len(panel.chrs)):
                f.write("".join([p + CALLS[g] + "\n" for p, g in zip(prefixes[ci], codes[s.id][ci])]))
    with open(os.path.join(out, "analysis.txt"), "w") as f:
        f.write("::annotation file\nannotation.txt\n\n::excluded area file\n\n::target area file\n\n")
        f.write("::patient pool\n" + "".join(f"patients/{s.id}.txt\n" for s in subjects if s.pool == 0))
        f.write("\n::control pool\n" + "".join(f"controls/{s.id}.txt\n" for s in subjects if s.pool == 1))
        f.write("\n::output directory\nout\n\n::use large gap\nYES\n\n")
        f.write(f"::suspected genotyping error rate\n{error_rate:g}\n\n")
        f.write("::minimum SNPs per RHS\n50\n\n::minimum kb per RHS\n300\n\n::heterozygous calls per RHS\n10\n\n"
                "::heterozygous call margin\n15\n\n::RHS length in kb that passes the cutoff\n3000\n\n"
                "::RHSs cross large gaps\nYES\n")
    for pool, name in ((0, "patients.txt"), (1, "controls.txt")):
        with open(os.path.join(out, name), "w") as f:
            f.write("".join(s.id + "\n" for s in subjects if s.pool == pool))

    with open(os.path.join(out, "cohort.map"), "w") as f:
        for c in panel.chrs:
            f.write("".join(f"{c['name']}\t{r}\t{m:.6f}\t{p}\n" for p, r, m in zip(c["pos"], c["rs"], c["cm"])))
    with open(os.path.join(out, "cohort.ped"), "w") as f:
        for s in subjects:
            f.write(f"{s.id} {s.id} 0 0 2 {2 if s.pool == 0 else 1} ")
            f.write(" ".join(PED_PAIRS[g] for ci in range(len(panel.chrs)) for g in codes[s.id][ci]))
            f.write("\n")
    with open(os.path.join(out, "cohort.vcf"), "w") as f:
        f.write("##fileformat=VCFv4.2\n##source=bench-ld-cohorts\n")
        for c in panel.chrs:
            f.write(f"##contig=<ID={c['name']},length={c['pos'][-1] + 1}>\n")
        f.write("##INFO=<ID=AF,Number=A,Type=Float,Description=\"Population frequency of the ALT allele\">\n")
        f.write("##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n")
        f.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join(s.id for s in subjects) + "\n")
        for ci, c in enumerate(panel.chrs):
            columns = [[VCF_GT[g] for g in codes[s.id][ci]] for s in subjects]
            f.write("".join(f"{c['name']}\t{p}\t{r}\tA\tG\t.\tPASS\tAF={1 - q:.4f}\tGT\t" + "\t".join(gts) + "\n"
                            for p, r, q, gts in zip(c["pos"], c["rs"], c["freq0"], zip(*columns))))
    for c in panel.chrs:
        with open(os.path.join(out, "map", f"chr{c['name']}.txt"), "w") as f:
            f.write("position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n")
            pos, cm = c["pos"], c["cm"]
            for i in range(len(pos)):
                rate = (cm[i + 1] - cm[i]) / ((pos[i + 1] - pos[i]) / 1e6) if i + 1 < len(pos) else 0
                f.write(f"{pos[i]} {rate:.6f} {cm[i]:.6f}\n")

    # The truth.
    truth = {"settings": settings}
    lines = [f"# LD cohort seed {settings['seed']}: {sum(len(c['pos']) for c in panel.chrs)} SNPs, "
             f"{settings['patients']} patients, {settings['controls']} controls, {settings['kin']}, mutation "
             f"{settings['generations']} generations old, heterogeneity {'yes' if settings['heterogeneity'] else 'no'}, "
             f"error rate {settings['error']:g}, no-call rate {NO_CALL_RATE:g}",
             "# Segments: chr, first and last position, first and last cM, first and last rs ID, SNPs"]
    ci, snp = locus
    c = panel.chrs[ci]
    lines.append("#locus\tchr\tpos\tcM\trsID")
    lines.append(f"locus\t{c['name']}\t{c['pos'][snp]}\t{c['cm'][snp]:.6f}\t{c['rs'][snp]}")
    truth["locus"] = (c["name"], c["pos"][snp])
    core = None
    for s in subjects:
        if s.cause == "locus":
            held = stretch_holding(shared_stretches(s.copies[ci], ancestral[locus]), snp, len(c["pos"]))
            core = held if core is None else (max(core[0], held[0]), min(core[1], held[1]))
    lines.append("#core\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs")
    lines.append("core\t" + segment_text(c, *core))
    truth["core"] = (c["name"], c["pos"][core[0]], c["pos"][core[1]])
    if second:
        c2 = panel.chrs[second[0]]
        lines.append("#second_locus\tchr\tpos\tcM\trsID")
        lines.append(f"second_locus\t{c2['name']}\t{c2['pos'][second[1]]}\t{c2['cm'][second[1]]:.6f}\t"
                     f"{c2['rs'][second[1]]}")
        truth["second_locus"] = (c2["name"], c2["pos"][second[1]])
    lines.append("#patient\tid\tcause\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs")
    truth["patients"] = {}
    for s in subjects:
        if s.pool != 0:
            continue
        lci, lsnp = locus if s.cause == "locus" else second
        lc = panel.chrs[lci]
        held = stretch_holding(shared_stretches(s.copies[lci]), lsnp, len(lc["pos"]))
        lines.append(f"patient\t{s.id}\t{s.cause}\t" + segment_text(lc, *held))
        truth["patients"][s.id] = s.cause
    lines.append("#autozygous\tid\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs")
    for s in subjects:
        for sci, sc in enumerate(panel.chrs):
            n = len(sc["pos"])
            for a, b in shared_stretches(s.copies[sci]):
                lines.append(f"autozygous\t{s.id}\t" + segment_text(sc, a, min(b, n - 1)))
    with open(os.path.join(out, "truth.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return truth


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--panel", required=True, help="folder of the cached panel (made when missing)")
    p.add_argument("--out", required=True, help="the cohort's folder")
    p.add_argument("--cohort", type=int, help="cohort N of the benchmark's design (numbered from 1)")
    p.add_argument("--seed", type=int, help="the cohort's seed (default: N)")
    p.add_argument("--snps", type=int, default=300000, help="SNPs of the panel (300000)")
    p.add_argument("--haplotypes", type=int, default=1000, help="haplotypes of the panel (1000)")
    p.add_argument("--chromosomes", default=",".join(str(c) for c in range(1, 23)),
                   help="chromosomes of the panel (1-22)")
    p.add_argument("--patients", type=int)
    p.add_argument("--controls", type=int)
    p.add_argument("--kinship", choices=[k for k in PEDIGREES if k != "outbred"])
    p.add_argument("--generations", type=float, help="generations since the founder mutation")
    p.add_argument("--heterogeneity", choices=("yes", "no"))
    p.add_argument("--error-rate", type=float)
    p.add_argument("--carrier-rate", type=float, default=CARRIER_RATE,
                   help=f"share of the controls' founder copies that carry the mutation ({CARRIER_RATE:g})")
    p.add_argument("--jobs", type=int, default=8, help="chromosomes simulated at a time (8)")
    args = p.parse_args()
    chromosomes = args.chromosomes.split(",")
    maps = extract_maps(os.path.join(args.panel, "maps"))
    panel = build_panel(args.panel, maps, chromosomes, args.haplotypes, args.snps, args.jobs)
    (patients, controls), kin, generations, het, error = design((args.cohort or 1) - 1)
    patients = args.patients if args.patients is not None else patients
    controls = args.controls if args.controls is not None else controls
    kin = args.kinship or kin
    generations = args.generations or generations
    het = het if args.heterogeneity is None else args.heterogeneity == "yes"
    error = error if args.error_rate is None else args.error_rate
    seed = args.seed if args.seed is not None else (args.cohort or 1)
    make_cohort(panel, args.out, seed, patients, controls, kin, generations, het, error,
                carrier_rate=args.carrier_rate)


if __name__ == "__main__":
    sys.exit(main())
