// "VX-Math2SDK3": fast single-precision sine, cosine, tangent, hyperbolic
// tangent, exponential and logarithm of an audio signal, chosen by an int pin.
// Parabolic sine with a refinement term; exponent-bit tricks for exp, tanh
// and log. No library calls.
#include "mp_audio.h"
#include "mp_factory.h"

#include <cstring>

class Vxmath2sdk3 : public MpBase {
public:
    Vxmath2sdk3()
    {
        registerPin(0, operationIn);
        registerPin(1, signalIn);
        registerPin(2, signalOut);
    }
    ~Vxmath2sdk3() override = default;

    // Called by the SDK after the pins took the events of one event time.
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
        const float* x = signalIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i)
            y[i] = approximateFoldedSine(x[i]);
    }

    void processMathCos(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i)
            y[i] = approximateFoldedSine(x[i] + 1.57079637f);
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
            const float n = static_cast<float>(readBits(x[i]));
            y[i] = n * 8.26295832e-08f - 87.9899673f;
        }
    }

private:
    static uint32_t readBits(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits;
    }

    static float makeFloat(uint32_t bits)
    {
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

    static float clearSignBit(float v) { return makeFloat(readBits(v) & 0x7FFFFFFFu); }

    // Float to integer truncation toward zero as the processor does it: a
    // value out of range (or NaN) gives the most negative integer.
    static int32_t truncateToInt32(float v)
    {
        if (v >= -2147483648.0f && v < 2147483648.0f)
            return static_cast<int32_t>(v);
        return INT32_MIN;
    }

    static int64_t truncateToInt64(float v)
    {
        if (v >= -9223372036854775808.0f && v < 9223372036854775808.0f)
            return static_cast<int64_t>(v);
        return INT64_MIN;
    }

    // Parabolic sine with its refinement term, good for |a| <= pi.
    static float approximateSine(float a)
    {
        const float b = a * 1.27323949f - (a * 0.405284733f) * clearSignBit(a);
        const float p = makeFloat(readBits(0.223085105f) | (readBits(a) & 0x80000000u));
        return (p * b + 0.776330233f) * b;
    }

    // Folds x into [-pi, pi] with the same sine, then the parabolic sine.
    static float approximateFoldedSine(float x)
    {
        const int32_t k = truncateToInt32(x * 0.159154937f);
        const float h = x < 0.0f ? -0.5f : 0.5f;
        const float a = (h + static_cast<float>(k)) * 6.28318548f - x;
        return approximateSine(a);
    }

    // 2^t built in the exponent bits, t held at -126 from below (and for NaN).
    static float approximatePowerOfTwo(float t)
    {
        if (!(t >= -126.0f))
            t = -126.0f;
        const float u = (t + 126.942696f) * 8388608.0f;
        return makeFloat(static_cast<uint32_t>(static_cast<uint64_t>(truncateToInt64(u))));
    }

    MpControlPin<int, 0, 8> operationIn;
    AudioInPin signalIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Math2SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxmath2sdk3()); });
}
