// Tick clock — the system tick count in sixtieths of a second, and the millisecond figure the
// plug-in derives from it for fresh instance numbers and identifiers.
#pragma once

#include <cstdint>

namespace velto::platform
{

inline constexpr std::uint32_t kTicksPerSecond = 60;

/// Sixtieths of a second of the monotonic clock, wrapping at 2^32 (after about 2.3 years). [any]
std::uint32_t tickCount60() noexcept;

/// Milliseconds from a tick count: (ticks x 1000) / 60.
/// Intended: the product is taken in 32-bit unsigned arithmetic, so the figure wraps every
/// 4294967 ticks (about 19.9 hours); instance numbers and identifiers are drawn from it as it is. [any]
constexpr std::uint32_t millisecondsFromTicks(std::uint32_t ticks) noexcept
{
    return (ticks * std::uint32_t{1000}) / kTicksPerSecond;
}

/// millisecondsFromTicks(tickCount60()). [any]
std::uint32_t tickMilliseconds() noexcept;

} // namespace velto::platform
