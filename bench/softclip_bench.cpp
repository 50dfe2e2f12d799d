// Vxsoftclip: the rational soft clipper.
#include "Vxsoftclip.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// Pin 1 is ranged 0.5 to 4, so it stays positive. Pins 0 and 1 stream, and pin 2 is the only pin
// in the second traffic set.
const bool added = addCases({{
    .group = "Shapers",
    .name = "Vxsoftclip::processSoftclip",
    .file = "VX-DSP-SDK3.sem",
    .id = u"VX-SoftclipSDK3",
    .local = localCreator<Vxsoftclip>(),
    .alone = aloneLoop(&Vxsoftclip::processSoftclip),
    .ranges = {{1, 0.5f, 4.0f}},
    .events = {streaming(0, true), streaming(1, true)},
    .traffic = {{0, 1}, {2}},
}});
} // namespace
