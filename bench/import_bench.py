#!/usr/bin/env python3
"""Benchmark of trevasc-import: a VCF of N variants x S samples (default 1,000,000 x 100,
bgzip-compressed, chromosomes 1-22 and X) with a genetic map, imported by trevasc-import and,
for comparison, read by `bcftools view` writing the same records as uncompressed VCF.
Prints the best of --repeat runs of each and their ratio.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import time


def generate(work, n_var, n_smp):
    vcf = os.path.join(work, f"bench_{n_var}x{n_smp}.vcf.gz")
    mapf = os.path.join(work, "bench_map.txt")
    if os.path.exists(vcf) and os.path.exists(mapf):
        return vcf, mapf
    rnd = random.Random(11)
    chroms = [str(c) for c in range(1, 23)] + ["X"]
    per = (n_var + len(chroms) - 1) // len(chroms)
    gts = ["0/0", "0/1", "1/1", "0|0", "0|1", "1|0", "1|1", "./."]
    weights = [30, 20, 10, 15, 10, 10, 4, 1]
    pool = ["\t".join(rnd.choices(gts, weights, k=n_smp)) for _ in range(2000)]
    bases = "ACGT"
    plain = vcf[:-3]
    with open(plain, "w") as f:
        f.write("##fileformat=VCFv4.2\n")
        for c in chroms:
            f.write(f"##contig=<ID={c},length=250000000>\n")
        f.write('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n')
        f.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" +
                "\t".join(f"S{i:04d}" for i in range(n_smp)) + "\n")
        left = n_var
        for c in chroms:
            pos = 10000
            lines = []
            for i in range(min(per, left)):
                pos += rnd.randint(100, 4000)
                ref = rnd.choice(bases)
                alt = bases[(bases.index(ref) + rnd.randint(1, 3)) % 4]
                rid = f"rs{rnd.randint(1, 999999999)}" if rnd.random() < 0.9 else "."
                lines.append(f"{c}\t{pos}\t{rid}\t{ref}\t{alt}\t.\tPASS\t.\tGT\t{rnd.choice(pool)}\n")
            left -= len(lines)
            f.writelines(lines)
    subprocess.run(["bcftools", "view", "--no-version", "-Oz", "-o", vcf, plain], check=True)
    os.unlink(plain)
    with open(mapf, "w") as f:
        f.write("pos\tchr\tcM\n")
        for c in chroms:
            for p in range(0, 250000001, 100000):
                f.write(f"{p}\t{c}\t{p / 1e6 * 1.2:.6f}\n")
    return vcf, mapf


def best_time(argv, repeat):
    best = None
    for _ in range(repeat):
        t0 = time.perf_counter()
        r = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        t = time.perf_counter() - t0
        if r.returncode != 0:
            sys.stderr.write(r.stderr.decode())
            raise SystemExit(f"{argv[0]} failed")
        best = t if best is None else min(best, t)
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build-bench")
    ap.add_argument("--work", default="build-bench/bench-import")
    ap.add_argument("--variants", type=int, default=1000000)
    ap.add_argument("--samples", type=int, default=100)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    importer = os.path.join(args.build, "tools", "import", "trevasc-import")
    vcf, mapf = generate(args.work, args.variants, args.samples)
    out = os.path.join(args.work, "imported")
    shutil.rmtree(out, ignore_errors=True)
    t_imp = best_time([importer, "--vcf", vcf, "--map", mapf, "--out", out], args.repeat)
    t_bcf = best_time(["bcftools", "view", "--no-version", "-Ov", "-o", os.path.join(args.work, "view.vcf"), vcf],
                      args.repeat)
    size_imp = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(out) for f in fs)
    size_bcf = os.path.getsize(os.path.join(args.work, "view.vcf"))
    os.unlink(os.path.join(args.work, "view.vcf"))
    print(f"input: {args.variants} variants x {args.samples} samples, {os.path.getsize(vcf) / 1e6:.1f} MB bgzipped")
    print(f"trevasc-import          {t_imp:8.2f} s   ({size_imp / 1e6:.0f} MB written)")
    print(f"bcftools view -Ov       {t_bcf:8.2f} s   ({size_bcf / 1e6:.0f} MB written)")
    print(f"ratio                   {t_imp / t_bcf:8.2f}   (goal: at most 2)")


if __name__ == "__main__":
    main()
