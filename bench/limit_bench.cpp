// Vxlimit2: pre-gain, bounds, post-gain.
#include "Vxlimit2.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// All five inputs stream. Pin 1 is ranged 0.5 to 2, pin 2 stays positive (0.5 to 0.8) and pin 3
// stays negative (-0.8 to -0.5), so those two ranges never overlap.
const bool added = addCases({{
    .group = "Limiter, matrix, stereo balance",
    .name = "Vxlimit2::processLimit",
    .file = "VX-DSP-SDK3.sem",
    .id = u"VX-Limit2SDK3",
    .local = localCreator<Vxlimit2>(),
    .alone = aloneLoop(&Vxlimit2::processLimit),
    .ranges = {{1, 0.5f, 2.0f}, {2, 0.5f, 0.8f}, {3, -0.8f, -0.5f}, {4, 0.5f, 1.0f}},
    .events = {streaming(0, true), streaming(1, true), streaming(2, true), streaming(3, true), streaming(4, true)},
    .traffic = {{0, 1, 2, 3, 4}, {5}},
}});
} // namespace
