// "VX-Balance": equal-power stereo balance. Left and right are weighted with
// Taylor approximations of cos and sin of (balance x pi/2), both times a gain
// signal.
#include "mp_audio.h"
#include "mp_factory.h"

class Vxbalance : public MpBase2 {
public:
    Vxbalance()
    {
        registerPin(leftIn);
        registerPin(rightIn);
        registerPin(balanceIn);
        registerPin(gainIn);
        registerPin(leftOut);
        registerPin(rightOut);
    }
    ~Vxbalance() override = default;

    // Run by the SDK at each event time with new values. Both outputs are
    // always declared streaming; sleep is permitted while neither side
    // streams or the gain holds a static zero (or NaN), forbidden otherwise.
    void onPinsChanged() override
    {
        bool active = leftIn.streaming() || rightIn.streaming();
        if (!gainIn.streaming()) {
            // A static gain of zero (or NaN) silences both outputs.
            const float g = gainIn.sampleAt(-1);
            if (!(g < 0.0f || g > 0.0f))
                active = false;
        }
        // The outputs always count as streaming; the module sleeps only
        // through the permission below.
        leftOut.declareStreaming(true, -1);
        rightOut.declareStreaming(true, -1);
        chooseBlockRoutine(&Vxbalance::processBalance);
        permitSleep(!active);
    }

    // Per-block routine, run by the SDK between event times. Only the
    // balance sample at the block offset counts; it is clamped to [0, 1] in
    // its buffer before anything else.
    void processBalance(int32_t sampleFrames)
    {
        const int32_t o = blockOffset();
        float* balance = balanceIn.buffer();
        const float b = balance[o];
        if (!(b >= 0.0f))
            balance[o] = 0.0f;
        else if (b > 1.0f)
            balance[o] = 1.0f;

        const float theta = balance[o] * 1.5707964f; // 0x3FC90FDB
        const float t = theta * theta;
        const float gainL = ((t - 12.0f) * t) * 0.041666668f + 1.0f;              // 0x3D2AAAAB
        const float gainR = (((t - 20.0f) * t + 120.0f) * theta) * 0.008333334f; // 0x3C088889

        const float* left = leftIn.buffer() + o;
        const float* right = rightIn.buffer() + o;
        const float* gain = gainIn.buffer() + o;
        float* outL = leftOut.buffer() + o;
        float* outR = rightOut.buffer() + o;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            // The left output is written before the right side is read.
            outL[i] = (gainL * left[i]) * gain[i];
            outR[i] = (gainR * right[i]) * gain[i];
        }
    }

private:
    AudioInPin leftIn;
    AudioInPin rightIn;
    AudioInPin balanceIn;
    AudioInPin gainIn;
    AudioOutPin leftOut;
    AudioOutPin rightOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Balance",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin2*>(new Vxbalance()); });
}
