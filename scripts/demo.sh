#!/usr/bin/env bash
# Builds the module files and vxhost (nothing else) and runs a short
# demonstration with vxhost. Installs only what that takes: the compiler,
# CMake, FreeType and libpng for the GDI+ stand-in and the PNG, and a font
# for the meter's text.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build-essential cmake libfreetype-dev libpng-dev fonts-liberation
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target module_files vxhost
vx=build/vxhost
m=build/modules
dsp=$m/VX-DSP-SDK3.sem
gui=$m/VX-GUI-SDK3.sem

for file in "$m"/*.sem "$m"/*.dll; do
  [ -e "$file" ] || continue
  echo "== Modules of $file"
  "$vx" list "$file"
  echo
done

echo "== Cubic waveshaper: x = 0.5, drive 0.1"
"$vx" audio "$dsp" VX-WaveShaper2SDK3 --in 0=0.5 --in 1=0.1 --frames 2
echo
echo "== Booster on a sine, doubled curve, with what the module tells the host"
"$vx" audio "$dsp" VX-BoosterSDK3 --set 0=1 --in 1=sine:1000:0.8 --in 2=0.1 --frames 8 --block 4 --trace
echo
echo "== Biquad low-pass fed a static 1.0: settles, holds 1.0, declares its output static and sleeps"
# Type 0 (low-pass), one section, every Q offset 0.
biquad_pins=(--set 0=0 --set 6=0)
for pin in 7 8 9 10 11 12 13; do biquad_pins+=(--set "$pin=0"); done
"$vx" audio "$dsp" VX-BiQuadSDK3 "${biquad_pins[@]}" --in 1=1 --in 2=100 --in 3=0.0707 --frames 4096 --block 64 --trace \
  2>build/biquad-trace.txt | tail -n 3
grep -v '^asleep' build/biquad-trace.txt
echo
echo "== GUI float redirect: a NaN is sent again on every notification"
"$vx" gui "$gui" VX-Float-RedirSDK3 0=nan notify:0
echo
echo "== Float meter painted into a canvas (GDI+ calls, then a picture)"
"$vx" paint "$gui" VX-Meter-Float-SDK3 --rect 0,20,0,110 1=14 0=3.14159 --png build/meter.png
echo "picture: $PWD/build/meter.png"
