#!/usr/bin/env bash
# The cohort of make_cohort.py (a duplicate, a parent-child pair, a male, a subject with many
# no-calls, a planted RHS) and an empty output folder.
set -euo pipefail
python3 "$(dirname "$0")/make_cohort.py"
mkdir -p out
