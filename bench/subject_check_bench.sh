#!/usr/bin/env bash
# Benchmark of the subject check on a synthetic cohort built in memory:
# 1,000,000 SNPs, 1,000 subjects per pool, on one thread and on every core;
# the table is checked to be the same for every thread count.  Extra arguments
# go to the benchmark program, for example
#   bench/subject_check_bench.sh --subjects 500 --threads 1,8
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target subject_check_bench >/dev/null
build-bench/bench/subject_check_bench "$@"
