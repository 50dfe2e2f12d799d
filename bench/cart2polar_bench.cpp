// Vxcart2polardspsdk3: both routines, each in its three methods (method 2
// with the gate open).
#include "Vxcart2polardspsdk3.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// The range is sent to pin 0 and the method to pin 1, both as integer values. Pin 6 is set true
// for every case, not only for method 2. Pins 2 and 3 stream and form the first traffic set, and
// pins 4 and 5 form the second.
Case cartCase(const char* name, int32_t range, int32_t method, void (Vxcart2polardspsdk3::*routine)(int32_t))
{
    return {
        .group = "Coordinate converters",
        .name = name,
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-Cart2Polar-DSP-SDK3",
        .local = localCreator<Vxcart2polardspsdk3>(),
        .alone = aloneLoop(routine),
        .events = {intValue(0, range), intValue(1, method), boolValue(6, true), streaming(2, true),
            streaming(3, true)},
        .traffic = {{2, 3}, {4, 5}},
    };
}

using C = Vxcart2polardspsdk3;
// Six cases: range 0 selects the signed routine and range 1 the positive one. Each runs with
// methods 0, 1 and 2, named exact, approximate and gated.
const bool added = addCases({
    cartCase("Vxcart2polardspsdk3::processCartToPolarSigned exact", 0, 0, &C::processCartToPolarSigned),
    cartCase("Vxcart2polardspsdk3::processCartToPolarSigned approximate", 0, 1, &C::processCartToPolarSigned),
    cartCase("Vxcart2polardspsdk3::processCartToPolarSigned gated", 0, 2, &C::processCartToPolarSigned),
    cartCase("Vxcart2polardspsdk3::processCartToPolarPositive exact", 1, 0, &C::processCartToPolarPositive),
    cartCase("Vxcart2polardspsdk3::processCartToPolarPositive approximate", 1, 1, &C::processCartToPolarPositive),
    cartCase("Vxcart2polardspsdk3::processCartToPolarPositive gated", 1, 2, &C::processCartToPolarPositive),
});
} // namespace
