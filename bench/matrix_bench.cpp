// Vxmatrix4xsdk3: four signals into four outputs through sixteen gains.
#include "Vxmatrix4xsdk3.cpp"

#include "bench.h"

namespace {
using namespace vxbench;

// Pins 0 to 19 (the four signals and sixteen gains) are all set streaming.
std::vector<Event> allInputsStreaming()
{
    std::vector<Event> events;
    for (int32_t pin = 0; pin < 20; ++pin)
        events.push_back(streaming(pin, true));
    return events;
}

// Returns count consecutive pins starting at first; a count of 0 or less gives an empty list. For
// example, pinRange(20, 4) yields 20, 21, 22 and 23.
std::vector<int32_t> pinRange(int32_t first, int32_t count)
{
    std::vector<int32_t> pins;
    for (int32_t pin = first; pin < first + count; ++pin)
        pins.push_back(pin);
    return pins;
}

// The first traffic set holds all 20 input pins and the second holds the four output pins, 20 to
// 23.
const bool added = addCases({{
    .group = "Limiter, matrix, stereo balance",
    .name = "Vxmatrix4xsdk3::processMatrix",
    .file = "VX-DSP-SDK3.sem",
    .id = u"VX-Matrix4xSDK3",
    .local = localCreator<Vxmatrix4xsdk3>(),
    .alone = aloneLoop(&Vxmatrix4xsdk3::processMatrix),
    .events = allInputsStreaming(),
    .traffic = {pinRange(0, 20), pinRange(20, 4)},
}});
} // namespace
