#!/usr/bin/env bash
# Benchmark of the cutoff sweep of pellun on a synthetic patient pool built in
# memory: 1,000,000 SNPs and 100 patients by default.  It reports the time of
# the whole sweep (100 cutoffs, temporary files, table and graph) next to the
# time of one RHS pass of the same patients at one cutoff.  Extra arguments go
# to the benchmark program, for example
#   bench/pellun_sweep_bench.sh --snps 300000 --patients 20
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target trevasc_core >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra -Isrc bench/pellun_sweep_bench.cpp build/libtrevasc_core.a -o build/pellun_sweep_bench
build/pellun_sweep_bench "$@"
