// The biquad's coefficient design and routines called directly on a module
// object bound to the test host (the module's source is compiled in).
#include "Vxbiquadsdk3.cpp"

#include "audio_host.h"
#include "biquad_reference.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <complex>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using vxtest::bitsOfDouble;

constexpr double kPi = 3.141592653589793;

struct DirectBiquad {
    explicit DirectBiquad(float rate = 48000.0f, int32_t block = 64) : host(rate, block)
    {
        module.bindHost(&host);
        module.startUp();
    }

    void setInt(int32_t pin, int32_t value)
    {
        gmpi::MpEvent event{};
        event.eventType = gmpi::EVENT_PIN_SET;
        event.pinIndex = pin;
        event.byteCount = 4;
        std::memcpy(event.inlineData, &value, 4);
        module.runBlock(0, &event);
    }

    // Events of one event time, in a block of no frames: {type, pin, value}.
    void sendAtOnce(const std::vector<std::array<int32_t, 3>>& list)
    {
        std::vector<gmpi::MpEvent> events(list.size());
        for (size_t k = 0; k < list.size(); ++k) {
            events[k].eventType = list[k][0];
            events[k].pinIndex = list[k][1];
            events[k].byteCount = list[k][0] == gmpi::EVENT_PIN_SET ? 4 : 0;
            std::memcpy(events[k].inlineData, &list[k][2], 4);
            events[k].next = k + 1 < list.size() ? &events[k + 1] : nullptr;
        }
        module.runBlock(0, events.data());
    }

    // The per-frame cascade of the given depth, called as the SDK calls it.
    void runPerSample(int32_t sections, int32_t offset, int32_t count)
    {
        using Routine = void (Vxbiquadsdk3::*)(int32_t, int32_t);
        static constexpr Routine routines[8] = {&Vxbiquadsdk3::processCascadePerSample<1>,
            &Vxbiquadsdk3::processCascadePerSample<2>, &Vxbiquadsdk3::processCascadePerSample<3>,
            &Vxbiquadsdk3::processCascadePerSample<4>, &Vxbiquadsdk3::processCascadePerSample<5>,
            &Vxbiquadsdk3::processCascadePerSample<6>, &Vxbiquadsdk3::processCascadePerSample<7>,
            &Vxbiquadsdk3::processCascadePerSample<8>};
        const Routine routine = routines[sections - 1];
        (module.*routine)(offset, count);
    }

    biquadref::Coeffs design(int32_t type, double f, double q, double g, double preset = 0.0)
    {
        setInt(0, type);
        biquadref::Coeffs c{preset, preset, preset, preset, preset};
        module.computeBiquadCoefficients(f, q, g, c.b0, c.b1, c.b2, c.a1, c.a2);
        return c;
    }

    vxhost::AudioHost host;
    Vxbiquadsdk3 module;
};

void expectSameCoeffs(const biquadref::Coeffs& expected, const biquadref::Coeffs& actual)
{
    EXPECT_DOUBLE_BITS(expected.b0, actual.b0);
    EXPECT_DOUBLE_BITS(expected.b1, actual.b1);
    EXPECT_DOUBLE_BITS(expected.b2, actual.b2);
    EXPECT_DOUBLE_BITS(expected.a1, actual.a1);
    EXPECT_DOUBLE_BITS(expected.a2, actual.a2);
}

// |H(e^jw)| of one section, evaluated independently in complex double.
double magnitude(const biquadref::Coeffs& c, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}

TEST(BiquadDesign, TangentApproximationValues)
{
    const struct {
        double x, tan;
    } cases[] = {
        {0.1, 0.10033467208544038},
        {1.0, 1.5573770491803278},
        {1.5, 14.042553191489361},
        {kPi / 2, 2293.326093879916},
        {0.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_BITS(c.tan, Vxbiquadsdk3::approximateTan(c.x)) << "x = " << c.x;
}

// At f = 0 the high shelf's boost form has b0 = A, its cut form b0 = 1/A.
TEST(BiquadDesign, GainWordsFromDecibels)
{
    DirectBiquad b;
    const struct {
        double g;
        uint64_t expected;
    } cases[] = {
        {0.0, 0x3FEF127F00000000u},
        {-0.0, 0x3FEF127F00000000u}, // -0 takes the boost form
        {6.0, bitsOfDouble(1.9344100952148438)},
        {10.0, bitsOfDouble(3.192014694213867)},
        {20.0, 0x4024000000000000u}, // exactly 10
        {40.0, bitsOfDouble(99.71099853515625)},
    };
    for (const auto& c : cases) {
        const biquadref::Coeffs k = b.design(7, 0.0, 0.707, c.g);
        EXPECT_EQ(c.expected, bitsOfDouble(k.b0)) << "g = " << c.g;
    }
    EXPECT_DOUBLE_BITS(0.1, b.design(7, 0.0, 0.707, -20.0).b0);
    EXPECT_EQ(0.0, b.design(7, 0.0, 0.707, 6200.0).b0); // word beyond the int range: A = -0
    EXPECT_FALSE(std::isfinite(b.design(7, 0.0, 0.707, 6191.5).b0)); // word 0x7FF00000 and up
    // NaN takes the cut form with A = -0.
    const biquadref::Coeffs nanGain = b.design(7, 0.0, 0.707, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(std::numeric_limits<double>::infinity(), nanGain.b0);
}

TEST(BiquadDesign, MinusZeroGainDesignsLikeZero)
{
    DirectBiquad b;
    for (int32_t type : {5, 6, 7})
        expectSameCoeffs(b.design(type, 1000.0, 0.9, 0.0), b.design(type, 1000.0, 0.9, -0.0));
}

TEST(BiquadDesign, ZeroFrequencyLowPass)
{
    DirectBiquad b;
    const biquadref::Coeffs c = b.design(0, 0.0, 0.707, 0.0);
    expectSameCoeffs({0.0, 0.0, 0.0, -2.0, 1.0}, c);
}

TEST(BiquadDesign, HalfSampleRateUsesTheFiniteTangent)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        DirectBiquad b(rate);
        for (int32_t type = 0; type <= 7; ++type) {
            biquadref::Coeffs expected;
            biquadref::designFromK(type, 2293.326093879916, 0.707, 6.0, expected);
            expectSameCoeffs(expected, b.design(type, rate / 2.0, 0.707, 6.0));
        }
    }
}

TEST(BiquadDesign, TypeOutsideRangeWritesNothing)
{
    DirectBiquad b;
    for (int32_t type : {8, -1, 100, std::numeric_limits<int32_t>::min()}) {
        const biquadref::Coeffs c = b.design(type, 1000.0, 0.707, 6.0, 12345.0);
        expectSameCoeffs({12345.0, 12345.0, 12345.0, 12345.0, 12345.0}, c);
    }
}

// Every type, both forms, odd frequencies (negative, above half the rate)
// and a NaN gain, against the reference written from the design table.
TEST(BiquadDesign, MatchesReferenceBitForBit)
{
    DirectBiquad b(44100.0f);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int32_t type = 0; type <= 7; ++type)
        for (double f : {0.0, 20.0, 440.0, 1000.0, 5000.0, 20000.0, 22050.0, 30000.0, -100.0})
            for (double q : {0.1, 0.10000000149011612, 0.707, 1.0, 10.0})
                for (double g : {-30.0, -20.0, -6.0, -0.0, 0.0, 3.0, 20.0, 40.0, nan}) {
                    SCOPED_TRACE(testing::Message() << "type " << type << " f " << f << " q " << q << " g " << g);
                    biquadref::Coeffs expected;
                    biquadref::design(type, 44100.0, f, q, g, expected);
                    expectSameCoeffs(expected, b.design(type, f, q, g));
                }
}

// The responses of the designed section, by an independent evaluation of
// H(z): at the frequency K stands for (2 atan K), at 0 Hz and at fs/2.
TEST(BiquadDesign, ResponsesMatchTheFilterTypes)
{
    DirectBiquad b;
    const double f = 1000.0, q = 2.0, fs = 48000.0;
    const double K = Vxbiquadsdk3::approximateTan((f * kPi) / fs);
    const double wK = 2.0 * std::atan(K);
    const double A = biquadref::gainWord(12.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int32_t type;
        double g;
        double atK, atZero, atHalf; // NaN: not checked
    } cases[] = {
        {0, 0.0, q, 1.0, 0.0},
        {1, 0.0, q, 0.0, 1.0},
        {2, 0.0, q, 0.0, 0.0},
        {3, 0.0, 1.0, 0.0, 0.0},
        {4, 0.0, 0.0, 1.0, 1.0},
        {5, 12.0, A, 1.0, 1.0},
        {5, -12.0, 1.0 / A, 1.0, 1.0},
        {6, 12.0, nan, A, 1.0},
        {6, -12.0, nan, 1.0 / A, 1.0},
        {7, 12.0, nan, 1.0, A},
        {7, -12.0, nan, 1.0, 1.0 / A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " g " << c.g);
        const biquadref::Coeffs k = b.design(c.type, f, q, c.g);
        if (!std::isnan(c.atK)) {
            EXPECT_NEAR(c.atK, magnitude(k, wK), 1e-9);
        }
        EXPECT_NEAR(c.atZero, magnitude(k, 0.0), 1e-9);
        EXPECT_NEAR(c.atHalf, magnitude(k, kPi), 1e-9);
    }
}

TEST(BiquadDesign, PeakOfTwentyDecibelsGivesTen)
{
    DirectBiquad b;
    const double f = 1000.0, fs = 48000.0;
    const double K = Vxbiquadsdk3::approximateTan((f * kPi) / fs);
    EXPECT_NEAR(10.0, magnitude(b.design(5, f, 1.0, 20.0), 2.0 * std::atan(K)), 1e-9);
    EXPECT_NEAR(0.1, magnitude(b.design(5, f, 1.0, -20.0), 2.0 * std::atan(K)), 1e-12);
    // At f itself the approximated tangent is close to the true one.
    EXPECT_NEAR(10.0, magnitude(b.design(5, f, 1.0, 20.0), 2.0 * kPi * f / fs), 1e-4);
}

// The routines called directly over buffers of their own.
struct DirectRun : DirectBiquad {
    DirectRun() : buffers(6, std::vector<float>(64, 0.0f))
    {
        for (int32_t pin = 1; pin <= 5; ++pin)
            module.attachBuffer(pin, buffers[pin].data());
        buffers[2].assign(64, 100.0f); // 1 kHz
        buffers[3].assign(64, 0.0707f);
    }
    std::vector<float>& signal() { return buffers[1]; }
    std::vector<float>& out() { return buffers[5]; }
    std::vector<std::vector<float>> buffers;
};

TEST(BiquadRoutines, EmptyCallCountsTowardsTheFlush)
{
    DirectRun r;
    r.signal()[0] = std::numeric_limits<float>::quiet_NaN();
    r.module.processCascadePerBlock<1>(0, 1); // call 1: the state turns NaN
    EXPECT_TRUE(std::isnan(r.out()[0]));
    r.module.processCascadePerBlock<1>(0, 0); // call 2: writes nothing
    r.signal()[0] = 0.5f;
    r.module.processCascadePerBlock<1>(0, 1); // call 3: flushed first
    EXPECT_FALSE(std::isnan(r.out()[0]));
}

TEST(BiquadRoutines, EmptySettlingCallAtOffsetZeroWatchesTheBlockEnd)
{
    DirectRun r;
    r.signal()[63] = 1.0f; // x from frame 63; frame 62 of the output holds 0 = lastOutput
    r.module.processCascadeSettling(0, 0);
    ASSERT_FALSE(r.host.records.empty());
    const vxhost::HostRecord& last = r.host.records.back();
    EXPECT_EQ(vxhost::HostRecord::Streaming, last.kind);
    EXPECT_EQ(5, last.pin);
    EXPECT_EQ(63, last.frame);
    EXPECT_FALSE(last.streaming);
    EXPECT_EQ(gmpi::SLEEP_ENABLE, r.module.sleepModeNow());
    for (float v : r.out())
        EXPECT_EQ(0.0f, v); // nothing written
    // The hold now repeats x.
    r.module.processCascadeSettled(10, 2);
    EXPECT_EQ(1.0f, r.out()[10]);
    EXPECT_EQ(1.0f, r.out()[11]);
    EXPECT_EQ(0.0f, r.out()[12]);
}

TEST(BiquadRoutines, FlushResetsNonFiniteState)
{
    DirectRun r;
    r.signal()[0] = std::numeric_limits<float>::infinity();
    r.module.processCascadePerBlock<2>(0, 1);
    r.module.flushNonFinite();
    r.signal()[0] = 0.25f;
    r.module.processCascadePerBlock<2>(0, 1);
    const biquadref::Coeffs c = r.design(0, 1000.0, static_cast<double>(0.0707f * 10.0f), 0.0);
    // From all-zero state: b0 twice over.
    EXPECT_FLOAT_BITS(static_cast<float>(c.b0 * (c.b0 * 0.25)), r.out()[0]);
}

// The per-frame cascades design frames in pairs, one per lane; every frame
// must still get the section the frame-by-frame design gives it. Parameter
// values mix noise with edges: NaN, infinities, denormals (read as zero
// under denormals-are-zero), zero and minus zero, frequencies at and beyond
// half the rate, Q at and below the floor, gains whose word overflows into
// infinity, NaN and -0.
// With nonFinite false, only the edges that still design a finite section.
struct ModulatedInputs {
    ModulatedInputs(size_t frames, uint32_t seed, bool nonFinite = true)
        : frequency(frames), q(frames), gain(frames), signal(frames)
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float denormal = 1e-40f;
        const std::vector<float> finiteFrequencies = {0.0f, -0.0f, denormal, 2400.0f, 2401.0f, 3000.0f, -50.0f};
        const std::vector<float> nonFiniteFrequencies = {nan, inf, -inf, 1e30f};
        const std::vector<float> qEdges = {0.0f, nan, inf, -1.0f, denormal, 0.01f, 0.010000001f, 0.05f, 1e30f};
        const std::vector<float> finiteGains = {0.0f, -0.0f, nan, inf, -inf, denormal, -denormal, 2.0f, -2.0f, 619.8f, 1e30f};
        const std::vector<float> nonFiniteGains = {619.2f, -619.2f}; // gain words of infinity and NaN
        std::vector<float> frequencyEdges = finiteFrequencies, gainEdges = finiteGains;
        if (nonFinite) {
            frequencyEdges.insert(frequencyEdges.end(), nonFiniteFrequencies.begin(), nonFiniteFrequencies.end());
            gainEdges.insert(gainEdges.end(), nonFiniteGains.begin(), nonFiniteGains.end());
        }
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        auto pick = [&](const std::vector<float>& edges, float low, float high) {
            const size_t k = random() % (3 * edges.size()); // one frame in three at an edge
            return k < edges.size() ? edges[k] : low + (high - low) * uniform(random);
        };
        for (size_t i = 0; i < frames; ++i) {
            frequency[i] = pick(frequencyEdges, 1.0f, 2300.0f);
            q[i] = pick(qEdges, 0.0f, 0.5f);
            gain[i] = pick(gainEdges, -4.0f, 4.0f);
            signal[i] = 2.0f * uniform(random) - 1.0f;
        }
    }
    std::vector<float> frequency, q, gain, signal;
};

#if defined(__SSE2__) // the pair design
bool sameOrBothNaN(double a, double b) { return bitsOfDouble(a) == bitsOfDouble(b) || (std::isnan(a) && std::isnan(b)); }

// Each lane of a pair against the reference, the per-call design and the
// frame designed alone, for pairs at even and odd frames.
template <int Type>
void expectPairsDesignLikeFrames(const ModulatedInputs& in, float offset)
{
    SCOPED_TRACE(testing::Message() << "type " << Type);
    DirectBiquad b;
    b.sendAtOnce({{gmpi::EVENT_PIN_SET, 0, Type}, {gmpi::EVENT_PIN_SET, 7, std::bit_cast<int32_t>(offset)}});
    b.module.attachBuffer(2, const_cast<float*>(in.frequency.data()));
    b.module.attachBuffer(3, const_cast<float*>(in.q.data()));
    b.module.attachBuffer(4, const_cast<float*>(in.gain.data()));
    const vxplatform::ScopedFlushDenormals flushDenormals; // as in the routines
    for (int32_t first = 0; first + 1 < static_cast<int32_t>(in.frequency.size()); ++first) {
        const Vxbiquadsdk3::Coefficients<Vxbiquadsdk3::FramePair> pair =
            b.module.designFrames<Type, 2, Vxbiquadsdk3::FramePair>(first);
        for (int k = 0; k < 2; ++k) {
            const int32_t frame = first + k;
            double f, q, g;
            biquadref::Cascade perFrame;
            perFrame.sections = 2;
            perFrame.perSample = true;
            perFrame.qOffset = offset;
            perFrame.params(in.frequency[frame], in.q[frame], in.gain[frame], f, q, g);
            biquadref::Coeffs expected;
            biquadref::design(Type, 48000.0, f, q, g, expected);
            const biquadref::Coeffs perCall = b.design(Type, f, q, g);
            const Vxbiquadsdk3::Coefficients<double> alone = b.module.designFrames<Type, 2, double>(frame);
            const double got[] = {pair.b0[k], pair.b1[k], pair.b2[k], pair.a1[k], pair.a2[k]};
            const double want[] = {expected.b0, expected.b1, expected.b2, expected.a1, expected.a2};
            const double sameDesign[][5] = {{perCall.b0, perCall.b1, perCall.b2, perCall.a1, perCall.a2},
                {alone.b0, alone.b1, alone.b2, alone.a1, alone.a2}};
            for (int c = 0; c < 5; ++c) {
                ASSERT_TRUE(sameOrBothNaN(want[c], got[c]))
                    << "frame " << frame << " coefficient " << c << ": f " << f << " q " << q << " g " << g
                    << " expected " << want[c] << " got " << got[c];
                for (const auto& other : sameDesign)
                    ASSERT_TRUE(sameOrBothNaN(other[c], got[c])) << "frame " << frame << " coefficient " << c;
            }
        }
    }
}

TEST(BiquadRoutines, PairDesignMatchesFrameByFrameDesign)
{
    const ModulatedInputs in(200, 19);
    [&]<int... Type>(std::integer_sequence<int, Type...>) {
        (expectPairsDesignLikeFrames<Type>(in, 0.25f), ...);
    }(std::make_integer_sequence<int, 8>());
}
#endif

// Whole routines over modulated inputs, called piecewise as events split
// blocks (odd and even lengths and offsets, single frames, empty calls),
// against the frame-by-frame reference with its flush cadence.
TEST(BiquadRoutines, PerFrameCascadeMatchesFrameByFrameAcrossCalls)
{
    constexpr int32_t block = 256;
    const struct {
        int32_t type, sections;
        float offset;
    } cases[] = {{0, 1, 0.0f}, {1, 2, 0.3f}, {2, 3, 0.1f}, {3, 4, 0.0f}, {4, 5, 0.2f}, {5, 1, 0.0f}, {5, 2, 0.05f},
        {5, 8, 0.4f}, {6, 1, 0.0f}, {6, 8, 0.1f}, {7, 3, 0.2f}, {7, 8, 0.0f}};
    // One block with non-finite designs, the flush on the 27th call clears it.
    const struct {
        std::vector<int32_t> calls;
        bool nonFinite;
    } splits[] = {{{block}, false}, {{0, 1, 63, 64, 65, 63}, false}, {{100, 0, 129, 27}, false}, {{255, 1}, true},
        {{50, 50, 50, 50, 56}, false}, {{64, 64, 64, 64}, false}, {{1, 2, 3, 250}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.sections << " sections");
        DirectBiquad b(48000.0f, block);
        std::vector<std::vector<float>> buffers(6, std::vector<float>(block, 0.0f));
        for (int32_t pin = 1; pin <= 5; ++pin)
            b.module.attachBuffer(pin, buffers[pin].data());
        // Type, depth, offset, signal and frequency streaming at one event
        // time: the routine before (one per-frame section) runs once over
        // no frames, then the chosen one.
        b.sendAtOnce({{gmpi::EVENT_PIN_SET, 0, c.type}, {gmpi::EVENT_PIN_SET, 6, c.sections - 1},
            {gmpi::EVENT_PIN_SET, 5 + std::max(c.sections, 2), std::bit_cast<int32_t>(c.offset)},
            {gmpi::EVENT_PIN_STREAMING_START, 1, 0}, {gmpi::EVENT_PIN_STREAMING_START, 2, 0}});
        biquadref::Cascade ref;
        ref.type = c.type;
        ref.sections = c.sections;
        ref.perSample = true;
        ref.qOffset = c.sections >= 2 ? c.offset : 0.0f;
        std::vector<float> expected(block);
        ref.call(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
        ref.call(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
        uint32_t seed = 1;
        for (const auto& split : splits) {
            const ModulatedInputs in(block, seed++, split.nonFinite);
            buffers[1] = in.signal;
            buffers[2] = in.frequency;
            buffers[3] = in.q;
            buffers[4] = in.gain;
            int32_t first = 0;
            for (int32_t count : split.calls) {
                {
                    const vxplatform::ScopedFlushDenormals flushDenormals; // as the module runs
                    ref.call(in.signal.data(), in.frequency.data(), in.q.data(), in.gain.data(), expected.data(),
                        first, count);
                }
                b.runPerSample(c.sections, first, count);
                first += count;
            }
            for (int32_t i = 0; i < block; ++i) {
                const float got = buffers[5][i];
                ASSERT_TRUE(vxtest::bitsOf(expected[i]) == vxtest::bitsOf(got) || (std::isnan(expected[i]) && std::isnan(got)))
                    << "frame " << i << ": expected " << expected[i] << " got " << got;
            }
        }
    }
}

#if defined(VX_FP_MODE_SSE)
// Every routine leaves the thread's floating-point mode as it found it.
TEST(BiquadRoutines, FloatingPointModeRestored)
{
    DirectRun r;
    r.signal().assign(64, 0.25f);
    auto controlWord = [] { return _mm_getcsr() & ~0x3Fu; }; // without the exception flags
    const unsigned int before = controlWord();
    r.module.processCascadePerSample<8>(0, 64);
    EXPECT_EQ(before, controlWord());
    r.module.processCascadePerBlock<5>(0, 64);
    EXPECT_EQ(before, controlWord());
    r.module.processCascadeSettling(0, 64);
    EXPECT_EQ(before, controlWord());
    r.setInt(0, 9); // no design: silence
    r.module.processCascadePerBlock<1>(0, 64);
    EXPECT_EQ(before, controlWord());
}
#endif

} // namespace
