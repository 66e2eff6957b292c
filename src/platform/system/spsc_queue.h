// SpscQueue — a bounded lock-free queue between exactly one producer thread and one consumer thread: the
// way values cross from a control thread to the audio thread without a lock or an allocation.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace velto
{

/// Capacity must be a power of two; the queue holds at most Capacity - 1 values. The thread tags name the
/// queue's two sides: [producer] is the one thread that pushes, [consumer] the one thread that pops.
template <typename T, std::size_t Capacity> class SpscQueue
{
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    /// Appends value; false (and nothing queued) when the queue is full. [producer]
    bool push(const T& value) noexcept
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) & kMask;
        if (next == head_.load(std::memory_order_acquire))
            return false;
        slots_[tail] = value;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    /// Takes the oldest value into value; false when the queue is empty. [consumer]
    bool pop(T& value) noexcept
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return false;
        value = slots_[head];
        head_.store((head + 1) & kMask, std::memory_order_release);
        return true;
    }

    /// Whether nothing is queued, as the caller's thread sees it now. [any]
    bool empty() const noexcept
    {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    static constexpr std::size_t kMask = Capacity - 1;
    std::array<T, Capacity> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0}; // next value to pop; written by the consumer
    alignas(64) std::atomic<std::size_t> tail_{0}; // next free slot; written by the producer
};

} // namespace velto
