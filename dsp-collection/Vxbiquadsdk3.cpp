// "VX-BiQuadSDK3": one to eight identical biquad sections in series, eight
// filter types, frequency, Q and gain from audio inputs (times ten). Computes
// in double precision between single-precision buffers. With a static signal
// it watches the output settle, then holds a constant and lets the host sleep.
#include "mp_audio.h"
#include "mp_factory.h"

#include "fp_mode.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

class Vxbiquadsdk3 : public MpBase {
public:
    Vxbiquadsdk3()
    {
        registerPin(0, filterTypeIn);
        registerPin(1, signalIn);
        registerPin(2, frequencyIn);
        registerPin(3, qIn);
        registerPin(4, gainIn);
        registerPin(5, signalOut);
        registerPin(6, depthIn);
        for (int32_t j = 0; j < 7; ++j)
            registerPin(7 + j, qOffsetIn[j]);
    }
    ~Vxbiquadsdk3() override = default;

    // Called by the host once before processing: takes the sample rate.
    int32_t startUp() override
    {
        MpBase::startUp();
        sampleRate = hostSampleRate();
        chooseBlockRoutine(&Vxbiquadsdk3::processCascadePerSample<1>);
        return 0;
    }

    // Called by the SDK after the pins took the events of one event time.
    void onPinsChanged() override
    {
        for (int32_t j = 0; j < 7; ++j) {
            if (qOffsetIn[j].changed())
                qOffset[j] = qOffsetIn[j].value();
        }
        signalOut.declareStreaming(true, -1);
        permitSleep(false);
        if (signalIn.streaming()) {
            // Another depth keeps the routine chosen before.
            if (static_cast<uint32_t>(depthIn.value()) <= 7)
                chooseBlockRoutine(cascadeRoutine());
        } else {
            chooseBlockRoutine(&Vxbiquadsdk3::processCascadeSettling);
        }
    }

    // Padé [3/4] approximant of tan(x); close to tan below about 1.5.
    static double approximateTan(double x)
    {
        const double a = x * x;
        return -((5.0 * x) * ((a + a) - 21.0)) / (((a * a) + 105.0) - 45.0 * a);
    }

    // Called by the cascade routines: designs one section for the current
    // filter type and sample rate from f (Hz), q and g (dB). Writes nothing
    // for a type outside 0 to 7.
    void computeBiquadCoefficients(double f, double q, double g, double& b0, double& b1, double& b2, double& a1,
        double& a2) const
    {
        const double w = (f * 3.141592653589793) / sampleRate;
        const double K = approximateTan(w);
        const double K2 = K * K;
        const int32_t type = filterTypeIn.value();
        if (static_cast<uint32_t>(type) > 7)
            return;

        if (type <= 4) {
            const double r = K / q;
            const double n = 1.0 / ((K2 + 1.0) + r);
            a1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
            a2 = ((K2 + 1.0) - r) * n;
            switch (type) {
            case 0: // low-pass
                b0 = K2 * n;
                b1 = 2.0 * (K2 * n);
                b2 = K2 * n;
                break;
            case 1: // high-pass
                b0 = n;
                b1 = -2.0 * n;
                b2 = n;
                break;
            case 2: // band-pass, peak gain q
                b0 = K * n;
                b1 = 0.0;
                b2 = -(K * n);
                break;
            case 3: // band-pass, 0 dB peak
                b0 = r * n;
                b1 = 0.0;
                b2 = -(r * n);
                break;
            default: // notch
                b0 = (K2 + 1.0) * n;
                b1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
                b2 = (K2 + 1.0) * n;
                break;
            }
            return;
        }

        // Linear gain from dB through the exponent bits of a double: 20 dB
        // gives exactly 10.
        const double u = std::fabs(g) * 173433.65 + 1072632447.0;
        const int32_t hi = u < 2147483648.0 ? static_cast<int32_t>(u) : INT32_MIN; // NaN too
        const double A = std::bit_cast<double>(static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32);
        const bool boost = g >= 0.0;

        if (type == 5) { // peak
            const double r = K / q;
            const double v = (A / q) * K;
            if (boost) {
                const double n = 1.0 / ((K2 + 1.0) + r);
                b0 = ((K2 + 1.0) + v) * n;
                b1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
                b2 = ((K2 + 1.0) - v) * n;
                a1 = b1;
                a2 = ((K2 + 1.0) - r) * n;
            } else {
                const double m = 1.0 / ((K2 + 1.0) + v);
                b0 = ((K2 + 1.0) + r) * m;
                b1 = ((K2 - 1.0) + (K2 - 1.0)) * m;
                b2 = ((K2 + 1.0) - r) * m;
                a1 = b1;
                a2 = ((K2 + 1.0) - v) * m;
            }
            return;
        }

        // Shelves, with the Butterworth denominator.
        const double t = 1.4142135623730951 * K;
        const double s = std::sqrt(A + A) * K;
        const double AK2 = A * K2;
        if (type == 6) { // low shelf
            if (boost) {
                const double h = 1.0 / ((K2 + 1.0) + t);
                b0 = (s + (1.0 + AK2)) * h;
                b1 = ((AK2 - 1.0) + (AK2 - 1.0)) * h;
                b2 = ((1.0 + AK2) - s) * h;
                a1 = ((K2 - 1.0) + (K2 - 1.0)) * h;
                a2 = ((K2 + 1.0) - t) * h;
            } else {
                const double p = 1.0 / (s + (AK2 + 1.0));
                b0 = ((K2 + 1.0) + t) * p;
                b1 = ((K2 - 1.0) + (K2 - 1.0)) * p;
                b2 = ((K2 + 1.0) - t) * p;
                a1 = ((AK2 - 1.0) + (AK2 - 1.0)) * p;
                a2 = ((AK2 + 1.0) - s) * p;
            }
        } else { // high shelf
            if (boost) {
                const double h = 1.0 / ((K2 + 1.0) + t);
                b0 = (s + (K2 + A)) * h;
                b1 = ((K2 - A) + (K2 - A)) * h;
                b2 = ((K2 + A) - s) * h;
                a1 = ((K2 - 1.0) + (K2 - 1.0)) * h;
                a2 = ((K2 + 1.0) - t) * h;
            } else {
                const double c = 1.0 / (s + (K2 + A));
                b0 = ((K2 + 1.0) + t) * c;
                b1 = ((K2 - 1.0) + (K2 - 1.0)) * c;
                b2 = ((K2 + 1.0) - t) * c;
                a1 = ((K2 - A) + (K2 - A)) * c;
                a2 = ((K2 + A) - s) * c;
            }
        }
    }

    // Per-block routine, run by the SDK while frequency, Q or gain streams:
    // designs the section at every frame.
    template <int N>
    void processCascadePerSample(int32_t offset, int32_t count)
    {
        countCascadeCall();
        if (filterTypeOutOfRange()) {
            writeSilence(offset, count);
            return;
        }
        const vxplatform::ScopedFlushDenormals flushDenormals;
        const float* x = signalIn.buffer();
        const float* frequency = frequencyIn.buffer();
        const float* q = qIn.buffer();
        const float* gain = gainIn.buffer();
        float* y = signalOut.buffer();
        double s[2 * N];
        loadState<N>(s);
        double out = lastOutput;
        for (int32_t i = offset; i < offset + count; ++i) {
            Coefficients c;
            computeBiquadCoefficients(static_cast<double>(frequency[i] * 10.0f), qFloored<N, false>(q[i]),
                static_cast<double>(gain[i] * 10.0f), c.b0, c.b1, c.b2, c.a1, c.a2);
            out = runSections<true>(static_cast<double>(x[i]), s, c, std::make_index_sequence<N>());
            y[i] = static_cast<float>(out);
        }
        if (count > 0) {
            storeState<N>(s);
            lastOutput = out;
        }
    }

    // Per-block routine, run by the SDK while the parameters are static:
    // designs once per call from the parameters at its first frame.
    template <int N>
    void processCascadePerBlock(int32_t offset, int32_t count)
    {
        countCascadeCall();
        if (filterTypeOutOfRange()) {
            writeSilence(offset, count);
            return;
        }
        if (count <= 0)
            return;
        const vxplatform::ScopedFlushDenormals flushDenormals;
        const float* x = signalIn.buffer();
        float* y = signalOut.buffer();
        Coefficients c;
        if constexpr (N <= 3) {
            computeBiquadCoefficients(static_cast<double>(frequencyIn.buffer()[offset] * 10.0f),
                qFloored<N, false>(qIn.buffer()[offset]), static_cast<double>(gainIn.buffer()[offset] * 10.0f), c.b0,
                c.b1, c.b2, c.a1, c.a2);
        } else {
            computeBiquadCoefficients(static_cast<double>(frequencyIn.buffer()[offset]) * 10.0,
                qFloored<N, true>(qIn.buffer()[offset]), static_cast<double>(gainIn.buffer()[offset]) * 10.0, c.b0,
                c.b1, c.b2, c.a1, c.a2);
        }
        double s[2 * N];
        loadState<N>(s);
        double out = lastOutput;
        for (int32_t i = offset; i < offset + count; ++i) {
            out = runSections<false>(static_cast<double>(x[i]), s, c, std::make_index_sequence<N>());
            y[i] = static_cast<float>(out);
        }
        storeState<N>(s);
        lastOutput = out;
    }

    // Per-block routine, run by the SDK while the signal is static: filters
    // until the output has settled, then switches to the hold and lets the
    // host sleep.
    void processCascadeSettling(int32_t offset, int32_t count)
    {
        int32_t last = offset + count - 1;
        if (last < 0)
            last += hostBlockLength();
        int32_t prev = last - 1;
        if (prev < 0)
            prev += hostBlockLength();
        const double x = static_cast<double>(signalIn.sampleAt(last));
        const double before = static_cast<double>(signalOut.buffer()[prev]);

        // Equal, or unordered; or within 1e-6 of the input.
        const bool stopped = !(lastOutput < before) && !(lastOutput > before);
        const bool reached = std::fabs(static_cast<float>(x - lastOutput)) < 9.99999997e-7f;
        if (stopped || reached) {
            chooseBlockRoutine(&Vxbiquadsdk3::processCascadeSettled);
            lastOutput = holdValue(x, last);
            signalOut.declareStreaming(false, last);
            permitSleep(true);
            processCascadeSettled(offset, count);
            return;
        }
        if (static_cast<uint32_t>(depthIn.value()) > 7)
            return;
        (this->*cascadeRoutine())(offset, count);
    }

    // Per-block routine, run by the SDK once settled: repeats the held value.
    void processCascadeSettled(int32_t offset, int32_t count)
    {
        if (count <= 0)
            return;
        float* y = signalOut.buffer();
        const float held = static_cast<float>(lastOutput);
        for (int32_t i = offset; i < offset + count; ++i)
            y[i] = held;
        for (double& v : sectionState)
            v = 0.0;
    }

    // Called by the cascade routines every 12th call: clears non-finite state.
    void flushNonFinite()
    {
        flushCountdown = 10;
        for (double& v : sectionState) {
            if (!std::isfinite(v))
                v = 0.0;
        }
        if (!std::isfinite(lastOutput))
            lastOutput = 0.0;
    }

private:
    using Routine = void (Vxbiquadsdk3::*)(int32_t, int32_t);

    struct Coefficients {
        double b0 = 0.0;
        double b1 = 0.0;
        double b2 = 0.0;
        double a1 = 0.0;
        double a2 = 0.0;
    };

    // The cascade for the current depth (0 to 7): per frame when frequency,
    // Q or gain streams, else per call.
    Routine cascadeRoutine() const
    {
        static constexpr Routine perSample[8] = {&Vxbiquadsdk3::processCascadePerSample<1>,
            &Vxbiquadsdk3::processCascadePerSample<2>, &Vxbiquadsdk3::processCascadePerSample<3>,
            &Vxbiquadsdk3::processCascadePerSample<4>, &Vxbiquadsdk3::processCascadePerSample<5>,
            &Vxbiquadsdk3::processCascadePerSample<6>, &Vxbiquadsdk3::processCascadePerSample<7>,
            &Vxbiquadsdk3::processCascadePerSample<8>};
        static constexpr Routine perBlock[8] = {&Vxbiquadsdk3::processCascadePerBlock<1>,
            &Vxbiquadsdk3::processCascadePerBlock<2>, &Vxbiquadsdk3::processCascadePerBlock<3>,
            &Vxbiquadsdk3::processCascadePerBlock<4>, &Vxbiquadsdk3::processCascadePerBlock<5>,
            &Vxbiquadsdk3::processCascadePerBlock<6>, &Vxbiquadsdk3::processCascadePerBlock<7>,
            &Vxbiquadsdk3::processCascadePerBlock<8>};
        const uint32_t depth = static_cast<uint32_t>(depthIn.value());
        const bool modulated = frequencyIn.streaming() || qIn.streaming() || gainIn.streaming();
        return modulated ? perSample[depth] : perBlock[depth];
    }

    // Flush cadence: the 3rd call after construction, then every 12th.
    void countCascadeCall()
    {
        const int32_t c = flushCountdown;
        flushCountdown = c - 1;
        if (c < 0)
            flushNonFinite();
    }

    bool filterTypeOutOfRange() const { return static_cast<uint32_t>(filterTypeIn.value()) > 7; }

    // A type outside 0 to 7 has no design: the output is silent and the
    // filter state cleared, so a valid type starts again from rest.
    void writeSilence(int32_t offset, int32_t count)
    {
        if (count <= 0)
            return;
        float* y = signalOut.buffer();
        for (int32_t i = offset; i < offset + count; ++i)
            y[i] = 0.0f;
        for (double& v : sectionState)
            v = 0.0;
        lastOutput = 0.0;
    }

    // What the hold repeats: the input for the types that pass 0 Hz at unity
    // gain; the cascade's own settled output for the high-pass and band-pass
    // types (which settle at 0); for the low shelf the input times the
    // section's gain at 0 Hz once per section, from the design of the frame
    // the watch read (the watch can pass before the cascade has run, so its
    // last output need not be the shelf's); silence for a type without a
    // design.
    double holdValue(double x, int32_t frame) const
    {
        switch (filterTypeIn.value()) {
        case 0:
        case 4:
        case 5:
        case 7:
            return x;
        case 1:
        case 2:
        case 3:
            return lastOutput;
        case 6:
            return x * shelfGainAtZeroHz(frame);
        default:
            return 0.0;
        }
    }

    // The cascade's gain at 0 Hz, (b0 + b1 + b2) / (1 + a1 + a2) to the
    // power of the section count, with the parameters of one frame.
    double shelfGainAtZeroHz(int32_t frame) const
    {
        const double f = static_cast<double>(frequencyIn.buffer()[frame] * 10.0f);
        const double q = static_cast<double>(qIn.buffer()[frame] * 10.0f);
        const double g = static_cast<double>(gainIn.buffer()[frame] * 10.0f);
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        computeBiquadCoefficients(f, q > 0.1 ? q : 0.1, g, b0, b1, b2, a1, a2);
        const double section = ((b0 + b1) + b2) / ((1.0 + a1) + a2);
        const uint32_t depth = static_cast<uint32_t>(depthIn.value());
        const int32_t sections = depth <= 7 ? static_cast<int32_t>(depth) + 1 : 1;
        double gain = 1.0;
        for (int32_t k = 0; k < sections; ++k)
            gain *= section;
        return gain;
    }

    // q of one frame: 10 x Q less the depth's offset, in single precision,
    // raised to the floor (NaN too): 0.1 for the per-call routines of four
    // or more sections, 0.1f for all others.
    template <int N, bool DoubleFloor>
    double qFloored(float sample) const
    {
        float scaled = sample * 10.0f;
        if constexpr (N >= 2)
            scaled = scaled - qOffset[N - 2];
        const double q = static_cast<double>(scaled);
        const double floor = DoubleFloor ? 0.1 : static_cast<double>(0.1f);
        return q > floor ? q : floor;
    }

    template <int N>
    void loadState(double* s) const
    {
        for (int k = 0; k < 2 * N; ++k)
            s[k] = sectionState[k];
    }

    template <int N>
    void storeState(const double* s)
    {
        for (int k = 0; k < 2 * N; ++k)
            sectionState[k] = s[k];
    }

    // One transposed direct form II section. The per-frame flavour adds the
    // second state before subtracting a1 y, the per-call flavour after.
    template <bool PerSample>
    static double runSection(double u, double& s0, double& s1, const Coefficients& c)
    {
        const double y = c.b0 * u + s0;
        if constexpr (PerSample)
            s0 = (c.b1 * u + s1) - c.a1 * y;
        else
            s0 = (c.b1 * u - c.a1 * y) + s1;
        s1 = c.b2 * u - c.a2 * y;
        return y;
    }

    // The N sections in series, written out by the compiler (no loop).
    template <bool PerSample, size_t... K>
    static double runSections(double u, double* s, const Coefficients& c, std::index_sequence<K...>)
    {
        ((u = runSection<PerSample>(u, s[2 * K], s[2 * K + 1], c)), ...);
        return u;
    }

    MpControlPin<int, 0, 8> filterTypeIn;
    MpControlPin<int, 0, 8> depthIn;
    AudioInPin signalIn;
    AudioInPin frequencyIn;
    AudioInPin qIn;
    AudioInPin gainIn;
    AudioOutPin signalOut;
    MpControlPin<float, 0, 6> qOffsetIn[7];

    double sampleRate = 0.0;
    double sectionState[16] = {};
    double lastOutput = 0.0;
    int32_t flushCountdown = 1;
    float qOffset[7] = {};
};

namespace {
const int32_t registration = registerModuleCreator(0, u"VX-BiQuadSDK3",
    []() -> gmpi::IMpUnknown* { return static_cast<gmpi::IMpPlugin*>(new Vxbiquadsdk3()); });
}
