// Vxbiquadsdk3: the per-call and per-frame cascades for 1, 2, 4 and 8
// sections, the settling watch and the hold. All filter a peak (type 5), the
// design that uses both fast approximations. The per-frame cascades are set
// against the same cascade designed with the library's tan and pow.
#include "Vxbiquadsdk3.cpp"

#include "bench.h"

#include <cmath>

namespace {
using namespace vxbench;

constexpr int32_t peak = 5;
constexpr double sampleRate = 48000.0; // what the quiet host reports

// Frequency about 1 kHz, q about 0.7, gain about 6 dB (pins carry a tenth).
const std::vector<InputRange> parameterRanges = {{2, 100.0f, 101.0f}, {3, 0.07f, 0.071f}, {4, 0.6f, 0.61f}};

// The per-frame cascade of N sections as the module runs it, with the peak
// designed through std::tan and std::pow in place of the Padé tangent and
// the exponent-bit gain.
template <int N>
void libraryDesignCascade(const float* x, const float* frequency, const float* qIn, const float* gain, float* y,
    int32_t frames, double* state)
{
    const vxplatform::ScopedFlushDenormals flushDenormals;
    for (int32_t i = 0; i < frames; ++i) {
        const double f = static_cast<double>(frequency[i] * 10.0f);
        const double q0 = static_cast<double>(qIn[i] * 10.0f);
        const double q = q0 > static_cast<double>(0.1f) ? q0 : static_cast<double>(0.1f);
        const double g = static_cast<double>(gain[i] * 10.0f);
        const double K = std::tan((f * 3.141592653589793) / sampleRate);
        const double K2 = K * K;
        const double A = std::pow(10.0, std::fabs(g) / 20.0);
        const double r = K / q;
        const double v = (A / q) * K;
        double b0, b1, b2, a1, a2;
        if (g >= 0.0) {
            const double n = 1.0 / ((K2 + 1.0) + r);
            b0 = ((K2 + 1.0) + v) * n;
            b1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
            b2 = ((K2 + 1.0) - v) * n;
            a2 = ((K2 + 1.0) - r) * n;
        } else {
            const double m = 1.0 / ((K2 + 1.0) + v);
            b0 = ((K2 + 1.0) + r) * m;
            b1 = ((K2 - 1.0) + (K2 - 1.0)) * m;
            b2 = ((K2 + 1.0) - r) * m;
            a2 = ((K2 + 1.0) - v) * m;
        }
        a1 = b1;
        double u = static_cast<double>(x[i]);
        for (int k = 0; k < N; ++k) { // unrolled: N is a constant
            double& s0 = state[2 * k];
            double& s1 = state[2 * k + 1];
            const double out = b0 * u + s0;
            s0 = (b1 * u + s1) - a1 * out;
            s1 = b2 * u - a2 * out;
            u = out;
        }
        y[i] = static_cast<float>(u);
    }
}

template <int N>
Baseline libraryDesign()
{
    return {"library tan and pow design", [](benchmark::State& state, Rig& rig, int32_t frames) {
                double sections[2 * N] = {};
                const float* x = rig.buffer(1);
                const float* f = rig.buffer(2);
                const float* q = rig.buffer(3);
                const float* g = rig.buffer(4);
                float* y = rig.buffer(5);
                for (auto _ : state) {
                    libraryDesignCascade<N>(x, f, q, g, y, frames, sections);
                    benchmark::ClobberMemory();
                }
            }};
}

Case biquadCase(std::string name, int32_t sections, bool perSample, void (Vxbiquadsdk3::*routine)(int32_t, int32_t),
    std::vector<Baseline> baselines = {})
{
    std::vector<Event> events = {intValue(0, peak), intValue(6, sections - 1), streaming(1, true)};
    Traffic traffic = {{1}, {5}};
    if (perSample) {
        for (int32_t pin : {2, 3, 4})
            events.push_back(streaming(pin, true));
        traffic.reads = {1, 2, 3, 4};
    }
    return {
        .group = "Biquad cascade",
        .name = std::move(name),
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-BiQuadSDK3",
        .local = localCreator<Vxbiquadsdk3>(),
        .alone = aloneLoop(routine),
        .ranges = parameterRanges,
        .events = std::move(events),
        .startUp = true,
        .traffic = std::move(traffic),
        .baselines = std::move(baselines),
        .straight = false,
    };
}

// The watch over a static signal that does not settle (noise in the buffer),
// so that the cascade runs on.
Case settlingCase(std::string name, int32_t sections)
{
    return {
        .group = "Biquad cascade",
        .name = std::move(name),
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-BiQuadSDK3",
        .local = localCreator<Vxbiquadsdk3>(),
        .alone = aloneLoop(&Vxbiquadsdk3::processCascadeSettling),
        .ranges = parameterRanges,
        .events = {intValue(0, peak), intValue(6, sections - 1), streaming(1, false)},
        .startUp = true,
        .traffic = {{1}, {5}},
        .straight = false,
    };
}

using B = Vxbiquadsdk3;
const bool added = addCases({
    biquadCase("Vxbiquadsdk3::processCascadePerBlock<1>", 1, false, &B::processCascadePerBlock<1>),
    biquadCase("Vxbiquadsdk3::processCascadePerBlock<2>", 2, false, &B::processCascadePerBlock<2>),
    biquadCase("Vxbiquadsdk3::processCascadePerBlock<4>", 4, false, &B::processCascadePerBlock<4>),
    biquadCase("Vxbiquadsdk3::processCascadePerBlock<8>", 8, false, &B::processCascadePerBlock<8>),
    biquadCase("Vxbiquadsdk3::processCascadePerSample<1>", 1, true, &B::processCascadePerSample<1>,
        {libraryDesign<1>()}),
    biquadCase("Vxbiquadsdk3::processCascadePerSample<2>", 2, true, &B::processCascadePerSample<2>,
        {libraryDesign<2>()}),
    biquadCase("Vxbiquadsdk3::processCascadePerSample<4>", 4, true, &B::processCascadePerSample<4>,
        {libraryDesign<4>()}),
    biquadCase("Vxbiquadsdk3::processCascadePerSample<8>", 8, true, &B::processCascadePerSample<8>,
        {libraryDesign<8>()}),
    settlingCase("Vxbiquadsdk3::processCascadeSettling, 1 section", 1),
    settlingCase("Vxbiquadsdk3::processCascadeSettling, 8 sections", 8),
    {
        .group = "Biquad cascade",
        .name = "Vxbiquadsdk3::processCascadeSettled",
        .file = "VX-DSP-SDK3.sem",
        .id = u"VX-BiQuadSDK3",
        .local = localCreator<Vxbiquadsdk3>(),
        .alone = aloneLoop(&Vxbiquadsdk3::processCascadeSettled),
        .ranges = {{1, 0.5f, 0.5f}, parameterRanges[0], parameterRanges[1], parameterRanges[2]},
        .events = {intValue(0, peak), streaming(1, false)},
        .startUp = true,
        .warmUpBlocks = 400, // a static 0.5 settles well within this
        .traffic = {{}, {5}},
        .straight = false,
    },
});
} // namespace
