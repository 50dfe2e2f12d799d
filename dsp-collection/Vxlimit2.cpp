// "VX-Limit2SDK3": limiter with pre-gain, upper and lower bound and
// post-gain, every parameter an audio input.
#include "mp_audio.h"
#include "mp_factory.h"

class Vxlimit2 : public MpBase {
public:
    Vxlimit2()
    {
        registerPin(0, signalIn);
        registerPin(1, preGainIn);
        registerPin(2, upperIn);
        registerPin(3, lowerIn);
        registerPin(4, postGainIn);
        registerPin(5, signalOut);
    }
    ~Vxlimit2() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // when the signal streams or holds a non-zero static value under a
    // streaming post-gain, and the post-gain streams or holds a non-zero
    // static value (the pre-gain and the bounds do not enter); sleep is
    // permitted while it is static.
    void onPinsChanged() override
    {
        // The output is x times the post-gain: it streams unless one factor
        // is a static zero or both are static.
        const bool streaming = (signalIn.streaming() || (postGainIn.streaming() && isNonZero(signalIn)))
            && (postGainIn.streaming() || isNonZero(postGainIn));
        signalOut.declareStreaming(streaming, -1);
        chooseBlockRoutine(&Vxlimit2::processLimit);
        permitSleep(!streaming);
    }

    // Per-block routine, run by the SDK between event times.
    void processLimit(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* g1 = preGainIn.buffer() + bufferOffset;
        const float* high = upperIn.buffer() + bufferOffset;
        const float* low = lowerIn.buffer() + bufferOffset;
        const float* g2 = postGainIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float xi = x[i];
            const float post = g2[i];
            const float h = high[i];
            const float l = low[i];
            const float pre = g1[i];
            const float u = xi * pre;
            // Upper bound first; a NaN u passes, a NaN bound never limits.
            float limited = u;
            if (u > h)
                limited = h;
            else if (l > u)
                limited = l;
            y[i] = limited * post;
        }
    }

private:
    // Ordered test: NaN and -0.0 count as zero.
    static bool isNonZero(const AudioInPin& pin)
    {
        const float v = pin.sampleAt(-1);
        return v < 0.0f || v > 0.0f;
    }

    AudioInPin signalIn;
    AudioInPin preGainIn;
    AudioInPin upperIn;
    AudioInPin lowerIn;
    AudioInPin postGainIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Limit2SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxlimit2()); });
}
