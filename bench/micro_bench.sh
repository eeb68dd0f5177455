#!/usr/bin/env bash
# Micro-benchmarks of the per-chromosome work of the fold-overlap phase
# (unpacking, shared-RHS scan, summary piece against a plain buffered write),
# 100,000 SNPs x 1,000 subjects and 1,000,000 SNPs x 100 subjects, and the
# cost of one call on the worker pool against threads started per call.  Extra
# arguments go to the Google Benchmark program, for example
#   bench/micro_bench.sh --benchmark_filter=Piece
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh tests
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target micro_bench >/dev/null
build-bench/bench/micro_bench "$@"
