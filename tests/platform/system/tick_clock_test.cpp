/*
 * Checks the sixty-per-second tick helpers. millisecondsFromTicks is checked against a table whose
 * rows show ticks times 1000 wrapping at 2^32 before the division by 60. tickCount60 is checked
 * against sixtieths of CLOCK_MONOTONIC read just before and just after it.
 */
#include "platform/system/tick_clock.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <time.h>

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace
{

using velto::platform::millisecondsFromTicks;
using velto::platform::tickCount60;

// Builds a reference reading as monotonic seconds times 60, truncated to 64 bits and then to the
// low 32, so it wraps like a 32-bit tick counter.
std::uint32_t monotonicTicks()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long double seconds = static_cast<long double>(now.tv_sec) + now.tv_nsec / 1e9L;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds * 60.0L));
}

TEST(TickClock, MillisecondsUseThirtyTwoBitProducts)
{
    struct Case
    {
        std::uint32_t ticks;
        std::uint32_t milliseconds;
    };
    // Each row is (ticks × 1000 mod 2^32) / 60, truncated. For example, 1 gives 1000/60 = 16, and
    // 0xffffffff gives (2^32 − 1000) / 60 = 71582771.
    const Case cases[] = {
        {0, 0},
        {1, 16},
        {6, 100},
        {60, 1000},
        {3600, 60000},
        {4294967, 71582783}, // last tick before ticks x 1000 passes 2^32
        {4294968, 11},       // (4294968000 - 2^32) / 60
        {0xffffffffu, 71582771},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(millisecondsFromTicks(c.ticks), c.milliseconds) << c.ticks;
    }
}

TEST(TickClock, CountsSixtiethsOfTheMonotonicClock)
{
    const std::uint32_t before = monotonicTicks();
    const std::uint32_t ticks = tickCount60();
    const std::uint32_t after = monotonicTicks();
    // Unsigned differences from before keep the check valid across a 32-bit wrap: the tested
    // reading must lie between the two reference readings.
    EXPECT_LE(static_cast<std::uint32_t>(ticks - before), static_cast<std::uint32_t>(after - before));

    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // at least three sixtieths
    EXPECT_GE(static_cast<std::uint32_t>(tickCount60() - ticks), 2u);
}

} // namespace
