// WaitCountingMutex — a recursive mutex that knows whether a thread waits for it. A holder that has no
// deadline of its own (the audio thread of a host that renders offline) lets it go while another thread
// waits, and takes it back once that thread has had it (waitedTakes), by tries only.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace velto::platform
{

class WaitCountingMutex
{
public:
    WaitCountingMutex() = default;
    WaitCountingMutex(const WaitCountingMutex&) = delete;
    WaitCountingMutex& operator=(const WaitCountingMutex&) = delete;

    /// Takes it, waiting while another thread holds it; the wait is counted meanwhile. [any]
    void lock();
    bool try_lock() noexcept { return mutex_.try_lock(); }
    void unlock() noexcept { mutex_.unlock(); }

    /// A thread waits in lock(). [any]
    bool awaited() const noexcept { return waiting_.load(std::memory_order_acquire) > 0; }
    /// The takes so far that had to wait, each counted once its thread holds the mutex. [any]
    uint32_t waitedTakes() const noexcept { return waitedTakes_.load(std::memory_order_acquire); }

private:
    std::recursive_mutex mutex_;
    std::atomic<int32_t> waiting_{0};
    std::atomic<uint32_t> waitedTakes_{0};
};

} // namespace velto::platform
