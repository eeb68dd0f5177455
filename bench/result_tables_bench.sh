#!/usr/bin/env bash
# Benchmark of the result tables (candidate regions and runs per subject) on a
# synthetic run in memory: 1,000,000 SNPs, 500 + 500 subjects with 300 RHSs
# each by default.  Extra arguments go to the program, for example
#   bench/result_tables_bench.sh --subjects 50 --runs 100
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target result_tables_bench >/dev/null
build-bench/bench/result_tables_bench "$@"
