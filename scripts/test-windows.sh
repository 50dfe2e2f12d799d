#!/usr/bin/env bash
# Cross-builds the module files, vxhost and the test suite for 64-bit Windows
# into build-windows/ (mingw-w64, preset "windows") and runs the test suite
# there under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh cmake g++-mingw-w64-x86-64-posix wine wine64 fonts-liberation googletest

jobs="${JOBS:-$(nproc)}"
build=build-windows
cmake --preset windows
cmake --build --preset windows -j"$jobs"

# A fresh wine prefix for this run, no display, no Mono/Gecko installers.
# wine's output goes to files only: its background processes keep any pipe
# open long after the program itself has ended.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
log="$PWD/$build/wine-setup.log"
: >"$log"

# One wine server for the whole run, stopped whatever happens.
wineserver -p >>"$log" 2>&1
trap 'wineserver -k >>"$log" 2>&1 || true' EXIT
# Wine without address space randomisation, as ctest runs it (see
# cmake/toolchain-mingw64.cmake).
setarch -R wine wineboot -i >>"$log" 2>&1
# GDI+ under wine knows no family "Arial" unless the prefix maps it.
setarch -R wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f >>"$log" 2>&1

ctest --preset windows -j"$jobs"
