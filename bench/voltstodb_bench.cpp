// Vxvoltstodb: level against a reference (its own module file).
#include "Vxvoltstodb.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// Unlike the other cases, this one uses its own file, Vxvoltstodb.sem. Pin 0 is ranged 0.001 to
// 10, four decades, all positive. Pin 1, ranged 0.5 to 2, stays positive too.
const bool added = addCases({{
    .group = "Single audio modules",
    .name = "Vxvoltstodb::processVoltsToDb",
    .file = "Vxvoltstodb.sem",
    .id = u"VX-VoltsTodB",
    .local = localCreator<Vxvoltstodb>(),
    .alone = aloneLoop(&Vxvoltstodb::processVoltsToDb),
    .ranges = {{0, 0.001f, 10.0f}, {1, 0.5f, 2.0f}},
    .events = {streaming(0, true), streaming(1, true)},
    .traffic = {{0}, {2}},
}});
} // namespace
