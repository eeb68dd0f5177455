#!/usr/bin/env bash
# trevasc-import benchmark: a VCF of 1,000,000 variants x 100 samples, imported, next to
# bcftools view writing the same records as uncompressed VCF.
#   bench/import_bench.sh                     full size
#   bench/import_bench.sh --variants 100000   smaller; see bench/import_bench.py --help
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh tests
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target trevasc-import
exec python3 bench/import_bench.py --build build-bench --work build-bench/bench-import "$@"
