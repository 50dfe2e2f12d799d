// Vxmath2sdk3: the six fast functions, against the library's sinf, cosf,
// tanf, tanhf, expf and logf on the same data.
#include "Vxmath2sdk3.cpp"

#include "bench.h"

#include <cmath>

namespace {
using namespace vxbench;

// The operation goes to pin 0 as an integer and matches the routine passed with it. low and high
// range the input on pin 1. The baselines are moved into the case, and each names a library
// function with pins 1 and 2.
Case mathCase(const char* name, int32_t operation, void (Vxmath2sdk3::*routine)(int32_t, int32_t), float low,
    float high, std::vector<Baseline> baselines)
{
    return {
        .group = "Math",
        .name = name,
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-Math2SDK3",
        .local = localCreator<Vxmath2sdk3>(),
        .alone = aloneLoop(routine),
        .ranges = {{1, low, high}},
        .events = {intValue(0, operation), streaming(1, true)},
        .traffic = {{1}, {2}},
        .baselines = std::move(baselines),
    };
}

// Each range follows its function's domain. tan stays within ±1.5, inside its poles at about
// ±1.571. log takes only positive inputs, from 0.001 to 1000. tanh flattens out past about ±4.
// exp's ±10 keeps expf far below float overflow, since e^10 is about 22026.
const bool added = addCases({
    mathCase("Vxmath2sdk3::processMathSin", 0, &Vxmath2sdk3::processMathSin, -10.0f, 10.0f,
        {libraryFunction<sinf>("sinf", 1, 2)}),
    mathCase("Vxmath2sdk3::processMathCos", 1, &Vxmath2sdk3::processMathCos, -10.0f, 10.0f,
        {libraryFunction<cosf>("cosf", 1, 2)}),
    mathCase("Vxmath2sdk3::processMathTan", 2, &Vxmath2sdk3::processMathTan, -1.5f, 1.5f,
        {libraryFunction<tanf>("tanf", 1, 2)}),
    mathCase("Vxmath2sdk3::processMathTanh", 3, &Vxmath2sdk3::processMathTanh, -4.0f, 4.0f,
        {libraryFunction<tanhf>("tanhf", 1, 2)}),
    mathCase("Vxmath2sdk3::processMathExp", 4, &Vxmath2sdk3::processMathExp, -10.0f, 10.0f,
        {libraryFunction<expf>("expf", 1, 2)}),
    mathCase("Vxmath2sdk3::processMathLog", 5, &Vxmath2sdk3::processMathLog, 0.001f, 1000.0f,
        {libraryFunction<logf>("logf", 1, 2)}),
});
} // namespace
