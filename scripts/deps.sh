#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, only those missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ lld clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev xauth
      qt6-base-dev libgl1-mesa-dev xvfb srecord binutils fonts-dejavu-core
      gputils gcc-avr binutils-avr avr-libc avra sdcc as31)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
