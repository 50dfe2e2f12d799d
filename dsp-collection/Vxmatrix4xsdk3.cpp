// "VX-Matrix4xSDK3": four signals mixed into four outputs through sixteen
// gains, all audio inputs.
#include "mp_audio.h"
#include "mp_factory.h"

class Vxmatrix4xsdk3 : public MpBase {
public:
    // Pin 5j is signal j, pin 5j + k its gain into output k (k = 1..4);
    // pins 20 to 23 are the outputs.
    Vxmatrix4xsdk3()
    {
        for (int32_t j = 0; j < 4; ++j) {
            registerPin(5 * j, source[j].signal);
            for (int32_t k = 0; k < 4; ++k)
                registerPin(5 * j + k + 1, source[j].gain[k]);
        }
        for (int32_t k = 0; k < 4; ++k)
            registerPin(20 + k, mixOut[k]);
    }
    ~Vxmatrix4xsdk3() override = default;

    // Called by the SDK after the pins took the events of one event time.
    void onPinsChanged() override
    {
        // Gains alone cannot make a static signal stream.
        const bool streaming = source[0].signal.streaming() || source[1].signal.streaming()
            || source[2].signal.streaming() || source[3].signal.streaming();
        for (AudioOutPin& out : mixOut)
            out.declareStreaming(streaming, -1);
        chooseBlockRoutine(&Vxmatrix4xsdk3::processMatrix);
        permitSleep(!streaming);
    }

    // Per-block routine, run by the SDK between event times. All twenty
    // inputs of a frame are read before any output is written, so an output
    // buffer may also be an input buffer.
    void processMatrix(int32_t bufferOffset, int32_t sampleFrames)
    {
        for (int32_t i = bufferOffset; i < bufferOffset + sampleFrames; ++i) {
            float x[4];
            float g[4][4];
            for (int32_t j = 0; j < 4; ++j) {
                x[j] = source[j].signal.buffer()[i];
                for (int32_t k = 0; k < 4; ++k)
                    g[j][k] = source[j].gain[k].buffer()[i];
            }
            for (int32_t k = 0; k < 4; ++k)
                mixOut[k].buffer()[i] = ((x[0] * g[0][k] + x[1] * g[1][k]) + x[2] * g[2][k]) + x[3] * g[3][k];
        }
    }

private:
    // Members in pin-index order: signal j, then its four gains.
    struct Source {
        AudioInPin signal;
        AudioInPin gain[4];
    };
    Source source[4];
    AudioOutPin mixOut[4];
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Matrix4xSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxmatrix4xsdk3()); });
}
