// Reference model of the cascaded biquad filter "VX-BiQuadSDK3", written
// straight from the design table, for bit-exact comparisons in the tests.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace biquadref {

// Rational function of x whose expansion begins x + x^3/3, as tan x does; the operations keep this
// exact order because regrouping floating-point sums changes the last bits.
inline double padeTan(double x)
{
    const double a = x * x;
    return -((5.0 * x) * ((a + a) - 21.0)) / (((a * a) + 105.0) - 45.0 * a);
}

// Linear gain from dB through the upper word of a double.
inline double gainWord(double g)
{
    // The upper 32 bits grow linearly with |g| and the lower word is zero; the sign of g does not
    // enter here, as boost or cut is chosen by the caller.
    const double u = std::fabs(g) * 173433.65 + 1072632447.0;
    // A u of 2^31 or more, or a NaN from a NaN g, fails the test and gives the word 0x80000000,
    // which as a double is -0.
    const uint32_t hi = (u < 2147483648.0) ? static_cast<uint32_t>(static_cast<int32_t>(u)) : 0x80000000u;
    return std::bit_cast<double>(static_cast<uint64_t>(hi) << 32);
}

struct Coeffs {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

inline double twice(double x) { return x + x; }

// The section for type t from the prewarped K; false for a type outside 0 to 7.
inline bool designFromK(int32_t t, double K, double q, double g, Coeffs& c)
{
    // Any other type leaves c untouched.
    if (t < 0 || t > 7)
        return false;
    const double K2 = K * K;
    const double r = K / q;
    // n scales each section so its leading denominator coefficient is 1; r is K/q, so q must be
    // kept above zero, which the floor in params does.
    const double n = 1.0 / ((K2 + 1.0) + r);
    switch (t) {
    // Types 0 to 4 share the denominator and differ in the numerator: K^2, 2K^2, K^2 (low-pass
    // shape); 1, -2, 1 (high-pass); K, 0, -K and r, 0, -r (band-pass); K^2+1, 2(K^2-1), K^2+1
    // (notch). g is not read for them.
    case 0: c = {K2 * n, 2.0 * (K2 * n), K2 * n, twice(K2 - 1.0) * n, ((K2 + 1.0) - r) * n}; return true;
    case 1: c = {n, -2.0 * n, n, twice(K2 - 1.0) * n, ((K2 + 1.0) - r) * n}; return true;
    case 2: c = {K * n, 0.0, -(K * n), twice(K2 - 1.0) * n, ((K2 + 1.0) - r) * n}; return true;
    case 3: c = {r * n, 0.0, -(r * n), twice(K2 - 1.0) * n, ((K2 + 1.0) - r) * n}; return true;
    case 4: c = {(K2 + 1.0) * n, twice(K2 - 1.0) * n, (K2 + 1.0) * n, twice(K2 - 1.0) * n, ((K2 + 1.0) - r) * n}; return true;
    default: break;
    }
    const double A = gainWord(g);
    // A g of 0 or -0 counts as boost; a NaN g counts as cut.
    const bool boost = g >= 0.0;
    if (t == 5) {
        const double v = (A / q) * K;
        if (boost) {
            c = {((K2 + 1.0) + v) * n, twice(K2 - 1.0) * n, ((K2 + 1.0) - v) * n, twice(K2 - 1.0) * n, ((K2 + 1.0) - r) * n};
        } else {
            // The cut swaps the roles of v and r between numerator and denominator, making it the
            // inverse of the boost with the same |g|.
            const double m = 1.0 / ((K2 + 1.0) + v);
            c = {((K2 + 1.0) + r) * m, twice(K2 - 1.0) * m, ((K2 + 1.0) - r) * m, twice(K2 - 1.0) * m, ((K2 + 1.0) - v) * m};
        }
        return true;
    }
    const double tt = 1.4142135623730951 * K;
    // For types 6 and 7, s is the middle term of the boost numerator and tt that of the
    // denominator; a cut again swaps numerator and denominator terms.
    const double s = std::sqrt(A + A) * K;
    const double h = 1.0 / ((K2 + 1.0) + tt);
    if (t == 6) {
        if (boost) {
            c = {(s + (1.0 + A * K2)) * h, twice(A * K2 - 1.0) * h, ((1.0 + A * K2) - s) * h, twice(K2 - 1.0) * h, ((K2 + 1.0) - tt) * h};
        } else {
            const double p = 1.0 / (s + (A * K2 + 1.0));
            c = {((K2 + 1.0) + tt) * p, twice(K2 - 1.0) * p, ((K2 + 1.0) - tt) * p, twice(A * K2 - 1.0) * p, ((A * K2 + 1.0) - s) * p};
        }
    } else {
        if (boost) {
            c = {(s + (K2 + A)) * h, twice(K2 - A) * h, ((K2 + A) - s) * h, twice(K2 - 1.0) * h, ((K2 + 1.0) - tt) * h};
        } else {
            const double cc = 1.0 / (s + (K2 + A));
            c = {((K2 + 1.0) + tt) * cc, twice(K2 - 1.0) * cc, ((K2 + 1.0) - tt) * cc, twice(K2 - A) * cc, ((K2 + A) - s) * cc};
        }
    }
    return true;
}

inline bool design(int32_t t, double fs, double f, double q, double g, Coeffs& c)
{
    // Worked example: f = 1000 and fs = 48000 give x of about 0.06545 and K of about 0.06554.
    return designFromK(t, padeTan((f * 3.141592653589793) / fs), q, g, c);
}

// The cascade of one routine: N sections, per-frame or per-call design.
struct Cascade {
    int32_t type = 0;
    double fs = 48000.0;
    int sections = 1;
    bool perSample = false;
    float qOffset = 0.0f;   // the offset of this depth (unused for one section)
    int wideOverride = -1;    // 0 or 1 forces the single or double scaling and floor
    int orderOverride = -1;   // 0 or 1 forces the per-call or per-frame section arithmetic
    // Two state values per section, section k using entries 2k and 2k+1, which leaves room for
    // eight sections.
    double state[16] = {};
    double last = 0.0;
    int32_t countdown = 1;

    // Scaled and floored parameters of one frame.
    void params(float fr, float Q, float gn, double& f, double& q, double& g) const
    {
        // Without an override, the double-precision scaling and floor are used only for per-call
        // design with four or more sections.
        const bool wide = wideOverride >= 0 ? wideOverride == 1 : (!perSample && sections >= 4);
        // The two paths round differently: fr = 0.1f gives exactly 1.0 in float but
        // 1.0000000149... in double.
        f = wide ? static_cast<double>(fr) * 10.0 : static_cast<double>(fr * 10.0f);
        g = wide ? static_cast<double>(gn) * 10.0 : static_cast<double>(gn * 10.0f);
        // Q is always scaled in float, whatever the width; the offset applies only from two
        // sections up.
        float qs = Q * 10.0f;
        if (sections >= 2)
            qs = qs - qOffset;
        q = static_cast<double>(qs);
        const double floor = wide ? 0.1 : static_cast<double>(0.1f);
        // The negated comparison sends a NaN q to the floor as well; the float floor widens to
        // 0.100000001490116.
        if (!(q > floor))
            q = floor;
    }

    double runSections(double u, const Coeffs& c)
    {
        // Transposed direct form II sections in series, each section's output feeding the next.
        for (int k = 0; k < sections; ++k) {
            double& s0 = state[2 * k];
            double& s1 = state[2 * k + 1];
            const double y = c.b0 * u + s0;
            // Both groupings are equal in exact arithmetic but may differ in the last bit; the
            // override picks one regardless of perSample.
            if (orderOverride >= 0 ? orderOverride == 1 : perSample)
                s0 = (c.b1 * u + s1) - c.a1 * y;
            else
                s0 = (c.b1 * u - c.a1 * y) + s1;
            s1 = c.b2 * u - c.a2 * y;
            u = y;
        }
        return u;
    }

    // One call of the cascade routine over frames offset .. offset + count - 1.
    void call(const float* x, const float* fr, const float* Q, const float* gn, float* y, int offset, int count)
    {
        // The flush runs when the countdown was negative before the call: starting from 1, the
        // third call flushes and resets it to 10, and after that every twelfth call flushes; calls
        // with count <= 0 also count.
        const int32_t c0 = countdown;
        countdown = c0 - 1;
        if (c0 < 0) {
            countdown = 10;
            for (double& v : state)
                if (!std::isfinite(v))
                    v = 0.0;
            if (!std::isfinite(last))
                last = 0.0;
        }
        if (count <= 0)
            return;
        // An out-of-range type outputs zeros and clears all state, so a later valid type starts
        // from rest.
        if (type < 0 || type > 7) {
            for (int i = offset; i < offset + count; ++i)
                y[i] = 0.0f;
            for (double& v : state)
                v = 0.0;
            last = 0.0;
            return;
        }
        Coeffs c;
        double f, q, g;
        // Per-call design reads only the parameters of the frame at offset; fr, Q and gn are
        // indexed like x and y.
        if (!perSample) {
            params(fr[offset], Q[offset], gn[offset], f, q, g);
            design(type, fs, f, q, g, c);
        }
        for (int i = offset; i < offset + count; ++i) {
            if (perSample) {
                params(fr[i], Q[i], gn[i], f, q, g);
                design(type, fs, f, q, g, c);
            }
            // The type was checked above, so design's result needs no check; last keeps the double
            // output before it is narrowed to float.
            last = runSections(static_cast<double>(x[i]), c);
            y[i] = static_cast<float>(last);
        }
    }
};

} // namespace biquadref
