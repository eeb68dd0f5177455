#!/usr/bin/env bash
# The acceptance inputs (tests/data/accept, made by its make_accept.py) and an empty output folder.
set -euo pipefail
data="$(cd "$(dirname "$0")/../../../data/accept" && pwd)"
mkdir -p "in put"
cp -r "$data/annotation.txt" "$data/genotypes" "$data/areas" "in put/"
mkdir -p out
