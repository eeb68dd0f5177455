#!/usr/bin/env bash
# The designed cohort (tests/data/regions, made by its make_regions.py), the GRCh38 genes of
# chromosome 7 between 110 and 125 Mb (tests/data/genes) and an empty output folder.
set -euo pipefail
data="$(cd "$(dirname "$0")/../../../data" && pwd)"
cp "$data/regions/ann.txt" .
cp -r "$data/regions/genotypes" .
cp "$data/genes/grch38_chr7_110-125Mb.bed.gz" genes.bed.gz
mkdir -p out
