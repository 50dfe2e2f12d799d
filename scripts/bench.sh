#!/usr/bin/env bash
# Builds the module files and the benchmark program, then times every audio
# routine and prints the table (Markdown) on standard output. Extra arguments
# go to the benchmark program (e.g. --quick, --benchmark_filter=Gain).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default -DVX_BUILD_BENCH=ON >/dev/null
cmake --build --preset default -j"${JOBS:-$(nproc)}" --target vx_bench
exec build/vx_bench "$@"
