// "VX-Cart2Polar-DSP-SDK3": X and Y to magnitude and angle. The angle is in
// units of ten degrees (factor 18/pi): signed in [-18, 18] or positive in
// [0, 36]. Methods: 0 exact, 1 approximate, 2 exact while the gate is true.
#include "mp_audio.h"
#include "mp_factory.h"

#include <cmath>
#include <limits>

class Vxcart2polardspsdk3 : public MpBase2 {
public:
    Vxcart2polardspsdk3()
    {
        registerPin(0, rangeIn);
        registerPin(1, methodIn);
        registerPin(2, xIn);
        registerPin(3, yIn);
        registerPin(4, magnitudeOut);
        registerPin(5, angleOut);
        registerPin(6, gateIn);
        pi = 3.141592653589793;
    }
    ~Vxcart2polardspsdk3() override = default;

    // Called by the SDK after the pins took the events of one event time.
    void onPinsChanged() override
    {
        // The range chooses the routine (other values keep it); the method
        // and the gate are read frame by frame inside it.
        if (rangeIn.changed()) {
            if (rangeIn.value() == 0)
                chooseBlockRoutine(&Vxcart2polardspsdk3::processCartToPolarSigned);
            else if (rangeIn.value() == 1)
                chooseBlockRoutine(&Vxcart2polardspsdk3::processCartToPolarPositive);
        }
        // One streaming coordinate moves the magnitude every frame.
        const bool streaming = xIn.streaming() || yIn.streaming();
        magnitudeOut.declareStreaming(streaming, -1);
        angleOut.declareStreaming(streaming, -1);
        permitSleep(!streaming);
    }

    // Per-block routine: angle in [-18, 18].
    void processCartToPolarSigned(int32_t sampleFrames)
    {
        convertFrames(sampleFrames, false);
    }

    // Per-block routine: negative angles raised by 36, so in [0, 36].
    void processCartToPolarPositive(int32_t sampleFrames)
    {
        convertFrames(sampleFrames, true);
    }

private:
    // Frames the method does not write (a false gate, an unknown method)
    // keep what the output buffers hold.
    void convertFrames(int32_t sampleFrames, bool positive)
    {
        const int32_t offset = blockOffset();
        const float* x = xIn.buffer() + offset;
        const float* y = yIn.buffer() + offset;
        float* magnitude = magnitudeOut.buffer() + offset;
        float* angle = angleOut.buffer() + offset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const int32_t method = methodIn.value();
            const bool exact = method == 0 || (method == 2 && gateIn.value());
            if (!exact && method != 1)
                continue;
            const float xi = x[i];
            const float yi = y[i];
            float a;
            if (exact)
                a = static_cast<float>((std::atan2(static_cast<double>(yi), static_cast<double>(xi)) * 18.0) / pi);
            else
                a = static_cast<float>(static_cast<double>(approximateAtan2(yi, xi) * 18.0f) / pi);
            if (positive && a < 0.0f)
                a = a + 36.0f;
            magnitude[i] = std::sqrt(xi * xi + yi * yi);
            angle[i] = a;
        }
    }

    // atan z ~ z / (1 + 0.28 z^2) below |z| = 1 and pi/2 - z / (z^2 + 0.28)
    // from 1 on, put into the quadrant of (x, y).
    static float approximateAtan2(float y, float x)
    {
        if (x == 0.0f || x != x) {
            if (y > 0.0f)
                return 1.57079625f;
            if (y < 0.0f)
                return -1.57079625f;
            return 0.0f;
        }
        const float z = y / x;
        if (std::fabs(static_cast<double>(z)) < 1.0) {
            const float a = z / ((z * z) * 0.280000001f + 1.0f);
            if (x < 0.0f)
                return y < 0.0f ? a - 3.14159274f : a + 3.14159274f;
            return a;
        }
        // An infinite z (y / x overflowed) takes the formula's limit, pi/2,
        // where the formula itself would give inf / inf.
        const bool infinite = std::fabs(z) == std::numeric_limits<float>::infinity();
        const float a = infinite ? 1.57079625f : 1.57079625f - z / (z * z + 0.280000001f);
        return y < 0.0f ? a - 3.14159274f : a;
    }

    MpControlPin<int, 0, 8> rangeIn;
    MpControlPin<int, 0, 8> methodIn;
    AudioInPin xIn;
    AudioInPin yIn;
    AudioOutPin magnitudeOut;
    AudioOutPin angleOut;
    MpControlPin<bool, 0, 4> gateIn;
    double pi = 0.0;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Cart2Polar-DSP-SDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxcart2polardspsdk3()); });
}
