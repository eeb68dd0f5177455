#!/usr/bin/env python3
"""trevasc and pellun given their genotypes straight from a PLINK fileset: the command-line
faults and the analysis files that name the input, one row each.

The fixture is a .ped/.map of two samples (P1 affected, C1 unaffected) with three SNPs on
chromosome 1 and one on X, and a genetic map of lines 'pos chr cM'.  A fault row checks the
status 1, the last line of standard error exactly, and that the output folder stays empty.  A
run row checks that the run completes and reads the input it should (the line of the input in
its summary, and its pools).  Paths in an analysis file are taken from the current folder,
unless the file says '::paths relative to the analysis file' YES: then from the file's own
folder.
"""
import argparse
import os
import subprocess
import sys
import tempfile

FILES = {
    "in.map": "1 rs1 0 1000\n1 rs2 0 2000\n1 rs3 0 3000\nX rsx 0 500\n",
    "in.ped": "F1 P1 0 0 1 2 A A G G T T A A\nF2 C1 0 0 2 1 A G G G T C A G\n",
    "map.txt": "pos chr cM\n1 1 0.0\n100000 1 1.0\n1 X 0.0\n100000 X 1.0\n",
    "x.map": "X rsx 0 500\n",
    # The same two samples as a VCF of calls without GQ.
    "in.vcf": "##fileformat=VCFv4.2\n##contig=<ID=1>\n##contig=<ID=X>\n"
              "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
              "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tP1\tC1\n"
              "1\t1000\trs1\tA\tG\t.\tPASS\t.\tGT\t0/0\t0/1\n1\t2000\trs2\tG\tT\t.\tPASS\t.\tGT\t0/0\t0/0\n"
              "1\t3000\trs3\tT\tC\t.\tPASS\t.\tGT\t0/0\t0/1\nX\t500\trsx\tA\tG\t.\tPASS\t.\tGT\t0/0\t0/1\n",
    "mask.bed": "1\t1999\t2000\n",
    "x.ped": "F1 P1 0 0 1 2 A A\n",
    "patients.txt": "C1\n",
    # Inputs named from the current folder (the classic meaning of a relative path) ...
    "here.txt": "::plink text fileset\nin\n::genetic map\nmap.txt\n::output directory\nout\n",
    # ... and from the analysis file's folder.
    "sub/beside.txt": "::paths relative to the analysis file\nYES\n::plink text fileset\n../in\n"
                      "::genetic map\n../map.txt\n::patient list\n../patients.txt\n::output directory\n../out\n",
    # A classic file: its inputs only need to open for the check of the command line.
    "classic.txt": "::annotation file\nin.map\n::excluded area file\n::target area file\n::patient pool\nin.ped\n"
                   "::control pool\n::output directory\nout\n",
    "sub/two.txt": "::plink text fileset\nin\n::vcf file\nin.vcf\n::genetic map\nmap.txt\n::output directory\nout\n",
}

FIT = ["--map", "map.txt", "--output-dir", "out", "--cutoff", "1"]

# (name, program, arguments, last line of standard error)
FAULTS = [
    ("two inputs", "trevasc", ["--file", "in", "--bfile", "in"] + FIT,
     "ERROR: --bfile: give one genotype input, --vcf FILE, --bfile PREFIX or --file PREFIX"),
    ("no map", "trevasc", ["--file", "in", "--output-dir", "out", "--cutoff", "1"],
     "ERROR: The genotype input in needs a genetic map: give --map MAP (a file, a folder or a pattern with {chr})"),
    ("map without an input", "trevasc", ["--map", "map.txt", "--cutoff", "1", "classic.txt"],
     "ERROR: --map, --patients and --controls go with a genotype input: --vcf FILE, --bfile PREFIX or --file PREFIX"),
    ("no output folder without an analysis file", "trevasc", ["--file", "in", "--map", "map.txt", "--cutoff", "1"],
     "ERROR: Without an analysis file, give the output folder with --output-dir DIR."),
    ("no autosome", "trevasc", ["--file", "x"] + FIT,
     "ERROR: The input holds no variant on an autosome: there is nothing to analyse."),
    ("pellun has no controls", "pellun", ["--file", "in", "--controls", "patients.txt"] + FIT[:4],
     "ERROR: Option '--controls' does not apply to pellun (it analyses the patient pool only); "
     "see 'pellun --help'"),
    ("missing fileset", "trevasc", ["--bfile", "missing"] + FIT, "ERROR: Cannot open missing.fam."),
    ("two inputs in the analysis file", "trevasc", ["--cutoff", "1", "sub/two.txt"],
     "ERROR: Analysis file sub/two.txt names two genotype inputs: give one of '::vcf file', '::plink binary "
     "fileset' and '::plink text fileset'."),
    # The filters of a genotype input.
    ("filter without an input", "trevasc", ["--mask", "map.txt", "--cutoff", "1", "classic.txt"],
     "ERROR: --keep-indels, --mask, --min-gq, --min-dp and --allele-balance filter a genotype input: --vcf FILE, "
     "--bfile PREFIX or --file PREFIX"),
    ("call filter on a PLINK fileset", "trevasc", ["--file", "in", "--min-gq", "20"] + FIT,
     "ERROR: --min-gq, --min-dp and --allele-balance read the FORMAT fields of a VCF or BCF; a PLINK fileset has "
     "none"),
    ("GQ no number", "pellun", ["--file", "in", "--min-gq", "x"] + FIT[:4],
     "ERROR: --min-gq 'x' is not a whole number of at least 0"),
    ("balance reversed", "trevasc", ["--file", "in", "--allele-balance", "0.8-0.2"] + FIT,
     "ERROR: --allele-balance '0.8-0.2' is not a range LOW-HIGH of shares with 0 <= LOW < HIGH <= 1, such as "
     "0.25-0.75"),
    ("missing mask", "trevasc", ["--file", "in", "--mask", "none.bed"] + FIT, "ERROR: Cannot open the mask none.bed."),
]

# (name, program, arguments, lines standard error must hold)
RUNS = [
    ("command line", "trevasc", ["--file", "in"] + FIT,
     ["Input: in (.ped/.map, 2 samples)", "Patient pool:\ta total of 1 patients",
      "Control pool:\ta total of 1 subjects"]),
    ("analysis file, paths from the current folder", "trevasc", ["--cutoff", "1", "here.txt"],
     ["Input: in (.ped/.map, 2 samples)", "Output directory:\tout"]),
    ("analysis file, paths from its folder", "trevasc", ["--cutoff", "1", "sub/beside.txt"],
     ["Input: sub/../in (.ped/.map, 2 samples)", "Genetic map: sub/../map.txt", "Pools from the sample lists",
      "(1)\t1.00\tC1.txt\t0.0\t0.000\t3\t0.000\t0.000", "Output directory:\tsub/../out"]),
    ("the command line's input before the file's", "trevasc", ["--cutoff", "1", "--file", "x", "here.txt"],
     ["ERROR: The input holds no variant on an autosome: there is nothing to analyse."]),
    ("pellun", "pellun", ["--file", "in"] + FIT[:4], ["Input: in (.ped/.map, 2 samples)"]),
    ("a GQ filter on calls without GQ", "trevasc", ["--vcf", "in.vcf", "--min-gq", "20"] + FIT,
     ["WARNING: 4 records without GQ: their calls were kept."]),
    ("a mask on a PLINK fileset", "trevasc", ["--file", "in", "--mask", "mask.bed", "--keep-indels"] + FIT,
     ["Mask: mask.bed (1 region)", "  skipped, in a masked region                        1"]),
]

# The summary's first line on standard output: the analysis file, or the genotype input without one.
SUMMARY_FIRST_LINES = {
    "command line": "trevasc: finished in (.ped/.map)",
    "analysis file, paths from the current folder": "trevasc: finished here.txt",
    "pellun": "pellun: finished in (.ped/.map)",
}
# Lines the summary on standard output must hold: a filter that did nothing is one of the run's warnings.
SUMMARY_LINES = {
    "a GQ filter on calls without GQ": ["warning: 4 records without GQ: their calls were kept."],
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    passed = failed = 0

    def expect(name, ok, detail=""):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            sys.stderr.write(f"FAIL {name}\n{detail}\n")

    def run(program, argv):
        work = tempfile.mkdtemp(prefix="straight-in-inputs-")
        for name, text in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        os.mkdir(os.path.join(work, "out"))
        r = subprocess.run([os.path.join(bin_dir, program)] + argv, cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return r, work

    for name, program, argv, last in FAULTS:
        r, work = run(program, argv)
        lines = r.stderr.decode().splitlines()
        expect(f"{name}: status 1", r.returncode == 1, r.stderr.decode()[-800:])
        expect(f"{name}: message", lines and lines[-1] == last, f"{lines[-1:]} != [{last!r}]")
        expect(f"{name}: nothing written", os.listdir(os.path.join(work, "out")) == [])
    for name, program, argv, wanted in RUNS:
        r, work = run(program, argv)
        text = r.stderr.decode()
        if "--vcf" in argv and "built without htslib" in text:
            continue  # a build that reads no VCF
        if wanted[0].startswith("ERROR"):
            expect(f"{name}: status", r.returncode == 1, text[-800:])
        else:
            expect(f"{name}: completes", r.returncode == 0 and text.endswith("\nCompleted!\n"), text[-800:])
        for line in wanted:
            expect(f"{name}: {line!r}", line in text.splitlines(), text[:3000])
        if name in SUMMARY_FIRST_LINES:
            first = (r.stdout.decode().splitlines() or [""])[0]
            expect(f"{name}: the summary names the input", first == SUMMARY_FIRST_LINES[name], repr(first))
        for line in SUMMARY_LINES.get(name, []):
            expect(f"{name}: summary {line!r}", line in r.stdout.decode().splitlines(), r.stdout.decode()[-2000:])
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
