#!/usr/bin/env python3
"""trevasc-import round trip: imported VCF and PLINK data run through trevasc (and pellun) to the end.

A small cohort is made here: chromosomes 1, 2 and X, 300 SNPs each, 10 kb apart, a map of
1 cM per Mb; the patients are homozygous over SNPs 100 to 250 of chromosome 1. The import
must give files that trevasc reads and analyses to "\nCompleted!\n" with exit status 0.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

CHROMS = ["1", "2", "X"]
N_SNP = 300
PATIENTS = ["P1", "P2", "P3", "P4"]
CONTROLS = ["C1", "C2", "C3", "C4"]


def cohort():
    rnd = random.Random(7)
    samples = PATIENTS + CONTROLS
    sites = []  # (chrom, pos, id, genotype codes 0/1/2 = AA/AB/BB per sample)
    for chrom in CHROMS:
        for i in range(N_SNP):
            pos = 100000 + 10000 * i
            calls = []
            for s in samples:
                if s in PATIENTS and chrom == "1" and 100 <= i <= 250:
                    calls.append(0)
                else:
                    calls.append(rnd.choice([0, 1, 1, 2]))
            sites.append((chrom, pos, f"rs{chrom.replace('X', '23')}{i:04d}", calls))
    return samples, sites


def write_vcf(path, samples, sites):
    gt = {0: "0/0", 1: "0/1", 2: "1/1"}
    with open(path, "w") as f:
        f.write("##fileformat=VCFv4.2\n")
        for c in CHROMS:
            f.write(f"##contig=<ID={c}>\n")
        f.write('##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n')
        f.write("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + "\t".join(samples) + "\n")
        for chrom, pos, rid, calls in sites:
            f.write(f"{chrom}\t{pos}\t{rid}\tA\tG\t.\tPASS\t.\tGT\t" + "\t".join(gt[c] for c in calls) + "\n")


def write_plink(prefix, samples, sites):
    with open(prefix + ".fam", "w") as f:
        for s in samples:
            f.write(f"FAM {s} 0 0 1 {2 if s in PATIENTS else 1}\n")
    bed = bytearray(b"\x6c\x1b\x01")
    code = {0: 0b11, 1: 0b10, 2: 0b00}  # allele A is the second .bim allele
    with open(prefix + ".bim", "w") as f:
        for chrom, pos, rid, calls in sites:
            f.write(f"{chrom.replace('X', '23')}\t{rid}\t0\t{pos}\tG\tA\n")
            for k in range(0, len(calls), 4):
                byte = 0
                for j, c in enumerate(calls[k:k + 4]):
                    byte |= code[c] << (2 * j)
                bed.append(byte)
    with open(prefix + ".bed", "wb") as f:
        f.write(bed)


def write_map(path):
    with open(path, "w") as f:
        f.write("pos\tchr\tcM\n")
        for chrom in CHROMS:
            for p in range(0, 100000 + 10000 * N_SNP + 1, 500000):
                f.write(f"{p}\t{chrom}\t{p / 1e6:.6f}\n")


def run(argv, cwd, stdin=b""):
    return subprocess.run(argv, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    importer = os.path.join(bin_dir, "tools", "import", "trevasc-import")
    trevasc = os.path.join(bin_dir, "trevasc")
    pellun = os.path.join(bin_dir, "pellun")
    samples, sites = cohort()
    passed = failed = 0

    def check(name, r, final=b"\nCompleted!\n"):
        nonlocal passed, failed
        if r.returncode == 0 and r.stderr.endswith(final):
            passed += 1
        else:
            failed += 1
            sys.stderr.write(f"FAIL {name}: status {r.returncode}\n{r.stderr.decode(errors='replace')[-3000:]}\n")

    with tempfile.TemporaryDirectory(prefix="import-roundtrip-") as work:
        write_vcf(os.path.join(work, "cohort.vcf"), samples, sites)
        write_plink(os.path.join(work, "cohort"), samples, sites)
        write_map(os.path.join(work, "map.txt"))
        with open(os.path.join(work, "patients.txt"), "w") as f:
            f.write("\n".join(PATIENTS) + "\n")
        with open(os.path.join(work, "controls.txt"), "w") as f:
            f.write("\n".join(CONTROLS) + "\n")
        imports = [
            ("VCF with controls", ["--vcf", "cohort.vcf", "--patients", "patients.txt", "--controls", "controls.txt",
                                   "--out", "vcf"], b"1\n"),
            ("VCF patients only", ["--vcf", "cohort.vcf", "--patients", "patients.txt", "--out", "vcfp"], b"1\n\n"),
            ("PLINK with .fam pools", ["--bfile", "cohort", "--out", "plink"], b"1\n"),
        ]
        for name, argv, stdin in imports:
            r = run([importer, "--map", "map.txt"] + argv, work)
            check(f"import, {name}", r, b"genotyping files in " + argv[-1].encode() + b"/genotypes\n")
            out = argv[-1]
            check(f"trevasc, {name}", run([trevasc, f"{out}/analysis.txt"], work, stdin))
        # The same cohort as VCF and as PLINK fileset gives the same files.
        for rel in ["annotation.txt"] + [f"genotypes/{s}.txt" for s in samples]:
            with open(os.path.join(work, "vcf", rel), "rb") as a, open(os.path.join(work, "plink", rel), "rb") as b:
                if a.read() == b.read():
                    passed += 1
                else:
                    failed += 1
                    sys.stderr.write(f"FAIL {rel} differs between the VCF and the PLINK import\n")
        if os.path.exists(pellun):
            check("pellun, VCF with controls", run([pellun, "vcf/analysis.txt"], work))
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
