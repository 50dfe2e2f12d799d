// "VX-WaveshaperSDK3": shape-controlled waveshaper with an output level.
#include "mp_audio.h"
#include "mp_factory.h"

#include <cmath>

class Vxwaveshaper : public MpBase {
public:
    Vxwaveshaper()
    {
        registerPin(0, modeIn);
        registerPin(1, signalIn);
        registerPin(2, shapeIn);
        registerPin(3, levelIn);
        registerPin(4, signalOut);
    }
    ~Vxwaveshaper() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // when the signal streams or holds a non-zero static value under a
    // streaming level, and the level streams or holds a non-zero static value
    // (the mode and the shape do not enter); sleep is permitted while it is
    // static.
    void onPinsChanged() override
    {
        if (modeIn.changed()) {
            if (modeIn.value() != 0)
                chooseBlockRoutine(&Vxwaveshaper::processWaveshaperX2);
            else
                chooseBlockRoutine(&Vxwaveshaper::processWaveshaper);
        }
        // The product rule of the signal and the level; a sample is read
        // only for an input that does not stream. NaN and -0.0 count as zero.
        auto nonZero = [](const AudioInPin& pin) {
            const float v = pin.sampleAt(-1);
            return v < 0.0f || v > 0.0f;
        };
        const bool streaming = (signalIn.streaming() || (levelIn.streaming() && nonZero(signalIn))) &&
            (levelIn.streaming() || nonZero(levelIn));
        signalOut.declareStreaming(streaming, -1);
        permitSleep(!streaming);
    }

    // Per-block routine: the plain curve.
    void processWaveshaper(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* s = shapeIn.buffer() + bufferOffset;
        const float* c = levelIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float h = (s[i] + s[i]) / (1.0f - s[i]);
            y[i] = (((h + 1.0f) * x[i]) / (std::fabs(x[i]) * h + 1.0f)) * c[i];
        }
    }

    // Per-block routine: the curve of 2x, at half the level.
    void processWaveshaperX2(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* s = shapeIn.buffer() + bufferOffset;
        const float* c = levelIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float x2 = x[i] + x[i];
            const float h = (s[i] + s[i]) / (1.0f - s[i]);
            y[i] = (c[i] * 0.5f) * (((h + 1.0f) * x2) / (std::fabs(x2) * h + 1.0f));
        }
    }

private:
    MpControlPin<int, 0, 8> modeIn;
    AudioInPin signalIn;
    AudioInPin shapeIn;
    AudioInPin levelIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-WaveshaperSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxwaveshaper()); });
}
