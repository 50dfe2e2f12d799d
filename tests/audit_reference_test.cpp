// Every per-frame routine of the audio modules against a reference model
// written independently of the module sources, over many inputs (ordinary
// values, zeros of both signs, infinities, NaN), compared bit for bit.
#include "audio_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <tuple>
#include <utility>

namespace {

using vxhost::AudioModule;
using vxhost::ModuleFile;

constexpr int32_t kBlock = 256;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

using vxtest::dspFile;

// Frames of test input: a few special values first, then random ones in
// [-range, range].
std::vector<float> inputs(uint32_t seed, float range, bool specials = true)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-range, range);
    std::vector<float> v;
    if (specials)
        v = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, inf, -inf, nan, 1e-40f, -3.0f};
    while (static_cast<int32_t>(v.size()) < kBlock)
        v.push_back(dist(rng));
    return v;
}

uint32_t bits(float v);
float withBits(uint32_t b);

// Inputs across the whole float range: special values (zeros, infinities,
// NaNs of both signs and several payloads, denormals, the extremes), one bit
// pattern in every 65521 (every exponent, both signs), and 512 consecutive
// floats on each side of every edge given.
std::vector<float> sweep(const std::vector<float>& edges)
{
    std::vector<float> v = {0.0f, -0.0f, inf, -inf, nan, -nan, withBits(0x7F800001u), withBits(0xFFBADBADu),
        withBits(1u), withBits(0x807FFFFFu), std::numeric_limits<float>::min(), -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::max(), 2147483648.0f, -2147483648.0f};
    for (uint64_t b = 0; b < (uint64_t{1} << 32); b += 65521)
        v.push_back(withBits(static_cast<uint32_t>(b)));
    for (float edge : edges) {
        float below = edge, above = edge;
        for (int32_t k = 0; k < 512; ++k) {
            below = std::nextafter(below, -inf);
            above = std::nextafter(above, inf);
            v.push_back(below);
            v.push_back(above);
        }
    }
    return v;
}

uint32_t bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

float withBits(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}

float absf(float v) { return withBits(bits(v) & 0x7FFFFFFFu); }

// NaN results compare as NaN (any payload); everything else bit for bit.
void expectSame(float expected, float actual, const std::string& what, int32_t frame)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " frame " << frame << " got " << actual;
        return;
    }
    EXPECT_EQ(bits(expected), bits(actual)) << what << " frame " << frame << " expected " << expected << " got " << actual;
}

// Runs a module over one block with every listed audio input streaming and
// holding the given frames; a mode pin (if any) gets its value first.
struct ModuleRun {
    const char16_t* id;
    int32_t modePin;      // -1: none
    int32_t mode;
    std::vector<int32_t> inPins;
    std::vector<int32_t> outPins;
};

std::vector<std::vector<float>> run(const ModuleRun& r, const std::vector<std::vector<float>>& in,
    const std::function<void(AudioModule&)>& extra = {})
{
    AudioModule m(dspFile(), r.id, 44100.0f, static_cast<int32_t>(in.at(0).size()));
    if (r.modePin >= 0)
        m.sendInt(r.modePin, 0, r.mode);
    for (size_t k = 0; k < r.inPins.size(); ++k) {
        m.buffer(r.inPins[k]) = in[k];
        m.sendStreaming(r.inPins[k], 0, true);
    }
    if (extra)
        extra(m);
    m.runBlock();
    std::vector<std::vector<float>> out;
    for (int32_t p : r.outPins)
        out.push_back(m.buffer(p));
    return out;
}

using Shaper2 = float (*)(float, float);
using Shaper3 = float (*)(float, float, float);

float cubic(float x, float d)
{
    const float b = d * 10.0f;
    return ((b * 0.2f + 1.0f) - (x * x) * b) * x;
}
float boost(float x, float d)
{
    const float b = d * 10.0f;
    const float a = absf(x);
    return ((a + b) * x) / ((x * x + 1.0f) + (b - 1.0f) * a);
}
float boost2(float x, float d) { return boost(x + x, d) * 0.5f; }
float foldbackOf(float u)
{
    const float v = (absf(u) * withBits(0xBECF817Au) + 1.27323949f) * u;
    return (v * 0.225f) * (absf(v) - 1.0f) + v;
}
float foldback(float x, float g) { return foldbackOf(g * x); }
float foldback2(float x, float g) { return foldbackOf((x * g) + (x * g)) * 0.5f; }
float softclip(float x, float k)
{
    const float u = x * k;
    const float n = (k * 0.25f + 1.0f) / k;
    return n * (u / ((u * u) * 0.28f + 1.0f));
}
float shaper(float x, float s, float c)
{
    const float h = (s + s) / (1.0f - s);
    return (((h + 1.0f) * x) / (absf(x) * h + 1.0f)) * c;
}
float shaper2(float x, float s, float c)
{
    const float x2 = x + x;
    const float h = (s + s) / (1.0f - s);
    return (c * 0.5f) * (((h + 1.0f) * x2) / (absf(x2) * h + 1.0f));
}

TEST(AuditShapers, TwoInputCurves)
{
    struct Case {
        const char* name;
        ModuleRun r;
        Shaper2 f;
    };
    const Case cases[] = {
        {"cubic", {u"VX-WaveShaper2SDK3", -1, 0, {0, 1}, {2}}, cubic},
        {"boost", {u"VX-BoosterSDK3", 0, 0, {1, 2}, {3}}, boost},
        {"boost x2", {u"VX-BoosterSDK3", 0, -7, {1, 2}, {3}}, boost2},
        {"foldback", {u"VX-Foldback2SDK3", 0, 0, {1, 2}, {3}}, foldback},
        {"foldback x2", {u"VX-Foldback2SDK3", 0, 3, {1, 2}, {3}}, foldback2},
        {"softclip", {u"VX-SoftclipSDK3", -1, 0, {0, 1}, {2}}, softclip},
    };
    for (const Case& c : cases) {
        for (float range : {1.0f, 4.0f, 100.0f}) {
            const auto x = inputs(1, range);
            const auto d = inputs(2, range, false);
            const auto y = run(c.r, {x, d})[0];
            for (int32_t i = 0; i < kBlock; ++i)
                expectSame(c.f(x[i], d[i]), y[i], c.name, i);
        }
    }
}

TEST(AuditShapers, Waveshaper)
{
    for (int32_t mode : {0, 1}) {
        const auto x = inputs(3, 2.0f);
        const auto s = inputs(4, 1.5f, false);
        const auto c = inputs(5, 2.0f, false);
        const auto y = run({u"VX-WaveshaperSDK3", 0, mode, {1, 2, 3}, {4}}, {x, s, c})[0];
        for (int32_t i = 0; i < kBlock; ++i)
            expectSame(mode == 0 ? shaper(x[i], s[i], c[i]) : shaper2(x[i], s[i], c[i]), y[i], "waveshaper", i);
    }
}

// ---- Fast math ----

int32_t truncated32(float v) { return (v >= -2147483648.0f && v < 2147483648.0f) ? static_cast<int32_t>(v) : INT32_MIN; }

float parabolicSine(float a)
{
    const float b = a * 1.27323949f - (a * 0.405284733f) * absf(a);
    const float p = withBits(bits(0.223085105f) | (bits(a) & 0x80000000u));
    return (p * b + 0.776330233f) * b;
}
float mathSin(float x)
{
    const int32_t k = truncated32(x * 0.159154937f);
    const float h = x < 0.0f ? -0.5f : 0.5f;
    return parabolicSine((h + static_cast<float>(k)) * 6.28318548f - x);
}
float mathCos(float x) { return mathSin(x + 1.57079637f); }
float mathTan(float x)
{
    const float n = parabolicSine(x);
    const float c = 1.0f - absf(x) * 0.636619747f;
    const float d = (c * 0.546413362f) * (1.0f - c * c) + c;
    return n / d;
}
float powerOfTwo(float t)
{
    if (!(t >= -126.0f))
        t = -126.0f;
    const float u = (t + 126.942696f) * 8388608.0f;
    // Out of range (and NaN) the processor's truncation gives INT64_MIN.
    const int64_t n = (u >= -9223372036854775808.0f && u < 9223372036854775808.0f) ? static_cast<int64_t>(u) : INT64_MIN;
    return withBits(static_cast<uint32_t>(n));
}
float mathTanh(float x) { return 2.0f / (powerOfTwo(x * -2.88539004f) + 1.0f) - 1.0f; }
float mathExp(float x) { return powerOfTwo(x * 1.44269502f); }
float mathLog(float x) { return static_cast<float>(bits(x)) * 8.26295832e-08f - 87.9899673f; }

TEST(AuditMath, EveryOperation)
{
    using F = float (*)(float);
    const F f[6] = {mathSin, mathCos, mathTan, mathTanh, mathExp, mathLog};
    for (int32_t op = 0; op < 6; ++op) {
        // Outside the ranges of validity too (infinities, NaN, negative
        // logarithms): the bit patterns the steps give.
        const std::vector<float> x = inputs(10 + op, op == 2 ? 3.0f : 40.0f);
        const auto y = run({u"VX-Math2SDK3", 0, op, {1}, {2}}, {x})[0];
        for (int32_t i = 0; i < kBlock; ++i)
            expectSame(f[op](x[i]), y[i], "operation " + std::to_string(op), i);
    }
}

// The whole float range, with the edges of the truncations: where x times
// 1/(2 pi) leaves the 32-bit integers (sine, cosine), and where the exponent
// trick's u reaches 2^31, 2^32, 2^55 and 2^63 (exponential, hyperbolic
// tangent). The exponential builds its bits, so they match exactly, NaN
// patterns included.
TEST(AuditMath, EveryOperationOverTheWholeRange)
{
    using F = float (*)(float);
    const F f[6] = {mathSin, mathCos, mathTan, mathTanh, mathExp, mathLog};
    const std::vector<float> folds = {2147483648.0f / 0.159154937f, -2147483648.0f / 0.159154937f};
    std::vector<float> wraps; // t where u = (t + 126.942696) 2^23 reaches 2^31, 2^32, 2^55, 2^63
    for (float u : {0x1p31f, 0x1p32f, 0x1p55f, 0x1p63f})
        wraps.push_back(u / 8388608.0f - 126.942696f);
    std::vector<float> expEdges = {-126.0f / 1.44269502f}, tanhEdges = {-126.0f / -2.88539004f};
    for (float t : wraps) {
        expEdges.push_back(t / 1.44269502f);
        tanhEdges.push_back(t / -2.88539004f);
    }
    const std::vector<float> edges[6] = {folds, folds, {}, tanhEdges, expEdges, {}};
    for (int32_t op = 0; op < 6; ++op) {
        const std::vector<float> x = sweep(edges[op]);
        const auto y = run({u"VX-Math2SDK3", 0, op, {1}, {2}}, {x})[0];
        for (size_t i = 0; i < x.size(); ++i) {
            const float expected = f[op](x[i]);
            if (op == 4)
                EXPECT_EQ(bits(expected), bits(y[i])) << "exponential of " << x[i] << " frame " << i;
            else
                expectSame(expected, y[i], "operation " + std::to_string(op) + " of " + std::to_string(x[i]),
                    static_cast<int32_t>(i));
        }
    }
}

// ---- Limiter, matrix, stereo balance ----

TEST(AuditMixing, Limiter)
{
    std::vector<std::vector<float>> in;
    for (uint32_t k = 0; k < 5; ++k)
        in.push_back(inputs(20 + k, 2.0f));
    const auto y = run({u"VX-Limit2SDK3", -1, 0, {0, 1, 2, 3, 4}, {5}}, in)[0];
    for (int32_t i = 0; i < kBlock; ++i) {
        const float u = in[0][i] * in[1][i];
        const float l = u > in[2][i] ? in[2][i] : (in[3][i] > u ? in[3][i] : u);
        expectSame(l * in[4][i], y[i], "limit", i);
    }
}

// The matrix's twenty inputs (pins 0 to 19), noise from the seed on.
std::vector<std::vector<float>> matrixInputs(uint32_t seed)
{
    std::vector<std::vector<float>> in;
    for (uint32_t p = 0; p < 20; ++p)
        in.push_back(inputs(seed + p, 3.0f));
    return in;
}

const std::vector<int32_t> matrixInPins = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Output k (1 to 4) at frame i, with x0 as signal 0.
float mixed(const std::vector<std::vector<float>>& in, int32_t k, int32_t i, float x0)
{
    return ((x0 * in[k][i] + in[5][i] * in[5 + k][i]) + in[10][i] * in[10 + k][i]) + in[15][i] * in[15 + k][i];
}

TEST(AuditMixing, Matrix)
{
    const auto in = matrixInputs(30);
    const auto y = run({u"VX-Matrix4xSDK3", -1, 0, matrixInPins, {20, 21, 22, 23}}, in);
    for (int32_t k = 1; k <= 4; ++k)
        for (int32_t i = 0; i < kBlock; ++i)
            expectSame(mixed(in, k, i, in[0][i]), y[k - 1][i], "matrix output " + std::to_string(k), i);
}

// Outputs in the buffers of inputs and of each other: every input of a frame
// is read before its outputs are written, and outputs are written in order
// (the later of two in one buffer stays).
TEST(AuditMixing, MatrixWithSharedBuffers)
{
    const auto in = matrixInputs(40);
    // Output 1 in X0's buffer, output 2 in G12's, output 3 in output 4's.
    const auto y = run({u"VX-Matrix4xSDK3", -1, 0, matrixInPins, {0, 7, 23}}, in, [](AudioModule& m) {
        m.shareBuffer(20, 0);
        m.shareBuffer(21, 7);
        m.shareBuffer(22, 23);
    });
    for (int32_t i = 0; i < kBlock; ++i) {
        expectSame(mixed(in, 1, i, in[0][i]), y[0][i], "output 1 over X0", i);
        expectSame(mixed(in, 2, i, in[0][i]), y[1][i], "output 2 over G12", i);
        expectSame(mixed(in, 4, i, in[0][i]), y[2][i], "outputs 3 and 4", i);
    }

    // Output 1 one frame ahead of X0 in one buffer: frame i writes what
    // frame i + 1 reads as X0, as frame after frame gives it.
    std::vector<float> shared(kBlock + 1, 0.5f);
    std::copy(in[0].begin(), in[0].end(), shared.begin());
    std::vector<float> expected = shared;
    const auto z = run({u"VX-Matrix4xSDK3", -1, 0, matrixInPins, {21}}, in, [&shared](AudioModule& m) {
        m.plugin()->attachBuffer(0, shared.data());
        m.plugin()->attachBuffer(20, shared.data() + 1);
    });
    for (int32_t i = 0; i < kBlock; ++i) {
        expectSame(mixed(in, 2, i, expected[i]), z[0][i], "output 2 beside the shifted buffer", i);
        expected[i + 1] = mixed(in, 1, i, expected[i]);
    }
    for (int32_t i = 0; i <= kBlock; ++i)
        expectSame(expected[i], shared[i], "output 1 one frame ahead of X0", i);
}

TEST(AuditMixing, StereoBalance)
{
    std::vector<std::vector<float>> in;
    for (uint32_t k = 0; k < 4; ++k)
        in.push_back(inputs(60 + k, 2.0f));
    const auto y = run({u"VX-StBalanceSDK3", -1, 0, {0, 1, 2, 3}, {4, 5}}, in);
    for (int32_t i = 0; i < kBlock; ++i) {
        expectSame(((in[0][i] * in[3][i]) * 0.5f) * (in[2][i] + 1.0f), y[0][i], "left", i);
        expectSame(((in[1][i] * in[3][i]) * 0.5f) * (1.0f - in[2][i]), y[1][i], "right", i);
    }
}

// ---- Coordinate converters ----

float approxAtan2(float y, float x)
{
    if (x == 0.0f || std::isnan(x))
        return y > 0.0f ? 1.57079625f : (y < 0.0f ? -1.57079625f : 0.0f);
    const float z = y / x;
    if (std::fabs(static_cast<double>(z)) < 1.0) {
        const float a = z / ((z * z) * 0.28f + 1.0f);
        if (x < 0.0f)
            return y < 0.0f ? a - 3.14159274f : a + 3.14159274f;
        return a;
    }
    // An overflowed ratio takes the limit pi/2.
    const float a = std::isinf(z) ? 1.57079625f : 1.57079625f - z / (z * z + 0.28f);
    return y < 0.0f ? a - 3.14159274f : a;
}

TEST(AuditConverters, CartesianToPolar)
{
    const double pi = 3.141592653589793;
    const auto x = inputs(70, 3.0f);
    const auto y = inputs(71, 3.0f);
    const float fill = 123.0f;
    for (int32_t range : {0, 1}) {
        for (int32_t method : {0, 1, 2, 3}) {
            for (bool gate : {false, true}) {
                auto out = run({u"VX-Cart2Polar-DSP-SDK3", 0, range, {2, 3}, {4, 5}}, {x, y}, [&](AudioModule& m) {
                    m.sendInt(1, 0, method);
                    m.sendBool(6, 0, gate);
                    std::fill(m.buffer(4).begin(), m.buffer(4).end(), fill);
                    std::fill(m.buffer(5).begin(), m.buffer(5).end(), fill);
                });
                const std::string what = "range " + std::to_string(range) + " method " + std::to_string(method)
                    + " gate " + std::to_string(gate);
                for (int32_t i = 0; i < kBlock; ++i) {
                    const bool exact = method == 0 || (method == 2 && gate);
                    float mag = fill, ang = fill;
                    if (exact || method == 1) {
                        mag = std::sqrt(x[i] * x[i] + y[i] * y[i]);
                        ang = exact ? static_cast<float>((std::atan2(static_cast<double>(y[i]), static_cast<double>(x[i])) * 18.0) / pi)
                                    : static_cast<float>(static_cast<double>(approxAtan2(y[i], x[i]) * 18.0f) / pi);
                        if (range == 1 && ang < 0.0f)
                            ang = ang + 36.0f;
                    }
                    expectSame(mag, out[0][i], what + " magnitude", i);
                    expectSame(ang, out[1][i], what + " angle", i);
                }
            }
        }
    }
}

// The angle method 1 writes, in units of ten degrees, raised into [0, 36]
// in range 1.
float approximateAngle(float y, float x, int32_t range)
{
    const float angle = static_cast<float>(static_cast<double>(approxAtan2(y, x) * 18.0f) / 3.141592653589793);
    return range == 1 && angle < 0.0f ? angle + 36.0f : angle;
}

// Method 1 over the whole float range in both coordinates (each sweep value
// against a shuffled one, so ratios from 0 to overflow), with the axes and
// overflowing ratios spelled out.
TEST(AuditConverters, ApproximateCartesianToPolarOverTheWholeRange)
{
    std::vector<float> x = sweep({});
    std::vector<float> y = x;
    std::shuffle(y.begin(), y.end(), std::mt19937(72));
    const std::vector<std::pair<float, float>> pairs = {{1e-38f, 10.0f}, {-1e-38f, 10.0f}, {1e-38f, -10.0f},
        {-1e-38f, -10.0f}, {withBits(1u), 1.0f}, {-0.0f, 1.0f}, {0.0f, -1.0f}, {0.0f, 0.0f}, {-1.0f, -0.0f},
        {inf, 1.0f}, {1.0f, inf}, {inf, inf}, {-inf, -inf}, {nan, 1.0f}, {1.0f, nan}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (const auto& [xi, yi] : pairs) {
        x.push_back(xi);
        y.push_back(yi);
    }
    for (int32_t range : {0, 1}) {
        const auto out = run({u"VX-Cart2Polar-DSP-SDK3", 0, range, {2, 3}, {4, 5}}, {x, y},
            [](AudioModule& m) { m.sendInt(1, 0, 1); });
        for (size_t i = 0; i < x.size(); ++i) {
            const float angle = approximateAngle(y[i], x[i], range);
            const std::string what = "range " + std::to_string(range) + " at (" + std::to_string(x[i]) + ", "
                + std::to_string(y[i]) + ")";
            expectSame(std::sqrt(x[i] * x[i] + y[i] * y[i]), out[0][i], what + " magnitude", static_cast<int32_t>(i));
            expectSame(angle, out[1][i], what + " angle", static_cast<int32_t>(i));
        }
    }
}

// The outputs in the input buffers, crosswise (the angle over X, the
// magnitude over Y): every frame still converts the inputs it was given.
TEST(AuditConverters, ApproximateCartesianToPolarInPlace)
{
    const auto x = inputs(74, 3.0f);
    const auto y = inputs(75, 3.0f);
    for (int32_t range : {0, 1}) {
        const auto out = run({u"VX-Cart2Polar-DSP-SDK3", 0, range, {2, 3}, {3, 2}}, {x, y}, [](AudioModule& m) {
            m.sendInt(1, 0, 1);
            m.shareBuffer(4, 3);
            m.shareBuffer(5, 2);
        });
        for (int32_t i = 0; i < kBlock; ++i) {
            expectSame(std::sqrt(x[i] * x[i] + y[i] * y[i]), out[0][i], "magnitude over Y", i);
            expectSame(approximateAngle(y[i], x[i], range), out[1][i], "angle over X", i);
        }
    }
}

float fastSine(float u)
{
    const float d = u * 1.27323949f - (u * 0.405284733f) * absf(u);
    const float q = d * d;
    const float sigma = (bits(u) & 0x80000000u) ? -1.0f : 1.0f;
    const float c1 = sigma * 0.203639373f, c2 = sigma * 0.0151249412f, c3 = -sigma * 0.00322259008f;
    return ((c3 * q + c2) * q + c1) * q + d * 0.784444869f;
}

TEST(AuditConverters, PolarToCartesian)
{
    const double c = 0.005555555555555556 * 3.141592653589793;
    const auto m = inputs(80, 3.0f);
    const auto a = inputs(81, 200.0f);
    const float fill = 123.0f;
    for (int32_t method : {0, 1, 2, 5}) {
        for (bool gate : {false, true}) {
            auto out = run({u"VX-Polar2CartSDK3", 0, method, {1, 2}, {3, 4}}, {m, a}, [&](AudioModule& h) {
                h.sendBool(5, 0, gate);
                std::fill(h.buffer(3).begin(), h.buffer(3).end(), fill);
                std::fill(h.buffer(4).begin(), h.buffer(4).end(), fill);
            });
            const std::string what = "method " + std::to_string(method) + " gate " + std::to_string(gate);
            for (int32_t i = 0; i < kBlock; ++i) {
                const float theta = static_cast<float>(static_cast<double>(a[i]) * c);
                float ex = fill, ey = fill;
                if (method == 1) {
                    const float u = theta + (theta > 1.57079637f ? -4.71238899f : 1.57079637f);
                    ex = fastSine(u) * m[i];
                    ey = fastSine(theta) * m[i];
                } else if (method != 2 || gate) {
                    ex = static_cast<float>(static_cast<double>(m[i]) * std::cos(static_cast<double>(theta)));
                    ey = static_cast<float>(std::sin(static_cast<double>(theta)) * static_cast<double>(m[i]));
                }
                expectSame(ex, out[0][i], what + " X", i);
                expectSame(ey, out[1][i], what + " Y", i);
            }
        }
    }
}

// The fast method over the whole float range of angles, each against a
// magnitude from a shuffled sweep.
TEST(AuditConverters, FastPolarToCartesianOverTheWholeRange)
{
    const double c = 0.005555555555555556 * 3.141592653589793;
    const std::vector<float> a = sweep({});
    std::vector<float> m = a;
    std::shuffle(m.begin(), m.end(), std::mt19937(82));
    const auto out = run({u"VX-Polar2CartSDK3", 0, 1, {1, 2}, {3, 4}}, {m, a});
    for (size_t i = 0; i < a.size(); ++i) {
        const float theta = static_cast<float>(static_cast<double>(a[i]) * c);
        const float u = theta + (theta > 1.57079637f ? -4.71238899f : 1.57079637f);
        const std::string what = "m " + std::to_string(m[i]) + " a " + std::to_string(a[i]);
        expectSame(fastSine(u) * m[i], out[0][i], what + " X", static_cast<int32_t>(i));
        expectSame(fastSine(theta) * m[i], out[1][i], what + " Y", static_cast<int32_t>(i));
    }
}

// The fast method in every shape of block the routine sees: lengths that
// are not a multiple of four (a single frame among them), several runs of
// frames, and a stretch starting and ending inside the block (events switch
// to the gated method with its gate closed around it), with each edge value
// at every frame position. NaN results to the bit as well: a NaN sine is
// the result whatever the magnitude; otherwise a NaN comes from the
// magnitude or from 0 times infinity.
TEST(AuditConverters, FastPolarToCartesianInEveryBlockShape)
{
    const double c = 0.005555555555555556 * 3.141592653589793;
    const float mNan = withBits(0x7FC00077u);
    const std::vector<std::pair<float, float>> edges = {// magnitude, angle
        {1.0f, 0.0f}, {-2.5f, -0.0f}, {1.0f, 90.0f}, {1.0f, std::nextafter(90.0f, inf)}, {-0.0f, -90.0f},
        {3e38f, 180.0f}, {1e-40f, -180.0f}, {2.0f, 270.0f}, {inf, 0.0f}, {mNan, 45.0f},
        {mNan, withBits(0x7FC12345u)}, {-1.0f, withBits(0xFFA00001u)}, {1.0f, -inf}, {mNan, inf},
        {1.0f, 1e-45f}, {-1.0f, -1e-45f}, {0.0f, 3e38f}, {1.0f, -3e38f}, {-0.0f, 123.456f}};
    const int32_t count = static_cast<int32_t>(edges.size());
    const float fill = 123.0f;
    for (int32_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 63, 64, 65, 67, 133}) {
        for (const auto& [first, last] : {std::pair{0, length}, {1, length}, {0, length - 1}, {2, length - 3}}) {
            if (first >= last)
                continue;
            for (int32_t rotation = 0; rotation < count; ++rotation) {
                std::vector<float> m(length), a(length);
                for (int32_t i = 0; i < length; ++i)
                    std::tie(m[i], a[i]) = edges[(i + rotation) % count];
                const auto out = run({u"VX-Polar2CartSDK3", 0, 2, {1, 2}, {3, 4}}, {m, a}, [&](AudioModule& h) {
                    h.sendInt(0, first, 1);
                    if (last < length)
                        h.sendInt(0, last, 2);
                    std::fill(h.buffer(3).begin(), h.buffer(3).end(), fill);
                    std::fill(h.buffer(4).begin(), h.buffer(4).end(), fill);
                });
                for (int32_t i = 0; i < length; ++i) {
                    float ex = fill, ey = fill;
                    if (i >= first && i < last) {
                        const float theta = static_cast<float>(static_cast<double>(a[i]) * c);
                        const float sx = fastSine(theta + (theta > 1.57079637f ? -4.71238899f : 1.57079637f));
                        const float sy = fastSine(theta);
                        ex = std::isnan(sx) ? sx : sx * m[i];
                        ey = std::isnan(sy) ? sy : sy * m[i];
                    }
                    const std::string what = "length " + std::to_string(length) + " frames " + std::to_string(first) +
                        " to " + std::to_string(last) + " frame " + std::to_string(i) + " m " + std::to_string(m[i]) +
                        " a " + std::to_string(a[i]);
                    EXPECT_EQ(bits(ex), bits(out[0][i])) << what << " X";
                    EXPECT_EQ(bits(ey), bits(out[1][i])) << what << " Y";
                }
            }
        }
    }
}

} // namespace
