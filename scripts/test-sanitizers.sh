#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# (any finding is fatal) into build-sanitize/ (preset "sanitize") and runs the
# test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="${JOBS:-$(nproc)}"
cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
source scripts/sanitizer-options.sh
ctest --preset sanitize -j"$jobs"
