#include "presets/ident_generator.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace velto
{
namespace
{
constexpr int kTries = 100000;     // random draws before giving up (the low part is then 0)
constexpr int kTickPolls = 100000; // tick reads per draw while waiting for the clock to move
constexpr uint32_t kLow30Bits = 0x3FFFFFFFu;
constexpr int64_t kDateScale = 10000;                  // identifier = date key x 10000 + random part
constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15u; // the step of the split-mix sequence
constexpr int kRandomShift = 33;                       // keeps the 31 high bits: 0..RAND_MAX

/// A seed that differs between processes: the kernel's random bytes, or else the process id and the time.
uint64_t processSeed() noexcept
{
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed))
        return seed;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(now.tv_sec) * 1000000000u ^
           static_cast<uint64_t>(now.tv_nsec);
}

uint64_t mix(uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}
} // namespace

int IdentGenerator::CreateIdent(const TickSource& ticks, const RandomSource& random, int month, int day)
{
    const uint32_t t0 = ticks();
    int32_t v = 0;
    for (int attempt = 0; attempt < kTries; ++attempt)
    {
        uint32_t t = t0;
        for (int poll = 0; poll < kTickPolls; ++poll)
        {
            t = ticks();
            if (t > t0)
                break;
        }
        // Summed with 32-bit wrap-around, as the identifiers already on disk were made.
        v = static_cast<int32_t>((t & 0xFFFFu) + static_cast<uint32_t>(random()));
        if (v < 0)
            v = 0;
        v = static_cast<int32_t>(static_cast<uint32_t>(v) & kLow30Bits);
        // Intended: only draws that a float holds exactly count, so most draws are retried.
        if (static_cast<int32_t>(static_cast<float>(v)) != v)
            v = 0;
        if (v > 0)
            break;
    }
    month = month < 1 ? 1 : (month > 12 ? 12 : month);
    day = day < 1 ? 1 : (day > 31 ? 31 : day);
    const int64_t dateKey = int64_t{month} * 10000 + int64_t{day} * 100 + day;
    // Sum taken modulo 2^32 and negated when negative, as before; with month and day in range the sum
    // stays below 2^32 - 2^30, so the negation never meets the smallest int.
    const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(dateKey * kDateScale + v));
    return wrapped < 0 ? -wrapped : wrapped;
}

uint32_t IdentGenerator::monotonicTicks() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t sixtieths =
        static_cast<uint64_t>(now.tv_sec) * 60u + static_cast<uint64_t>(now.tv_nsec) * 60u / 1000000000u;
    return static_cast<uint32_t>(sixtieths);
}

int IdentGenerator::processRandom() noexcept
{
    static std::atomic<uint64_t> state{processSeed()};
    // The process id also enters each draw: a process forked from another one starts from its state.
    const uint64_t step = state.fetch_add(kGoldenGamma, std::memory_order_relaxed) + kGoldenGamma;
    const uint64_t z = mix(step ^ (static_cast<uint64_t>(getpid()) << 32));
    static_assert(RAND_MAX == 0x7FFFFFFF);
    return static_cast<int>(z >> kRandomShift);
}

int IdentGenerator::CreateIdent()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return CreateIdent(monotonicTicks, processRandom, local.tm_mon + 1, local.tm_mday);
}

} // namespace velto
