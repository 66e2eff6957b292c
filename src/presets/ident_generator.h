// IdentGenerator — new preset identifiers from the tick count, a random number and today's month and day.
#pragma once

#include <cstdint>
#include <functional>

namespace velto
{

class IdentGenerator
{
public:
    using TickSource = std::function<uint32_t()>;
    using RandomSource = std::function<int()>;

    /// The identifier rule with its sources given: ticks (1/60 s), a random number in 0..RAND_MAX, and
    /// the local month (1-12) and day of month (1-31). Always positive.
    static int CreateIdent(const TickSource& ticks, const RandomSource& random, int month, int day);

    /// The same with the monotonic clock, processRandom() and the local date of now. [any]
    static int CreateIdent();

    /// Ticks of 1/60 s of the monotonic clock.
    static uint32_t monotonicTicks() noexcept;

    /// A random number in 0..RAND_MAX from a generator seeded once in each process, so that two processes
    /// started together (a host scanning its plug-ins, two hosts) draw different numbers, as the C
    /// library's unseeded rand() does not. [any]
    static int processRandom() noexcept;
};

} // namespace velto
