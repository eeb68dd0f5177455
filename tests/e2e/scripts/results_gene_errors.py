#!/usr/bin/env python3
"""A gene table that cannot be read, or has a bad line, ends the run before anything is written.

Each row names the gene table of the analysis file (`::gene table`) and the message that must
end standard error: status 1, and the output folder stays empty (no result, no journal).
"""
import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")

GOOD_BED = b"chr7\t117287119\t117715971\tCFTR\n"
ROWS = [
    # (what, gene table file name, its bytes or None (absent) or "dir", expected last line)
    ("absent file", "none.bed", None, "ERROR: Cannot read the gene table none.bed\n"),
    ("a folder", "genes.d", "dir", "ERROR: Cannot read the gene table genes.d\n"),
    ("BED line without a name", "genes.bed", b"# genes\n" + GOOD_BED + b"chr7\t1\t2\n",
     "ERROR: Gene table genes.bed, line 3: a BED line needs four fields: chromosome, start, end, name\n"),
    ("BED end before start", "genes.bed", GOOD_BED + b"chr7\t200\t100\tX\n",
     "ERROR: Gene table genes.bed, line 2: start and end must be whole numbers with 0 <= start <= end\n"),
    ("gzipped GTF with a short line", "genes.gtf.gz",
     gzip.compress(b'7\tsrc\tgene\t10\t20\t.\t+\t.\tgene_id "A";\n7\tsrc\tgene\t10\n'),
     "ERROR: Gene table genes.gtf.gz, line 2: a GFF3/GTF line needs nine tab-separated fields\n"),
    ("truncated gzip", "genes.bed.gz", gzip.compress(GOOD_BED * 2000)[:200],
     None),  # the message names the file; the line depends on where the stream breaks
    ("neither layout", "genes.txt", b"CFTR on chromosome 7\n",
     "ERROR: Gene table genes.txt, line 1: neither a BED line (chromosome, start, end, name) nor a "
     "GFF3/GTF line (nine tab-separated fields)\n"),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    trevasc = os.path.abspath(os.path.join(args.bin_dir, "trevasc"))
    fails = 0
    for what, name, content, message in ROWS:
        work = tempfile.mkdtemp(prefix="trevasc-genes-")
        try:
            shutil.copy(os.path.join(DATA, "regions", "ann.txt"), work)
            shutil.copytree(os.path.join(DATA, "regions", "genotypes"), os.path.join(work, "genotypes"))
            os.makedirs(os.path.join(work, "out"))
            if content == "dir":
                os.makedirs(os.path.join(work, name))
            elif content is not None:
                with open(os.path.join(work, name), "wb") as f:
                    f.write(content)
            with open(os.path.join(work, "analysis.txt"), "w") as f:
                f.write("::annotation file\nann.txt\n::excluded area file\n::patient pool\ngenotypes/P1.txt\n"
                        "genotypes/P2.txt\n::control pool\ngenotypes/C1.txt\n::output directory\nout\n"
                        f"::gene table\n{name}\n")
            r = subprocess.run([trevasc, "analysis.txt"], cwd=work, input=b"0.5\n", stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
            last = r.stderr.decode("latin-1").splitlines(keepends=True)[-1:] or [""]
            problems = []
            if r.returncode != 1:
                problems.append(f"status {r.returncode}")
            if message is not None and last[0] != message:
                problems.append(f"last line {last[0]!r}, expected {message!r}")
            if message is None and not (last[0].startswith(f"ERROR: Gene table {name}, line ") and last[0].endswith(
                    ": the file cannot be read on from here (damaged or cut short)\n")):
                problems.append(f"last line {last[0]!r}")
            left = sorted(os.listdir(os.path.join(work, "out")))
            if left:
                problems.append(f"output folder holds {left}")
            if problems:
                fails += 1
                print(f"FAIL: {what}: " + "; ".join(problems))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if fails:
        print(f"{fails} of {len(ROWS)} rows failed")
        return 1
    print(f"OK: {len(ROWS)} bad gene tables, each a clear error and nothing written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
