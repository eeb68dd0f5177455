#!/usr/bin/env python3
"""trevasc-import: every input fault ends the run with one clear message and status 1.

Each case is a set of small input files, a command line and the exact standard error.
"""
import argparse
import os
import subprocess
import sys
import tempfile

HEAD = ("##fileformat=VCFv4.2\n"
        '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n")


def rec(chrom, pos, rid="rs%d", ref="A", alt="G", gts=("0/0", "0/1")):
    rid = rid % pos if "%d" in rid else rid
    return "\t".join([chrom, str(pos), rid, ref, alt, ".", ".", ".", "GT", *gts]) + "\n"


GOOD_VCF = HEAD + rec("1", 100) + rec("1", 200) + rec("2", 100)
MAP = "pos\tchr\tcM\n50\t1\t0.1\n500\t1\t0.5\n50\t2\t0.1\n500\t2\t0.6\n"
FAM = "F1 S1 0 0 1 2\nF1 S2 0 0 2 1\n"
BIM = "1\trs1\t0.2\t100\tG\tA\n1\trs2\t0.3\t200\tG\tA\n"
BED = b"\x6c\x1b\x01\x0f\x0f"  # 2 variants x 2 samples, one byte each
PMAP = "1 rs1 0.2 100\n1 rs2 0.3 200\n"
PED = "F1 S1 0 0 1 2 A A G G\nF1 S2 0 0 2 1 A G G A\n"
MAP_ARGS = ["--map", "map.txt", "--out", "out"]
KNOWN_LAYOUTS = ("Known layouts (--map-layout): pos-chr-cM (pos chr cM), pos-rate-cM (position rate cM, one chromosome "
                 "a file, named in the file name as in chr7.txt), chr-pos-rate-cM (chr position rate cM), plink-map "
                 "(chr id cM bp), plink-bim (chr id cM bp allele allele).\n")

CASES = [
    # (name, files, arguments, expected standard error)
    ("missing VCF", {"map.txt": MAP}, ["--vcf", "none.vcf"] + MAP_ARGS,
     "ERROR: Cannot open none.vcf: No such file or directory.\n"),
    ("gzip-wrapped file", {"map.txt": MAP, "x.vcf.gz": b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00"
                                                   b"\x00\x00\x00\x00\x00\x00"},
     ["--vcf", "x.vcf.gz"] + MAP_ARGS, "ERROR: x.vcf.gz is not a VCF or BCF file.\n"),
    ("truncated bgzip stream", {"map.txt": MAP, "t.vcf.gz": "TRUNCATED"}, ["--vcf", "t.vcf.gz"] + MAP_ARGS,
     ("prefix", "ERROR: t.vcf.gz is truncated or damaged after record ")),
    ("text that is no VCF", {"map.txt": MAP, "x.vcf": "hello\n"}, ["--vcf", "x.vcf"] + MAP_ARGS,
     "ERROR: x.vcf is not a VCF or BCF file.\n"),
    ("VCF without samples", {"map.txt": MAP, "x.vcf": "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n"
                             "1\t100\trs1\tA\tG\t.\t.\t.\n"},
     ["--vcf", "x.vcf"] + MAP_ARGS, "ERROR: x.vcf holds no sample.\n"),
    ("malformed first record", {"map.txt": MAP, "x.vcf": HEAD + "1\t100\trs1\tA\n"},
     ["--vcf", "x.vcf"] + MAP_ARGS,
     "ERROR: Malformed record 1 in x.vcf (1:100): it has genotypes of 0 samples, the header names 2.\n"),
    ("first record unreadable", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 100, gts=("0/0",))},
     ["--vcf", "x.vcf"] + MAP_ARGS, "ERROR: Malformed record in x.vcf: the first record cannot be read.\n"),
    ("malformed later record", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 100) + "1\tabc\trs2\tA\tG\t.\t.\t.\tGT\t0/0\t0/0\n"},
     ["--vcf", "x.vcf"] + MAP_ARGS,
     "ERROR: Malformed record 2 in x.vcf (chromosome 1): its position is not a number of 1 or more.\n"),
    ("unreadable later record", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 100) + rec("1", 200, gts=("0/0",))},
     ["--vcf", "x.vcf"] + MAP_ARGS, "ERROR: Malformed record in x.vcf after record 1 (1:100).\n"),
    ("unsorted positions", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 200) + rec("1", 100)},
     ["--vcf", "x.vcf"] + MAP_ARGS, "ERROR: The input is not sorted: 1:100 comes after 1:200.\n"),
    ("chromosome again", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 100) + rec("2", 100) + rec("1", 300)},
     ["--vcf", "x.vcf"] + MAP_ARGS,
     "ERROR: The input is not sorted: chromosome 1 appears again after chromosome 2.\n"),
    ("two names of one chromosome", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 100) + rec("2", 100) + rec("chr1", 300)},
     ["--vcf", "x.vcf"] + MAP_ARGS,
     "ERROR: The input is not sorted: chromosome 1 appears again after chromosome 2.\n"),
    ("two names in a row", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 100) + rec("1", 300) + rec("chr1", 200)},
     ["--vcf", "x.vcf"] + MAP_ARGS, "ERROR: The input is not sorted: 1:200 comes after 1:300.\n"),
    ("no variant left", {"map.txt": MAP, "x.vcf": HEAD + rec("1", 100, ref="AT") + rec("Y", 5)},
     ["--vcf", "x.vcf"] + MAP_ARGS,
     "Input: x.vcf (VCF, 2 samples)\nGenetic map: map.txt\n"
     "Variants read                                        2\n"
     "  exported                                           0\n"
     "  skipped, indel or symbolic allele                  1\n"
     "  skipped, chromosome Y                              1\n"
     "Samples in the input                                 2\n"
     "  exported as patients                               2\n"
     "  exported as controls                               0\n"
     "Pools from all samples (no --patients list)\n"
     "Allele frequencies from the 2 exported samples\n"
     "ERROR: No variant left to export.\n"),
    # sample lists
    ("patient absent", {"map.txt": MAP, "x.vcf": GOOD_VCF, "p.txt": "S1\nS9\n"},
     ["--vcf", "x.vcf", "--patients", "p.txt"] + MAP_ARGS, "ERROR: Sample S9 named in p.txt is not in the input.\n"),
    ("control absent", {"map.txt": MAP, "x.vcf": GOOD_VCF, "p.txt": "S1\n", "c.txt": "s2\n"},
     ["--vcf", "x.vcf", "--patients", "p.txt", "--controls", "c.txt"] + MAP_ARGS,
     "ERROR: Sample s2 named in c.txt is not in the input.\n"),
    ("frequency sample absent", {"map.txt": MAP, "x.vcf": GOOD_VCF, "f.txt": "S3\n"},
     ["--vcf", "x.vcf", "--freq-from", "f.txt"] + MAP_ARGS, "ERROR: Sample S3 named in f.txt is not in the input.\n"),
    ("missing list", {"map.txt": MAP, "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--patients", "p.txt"] + MAP_ARGS, "ERROR: Cannot open sample list p.txt.\n"),
    ("sample twice", {"map.txt": MAP, "x.vcf": GOOD_VCF, "p.txt": "S1\nS1\n"},
     ["--vcf", "x.vcf", "--patients", "p.txt"] + MAP_ARGS, "ERROR: Sample S1 is named twice in p.txt.\n"),
    ("patient and control", {"map.txt": MAP, "x.vcf": GOOD_VCF, "p.txt": "S1\n", "c.txt": "S2\nS1\n"},
     ["--vcf", "x.vcf", "--patients", "p.txt", "--controls", "c.txt"] + MAP_ARGS,
     "ERROR: Sample S1 is named both as a patient and as a control.\n"),
    ("controls alone", {"map.txt": MAP, "x.vcf": GOOD_VCF, "c.txt": "S2\n"},
     ["--vcf", "x.vcf", "--controls", "c.txt"] + MAP_ARGS, "ERROR: --controls needs --patients as well.\n"),
    ("empty list", {"map.txt": MAP, "x.vcf": GOOD_VCF, "p.txt": "\n# nobody\n"},
     ["--vcf", "x.vcf", "--patients", "p.txt"] + MAP_ARGS, "ERROR: Sample list p.txt names no sample.\n"),
    # genetic maps
    ("missing map", {"x.vcf": GOOD_VCF}, ["--vcf", "x.vcf"] + MAP_ARGS, "ERROR: Cannot open genetic map map.txt.\n"),
    ("map not covering a chromosome", {"map.txt": "pos\tchr\tcM\n50\t1\t0.1\n500\t1\t0.5\n", "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf"] + MAP_ARGS,
     "ERROR: The genetic map does not cover chromosome 2: map.txt has no point on it.\n"),
    ("pattern without the file", {"m1.txt": "pos\tchr\tcM\n50\t1\t0.1\n500\t1\t0.5\n", "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--map", "m{chr}.txt", "--out", "out"],
     "ERROR: The genetic map does not cover chromosome 2: m2.txt does not exist.\n"),
    ("map of zeros", {"z.bim": "1\trs1\t0\t100\tG\tA\n2\trs3\t0.5\t100\tG\tA\n", "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--map", "z.bim", "--out", "out"],
     "ERROR: The genetic map does not cover chromosome 1: all its cM values in z.bim are 0.\n"),
    ("malformed map line", {"map.txt": "pos\tchr\tcM\n50\t1\t0.1\n500\t1\tabc\n", "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf"] + MAP_ARGS, "ERROR: Malformed line 3 in genetic map map.txt.\n"),
    ("unknown map layout", {"map.txt": "1 2 3 4 5\n", "x.vcf": GOOD_VCF}, ["--vcf", "x.vcf"] + MAP_ARGS,
     "ERROR: Unknown genetic map layout in map.txt: line 1 has 5 columns. " + KNOWN_LAYOUTS),
    ("per-chromosome map without its chromosome", {"rates.txt": "position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n"
                                                                "50 1.0 0.1\n500 1.0 0.5\n", "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--map", "rates.txt", "--out", "out"],
     "ERROR: Genetic map rates.txt is in the layout pos-rate-cM, which has no chromosome column, and its file name "
     "names no chromosome (as chr7.txt does).\n"),
    ("map read in the wrong layout", {"chr1.txt": "position rate cM\n50 1.5 0.1\n500 1.5 0.5\n", "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--map", "chr1.txt", "--map-layout", "pos-chr-cM", "--out", "out"],
     "ERROR: Genetic map chr1.txt, read in the layout pos-chr-cM, names no chromosome on any line. " + KNOWN_LAYOUTS),
    ("chromosome in two map files", {"maps/a.txt": MAP, "maps/b.txt": MAP, "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--map", "maps", "--out", "out"],
     "ERROR: Chromosome 1 appears in two genetic map files: maps/a.txt and maps/b.txt.\n"),
    # PLINK filesets
    ("missing .fam", {"map.txt": MAP, "d.bim": BIM, "d.bed": BED}, ["--bfile", "d"] + MAP_ARGS,
     "ERROR: Cannot open d.fam.\n"),
    ("missing .bed", {"map.txt": MAP, "d.bim": BIM, "d.fam": FAM}, ["--bfile", "d"] + MAP_ARGS,
     "ERROR: Cannot open d.bed.\n"),
    ("wrong magic bytes", {"map.txt": MAP, "d.bim": BIM, "d.fam": FAM, "d.bed": b"\x6c\x1c\x01\x0f\x0f"},
     ["--bfile", "d"] + MAP_ARGS, "ERROR: d.bed is not a PLINK .bed file (its first bytes are not 6c 1b).\n"),
    ("individual-major", {"map.txt": MAP, "d.bim": BIM, "d.fam": FAM, "d.bed": b"\x6c\x1b\x00\x0f\x0f"},
     ["--bfile", "d"] + MAP_ARGS,
     "ERROR: d.bed is in individual-major mode; only SNP-major .bed files are read.\n"),
    ("short .bed", {"map.txt": MAP, "d.bim": BIM, "d.fam": FAM, "d.bed": b"\x6c\x1b\x01\x0f"},
     ["--bfile", "d"] + MAP_ARGS, "ERROR: d.bed has 4 bytes, but 2 variants of 2 samples need 5.\n"),
    ("malformed .bim", {"map.txt": MAP, "d.bim": BIM + "1\trs3\t0.4\tx300\tG\tA\n", "d.fam": FAM,
                        "d.bed": BED + b"\x0f"},
     ["--bfile", "d"] + MAP_ARGS,
     "ERROR: Malformed line 3 in d.bim: expected chr, id, cM, position, allele 1, allele 2.\n"),
    ("malformed .fam", {"map.txt": MAP, "d.bim": BIM, "d.fam": "F1 S1 0 0 1\n", "d.bed": BED},
     ["--bfile", "d"] + MAP_ARGS, "ERROR: Malformed line 1 in d.fam: expected 6 columns.\n"),
    ("no affected sample", {"map.txt": MAP, "d.bim": BIM, "d.fam": "F1 S1 0 0 1 1\nF1 S2 0 0 2 -9\n", "d.bed": BED},
     ["--bfile", "d"] + MAP_ARGS,
     "ERROR: No patient: the .fam file marks no sample as affected (phenotype 2); name the patients with "
     "--patients.\n"),
    ("unsorted .bim", {"map.txt": MAP, "d.bim": "1\trs1\t0.2\t200\tG\tA\n1\trs2\t0.3\t100\tG\tA\n", "d.fam": FAM,
                       "d.bed": BED},
     ["--bfile", "d"] + MAP_ARGS, "ERROR: The input is not sorted: 1:100 comes after 1:200.\n"),
    # PLINK text filesets
    ("missing .map", {"map.txt": MAP, "t.ped": PED}, ["--file", "t"] + MAP_ARGS, "ERROR: Cannot open t.map.\n"),
    ("missing .ped", {"map.txt": MAP, "t.map": PMAP}, ["--file", "t"] + MAP_ARGS, "ERROR: Cannot open t.ped.\n"),
    ("malformed .map", {"map.txt": MAP, "t.map": PMAP + "1 rs3 0.4 300 x\n", "t.ped": PED},
     ["--file", "t"] + MAP_ARGS, "ERROR: Malformed line 3 in t.map: expected chr, id, cM, position.\n"),
    ("position no number in .map", {"map.txt": MAP, "t.map": "1 rs1 100\n1 rs2 2e5\n", "t.ped": PED},
     ["--file", "t"] + MAP_ARGS, "ERROR: Malformed line 2 in t.map: expected chr, id, cM, position.\n"),
    ("short .ped line", {"map.txt": MAP, "t.map": PMAP, "t.ped": PED + "F1 S3 0 0 1 2 A A\n"},
     ["--file", "t"] + MAP_ARGS,
     "ERROR: Malformed line 3 in t.ped: 8 columns, but 6 and two alleles for each of the 2 variants of t.map make "
     "10.\n"),
    ("half-missing call", {"map.txt": MAP, "t.map": PMAP, "t.ped": PED + "F1 S3 0 0 1 2 A A 0 G\n"},
     ["--file", "t"] + MAP_ARGS, "ERROR: Line 3 of t.ped: the call '0 G' of variant rs2 is half missing.\n"),
    ("no affected sample in .ped", {"map.txt": MAP, "t.map": PMAP, "t.ped": "F1 S1 0 0 1 1 A A G G\n"},
     ["--file", "t"] + MAP_ARGS,
     "ERROR: No patient: the .ped file marks no sample as affected (phenotype 2); name the patients with "
     "--patients.\n"),
    ("empty .ped", {"map.txt": MAP, "t.map": PMAP, "t.ped": "\n"}, ["--file", "t"] + MAP_ARGS,
     "ERROR: t.ped holds no sample.\n"),
    ("sample twice in .ped", {"map.txt": MAP, "t.map": PMAP, "t.ped": PED + "F1 S1 0 0 1 2 A A G G\n"},
     ["--file", "t"] + MAP_ARGS, "ERROR: Sample F1 S1 appears twice in t.ped.\n"),
    ("unsorted .map", {"map.txt": MAP, "t.map": "1 rs1 0 200\n1 rs2 0 100\n", "t.ped": PED},
     ["--file", "t"] + MAP_ARGS, "ERROR: The input is not sorted: 1:100 comes after 1:200.\n"),
    ("PLINK patient absent", {"map.txt": MAP, "d.bim": BIM, "d.fam": FAM, "d.bed": BED, "p.txt": "F2 S1\n"},
     ["--bfile", "d", "--patients", "p.txt"] + MAP_ARGS, "ERROR: Sample F2 S1 named in p.txt is not in the input.\n"),
    # Filters of variants and calls
    ("GQ no number", {"map.txt": MAP, "x.vcf": GOOD_VCF}, ["--vcf", "x.vcf", "--min-gq", "2x"] + MAP_ARGS,
     "ERROR: --min-gq '2x' is not a whole number from 0 up to 1000000000\n"),
    ("depth below 0", {"map.txt": MAP, "x.vcf": GOOD_VCF}, ["--vcf", "x.vcf", "--min-dp", "-1"] + MAP_ARGS,
     "ERROR: --min-dp '-1' is not a whole number from 0 up to 1000000000\n"),
    ("balance range reversed", {"map.txt": MAP, "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--allele-balance", "0.75-0.25"] + MAP_ARGS,
     "ERROR: --allele-balance '0.75-0.25' is not a range LOW-HIGH of shares with 0 <= LOW < HIGH <= 1, such as "
     "0.25-0.75\n"),
    ("balance without a range", {"map.txt": MAP, "x.vcf": GOOD_VCF},
     ["--vcf", "x.vcf", "--allele-balance", "0.3"] + MAP_ARGS,
     "ERROR: --allele-balance '0.3' is not a range LOW-HIGH of shares with 0 <= LOW < HIGH <= 1, such as "
     "0.25-0.75\n"),
    ("call filter on a PLINK fileset", {"map.txt": MAP, "d.bim": BIM, "d.fam": FAM, "d.bed": BED},
     ["--bfile", "d", "--min-dp", "3"] + MAP_ARGS,
     "ERROR: --min-gq, --min-dp and --allele-balance read the FORMAT fields of a VCF or BCF; a PLINK fileset has "
     "none; see 'trevasc-import --help'\n"),
    ("missing mask", {"map.txt": MAP, "x.vcf": GOOD_VCF}, ["--vcf", "x.vcf", "--mask", "none.bed"] + MAP_ARGS,
     "ERROR: Cannot open the mask none.bed.\n"),
    ("mask region ending before its start", {"map.txt": MAP, "x.vcf": GOOD_VCF, "m.bed": "track x\n1\t100\t50\n"},
     ["--vcf", "x.vcf", "--mask", "m.bed"] + MAP_ARGS,
     "ERROR: Malformed line 2 in the mask m.bed: expected chromosome, start and end, with 0 <= start <= end.\n"),
    ("mask line without an end", {"map.txt": MAP, "x.vcf": GOOD_VCF, "m.bed": "chr1\t100\n"},
     ["--vcf", "x.vcf", "--mask", "m.bed"] + MAP_ARGS,
     "ERROR: Malformed line 1 in the mask m.bed: expected chromosome, start and end, with 0 <= start <= end.\n"),
]


def truncated_bgzip():
    """A bgzipped VCF of several compressed blocks, cut in the middle of one."""
    body = HEAD + "".join(rec("1", 100 + 10 * i) for i in range(4000))
    r = subprocess.run(["bcftools", "view", "--no-version", "-Oz", "-"], input=body.encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    return r.stdout[: len(r.stdout) // 2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    prog = os.path.join(os.path.abspath(args.bin_dir), "tools", "import", "trevasc-import")
    failed = 0
    for name, files, argv, want in CASES:
        with tempfile.TemporaryDirectory(prefix="import-errors-") as work:
            for fname, content in files.items():
                path = os.path.join(work, fname)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if content == "TRUNCATED":
                    content = truncated_bgzip()
                with open(path, "wb") as f:
                    f.write(content if isinstance(content, bytes) else content.encode())
            r = subprocess.run([prog] + argv, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            err = r.stderr.decode()
            ok = r.returncode == 1 and r.stdout == b""
            if isinstance(want, tuple):  # the record number depends on the compressed block sizes
                ok = ok and err.startswith(want[1]) and err.count("\n") == 1
            else:
                ok = ok and err == want
            # A failed run leaves no analysis file behind.
            ok = ok and not os.path.exists(os.path.join(work, "out", "analysis.txt"))
            if not ok:
                failed += 1
                sys.stderr.write(f"FAIL {name}: status {r.returncode}\n--- expected\n{want}--- actual\n{err}\n")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
