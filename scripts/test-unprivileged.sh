#!/usr/bin/env bash
# Run as root, runs the native test suite once more as user nobody, so that
# a test that passes only for root cannot land. The sources are copied into
# a fresh folder of that user's own under $TMPDIR (/tmp when unset), which
# that user must be able to reach, and built there: the checkout and its
# build/ may lie where that user cannot reach. That user's temporary files go
# into the folder too. Run as anyone else, it does nothing: the suite has
# just run unprivileged.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  exit 0
fi

jobs="${JOBS:-$(nproc)}"
work="$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/vx-unprivileged.XXXXXX")")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/tmp"
tar --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$work/src"
chown -R 65534:65534 "$work"
chmod 0755 "$work"

echo "Native tests as user nobody, in $work/src/build"
setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$work" TMPDIR="$work/tmp" TEST_TMPDIR="$work/tmp/" bash -c '
    set -euo pipefail
    cd "$1/src"
    cmake --preset default -DVX_BUILD_BENCH=OFF >/dev/null
    cmake --build --preset default -j"$2"
    ctest --preset default -j"$2"
  ' bash "$work" "$jobs"
