#!/usr/bin/env bash
# Builds everything and runs every test: the ordinary build (warnings are
# errors), a build without the importer and the simulator, the same suite built for x86-64-v3 (every output byte the same),
# the suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks
# count), and a bounded fuzzing run of the readers.
#   TREVASC_JOBS=8 ./scripts/test.sh     fewer parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export TREVASC_REQUIRE_GS=1
jobs=${TREVASC_JOBS:-$(nproc)}

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build without the importer and the simulator (htslib not needed)"
cmake -S . -B build-minimal -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_WERROR=ON -DTREVASC_IMPORT=OFF \
  -DTREVASC_SIM=OFF -DTREVASC_BENCH=OFF -DTREVASC_TESTS=OFF >/dev/null
if grep -q '^HTSLIB_' build-minimal/CMakeCache.txt; then echo "htslib was looked for"; exit 1; fi
cmake --build build-minimal -j"$jobs"
python3 tests/e2e/run_case.py --bin-dir build-minimal tests/e2e/cases/fold_patients_controls
python3 tests/e2e/run_case.py --bin-dir build-minimal tests/e2e/cases/pellun_table

echo "== build and test for x86-64-v3 (AVX2, fused multiply-add): the same bytes"
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  cmake -S . -B build-v3 -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_WERROR=ON \
    -DCMAKE_CXX_FLAGS=-march=x86-64-v3 >/dev/null
  cmake --build build-v3 -j"$jobs"
  ctest --test-dir build-v3 --output-on-failure -j"$jobs"
else
  echo "SKIPPED: this processor cannot run x86-64-v3 code"
fi

echo "== build and test with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVASC_SANITIZE=ON \
  -DTREVASC_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== bounded fuzzing"
./scripts/fuzz.sh "${TREVASC_FUZZ_SECONDS:-10}"
echo "All tests passed."
