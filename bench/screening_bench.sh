#!/usr/bin/env bash
# Benchmark of the genotyping-error screening of both pools on a synthetic
# cohort built in memory: 700,000 SNPs, 50 subjects per pool, error rate
# 0.001, on one thread and on every core; the removed calls are checked to be
# the same for every thread count.  Extra arguments go to the benchmark
# program, for example
#   bench/screening_bench.sh --subjects 500 --threads 1,4,15
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target screening_bench >/dev/null
build-bench/bench/screening_bench "$@"
