#!/usr/bin/env bash
# The designed cohort of the loci cases (tests/data/loci, made by its make_loci.py: genotypes,
# annotation, gene table, family list) and an empty output folder.
set -euo pipefail
data="$(cd "$(dirname "$0")/../../../data" && pwd)"
python3 "$data/loci/make_loci.py" .
mkdir -p out
