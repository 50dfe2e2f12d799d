// Vxpolar2cartsdk3: exact, fast and gated (gate open) routines.
#include "Vxpolar2cartsdk3.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// The method is sent to pin 0 as an integer, and pin 5 is set true for all three cases. Pin 2 is
// ranged -180 to 180, one full turn, while pin 1 streams with no range given.
Case polarCase(const char* name, int32_t method, void (Vxpolar2cartsdk3::*routine)(int32_t))
{
    return {
        .group = "Coordinate converters",
        .name = name,
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-Polar2CartSDK3",
        .local = localCreator<Vxpolar2cartsdk3>(),
        .alone = aloneLoop(routine),
        .ranges = {{2, -180.0f, 180.0f}},
        .events = {intValue(0, method), boolValue(5, true), streaming(1, true), streaming(2, true)},
        .traffic = {{1, 2}, {3, 4}},
    };
}

using P = Vxpolar2cartsdk3;
// Methods 0, 1 and 2 pair with the exact, fast and gated routines.
const bool added = addCases({
    polarCase("Vxpolar2cartsdk3::processPolarToCart", 0, &P::processPolarToCart),
    polarCase("Vxpolar2cartsdk3::processPolarToCartFast", 1, &P::processPolarToCartFast),
    polarCase("Vxpolar2cartsdk3::processPolarToCartGated", 2, &P::processPolarToCartGated),
});
} // namespace
