/*
 * Reads the monotonic clock as sixtieths of a second, keeps the low 32 bits of that count, and
 * derives the millisecond figure from it.
 */
#include "platform/system/tick_clock.h"

#include <time.h>

namespace velto::platform
{

std::uint32_t tickCount60() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;
    const auto seconds = static_cast<std::uint64_t>(now.tv_sec);
    const auto nanoseconds = static_cast<std::uint64_t>(now.tv_nsec);
    // The fraction of a second is truncated: 500000000 nanoseconds give 30 ticks, and 16666666
    // give 0.
    const std::uint64_t ticks =
        seconds * kTicksPerSecond + nanoseconds * kTicksPerSecond / kNanosecondsPerSecond;
    return static_cast<std::uint32_t>(ticks);
}

std::uint32_t tickMilliseconds() noexcept
{
    return millisecondsFromTicks(tickCount60());
}

} // namespace velto::platform
