// ClaimableMutex — a recursive mutex that one thread only ever tries (the audio thread, which must never
// wait) and other threads take. When the trying thread finds it taken where it must have it soon, it claims
// the next turn: until it has had the mutex, a thread that comes to take it waits before it queues, so
// threads that take it over and over never keep it from the thread that cannot wait. A claim that its thread
// does not come back for (a host that stopped processing) lapses once two of its processing calls' lengths
// have gone by, and after kClaimPatience at most.
//
// A release hook runs each time the outermost hold ends, before the mutex is let go, so that what the holder
// changed can be published for readers that never take the mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velto::platform
{

class ClaimableMutex
{
public:
    using ReleaseHook = void (*)(void* context);
    // The longest a claim stands without its thread coming back, whatever its processing calls last.
    static constexpr std::chrono::milliseconds kClaimPatience{500};

    ClaimableMutex() = default;
    ClaimableMutex(const ClaimableMutex&) = delete;
    ClaimableMutex& operator=(const ClaimableMutex&) = delete;

    /// Waits while another thread's claim stands, unless this thread holds the mutex already or made the
    /// claim, then takes it. [control]
    void lock();
    /// Never waits and claims nothing. [any]
    bool try_lock() noexcept;
    void unlock() noexcept { release(true); }
    /// Ends a hold that changed nothing: the release hook does not run. [any]
    void unlockUnchanged() noexcept { release(false); }

    /// A try that, when it fails, claims the next turn for this thread (or renews its claim); the claim ends
    /// when this thread next holds the mutex. [audio]
    bool tryClaiming() noexcept;
    /// Gives up this thread's claim (it no longer needs the mutex soon). [audio]
    void endClaim() noexcept;
    /// The audio that one processing call of the trying thread lasts: a claim lapses once its thread has let
    /// two of these go by without trying again. [audio]
    void setProcessingPeriod(std::chrono::duration<double> period) noexcept;
    /// Ends whatever claim stands: its thread will not come back for it (processing has stopped). [control]
    void dropClaim() noexcept { claimant_.store(std::thread::id{}, std::memory_order_release); }
    /// A claim stands (tests). [any]
    bool claimed() const noexcept;

    /// Whether this thread holds the mutex. [any]
    bool heldByThisThread() const noexcept
    {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    /// Runs hook(context) at the end of every outermost hold, on the holder's thread, still holding. Set
    /// before other threads use the mutex. [control]
    void setReleaseHook(ReleaseHook hook, void* context) noexcept
    {
        hook_ = hook;
        hookContext_ = context;
    }

private:
    static int64_t nowNanoseconds() noexcept;
    void took() noexcept;
    void release(bool changed) noexcept;
    bool claimStandsFor(std::thread::id waiter) const noexcept;

    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int32_t depth_ = 0; // the holder's
    std::atomic<std::thread::id> claimant_{};
    std::atomic<int64_t> claimedAt_{0}; // steady-clock nanoseconds of the latest failed try
    std::atomic<int64_t> patience_{std::chrono::nanoseconds(kClaimPatience).count()}; // a claim's lapse
    ReleaseHook hook_ = nullptr;
    void* hookContext_ = nullptr;
};

} // namespace velto::platform
