#!/usr/bin/env python3
"""Round trip trevasc-sim -> trevasc-import -> trevasc: the simulator's VCF (with its pool lists),
PLINK text fileset and PLINK binary fileset, imported with each of the maps the simulator writes,
give trevasc the simulator's own pools, calls and results.

  * every import names the simulator's patients and controls, in its order, in its analysis file;
  * the VCF and .bed imports give genotyping files byte-identical to the simulator's own, and an
    annotation with its chromosomes, positions, IDs and cM (the frequencies are the cohort's own:
    allele A counted over the imported calls);
  * the .ped import gives the same calls up to the naming of the two alleles (allele A is the
    more common one in a .ped), and the frequency of its allele A accordingly;
  * trevasc, run the classic way (cutoff on standard input, no screening), writes on each import
    the same result files as on the simulator's own files, byte for byte, the genotype summaries
    apart from their frequency column (and, for the .ped, the allele names);
  * an import with the default settings writes the screening rate 0.01, the recommended
    minimum size of an RHS and the recommended heterozygous calls per RHS, and trevasc completes
    on it.
"""
import argparse
import os
import subprocess
import sys
import tempfile

SIM_ARGS = ["--snps", "3000", "--chr-lengths", "40,30,20", "--patients", "6", "--controls", "4", "--seed", "11",
            "--error-rate", "0.002", "--screening-rate", "0"]
CUTOFF = b"2\n"
SWAP = {"AA": "BB", "BB": "AA", "AB": "AB", "NoCall": "NoCall"}


def run(argv, cwd, stdin=b""):
    return subprocess.run(argv, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)


def lines(path):
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f]


def pools(analysis):
    """The patient and control pools of an analysis file, as file names without folder."""
    text = open(analysis).read().split("\n")
    def section(label, end):
        return [os.path.basename(x) for x in text[text.index(label) + 1: text.index(end)] if x]
    return section("::patient pool", "::control pool"), section("::control pool", "::output directory")


def result_files(folder):
    return sorted(f for f in os.listdir(folder) if f.startswith(("QZ_", "Probability_")))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    sim = os.path.join(bin_dir, "tools", "sim", "trevasc-sim")
    importer = os.path.join(bin_dir, "tools", "import", "trevasc-import")
    trevasc = os.path.join(bin_dir, "trevasc")
    if not (os.path.exists(sim) and os.path.exists(importer)):
        print("SKIPPED: trevasc-sim or trevasc-import is not built")
        return 77
    passed = failed = 0

    def expect(name, ok, detail=""):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            sys.stderr.write(f"FAIL {name}\n{detail}\n")

    with tempfile.TemporaryDirectory(prefix="sim-import-") as work:
        r = run([sim, "--out", "cohort"] + SIM_ARGS, work)
        if r.returncode != 0:
            sys.stderr.write(r.stderr.decode())
            return 1
        cohort = os.path.join(work, "cohort")
        r = run([trevasc, "analysis.txt"], cohort, CUTOFF)
        expect("trevasc on the simulator's files", r.returncode == 0 and r.stderr.endswith(b"\nCompleted!\n"),
               r.stderr.decode()[-2000:])
        own_pools = pools(os.path.join(cohort, "analysis.txt"))
        own_ann = lines(os.path.join(cohort, "annotation.txt"))
        names = own_pools[0] + own_pools[1]
        own_calls = {n: lines(os.path.join(cohort, "patients" if n.startswith("P") else "controls", n))
                     for n in names}

        imports = [
            ("VCF, per-chromosome maps", ["--vcf", "cohort/cohort.vcf", "--map", "cohort/map",
                                          "--patients", "cohort/patients.txt", "--controls", "cohort/controls.txt"]),
            ("VCF, map pattern", ["--vcf", "cohort/cohort.vcf", "--map", "cohort/map/chr{chr}.txt",
                                  "--patients", "cohort/patients.txt", "--controls", "cohort/controls.txt"]),
            (".bed, genetic_map.txt", ["--bfile", "cohort/cohort", "--map", "cohort/genetic_map.txt"]),
            (".bed, its own .bim", ["--bfile", "cohort/cohort", "--map", "cohort/cohort.bim"]),
            (".ped, its own .map", ["--file", "cohort/cohort", "--map", "cohort/cohort.map"]),
        ]
        for k, (name, argv) in enumerate(imports):
            out = f"imported{k}"
            r = run([importer] + argv + ["--out", out, "--error-rate", "0"], work)
            if r.returncode != 0:
                expect(f"import, {name}", False, r.stderr.decode())
                continue
            folder = os.path.join(work, out)
            expect(f"{name}: pools", pools(os.path.join(folder, "analysis.txt")) == own_pools,
                   f"{pools(os.path.join(folder, 'analysis.txt'))} != {own_pools}")
            ann = lines(os.path.join(folder, "annotation.txt"))
            expect(f"{name}: annotation", [x[:2] + x[3:] for x in ann] == [x[:2] + x[3:] for x in own_ann])
            ped = argv[0] == "--file"
            # The calls, and allele A's frequency over them; in a .ped allele A may be the other allele.
            swapped = [False] * len(own_ann)
            calls = {n: lines(os.path.join(folder, "genotypes", n)) for n in names}
            if ped:
                for i in range(len(own_ann)):
                    mine = [calls[n][i][1] for n in names]
                    theirs = [own_calls[n][i][1] for n in names]
                    swapped[i] = mine != theirs and mine == [SWAP[c] for c in theirs]
            same_calls = all(calls[n][i] == [own_calls[n][i][0], SWAP[own_calls[n][i][1]] if swapped[i]
                                             else own_calls[n][i][1]] for n in names for i in range(len(own_ann)))
            expect(f"{name}: calls", same_calls)
            if not ped:
                same_files = all(open(os.path.join(folder, "genotypes", n), "rb").read() ==
                                 open(os.path.join(cohort, "patients" if n.startswith("P") else "controls", n),
                                      "rb").read() for n in names)
                expect(f"{name}: genotyping files byte for byte", same_files)
            bad_freq = []
            for i, x in enumerate(ann):
                got = [own_calls[n][i][1] for n in names]
                called = sum(1 for c in got if c != "NoCall")
                a = (2 * got.count("AA") + got.count("AB")) / (2 * called)
                if abs(float(x[2]) - (1 - a if swapped[i] else a)) > 5e-7:
                    bad_freq.append(x)
            expect(f"{name}: frequencies", not bad_freq, f"{bad_freq[:3]}")

            # trevasc on the import: the same results as on the simulator's own files.
            r = run([trevasc, f"{out}/analysis.txt"], work, CUTOFF)
            expect(f"trevasc, {name}", r.returncode == 0 and r.stderr.endswith(b"\nCompleted!\n"),
                   r.stderr.decode()[-2000:])
            own_out, results = os.path.join(cohort, "out"), os.path.join(folder, "results")
            expect(f"{name}: result files", result_files(results) == result_files(own_out),
                   f"{result_files(results)}")
            differ = []
            for f in result_files(own_out):
                want = open(os.path.join(own_out, f), "rb").read()
                have = open(os.path.join(results, f), "rb").read() if os.path.exists(os.path.join(results, f)) else b""
                if "_Summary_" in f:
                    # chr, pos, Mb, ID, frequency, then per subject: the frequency column is the cohort's own.
                    w = [x.split(b"\t") for x in want.split(b"\n")]
                    h = [x.split(b"\t") for x in have.split(b"\n")]
                    if ped:
                        swap = {b"AA": b"BB", b"BB": b"AA"}
                        h = [x if not (0 < j <= len(swapped) and swapped[j - 1]) else [swap.get(c, c) for c in x]
                             for j, x in enumerate(h)]
                    want = [x[:4] + x[5:] for x in w]
                    have = [x[:4] + x[5:] for x in h]
                if want != have:
                    differ.append(f)
            expect(f"{name}: trevasc results equal the simulator's", not differ, f"differ: {differ}")

        # The default screening rate, and a run of trevasc with it.
        r = run([importer, "--vcf", "cohort/cohort.vcf", "--map", "cohort/genetic_map.txt", "--patients",
                 "cohort/patients.txt", "--controls", "cohort/controls.txt", "--out", "screened"], work)
        analysis = os.path.join(work, "screened", "analysis.txt")
        expect("default screening rate and minimum size of an RHS", r.returncode == 0 and
               open(analysis).read().endswith("::suspected genotyping error rate\n0.01\n"
                                              "::minimum SNPs per RHS\n50\n::minimum kb per RHS\n300\n"
                                              "::heterozygous calls per RHS\n10\n"
                                              "::heterozygous call margin\n15\n"
                                              "::RHS length in kb that passes the cutoff\n3000\n"
                                              "::RHSs cross large gaps\nYES\n"),
               r.stderr.decode())
        r = run([trevasc, "screened/analysis.txt"], work, CUTOFF)
        expect("trevasc with screening", r.returncode == 0 and
               b"Susected genotyping error rate:\t0.010\nMinimum SNPs per RHS:\t50\nMinimum kb per RHS:\t300\n"
               b"RHS length in kb that passes the cutoff:\t3000\n"
               b"Heterozygous calls per RHS:\t10, each with 15 SNPs on both sides\n"
               b"RHSs cross large gaps:\tYES, their kb counted without the gaps\n"
               in r.stderr and r.stderr.endswith(b"\nCompleted!\n"), r.stderr.decode()[-2000:])
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
