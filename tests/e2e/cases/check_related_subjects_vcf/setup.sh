#!/usr/bin/env bash
# The cohort of check_related_subjects as a VCF read straight in, with a GQ filter and a mask.
set -euo pipefail
python3 "$(dirname "$0")/../check_related_subjects/make_cohort.py"
mkdir -p out
