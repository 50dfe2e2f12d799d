#!/usr/bin/env bash
# Builds everything and runs the test suite (once more as user nobody when
# run as root), then the same suite under the sanitizers, then built for
# Windows and run under wine, then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --preset default -j"${JOBS:-$(nproc)}"
scripts/test-unprivileged.sh
scripts/test-sanitizers.sh
scripts/test-windows.sh
scripts/fuzz.sh 60
