// "VX-SoftclipSDK3": rational soft clip of k*x, rescaled by the drive.
#include "mp_audio.h"
#include "mp_factory.h"

class Vxsoftclip : public MpBase {
public:
    Vxsoftclip()
    {
        registerPin(0, signalIn);
        registerPin(1, driveIn);
        registerPin(2, signalOut);
    }
    ~Vxsoftclip() override = default;

    // Run by the SDK at each event time with new values. The output streams
    // exactly when the signal streams (the drive does not enter); sleep is
    // permitted while it is static.
    void onPinsChanged() override
    {
        const bool streaming = signalIn.streaming();
        signalOut.declareStreaming(streaming, -1);
        chooseBlockRoutine(&Vxsoftclip::processSoftclip);
        permitSleep(!streaming);
    }

    // Per-block routine, run by the SDK between event times.
    void processSoftclip(int32_t bufferOffset, int32_t sampleFrames)
    {
        const float* x = signalIn.buffer() + bufferOffset;
        const float* k = driveIn.buffer() + bufferOffset;
        float* y = signalOut.buffer() + bufferOffset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float u = x[i] * k[i];
            const float n = (k[i] * 0.25f + 1.0f) / k[i];
            const float w = u / ((u * u) * 0.280000001f + 1.0f);
            y[i] = n * w;
        }
    }

private:
    AudioInPin signalIn;
    AudioInPin driveIn;
    AudioOutPin signalOut;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-SoftclipSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxsoftclip()); });
}
