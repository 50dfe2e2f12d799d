// The Linux stand-in for the Windows runtime's clock(): 1000 ticks a second
// of wall-clock time since the stand-in was loaded (the C library's clock()
// counts processor time in microseconds instead). Module files that read
// clock() are linked with --wrap=clock, so their calls land in __wrap_clock
// below; the Windows build calls the runtime's own clock().
//
// Tests set the time through the control functions: the stand-in is a
// shared library, loaded once per process, so a test executable that links
// it reaches the same clock as the module files it loads.
#pragma once

#include <cstdint>
#include <ctime>

#define VX_RUNTIME_CLOCK_API extern "C" __attribute__((visibility("default")))

// Milliseconds of the monotonic clock since load, or the fake time while
// one is set.
VX_RUNTIME_CLOCK_API clock_t __wrap_clock(void);

// From now on clock() answers the given tick count until it is changed.
VX_RUNTIME_CLOCK_API void vxSetFakeClock(int64_t ticks);
// Back to the monotonic clock.
VX_RUNTIME_CLOCK_API void vxUseRealClock(void);
