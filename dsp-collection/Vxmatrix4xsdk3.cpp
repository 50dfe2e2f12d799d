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

    // Run by the SDK at each event time with new values. All four outputs
    // stream when any of the four signals streams (the gains do not enter);
    // sleep is permitted while none does.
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
        const float* x[4];
        const float* g[4][4];
        float* y[4];
        for (int32_t j = 0; j < 4; ++j) {
            x[j] = source[j].signal.buffer() + bufferOffset;
            for (int32_t k = 0; k < 4; ++k)
                g[j][k] = source[j].gain[k].buffer() + bufferOffset;
        }
        for (int32_t k = 0; k < 4; ++k)
            y[k] = mixOut[k].buffer() + bufferOffset;
        if (outputsApart(x, g, y, sampleFrames))
            mixApart(x, g, y[0], y[1], y[2], y[3], sampleFrames);
        else
            mixInPlace(x, g, y, sampleFrames);
    }

private:
    // Reads the twenty inputs of frame i, then forms the four sums from
    // those copies: ((X0 G0k + X1 G1k) + X2 G2k) + X3 G3k for output k.
    // Unrolled, so that a loop over frames around it vectorizes.
    static void mixFrame(const float* const x[4], const float* const g[4][4], int32_t i, float mixed[4])
    {
        float xi[4];
        float gi[4][4];
#pragma GCC unroll 4
        for (int32_t j = 0; j < 4; ++j) {
            xi[j] = x[j][i];
#pragma GCC unroll 4
            for (int32_t k = 0; k < 4; ++k)
                gi[j][k] = g[j][k][i];
        }
#pragma GCC unroll 4
        for (int32_t k = 0; k < 4; ++k)
            mixed[k] = ((xi[0] * gi[0][k] + xi[1] * gi[1][k]) + xi[2] * gi[2][k]) + xi[3] * gi[3][k];
    }

    // True when no output's frames overlap another output's or an input's.
    static bool outputsApart(const float* const x[4], const float* const g[4][4], float* const y[4], int32_t frames)
    {
        const auto overlap = [frames](const float* a, const float* b) {
            const auto p = reinterpret_cast<uintptr_t>(a);
            const auto q = reinterpret_cast<uintptr_t>(b);
            const auto bytes = static_cast<uintptr_t>(frames) * sizeof(float);
            return p < q + bytes && q < p + bytes;
        };
        for (int32_t k = 0; k < 4; ++k) {
            for (int32_t m = 0; m < k; ++m)
                if (overlap(y[k], y[m]))
                    return false;
            for (int32_t j = 0; j < 4; ++j) {
                if (overlap(y[k], x[j]))
                    return false;
                for (int32_t m = 0; m < 4; ++m)
                    if (overlap(y[k], g[j][m]))
                        return false;
            }
        }
        return true;
    }

    // Outputs apart from everything: restrict tells the compiler so, and
    // the loop vectorizes. Kept out of line, where GCC keeps the promise
    // (inlined, it drops it and the loop stays scalar).
    __attribute__((noinline)) static void mixApart(const float* const x[4], const float* const g[4][4],
        float* __restrict y0, float* __restrict y1, float* __restrict y2, float* __restrict y3, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            float mixed[4];
            mixFrame(x, g, i, mixed);
            y0[i] = mixed[0];
            y1[i] = mixed[1];
            y2[i] = mixed[2];
            y3[i] = mixed[3];
        }
    }

    // Shared buffers: frame by frame, every input read before the outputs
    // are written in order.
    static void mixInPlace(const float* const x[4], const float* const g[4][4], float* const y[4], int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            float mixed[4];
            mixFrame(x, g, i, mixed);
            for (int32_t k = 0; k < 4; ++k)
                y[k][i] = mixed[k];
        }
    }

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
