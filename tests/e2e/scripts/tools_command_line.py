#!/usr/bin/env python3
"""trevasc-import and trevasc-sim: the command-line conventions, end to end.

One table of cases per tool, each a command line, the exit status and the exact standard error:
unknown options, missing and bad values, stray arguments and `--`, missing required options.
Every fault is one line on standard error, status 1, nothing on standard output and nothing
written.  `-h`/`--help` print usage and every option on standard output with status 0,
`--version` the version and the build.
"""
import argparse
import os
import re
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
]

# Every option each tool takes: --help must describe them all.
IMPORT_OPTIONS = ["--vcf", "--bfile", "--file", "--map", "--map-layout", "--out", "--error-rate", "--reserve-x",
                  "--patients", "--controls", "--freq-from", "--keep-indels", "-h, --help", "--version"]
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
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
