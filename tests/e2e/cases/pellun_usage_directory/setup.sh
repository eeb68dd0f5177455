#!/usr/bin/env bash
# The analysis file named on the command line is a folder.
set -euo pipefail
mkdir -p adir out
