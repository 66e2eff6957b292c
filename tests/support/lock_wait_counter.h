// LockWaitCounter — counts, on the current thread while it lives, the mutex locks that found their mutex
// held by another thread and so had to wait, so a test can prove that a real-time call never waits.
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

    std::size_t count() const;
    static bool available();

private:
    std::size_t start_;
    bool wasActive_;
};

} // namespace velto::test
