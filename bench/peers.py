#!/usr/bin/env python3
"""Peer benchmark: trevasc and pellun against PLINK, bcftools and the floor of moving their bytes.

Run through bench/peers.sh (it installs the peers and builds first).  For each cohort size a
cohort is simulated with trevasc-sim, then measured on this machine, one after another, with
/usr/bin/time -v (wall time, CPU time = user + system, peak resident memory):

  read loop          a plain read() loop (1 MiB buffer) over the input bytes of trevasc (annotation,
                     analysis file, every genotyping file), and over those of pellun (no controls)
  floor              the floor of a whole run: the same input bytes read with read() and every line
                     end found with memchr, then files of the sizes of trevasc's outputs written with
                     write(); "floor (pellun)" the same for pellun's inputs and outputs
  wc -l              the same input bytes through wc -l
  trevasc            the whole run on every core, cutoff on standard input, both pools, every output,
                     screening at the simulated rate; "trevasc, 1 thread" the same with --threads 1
  trevasc, rate 0    the same without the genotyping-error screening (error rate 0)
  pellun             the whole sweep of 100 cutoffs, every core and --threads 1
  plink --make-bed   the .ped/.map to .bed conversion (timed on its own)
  plink --homozyg    plink1.9 --homozyg group on the .bed
  bcftools view      the VCF to BCF conversion (timed on its own)
  bcftools roh       bcftools roh with the genetic map on the BCF

Sizes: 300,000 SNPs with 20 patients + 20 controls and 700,000 SNPs with 50 + 50 (peers on
both), then the scaling lines (trevasc, pellun and the floors only): 1,400,000 SNPs with
50 + 50 (SNPs doubled) and 700,000 SNPs with 25 + 25, 100 + 100 and 500 + 500 subjects.
--quick runs small sizes with the same kinds of lines.

The report shows, for 700,000 x 50+50, the figures measured before the speed work next to the
new ones, and the goals: trevasc within 2 x the floor on one thread and within 1.3 x on every
core (screening on), pellun within 1.5 x its read floor, both faster than plink --homozyg, time
linear in SNPs x subjects plus a small fixed part, and peak memory within the store estimate
the program prints plus the per-chromosome arrays.

The report goes to standard output and to WORK/peers_report.txt.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import time



def parse_time_v(path):
    text = open(path).read()

    def grab(pattern):
        m = re.search(pattern, text)
        return m.group(1) if m else None

    wall = grab(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)")
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    user = float(grab(r"User time \(seconds\): (\S+)"))
    system = float(grab(r"System time \(seconds\): (\S+)"))
    rss_kb = int(grab(r"Maximum resident set size \(kbytes\): (\d+)"))
    status = int(grab(r"Exit status: (\d+)") or 0)
    return {"wall": seconds, "cpu": user + system, "rss_mb": rss_kb * 1024 / 1e6, "status": status}


REPEAT = 1

# 700,000 SNPs x 50+50, cutoff 2 cM, measured on this machine before the speed work (one thread,
# medians of paired runs): wall seconds.
BEFORE = {"floor": 0.82, "read_p": 0.34, "trevasc": 8.3, "trevasc0": 6.2, "pellun": 1.8,
          "plink_roh": 0.84, "roh": 13.0}


def measure(name, cmd, cwd, stdin=None, log=None):
    """The best of REPEAT runs (lowest wall time): the machine may be shared."""
    best = None
    for _ in range(REPEAT):
        m = measure_once(name, cmd, cwd, stdin, log)
        if best is None or (m["ok"], -m["wall"]) > (best["ok"], -best["wall"]):
            best = m
    if REPEAT > 1:
        print(f"  {'':<18} best of {REPEAT}: {best['wall']:.2f} s", flush=True)
    return best


def measure_once(name, cmd, cwd, stdin=None, log=None):
    tfile = os.path.join(cwd, ".time.txt")
    out = open(log, "wb") if log else subprocess.DEVNULL
    err = subprocess.STDOUT if log else subprocess.DEVNULL
    start = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-v", "-o", tfile] + cmd, cwd=cwd, input=stdin,
                         stdout=out, stderr=err)
    elapsed = time.monotonic() - start
    if log:
        out.close()
    m = parse_time_v(tfile)
    # Wall time from our own clock (finer than the two decimals of time -v).
    m["wall"] = elapsed
    m["name"] = name
    m["ok"] = run.returncode == 0
    if run.returncode != 0:
        m["note"] = f"exit status {run.returncode}" + (f", see {log}" if log else "")
    print(f"  {name:<18} {m['wall']:9.2f} s wall {m['cpu']:9.2f} s CPU {m['rss_mb']:9.1f} MB"
          f"{'  (' + m['note'] + ')' if 'note' in m else ''}", flush=True)
    return m


def profile(name, cmd, cwd, stdin, top=12):
    """Where the time goes: a perf profile (self time per function) of one more run."""
    data = os.path.join(cwd, f"perf_{name}.data")
    run = subprocess.run(["perf", "record", "-F", "499", "-o", data, "--"] + cmd, cwd=cwd, input=stdin,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if run.returncode != 0:
        return [f"perf record failed (status {run.returncode})"]
    rep = subprocess.run(["perf", "report", "-i", data, "--no-children", "--stdio", "--sort", "symbol"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    rows = []
    for line in rep.stdout.splitlines():
        m = re.match(r"\s+([\d.]+)%\s+\[\.\]\s+(.*)", line) or re.match(r"\s+([\d.]+)%\s+\[k\]\s+(.*)", line)
        if m:
            symbol = re.split(r"\s{2,}", m.group(2).strip())[0][:90]
            rows.append(f"{float(m.group(1)):5.1f}%  {symbol}")
        if len(rows) >= top:
            break
    os.remove(data)
    return rows


def megabytes(pattern, text):
    m = re.search(pattern, text)
    return float(m.group(1)) if m else None


def run_size(label, snps, patients, controls, peers, args, bins):
    work = os.path.join(args.work, f"{snps}_{patients}_{controls}")
    print(f"\n== {label}: {snps} SNPs, {patients} patients + {controls} controls ({work})", flush=True)
    if os.path.exists(work):
        shutil.rmtree(work)
    formats = "trevasc,plink,vcf" if peers else "trevasc"
    t0 = time.monotonic()
    subprocess.run([bins["sim"], "--out", work, "--snps", str(snps), "--patients", str(patients),
                    "--controls", str(controls), "--seed", str(args.seed), "--formats", formats],
                   check=True, stderr=subprocess.DEVNULL)
    print(f"  simulated in {time.monotonic() - t0:.1f} s", flush=True)

    pat = sorted(glob.glob(os.path.join(work, "patients", "*.txt")))
    con = sorted(glob.glob(os.path.join(work, "controls", "*.txt")))
    trevasc_inputs = [os.path.join(work, "analysis.txt"), os.path.join(work, "annotation.txt")] + pat + con
    pellun_inputs = [os.path.join(work, "analysis.txt"), os.path.join(work, "annotation.txt")] + pat
    size = sum(os.path.getsize(p) for p in trevasc_inputs)
    size_p = sum(os.path.getsize(p) for p in pellun_inputs)
    # Warm the page cache so that every program reads from memory.
    subprocess.run([bins["readloop"]] + trevasc_inputs + glob.glob(os.path.join(work, "cohort.*")),
                   check=True, stdout=subprocess.DEVNULL)

    r = {"label": label, "snps": snps, "patients": patients, "controls": controls,
         "bytes": size, "bytes_pellun": size_p, "m": {}}
    m = r["m"]
    m["read"] = measure("read loop", [bins["readloop"]] + trevasc_inputs, work)
    m["read_p"] = measure("read loop (pellun)", [bins["readloop"]] + pellun_inputs, work)
    m["wc"] = measure("wc -l", ["wc", "-l"] + trevasc_inputs, work)
    out = os.path.join(work, "out")

    def fresh_out():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)

    def output_list(name):
        """The sizes of the files in the output folder, for the floor's writes."""
        path = os.path.join(work, name)
        with open(path, "w") as f:
            for entry in sorted(os.listdir(out)):
                f.write(f"{os.path.getsize(os.path.join(out, entry))} {entry}\n")
        return path

    fresh_out()
    log = os.path.join(work, "trevasc.log")
    cutoff = f"{args.cutoff}\n".encode()
    m["trevasc"] = measure("trevasc", [bins["trevasc"], "analysis.txt"], work, stdin=cutoff, log=log)
    text = open(log, errors="replace").read()
    r["store_mb"] = megabytes(r"([\d.]+) MegaBytes were allocated for data storage", text)
    r["hf_mb"] = megabytes(r"([\d.]+) MegaBytes will be allocated for HF calculation", text)
    r["reading_mb"] = megabytes(r"([\d.]+) MegaBytes were allocated for reading genotyping data", text)
    r["outputs"] = len(os.listdir(out))
    r["out_bytes"] = sum(os.path.getsize(os.path.join(out, e)) for e in os.listdir(out))
    listing = output_list("outputs_trevasc.txt")
    fresh_out()
    m["floor"] = measure("floor", [bins["floor"], "--write", out, listing] + trevasc_inputs, work)
    fresh_out()
    m["trevasc1"] = measure("trevasc, 1 thread", [bins["trevasc"], "--threads", "1", "analysis.txt"], work,
                            stdin=cutoff, log=os.path.join(work, "trevasc_1.log"))
    # Per-chromosome arrays: 2 bytes of coverage and 1 genotype byte per subject (+1) and SNP
    # of the largest analysed chromosome.
    per_chr = {}
    with open(os.path.join(work, "annotation.txt")) as f:
        for line in f:
            c = line.split("\t", 1)[0]
            per_chr[c] = per_chr.get(c, 0) + 1
    largest = max(v for k, v in per_chr.items() if k != "X")
    r["chr_arrays_mb"] = largest * (max(patients, controls) + 1) * 3 / 1e6
    # The same run without the genotyping-error screening (rate 0 in the analysis file).
    with open(os.path.join(work, "analysis.txt")) as f:
        lines = f.read().split("\n")
    k = lines.index("::suspected genotyping error rate")
    lines[k + 1] = "0"
    with open(os.path.join(work, "analysis_noscreen.txt"), "w") as f:
        f.write("\n".join(lines))
    fresh_out()
    m["trevasc0"] = measure("trevasc, rate 0", [bins["trevasc"], "analysis_noscreen.txt"], work,
                            stdin=cutoff, log=os.path.join(work, "trevasc_noscreen.log"))
    if bins.get("pellun"):
        fresh_out()
        m["pellun"] = measure("pellun", [bins["pellun"], "analysis.txt"], work,
                              log=os.path.join(work, "pellun.log"))
        listing = output_list("outputs_pellun.txt")
        fresh_out()
        m["floor_p"] = measure("floor (pellun)", [bins["floor"], "--write", out, listing] + pellun_inputs, work)
        fresh_out()
        m["pellun1"] = measure("pellun, 1 thread", [bins["pellun"], "--threads", "1", "analysis.txt"], work,
                               log=os.path.join(work, "pellun_1.log"))
    if args.profile:
        fresh_out()
        r["profile_trevasc"] = profile("trevasc", [bins["trevasc"], "--threads", "1", "analysis.txt"], work, cutoff)
        if bins.get("pellun"):
            fresh_out()
            r["profile_pellun"] = profile("pellun", [bins["pellun"], "--threads", "1", "analysis.txt"], work, b"")
    if peers:
        m["plink_bed"] = measure("plink --make-bed", ["plink1.9", "--file", "cohort", "--make-bed", "--out", "cohort",
                                                      "--threads", "1"], work, log=os.path.join(work, "plink_bed.log"))
        m["plink_roh"] = measure("plink --homozyg", ["plink1.9", "--bfile", "cohort", "--homozyg", "group",
                                                     "--out", "plink_roh", "--threads", "1"], work,
                                 log=os.path.join(work, "plink_roh.log"))
        m["bcf"] = measure("bcftools view", ["bcftools", "view", "-Ob", "-o", "cohort.bcf", "cohort.vcf"], work,
                           log=os.path.join(work, "bcftools_view.log"))
        m["roh"] = measure("bcftools roh", ["bcftools", "roh", "--AF-tag", "AF", "-G30", "-m", "map/chr{CHROM}.txt",
                                            "-Or", "-o", "bcftools_roh.txt", "cohort.bcf"], work,
                           log=os.path.join(work, "bcftools_roh.log"))
    if not args.keep:
        for pattern in ("patients", "controls", "cohort.*", "out"):
            for p in glob.glob(os.path.join(work, pattern)):
                shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
    return r


def verdict(met, *runs):
    if not all(x["ok"] for x in runs):
        return "not measured (a run failed)"
    return "met" if met else "MISSED"


LOAD_BEFORE = " ".join(open("/proc/loadavg").read().split()[:3]) if os.path.exists("/proc/loadavg") else "?"


def ratio_text(x, ref):
    return f"{x / ref:.2f} x" if ref > 0 else "inf x"


def report(results, args):
    lines = []
    say = lines.append
    say("Peer benchmark (wall and CPU in seconds, peak resident memory in MB = 10^6 bytes)")
    say(f"machine: {os.cpu_count()} CPUs; {subprocess.run(['uname', '-srm'], stdout=subprocess.PIPE, text=True).stdout.strip()}")
    say(f"cutoff {args.cutoff} cM, seed {args.seed}, best of {REPEAT} run(s) each; "
        f"load average before the run {LOAD_BEFORE}")
    base = None
    for r in results:
        m = r["m"]
        say("")
        say(f"{r['label']}: {r['snps']} SNPs, {r['patients']}+{r['controls']} subjects, "
            f"input {r['bytes'] / 1e6:.1f} MB (pellun {r['bytes_pellun'] / 1e6:.1f} MB), "
            f"trevasc output {r['out_bytes'] / 1e6:.1f} MB in {r['outputs']} files")
        is_base = r["snps"] == 700000 and r["patients"] == 50 and r["controls"] == 50
        before_head = f" {'before':>9}" if is_base else ""
        say(f"  {'':<20} {'wall':>9} {'CPU':>9} {'peak MB':>9} {'x floor':>8}{before_head}")
        floor = m["floor"]["wall"]
        for key in ("read", "read_p", "floor", "floor_p", "wc", "trevasc", "trevasc1", "trevasc0", "pellun",
                    "pellun1", "plink_bed", "plink_roh", "bcf", "roh"):
            if key not in m:
                continue
            x = m[key]
            ref = m["floor_p"]["wall"] if key in ("pellun", "pellun1", "read_p", "floor_p") and "floor_p" in m else floor
            ratio = x["wall"] / ref if ref > 0 else float("inf")
            before = ""
            if is_base and key in BEFORE:
                before = f" {BEFORE[key]:9.2f}"
            elif is_base:
                before = f" {'':>9}"
            say(f"  {x['name']:<20} {x['wall']:9.3f} {x['cpu']:9.2f} {x['rss_mb']:9.1f} {ratio:8.2f}{before}"
                f"{'  ' + x['note'] if 'note' in x else ''}")
        if is_base:
            say("  (before: the figures measured before the speed work, one thread; the floor then was")
            say("   read()+memchr of the inputs plus writing the outputs' bytes, as here)")
        for key in ("profile_trevasc", "profile_pellun"):
            if key in r:
                say(f"  {key[8:]} profile, 1 thread (perf, self time):")
                for row in r[key]:
                    say(f"    {row}")
        t, t1 = m["trevasc"], m["trevasc1"]
        say(f"  trevasc: store estimate {r['store_mb']} MB, HF estimate {r['hf_mb']} MB, "
            f"genotype reading {r['reading_mb']} MB, per-chromosome arrays {r['chr_arrays_mb']:.1f} MB")
        if r["store_mb"] is not None:
            limit = r["store_mb"] + r["chr_arrays_mb"]
            peak = max(t["rss_mb"], t1["rss_mb"])
            say(f"  goal peak <= store + per-chromosome arrays = {limit:.1f} MB: "
                f"{verdict(peak <= limit, t, t1)} ({peak:.1f} MB)")
        say(f"  goal trevasc on 1 thread <= 2 x floor: {verdict(t1['wall'] <= 2 * floor, t1)} "
            f"({ratio_text(t1['wall'], floor)})")
        say(f"  goal trevasc on every core <= 1.3 x floor: {verdict(t['wall'] <= 1.3 * floor, t)} "
            f"({ratio_text(t['wall'], floor)})")
        if "pellun" in m:
            fp = m["read_p"]["wall"]
            p, p1 = m["pellun"], m["pellun1"]
            say(f"  goal pellun <= 1.5 x its read floor: {verdict(min(p['wall'], p1['wall']) <= 1.5 * fp, p)} "
                f"(every core {ratio_text(p['wall'], fp)}, 1 thread {ratio_text(p1['wall'], fp)})")
        if "plink_roh" in m:
            pr = m["plink_roh"]["wall"]
            say(f"  goal faster than plink --homozyg ({pr:.2f} s): trevasc {verdict(t['wall'] < pr, t, m['plink_roh'])} "
                f"({ratio_text(t['wall'], pr)}; 1 thread {ratio_text(t1['wall'], pr)})"
                + (f", pellun {verdict(m['pellun']['wall'] < pr, m['pellun'])} "
                   f"({ratio_text(m['pellun']['wall'], pr)})" if "pellun" in m else ""))
        if "roh" in m:
            say(f"  trevasc / bcftools roh = {t['wall'] / m['roh']['wall']:.2f}")
        if is_base:
            base = r
        elif base is not None:
            factor = (r["snps"] * (r["patients"] + r["controls"])) / (base["snps"] * (base["patients"] + base["controls"]))
            parts = []
            for key in ("floor", "trevasc", "trevasc1", "trevasc0", "pellun", "pellun1"):
                if key in m and key in base["m"]:
                    parts.append(f"{m[key]['name']} x{m[key]['wall'] / base['m'][key]['wall']:.2f}")
            say(f"  scaling against 700,000 x 50+50 (SNPs x subjects x{factor:g}): " + ", ".join(parts))
    # Time against SNPs x subjects: a least-squares line through the runs at 700,000 SNPs
    # and the SNP-doubled run, for trevasc on one thread and on every core.
    pts = [(r["snps"] * (r["patients"] + r["controls"]), r["m"]) for r in results if r["snps"] >= 700000]
    if len(pts) >= 3:
        say("")
        say("Time against SNPs x subjects (runs at 700,000 SNPs and more): wall = fixed + per-genotype x N")
        for key in ("floor", "trevasc1", "trevasc", "pellun1", "pellun"):
            xy = [(n, m[key]["wall"]) for n, m in pts if key in m]
            if len(xy) < 3:
                continue
            mx = sum(x for x, _ in xy) / len(xy)
            my = sum(y for _, y in xy) / len(xy)
            sxx = sum((x - mx) ** 2 for x, _ in xy)
            slope = sum((x - mx) * (y - my) for x, y in xy) / sxx if sxx > 0 else 0
            fixed = my - slope * mx
            worst = max(abs(y - (fixed + slope * x)) / y for x, y in xy)
            say(f"  {pts[0][1][key]['name']:<20} fixed {fixed:7.3f} s, {slope * 1e9:7.2f} ns per genotype, "
                f"largest relative residual {worst * 100:.0f}%")
    text = "\n".join(lines) + "\n"
    print("\n" + text)
    with open(os.path.join(args.work, "peers_report.txt"), "w") as f:
        f.write(text)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default="build-bench", help="build folder with trevasc, pellun and tools/sim")
    p.add_argument("--work", default="build-bench/bench-peers", help="work folder (several GB at the full sizes)")
    p.add_argument("--cutoff", default="2", help="RHS cutoff in cM fed to trevasc")
    p.add_argument("--seed", default=1, type=int)
    p.add_argument("--quick", action="store_true", help="small sizes, to try the benchmark out")
    p.add_argument("--sizes", help="only these sizes, e.g. 300k,700k,snps2x,subjects25,subjects100,subjects500")
    p.add_argument("--keep", action="store_true", help="keep the cohorts and outputs")
    p.add_argument("--repeat", type=int, default=1,
                   help="run every measurement this many times and keep the fastest (for a shared machine)")
    p.add_argument("--profile", action="store_true",
                   help="also profile trevasc and pellun with perf (one more run each, not timed)")
    args = p.parse_args()
    args.work = os.path.abspath(args.work)
    global REPEAT
    REPEAT = max(1, args.repeat)
    os.makedirs(args.work, exist_ok=True)
    bins = {"sim": os.path.join(args.build, "tools", "sim", "trevasc-sim"),
            "trevasc": os.path.join(args.build, "trevasc")}
    for k, v in bins.items():
        if not os.path.exists(v):
            sys.exit(f"peers: {v} is not built")
        bins[k] = os.path.abspath(v)
    pellun = os.path.join(args.build, "pellun")
    bins["pellun"] = os.path.abspath(pellun) if os.path.exists(pellun) else None
    if bins["pellun"] is None:
        print("peers: pellun is not built; its line is left out")
    if args.profile and shutil.which("perf") is None:
        print("peers: perf is not installed (Debian package linux-perf); no profiles")
        args.profile = False
    for key, name in (("readloop", "peers_readloop"), ("floor", "peers_floor")):
        bins[key] = os.path.abspath(os.path.join(args.build, "bench", name))
        if not os.path.exists(bins[key]):
            sys.exit(f"peers: {bins[key]} is not built")

    sizes = [("300k", "300,000 x 20+20", 300000, 20, 20, True),
             ("700k", "700,000 x 50+50", 700000, 50, 50, True),
             ("snps2x", "SNPs doubled", 1400000, 50, 50, False),
             ("subjects25", "subjects halved", 700000, 25, 25, False),
             ("subjects100", "subjects doubled", 700000, 100, 100, False),
             ("subjects500", "subjects x10", 700000, 500, 500, False)]
    if args.quick:
        sizes = [("300k", "quick 30,000 x 4+4", 30000, 4, 4, True),
                 ("700k", "quick 70,000 x 10+10", 70000, 10, 10, True),
                 ("subjects25", "quick 70,000 x 5+5", 70000, 5, 5, False),
                 ("subjects100", "quick 70,000 x 20+20", 70000, 20, 20, False)]
    if args.sizes:
        wanted = args.sizes.split(",")
        sizes = [s for s in sizes if s[0] in wanted]
    results = [run_size(label, n, pt, ct, peers, args, bins) for _, label, n, pt, ct, peers in sizes]
    report(results, args)


if __name__ == "__main__":
    main()
