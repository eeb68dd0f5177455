#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when missing.
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
command -v clang++ >/dev/null || need+=(clang)
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
command -v python3 >/dev/null || need+=(python3)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v gs >/dev/null || need+=(ghostscript)
[ -f /usr/include/htslib/vcf.h ] || need+=(libhts-dev)
# Gzipped gene tables and genetic maps.
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
command -v bcftools >/dev/null || need+=(bcftools)
# Real chromosome-20 genotypes and genetic maps for the import walk-through and its test.
[ -f /usr/share/doc/shapeit4/examples/test/unphased.vcf.gz ] || need+=(shapeit4-example)
# The coalescent simulator of the recovery benchmark's cohorts with linkage disequilibrium, whose
# generator has a test.
command -v scrm >/dev/null || need+=(scrm)
# A real browser that loads the HTML report headless in its test.
command -v chromium >/dev/null || need+=(chromium)

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
