// "VX-Foldback2SDK3": parabolic-sine foldback of g*x, without range reduction.
#include "mp_audio.h"
#include "mp_factory.h"

#include <cmath>

class Vxfoldback2 : public MpBase {
public:
    Vxfoldback2()
    {
        registerPin(0, modeIn);
        registerPin(1, signalIn);
        registerPin(2, gainIn);
        registerPin(3, signalOut);
    }
    ~Vxfoldback2() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // exactly when the signal streams (the mode and the gain do not enter);
    // sleep is permitted while it is static.
    void onPinsChanged() override
    {
        if (modeIn.changed()) {
            if (modeIn.value() != 0)
                chooseBlockRoutine(&Vxfoldback2::processFoldbackX2);
            else
                chooseBlockRoutine(&Vxfoldback2::processFoldback);
        }
        const bool streaming = signalIn.streaming();
        signalOut.declareStreaming(streaming, -1);
        permitSleep(!streaming);
    }

    // Per-block routine: the plain curve.
    void processFoldback(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* g = gainIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float u = g[i] * x[i];
            const float v = (std::fabs(u) * -0.405284703f + 1.27323949f) * u;
            y[i] = (v * 0.224999994f) * (std::fabs(v) - 1.0f) + v;
        }
    }

    // Per-block routine: the curve of 2gx, halved.
    void processFoldbackX2(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* g = gainIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float u = (x[i] * g[i]) + (x[i] * g[i]);
            const float v = (std::fabs(u) * -0.405284703f + 1.27323949f) * u;
            const float w = (v * 0.224999994f) * (std::fabs(v) - 1.0f) + v;
            y[i] = w * 0.5f;
        }
    }

private:
    MpControlPin<int, 0, 8> modeIn;
    AudioInPin signalIn;
    AudioInPin gainIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Foldback2SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxfoldback2()); });
}
