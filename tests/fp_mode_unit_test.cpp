// The scoped flush-to-zero / denormals-are-zero guard of the platform layer.
#include "fp_mode.h"

#include <gtest/gtest.h>

#if defined(VX_FP_MODE_SSE)

namespace {

// The control bits of MXCSR, without the exception flags that arithmetic raises.
unsigned int controlWord() { return _mm_getcsr() & ~0x3Fu; }

double product(double a, double b)
{
    volatile double x = a;
    volatile double y = b;
    return x * y;
}

TEST(FpMode, FlushesDenormalsInsideTheScopeOnly)
{
    const unsigned int before = controlWord();
    EXPECT_NE(0.0, product(1e-300, 1e-10)); // a denormal result
    {
        const vxplatform::ScopedFlushDenormals guard;
        EXPECT_EQ(before | 0x8040u, controlWord());
        EXPECT_EQ(0.0, product(1e-300, 1e-10));       // flushed to zero
        EXPECT_EQ(0.0, product(1e-310, 1e300));       // denormal operand read as zero
    }
    EXPECT_EQ(before, controlWord());
    EXPECT_NE(0.0, product(1e-300, 1e-10));
}

TEST(FpMode, NestedScopesRestoreTheirOwnMode)
{
    const unsigned int before = controlWord();
    {
        const vxplatform::ScopedFlushDenormals outer;
        {
            const vxplatform::ScopedFlushDenormals inner;
        }
        EXPECT_EQ(before | 0x8040u, controlWord());
    }
    EXPECT_EQ(before, controlWord());
}

} // namespace

#endif
