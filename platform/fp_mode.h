// Floating-point mode of the calling thread: flush-to-zero and
// denormals-are-zero for the lifetime of a scope, the previous mode restored
// on exit. On x86 (Linux, Windows with MSVC or MinGW) this is the SSE
// control word (MXCSR bits 0x8000 FTZ and 0x0040 DAZ); elsewhere the guard
// leaves the mode as it is.
#pragma once

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <xmmintrin.h>
#define VX_FP_MODE_SSE 1
#endif

namespace vxplatform {

class ScopedFlushDenormals {
public:
#if defined(VX_FP_MODE_SSE)
    static constexpr unsigned int flushBits = 0x8000u | 0x0040u;

    ScopedFlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | flushBits); }
    ~ScopedFlushDenormals() { _mm_setcsr(saved); }

private:
    unsigned int saved;
#else
    ScopedFlushDenormals() = default;
#endif

public:
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

} // namespace vxplatform
