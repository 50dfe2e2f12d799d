// Vxbooster: plain and doubled curve.
#include "Vxbooster.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// Builds one case for a Vxbooster routine. The mode is sent to pin 0 as an integer value, next to
// the routine it is paired with. Pins 1 and 2 are set streaming, and pin 2 is ranged 0 to 0.1.
Case boosterCase(const char* name, int32_t mode, void (Vxbooster::*routine)(int32_t, int32_t))
{
    return {
        .group = "Shapers",
        .name = name,
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-BoosterSDK3",
        .local = localCreator<Vxbooster>(),
        .alone = aloneLoop(routine),
        .ranges = {{2, 0.0f, 0.1f}},
        .events = {intValue(0, mode), streaming(1, true), streaming(2, true)},
        .traffic = {{1, 2}, {3}},
    };
}

// Initialising this constant calls addCases when the program's statics are initialised; the value
// itself is not read here.
const bool added = addCases({
    boosterCase("Vxbooster::processBoost", 0, &Vxbooster::processBoost),
    boosterCase("Vxbooster::processBoostX2", 1, &Vxbooster::processBoostX2),
});
} // namespace
