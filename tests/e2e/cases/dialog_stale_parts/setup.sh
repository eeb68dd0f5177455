#!/usr/bin/env bash
# The selection run of dialog_end_of_input, into an output folder that holds
# figure parts of the same selection left by an earlier run that stopped with
# an error: one for a chromosome the patients do not share this time, one for
# the chromosome whose part this run writes again.  The results must be
# exactly those of a clean folder, and no part may remain.
set -euo pipefail
cohort="$(cd "$(dirname "$0")/../../../data/plots_cohort" && pwd)"
cp -r "$cohort/annotation.txt" "$cohort/analysis.txt" "$cohort/genotypes" .
mkdir -p out
printf 'old bar of chromosome 1\n' > out/QZ_RHSsSharedBy002_st003_st005.ps_chr001
printf 'old bar of chromosome 2\n' > out/QZ_RHSsSharedBy002_st003_st005.ps_chr002
