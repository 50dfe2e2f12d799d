// "VX-Math2SDK3": fast single-precision sine, cosine, tangent, hyperbolic
// tangent, exponential and logarithm of an audio signal, chosen by an int pin.
// Parabolic sine with a refinement term; exponent-bit tricks for exp, tanh
// and log. No library calls.
#include "mp_audio.h"
#include "mp_factory.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Vxmath2sdk3 : public MpBase {
public:
    Vxmath2sdk3()
    {
        registerPin(0, operationIn);
        registerPin(1, signalIn);
        registerPin(2, signalOut);
    }
    ~Vxmath2sdk3() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // exactly when the signal streams (the operation does not enter); sleep
    // is permitted while it is static.
    void onPinsChanged() override
    {
        // Only 0 to 5 choose (as unsigned, so negatives fail); others keep
        // the routine chosen before.
        if (operationIn.changed() && static_cast<uint32_t>(operationIn.value()) <= 5u) {
            switch (operationIn.value()) {
            case 0: chooseBlockRoutine(&Vxmath2sdk3::processMathSin); break;
            case 1: chooseBlockRoutine(&Vxmath2sdk3::processMathCos); break;
            case 2: chooseBlockRoutine(&Vxmath2sdk3::processMathTan); break;
            case 3: chooseBlockRoutine(&Vxmath2sdk3::processMathTanh); break;
            case 4: chooseBlockRoutine(&Vxmath2sdk3::processMathExp); break;
            default: chooseBlockRoutine(&Vxmath2sdk3::processMathLog); break;
            }
        }
        const bool streaming = signalIn.streaming();
        signalOut.declareStreaming(streaming, -1);
        permitSleep(!streaming);
    }

    // Per-block routines, run by the SDK between event times.
    void processMathSin(int32_t bufferOffset, int32_t sampleFrames)
    {
        foldedSines<false>(signalIn.buffer() + bufferOffset, signalOut.buffer() + bufferOffset, sampleFrames);
    }

    void processMathCos(int32_t bufferOffset, int32_t sampleFrames)
    {
        foldedSines<true>(signalIn.buffer() + bufferOffset, signalOut.buffer() + bufferOffset, sampleFrames);
    }

    // No range reduction: follows tan x for |x| < pi away from the poles.
    void processMathTan(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float v = x[i];
            const float n = approximateSine(v);
            const float c = 1.0f - clearSignBit(v) * 0.636619747f;
            const float d = (c * 0.546413362f) * (1.0f - c * c) + c;
            y[i] = n / d;
        }
    }

    void processMathTanh(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float e = approximatePowerOfTwo(x[i] * -2.88539004f); // about e^(-2x)
            y[i] = 2.0f / (e + 1.0f) - 1.0f;
        }
    }

    void processMathExp(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i)
            y[i] = approximatePowerOfTwo(x[i] * 1.44269502f);
    }

    // The bit pattern of x read as a number is about (log2 x + 127) * 2^23.
    void processMathLog(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float n = static_cast<float>(std::bit_cast<uint32_t>(x[i]));
            y[i] = n * 8.26295832e-08f - 87.9899673f;
        }
    }

private:
    static float clearSignBit(float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) & 0x7FFFFFFFu); }

    // a where the condition holds, else b. Chosen with bit masks, where a
    // conditional expression would let the compiler branch: a loop that
    // chooses then vectorizes, every lane doing the same operations.
    static float choose(bool condition, float a, float b)
    {
        const uint32_t mask = -static_cast<uint32_t>(condition); // all ones when true
        return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
    }

    // Float to integer truncation toward zero as the processor does it: a
    // value out of range (or NaN) gives the most negative integer. Such a
    // value is replaced by -2^31 before the conversion, which gives that
    // integer too, so the conversion only ever sees a value in range.
    static int32_t truncateToInt32(float v)
    {
        return static_cast<int32_t>(choose(std::fabs(v) < 2147483648.0f, v, -2147483648.0f));
    }

    // The low 32 bits of u > 0 truncated toward zero to a 64-bit integer, as
    // the processor does it (from 2^63 on, and for +inf, INT64_MIN: low bits
    // 0). SSE2 has no packed 64-bit conversion, so the whole multiples of
    // 2^32 are taken off in float arithmetic, exactly: every float from 2^23
    // on is an integer, and below 2^55 what remains fits a float. From 2^55
    // on the low 32 bits are 0.
    static uint32_t truncateToLow32(float u)
    {
        const bool below55 = u < 0x1p55f;
        const float wraps = static_cast<float>(static_cast<int32_t>(choose(below55, u * 0x1p-32f, 0.0f)));
        const float low = choose(below55, u - wraps * 0x1p32f, 0.0f); // in [0, 2^32)
        const bool top = low >= 0x1p31f;
        const int32_t rest = static_cast<int32_t>(low - choose(top, 0x1p31f, 0.0f));
        return static_cast<uint32_t>(rest) | (static_cast<uint32_t>(top) << 31);
    }

    // Parabolic sine with its refinement term, good for |a| <= pi.
    static float approximateSine(float a)
    {
        const float b = a * 1.27323949f - (a * 0.405284733f) * clearSignBit(a);
        const float p =
            std::bit_cast<float>(std::bit_cast<uint32_t>(0.223085105f) | (std::bit_cast<uint32_t>(a) & 0x80000000u));
        return (p * b + 0.776330233f) * b;
    }

    // Folds x into [-pi, pi] with the same sine, then the parabolic sine.
    static float approximateFoldedSine(float x)
    {
        const int32_t k = truncateToInt32(x * 0.159154937f);
        const float h = choose(x < 0.0f, -0.5f, 0.5f);
        const float a = (h + static_cast<float>(k)) * 6.28318548f - x;
        return approximateSine(a);
    }

    // The folded sine of n frames, of x + pi/2 for the cosine. Four frames
    // at a time where SSE2 is there (its truncation gives the most negative
    // integer out of range by itself, where portable code must first
    // replace the value), in runs of two passes, the folds then the sines:
    // two short chains of dependent steps keep more frames in flight than
    // one long one; each pass two vectors a turn, which also keeps its speed
    // from hanging on where the loop lands in memory. Each run reads its
    // frames before writing them, so y may be x. The frames left over go one
    // by one.
    template <bool Cosine>
    static void foldedSines(const float* x, float* y, int32_t n)
    {
        int32_t inLanes = 0; // frames taken four at a time
#if defined(__SSE2__)
        inLanes = n & ~3;
        constexpr int32_t runLength = 64;
        alignas(16) float folded[runLength];
        for (int32_t first = 0; first < inLanes; first += runLength) {
            const int32_t count = std::min(runLength, inLanes - first);
#pragma GCC unroll 2
            for (int32_t j = 0; j < count; j += 4) {
                __m128 v = _mm_loadu_ps(x + first + j);
                if constexpr (Cosine)
                    v = _mm_add_ps(v, _mm_set1_ps(1.57079637f));
                _mm_store_ps(folded + j, fold(v));
            }
#pragma GCC unroll 2
            for (int32_t j = 0; j < count; j += 4)
                _mm_storeu_ps(y + first + j, approximateSine(_mm_load_ps(folded + j)));
        }
#endif
        for (int32_t i = inLanes; i < n; ++i)
            y[i] = approximateFoldedSine(Cosine ? x[i] + 1.57079637f : x[i]);
    }

#if defined(__SSE2__)
    // Four lanes of the two functions above, operation for operation.
    static __m128 approximateSine(__m128 a)
    {
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 b = _mm_sub_ps(_mm_mul_ps(a, _mm_set1_ps(1.27323949f)),
            _mm_mul_ps(_mm_mul_ps(a, _mm_set1_ps(0.405284733f)), _mm_andnot_ps(sign, a)));
        const __m128 p = _mm_or_ps(_mm_set1_ps(0.223085105f), _mm_and_ps(a, sign));
        return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(p, b), _mm_set1_ps(0.776330233f)), b);
    }

    // What approximateFoldedSine hands to the parabolic sine.
    static __m128 fold(__m128 x)
    {
        const __m128 k = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.159154937f))));
        const __m128 negative = _mm_cmplt_ps(x, _mm_setzero_ps());
        const __m128 h = _mm_xor_ps(_mm_set1_ps(0.5f), _mm_and_ps(negative, _mm_set1_ps(-0.0f)));
        return _mm_sub_ps(_mm_mul_ps(_mm_add_ps(h, k), _mm_set1_ps(6.28318548f)), x);
    }
#endif

    // 2^t built in the exponent bits, t held at -126 from below (and for NaN).
    static float approximatePowerOfTwo(float t)
    {
        const float held = choose(t >= -126.0f, t, -126.0f);
        const float u = (held + 126.942696f) * 8388608.0f; // above 0
        return std::bit_cast<float>(truncateToLow32(u));
    }

    MpControlPin<int, 0, 8> operationIn;
    AudioInPin signalIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Math2SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxmath2sdk3()); });
}
