#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks: the packages given, or by
# default those for building and testing on Linux.
#
#   scripts/setup.sh [PACKAGE...]
set -euo pipefail

packages=("$@")
if ((${#packages[@]} == 0)); then
  packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev libfreetype-dev libpng-dev
    fonts-liberation fonts-dejavu-core clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
