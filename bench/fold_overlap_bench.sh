#!/usr/bin/env bash
# Benchmark of the fold-overlap phase (both pools, every output written) on a
# synthetic cohort built in memory: 1,000,000 SNPs, 100 subjects per pool by
# default.  Extra arguments go to the benchmark program, for example
#   bench/fold_overlap_bench.sh --snps 500000 --subjects 50
# A second run with all chromosomes of equal size shows that the memory the
# phase adds follows the largest chromosome, not the genome.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target trevasc_core >/dev/null
g++ -std=c++20 -O2 -Wall -Wextra -Isrc bench/fold_overlap_bench.cpp build/libtrevasc_core.a -o build/fold_overlap_bench
echo "== human chromosome sizes"
build/fold_overlap_bench "$@"
echo "== all chromosomes of equal size"
build/fold_overlap_bench --layout flat "$@"
