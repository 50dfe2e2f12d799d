#!/usr/bin/env bash
# Configures and builds everything into build/ (preset "default").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default -j"${JOBS:-$(nproc)}"
