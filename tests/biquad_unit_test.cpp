// The biquad's coefficient design and routines called directly on a module
// object bound to the test host (the module's source is compiled in).
#include "Vxbiquadsdk3.cpp"

#include "audio_host.h"
#include "biquad_reference.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <limits>
#include <vector>

namespace {

uint64_t bits64(double v) { return std::bit_cast<uint64_t>(v); }

#define EXPECT_DOUBLE_BITS(expected, actual) \
    EXPECT_EQ(bits64(expected), bits64(actual)) << "expected " << (expected) << " got " << (actual)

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
        {6.0, bits64(1.9344100952148438)},
        {10.0, bits64(3.192014694213867)},
        {20.0, 0x4024000000000000u}, // exactly 10
        {40.0, bits64(99.71099853515625)},
    };
    for (const auto& c : cases) {
        const biquadref::Coeffs k = b.design(7, 0.0, 0.707, c.g);
        EXPECT_EQ(c.expected, bits64(k.b0)) << "g = " << c.g;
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
