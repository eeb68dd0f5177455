#!/usr/bin/env bash
# Benchmark of the cutoff sweep of pellun on a synthetic patient pool built in
# memory: 1,000,000 SNPs and 100 patients by default.  It reports the time of
# the whole sweep (100 cutoffs, temporary files, table and graph) next to the
# time of one RHS pass of the same patients at one cutoff.  Extra arguments go
# to the benchmark program, for example
#   bench/pellun_sweep_bench.sh --snps 300000 --patients 20
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target pellun_sweep_bench >/dev/null
build-bench/bench/pellun_sweep_bench "$@"
