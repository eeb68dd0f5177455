#!/usr/bin/env bash
# Locus-recovery benchmark: simulates two sets of 27 cohorts on the real b37 genetic maps (wide
# shared cores and a founder set of small ones) and 36 cohorts with linkage disequilibrium
# (bench/ld_cohorts.py: a coalescent panel, cousin families, locus heterogeneity), and counts, for
# trevasc (classic and recommended settings), PLINK 1.9 --homozyg and bcftools roh, the cohorts
# where the planted locus is found with no false tie, and the median size of the hit region; then
# runs the unrelated real samples of chromosome 20 (docs/dev/benchmarks-recovery.md).
#   bench/recovery.sh                 the full run (27 + 27 + 36 cohorts, 8 at a time; about a minute
#                                     once the ld set's panel is made, 1.5 minutes the first time)
#   bench/recovery.sh --sets ld       the ld set only
#   bench/recovery.sh --cohorts 9     fewer cohorts
#   bench/recovery.sh --sets founder  one set only
#   bench/recovery.sh --grid          also the minimum-size what-if lines (computed outside trevasc)
# Further options: see bench/recovery.py --help.
# Report: build-recovery/bench-recovery/recovery_report.txt (per cohort: recovery_cohorts.tsv, the
# losses explained: recovery_losses.tsv).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh tests
./bench/peers_setup.sh
cmake -S . -B build-recovery -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-recovery -j6 --target trevasc trevasc-sim trevasc-import
exec python3 bench/recovery.py --build build-recovery --work build-recovery/bench-recovery "$@"
