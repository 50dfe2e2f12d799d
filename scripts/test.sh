#!/usr/bin/env bash
# Builds everything and runs the test suite (once more as user nobody when
# run as root), then the same suite under the sanitizers, then built for
# Windows and run under wine, then a short run of every fuzz target. Every
# stage runs with the system's file protections on where this may set them
# (scripts/with-protections.sh), as common systems have them.
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/with-protections.sh bash -euo pipefail -c '
  scripts/build.sh
  ctest --preset default -j"${JOBS:-$(nproc)}"
  scripts/test-unprivileged.sh
  scripts/test-sanitizers.sh
  scripts/test-windows.sh
  scripts/fuzz.sh 60
'
