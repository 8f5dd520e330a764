#!/usr/bin/env bash
# Installs the Debian packages the build needs, unless they are all there already.
set -euo pipefail
packages=(cmake g++ make pkg-config libfftw3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libopenexr-dev libcli11-dev clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y "${missing[@]}"
fi
