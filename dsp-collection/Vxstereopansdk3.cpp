// "VX-StBalanceSDK3": linear stereo balance with gain. Balance 1 is left
// only, 0 both sides at half, -1 right only; it is not limited.
#include "mp_audio.h"
#include "mp_factory.h"

class Vxstereopansdk3 : public MpBase {
public:
    Vxstereopansdk3()
    {
        registerPin(0, leftIn);
        registerPin(1, rightIn);
        registerPin(2, balanceIn);
        registerPin(3, gainIn);
        registerPin(4, leftOut);
        registerPin(5, rightOut);
    }
    ~Vxstereopansdk3() override = default;

    // Run by the SDK at each event time with new values. Both outputs stream
    // when either side streams and the gain streams or holds a non-zero
    // static value; sleep is permitted while they are static.
    void onPinsChanged() override
    {
        // Either side streaming makes its output change every frame, even
        // when the other side is a static zero; a static-zero gain silences
        // both. The balance does not enter.
        const bool streaming = (leftIn.streaming() || rightIn.streaming())
            && (gainIn.streaming() || isNonZero(gainIn));
        leftOut.declareStreaming(streaming, -1);
        rightOut.declareStreaming(streaming, -1);
        chooseBlockRoutine(&Vxstereopansdk3::processStereoBalance);
        permitSleep(!streaming);
    }

    // Per-block routine, run by the SDK between event times. The left output
    // is written before the right input (and the gain again) is read.
    void processStereoBalance(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* l = leftIn.buffer() + bufferOffset;
        const float* r = rightIn.buffer() + bufferOffset;
        const float* b = balanceIn.buffer() + bufferOffset;
        const float* v = gainIn.buffer() + bufferOffset;
        float* left = leftOut.buffer() + bufferOffset;
        float* right = rightOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float balance = b[i];
            left[i] = ((l[i] * v[i]) * 0.5f) * (balance + 1.0f);
            right[i] = ((r[i] * v[i]) * 0.5f) * (1.0f - balance);
        }
    }

private:
    // Ordered test: NaN and -0.0 count as zero.
    static bool isNonZero(const AudioInPin& pin)
    {
        const float v = pin.sampleAt(-1);
        return v < 0.0f || v > 0.0f;
    }

    AudioInPin leftIn;
    AudioInPin rightIn;
    AudioInPin balanceIn;
    AudioInPin gainIn;
    AudioOutPin leftOut;
    AudioOutPin rightOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-StBalanceSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxstereopansdk3()); });
}
