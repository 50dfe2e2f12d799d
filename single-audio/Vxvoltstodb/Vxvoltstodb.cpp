// "VX-VoltsTodB": logarithmic level of a signal against a reference,
// 2 x log10(signal / reference) (one tenth of the level in decibels), with
// both floored at 1e-6.
#include "mp_audio.h"
#include "mp_factory.h"

#include <cmath>

class Vxvoltstodb : public MpBase2 {
public:
    Vxvoltstodb()
    {
        registerPin(signalIn);
        registerPin(referenceIn);
        registerPin(levelOut);
    }
    ~Vxvoltstodb() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // when the signal or the reference streams.
    // Sleep stays automatic: once nothing streams the SDK lets the module
    // run on for one host block and then sleep.
    void onPinsChanged() override
    {
        levelOut.declareStreaming(signalIn.streaming() || referenceIn.streaming(), -1);
        chooseBlockRoutine(&Vxvoltstodb::processVoltsToDb);
    }

    // Per-block routine, run by the SDK between event times. Samples below
    // the floor are raised to it in their input buffers; only the reference
    // sample at the block offset counts for the whole call.
    void processVoltsToDb(int32_t sampleFrames)
    {
        if (sampleFrames <= 0)
            return;
        constexpr float floorLevel = 1e-6f; // 0x358637BD
        const int32_t o = blockOffset();
        float* signal = signalIn.buffer() + o;
        float* reference = referenceIn.buffer() + o;
        float* level = levelOut.buffer() + o;

        // Ordered comparisons: a NaN is left alone and gives a NaN level.
        for (int32_t i = 0; i < sampleFrames; ++i) {
            if (floorLevel > signal[i])
                signal[i] = floorLevel;
            if (floorLevel > reference[0])
                reference[0] = floorLevel;
            level[i] = log10f(signal[i] / reference[0]) * 2.0f;
        }
    }

private:
    AudioInPin signalIn;
    AudioInPin referenceIn;
    AudioOutPin levelOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-VoltsTodB",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin2*>(new Vxvoltstodb()); });
}
