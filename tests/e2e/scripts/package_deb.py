#!/usr/bin/env python3
"""cpack -G DEB makes a Debian package that apt installs, that works from its installed files, and
that apt removes cleanly:

  * the package holds exactly the built programs under /usr/bin, their manual pages and bash
    completions, and the example under /usr/share/doc/trevasc/examples (the files of examples/);
  * its Depends name the libraries the programs link (htslib when trevasc-import is built);
  * `apt-get install ./trevasc_VERSION_ARCH.deb` installs it; each installed program prints the
    same --version as the built one; trevasc (cutoff 2) and pellun, run on a copy of the installed
    example, write every file, message and status the built ones write on examples/, byte for
    byte; `man trevasc` finds the installed page;
  * `apt-get purge trevasc` leaves none of its files behind.
Installing needs root and a working apt: skipped (77) otherwise, and when a package named trevasc
is installed already (the test would replace it).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
RUN_CASE = os.path.join(os.path.dirname(HERE), "run_case.py")
PROGRAMS = [("trevasc", "."), ("pellun", "."), ("trevasc-import", "tools/import"), ("trevasc-sim", "tools/sim")]
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"]
EXAMPLES = "/usr/share/doc/trevasc/examples"

FAILS = []


def check(condition, message):
    if not condition:
        FAILS.append(message)
        print("FAIL:", message)


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600, **kw)


def cpack_command(bin_dir):
    with open(os.path.join(bin_dir, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_CPACK_COMMAND:"):
                return line.split("=", 1)[1].strip()
    return "cpack"


def installed(package):
    r = run(["dpkg-query", "-W", "-f=${Status}", package])
    return r.returncode == 0 and "installed" in r.stdout.split()


def expected_files(built, bin_dir):
    """The files the package must hold, as paths under /: with the shipped gene table when the build made it."""
    files = {f"/usr/bin/{name}" for name in built}
    if os.path.exists(os.path.join(bin_dir, "share", "trevasc", "genes", "GRCh38.gff3.gz")):
        files.add("/usr/share/trevasc/genes/GRCh38.gff3.gz")
    files |= {f"/usr/share/man/man1/{name}.1" for name in built}
    files |= {f"/usr/share/bash-completion/completions/{name}" for name in built}
    examples = os.path.join(ROOT, "examples")
    for d, dirs, names in os.walk(examples):
        dirs[:] = [x for x in dirs if not (d == examples and x == "out")]
        for name in names:
            files.add(os.path.join(EXAMPLES, os.path.relpath(os.path.join(d, name), examples)))
    return files


def check_installed_package(bin_dir, built, tmp):
    for name in built:
        versions = [run([path, "--version"]) for path in
                    (f"/usr/bin/{name}", os.path.join(bin_dir, dict(PROGRAMS)[name], name))]
        check(versions[0].returncode == 0 and versions[0].stdout != "" and versions[0].stdout == versions[1].stdout,
              f"{name} --version: installed {versions[0].stdout!r}, built {versions[1].stdout!r}")

    # trevasc and pellun on a copy of the installed example write what the built programs write on
    # the source's example, byte for byte (every output, standard error, status; the output folder
    # "out", where the end-to-end cases keep it).
    for program_cmd in ("trevasc --cutoff 2 --output-dir out analysis.txt", "pellun --output-dir out analysis.txt"):
        cases = {}
        for label, examples in (("built", os.path.join(ROOT, "examples")), ("installed", EXAMPLES)):
            case = os.path.join(tmp, f"{label}-{program_cmd.split()[0]}")
            shutil.copytree(examples, case, ignore=shutil.ignore_patterns("out"))
            with open(os.path.join(case, "cmd"), "w") as f:
                f.write(program_cmd + "\n")
            cases[label] = case
        r = run([sys.executable, RUN_CASE, "--update", "--bin-dir", bin_dir, cases["built"]], cwd=tmp)
        check(r.returncode == 0, f"built {program_cmd}: {r.stdout[-2000:]}")
        shutil.copytree(os.path.join(cases["built"], "expected"), os.path.join(cases["installed"], "expected"))
        r = run([sys.executable, RUN_CASE, "--bin-dir", "/usr/bin", cases["installed"]], cwd=tmp)
        check(r.returncode == 0, f"installed {program_cmd} on the installed example:\n" + r.stdout[-3000:])

    r = run(["man", "-w", "trevasc"])
    check(r.returncode == 0 and r.stdout.strip() == "/usr/share/man/man1/trevasc.1",
          f"man -w trevasc: {r.stdout.strip()!r}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    if os.geteuid() != 0:
        print("SKIPPED: installing a package needs root")
        return 77
    if not shutil.which("apt-get") or not shutil.which("dpkg-deb") or run(["apt-get", "check"]).returncode != 0:
        print("SKIPPED: apt is not usable here")
        return 77
    if installed("trevasc"):
        print("SKIPPED: a package named trevasc is installed already")
        return 77
    built = [name for name, sub in PROGRAMS if os.path.exists(os.path.join(bin_dir, sub, name))]

    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o755)  # apt's download user reads the package from here
        r = run([cpack_command(bin_dir), "-G", "DEB", "--config", os.path.join(bin_dir, "CPackConfig.cmake"),
                 "-B", tmp], cwd=tmp)
        debs = [f for f in os.listdir(tmp) if f.startswith("trevasc_") and f.endswith(".deb")]
        if r.returncode != 0 or len(debs) != 1:
            print(r.stdout)
            print(f"FAIL: cpack ended with status {r.returncode}, packages {debs}")
            return 1
        deb = os.path.join(tmp, debs[0])

        r = subprocess.run(f"dpkg-deb --fsys-tarfile '{deb}' | tar -t", shell=True, stdout=subprocess.PIPE,
                           text=True, timeout=60)
        files = {p[1:] for p in r.stdout.split("\n") if p and not p.endswith("/")}
        expected = expected_files(built, bin_dir)
        check(files == expected, f"package files: missing {sorted(expected - files)}, extra {sorted(files - expected)}")
        depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        needed = ["libc6", "libstdc++6", "zlib1g"] + (["libhts3"] if "trevasc-import" in built else [])
        check(all(lib + " " in depends for lib in needed), f"Depends: {depends.strip()!r}, needs {needed}")

        r = run(APT + ["install", "--no-install-recommends", deb], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        if r.returncode != 0:
            print(r.stdout[-3000:])
            print("FAIL: apt-get install of the package ended with status", r.returncode)
            return 1
        try:
            check(installed("trevasc"), "dpkg does not list trevasc as installed")
            check_installed_package(bin_dir, built, tmp)
        finally:
            r = run(APT + ["purge", "trevasc"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            check(r.returncode == 0, f"apt-get purge trevasc: status {r.returncode}: {r.stdout[-2000:]}")
        check(not installed("trevasc"), "trevasc is still installed after the purge")
        left = sorted(p for p in expected if os.path.lexists(p))
        check(not left, f"files left after the purge: {left}")
        check(not os.path.exists("/usr/share/doc/trevasc"), "/usr/share/doc/trevasc is left after the purge")

    if FAILS:
        print(f"{len(FAILS)} check(s) failed")
        return 1
    print("package: built, installed, run from its files and removed cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
