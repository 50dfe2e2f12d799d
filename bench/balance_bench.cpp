// Vxbalance: the equal-power balance (its own module file).
#include "Vxbalance.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// Registers one case at static initialisation. All four pins are declared streaming, and pin 2's
// input is drawn from [0, 1]. The copy floor moves three read streams into two write streams.
const bool added = addCases({{
    .group = "Single audio modules",
    .name = "Vxbalance::processBalance",
    .file = "Vxbalance.sem",
    .id = u"VX-Balance",
    .local = localCreator<Vxbalance>(),
    .alone = aloneLoop(&Vxbalance::processBalance),
    .ranges = {{2, 0.0f, 1.0f}},
    .events = {streaming(0, true), streaming(1, true), streaming(2, true), streaming(3, true)},
    .traffic = {{0, 1, 3}, {4, 5}},
}});
} // namespace
