#!/bin/bash
# Inputs: the cohort of tests/data/signif_cohort (see signif_cohort.py).
set -e
data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../data/signif_cohort" && pwd)"
cp "$data"/*.txt .
mkdir -p out
