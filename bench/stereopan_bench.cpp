// Vxstereopansdk3: the linear stereo balance with gain.
#include "Vxstereopansdk3.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// Four streaming inputs sit in the first traffic set and pins 4 and 5 in the second. Only pin 3 is
// ranged, 0.5 to 1; pins 0 to 2 stream with no range given.
const bool added = addCases({{
    .group = "Limiter, matrix, stereo balance",
    .name = "Vxstereopansdk3::processStereoBalance",
    .file = "VX-DSP-SDK3.sem",
    .id = u"VX-StBalanceSDK3",
    .local = localCreator<Vxstereopansdk3>(),
    .alone = aloneLoop(&Vxstereopansdk3::processStereoBalance),
    .ranges = {{3, 0.5f, 1.0f}},
    .events = {streaming(0, true), streaming(1, true), streaming(2, true), streaming(3, true)},
    .traffic = {{0, 1, 2, 3}, {4, 5}},
}});
} // namespace
