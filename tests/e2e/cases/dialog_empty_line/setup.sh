#!/usr/bin/env bash
# The patients-only cohort of the selection tests, and an empty output folder.
set -euo pipefail
cohort="$(cd "$(dirname "$0")/../../../data/plots_cohort" && pwd)"
cp -r "$cohort/annotation.txt" "$cohort/analysis.txt" "$cohort/genotypes" .
mkdir -p out
