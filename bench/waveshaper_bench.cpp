// Vxwaveshaper: plain and doubled curve.
#include "Vxwaveshaper.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// The mode is sent to pin 0. Pin 2 is ranged -0.9 to 0.9, symmetric about zero, and pin 3 is
// ranged 0.5 to 1. Pins 1 to 3 all stream and form the first traffic set, and pin 4 forms the
// second.
Case waveshaperCase(const char* name, int32_t mode, void (Vxwaveshaper::*routine)(int32_t, int32_t))
{
    return {
        .group = "Shapers",
        .name = name,
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-WaveshaperSDK3",
        .local = localCreator<Vxwaveshaper>(),
        .alone = aloneLoop(routine),
        .ranges = {{2, -0.9f, 0.9f}, {3, 0.5f, 1.0f}},
        .events = {intValue(0, mode), streaming(1, true), streaming(2, true), streaming(3, true)},
        .traffic = {{1, 2, 3}, {4}},
    };
}

const bool added = addCases({
    waveshaperCase("Vxwaveshaper::processWaveshaper", 0, &Vxwaveshaper::processWaveshaper),
    waveshaperCase("Vxwaveshaper::processWaveshaperX2", 1, &Vxwaveshaper::processWaveshaperX2),
});
} // namespace
