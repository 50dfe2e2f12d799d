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
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Vxbiquadsdk3 : public MpBase {
public:
    // Two frames side by side, one per lane of an SSE2 register: where SSE2
    // is there, the per-frame cascades design frames in pairs, each lane
    // through the same IEEE operations as a frame alone.
    using FramePair = double __attribute__((vector_size(16)));
    using FloatPair = float __attribute__((vector_size(8)));

    // The five coefficients of one section, of one frame (V = double) or of
    // a pair of frames (V = FramePair).
    template <class V>
    struct Coefficients {
        V b0, b1, b2, a1, a2;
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
    template <class V>
    static V approximateTan(V x)
    {
        const V a = x * x;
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
            const Coefficients<double> c = designSection<T>(designInputs<T>(K, q, g));
            b0 = c.b0;
            b1 = c.b1;
            b2 = c.b2;
            a1 = c.a1;
            a2 = c.a2;
        });
    }

    // Called by the per-frame cascades: designs the section of frame i
    // (V = double) or of frames i and i + 1 (V = FramePair, one per lane),
    // each frame exactly as computeBiquadCoefficients designs it.
    template <int Type, int N, class V>
    Coefficients<V> designFrames(int32_t i) const
    {
        return designSection<Type>(frameInputs<Type, N, V>(i));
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
        if (count <= 0)
            return;
        withFilterType(filterTypeIn.value(),
            [&](auto type) { filterModulated<decltype(type)::value, N>(offset, count); });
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
        Coefficients<double> c{};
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

    // What the design of one section takes: K, q, g (dB) and the gain terms
    // of g, A = gainFromDecibels(g) for types 5 to 7 and root = sqrt(A + A)
    // for the shelves (unused otherwise); of one frame or of a pair.
    template <class V>
    struct DesignInputs {
        V K, q, g, A, root;
    };

    // K = tan(pi f / fs) through the Pade approximant.
    template <class V>
    V prewarp(V f) const
    {
        return approximateTan((f * 3.141592653589793) / sampleRate);
    }

    template <int Type, class V>
    static DesignInputs<V> designInputs(V K, V q, V g)
    {
        const V A = Type >= 5 ? gainFromDecibels(g) : V{};
        return {K, q, g, A, Type >= 6 ? squareRoot(A + A) : V{}};
    }

    // The design inputs of frame i, or of frames i and i + 1 (per-frame
    // cascades).
    template <int Type, int N, class V>
    DesignInputs<V> frameInputs(int32_t i) const
    {
        return designInputs<Type>(prewarp(widen(read<V>(frequencyIn.buffer() + i) * 10.0f)),
            qFloored<N, false>(read<V>(qIn.buffer() + i)), widen(read<V>(gainIn.buffer() + i) * 10.0f));
    }

    // The per-frame cascade of one filter type over frames offset to
    // offset + count - 1 (count at least 1). Where SSE2 is there, a pair of
    // frames a step: the design depends on the parameter inputs only and
    // runs ahead of the sections in two stages, so that the processor
    // overlaps it with the recursion. (One stage spanning the whole design
    // is too long a chain of divisions for the instruction window to overlap
    // it.) An odd last frame, and without SSE2 every frame, is designed
    // alone. Flattened: every helper is inlined.
    template <int Type, int N>
    [[gnu::flatten]] void filterModulated(int32_t offset, int32_t count)
    {
        const vxplatform::ScopedFlushDenormals flushDenormals;
        const float* x = signalIn.buffer();
        float* y = signalOut.buffer();
        double s[2 * N];
        loadState<N>(s);
        double out = lastOutput;
        const auto filter = [&](int32_t i, const Coefficients<double>& c) {
            out = runSections<true>(static_cast<double>(x[i]), s, c, std::make_index_sequence<N>());
            y[i] = static_cast<float>(out);
        };
#if defined(__SSE2__)
        const int32_t pairs = count / 2;
        // Two rings of `ahead` slots. Pair q is frames offset + 2q and
        // offset + 2q + 1 (q < pairs); its slot in both rings is q % ahead.
        // When step p begins, for every pair q of the call: designed[q % ahead]
        // holds the section of pair q for p <= q < p + ahead, and
        // inputs[q % ahead] the design inputs of pair q for
        // p + ahead <= q < p + 2 ahead. Step p filters pair p with slot
        // p % ahead, then refills that slot of both rings: the section of pair
        // p + ahead from its inputs, then the inputs of pair p + 2 ahead. So
        // pair q's inputs are read at step q - 2 ahead and its section
        // designed at step q - ahead, 16 and 8 frames before it is filtered
        // (for the first pairs, before step 0). Slots of pairs past the
        // call's last are neither filled nor read.
        constexpr int32_t ahead = 4; // pairs
        Coefficients<FramePair> designed[ahead];
        DesignInputs<FramePair> inputs[ahead];
        for (int32_t p = 0; p < pairs && p < ahead; ++p)
            designed[p] = designFrames<Type, N, FramePair>(offset + 2 * p);
        for (int32_t p = ahead; p < pairs && p < 2 * ahead; ++p)
            inputs[p % ahead] = frameInputs<Type, N, FramePair>(offset + 2 * p);
        for (int32_t p = 0; p < pairs; ++p) {
            Coefficients<FramePair>& c = designed[p % ahead];
            filter(offset + 2 * p, lane(c, 0));
            filter(offset + 2 * p + 1, lane(c, 1));
            if (p + ahead < pairs)
                c = designSection<Type>(inputs[p % ahead]);
            if (p + 2 * ahead < pairs)
                inputs[p % ahead] = frameInputs<Type, N, FramePair>(offset + 2 * (p + 2 * ahead));
        }
        if (count % 2 != 0)
            filter(offset + count - 1, designFrames<Type, N, double>(offset + count - 1));
#else
        for (int32_t i = offset; i < offset + count; ++i)
            filter(i, designFrames<Type, N, double>(i));
#endif
        storeState<N>(s);
        lastOutput = out;
    }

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
    template <class V>
    static V gainFromDecibels(V g)
    {
        return upperWord(magnitude(g) * 173433.65 + 1072632447.0);
    }

    // One section of filter type Type. Straight-line code, the boost or cut
    // form chosen on the operands before any division, so that a pair of
    // frames goes through it lane by lane.
    template <int Type, class V>
    static Coefficients<V> designSection(const DesignInputs<V>& in)
    {
        const V K = in.K, q = in.q, g = in.g, A = in.A, root = in.root;
        const V K2 = K * K;
        const auto boost = g >= 0.0; // -0 too; NaN cuts
        if constexpr (Type <= 4) {
            const V r = K / q;
            const V n = 1.0 / ((K2 + 1.0) + r);
            const V a1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
            const V a2 = ((K2 + 1.0) - r) * n;
            if constexpr (Type == 0) // low-pass
                return {K2 * n, 2.0 * (K2 * n), K2 * n, a1, a2};
            else if constexpr (Type == 1) // high-pass
                return {n, -2.0 * n, n, a1, a2};
            else if constexpr (Type == 2) // band-pass, peak gain q
                return {K * n, V{}, -(K * n), a1, a2};
            else if constexpr (Type == 3) // band-pass, 0 dB peak
                return {r * n, V{}, -(r * n), a1, a2};
            else // notch
                return {(K2 + 1.0) * n, ((K2 - 1.0) + (K2 - 1.0)) * n, (K2 + 1.0) * n, a1, a2};
        } else if constexpr (Type == 5) {
            // Peak: the cut form is the boost form with r and v exchanged.
            const V r = K / q;
            const V v = (A / q) * K;
            const V inDenominator = boost ? r : v;
            const V inNumerator = boost ? v : r;
            const V n = 1.0 / ((K2 + 1.0) + inDenominator);
            const V b1 = ((K2 - 1.0) + (K2 - 1.0)) * n;
            return {((K2 + 1.0) + inNumerator) * n, b1, ((K2 + 1.0) - inNumerator) * n, b1,
                ((K2 + 1.0) - inDenominator) * n};
        } else {
            // Shelves, with the Butterworth denominator. The boost form
            // divides the polynomial that carries A by the one of unit gain,
            // the cut form the other way round; each is normalised by the
            // leading term of its denominator.
            const V t = 1.4142135623730951 * K;
            const V s = root * K;
            V gained0, gained1, gained2;
            if constexpr (Type == 6) { // low shelf
                const V AK2 = A * K2;
                gained0 = s + (AK2 + 1.0);
                gained1 = (AK2 - 1.0) + (AK2 - 1.0);
                gained2 = (AK2 + 1.0) - s;
            } else { // high shelf
                gained0 = s + (K2 + A);
                gained1 = (K2 - A) + (K2 - A);
                gained2 = (K2 + A) - s;
            }
            const V unity0 = (K2 + 1.0) + t;
            const V unity1 = (K2 - 1.0) + (K2 - 1.0);
            const V unity2 = (K2 + 1.0) - t;
            const V num0 = boost ? gained0 : unity0;
            const V num1 = boost ? gained1 : unity1;
            const V num2 = boost ? gained2 : unity2;
            const V den0 = boost ? unity0 : gained0;
            const V den1 = boost ? unity1 : gained1;
            const V den2 = boost ? unity2 : gained2;
            const V d = 1.0 / den0;
            return {num0 * d, num1 * d, num2 * d, den1 * d, den2 * d};
        }
    }

    // The operations of the design that differ between one frame (double)
    // and a pair of frames (FramePair); the same IEEE operation in each lane.

    // The parameter sample of frame p[0], or of frames p[0] and p[1].
    template <class V>
    static auto read(const float* p)
    {
        if constexpr (std::is_same_v<V, double>) {
            return *p;
        } else {
            FloatPair v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }

    static double widen(float v) { return static_cast<double>(v); }

    static double squareRoot(double v) { return std::sqrt(v); }

    static double magnitude(double v) { return std::fabs(v); }

    // The double whose upper word is u truncated to an integer, or
    // 0x80000000 from 2^31 up and for NaN, and whose lower word is zero
    // (cvttpd2dq gives 0x80000000 itself).
    static double upperWord(double u)
    {
        const int32_t hi = static_cast<int32_t>(u < 2147483648.0 ? u : -2147483648.0);
        return std::bit_cast<double>(static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32);
    }

    // q if above floor, else floor (NaN too), as maxpd does it.
    static double atLeast(double q, double floor) { return q > floor ? q : floor; }

#if defined(__SSE2__)
    // The same operations on a pair of frames, lane by lane.
    static FramePair widen(FloatPair v) { return __builtin_convertvector(v, FramePair); }
    static FramePair squareRoot(FramePair v) { return _mm_sqrt_pd(v); }
    static FramePair magnitude(FramePair v)
    {
        using Bits = uint64_t __attribute__((vector_size(16)));
        return std::bit_cast<FramePair>(std::bit_cast<Bits>(v) & 0x7FFFFFFFFFFFFFFFu);
    }
    static FramePair upperWord(FramePair u)
    {
        return std::bit_cast<FramePair>(_mm_unpacklo_epi32(_mm_setzero_si128(), _mm_cvttpd_epi32(u)));
    }
    // maxpd returns its second operand unless the first is greater.
    static FramePair atLeast(FramePair q, double floor) { return _mm_max_pd(q, _mm_set1_pd(floor)); }

    // The section of one frame of a pair.
    static Coefficients<double> lane(const Coefficients<FramePair>& c, int k)
    {
        return {c.b0[k], c.b1[k], c.b2[k], c.a1[k], c.a2[k]};
    }
#endif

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

    // q of one frame (or of a pair of frames): 10 x Q less the depth's
    // offset, in single precision, widened and raised to the floor (NaN
    // too): 0.1 for the per-call routines of four or more sections, 0.1f for
    // all others.
    template <int N, bool DoubleFloor, class F>
    auto qFloored(F sample) const
    {
        static_assert(0x1.99999ap-4 == static_cast<double>(0.1f));
        F scaled = sample * 10.0f;
        if constexpr (N >= 2)
            scaled = scaled - qOffset[N - 2];
        return atLeast(widen(scaled), DoubleFloor ? 0.1 : 0x1.99999ap-4);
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
    static double runSection(double u, double& s0, double& s1, const Coefficients<double>& c)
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
    static double runSections(double u, double* s, const Coefficients<double>& c, std::index_sequence<K...>)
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
