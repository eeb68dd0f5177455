#!/usr/bin/env bash
# Builds trevasc and runs it on the bundled example, twice:
#  1. patients and controls, cutoff 2 cM fed on standard input;
#  2. patients only, cutoff 2 cM, then three selections of patients and an
#     empty line that ends the dialogue.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target trevasc
cd examples
mkdir -p out/with_controls out/patients_only
printf '2\n' | ../build/trevasc analysis.txt
printf '2\n1,2\n1-3\n2 3 4\n\n' | ../build/trevasc analysis_patients_only.txt
echo
echo "Results are in examples/out/with_controls/ and examples/out/patients_only/"
