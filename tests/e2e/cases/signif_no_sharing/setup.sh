#!/bin/bash
# Inputs: the cohort of tests/data/signif_cohort (see signif_cohort.py).
set -e
data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../data/signif_cohort" && pwd)"
cp "$data"/*.txt .
# The control is a copy of the patient: the same subject may not be listed twice.
mkdir -p control
cp flat.txt control/flat.txt
mkdir -p out
