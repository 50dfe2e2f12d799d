// "VX-Cart2Polar-DSP-SDK3": X and Y to magnitude and angle. The angle is in
// units of ten degrees (factor 18/pi): signed in [-18, 18] or positive in
// [0, 36]. Methods: 0 exact, 1 approximate, 2 exact while the gate is true.
#include "mp_audio.h"
#include "mp_factory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // Run by the SDK at each event time with new values. Both outputs stream
    // when X or Y streams (the range, the method and the gate do not enter);
    // sleep is permitted while neither does.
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
    // The method and the gate are control pins: they hold within a call.
    // Frames the method does not write (a false gate, an unknown method)
    // keep what the output buffers hold.
    void convertFrames(int32_t sampleFrames, bool positive)
    {
        const int32_t offset = blockOffset();
        const Frames frames{xIn.buffer() + offset, yIn.buffer() + offset, magnitudeOut.buffer() + offset,
            angleOut.buffer() + offset, sampleFrames};
        const int32_t method = methodIn.value();
        if (method == 1)
            convertApproximately(frames, positive);
        else if (method == 0 || (method == 2 && gateIn.value()))
            convertExactly(frames, positive);
    }

    struct Frames {
        const float* x;
        const float* y;
        float* magnitude;
        float* angle;
        int32_t count;
    };

    void convertExactly(const Frames& f, bool positive) const
    {
        for (int32_t i = 0; i < f.count; ++i) {
            const float xi = f.x[i];
            const float yi = f.y[i];
            float a = static_cast<float>((std::atan2(static_cast<double>(yi), static_cast<double>(xi)) * 18.0) / pi);
            if (positive && a < 0.0f)
                a = a + 36.0f;
            f.magnitude[i] = std::sqrt(xi * xi + yi * yi);
            f.angle[i] = a;
        }
    }

    // In runs of frames: the angles and the squared magnitudes of a run in
    // a loop that vectorizes, then the square roots, into local arrays; then
    // the outputs. All inputs of a run are read before its outputs are
    // written, so an output buffer may also be an input buffer.
    void convertApproximately(const Frames& f, bool positive) const
    {
        const double piHeld = pi;
        constexpr int32_t run = 64;
        float magnitudes[run];
        float angles[run];
        for (int32_t start = 0; start < f.count; start += run) {
            const int32_t count = std::min(run, f.count - start);
            const float* x = f.x + start;
            const float* y = f.y + start;
            for (int32_t i = 0; i < count; ++i) {
                const float a = static_cast<float>(static_cast<double>(approximateAtan2(y[i], x[i]) * 18.0f) / piHeld);
                angles[i] = choose(positive & (a < 0.0f), a + 36.0f, a);
                magnitudes[i] = x[i] * x[i] + y[i] * y[i];
            }
            takeSquareRoots(magnitudes, count);
            for (int32_t i = 0; i < count; ++i) {
                f.magnitude[start + i] = magnitudes[i];
                f.angle[start + i] = angles[i];
            }
        }
    }

    // In place. Four at a time where SSE2 has packed square roots (sqrtps
    // rounds every lane as the library's sqrtf does); the library's, which
    // the compiler does not vectorize (it may set errno), for the rest.
    static void takeSquareRoots(float* v, int32_t count)
    {
        int32_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4)
            _mm_storeu_ps(v + i, _mm_sqrt_ps(_mm_loadu_ps(v + i)));
#endif
        for (; i < count; ++i)
            v[i] = std::sqrt(v[i]);
    }

    // atan z ~ z / (1 + 0.28 z^2) below |z| = 1 and pi/2 - z / (z^2 + 0.28)
    // from 1 on, put into the quadrant of (x, y); on the y axis (x zero or
    // NaN) +-pi/2 or 0. An infinite z (y / x overflowed) takes the formula's
    // limit, pi/2, where the formula itself would give inf / inf.
    // Without branches, so that a run of frames vectorizes: both formulas
    // share the one division, and every case is computed and then chosen.
    static float approximateAtan2(float y, float x)
    {
        const float z = y / x;
        const float zz = z * z;
        const bool below = std::fabs(z) < 1.0f; // as the test of z widened to double
        const float q = z / choose(below, zz * 0.280000001f + 1.0f, zz + 0.280000001f);
        const bool infinite = std::fabs(z) == std::numeric_limits<float>::infinity();
        const float a = choose(below, q, choose(infinite, 1.57079625f, 1.57079625f - q));
        // Below 1 the result moves by pi for x < 0 (down for y < 0); from 1
        // on, down by pi for y < 0.
        const bool down = (y < 0.0f) & (!below | (x < 0.0f));
        const bool up = !(y < 0.0f) & below & (x < 0.0f);
        const float quadrant = choose(down, a - 3.14159274f, choose(up, a + 3.14159274f, a));
        const float axis = choose(y > 0.0f, 1.57079625f, choose(y < 0.0f, -1.57079625f, 0.0f));
        return choose((x == 0.0f) | (x != x), axis, quadrant);
    }

    // a where the condition holds, else b. Chosen with bit masks, where a
    // conditional expression would let the compiler branch: a loop that
    // chooses then vectorizes, every lane doing the same operations.
    static float choose(bool condition, float a, float b)
    {
        const uint32_t mask = -static_cast<uint32_t>(condition); // all ones when true
        return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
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
