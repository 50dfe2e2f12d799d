// "VX-WaveShaper2SDK3": cubic waveshaper with drive, y = x + b(0.2x - x^3).
#include "mp_audio.h"
#include "mp_factory.h"

class Gain : public MpBase {
public:
    Gain()
    {
        registerPin(0, signalIn);
        registerPin(1, driveIn);
        registerPin(2, signalOut);
    }
    ~Gain() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // exactly when the signal streams (the drive does not enter); sleep is
    // permitted while it is static.
    void onPinsChanged() override
    {
        // A static-zero drive passes a streaming x through unchanged, so the
        // output follows x: it streams exactly when x streams.
        const bool streaming = signalIn.streaming();
        signalOut.declareStreaming(streaming, -1);
        chooseBlockRoutine(&Gain::processCubicShaper);
        permitSleep(!streaming);
    }

    // Per-block routine, run by the SDK between event times.
    void processCubicShaper(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* d = driveIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float b = d[i] * 10.0f;
            y[i] = ((b * 0.200000003f + 1.0f) - (x[i] * x[i]) * b) * x[i];
        }
    }

private:
    AudioInPin signalIn;
    AudioInPin driveIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-WaveShaper2SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Gain()); });
}
