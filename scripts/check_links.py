#!/usr/bin/env python3
"""Checks the link direction of the core: the library of a folder of src/
(libtrevasc_FOLDER.a, one per folder) uses symbols only of its own folder and
of the folders on lower levels, never of one above or beside it.

The levels are those of the include check (scripts/check_includes.py):
a symbol that a folder's objects need but do not define is looked for among
the other folders' strong definitions (functions and data; inline and
template code, which every user carries, is left to the include check).

    scripts/check_links.py BUILD_DIR      check the libraries built in BUILD_DIR/src
    scripts/check_links.py --self-test
Exit status 0 when every use points down, 1 otherwise (each offending use is
printed as folder -> folder: symbol); 77 when nm or the libraries are missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_includes import LEVELS  # noqa: E402

STRONG = set("TDBRG")  # text, data, bss, read-only, small data


def symbols(library):
    """(defined strongly, used but undefined) global symbols of a static library."""
    out = subprocess.run(["nm", "-g", "--format=posix", library], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind in STRONG:
            defined.add(name)
    return defined, undefined - defined


def violations(libraries):
    """libraries: folder -> path of its library."""
    rank = {name: k for k, level in enumerate(LEVELS) for name in level}
    owner = {}
    needs = {}
    for folder, path in libraries.items():
        defined, undefined = symbols(path)
        for name in defined:
            owner.setdefault(name, folder)
        needs[folder] = undefined
    found = []
    for folder, undefined in sorted(needs.items()):
        for name in sorted(undefined):
            target = owner.get(name)
            if target is None or target == folder:
                continue
            if rank.get(target, -1) >= rank.get(folder, len(LEVELS)):
                found.append(f"{folder} -> {target}: {name}")
    return found


def self_test():
    compiler = shutil.which("c++") or shutil.which("g++")
    if compiler is None or shutil.which("ar") is None:
        print("SKIP: no compiler or ar")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        def library(folder, code):
            source = os.path.join(tmp, folder + ".cpp")
            with open(source, "w") as f:
                f.write(code)
            obj = os.path.join(tmp, folder + ".o")
            subprocess.run([compiler, "-c", source, "-o", obj], check=True)
            lib = os.path.join(tmp, f"libtrevasc_{folder}.a")
            subprocess.run(["ar", "rcs", lib, obj], check=True)
            return lib
        libs = {
            "common": library("common", "int commonValue() { return 1; }\n"),
            "rhs": library("rhs", "int commonValue();\nint rhsValue() { return commonValue() + 1; }\n"),
            "figures": library("figures", "int commonValue();\nint figureValue() { return commonValue(); }\n"),
        }
        assert violations(libs) == [], violations(libs)
        libs["figures"] = library("figures", "int rhsValue();\nint figureValue() { return rhsValue(); }\n")
        found = violations(libs)
        assert len(found) == 1 and found[0].startswith("figures -> rhs: "), found
        libs["common"] = library("common", "int rhsValue();\nint commonValue() { return rhsValue(); }\n")
        found = violations(libs)
        assert any(f.startswith("common -> rhs: ") for f in found), found
    print("self-test passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if shutil.which("nm") is None:
        print("SKIP: nm is not there")
        return 77
    folders = [name for level in LEVELS for name in level]
    libraries = {f: os.path.join(sys.argv[1], "src", f"libtrevasc_{f}.a") for f in folders}
    # The genotype inputs read straight in (formats/) are built in a library of their own folder.
    formats = os.path.join(sys.argv[1], "src", "formats", "libtrevasc_formats.a")
    if os.path.exists(formats):
        libraries["formats"] = formats
    else:
        libraries.pop("formats", None)
    folders = sorted(libraries)
    missing = [p for p in libraries.values() if not os.path.exists(p)]
    if missing:
        print("SKIP: not built:", ", ".join(missing))
        return 77
    found = violations(libraries)
    for line in found:
        print(line)
    if found:
        return 1
    print(f"{len(folders)} libraries use only what lies below them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
