// "VX-Polar2CartSDK3": magnitude and angle in degrees to X and Y. Methods:
// 1 fast (approximate sine, good from -180 to 180 degrees), 2 exact while
// the gate is true, any other value exact.
#include "mp_audio.h"
#include "mp_factory.h"

#include <bit>
#include <cmath>

class Vxpolar2cartsdk3 : public MpBase2 {
public:
    Vxpolar2cartsdk3()
    {
        registerPin(0, methodIn);
        registerPin(1, magnitudeIn);
        registerPin(2, angleIn);
        registerPin(3, xOut);
        registerPin(4, yOut);
        registerPin(5, gateIn);
        pi = 3.141592653589793;
    }
    ~Vxpolar2cartsdk3() override = default;

    // Run by the SDK at each event time with new values. Both outputs stream
    // exactly when the magnitude streams (the angle and the method do not
    // enter); sleep is permitted while it is static.
    void onPinsChanged() override
    {
        if (methodIn.changed()) {
            if (methodIn.value() == 1)
                chooseBlockRoutine(&Vxpolar2cartsdk3::processPolarToCartFast);
            else if (methodIn.value() == 2)
                chooseBlockRoutine(&Vxpolar2cartsdk3::processPolarToCartGated);
            else
                chooseBlockRoutine(&Vxpolar2cartsdk3::processPolarToCart);
        }
        // Both outputs scale with m; a static m holds them whatever the angle.
        const bool streaming = magnitudeIn.streaming();
        xOut.declareStreaming(streaming, -1);
        yOut.declareStreaming(streaming, -1);
        permitSleep(!streaming);
    }

    // Per-block routine: library cosine and sine in double precision.
    void processPolarToCart(int32_t sampleFrames)
    {
        const int32_t offset = blockOffset();
        for (int32_t i = offset; i < offset + sampleFrames; ++i)
            convertFrame(i);
    }

    // Per-block routine: as the exact one while the gate is true; frames
    // with a false gate keep what the output buffers hold.
    void processPolarToCartGated(int32_t sampleFrames)
    {
        const int32_t offset = blockOffset();
        for (int32_t i = offset; i < offset + sampleFrames; ++i)
            if (gateIn.value())
                convertFrame(i);
    }

    // Per-block routine: approximate sine; the cosine is the sine shifted
    // by pi/2, or by -3pi/2 above pi/2 to stay within [-pi, pi].
    void processPolarToCartFast(int32_t sampleFrames)
    {
        const int32_t offset = blockOffset();
        const double degree = 0.005555555555555556 * pi;
        const float* m = magnitudeIn.buffer() + offset;
        const float* a = angleIn.buffer() + offset;
        float* x = xOut.buffer() + offset;
        float* y = yOut.buffer() + offset;
        for (int32_t i = 0; i < sampleFrames; ++i) {
            const float mi = m[i];
            const float theta = static_cast<float>(static_cast<double>(a[i]) * degree);
            const float u = theta + (theta > 1.57079637f ? -4.71238899f : 1.57079637f);
            x[i] = approximateSine(u) * mi;
            y[i] = approximateSine(theta) * mi;
        }
    }

private:
    void convertFrame(int32_t i)
    {
        const double degree = 0.005555555555555556 * pi;
        const double m = magnitudeIn.buffer()[i];
        const float theta = static_cast<float>(static_cast<double>(angleIn.buffer()[i]) * degree);
        const double t = theta;
        xOut.buffer()[i] = static_cast<float>(m * std::cos(t));
        yOut.buffer()[i] = static_cast<float>(std::sin(t) * m);
    }

    // Parabolic sine d refined by a polynomial in d^2; follows sin u for
    // |u| <= pi. The coefficients carry the sign of u (sigma * c is c with
    // the sign bit of u), set with bit operations so that the loop
    // vectorizes without selects.
    static float approximateSine(float u)
    {
        const uint32_t sign = std::bit_cast<uint32_t>(u) & 0x80000000u;
        const float d = u * 1.27323949f - (u * 0.405284733f) * std::fabs(u);
        const float q = d * d;
        const float c1 = std::bit_cast<float>(std::bit_cast<uint32_t>(0.203639373f) | sign);
        const float c2 = std::bit_cast<float>(std::bit_cast<uint32_t>(0.0151249412f) | sign);
        const float c3 = std::bit_cast<float>(std::bit_cast<uint32_t>(-0.00322259008f) ^ sign);
        return ((c3 * q + c2) * q + c1) * q + d * 0.784444869f;
    }

    MpControlPin<int, 0, 8> methodIn;
    AudioInPin magnitudeIn;
    AudioInPin angleIn;
    AudioOutPin xOut;
    AudioOutPin yOut;
    MpControlPin<bool, 0, 4> gateIn;
    double pi = 0.0;
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-Polar2CartSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxpolar2cartsdk3()); });
}
