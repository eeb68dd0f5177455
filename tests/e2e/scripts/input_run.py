#!/usr/bin/env python3
"""trevasc start-up phases on a small run with two patients and one control.

Covers the input phases of a whole run: the analysis file (CRLF line ends, labels in any
order, free text), the annotation (a Y line, a bad line, CRLF), an excluded area, both
genotyping layouts (rs ID first with header lines, a repeated rs ID, an unknown rs ID and an
X call; numbered with CR-only line ends, a short line and no final line end), and the two
genotype summary files.  Standard error is compared exactly up to the end of the genotype
reading (what follows belongs to the later phases); the summary files are compared exactly;
the run must end with status 0.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ANALYSIS = (b"Run of the input checks\r\n\r\n::patient pool\r\ngeno/p1.txt\r\n  geno/p2.txt  \r\n\r\n"
            b"::control pool\r\ngeno/c1.txt\r\n::annotation file\r\nannot.txt\r\n"
            b"::excluded area file\r\nexcl.txt\r\n::target area file\r\nnot/used.txt\r\n"
            b"::output directory\r\nout/\r\n::use large gap\r\nNO\r\n"
            b"::suspected genotyping error rate\r\n0\r\n")
ANNOTATION = (b"1\t1000\t0.2\trs1\t0.5\r\n1\t2000\t0.4\trs2\t1.0\r\n1\t1500\t0.5\trsBad\t0\r\n"
              b"1\t3000\t0.5\trs3\t1.5\r\n2\t1000\t0.1\trs4\t0.2\r\n2\t5000\t0.3\trs5\t0.8\r\n"
              b"Y\t10\t0.5\trsY\t0.1\r\nX\t100\t0.5\trs6\t0.1\r\n")
FILES = {
    "analysis.txt": ANALYSIS,
    "annot.txt": ANNOTATION,
    "excl.txt": b"1 2000 1.0 rs2\n1 2000 1.0 rs2\n",
    "geno/p1.txt": b"::sample P1\n::platform test\nrs1\tAA\nrs2\tAB\nrs2\tBB\nrs6\tBB\nrs99\tAA\nrs4\t--\n",
    "geno/p2.txt": b"1\tx\tBB\tx\trs3\r2\tx\tAB\tx\trs5\r3\tx\tAA\r4\tx\tAA\tx\trs1",
    "geno/c1.txt": b"::c1\nrs3\tBB\nrs5\tAB\n",
}

# Checked by hand:
# - annotation: 7 lines that are not Y lines, rsBad (index 2 when met) has genetic position 0;
#   chromosome 1: 3 SNPs, mean 1-(f^2+(1-f)^2) = (0.32+0.48+0.5)/3, length 1.0; chromosome 2:
#   (0.18+0.42)/2, length 0.6; X (slot 3): 0.5, length 0; major-allele mean (0.8+0.6+0.5+0.9+0.7)/5;
# - memory: r = 7, nP = 2, nC = 1, L = 3: 616+28+42+28+7+7+7+7+12+8+16+16 = 794 bytes;
#   chromosome 1 has 3 SNPs: 3*2*2 = 12 bytes;
# - the excluded area (rs2) splits chromosome 1: regions (0,0), (2,2), (3,4); 0.6 cM of 1.6;
# - p1: capacity 1.2 x 8 lines = 9; 6 data lines: AA rs1, rs99; BB rs2 (second copy), rs6;
#   AB rs2; '--' no call; not found: the second rs2 and rs99;
# - p2 (numbered layout): the short line is skipped: rs3 BB, rs5 AB, rs1 AA;
# - c1: capacity 1.2 x 3 = 3, 2 data lines.
STDERR_START = (
    b"Annotation file:\tannot.txt\nExcluded area file:\texcl.txt\n"
    b"Patient pool:\ta total of 2 patients\n\tgeno/p1.txt\n\tgeno/p2.txt\n"
    b"Control pool:\ta total of 1 subjects\n\tgeno/c1.txt\n"
    b"Output directory:\tout\nSusected genotyping error rate:\t0.000\n"
    b"Input RHS cutoff in cM:  Cutoff is 2.50 cM\n"
    b"\nAnnotation data read = 0  ERROR: Genetic Map value error.  The value is less than zero at SNP 2\n"
    b"ERROR: Genetic Map value error  \nNumber of SNPs read\t\t7\n  Valid SNPs\t\t6\n\n"
    b"Statistics of SNPs in the annotation file.\n"
    b"     chr\t        from\t          to\t No. of SNPs\t  ave.hetero\tgenetic distance\n"
    b"       1\t        1000\t        3000\t           3\t    0.433333\t    1.000000\n"
    b"       2\t        1000\t        5000\t           2\t    0.300000\t    0.600000\n"
    b"       3\t         100\t         100\t           1\t    0.500000\t    0.000000\n"
    b"\nTotal genetic distance = 1.600000\n"
    b"Total genetic distance (excluding X chromosome) = 1.600000\n"
    b"\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n"
    b"The average of the frequency of the major allelic type excluding chromosome X 0.700000\n"
    b"The average of the frequency of the minor allelic type excluding chromosome X 0.300000\n\n"
    b"0.00 MegaBytes were allocated for data storage.\n"
    b"0.00 MegaBytes will be allocated for HF calculation.\n\n"
    b"Total genetic distance included = 0.600000.  Ratio is 0.375000\n"
    b"Number of regions 3\n"
    b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
    b"\nA total of 6 SNP typing data was read for subject 1 in the patient pool.\nFile name = geno/p1.txt\n"
    b"Numbers of valid SNPs\t5\nNumbers of 'AA', BB' and 'AB' type SNPs\t2\t2\t1\n"
    b"A total of 2 SNPs failed to find dbSNP rs ID\n"
    b"\nA total of 3 SNP typing data was read for subject 2 in the patient pool.\nFile name = geno/p2.txt\n"
    b"Numbers of valid SNPs\t3\nNumbers of 'AA', BB' and 'AB' type SNPs\t1\t1\t1\n"
    b"A total of 0 SNPs failed to find dbSNP rs ID\n"
    b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
    b"\nA total of 2 SNP typing data was read for subject 1 in the control pool.\nFile name = geno/c1.txt\n"
    b"Numbers of valid SNPs\t2\nNumbers of 'AA', BB' and 'AB' type SNPs\t0\t1\t1\n"
    b"A total of 0 SNPs failed to find dbSNP rs ID\n")

SUMMARIES = {
    "QZ_HomozygosityMapping_Summary_PatientPool.txt":
        b"chr\tpos\tgen map\trsID\t'A' frequency\tp1.txt\tp2.txt\tNo.\n"
        b"1\t1000\t0.500000\trs1\t0.200000\tAA\tAA\t0\n"
        b"1\t2000\t1.000000\trs2\t0.400000\tAB\t\t1\n"
        b"1\t3000\t1.500000\trs3\t0.500000\t\tBB\t2\n"
        b"2\t1000\t0.200000\trs4\t0.100000\t\t\t3\n"
        b"2\t5000\t0.800000\trs5\t0.300000\t\tAB\t4\n"
        b"3\t100\t0.100000\trs6\t0.500000\tBB\t\t5\n",
    "QZ_HomozygosityMapping_Summary_ControlPool.txt":
        b"chr\tpos\tgen map\trsID\t'A' frequency\tc1.txt\tNo.\n"
        b"1\t1000\t0.500000\trs1\t0.200000\t\t0\n"
        b"1\t2000\t1.000000\trs2\t0.400000\t\t1\n"
        b"1\t3000\t1.500000\trs3\t0.500000\tBB\t2\n"
        b"2\t1000\t0.200000\trs4\t0.100000\t\t3\n"
        b"2\t5000\t0.800000\trs5\t0.300000\tAB\t4\n"
        b"3\t100\t0.100000\trs6\t0.500000\t\t5\n",
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), "trevasc")
    work = tempfile.mkdtemp(prefix="trevasc-input-run-")
    fails = []
    try:
        for name, data in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        os.makedirs(os.path.join(work, "out"))
        p = subprocess.run([binary, "analysis.txt"], cwd=work, input=b"  2.5 cM\n", stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
        if p.returncode != 0:
            fails.append(f"status {p.returncode}")
        if not p.stderr.startswith(STDERR_START):
            fails.append("stderr starts differently:\n" + p.stderr[:len(STDERR_START) + 200].decode("latin-1"))
        if not p.stderr.endswith(b"\nCompleted!\n"):
            fails.append("stderr does not end with the closing message")
        for name, want in SUMMARIES.items():
            path = os.path.join(work, "out", name)
            have = open(path, "rb").read() if os.path.exists(path) else None
            if have != want:
                fails.append(f"{name} differs:\n{have.decode('latin-1') if have else 'missing'}")
        if os.path.exists(os.path.join(work, "out", "____temp____")):
            fails.append("probe file left behind")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in fails:
        print("FAIL:", f)
    print("ok" if not fails else f"{len(fails)} problems")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
