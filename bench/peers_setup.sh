#!/usr/bin/env bash
# Installs what the peer benchmark needs, from Debian's packages, when missing:
# plink1.9, bcftools, scrm (the coalescent simulator of the linkage-disequilibrium cohorts) and
# GNU time (/usr/bin/time -v).
set -euo pipefail
need=()
command -v plink1.9 >/dev/null || need+=(plink1.9)
command -v bcftools >/dev/null || need+=(bcftools)
command -v scrm >/dev/null || need+=(scrm)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
