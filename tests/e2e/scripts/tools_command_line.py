#!/usr/bin/env python3
"""trevasc-import and trevasc-sim: the command-line conventions, end to end.

One table of cases per tool, each a command line, the exit status and the exact standard error:
unknown options, missing and bad values, stray arguments and `--`, missing required options.
Every fault is one line on standard error, status 1, nothing on standard output and nothing
written.  `-h`/`--help` print usage and every option on standard output with status 0, byte for
byte the texts in tests/data/cli (checked by hand), `--version` the version and the build.  Two
spellings of one command line (`--name=VALUE` for `--name VALUE`, an option given twice, the last
value counting) write the same files.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

IMPORT_SEE = "; see 'trevasc-import --help'\n"
SIM_SEE = "; see 'trevasc-sim --help'\n"
INPUTS = ["--vcf", "in.vcf", "--map", "map.txt", "--out", "o"]
LAYOUTS = "pos-chr-cM, pos-rate-cM, chr-pos-rate-cM, plink-map or plink-bim"

IMPORT_CASES = [
    # (arguments, expected standard error)
    ([], "ERROR: Give one input: --vcf FILE, --bfile PREFIX or --file PREFIX" + IMPORT_SEE),
    (["--vcf", "a", "--bfile", "b", "--map", "m", "--out", "o"],
     "ERROR: Give one input: --vcf FILE, --bfile PREFIX or --file PREFIX" + IMPORT_SEE),
    (["--vcf", "in.vcf", "--out", "o"], "ERROR: --map MAP is required" + IMPORT_SEE),
    (["--vcf", "in.vcf", "--map", "map.txt"], "ERROR: --out DIR is required" + IMPORT_SEE),
    (INPUTS + ["--frobnicate"], "ERROR: Unknown option '--frobnicate'" + IMPORT_SEE),
    (["--frobnicate=3"] + INPUTS, "ERROR: Unknown option '--frobnicate=3'" + IMPORT_SEE),
    (["-x"], "ERROR: Unknown option '-x'" + IMPORT_SEE),
    (INPUTS + ["--map"], "ERROR: Option '--map' needs a value" + IMPORT_SEE),
    (["--map=", "--vcf", "in.vcf"], "ERROR: Option '--map' needs a value" + IMPORT_SEE),
    (["--patients", ""] + INPUTS, "ERROR: Option '--patients' needs a value" + IMPORT_SEE),
    (INPUTS + ["--keep-indels=yes"], "ERROR: Option '--keep-indels' takes no value" + IMPORT_SEE),
    (["--help=1"], "ERROR: Option '--help' takes no value" + IMPORT_SEE),
    (INPUTS + ["extra"], "ERROR: Unexpected argument 'extra'" + IMPORT_SEE),
    (["--"] + INPUTS, "ERROR: Unexpected argument '--vcf'" + IMPORT_SEE),
    (INPUTS + ["--map-layout", "csv"], f"ERROR: --map-layout 'csv' is not a layout: {LAYOUTS}\n"),
    (INPUTS + ["--error-rate", "1"], "ERROR: --error-rate '1' is not a number from 0 up to below 1\n"),
    (INPUTS + ["--error-rate=-0.01"], "ERROR: --error-rate '-0.01' is not a number from 0 up to below 1\n"),
    (INPUTS + ["--error-rate", "0.01x"], "ERROR: --error-rate '0.01x' is not a number from 0 up to below 1\n"),
    (INPUTS + ["--error-rate", "nan"], "ERROR: --error-rate 'nan' is not a number from 0 up to below 1\n"),
    # The value is checked before any file is opened: in.vcf and map.txt do not exist.
    (INPUTS + ["--error-rate", "inf"], "ERROR: --error-rate 'inf' is not a number from 0 up to below 1\n"),
    (["-"], "ERROR: Unexpected argument '-'" + IMPORT_SEE),
    (["--=x"], "ERROR: Unknown option '--=x'" + IMPORT_SEE),
    (["-h=1"], "ERROR: Unknown option '-h=1'" + IMPORT_SEE),
    (["--version="], "ERROR: Option '--version' takes no value" + IMPORT_SEE),
    (["--", "--help"], "ERROR: Unexpected argument '--help'" + IMPORT_SEE),
    (["--bogus", "--help"], "ERROR: Unknown option '--bogus'" + IMPORT_SEE),
    # The values are checked after every argument is read, the layout first.
    (INPUTS + ["--map-layout", "csv", "--bogus"], "ERROR: Unknown option '--bogus'" + IMPORT_SEE),
    (INPUTS + ["--error-rate", "0.5x", "--map-layout", "csv"], f"ERROR: --map-layout 'csv' is not a layout: {LAYOUTS}\n"),
    # The last value counts; an empty one is a missing one.
    (["--map-layout", "csv", "--map-layout", "pos-chr-cM", "--vcf", "in.vcf", "--map", "m"],
     "ERROR: --out DIR is required" + IMPORT_SEE),
    (["--out", "o", "--out=", "--vcf", "in.vcf", "--map", "m"], "ERROR: Option '--out' needs a value" + IMPORT_SEE),
    (INPUTS + ["--error-rate="], "ERROR: Option '--error-rate' needs a value" + IMPORT_SEE),
    (["--reserve-x", "--keep-indels", "--vcf=in.vcf", "--map=m"], "ERROR: --out DIR is required" + IMPORT_SEE),
    # The value is the next argument, whatever it looks like.
    (["--out", "--vcf", "in.vcf"], "ERROR: Unexpected argument 'in.vcf'" + IMPORT_SEE),
]

SIM_CASES = [
    ([], "trevasc-sim: --out DIR is required" + SIM_SEE),
    (["--out", "d", "--bogus"], "trevasc-sim: unknown option '--bogus'" + SIM_SEE),
    (["--bogus=1", "--out", "d"], "trevasc-sim: unknown option '--bogus=1'" + SIM_SEE),
    (["--out"], "trevasc-sim: option '--out' needs a value" + SIM_SEE),
    (["--out", "d", "--genetic-map="], "trevasc-sim: option '--genetic-map' needs a value" + SIM_SEE),
    (["--out", "d", "--no-large-gap=1"], "trevasc-sim: option '--no-large-gap' takes no value" + SIM_SEE),
    (["--version=2"], "trevasc-sim: option '--version' takes no value" + SIM_SEE),
    (["--out", "d", "stray"], "trevasc-sim: unexpected argument 'stray'" + SIM_SEE),
    (["--", "--out", "d"], "trevasc-sim: unexpected argument '--out'" + SIM_SEE),
    (["--out", "d", "--snps", "abc"], "trevasc-sim: option --snps: 'abc' is not a whole number\n"),
    (["--out", "d", "--snps", "2"], "trevasc-sim: option --snps: '2' must be at least 4\n"),
    (["--out", "d", "--chr-lengths", "30,0"], "trevasc-sim: option --chr-lengths: '0' must be above 0\n"),
    (["--out", "d", "--x-length=abc"], "trevasc-sim: option --x-length: 'abc' is not a number\n"),
    (["--out", "d", "--maf-min", "0.6"], "trevasc-sim: option --maf-min: '0.6' must be between 0 and 0.5\n"),
    (["--out", "d", "--error-rate", "1.5"],
     "trevasc-sim: option --error-rate: '1.5' must be at least 0 and below 1\n"),
    (["--out", "d", "--inbreeding", "cousins"], "trevasc-sim: option --inbreeding: unknown model 'cousins'\n"),
    (["--out", "d", "--formats", "trevasc,csv"], "trevasc-sim: option --formats: unknown format 'csv'\n"),
    (["-"], "trevasc-sim: unexpected argument '-'" + SIM_SEE),
    (["--=1"], "trevasc-sim: unknown option '--=1'" + SIM_SEE),
    (["-h=1"], "trevasc-sim: unknown option '-h=1'" + SIM_SEE),
    (["--help="], "trevasc-sim: option '--help' takes no value" + SIM_SEE),
    (["--out", "d", "--absolute-paths="], "trevasc-sim: option '--absolute-paths' takes no value" + SIM_SEE),
    (["--", "--help"], "trevasc-sim: unexpected argument '--help'" + SIM_SEE),
    (["--bogus", "--help"], "trevasc-sim: unknown option '--bogus'" + SIM_SEE),
    (["--out", "d", "--genetic-map"], "trevasc-sim: option '--genetic-map' needs a value" + SIM_SEE),
    # Each value is checked as it is read: the first faulty argument decides.
    (["--snps", "abc", "--bogus"], "trevasc-sim: option --snps: 'abc' is not a whole number\n"),
    (["--out", "d", "--snps="], "trevasc-sim: option --snps: '' is not a whole number\n"),
    (["--out", "d", "--snps", "--seed"], "trevasc-sim: option --snps: '--seed' is not a whole number\n"),
    (["--out", "d", "--snps", "99999999999999999999"],
     "trevasc-sim: option --snps: '99999999999999999999' is not a whole number\n"),
    (["--out", "d", "--chr-lengths", "10,,5"], "trevasc-sim: option --chr-lengths: '' is not a number\n"),
    (["--out", "d", "--x-length", "inf"], "trevasc-sim: option --x-length: 'inf' is not a number\n"),
    (["--out", "d", "--seed", "-1"], "trevasc-sim: option --seed: '-1' must be at least 0\n"),
    (["--out", "d", "--patients", "0"], "trevasc-sim: option --patients: '0' must be at least 1\n"),
    (["--out", "d", "--control-inbreeding="], "trevasc-sim: option --control-inbreeding: unknown model ''\n"),
    (["--out", "d", "--formats", "bed", "--formats", "csv"], "trevasc-sim: option --formats: unknown format 'csv'\n"),
    # An empty --out is taken, and the last value counts.
    (["--out=", "--snps", "10"], "trevasc-sim: --out DIR is required" + SIM_SEE),
    (["--out", "d", "--out="], "trevasc-sim: --out DIR is required" + SIM_SEE),
    (["--out", "d", "--chromosomes", "3", "--chr-lengths", "10,20"],
     "trevasc-sim: --chromosomes 3 does not match the 2 lengths of --chr-lengths\n"),
]

# Pairs of command lines that mean the same: both write the same files.  The importer reads the
# simulator's cohort written by the first line of SIM_SAME.
SIM_SAME = (["--out", "c", "--snps", "2000", "--chromosomes", "2", "--patients", "3", "--controls", "2", "--seed", "7",
             "--formats", "trevasc,vcf"],
            ["--seed=3", "--snps=500", "--out=c", "--chromosomes", "2", "--patients=3", "--controls", "2",
             "--formats", "bed", "--seed", "7", "--snps", "2000", "--formats=trevasc,vcf", "--"])
IMPORT_SAME = (["--vcf", "cohort/cohort.vcf", "--map", "cohort/map", "--patients", "cohort/patients.txt",
                "--controls", "cohort/controls.txt", "--out", "o", "--keep-indels"],
               ["--keep-indels", "--map=cohort/none", "--vcf=cohort/cohort.vcf", "--patients=cohort/patients.txt",
                "--controls", "cohort/controls.txt", "--out=o", "--map", "cohort/map", "--"])
HELP_FILES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "data", "cli")

# Every option each tool takes: --help must describe them all.
IMPORT_OPTIONS = ["--vcf", "--bfile", "--file", "--map", "--map-layout", "--out", "--error-rate", "--reserve-x",
                  "--patients", "--controls", "--freq-from", "--keep-indels", "--mask", "--min-gq", "--min-dp",
                  "--allele-balance", "-h, --help", "--version"]
SIM_OPTIONS = ["--out", "--snps", "--chromosomes", "--chr-lengths", "--x-length", "--cm-per-mb", "--genetic-map",
               "--maf-min", "--patients", "--controls", "--seed", "--inbreeding", "--control-inbreeding",
               "--locus-chr", "--locus-pos", "--locus-side-cm", "--error-rate", "--nocall-rate",
               "--screening-rate", "--no-large-gap", "--absolute-paths", "--formats", "-h, --help", "--version"]


def project_version():
    """The version the build defines, as CMakeLists.txt states it; None when it states none."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    with open(os.path.join(root, "CMakeLists.txt")) as f:
        m = re.search(r"project\(\s*trevasc\s+VERSION\s+([0-9.]+)", f.read())
    return m.group(1) if m else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    tools = {"trevasc-import": os.path.join(bin_dir, "tools", "import", "trevasc-import"),
             "trevasc-sim": os.path.join(bin_dir, "tools", "sim", "trevasc-sim")}
    passed = failed = 0

    def expect(name, ok, detail):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            sys.stderr.write(f"FAIL {name}\n{detail}\n")

    for tool, cases in (("trevasc-import", IMPORT_CASES), ("trevasc-sim", SIM_CASES)):
        for argv, want in cases:
            with tempfile.TemporaryDirectory(prefix="tools-cli-") as work:
                r = subprocess.run([tools[tool]] + argv, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   timeout=60)
                err = r.stderr.decode()
                expect(f"{tool} {argv}", r.returncode == 1 and err == want and r.stdout == b"" and
                       os.listdir(work) == [],
                       f"status {r.returncode}, files {os.listdir(work)}\n--- expected\n{want}--- actual\n{err}"
                       f"--- stdout\n{r.stdout.decode()}")

    version = project_version()
    for tool, options in (("trevasc-import", IMPORT_OPTIONS), ("trevasc-sim", SIM_OPTIONS)):
        for flag in ("--help", "-h"):
            r = subprocess.run([tools[tool], flag], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            out = r.stdout.decode()
            missing = [o for o in options if not re.search(r"(^|\n) *" + re.escape(o) + r"\b", out)]
            expect(f"{tool} {flag}", r.returncode == 0 and r.stderr == b"" and
                   out.startswith(f"Usage: {tool} ") and not missing,
                   f"status {r.returncode}, options not described: {missing}\n{out}")
            with open(os.path.join(HELP_FILES, f"{tool}_help.txt"), "rb") as f:
                want = f.read()
            expect(f"{tool} {flag}: the help text", r.stdout == want,
                   f"--- expected\n{want.decode()}--- actual\n{out}")
        # Help wins over the rest of the command line, as long as nothing before it is wrong.
        r = subprocess.run([tools[tool], "--out", "x", "--help", "--bogus"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        expect(f"{tool} --out x --help --bogus", r.returncode == 0 and r.stdout.startswith(b"Usage: "),
               f"status {r.returncode}")
        r = subprocess.run([tools[tool], "--version"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out = r.stdout.decode()
        want = re.escape(version) if version else r"\S+"
        expect(f"{tool} --version", r.returncode == 0 and r.stderr == b"" and
               re.fullmatch(re.escape(tool) + " " + want + r"\nbuild: [^\n]+\n", out) is not None,
               f"status {r.returncode}\n{out}")

    def files(root):
        found = {}
        for d, _, names in os.walk(root):
            for n in names:
                with open(os.path.join(d, n), "rb") as f:
                    found[os.path.relpath(os.path.join(d, n), root)] = f.read()
        return found

    written = []
    for tool, pair in (("trevasc-sim", SIM_SAME), ("trevasc-import", IMPORT_SAME)):
        outputs = []
        for argv in pair:
            work = tempfile.mkdtemp(prefix="tools-cli-same-")
            written.append(work)
            if tool == "trevasc-import":
                subprocess.run([tools["trevasc-sim"]] + SIM_SAME[0][:1] + ["cohort"] + SIM_SAME[0][2:], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
            r = subprocess.run([tools[tool]] + argv, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=120)
            outputs.append((r.returncode, r.stdout, r.stderr, files(os.path.join(work, "c" if tool == "trevasc-sim"
                                                                                 else "o"))))
        (s1, o1, e1, f1), (s2, o2, e2, f2) = outputs
        differ = sorted(n for n in set(f1) | set(f2) if f1.get(n) != f2.get(n))
        expect(f"{tool}: two spellings of one command line", s1 == 0 and s2 == 0 and o1 == o2 and e1 == e2 and
               f1 and not differ, f"status {s1} and {s2}, files that differ: {differ[:5]}\n{e1.decode()}{e2.decode()}")
    for work in written:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
