#!/usr/bin/env python3
"""cmake --install into a temporary prefix gives working programs in PREFIX/bin.

  * every program of the build is installed into PREFIX/bin, and nothing that was not built;
  * each installed program prints the same --version as the built one;
  * the installed trevasc, pellun and trevasc-import pass end-to-end cases of the suite (the same
    expected files, byte for byte), run from outside the source and build folders;
  * the installed trevasc-sim writes the same cohort as the one in the build folder.
"""
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(os.path.dirname(HERE), "cases")

# Program name, where the build puts it, and an end-to-end case it must pass when installed.
PROGRAMS = [
    ("trevasc", ".", "fold_patients_controls"),
    ("pellun", ".", "pellun_table"),
    ("trevasc-import", "tools/import", "import_vcf"),
    ("trevasc-sim", "tools/sim", None),
]

FAILS = []


def check(condition, message):
    if not condition:
        FAILS.append(message)
        print("FAIL:", message)


def cmake_command(bin_dir):
    """The cmake that configured the build (from its cache)."""
    with open(os.path.join(bin_dir, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_COMMAND:"):
                return line.split("=", 1)[1].strip()
    return "cmake"


def same_tree(a, b):
    """Relative paths whose content differs or that exist on one side only."""
    def files(root):
        return {os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs}
    fa, fb = files(a), files(b)
    differ = sorted(fa ^ fb)
    differ += sorted(p for p in fa & fb if not filecmp.cmp(os.path.join(a, p), os.path.join(b, p), shallow=False))
    return differ


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)

    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "prefix")
        r = subprocess.run([cmake_command(bin_dir), "--install", bin_dir, "--prefix", prefix],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if r.returncode != 0:
            print(r.stdout.decode("utf-8", "replace"))
            print("FAIL: cmake --install ended with status", r.returncode)
            return 1
        installed_bin = os.path.join(prefix, "bin")
        installed = sorted(os.listdir(installed_bin))
        built = sorted(name for name, sub, _ in PROGRAMS if os.path.exists(os.path.join(bin_dir, sub, name)))
        check(installed == built, f"installed {installed}, built {built}")

        for name, sub, _ in PROGRAMS:
            if name not in installed:
                continue
            versions = [subprocess.run([path, "--version"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                        for path in (os.path.join(installed_bin, name), os.path.join(bin_dir, sub, name))]
            check(versions[0].returncode == 0 and versions[0].stdout != b"" and
                  versions[0].stdout == versions[1].stdout,
                  f"{name} --version: installed {versions[0].stdout!r}, built {versions[1].stdout!r}")

        for name, _, case in PROGRAMS:
            if case is None or name not in installed:
                continue
            r = subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), "run_case.py"),
                                "--bin-dir", installed_bin, os.path.join(CASES, case)],
                               cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            check(r.returncode == 0,
                  f"installed {name} fails case {case}:\n" + r.stdout.decode("utf-8", "replace")[-3000:])

        if "trevasc-sim" in installed:
            sim_args = ["--snps", "1500", "--chr-lengths", "60,40", "--patients", "3", "--controls", "2",
                        "--seed", "5"]
            outs = []
            for label, binary in (("installed", os.path.join(installed_bin, "trevasc-sim")),
                                  ("built", os.path.join(bin_dir, "tools", "sim", "trevasc-sim"))):
                out = os.path.join(tmp, "sim-" + label)
                r = subprocess.run([binary, "--out", out] + sim_args, cwd=tmp,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                check(r.returncode == 0, f"{label} trevasc-sim: status {r.returncode}: {r.stderr.decode()[-500:]}")
                outs.append(out)
            if not FAILS:
                differ = same_tree(*outs)
                check(not differ, f"installed and built trevasc-sim write different cohorts: {differ[:5]}")

    if FAILS:
        print(f"{len(FAILS)} check(s) failed")
        return 1
    print("install: every installed program works")
    return 0


if __name__ == "__main__":
    sys.exit(main())
