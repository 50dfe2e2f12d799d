// "VX-Polar2CartSDK3": magnitude and angle in degrees to X and Y. Methods:
// 1 fast (approximate sine, good from -180 to 180 degrees), 2 exact while
// the gate is true, any other value exact.
#include "mp_audio.h"
#include "mp_factory.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Vxpolar2cartsdk3 : public MpBase2 {
public:
    Vxpolar2cartsdk3()
    {
        registerPin(0, methodIn);
        registerPin(1, magnitudeIn);
        registerPin(2, angleIn);
        registerPin(3, xOut);
        registerPin(4, yOut);
        registerPin(5, gateIn);
        pi = 3.141592653589793;
    }
    ~Vxpolar2cartsdk3() override = default;

    // Run by the SDK at each event time with new values. Both outputs stream
    // exactly when the magnitude streams (the angle and the method do not
    // enter); sleep is permitted while it is static.
    void onPinsChanged() override
    {
        if (methodIn.changed()) {
            if (methodIn.value() == 1)
                chooseBlockRoutine(&Vxpolar2cartsdk3::processPolarToCartFast);
            else if (methodIn.value() == 2)
                chooseBlockRoutine(&Vxpolar2cartsdk3::processPolarToCartGated);
            else
                chooseBlockRoutine(&Vxpolar2cartsdk3::processPolarToCart);
        }
        // Both outputs scale with m; a static m holds them whatever the angle.
        const bool streaming = magnitudeIn.streaming();
        xOut.declareStreaming(streaming, -1);
        yOut.declareStreaming(streaming, -1);
        permitSleep(!streaming);
    }

    // Per-block routine: library cosine and sine in double precision.
    void processPolarToCart(int32_t sampleFrames)
    {
        const int32_t offset = blockOffset();
        for (int32_t i = offset; i < offset + sampleFrames; ++i)
            convertFrame(i);
    }

    // Per-block routine: as the exact one while the gate is true; frames
    // with a false gate keep what the output buffers hold.
    void processPolarToCartGated(int32_t sampleFrames)
    {
        const int32_t offset = blockOffset();
        for (int32_t i = offset; i < offset + sampleFrames; ++i)
            if (gateIn.value())
                convertFrame(i);
    }

    // Per-block routine: approximate sine; the cosine is the sine shifted
    // by pi/2, or by -3pi/2 above pi/2 to stay within [-pi, pi]. Four frames
    // at a time in SSE2 lanes, in runs: the angles of a run into local
    // arrays, then the sines and the products (two short chains of
    // dependent operations keep more frames in flight than one long one);
    // the last frames one by one. Every frame gets the same IEEE operations.
    // A frame's inputs are read before its outputs are written, so an
    // output buffer may also be an input buffer.
    void processPolarToCartFast(int32_t sampleFrames)
    {
        const int32_t offset = blockOffset();
        const double degree = 0.005555555555555556 * pi;
        const float* m = magnitudeIn.buffer() + offset;
        const float* a = angleIn.buffer() + offset;
        float* x = xOut.buffer() + offset;
        float* y = yOut.buffer() + offset;
        int32_t inLanes = 0; // frames taken four at a time
#if defined(__SSE2__)
        inLanes = sampleFrames & ~3;
        constexpr int32_t run = 64;
        alignas(16) float thetas[run];
        alignas(16) float shifted[run];
        for (int32_t start = 0; start < inLanes; start += run) {
            const int32_t count = std::min(run, inLanes - start);
            for (int32_t i = 0; i < count; i += 4) {
                const Lanes theta = radians(a + start + i, degree);
                theta.store(thetas + i);
                cosineArgument(theta).store(shifted + i);
            }
            for (int32_t i = 0; i < count; i += 4) {
                const Lanes mi = Lanes::load(m + start + i);
                (approximateSine(Lanes::load(shifted + i)) * mi).store(x + start + i);
                (approximateSine(Lanes::load(thetas + i)) * mi).store(y + start + i);
            }
        }
#endif
        for (int32_t i = inLanes; i < sampleFrames; ++i) {
            const float mi = m[i];
            const float theta = static_cast<float>(static_cast<double>(a[i]) * degree);
            x[i] = approximateSine(cosineArgument(theta)) * mi;
            y[i] = approximateSine(theta) * mi;
        }
    }

private:
    void convertFrame(int32_t i)
    {
        const double degree = 0.005555555555555556 * pi;
        const double m = magnitudeIn.buffer()[i];
        const float theta = static_cast<float>(static_cast<double>(angleIn.buffer()[i]) * degree);
        const double t = theta;
        xOut.buffer()[i] = static_cast<float>(m * std::cos(t));
        yOut.buffer()[i] = static_cast<float>(std::sin(t) * m);
    }

    // The cosine's argument: theta shifted by pi/2, or by -3pi/2 above pi/2.
    static float cosineArgument(float theta) { return theta + (theta > 1.57079637f ? -4.71238899f : 1.57079637f); }

    // Parabolic sine d refined by a polynomial in q = d^2; follows sin u for
    // |u| <= pi:
    //   d * 0.784444869f + sigma * (((-0.00322259008f q + 0.0151249412f) q + 0.203639373f) q)
    // with sigma the sign of u. sigma goes onto the last factor q as the
    // sign bit of u or-ed in (q >= 0) instead of onto the three coefficients:
    // rounding is symmetric, so every step gives the same bits, zeros and
    // infinities included; a NaN q is d's, whose sign bit is already u's (u
    // NaN) or set (inf - inf), so the or leaves it as it is. The same
    // operations for one frame (float) or four (Lanes).
    template <class V>
    static V approximateSine(V u)
    {
        const V d = u * 1.27323949f - (u * 0.405284733f) * magnitudeOf(u);
        const V q = d * d;
        const V r = (q * -0.00322259008f + 0.0151249412f) * q + 0.203639373f;
        return r * withSignOf(q, u) + d * 0.784444869f;
    }

    static float magnitudeOf(float v) { return std::fabs(v); }
    // v with the sign bit of s or-ed in.
    static float withSignOf(float v, float s)
    {
        return std::bit_cast<float>(std::bit_cast<uint32_t>(v) | (std::bit_cast<uint32_t>(s) & 0x80000000u));
    }

#if defined(__SSE2__)
    // Four float lanes, with the arithmetic the sine uses.
    struct Lanes {
        __m128 v;
        static Lanes load(const float* p) { return {_mm_loadu_ps(p)}; }
        void store(float* p) const { _mm_storeu_ps(p, v); }
        friend Lanes operator+(Lanes l, Lanes r) { return {_mm_add_ps(l.v, r.v)}; }
        friend Lanes operator-(Lanes l, Lanes r) { return {_mm_sub_ps(l.v, r.v)}; }
        friend Lanes operator*(Lanes l, Lanes r) { return {_mm_mul_ps(l.v, r.v)}; }
        friend Lanes operator+(Lanes l, float r) { return {_mm_add_ps(l.v, _mm_set1_ps(r))}; }
        friend Lanes operator*(Lanes l, float r) { return {_mm_mul_ps(l.v, _mm_set1_ps(r))}; }
    };
    static __m128 bitsOf(uint32_t word) { return std::bit_cast<__m128>(_mm_set1_epi32(static_cast<int32_t>(word))); }
    static Lanes magnitudeOf(Lanes l) { return {_mm_and_ps(l.v, bitsOf(0x7FFFFFFFu))}; }
    static Lanes withSignOf(Lanes l, Lanes s) { return {_mm_or_ps(l.v, _mm_and_ps(s.v, bitsOf(0x80000000u)))}; }

    // Four angles in degrees to radians as one frame has it: widened to
    // double, scaled and narrowed, two lanes at a time.
    static Lanes radians(const float* a, double degree)
    {
        const __m128d degrees = _mm_set1_pd(degree);
        const __m128d low = _mm_cvtps_pd(std::bit_cast<__m128>(_mm_loadu_si64(a)));
        const __m128d high = _mm_cvtps_pd(std::bit_cast<__m128>(_mm_loadu_si64(a + 2)));
        return {_mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(low, degrees)), _mm_cvtpd_ps(_mm_mul_pd(high, degrees)))};
    }
    // The shift 1.57079637f with the bits that make it -4.71238899f flipped
    // in the lanes above pi/2 (a NaN is not above).
    static Lanes cosineArgument(Lanes theta)
    {
        const __m128 above = _mm_cmpgt_ps(theta.v, _mm_set1_ps(1.57079637f));
        const __m128 flip = _mm_and_ps(above, bitsOf(std::bit_cast<uint32_t>(1.57079637f) ^ std::bit_cast<uint32_t>(-4.71238899f)));
        return theta + Lanes{_mm_xor_ps(_mm_set1_ps(1.57079637f), flip)};
    }
#endif

    MpControlPin<int, 0, 8> methodIn;
    AudioInPin magnitudeIn;
    AudioInPin angleIn;
    AudioOutPin xOut;
    AudioOutPin yOut;
    MpControlPin<bool, 0, 4> gateIn;
    double pi = 0.0;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Polar2CartSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxpolar2cartsdk3()); });
}
