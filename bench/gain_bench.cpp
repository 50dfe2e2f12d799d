// Gain: the cubic waveshaper.
#include "Gain.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// The drive on pin 1 is ranged 0 to 0.1. processCubicShaper multiplies it by ten, so b runs from 0
// to 1; for example, a drive of 0.05 gives b = 0.5.
const bool added = addCases({{
    .group = "Shapers",
    .name = "Gain::processCubicShaper",
    .file = "VX-DSP-SDK3.sem",
    .id = u"VX-WaveShaper2SDK3",
    .local = localCreator<Gain>(),
    .alone = aloneLoop(&Gain::processCubicShaper),
    .ranges = {{1, 0.0f, 0.1f}},
    .events = {streaming(0, true), streaming(1, true)},
    .traffic = {{0, 1}, {2}},
}});
} // namespace
