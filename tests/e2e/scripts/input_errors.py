#!/usr/bin/env python3
"""trevasc on bad input: one row per fault of the start-up phases (command line, analysis
file, cutoff, annotation, areas, genotyping files, genotype summary files).

Every row runs the real binary in a fresh folder and checks the exact standard error, the
exit status 1 and the exact contents of the output folder (nothing left behind, no probe
file).  Rows for awkward but readable input (no final line end, CR-only line ends, empty
files, binary junk, numbers out of range) let the run read everything and then stop it at
the genotype summary, whose file name is blocked by a folder, so that standard error holds
only what the input phases print.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

USAGE = b"ERROR: Analysis file not found\nUsage: TrevascProg analysisfile\n"

# The standard inputs: chromosome 1 (rs1-rs3), chromosome 2 (rs4, rs5), X (rs6).
ANNOTATION = (b"1\t1000\t0.2\trs1\t0.5\n1\t2000\t0.4\trs2\t1.0\n1\t3000\t0.5\trs3\t1.5\n"
              b"2\t1000\t0.1\trs4\t0.2\n2\t5000\t0.3\trs5\t0.8\nX\t100\t0.5\trs6\t0.1\n")
P1 = b"::p1\nrs1\tAA\nrs2\tAB\nrs4\tBB\nrs6\tAA\n"
C1 = b"::c1\nrs3\tBB\nrs5\tAB\n"
FILES = {"annot.txt": ANNOTATION, "p1.txt": P1, "c1.txt": C1, "excl.txt": b"1 2000 1\n1 2000 1\n",
         "target.txt": b"1 1000 0.5\n1 3000 1.5\n"}


def analysis(annotation="annot.txt", excluded="", target="", patients=("p1.txt",), controls=("c1.txt",),
             out="out", extra=b"", drop=()):
    sections = [("::annotation file", [annotation]), ("::excluded area file", [excluded]),
                ("::target area file", [target]), ("::patient pool", list(patients)),
                ("::control pool", list(controls)), ("::output directory", [out])]
    text = b""
    for label, values in sections:
        if label in drop:
            continue
        text += label.encode() + b"\n" + b"".join(v.encode() + b"\n" for v in values if v)
    return text + extra


# What the standard analysis file prints.
ANALYSIS_ERR = (b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
                b"Patient pool:\ta total of 1 patients\n\tp1.txt\n"
                b"Control pool:\ta total of 1 subjects\n\tc1.txt\n"
                b"Output directory:\tout\nSusected genotyping error rate:\t0.000\n")
CUTOFF_ERR = b"Input RHS cutoff in cM:  Cutoff is 2.00 cM\n"
PROMPT = b"Input RHS cutoff in cM:  "
REFUSED = b"\nThe cutoff '%s' is refused: give a number of cM of at least 0, such as 2 or 1.5\n"
NO_CUTOFF = b"ERROR: Standard input ended without an RHS cutoff; give it at the prompt or with --cutoff\n"
# What the standard annotation prints after its line report.
TABLE_ERR = (b"Statistics of SNPs in the annotation file.\n"
             b"     chr\t        from\t          to\t No. of SNPs\t  ave.hetero\tgenetic distance\n"
             b"       1\t        1000\t        3000\t           3\t    0.433333\t    1.000000\n"
             b"       2\t        1000\t        5000\t           2\t    0.300000\t    0.600000\n"
             b"       3\t         100\t         100\t           1\t    0.500000\t    0.000000\n"
             b"\nTotal genetic distance = 1.600000\n"
             b"Total genetic distance (excluding X chromosome) = 1.600000\n"
             b"\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n")
AVERAGES_ERR = (b"The average of the frequency of the major allelic type excluding chromosome X 0.700000\n"
                b"The average of the frequency of the minor allelic type excluding chromosome X 0.300000\n\n")
# r = 6 lines, one patient, one control, 3 slots: 672 bytes; chromosome 1 has 3 SNPs.
MEMORY_ERR = (b"0.00 MegaBytes were allocated for data storage.\n"
              b"0.00 MegaBytes will be allocated for HF calculation.\n\n")
ANNOT_ERR = (b"\nAnnotation data read = 0  \nNumber of SNPs read\t\t6\n  Valid SNPs\t\t6\n\n" + TABLE_ERR +
             AVERAGES_ERR + MEMORY_ERR)
NO_DATA = b"ERROR: No chromosome data was found in the annotation file present.\nTerminating Program....\n"
P1_ERR = (b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
          b"\nA total of 4 SNP typing data was read for subject 1 in the patient pool.\nFile name = p1.txt\n"
          b"Numbers of valid SNPs\t4\nNumbers of 'AA', BB' and 'AB' type SNPs\t2\t1\t1\n"
          b"A total of 0 SNPs failed to find dbSNP rs ID\n")
C1_ERR = (b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
          b"\nA total of 2 SNP typing data was read for subject 1 in the control pool.\nFile name = c1.txt\n"
          b"Numbers of valid SNPs\t2\nNumbers of 'AA', BB' and 'AB' type SNPs\t0\t1\t1\n"
          b"A total of 0 SNPs failed to find dbSNP rs ID\n")
NO_CALL = (b"WARNING: Patient file %s (subject %d of the patient pool) holds no genotype call of an annotated SNP: "
           b"no call breaks its runs, so they span whole chromosomes (up to large gaps) and count as RHSs: check "
           b"the file or leave it out of the pool.\n")
SUMMARY_BLOCKED = (b"ERROR: Can't output\"outQZ_HomozygosityMapping_Summary_PatientPool.txt\"\n"
                   b"out/QZ_HomozygosityMapping_Summary_PatientPool.txt: Is a directory\n")
BLOCK = ["out/QZ_HomozygosityMapping_Summary_PatientPool.txt"]
# The log is the first file a run writes: a run stopped by the blocked summary leaves it (with
# the whole console text) and the journal that names it, for the next run to remove.
BLOCKED_OUT = ["QZ_HomozygosityMapping_Summary_PatientPool.txt/", "trevasc.log", "trevasc_run.journal"]
BEFORE_GENOTYPES = ANALYSIS_ERR + CUTOFF_ERR + ANNOT_ERR + b"Number of regions 2\n"
ALL_READ = BEFORE_GENOTYPES + P1_ERR + C1_ERR + SUMMARY_BLOCKED


def row(name, stderr, **kw):
    kw.setdefault("analysis", analysis())
    kw.setdefault("out", [])
    return dict(name=name, stderr=stderr, **kw)


ROWS = [
    # Command line.
    row("no argument", USAGE, args=[]),
    row("two arguments", USAGE, args=["analysis.txt", "analysis.txt"]),
    row("analysis file missing", USAGE + b"missing.txt: No such file or directory\n", args=["missing.txt"]),
    row("analysis file is a folder", USAGE + b"adir: Is a directory\n", args=["adir"], dirs=["adir"]),
    # Analysis file: labels, values, files, output directory.
    row("empty analysis file", b"ERROR: '::annotation file' label is not found.\n", analysis=b""),
    row("annotation label missing", b"ERROR: '::annotation file' label is not found.\n",
        analysis=analysis(drop=["::annotation file"])),
    row("indented label is no label", b"ERROR: '::annotation file' label is not found.\n",
        analysis=b"  " + analysis()),
    row("annotation not set", b"ERROR: Annotation file is not set.\n", analysis=analysis(annotation="")),
    row("annotation missing", b"ERROR: Cannot open annotation file.\nnothing.txt: No such file or directory\n",
        analysis=analysis(annotation="nothing.txt")),
    row("annotation is a folder", b"ERROR: Cannot open annotation file.\nadir: Is a directory\n",
        analysis=analysis(annotation="adir"),
        dirs=["adir"]),
    row("excluded label missing", b"Annotation file:\tannot.txt\nERROR: '::Excluded area file' label is not found.\n",
        analysis=analysis(drop=["::excluded area file"])),
    row("excluded file missing", b"Annotation file:\tannot.txt\nERROR: Cannot open excluded area file.\n"
        b"nothing.txt: No such file or directory\n",
        analysis=analysis(excluded="nothing.txt")),
    row("excluded file is a folder", b"Annotation file:\tannot.txt\nERROR: Cannot open excluded area file.\n"
        b"adir: Is a directory\n",
        analysis=analysis(excluded="adir"), dirs=["adir"]),
    row("target file missing",
        b"Annotation file:\tannot.txt\nExcluded area file is not set.\nERROR: Cannot open target area file.\n"
        b"nothing.txt: No such file or directory\n",
        analysis=analysis(target="nothing.txt")),
    row("patient label missing",
        b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
        b"ERROR: '::Patient pool' label is not found.\n", analysis=analysis(drop=["::patient pool"])),
    row("patient pool not set",
        b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
        b"ERROR: Patient pool is not set.\n", analysis=analysis(patients=())),
    row("patient file missing",
        b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
        b"ERROR: Patient file p 2.txt is not found.\n", analysis=analysis(patients=("p1.txt", "p 2.txt"))),
    row("patient file is a folder",
        b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
        b"ERROR: Patient file adir is not found.\n", analysis=analysis(patients=("adir",)), dirs=["adir"]),
    row("control label missing",
        b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
        b"Patient pool:\ta total of 1 patients\n\tp1.txt\nERROR: '::Control pool' label is not found.\n",
        analysis=analysis(drop=["::control pool"])),
    row("control file missing",
        b"Annotation file:\tannot.txt\nExcluded area file is not set.\nTarget area file is not set.\n"
        b"Patient pool:\ta total of 1 patients\n\tp1.txt\nERROR: Control file c9.txt is not found.\n",
        analysis=analysis(controls=("c1.txt", "c9.txt"))),
    row("output label missing",
        ANALYSIS_ERR.split(b"Output")[0] + b"ERROR: Output director label is not found.\n",
        analysis=analysis(drop=["::output directory"])),
    row("output not set",
        ANALYSIS_ERR.split(b"Output")[0] + b"ERROR: Output directory is not set.\n", analysis=analysis(out="")),
    row("output folder missing",
        ANALYSIS_ERR.split(b"Output")[0] + b"ERROR: Output directory does not exist.\nnowhere: No such file or directory\n",
        analysis=analysis(out="nowhere/")),
    row("output is a file",
        ANALYSIS_ERR.split(b"Output")[0] + b"ERROR: Output directory does not exist.\nannot.txt: Not a directory\n",
        analysis=analysis(out="annot.txt")),
    # The settings of an RHS (its minimum size, the length that passes the cutoff, the heterozygous calls
    # inside it and their margin, whether it crosses large gaps): a bad value stops the run after the analysis file's notices.
    *[row(f"{label.decode()[2:]} {value!r}", ANALYSIS_ERR + message,
          analysis=analysis(extra=label + b"\n  " + value.encode() + b"  \n"))
      for label, value, message in [
          (b"::minimum SNPs per RHS", "0",
           b"ERROR: Minimum SNPs per RHS '0' is not a whole number of at least 1.\n"),
          (b"::minimum SNPs per RHS", "-3",
           b"ERROR: Minimum SNPs per RHS '-3' is not a whole number of at least 1.\n"),
          (b"::minimum SNPs per RHS", "2.5",
           b"ERROR: Minimum SNPs per RHS '2.5' is not a whole number of at least 1.\n"),
          (b"::minimum SNPs per RHS", "99999999999999999999",
           b"ERROR: Minimum SNPs per RHS '99999999999999999999' is not a whole number of at least 1.\n"),
          (b"::minimum kb per RHS", "-1",
           b"ERROR: Minimum kb per RHS '-1' is not a number of at least 0.\n"),
          (b"::minimum kb per RHS", "300 kb",
           b"ERROR: Minimum kb per RHS '300 kb' is not a number of at least 0.\n"),
          (b"::minimum kb per RHS", "nan",
           b"ERROR: Minimum kb per RHS 'nan' is not a number of at least 0.\n"),
          (b"::RHS length in kb that passes the cutoff", "-0.5",
           b"ERROR: RHS length in kb that passes the cutoff '-0.5' is not a number of at least 0.\n"),
          (b"::RHS length in kb that passes the cutoff", "3 Mb",
           b"ERROR: RHS length in kb that passes the cutoff '3 Mb' is not a number of at least 0.\n"),
          (b"::RHS length in kb that passes the cutoff", "inf",
           b"ERROR: RHS length in kb that passes the cutoff 'inf' is not a number of at least 0.\n"),
          (b"::heterozygous calls per RHS", "-1",
           b"ERROR: Heterozygous calls per RHS '-1' is not a whole number of at least 0.\n"),
          (b"::heterozygous calls per RHS", "one",
           b"ERROR: Heterozygous calls per RHS 'one' is not a whole number of at least 0.\n"),
          (b"::heterozygous call margin", "0",
           b"ERROR: Heterozygous call margin '0' is not a whole number of at least 1.\n"),
          (b"::heterozygous call margin", "20.5",
           b"ERROR: Heterozygous call margin '20.5' is not a whole number of at least 1.\n"),
          (b"::RHSs cross large gaps", "Y", b"ERROR: RHSs cross large gaps 'Y' is neither YES nor NO.\n"),
          (b"::RHSs cross large gaps", "maybe", b"ERROR: RHSs cross large gaps 'maybe' is neither YES nor NO.\n"),
          (b"::RHSs cross large gaps", "1", b"ERROR: RHSs cross large gaps '1' is neither YES nor NO.\n"),
          *[(b"::chromosome names", line,
             b"ERROR: Malformed line '" + line.encode() + b"' under '::chromosome names': expected a chromosome of "
             b"the annotation (its number or X) and the input's name of it.\n")
            for line in ["chr7", "7 chr 7", "chr7 chr7", "Y chrY", "7"]],
      ]],
    # An over-long line is an error naming the file and the line (it hid the labels after it:
    # "'::annotation file' label is not found").
    row("overlong line hides the labels after it",
        b"ERROR: Line 1 of analysis.txt is longer than 9,999 characters.\n",
        analysis=b"x" * 10000 + b"\n" + analysis()),
    # Annotation.
    row("empty annotation",
        ANALYSIS_ERR + CUTOFF_ERR + b"\nAnnotation data read = \nNumber of SNPs read\t\t0\n  Valid SNPs\t\t0\n\n"
        + TABLE_ERR.split(b"       1")[0] + b"\nTotal genetic distance = 0.000000\n"
        b"Total genetic distance (excluding X chromosome) = 0.000000\n"
        b"\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n" + NO_DATA,
        files={"annot.txt": b""}),
    row("annotation of X lines only",
        ANALYSIS_ERR + CUTOFF_ERR + b"\nAnnotation data read = 0  \nNumber of SNPs read\t\t1\n  Valid SNPs\t\t1\n\n"
        + TABLE_ERR.split(b"       1")[0] + b"       1\t         100\t         100\t           1\t    0.500000\t"
        b"    0.000000\n\nTotal genetic distance = 0.000000\n"
        b"Total genetic distance (excluding X chromosome) = 0.000000\n"
        b"\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n" + NO_DATA,
        files={"annot.txt": b"X\t100\t0.5\trs6\t0.1\n"}),
    row("annotation of binary junk",
        ANALYSIS_ERR + CUTOFF_ERR + b"\nAnnotation data read = 0  "
        b"0  ERROR: Number format error.  The chromosome number of SNP 0 is not a number.\n"
        b"ERROR: Number format error.  The nucleotide position of SNP 0 is not a number.\n"
        b"ERROR: Genetic Map value error  0  "
        b"ERROR: Field number error.  The line of SNP 0 has 2 fields instead of five.\n"
        b"ERROR: Genetic Map value error  0  "
        b"ERROR: Field number error.  The line of SNP 0 has 1 field instead of five.\n"
        b"ERROR: Genetic Map value error  "
        b"\nNumber of SNPs read\t\t3\n  Valid SNPs\t\t0\n\n"
        + TABLE_ERR.split(b"       1")[0] + b"\nTotal genetic distance = 0.000000\n"
        b"Total genetic distance (excluding X chromosome) = 0.000000\n"
        b"\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n" + NO_DATA,
        # A NUL ends the text of a line (here: a blank line); junk in five fields, in two, in one.
        files={"annot.txt": b"\x00\x01\xff\n\x89PNG\t\x1a\t0\t\t1\r\n\x7f\xfe\t\x80\n\x01\xff\x02\n"}),
    row("annotation line checks and a last line without line end",
        ANALYSIS_ERR + CUTOFF_ERR + b"\nAnnotation data read = 0  "
        b"ERROR: Chromosome number error.  \nThe chromosome number is SNP 1 is 0 and invalid.\n"
        b"ERROR: Position number error.  The nucleotide position at SNP 1 is 0 and invalid.\n"
        b"ERROR: Frequency value error.  The allele frequency of SNP 1 is -0.100000\n"
        b"ERROR: Genetic Map value error.  The value is less than zero at SNP 1\n"
        b"ERROR: Genetic Map value error  "
        b"ERROR: Genetic Map value error.  The values for adjacent SNPs are inversed betwee SNP 0 and 1: "
        b"0.500000\t0.400000\nERROR: Genetic Map value error  "
        b"ERROR: Position number error.  The nucleotide position at SNP 1 is 99999999999 and invalid.\n"
        b"ERROR: Genetic Map value error  "
        b"ERROR: Chromosome number error.  \nThe chromosome number is SNP 1 is 2147483647 and invalid.\n"
        b"ERROR: Genetic Map value error  "
        b"ERROR: Frequency value error.  The allele frequency of SNP 1 is 1.500000\n"
        b"ERROR: Genetic Map value error  "
        b"ERROR: Number format error.  The genetic map position of SNP 1 is not a number.\n"
        b"ERROR: Genetic Map value error  "
        b"\nNumber of SNPs read\t\t8\n  Valid SNPs\t\t2\n\n"
        + TABLE_ERR.split(b"       1")[0] +
        b"       1\t        1000\t        1000\t           1\t    0.320000\t    0.000000\n"
        b"       2\t         100\t         100\t           1\t    0.500000\t    0.000000\n"
        b"\nTotal genetic distance = 0.000000\nTotal genetic distance (excluding X chromosome) = 0.000000\n"
        b"\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n"
        b"The average of the frequency of the major allelic type excluding chromosome X 0.800000\n"
        b"The average of the frequency of the minor allelic type excluding chromosome X 0.200000\n\n"
        # r = 8, one patient, one control, 2 slots: 704 + 32 + 32 + 32 + 8 + 8 + 16 + 8 + 8 + 12 + 12.
        b"0.00 MegaBytes were allocated for data storage.\n0.00 MegaBytes will be allocated for HF calculation.\n\n"
        b"Number of regions 1\n"
        b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
        b"\nA total of 4 SNP typing data was read for subject 1 in the patient pool.\nFile name = p1.txt\n"
        b"Numbers of valid SNPs\t4\nNumbers of 'AA', BB' and 'AB' type SNPs\t2\t1\t1\n"
        b"A total of 2 SNPs failed to find dbSNP rs ID\n"
        b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
        b"\nA total of 2 SNP typing data was read for subject 1 in the control pool.\nFile name = c1.txt\n"
        b"Numbers of valid SNPs\t2\nNumbers of 'AA', BB' and 'AB' type SNPs\t0\t1\t1\n"
        b"A total of 2 SNPs failed to find dbSNP rs ID\n"
        # Neither SNP of c1.txt is in the table: a warning (the run went on without a word).
        + NO_CALL.replace(b"Patient", b"Control").replace(b"patient", b"control") % (b"c1.txt", 1) + SUMMARY_BLOCKED,
        files={"annot.txt": b"1\t1000\t0.2\trs1\t0.5\n0\t0\t-0.1\trs2\t0\n1\t2000\t0.4\trs3\t0.4\n"
                            b"1\t99999999999\t0.4\trs3\t0.6\n99999999999\t1\t0.4\trs3\t0.6\n"
                            b"1\t3000\t1.5\trs3\t0.6\n1\t4000\t0.5\trs3\t1e999\nX\t100\t0.5\trs6\t0.1"},
        block=BLOCK, out=BLOCKED_OUT),
    row("annotation going back to a lower chromosome",
        ANALYSIS_ERR + CUTOFF_ERR + b"\nAnnotation data read = 0  "
        b"ERROR: Chromosome order error.  SNP 4 is on chromosome 1, after SNPs of chromosome 2.\n"
        b"ERROR: Genetic Map value error  "
        b"\nNumber of SNPs read\t\t7\n  Valid SNPs\t\t6\n\n" + TABLE_ERR + AVERAGES_ERR +
        # r = 7: 616 + 28 + 28 + 28 + 7 + 7 + 7 + 7 + 8 + 8 + 16 + 16 bytes.
        MEMORY_ERR + b"Number of regions 2\n" + P1_ERR + C1_ERR + SUMMARY_BLOCKED,
        files={"annot.txt": ANNOTATION.replace(b"2\t1000\t0.1\trs4\t0.2\n",
                                               b"2\t1000\t0.1\trs4\t0.2\n1\t4000\t0.5\trsLate\t2\n")},
        block=BLOCK, out=BLOCKED_OUT),
    # Areas and regions.
    row("excluded area not in the table",
        ANALYSIS_ERR.replace(b"Excluded area file is not set.\nTarget area file is not set.\n",
                             b"Excluded area file:\texcl.txt\n") + CUTOFF_ERR + ANNOT_ERR +
        b"ERROR: The excluded area file is not compatible.\n",
        analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"1 2500 1\n1 3000 1\n"}),
    row("excluded area names X",
        ANALYSIS_ERR.replace(b"Excluded area file is not set.\nTarget area file is not set.\n",
                             b"Excluded area file:\texcl.txt\n") + CUTOFF_ERR + ANNOT_ERR +
        b"ERROR: The excluded area file is not compatible.\n",
        analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"3 100 0.1\n3 100 0.1\n"}),
    row("target areas in reverse order",
        ANALYSIS_ERR.replace(b"Target area file is not set.\n", b"Target area file:\ttarget.txt\n") + CUTOFF_ERR +
        ANNOT_ERR + b"ERROR: The target area file is not compatible.\n",
        analysis=analysis(target="target.txt"), files={"target.txt": b"2 1000 0\n2 5000 0\n1 1000 0\n1 2000 0\n"}),
    row("target area of junk",
        ANALYSIS_ERR.replace(b"Target area file is not set.\n", b"Target area file:\ttarget.txt\n") + CUTOFF_ERR +
        ANNOT_ERR + b"ERROR: The target area file is not compatible.\n",
        analysis=analysis(target="target.txt"), files={"target.txt": b"\xff\xfe\x00\n\x01\x02\n"}),
    row("empty target area file",
        ANALYSIS_ERR.replace(b"Target area file is not set.\n", b"Target area file:\ttarget.txt\n") + CUTOFF_ERR +
        ANNOT_ERR + b"Total genetic distance included = 0.000000.  Ratio is 0.000000\n"
        b"ERROR: There are no regions to be analyzed.\n",
        analysis=analysis(target="target.txt"), files={"target.txt": b""}),
    row("excluded areas covering everything",
        ANALYSIS_ERR.replace(b"Excluded area file is not set.\nTarget area file is not set.\n",
                             b"Excluded area file:\texcl.txt\n") + CUTOFF_ERR + ANNOT_ERR +
        b"Total genetic distance included = 0.000000.  Ratio is 0.000000\n"
        b"ERROR: There are no regions to be analyzed.\n",
        analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"1 1000 0\n2 5000 0\n"}),
    # Genotyping files.
    row("hash line at the top of a genotyping file",
        BEFORE_GENOTYPES + b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
        b"ERROR: Genotyping data is not aligned in a valid format.\n",
        files={"p1.txt": b"::p1\n#rs\tcall\nrs1\tAA\n"}),
    row("hash line in the control pool",
        BEFORE_GENOTYPES + P1_ERR + b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
        b"ERROR: Genotyping data is not aligned in a valid format.\n",
        files={"c1.txt": b"# exported\n"}),
    # Genotype summary file.
    row("genotype summary blocked", ALL_READ, block=BLOCK, out=BLOCKED_OUT),
    row("control summary blocked",
        ALL_READ.replace(SUMMARY_BLOCKED, b"ERROR: Can't output\"outQZ_HomozygosityMapping_Summary_ControlPool.txt\"\n"
                         b"out/QZ_HomozygosityMapping_Summary_ControlPool.txt: Is a directory\n"),
        block=["out/QZ_HomozygosityMapping_Summary_ControlPool.txt"],
        # The journal stays beside the summary the failed run wrote, so that the next run removes it.
        out=["QZ_HomozygosityMapping_Summary_ControlPool.txt/", "QZ_HomozygosityMapping_Summary_PatientPool.txt",
             "trevasc.log", "trevasc_run.journal"]),
    # Awkward but readable input: everything is read, then the blocked summary stops the run.
    row("CR-only line ends and no final line end everywhere", ALL_READ,
        analysis=analysis().replace(b"\n", b"\r")[:-1],
        files={"annot.txt": ANNOTATION.replace(b"\n", b"\r")[:-1], "p1.txt": P1.replace(b"\n", b"\r")[:-1],
               "c1.txt": C1.replace(b"\n", b"\r\n")[:-2]},
        block=BLOCK, out=BLOCKED_OUT),
    # A cutoff answer that --cutoff would refuse is refused and asked again; the end of the
    # input without a cutoff ends the run (these ran at 0 cM).
    row("cutoff out of range and junk",
        ANALYSIS_ERR + PROMPT + REFUSED % b"  1e999 cM" + PROMPT + NO_CUTOFF, stdin=b"  1e999 cM\n"),
    row("cutoff without a number", ANALYSIS_ERR + PROMPT + REFUSED % b"abc" + PROMPT + NO_CUTOFF, stdin=b"abc\n"),
    row("no standard input", ANALYSIS_ERR + PROMPT + NO_CUTOFF, stdin=b""),
    # The files without a call are warned about; the over-long line of long.txt ends the run
    # (it ended the file: long.txt was read as no line at all, and the run went on).
    row("empty and junk genotyping files",
        BEFORE_GENOTYPES +
        b"\n0.00 MegaBytes were allocated for reading genotyping data.\n"
        b"\nA total of 0 SNP typing data was read for subject 1 in the patient pool.\nFile name = p1.txt\n"
        b"Numbers of valid SNPs\t0\nNumbers of 'AA', BB' and 'AB' type SNPs\t0\t0\t0\n"
        b"A total of 0 SNPs failed to find dbSNP rs ID\n" + NO_CALL % (b"p1.txt", 1) +
        # Capacity 1 (from the empty first file) grows to 2, 3 and 4 while junk.txt is read.
        b"\n0.00 MegaBytes were allocated for reading genotyping data.\n" * 3 +
        b"\nA total of 3 SNP typing data was read for subject 2 in the patient pool.\nFile name = junk.txt\n"
        b"Numbers of valid SNPs\t0\nNumbers of 'AA', BB' and 'AB' type SNPs\t0\t0\t0\n"
        b"A total of 2 SNPs failed to find dbSNP rs ID\n" + NO_CALL % (b"junk.txt", 2) +
        b"ERROR: Line 2 of long.txt is longer than 9,999 characters.\n",
        analysis=analysis(patients=("p1.txt", "junk.txt", "long.txt")),
        files={"p1.txt": b"", "junk.txt": b"\x89\xff\x00AA\n\x01\t\x02\nrs1\x00\tAA\n",
               "long.txt": b"::h\n" + b"rs1\tAA" * 2000 + b"\nrs1\tAA\n"},
        # Stopped while reading: nothing written, not even the log.
        block=BLOCK, out=BLOCKED_OUT[:1]),
]
# The row above names three patients: fix the analysis-file part of its expected text.
for r in ROWS:
    if r["name"] == "empty and junk genotyping files":
        r["stderr"] = r["stderr"].replace(b"Patient pool:\ta total of 1 patients\n\tp1.txt\n",
                                          b"Patient pool:\ta total of 3 patients\n\tp1.txt\n\tjunk.txt\n\tlong.txt\n")


def listing(root):
    names = []
    for d, dirs, files in os.walk(root):
        for x in dirs:
            names.append(os.path.relpath(os.path.join(d, x), root) + "/")
        for x in files:
            names.append(os.path.relpath(os.path.join(d, x), root))
    return sorted(names)


def run_row(binary, r):
    work = tempfile.mkdtemp(prefix="trevasc-input-")
    try:
        files = dict(FILES)
        files.update(r.get("files", {}))
        files["analysis.txt"] = r["analysis"]
        for name, data in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        os.makedirs(os.path.join(work, "out"))
        for d in r.get("dirs", []) + r.get("block", []):
            os.makedirs(os.path.join(work, d))
        args = r.get("args", ["analysis.txt"])
        p = subprocess.run([binary] + args, cwd=work, input=r.get("stdin", b"2\n"), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        problems = []
        if p.returncode != r.get("status", 1):
            problems.append(f"status {p.returncode}")
        if p.stderr != r["stderr"]:
            problems.append("stderr differs:\n--- expected\n" + r["stderr"].decode("latin-1") + "\n--- actual\n" +
                            p.stderr.decode("latin-1"))
        if p.stdout:
            problems.append("unexpected stdout: " + p.stdout.decode("latin-1"))
        have = listing(os.path.join(work, "out"))
        if have != sorted(r["out"]):
            problems.append(f"output folder holds {have}, expected {sorted(r['out'])}")
        log = os.path.join(work, "out", "trevasc.log")
        if "trevasc.log" in have and open(log, "rb").read() != p.stderr:
            problems.append("trevasc.log is not the console text of the run")
        return problems
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("-k", help="run only the rows whose name contains this text")
    args = ap.parse_args()
    binary = os.path.join(os.path.abspath(args.bin_dir), "trevasc")
    failed = 0
    for r in ROWS:
        if args.k and args.k not in r["name"]:
            continue
        problems = run_row(binary, r)
        if problems:
            failed += 1
            print(f"FAIL: {r['name']}")
            for p in problems:
                print("   ", p)
    print(f"{len(ROWS) - failed} of {len(ROWS)} rows passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
