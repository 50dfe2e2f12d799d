// "VX-BoosterSDK3": rational booster y = ((|x| + b)x) / (x^2 + 1 + (b - 1)|x|).
#include "mp_audio.h"
#include "mp_factory.h"

#include <cmath>

class Vxbooster : public MpBase {
public:
    Vxbooster()
    {
        registerPin(0, modeIn);
        registerPin(1, signalIn);
        registerPin(2, driveIn);
        registerPin(3, signalOut);
    }
    ~Vxbooster() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // exactly when the signal streams (the mode and the drive do not enter);
    // sleep is permitted while it is static.
    void onPinsChanged() override
    {
        if (modeIn.changed()) {
            if (modeIn.value() != 0)
                chooseBlockRoutine(&Vxbooster::processBoostX2);
            else
                chooseBlockRoutine(&Vxbooster::processBoost);
        }
        const bool streaming = signalIn.streaming();
        signalOut.declareStreaming(streaming, -1);
        permitSleep(!streaming);
    }

    // Per-block routine: the plain curve.
    void processBoost(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* d = driveIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float b = d[i] * 10.0f;
            const float a = std::fabs(x[i]);
            y[i] = ((a + b) * x[i]) / ((x[i] * x[i] + 1.0f) + (b - 1.0f) * a);
        }
    }

    // Per-block routine: the curve of 2x, halved.
    void processBoostX2(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* d = driveIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float b = d[i] * 10.0f;
            const float x2 = x[i] + x[i];
            const float a = std::fabs(x2);
            y[i] = (((a + b) * x2) / ((x2 * x2 + 1.0f) + (b - 1.0f) * a)) * 0.5f;
        }
    }

private:
    MpControlPin<int, 0, 8> modeIn;
    AudioInPin signalIn;
    AudioInPin driveIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-BoosterSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxbooster()); });
}
