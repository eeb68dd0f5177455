#!/usr/bin/env bash
# Builds everything and runs every test: the ordinary build (warnings are
# errors), a build without the importer and the simulator, the same suite
# built for x86-64-v3 (every output byte the same), the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (leaks count), and a bounded
# fuzzing run of the readers.  Every build has its own folder, made with Ninja.
#   TREVASC_JOBS=8 ./scripts/test.sh     fewer parallel jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh tests
export TREVASC_REQUIRE_GS=1
jobs=${TREVASC_JOBS:-$(nproc)}

# cmake -S . -B DIR -G Ninja ARGS...; a folder configured earlier with another
# generator is configured afresh instead of failing.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    echo "$dir was configured with another generator: configuring it afresh"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

echo "== build and test"
configure build -DCMAKE_BUILD_TYPE=Release -DTREVASC_WERROR=ON -DTREVASC_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build without the importer and the simulator (htslib not needed)"
configure build-minimal -DCMAKE_BUILD_TYPE=Release -DTREVASC_WERROR=ON -DTREVASC_IMPORT=OFF \
  -DTREVASC_SIM=OFF -DTREVASC_BENCH=OFF -DTREVASC_TESTS=OFF
if grep -q '^HTSLIB_' build-minimal/CMakeCache.txt; then echo "htslib was looked for"; exit 1; fi
cmake --build build-minimal -j"$jobs"
python3 tests/e2e/run_case.py --bin-dir build-minimal tests/e2e/cases/fold_patients_controls
python3 tests/e2e/run_case.py --bin-dir build-minimal tests/e2e/cases/pellun_table
# Without htslib a VCF is refused with a message saying so, and nothing is written.
minimal_out=$(mktemp -d)
if build-minimal/trevasc --vcf calls.vcf --map map.txt --output-dir "$minimal_out" --cutoff 1 2>"$minimal_out.err"; then
  echo "the build without htslib read a VCF"; exit 1
fi
grep -qx "ERROR: This build reads no VCF or BCF (it was built without htslib): convert calls.vcf into a PLINK fileset, or use a build with htslib." "$minimal_out.err" \
  || { echo "the build without htslib did not refuse --vcf as it should:"; cat "$minimal_out.err"; exit 1; }
[ -z "$(ls -A "$minimal_out")" ] || { echo "the refused --vcf run wrote files"; exit 1; }
rm -rf "$minimal_out" "$minimal_out.err"

echo "== build and test for x86-64-v3 (AVX2, fused multiply-add): the same bytes"
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  configure build-v3 -DCMAKE_BUILD_TYPE=Release -DTREVASC_WERROR=ON -DTREVASC_TESTS=ON -DCMAKE_CXX_FLAGS=-march=x86-64-v3
  cmake --build build-v3 -j"$jobs"
  ctest --test-dir build-v3 --output-on-failure -j"$jobs"
else
  echo "SKIPPED: this processor cannot run x86-64-v3 code"
fi

echo "== build and test with sanitizers"
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVASC_SANITIZE=ON -DTREVASC_WERROR=ON -DTREVASC_TESTS=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== bounded fuzzing"
./scripts/fuzz.sh "${TREVASC_FUZZ_SECONDS:-10}"
echo "All tests passed."
