#!/usr/bin/env bash
# Peer benchmark: simulates cohorts with trevasc-sim and times trevasc, pellun, plink1.9
# --homozyg, bcftools roh and the floors (reading the inputs, writing the outputs' bytes) on this
# machine, with the scaling lines in SNPs and subjects and the peak memory.
#   bench/peers.sh            full run (300k x 20+20, 700k x 50+50, 1.4M x 50+50 and 700k x 25+25,
#                             100+100, 500+500; several GB of disk)
#   bench/peers.sh --quick    small sizes, to try it out
#   bench/peers.sh --straight-in [--large]   the genotypes read straight in (bench/straight_in.py):
#                             700k x 50+50 from the .bed and the bgzip VCF against PLINK and bcftools,
#                             the importer against writing its files; --large adds 1M x 1000+1000
# Further options: see bench/peers.py --help.  Report: build-bench/bench-peers/peers_report.txt
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh tests
./bench/peers_setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target trevasc pellun trevasc-sim trevasc-import peers_readloop peers_floor
if [ "${1:-}" = "--straight-in" ]; then
  shift
  exec python3 bench/straight_in.py --build build-bench --work build-bench/bench-straight-in "$@"
fi
exec python3 bench/peers.py --build build-bench --work build-bench/bench-peers "$@"
