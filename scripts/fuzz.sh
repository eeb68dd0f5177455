#!/usr/bin/env bash
# Builds the libFuzzer harnesses of the readers with clang and runs each one
# for a bounded time (seconds per harness, default 12), starting from the seed
# corpus under tests/fuzz/corpus.  Fails on any crash, hang or sanitizer report.
#   ./scripts/fuzz.sh           # the short run of the test command
#   ./scripts/fuzz.sh 600       # a longer run: ten minutes per harness
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
command -v clang++ >/dev/null || { echo "clang++ is needed for fuzzing"; exit 1; }
cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"${TREVASC_JOBS:-$(nproc)}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for harness in build-fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name=$(basename "$harness")
  mkdir -p "$work/$name"
  cp -r tests/fuzz/corpus/"$name"/. "$work/$name"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$work" && TMPDIR="$work" "$OLDPWD/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1); then
    echo "FAILED: $name"; tail -n 40 "$work/$name.log"
    mkdir -p build-fuzz/artifacts && cp "$work/$name"-* build-fuzz/artifacts/ 2>/dev/null || true
    status=1
  fi
done
exit $status
