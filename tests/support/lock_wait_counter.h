// LockWaitCounter — counts, on the current thread while it lives, the mutex locks that found their mutex
// held by another thread and so had to wait, and the sleeps (nanosleep, clock_nanosleep: what
// std::this_thread::sleep_for calls), so a test can prove that a real-time call never waits.
// Builds under ThreadSanitizer count nothing (available() is false): its own hooks watch the same calls.
#pragma once

#include <cstddef>

namespace velto::test
{

class LockWaitCounter
{
public:
    LockWaitCounter();
    ~LockWaitCounter();
    LockWaitCounter(const LockWaitCounter&) = delete;
    LockWaitCounter& operator=(const LockWaitCounter&) = delete;

    /// Locks that waited.
    std::size_t count() const;
    /// Sleeps.
    std::size_t sleeps() const;
    static bool available();

private:
    std::size_t start_;
    std::size_t sleepsAtStart_;
    bool wasActive_;
};

} // namespace velto::test
