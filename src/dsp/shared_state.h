// Process-wide counters and random states without data races. Module source files keep their file-level
// instance counters (sCptInstance and the like) as InstanceCounter, and their shared logistic-map states
// (the delay line's BBD seed, the oscillators' drift) as SharedRandomState: every instance on every thread
// advances one sequence, each step applied atomically, so the values follow the same rule as a plain static.
#pragma once

#include <atomic>
#include <cstdint>

namespace velto
{

/// A file-level instance counter: constructors increment, destructors decrement, a decrement that leaves it
/// below 1 sets it back to 0. [any]
class InstanceCounter
{
public:
    void increment() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    void decrement() noexcept
    {
        int64_t now = count_.load(std::memory_order_relaxed);
        while (!count_.compare_exchange_weak(now, now - 1 < 1 ? 0 : now - 1, std::memory_order_relaxed))
        {
        }
    }
    int64_t value() const noexcept { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> count_{0};
};

/// One shared double state advanced by a step rule; each advance sees the result of the previous one. [any]
class SharedRandomState
{
public:
    explicit constexpr SharedRandomState(double initial) noexcept : value_(initial) {}

    /// Applies `step` (double -> double) atomically and returns the new value.
    template <typename Step> double advance(Step step) noexcept
    {
        double now = value_.load(std::memory_order_relaxed);
        double next = step(now);
        while (!value_.compare_exchange_weak(now, next, std::memory_order_relaxed))
        {
            next = step(now);
        }
        return next;
    }
    double value() const noexcept { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<double> value_;
};

} // namespace velto
