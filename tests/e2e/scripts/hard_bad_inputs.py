#!/usr/bin/env python3
"""Both programs on bad input, end to end: one row per case.

Every row runs the real binary (trevasc, or pellun where the row says so) in a fresh work
folder on a small cohort (two chromosomes and X, two patients, one control) with one thing
spoilt, and checks:
  * the exit status: 1 with the exact closing message for a fault, 0 with "\\nCompleted!\\n"
    for input the programs are to read through (the row's documented handling);
  * never a signal, never a hang (each run has a time limit); on standard output the closing
    summary of a finished run, which the log ends with, and nothing after a failed one;
  * no file created, changed or removed outside the output folder, and at the end of a
    finished run no temporary file left in it;
  * the row's own checks: texts that standard error must hold, and files of the output
    folder that must or must not exist.
The rows complement the start-up table of input_errors.py (missing labels and files, the
empty analysis and annotation files, junk annotations and genotype files, CR-only line ends
everywhere, 1e999 and text as cutoff, ...), which they do not repeat: they add, for every
file kind, truncated, mixed-line-end, 9,999- and 10,000-character, binary, huge, negative
and nan/inf input, paths with spaces, folders and unreadable files where files are named,
read-only output folders, an output folder that fills up (a file size limit), all-no-call
genotypes, a one-subject pool and the console answers.

The rows of unreadable files and read-only folders run the program as an unprivileged user
(_privileges.py: as root, the user 'nobody', to whom the work folder is given; otherwise the
running user), so that they run in CI, which runs as root.  Only as root without a user
'nobody' are they skipped, with a message.
"""
import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

from _casework import summary_problems
from _privileges import unprivileged
from _small_cohort import ANNOTATION, C1, P1, P2, annotation_lines, long_line

TIMEOUT = 60
DUMP = False


FILES = {"annot.txt": ANNOTATION, "p1.txt": P1, "p2.txt": P2, "c1.txt": C1,
         "excl.txt": b"1 850000 2.8\n1 1150000 3.5\n", "target.txt": b"1 400000 1.1\n2 2200000 4.7\n"}


def analysis(annotation="annot.txt", excluded="", target="", patients=("p1.txt", "p2.txt"), controls=("c1.txt",),
             out="out", extra=""):
    text = f"::annotation file\n{annotation}\n::excluded area file\n{excluded}\n::target area file\n{target}\n"
    text += "::patient pool\n" + "".join(p + "\n" for p in patients)
    text += "::control pool\n" + "".join(c + "\n" for c in controls)
    text += f"::output directory\n{out}\n" + extra
    return text.encode()


DONE = b"\nCompleted!\n"
NEW_OUT = object()


def row(name, **kw):
    kw["name"] = name
    kw.setdefault("status", 0)
    return kw


def fault(name, message, **kw):
    return row(name, status=1, tail=message, **kw)


# A cutoff answer that --cutoff would refuse is refused and asked again; the end of the input
# without a cutoff ends the run.
NO_CUTOFF = b"ERROR: Standard input ended without an RHS cutoff; give it at the prompt or with --cutoff\n"


def refused(answer):
    return b"\nThe cutoff '" + answer + b"' is refused: give a number of cM of at least 0, such as 2 or 1.5\n"


REVERSED = "".join(annotation_lines()[:40] + annotation_lines()[40:70][::-1] + annotation_lines()[70:]).encode()
NUMBERED = b"".join(b"%d\t1\t%s\t0\trs%d\n" % (i + 1, b"BB" if i % 6 else b"AB", i + 1) for i in range(75))

ROWS = [
    # --- analysis file ---
    fault("analysis: truncated inside the output folder name",
          b"ERROR: Output directory does not exist.\nou: No such file or directory\n",
          analysis=analysis()[:-2]),
    row("analysis: mixed line ends", analysis=analysis().replace(b"\n", b"\r", 3).replace(b"c1.txt\n", b"c1.txt\r\n"),
        has=[b"Control pool:\ta total of 1 subjects\n"]),
    row("analysis: a free-text line of 9,999 characters is read past",
        analysis=long_line(b"notes", 9999, b"x") + b"\n" + analysis()),
    # An over-long line ends the run naming its file and line (it ended the reading there:
    # "'::Control pool' label is not found").
    fault("analysis: a 10,000-character line ends the reading there",
          b"ERROR: Line 10 of analysis.txt is longer than 9,999 characters.\n",
          analysis=analysis().replace(b"::control pool", long_line(b"x", 10000) + b"\n::control pool")),
    row("analysis: a NUL ends a value where it stands", analysis=analysis(patients=("p1.txt\0junk", "p2.txt")),
        has=[b"\tp1.txt\n\tp2.txt\n"]),
    fault("analysis: binary bytes in a path",
          b"ERROR: Cannot open annotation file.\nann\x01\xc3\xbf.txt: No such file or directory\n",
          analysis=analysis(annotation="ann\x01\xff.txt")),
    row("analysis: huge error rate", analysis=analysis(extra="::suspected genotyping error rate\n1e30\n"),
        has=[b"Susected genotyping error rate:\t1000000015047466219876688855040.000\n",
             b"Number of SNPs planned to be removed for subject 1 in PatientPool: 8589934588\n"]),
    row("analysis: overflowing error rate is no number",
        analysis=analysis(extra="::suspected genotyping error rate\n1e999\n"),
        has=[b"Susected genotyping error rate:\t0.000\n"], lacks=[b"planned to be removed"]),
    row("analysis: negative error rate removes nothing",
        analysis=analysis(extra="::suspected genotyping error rate\n-0.5\n"),
        # 70 analysed SNPs, major/minor allele means 0.62/0.38: 4 x int(70 x -0.5 x 0.5288 / 4) = -16.
        has=[b"Susected genotyping error rate:\t-0.500\n",
             b"Number of SNPs planned to be removed for subject 1 in PatientPool: -16\n"
             b"Number of SNPs actually removed: 0\n"]),
    row("analysis: nan as error rate is no number", analysis=analysis(extra="::suspected genotyping error rate\nnan\n"),
        has=[b"Susected genotyping error rate:\t0.000\n"], lacks=[b"planned to be removed"]),
    row("analysis: inf as error rate is no number", analysis=analysis(extra="::suspected genotyping error rate\ninf\n"),
        has=[b"Susected genotyping error rate:\t0.000\n"], lacks=[b"planned to be removed"]),
    row("analysis: paths with spaces", analysis=analysis(annotation="my data/annot 1.txt", patients=("my data/p 1.txt",
                                                                                                  "p2.txt"),
                                                         out="my out/"),
        files={"my data/annot 1.txt": ANNOTATION, "my data/p 1.txt": P1}, dirs=["my out"], out_dir="my out",
        has=[b"Output directory:\tmy out\n", b"File name = my data/p 1.txt\n"]),
    fault("analysis: target area file is a folder", b"ERROR: Cannot open target area file.\nadir: Is a directory\n",
          analysis=analysis(target="adir"), dirs=["adir"]),
    fault("analysis: control file is a folder", b"ERROR: Control file adir is not found.\n",
          analysis=analysis(controls=("adir",)), dirs=["adir"]),
    fault("analysis: unreadable annotation", b"ERROR: Cannot open annotation file.\nannot.txt: Permission denied\n",
          unreadable=["annot.txt"]),
    fault("analysis: unreadable patient file", b"ERROR: Patient file p2.txt is not found.\n", unreadable=["p2.txt"]),
    fault("analysis: unreadable analysis file",
          b"ERROR: Analysis file not found\nUsage: TrevascProg analysisfile\nanalysis.txt: Permission denied\n",
          unreadable=["analysis.txt"]),
    fault("analysis: read-only output folder",
          b"ERROR: Output directory does not exist.\nout: Permission denied\n", readonly_out=True),
    fault("analysis: output folder under a file",
          b"ERROR: Output directory does not exist.\nannot.txt/out: Not a directory\n",
          analysis=analysis(out="annot.txt/out")),
    # --- annotation ---
    row("annotation: truncated mid-line", files={"annot.txt": ANNOTATION[:-9]},
        has=[b"ERROR: Field number error.  The line of SNP 74 has 4 fields instead of five.\n",
             b"Number of SNPs read\t\t75\n  Valid SNPs\t\t74\n"]),
    row("annotation: CR-only line ends", files={"annot.txt": ANNOTATION.replace(b"\n", b"\r")},
        has=[b"Number of SNPs read\t\t75\n  Valid SNPs\t\t75\n"]),
    row("annotation: mixed line ends", files={"annot.txt": ANNOTATION.replace(b"\n", b"\r\n", 10).replace(b"\n", b"\r", 20)},
        has=[b"Number of SNPs read\t\t75\n  Valid SNPs\t\t75\n"]),
    row("annotation: a line of 9,999 characters is read",
        files={"annot.txt": ANNOTATION.replace(b"1\t100000\t0.3\trs1\t0.5\n",
                                               long_line(b"1\t100000\t0.3\trs1\t0.5\t", 9999) + b"\n")},
        has=[b"Number of SNPs read\t\t75\n  Valid SNPs\t\t75\n"]),
    # An over-long line ends the run naming its file and line (the reading stopped there, inside
    # chromosome 2, which became the X slot: 50 SNPs read, one region).
    fault("annotation: a 10,000-character line ends the reading there", b"ERROR: Line 51 of annot.txt is longer than 9,999 characters.\n",
          files={"annot.txt": ANNOTATION.replace(b"\n2\t1600000\t", b"\n" + long_line(b"2\t", 10000) + b"\n2\t1600000\t")}),
    row("annotation: binary bytes and a NUL inside a line",
        files={"annot.txt": ANNOTATION.replace(b"rs5\t", b"rs\x00 5\t").replace(b"rs6\t", b"rs\xff\x01\t")},
        has=[b"ERROR: Field number error.  The line of SNP 4 has 4 fields instead of five.\n",
             b"Valid SNPs\t\t74\n"]),
    row("annotation: negative and huge numbers",
        files={"annot.txt": ANNOTATION.replace(b"1\t250000\t", b"-1\t250000\t").replace(b"\t400000\t", b"\t-400000\t")
               .replace(b"rs4\t1.4", b"rs4\t-1.4").replace(b"\t550000\t0.6", b"\t550000\t1e30")},
        # Position 400000 and frequency 0.6 at 550000 stand on chromosomes 1, 2 and X: 7 lines dropped.
        has=[b"The chromosome number is SNP 1 is -1 and invalid.\n",
             b"The nucleotide position at SNP 1 is -400000 and invalid.\n",
             b"The allele frequency of SNP 1 is 1000000015047466219876688855040.000000\n",
             b"The value is less than zero at SNP 1\n", b"Valid SNPs\t\t68\n"]),
    row("annotation: nan and inf where numbers are expected",
        files={"annot.txt": ANNOTATION.replace(b"\t0.3\trs1\t", b"\tnan\trs1\t").replace(b"rs2\t0.8", b"rs2\tnan")
               .replace(b"rs3\t1.1", b"rs3\tinf").replace(b"\t0.6\trs4\t", b"\tinf\trs4\t")
               .replace(b"1\t700000\t", b"inf\t700000\t").replace(b"1\t850000\t", b"1\tnan\t")},
        has=[b"Valid SNPs\t\t69\n"], lacks=[b"nan\t", b"\tinf"]),
    fault("annotation: an empty rs ID (a 64-bit shift by 64 found by fuzzing)",
          b"ERROR: Can't output\"outQZ_HomozygosityMapping_Summary_PatientPool.txt\"\n"
          b"out/QZ_HomozygosityMapping_Summary_PatientPool.txt: Is a directory\n",
          files={"annot.txt": ANNOTATION.replace(b"\trs7\t", b"\t\t")},
          dirs=["out/QZ_HomozygosityMapping_Summary_PatientPool.txt"], has=[b"Valid SNPs\t\t75\n"]),
    # --- genotyping files ---
    row("genotypes: truncated mid-line", files={"p2.txt": P2[:-3]},
        has=[b"A total of 75 SNP typing data was read for subject 2 in the patient pool.\n"
             b"File name = p2.txt\nNumbers of valid SNPs\t74\n"]),
    row("genotypes: mixed line ends", files={"p1.txt": P1.replace(b"\n", b"\r", 30).replace(b"\n", b"\r\n", 20)},
        has=[b"A total of 75 SNP typing data was read for subject 1 in the patient pool.\n"]),
    row("genotypes: a line of 9,999 characters is read",
        files={"p2.txt": P2.replace(b"rs5\tBB\n", long_line(b"rs5\tBB\t", 9999) + b"\n")},
        has=[b"A total of 75 SNP typing data was read for subject 2 in the patient pool.\n"]),
    # An over-long line ends the run naming its file and line (it ended the file: 4 SNPs read).
    fault("genotypes: a 10,000-character line ends the file there", b"ERROR: Line 5 of p2.txt is longer than 9,999 characters.\n",
          files={"p2.txt": P2.replace(b"rs5\tBB\n", long_line(b"rs5\tBB\t", 10000) + b"\n")}),
    row("genotypes: binary bytes and NULs", files={"c1.txt": C1.replace(b"rs2\t", b"rs\x002\t").replace(b"rs3\t", b"\xff\xfe3\t")
                                                   .replace(b"\tAA\n", b"\tA\x00A\n", 3)},
        has=[b"A total of 75 SNP typing data was read for subject 1 in the control pool.\n"
             b"File name = c1.txt\nNumbers of valid SNPs\t72\n", b"A total of 2 SNPs failed to find dbSNP rs ID\n"]),
    row("genotypes: numbered layout with huge and negative numbers",
        files={"p2.txt": NUMBERED.replace(b"1\t1\tBB", b"99999999999999999999\t-7\tBB", 1)},
        has=[b"A total of 75 SNP typing data was read for subject 2 in the patient pool.\n"]),
    row("genotypes: all no-calls", files={"p2.txt": P2.replace(b"AA", b"NoCall").replace(b"BB", b"--").replace(b"AB", b"00")},
        # No call: the whole chromosome is one RHS, Type A 1 and Type B 0 x inf, printed nan.
        has=[b"Numbers of valid SNPs\t0\n", b"(2)\t2.00\tp2.txt\t20.4\t1.000\t0\t1.000\tnan\n"]),
    row("genotypes: a file name of 255 characters", analysis=analysis(patients=("p1.txt", "p" * 251 + ".txt")),
        files={"p" * 251 + ".txt": P2}, has=[b"(2)\t2.00\t" + b"p" * 251 + b".txt\t"]),
    row("annotation and genotypes: an rs ID of 9,970 characters",
        files={"annot.txt": ANNOTATION.replace(b"\trs12\t", b"\t" + b"r" * 9970 + b"\t"),
               "p1.txt": P1.replace(b"rs12\t", b"r" * 9970 + b"\t"), "p2.txt": P2.replace(b"rs12\t", b"r" * 9970 + b"\t")},
        has=[b"Valid SNPs\t\t75\n", b"A total of 0 SNPs failed to find dbSNP rs ID\n"]),
    row("genotypes: empty file in the middle of the pool", files={"p2.txt": b""},
        has=[b"A total of 0 SNP typing data was read for subject 2 in the patient pool.\n"]),
    row("genotypes: a pool of a single subject", analysis=analysis(patients=("p1.txt",), controls=()),
        has=[b"Patient pool:\ta total of 1 patients\n", b"(1)\t2.00\tp1.txt\t"], stdin=b"2\n1\n\n",
        present=["QZ_001_RHSdata_PatientPool.txt", "QZ_RHSsSharedBy001_st001.txt"], absent=["QZ_002_FoldOverlaps_PatientPool.txt"]),
    # --- excluded area file ---
    row("excluded: empty", analysis=analysis(excluded="excl.txt"), files={"excl.txt": b""},
        has=[b"Ratio is 1.000000\nNumber of regions 2\n"]),
    fault("excluded: truncated mid-line", b"ERROR: The excluded area file is not compatible.\n",
          analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"1 850000 2.8\n1 11500"}),
    row("excluded: CR-only line ends", analysis=analysis(excluded="excl.txt"),
        files={"excl.txt": b"1 850000 2.8\r1 1150000 3.5\r"}, has=[b"Number of regions 3\n"]),
    row("excluded: mixed line ends", analysis=analysis(excluded="excl.txt"),
        files={"excl.txt": b"1 850000 2.8\r\n1 1150000 3.5\r2 100000 0.5\n2 250000 0.8\r\n"}, has=[b"Number of regions 3\n"]),
    row("excluded: a line of 9,999 characters is read", analysis=analysis(excluded="excl.txt"),
        files={"excl.txt": long_line(b"1 850000 2.8 ", 9999, b"z") + b"\n1 1150000 3.5\n"}, has=[b"Number of regions 3\n"]),
    # An over-long line ends the run naming its file and line (it ended the reading: 2 regions).
    fault("excluded: a 10,000-character line ends the reading there", b"ERROR: Line 2 of excl.txt is longer than 9,999 characters.\n", analysis=analysis(excluded="excl.txt"),
          files={"excl.txt": b"1 850000 2.8\n" + long_line(b"1 1150000 3.5 ", 10000, b"z") + b"\n2 100000 0\n2 250000 0\n"}),
    fault("excluded: binary bytes and NULs", b"ERROR: The excluded area file is not compatible.\n",
          analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"1 85\x000000 2.8\n\xff 1150000\n"}),
    fault("excluded: negative position", b"ERROR: The excluded area file is not compatible.\n",
          analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"1 -850000 2.8\n1 1150000 3.5\n"}),
    fault("excluded: huge chromosome number", b"ERROR: The excluded area file is not compatible.\n",
          analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"4294967297 850000 2.8\n1 1150000 3.5\n"}),
    row("excluded: nan and inf in the unused genetic position", analysis=analysis(excluded="excl.txt"),
        files={"excl.txt": b"1 850000 nan\n1 1150000 inf\n"}, has=[b"Number of regions 3\n"]),
    fault("excluded: nan as chromosome", b"ERROR: The excluded area file is not compatible.\n",
          analysis=analysis(excluded="excl.txt"), files={"excl.txt": b"nan 850000 2.8\n1 1150000 3.5\n"}),
    # --- target area file ---
    fault("target: truncated mid-line", b"ERROR: The target area file is not compatible.\n",
          analysis=analysis(target="target.txt"), files={"target.txt": b"1 400000 1.1\n2 22"}),
    row("target: CR-only line ends", analysis=analysis(target="target.txt"),
        files={"target.txt": b"1 400000 1.1\r2 2200000 4.7"}, has=[b"Number of regions 2\n"]),
    row("target: mixed line ends", analysis=analysis(target="target.txt"),
        files={"target.txt": b"1 400000 1.1\r\n1 700000 1.1\r2 400000 1.1\n2 2200000 4.7\r\n"},
        has=[b"Number of regions 2\n"]),
    row("target: a line of 9,999 characters is read", analysis=analysis(target="target.txt"),
        files={"target.txt": b"1 400000 1.1\n" + long_line(b"2 2200000 4.7\t", 9999, b"\t") + b"\n"},
        has=[b"Number of regions 2\n"]),
    # An over-long line ends the run naming its file and line (it ended the reading, which left
    # no region).
    fault("target: a 10,000-character line ends the reading there",
          b"ERROR: Line 2 of target.txt is longer than 9,999 characters.\n",
          analysis=analysis(target="target.txt"),
          files={"target.txt": b"1 400000 1.1\n" + long_line(b"2 2200000 4.7\t", 10000, b"\t") + b"\n"}),
    fault("target: binary bytes", b"ERROR: The target area file is not compatible.\n",
          analysis=analysis(target="target.txt"), files={"target.txt": b"\x01 400000\n\x00\n"}),
    fault("target: huge position", b"ERROR: The target area file is not compatible.\n",
          analysis=analysis(target="target.txt"), files={"target.txt": b"1 400000 1.1\n2 99999999999999999999 4.7\n"}),
    row("target: inf in the unused genetic position", analysis=analysis(target="target.txt"),
        files={"target.txt": b"1 400000 inf\n2 2200000 -inf\n"}, has=[b"Number of regions 2\n"]),
    # --- console answers ---
    # The answers below ran at cutoff 0 (nan, inf, no number, no input) or -3; now they are refused
    # and the end of the input ends the run.
    fault("stdin: empty (no cutoff, the run ends)", NO_CUTOFF, analysis=analysis(controls=()), stdin=b"",
          has=[b"Input RHS cutoff in cM:  " + NO_CUTOFF]),
    row("stdin: truncated answer without line end", analysis=analysis(controls=()), stdin=b"2\n1 2",
        has=[b"Writing out/QZ_RHSsSharedBy002_st001_st002.ps\n"]),
    fault("stdin: CR-only line ends make one line", NO_CUTOFF, analysis=analysis(controls=()), stdin=b"2\r1 2\r\r",
          has=[refused(b"2\\x0D1 2")], lacks=[b"QZ_RHSsSharedBy"]),
    row("stdin: mixed line ends", analysis=analysis(controls=()), stdin=b"2\r\n1 2\r\n\r\n",
        has=[b"Writing out/QZ_RHSsSharedBy002_st001_st002.ps\n"]),
    row("stdin: a cutoff line of 9,999 characters", analysis=analysis(controls=()),
        stdin=long_line(b" 2", 9999) + b"\n\n", has=[b"Cutoff is 2.00 cM\n"]),
    row("stdin: a selection line of 10,000 characters", analysis=analysis(controls=()),
        stdin=b"2\n" + long_line(b"1", 5000) + long_line(b" 2", 5000) + b"\n\n",
        has=[b"Writing out/QZ_RHSsSharedBy002_st001_st002.ps\n"]),
    row("stdin: a selection line of 10,000 digits", analysis=analysis(controls=()),
        stdin=b"2\n" + b"7" * 10000 + b"\n\n", has=[b"\nPatient No. " + b"7" * 10000 + b" out of range\n"]),
    fault("stdin: binary bytes and NULs", NO_CUTOFF, analysis=analysis(controls=()),
          stdin=b"2\x00x\n\x00\xff1\x012\n\n", has=[refused(b"2\\x00x") + b"Input RHS cutoff in cM:  " +
                                                     refused(b"\\x00\xff1\\x012") + b"Input RHS cutoff in cM:  " +
                                                     refused(b"")]),
    fault("stdin: negative cutoff", NO_CUTOFF, analysis=analysis(controls=()), stdin=b"-3\n\n",
          has=[refused(b"-3")], lacks=[b"Cutoff is"]),
    row("stdin: huge cutoff finds no RHS", analysis=analysis(controls=()), stdin=b"1e300\n1 2\n\n",
        has=[b"Cutoff is " + (b"%.2f" % 1e300) + b" cM\n", b"\nNo common regions found.\n"]),
    fault("stdin: nan as cutoff", NO_CUTOFF, analysis=analysis(controls=()), stdin=b"nan\n\n", has=[refused(b"nan")]),
    fault("stdin: inf as cutoff", NO_CUTOFF, analysis=analysis(controls=()), stdin=b"-inf\n\n", has=[refused(b"-inf")]),
    row("stdin: huge and negative patient numbers", analysis=analysis(controls=()),
        # The minus sign is a separator like any other: "-1" chooses patient 1.
        stdin=b"2\n99999999999\n-1\n\n", has=[b"\nPatient No. 99999999999 out of range\n",
                                           b"Writing out/QZ_RHSsSharedBy001_st001.ps\n"]),
    # --- a full output folder (a file size limit, the size signal ignored) ---
    fault("output: the genotype summary cannot be written whole",
          b"ERROR: Can't output\"outQZ_HomozygosityMapping_Summary_PatientPool.txt\"\n"
          b"out/QZ_HomozygosityMapping_Summary_PatientPool.txt: File too large\n", fsize=3000),
    fault("output: a probability figure cannot be written whole",
          b"Cannot open out/Probability_GeneIsInRegionFor_St001.ps\n"
          b"ERROR: out/Probability_GeneIsInRegionFor_St001.ps: File too large\n", fsize=20000),
    fault("output: the graph of errors cannot be written whole",
          b"Can't open out/GraphOfErrors.ps\nERROR: out/GraphOfErrors.ps: File too large\n", prog="pellun",
          fsize=3000),
    # --- pellun ---
    row("pellun: paths with spaces and mixed line ends", prog="pellun",
        analysis=analysis(annotation="my data/annot 1.txt", out="my out").replace(b"\n", b"\r\n", 5),
        files={"my data/annot 1.txt": ANNOTATION}, dirs=["my out"], out_dir="my out",
        has=[b"OutputData100\t5.00\t"], present=["GraphOfErrors.ps"]),
    row("pellun: all no-calls", prog="pellun", files={"p2.txt": P2.replace(b"AA", b"NoCall").replace(b"BB", b"--")
                                                      .replace(b"AB", b"00")},
        has=[b"OutputData01\t0.05\t0.99845\tnan\t0.00000\t0.00001\n"], present=["GraphOfErrors.ps"]),
    row("pellun: a pool of a single subject", prog="pellun", analysis=analysis(patients=("p1.txt",)),
        has=[b"OutputData100\t5.00\t"], present=["GraphOfErrors.ps"]),
    # Chromosome 2 listed backwards: positions and genetic positions both fall.  Every line after
    # its first goes back in position and is refused, so chromosome 2 keeps one SNP (no check
    # caught it: its genetic length was negative and so were the rates; found by fuzzing: the
    # graph's y range once never stopped shrinking).
    row("pellun: an annotation listed backwards", prog="pellun", files={"annot.txt": REVERSED},
        has=[b"SNP 40 and 41: 4450000\t4300000\n",
             b"       2\t     4450000\t     4450000\t           1\t"], present=["GraphOfErrors.ps"]),
    row("trevasc: an annotation listed backwards", files={"annot.txt": REVERSED},
        has=[b"SNP 40 and 41: 4450000\t4300000\n",
             b"       2\t     4450000\t     4450000\t           1\t"]),
    fault("pellun: read-only output folder", b"ERROR: Output directory does not exist.\nout: Permission denied\n",
          prog="pellun",
          readonly_out=True),
    fault("pellun: unreadable genotype file", b"ERROR: Patient file p1.txt is not found.\n", prog="pellun",
          unreadable=["p1.txt"]),
    # An over-long line ends the run naming its file and line (50 SNPs were read and the sweep ran).
    fault("pellun: a 10,000-character annotation line", b"ERROR: Line 51 of annot.txt is longer than 9,999 characters.\n",
          prog="pellun",
          files={"annot.txt": ANNOTATION.replace(b"\n2\t1600000\t", b"\n" + long_line(b"2\t", 10000) + b"\n2\t1600000\t")}),
]


def snapshot(root, skip):
    state = {}
    for d, dirs, files in os.walk(root):
        if os.path.abspath(d) == os.path.abspath(skip):
            dirs[:] = []
            continue
        for name in dirs + files:
            full = os.path.join(d, name)
            rel = os.path.relpath(full, root)
            if os.path.abspath(full) == os.path.abspath(skip):
                continue
            st = os.lstat(full)
            state[rel] = (st.st_mode, st.st_size if not os.path.isdir(full) else 0, st.st_mtime_ns)
    return state


def render(path):
    """Ghostscript's complaint about an EPS file (a page end added), or ''."""
    with open(path, "rb") as f:
        data = f.read() + b"\nshowpage\n"
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", "-"], input=data,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
    text = r.stdout.decode("latin-1")
    return text[:300] if r.returncode != 0 or "Error" in text else ""


def run_row(bin_dir, r, drop):
    base = tempfile.mkdtemp(prefix="trevasc-hard-")
    work = os.path.join(base, "work")
    os.makedirs(work)
    try:
        files = dict(FILES)
        files.update(r.get("files", {}))
        files["analysis.txt"] = r.get("analysis", analysis())
        for name, data in files.items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        out_dir = os.path.join(work, r.get("out_dir", "out"))
        os.makedirs(os.path.join(work, "out"), exist_ok=True)
        for d in r.get("dirs", []):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        prog = os.path.join(bin_dir, r.get("prog", "trevasc"))
        as_user = {}
        if r.get("unreadable") or r.get("readonly_out"):
            if drop is None:
                return None  # root reads and writes it all the same
            # The work folder (and base, its only parent of mode 0700) becomes the user's own.
            drop.give(base)
            prog = drop.program(prog, base)
            as_user = drop.popen_args()
        for name in r.get("unreadable", []):
            os.chmod(os.path.join(work, name), 0)
        if r.get("readonly_out"):
            os.chmod(out_dir, 0o555)
        before = snapshot(base, out_dir)
        out_before = set(os.listdir(out_dir))
        limit = r.get("fsize")

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        try:
            p = subprocess.run([prog, "analysis.txt"], cwd=work, input=r.get("stdin", b"2\n\n"),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT,
                               preexec_fn=limit_file_size if limit else None, **as_user)
        except subprocess.TimeoutExpired:
            return [f"no answer within {TIMEOUT} s"]
        if DUMP:
            sys.stdout.write(b"\n".join(l for l in p.stderr.split(b"\n") if not l.startswith(b"\t0.") and
                                        not l.startswith(b"\t1.")).decode("latin-1"))
        problems = []
        if p.returncode < 0:
            problems.append(f"killed by signal {-p.returncode}")
        elif p.returncode != r["status"]:
            problems.append(f"status {p.returncode}, expected {r['status']}")
        program = os.path.basename(prog)
        problems += summary_problems("pellun" if program.startswith("pellun") else "trevasc", "analysis.txt",
                                     p.returncode, p.stdout, out_dir, r.get("out_dir", "out"))
        err = p.stderr
        tail = r.get("tail", DONE)
        if not err.endswith(tail):
            problems.append("stderr ends with:\n" + err[-400:].decode("latin-1") + "\n--- expected end:\n" +
                            tail.decode("latin-1"))
        for text in r.get("has", []):
            if text not in err:
                problems.append("stderr lacks: " + text[:300].decode("latin-1"))
        for text in r.get("lacks", []):
            if text in err:
                problems.append("stderr holds: " + text.decode("latin-1"))
        for d in [out_dir]:
            os.chmod(d, 0o755)
        after = snapshot(base, out_dir)
        if after != before:
            changed = sorted(set(after) ^ set(before) | {k for k in after if k in before and after[k] != before[k]})
            problems.append(f"files changed outside the output folder: {changed}")
        now = set(os.listdir(out_dir))
        if r["status"] == 0:
            left = [n for n in now if n.startswith("tempFile") or "_chr" in n or n == "____temp____"]
            if left:
                problems.append(f"left in the output folder: {sorted(left)}")
        elif r.get("tail") and not r.get("present") and not limit:
            new = sorted(now - out_before)
            if new and not r.get("dirs"):
                problems.append(f"files written before the fault: {new}")
        if r["status"] == 0 and shutil.which("gs"):
            for name in sorted(now):
                if name.endswith(".ps"):
                    problem = render(os.path.join(out_dir, name))
                    if problem:
                        problems.append(f"{name} does not render: {problem}")
        for name in r.get("present", []):
            if name not in now:
                problems.append(f"{name} not written")
        for name in r.get("absent", []):
            if name in now:
                problems.append(f"{name} written")
        return problems
    finally:
        for d, dirs, _ in os.walk(base):
            for x in dirs:
                try:
                    os.chmod(os.path.join(d, x), 0o755)
                except OSError:
                    pass
        shutil.rmtree(base, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("-k", help="run only the rows whose name contains this text")
    ap.add_argument("--dump", action="store_true", help="print each run's standard error")
    args = ap.parse_args()
    global DUMP
    DUMP = args.dump
    bin_dir = os.path.abspath(args.bin_dir)
    failed = skipped = passed = 0
    drop = unprivileged()
    print("unreadable files and read-only folders: run as " +
          (str(drop) if drop else "root (no user 'nobody' to drop to)"))
    for r in ROWS:
        if args.k and args.k not in r["name"]:
            continue
        problems = run_row(bin_dir, r, drop)
        if problems is None:
            skipped += 1
            print(f"SKIP: {r['name']}: running as root without a user to drop to; root reads unreadable files "
                  f"and writes read-only folders")
        elif problems:
            failed += 1
            print(f"FAIL: {r['name']}")
            for x in problems:
                print("   ", x)
        else:
            passed += 1
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
