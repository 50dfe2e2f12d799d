// Vxfoldback2: plain and doubled curve.
#include "Vxfoldback2.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// Same shape as the booster cases: mode on pin 0 and pins 1 and 2 streaming. Pin 2 is ranged 0 to
// 3 rather than 0 to 0.1.
Case foldbackCase(const char* name, int32_t mode, void (Vxfoldback2::*routine)(int32_t, int32_t))
{
    return {
        .group = "Shapers",
        .name = name,
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-Foldback2SDK3",
        .local = localCreator<Vxfoldback2>(),
        .alone = aloneLoop(routine),
        .ranges = {{2, 0.0f, 3.0f}},
        .events = {intValue(0, mode), streaming(1, true), streaming(2, true)},
        .traffic = {{1, 2}, {3}},
    };
}

// Each mode is paired with its own routine: 0 with processFoldback and 1 with processFoldbackX2.
const bool added = addCases({
    foldbackCase("Vxfoldback2::processFoldback", 0, &Vxfoldback2::processFoldback),
    foldbackCase("Vxfoldback2::processFoldbackX2", 1, &Vxfoldback2::processFoldbackX2),
});
} // namespace
