#!/usr/bin/env bash
# The designed cohort (tests/data/regions, made by its make_regions.py), the variants file of
# tests/data/variants (calls.vcf, written by hand) and an empty output folder.
set -euo pipefail
data="$(cd "$(dirname "$0")/../../../data" && pwd)"
cp "$data/regions/ann.txt" .
cp -r "$data/regions/genotypes" .
cp "$data/variants/calls.vcf" .
mkdir -p out
