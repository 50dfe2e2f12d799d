#!/usr/bin/env bash
# Builds the module files and runs a short demonstration with vxhost.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
vx=build/vxhost
dsp=build/modules/VX-DSP-SDK3.sem

echo "== Modules of $dsp"
"$vx" list "$dsp"
echo
echo "== Cubic waveshaper: x = 0.5, drive 0.1 (expect 0.475)"
"$vx" audio "$dsp" VX-WaveShaper2SDK3 --in 0=0.5 --in 1=0.1 --frames 2
echo
echo "== Booster on a sine, doubled curve, with what the module tells the host"
"$vx" audio "$dsp" VX-BoosterSDK3 --set 0=1 --in 1=sine:1000:0.8 --in 2=0.1 --frames 8 --block 4 --trace
