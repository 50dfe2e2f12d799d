// "VX-BiQuadSDK3": one to eight identical biquad sections in series, eight
// filter types, frequency, Q and gain from audio inputs (times ten). Computes
// in double precision between single-precision buffers. With a static signal
// it watches the output settle, then holds a constant and lets the host sleep.
#include "mp_audio.h"
#include "mp_factory.h"

#include "fp_mode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

class Vxbiquadsdk3 : public MpBase {
public:
    // The five coefficients of one section.
    struct Coefficients {
        double b0 = 0.0;
        double b1 = 0.0;
        double b2 = 0.0;
        double a1 = 0.0;
        double a2 = 0.0;
    };

    // The sections of a run of frames, designed ahead of the filtering by
    // the per-frame cascades (a fixed scratch: nothing is allocated).
    static constexpr int32_t runLength = 64;
    struct CoefficientRun {
        double b0[runLength];
        double b1[runLength];
        double b2[runLength];
        double a1[runLength];
        double a2[runLength];
    };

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

    // Run by the SDK at each event time with new values. The output is
    // declared streaming and sleep forbidden whatever the inputs do; only the
    // settling routine declares it static and permits sleep, once the cascade
    // has settled on a static input.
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
        const double K = prewarp(f);
        withFilterType(filterTypeIn.value(), [&](auto type) {
            constexpr int T = decltype(type)::value;
            const double A = T >= 5 ? gainFromDecibels(g) : 0.0;
            const Coefficients c = designSection<T>(K, q, g, A, T >= 6 ? std::sqrt(A + A) : 0.0);
            b0 = c.b0;
            b1 = c.b1;
            b2 = c.b2;
            a1 = c.a1;
            a2 = c.a2;
        });
    }

    // Called by the per-frame cascades: designs the sections of frames first
    // to first + n - 1 (n at most runLength) into run, each frame exactly as
    // computeBiquadCoefficients designs it. The type is fixed for the call,
    // so the frames go through one straight-line design side by side.
    template <int N>
    void designCoefficientRun(int32_t first, int32_t n, CoefficientRun& run) const
    {
        const float* frequency = frequencyIn.buffer() + first;
        const float* q = qIn.buffer() + first;
        const float* gain = gainIn.buffer() + first;
        withFilterType(filterTypeIn.value(), [&](auto type) {
            constexpr int T = decltype(type)::value;
            // The shelves' gain terms come first, each in a loop of its own:
            // the square root is a library call that does not vectorise, and
            // read back, A is a plain value to the design (not the choice in
            // the truncation, which the compiler would carry into the design
            // as branches).
            double gains[runLength];
            double roots[runLength];
            if constexpr (T >= 6) {
                for (int32_t i = 0; i < n; ++i)
                    gains[i] = gainFromDecibels(static_cast<double>(gain[i] * 10.0f));
                for (int32_t i = 0; i < n; ++i)
                    roots[i] = std::sqrt(gains[i] + gains[i]);
            }
            for (int32_t i = 0; i < n; ++i) {
                const double g = static_cast<double>(gain[i] * 10.0f);
                const double A = T == 5 ? gainFromDecibels(g) : T >= 6 ? gains[i] : 0.0;
                const Coefficients c = designSection<T>(prewarp(static_cast<double>(frequency[i] * 10.0f)),
                    qFloored<N, false>(q[i]), g, A, T >= 6 ? roots[i] : 0.0);
                run.b0[i] = c.b0;
                run.b1[i] = c.b1;
                run.b2[i] = c.b2;
                run.a1[i] = c.a1;
                run.a2[i] = c.a2;
            }
        });
    }

    // Per-block routine, run by the SDK while frequency, Q or gain streams:
    // designs the section at every frame, a run of frames ahead of the
    // sections.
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
        float* y = signalOut.buffer();
        double s[2 * N];
        loadState<N>(s);
        double out = lastOutput;
        CoefficientRun run;
        for (int32_t first = offset; first < offset + count; first += runLength) {
            const int32_t n = std::min(runLength, offset + count - first);
            designCoefficientRun<N>(first, n, run);
            for (int32_t i = 0; i < n; ++i) {
                const Coefficients c{run.b0[i], run.b1[i], run.b2[i], run.a1[i], run.a2[i]};
                out = runSections<true>(static_cast<double>(x[first + i]), s, c, std::make_index_sequence<N>());
                y[first + i] = static_cast<float>(out);
            }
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

    // K = tan(pi f / fs) through the Pade approximant.
    double prewarp(double f) const { return approximateTan((f * 3.141592653589793) / sampleRate); }

    // Calls design with the filter type as a compile-time constant; does
    // nothing for a type outside 0 to 7.
    template <class Design>
    static void withFilterType(int32_t type, Design&& design)
    {
        switch (type) {
        case 0: design(std::integral_constant<int, 0>()); break;
        case 1: design(std::integral_constant<int, 1>()); break;
        case 2: design(std::integral_constant<int, 2>()); break;
        case 3: design(std::integral_constant<int, 3>()); break;
        case 4: design(std::integral_constant<int, 4>()); break;
        case 5: design(std::integral_constant<int, 5>()); break;
        case 6: design(std::integral_constant<int, 6>()); break;
        case 7: design(std::integral_constant<int, 7>()); break;
        default: break;
        }
    }

    // Linear gain from dB through the exponent bits of a double: 20 dB
    // gives exactly 10. The upper word is u truncated, or 0x80000000 from
    // 2^31 up and for NaN.
    static double gainFromDecibels(double g)
    {
        const double u = std::fabs(g) * 173433.65 + 1072632447.0;
        const int32_t hi = static_cast<int32_t>(u < 2147483648.0 ? u : -2147483648.0);
        return std::bit_cast<double>(static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32);
    }

    // One section of filter type Type from K, q and g (dB), with the gain
    // terms of g: A = gainFromDecibels(g) for types 5 to 7 and root =
    // sqrt(A + A) for the shelves (unused otherwise). Straight-line code, the
    // boost or cut form chosen on the operands before any division, so that
    // a run of frames vectorises lane by lane.
    template <int Type>
    static Coefficients designSection(double K, double q, double g, double A, double root)
    {
        const double K2 = K * K;
        const bool boost = g >= 0.0; // -0 too; NaN cuts
        if constexpr (Type <= 4) {
            const double r = K / q;
            const double n = 1.0 / ((K2 + 1.0) + r);
            const double a1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
            const double a2 = ((K2 + 1.0) - r) * n;
            if constexpr (Type == 0) // low-pass
                return {K2 * n, 2.0 * (K2 * n), K2 * n, a1, a2};
            else if constexpr (Type == 1) // high-pass
                return {n, -2.0 * n, n, a1, a2};
            else if constexpr (Type == 2) // band-pass, peak gain q
                return {K * n, 0.0, -(K * n), a1, a2};
            else if constexpr (Type == 3) // band-pass, 0 dB peak
                return {r * n, 0.0, -(r * n), a1, a2};
            else // notch
                return {(K2 + 1.0) * n, ((K2 - 1.0) + (K2 - 1.0)) * n, (K2 + 1.0) * n, a1, a2};
        } else if constexpr (Type == 5) {
            // Peak: the cut form is the boost form with r and v exchanged.
            const double r = K / q;
            const double v = (A / q) * K;
            const double inDenominator = boost ? r : v;
            const double inNumerator = boost ? v : r;
            const double n = 1.0 / ((K2 + 1.0) + inDenominator);
            const double b1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
            return {((K2 + 1.0) + inNumerator) * n, b1, ((K2 + 1.0) - inNumerator) * n, b1,
                ((K2 + 1.0) - inDenominator) * n};
        } else {
            // Shelves, with the Butterworth denominator. The boost form
            // divides the polynomial that carries A by the one of unit gain,
            // the cut form the other way round; each is normalised by the
            // leading term of its denominator.
            const double t = 1.4142135623730951 * K;
            const double s = root * K;
            double gained0, gained1, gained2;
            if constexpr (Type == 6) { // low shelf
                const double AK2 = A * K2;
                gained0 = s + (AK2 + 1.0);
                gained1 = (AK2 - 1.0) + (AK2 - 1.0);
                gained2 = (AK2 + 1.0) - s;
            } else { // high shelf
                gained0 = s + (K2 + A);
                gained1 = (K2 - A) + (K2 - A);
                gained2 = (K2 + A) - s;
            }
            const double unity0 = (K2 + 1.0) + t;
            const double unity1 = (K2 - 1.0) + (K2 - 1.0);
            const double unity2 = (K2 + 1.0) - t;
            const double num0 = boost ? gained0 : unity0;
            const double num1 = boost ? gained1 : unity1;
            const double num2 = boost ? gained2 : unity2;
            const double den0 = boost ? unity0 : gained0;
            const double den1 = boost ? unity1 : gained1;
            const double den2 = boost ? unity2 : gained2;
            const double d = 1.0 / den0;
            return {num0 * d, num1 * d, num2 * d, den1 * d, den2 * d};
        }
    }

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
    // widened and raised to the floor (NaN too): 0.1 for the per-call
    // routines of four or more sections, 0.1f for all others. The 0.1f floor
    // is tested as q >= the next double above it, the same test as q > 0.1f
    // but one the compiler cannot narrow to single precision: the widening
    // then stays out of the branch, and the per-frame design vectorises.
    template <int N, bool DoubleFloor>
    double qFloored(float sample) const
    {
        static_assert(0x1.99999ap-4 == static_cast<double>(0.1f));
        float scaled = sample * 10.0f;
        if constexpr (N >= 2)
            scaled = scaled - qOffset[N - 2];
        const double q = static_cast<double>(scaled);
        if constexpr (DoubleFloor)
            return q > 0.1 ? q : 0.1;
        else
            return q >= 0x1.99999a0000001p-4 ? q : 0x1.99999ap-4;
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
