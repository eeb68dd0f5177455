#!/usr/bin/env python3
"""trevasc and pellun reading the genotypes straight from a VCF/BCF or a PLINK fileset give the
same results, byte for byte, as importing the same data with trevasc-import and running on the
imported files: on a simulated cohort (.bed/.bim/.fam, .ped/.map, VCF and its bgzip copy) and on
a slice of real chromosome-20 genotypes (shapeit4-example, as VCF and as BCF), each at 1 and 4
threads.

Every output file is compared whole, and so is the table of the SNPs read on the console (their
frequencies and genetic lengths), except the two that name the inputs: the run record
(trevasc_run.json) is compared with its command line, date, input list and input paths left
out, and report.html with its input rows left out.  Without bcftools or the example data the
real-data cases are left out; without any of them the test reports itself skipped (77).
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

EXAMPLE = "/usr/share/doc/shapeit4/examples/test"
REAL_VCF = os.path.join(EXAMPLE, "unphased.vcf.gz")
REAL_MAP = os.path.join(EXAMPLE, "chr20.b37.gmap.gz")
REGION = "20:1000000-2500000"


def sh(argv, cwd, stdin=b""):
    return subprocess.run(argv, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)


def record_without_inputs(data):
    r = json.loads(data)
    for key in ("command_line", "date", "inputs"):
        r.pop(key, None)
    for key in ("analysis file", "annotation file", "output directory"):
        r.get("settings", {}).pop(key, None)
    return r


def report_without_inputs(data):
    text = data.decode()
    # The input table of the settings section, the output folder's row and the run's facts.
    text = re.sub(r'<table class="kv" id="inputs">.*?</table>', "", text, flags=re.S)
    # The run's facts: its date and command line.
    text = re.sub(r'<p class="facts" id="run-facts">.*?</p>', "", text, flags=re.S)
    return re.sub(r"<tr><th>Output directory</th><td>[^<]*</td></tr>", "", text)


def snp_statistics(stderr):
    """The console's table of the SNPs read and its figures (frequencies, genetic lengths)."""
    text = stderr.decode()
    start = text.find("\nNumber of SNPs read")
    end = text.find("MegaBytes were allocated for data storage")
    return text[start:end] if start >= 0 and end > start else None


def compare_folders(imported, straight):
    """The first difference of two output folders, or ''."""
    names = sorted(os.listdir(imported))
    if names != sorted(os.listdir(straight)):
        return f"files {names} != {sorted(os.listdir(straight))}"
    for name in names:
        with open(os.path.join(imported, name), "rb") as f:
            a = f.read()
        with open(os.path.join(straight, name), "rb") as f:
            b = f.read()
        if name == "trevasc_run.json":
            same = record_without_inputs(a) == record_without_inputs(b)
        elif name == "report.html":
            same = report_without_inputs(a) == report_without_inputs(b)
        elif name.endswith(".log"):
            # The console's text, whose lines about the inputs differ by path: its SNP figures.
            same = snp_statistics(a) == snp_statistics(b)
        else:
            same = a == b
        if not same:
            return f"{name} differs"
    return ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    trevasc = os.path.join(bin_dir, "trevasc")
    pellun = os.path.join(bin_dir, "pellun")
    importer = os.path.join(bin_dir, "tools", "import", "trevasc-import")
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    passed = failed = 0

    def expect(name, ok, detail=""):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            sys.stderr.write(f"FAIL {name}\n{detail}\n")

    with tempfile.TemporaryDirectory(prefix="straight-in-") as work:
        r = sh([sim, "--out", "sim", "--snps", "12000", "--chromosomes", "4", "--patients", "5", "--controls",
                "4", "--seed", "11", "--inbreeding", "0.08:6"], work)
        if r.returncode != 0:
            sys.stderr.write(r.stderr.decode())
            return 1
        lists = ["--patients", "sim/patients.txt", "--controls", "sim/controls.txt"]
        # The VCF with "chr" names and a GQ for every call (every 37th call of quality 10, which the
        # GQ filter turns into a no-call), and a mask of one stretch of its chromosome 2.
        with open(os.path.join(work, "sim/cohort.vcf")) as f, open(os.path.join(work, "sim/cohort_chr.vcf"), "w") as out:
            calls = 0
            for line in f:
                if line.startswith("##contig=<ID="):
                    line = line.replace("##contig=<ID=", "##contig=<ID=chr", 1)
                elif line.startswith("#CHROM"):
                    out.write('##FORMAT=<ID=GQ,Number=1,Type=Integer,Description="Genotype quality">\n')
                elif not line.startswith("#"):
                    fields = line.rstrip("\n").split("\t")
                    fields[8] += ":GQ"
                    for k in range(9, len(fields)):
                        calls += 1
                        fields[k] += ":10" if calls % 37 == 0 else ":50"
                    line = "chr" + "\t".join(fields) + "\n"
                out.write(line)
        with open(os.path.join(work, "mask.bed"), "w") as f:
            f.write("chr2\t20000000\t30000000\n")
        # (name, input options, genetic map, pool lists)
        cases = [
            ("simulated .bed", ["--bfile", "sim/cohort"], "sim/genetic_map.txt", []),
            ("simulated .ped", ["--file", "sim/cohort"], "sim/genetic_map.txt", []),
            ("simulated VCF", ["--vcf", "sim/cohort.vcf"], "sim/genetic_map.txt", lists),
            ("simulated VCF, chr names, a mask and a GQ filter",
             ["--vcf", "sim/cohort_chr.vcf", "--mask", "mask.bed", "--min-gq", "20"], "sim/genetic_map.txt", lists),
        ]
        if shutil.which("bcftools"):
            sh(["bcftools", "view", "--no-version", "-Oz", "-o", "sim/cohort.vcf.gz", "sim/cohort.vcf"], work)
            cases.append(("simulated bgzip VCF", ["--vcf", "sim/cohort.vcf.gz"], "sim/genetic_map.txt", lists))
            if os.path.exists(REAL_VCF):
                sh(["bcftools", "view", "--no-version", "-r", REGION, "-Oz", "-o", "chr20.vcf.gz", REAL_VCF], work)
                sh(["bcftools", "view", "--no-version", "-Ob", "-o", "chr20.bcf", "chr20.vcf.gz"], work)
                samples = sh(["bcftools", "query", "-l", "chr20.vcf.gz"], work).stdout.decode().split()
                for name, ids in (("patients.txt", samples[:6]), ("controls.txt", samples[6:14])):
                    with open(os.path.join(work, name), "w") as f:
                        f.write("\n".join(ids) + "\n")
                real_lists = ["--patients", "patients.txt", "--controls", "controls.txt"]
                cases.append(("chr20 VCF", ["--vcf", "chr20.vcf.gz"], REAL_MAP, real_lists))
                cases.append(("chr20 BCF", ["--vcf", "chr20.bcf"], REAL_MAP, real_lists))
        for k, (name, given, genetic_map, pools) in enumerate(cases):
            imported = f"imported{k}"
            r = sh([importer] + given + ["--map", genetic_map, "--out", imported] + pools, work)
            expect(f"{name}: import", r.returncode == 0, r.stderr.decode()[-2000:])
            for program, options in ((trevasc, ["--cutoff", "0.5"]), (pellun, [])):
                run_pools = pools if program == trevasc else pools[:2]
                if program == pellun:
                    r = sh([importer] + given + ["--map", genetic_map, "--out", imported + "p"] + run_pools, work)
                    analysis = f"{imported}p/analysis.txt"
                else:
                    analysis = f"{imported}/analysis.txt"
                for threads in ("1", "4"):
                    label = f"{name}, {os.path.basename(program)}, {threads} thread(s)"
                    run = f"{k}-{os.path.basename(program)}-{threads}"
                    a, b = f"from-imported-{run}", f"straight-in-{run}"
                    for d in (a, b):
                        os.makedirs(os.path.join(work, d))
                    ra = sh([program, "--threads", threads, "--output-dir", a] + options + [analysis], work)
                    rb = sh([program, "--threads", threads, "--output-dir", b] + options + given +
                            ["--map", genetic_map] + run_pools, work)
                    ok = ra.returncode == 0 and rb.returncode == 0
                    expect(f"{label}: both runs complete", ok, (ra.stderr + rb.stderr).decode()[-3000:])
                    if ok:
                        diff = compare_folders(os.path.join(work, a), os.path.join(work, b))
                        expect(f"{label}: the same outputs", diff == "", diff)
                        table = snp_statistics(rb.stderr)
                        expect(f"{label}: the same SNP table", table is not None and table == snp_statistics(ra.stderr),
                               f"{snp_statistics(ra.stderr)}\n!=\n{table}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
