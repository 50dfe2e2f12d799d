/*
 * Serves clock() as milliseconds of the monotonic clock since the library's statics were set up,
 * or else a fake tick count that tests can set and clear at any time.
 */
#include "runtime_clock.h"

#include <atomic>
#include <time.h>

namespace {

int64_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Like the runtime's, the clock starts near 0 when the process loads it.
const int64_t origin = monotonicMilliseconds();

std::atomic<bool> fake{false};
std::atomic<int64_t> fakeTicks{0};

} // namespace

clock_t __wrap_clock(void)
{
    if (fake.load(std::memory_order_acquire))
        return static_cast<clock_t>(fakeTicks.load(std::memory_order_relaxed));
    return static_cast<clock_t>(monotonicMilliseconds() - origin);
}

void vxSetFakeClock(int64_t ticks)
{
    fakeTicks.store(ticks, std::memory_order_relaxed);
    // The flag is stored last with release, so a reader that sees it set through its acquire load
    // also sees the new ticks.
    fake.store(true, std::memory_order_release);
}

void vxUseRealClock(void)
{
    fake.store(false, std::memory_order_release);
}
