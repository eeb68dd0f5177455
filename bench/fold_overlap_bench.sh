#!/usr/bin/env bash
# Benchmark of the fold-overlap phase (both pools, every output written) on a
# synthetic cohort built in memory: 1,000,000 SNPs, 100 subjects per pool by
# default.  Extra arguments go to the benchmark program, for example
#   bench/fold_overlap_bench.sh --snps 500000 --subjects 50
# A second run with all chromosomes of equal size shows that the memory the
# phase adds follows the largest chromosome, not the genome.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target fold_overlap_bench >/dev/null
echo "== human chromosome sizes"
build-bench/bench/fold_overlap_bench "$@"
echo "== all chromosomes of equal size"
build-bench/bench/fold_overlap_bench --layout flat "$@"
