#!/usr/bin/env bash
# Builds the four programs (trevasc, pellun, trevasc-import, trevasc-sim) with
# their manual pages and completions and the shipped gene table, and
# runs trevasc and pellun on the bundled example:
#  1. trevasc on patients and controls, cutoff 2 cM fed on standard input;
#  2. trevasc on the patients only, cutoff 2 cM, then three selections of
#     patients and an empty line that ends the dialogue;
#  3. pellun on the same patients (its table on standard error, its graph
#     GraphOfErrors.ps beside the results of the first run).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(trevasc pellun trevasc-import trevasc-sim manpages)
# The shipped GRCh38 gene table, when its source was fetched (cmake --install takes it).
build_targets=$(cmake --build build --target help)
if [[ $build_targets == *"shipped_gene_tables: phony"* ]]; then targets+=(shipped_gene_tables); fi
cmake --build build -j"${TREVASC_JOBS:-$(nproc)}" --target "${targets[@]}"
cd examples
mkdir -p out/with_controls out/patients_only
printf '2\n' | ../build/trevasc analysis.txt
printf '2\n1,2\n1-3\n2 3 4\n\n' | ../build/trevasc analysis_patients_only.txt
../build/pellun analysis.txt
echo
echo "Results are in examples/out/with_controls/ and examples/out/patients_only/"
echo "Open examples/out/with_controls/report.html in a browser for the report of the first run."
