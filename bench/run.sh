#!/usr/bin/env bash
# Loading benchmark: makes 1,000,000 annotated SNPs on 22 autosomes and X and
# 100 genotyping files of 1,000,000 lines (under build-bench/bench-data, kept out of
# git), then reports the wall time and peak memory of loading them (analysis
# file, annotation, areas, genotypes) next to the time of `wc -l` over the same
# files, against the goals: loading within 5 x the `wc -l` time, peak memory
# within 1.5 x (data storage + reading buffer as printed) + 100 MB.
#
#   bench/run.sh [snps] [subjects]      (defaults 1000000 100)
set -euo pipefail
cd "$(dirname "$0")/.."
SNPS=${1:-1000000}
SUBJECTS=${2:-100}
./scripts/setup.sh tests
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_TESTS=OFF >/dev/null
cmake --build build-bench -j8 --target make_input load_input read_lines >/dev/null
BIN=build-bench/bench
DATA=build-bench/bench-data
mkdir -p "$DATA/out"
if [ ! -f "$DATA/.made-$SNPS-$SUBJECTS" ]; then
  echo "Making $SNPS SNPs and $SUBJECTS genotyping files in $DATA ..."
  rm -f "$DATA"/.made-* "$DATA"/subject*.txt
  "$BIN"/make_input "$(realpath "$DATA")" "$SNPS" "$SUBJECTS"
  touch "$DATA/.made-$SNPS-$SUBJECTS"
fi
FILES=("$DATA/annotation.txt" "$DATA"/subject*.txt)
echo "Input: $(du -ch "${FILES[@]}" | tail -1 | cut -f1) in ${#FILES[@]} files"
cat "${FILES[@]}" >/dev/null   # warm the page cache for both measurements

now() { date +%s.%N; }
t0=$(now); wc -l "${FILES[@]}" >/dev/null; t1=$(now)
WC=$(echo "$t1 - $t0" | bc)
t0=$(now); "$BIN"/read_lines "${FILES[@]}" >/dev/null; t1=$(now)
LINES=$(echo "$t1 - $t0" | bc)

/usr/bin/time -v "$BIN"/load_input "$DATA/analysis.txt" 2>build-bench/bench-load.log >/dev/null
WALL=$(grep 'Elapsed (wall clock)' build-bench/bench-load.log | awk '{print $NF}')
LOAD=$(echo "$WALL" | awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
PEAK_KB=$(grep 'Maximum resident set size' build-bench/bench-load.log | awk '{print $NF}')
STORE=$(grep 'MegaBytes were allocated for data storage' build-bench/bench-load.log | awk '{print $1}')
BUFFER=$(grep 'MegaBytes were allocated for reading genotyping data' build-bench/bench-load.log | awk '{print $1}' |
         sort -g | tail -1)
PEAK=$(echo "scale=1; $PEAK_KB * 1024 / 1000000" | bc)
LIMIT=$(echo "scale=1; 1.5 * ($STORE + $BUFFER) + 100" | bc)
RATIO=$(echo "scale=2; $LOAD / $WC" | bc)

printf 'wc -l over the input:     %8.2f s\n' "$WC"
printf 'line reader alone:        %8.2f s\n' "$LINES"
printf 'loading:                  %8.2f s   (%s x wc -l; goal 5 x)\n' "$LOAD" "$RATIO"
printf 'peak memory:              %8.1f MB\n' "$PEAK"
printf 'printed estimate:         %8.1f MB data storage + %s MB reading buffer\n' "$STORE" "$BUFFER"
printf 'memory goal:              %8.1f MB  (1.5 x estimate + 100 MB)\n' "$LIMIT"
