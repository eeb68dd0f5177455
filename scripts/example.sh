#!/usr/bin/env bash
# Builds trevasc and runs it on the bundled example (cutoff 2 cM on standard input).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target trevasc
mkdir -p examples/out
cd examples
printf '2\n\n' | ../build/trevasc analysis.txt
echo
echo "Results are in examples/out/"
