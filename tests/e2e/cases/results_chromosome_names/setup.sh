#!/usr/bin/env bash
# The run of results_regions_patients, its analysis file naming the chromosomes as a VCF with
# "chr" prefixes does (the lines the importer writes for one).
set -euo pipefail
src="$(cd "$(dirname "$0")/../results_regions_patients" && pwd)"
bash "$src/setup.sh"
cp "$src/analysis.txt" .
printf '::chromosome names\n7\tchr7\n8\tchr8\n' >> analysis.txt
