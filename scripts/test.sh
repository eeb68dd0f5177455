#!/usr/bin/env bash
# Builds everything and runs every test: the ordinary build, the same suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks count),
# and a bounded fuzzing run of the readers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export TREVASC_REQUIRE_GS=1
jobs=$(nproc)

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVASC_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build and test with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVASC_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== bounded fuzzing"
./scripts/fuzz.sh "${TREVASC_FUZZ_SECONDS:-10}"
echo "All tests passed."
