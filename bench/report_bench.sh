#!/usr/bin/env bash
# Benchmark of the HTML report on a synthetic cohort built in memory: 700,000
# SNPs and 50 patients + 50 controls by default.  It reports the time to build
# the page's data and the page, and the page's size.  Extra arguments go to
# the benchmark program, for example
#   bench/report_bench.sh --snps 1000000 --patients 100 --controls 100
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target report_bench >/dev/null
build-bench/bench/report_bench "$@"
