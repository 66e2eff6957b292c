// ControlLock — the plug-in's one control lock: every non-audio entry (host requests, the timer
// tick, editor work) runs under it, so that they never overlap. Recursive, because a request may
// re-enter it on the same thread (a driven timer's tick inside a host's request, the editor's
// work). The audio thread never takes it.
//
// It also holds back what its holder tells the host (notices: calls that want no answer). A host may
// answer a call by taking a lock of its own that another of its threads holds while it waits for
// this one, so no thread calls the host while it holds a control lock: a thread's notices go on that
// thread, in the order told, once it has let go of every control lock it held.
//
// A thread that only tries the lock (the timer, which must give up when it is stopped) can claim the next
// turn: until it has taken the lock or given up, threads that come to take it wait, so that threads that
// take it over and over never keep it from the claimant.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velto::platform
{

/// A call to the host that wants no answer, made on behalf of sender.
struct HostNotice
{
    using Send = void (*)(void* sender, int32_t opcode, int32_t index, intptr_t value, float opt);

    Send send = nullptr;
    void* sender = nullptr; // must stay until its notices have gone (see sendOwedBy)
    int32_t opcode = 0;
    int32_t index = 0;
    intptr_t value = 0;
    float opt = 0.0f;
};

class ControlLock
{
public:
    ControlLock() = default;
    ControlLock(const ControlLock&) = delete;
    ControlLock& operator=(const ControlLock&) = delete;

    /// Waits while another thread holds it or has claimed the next turn. [control]
    void lock();
    bool try_lock(); // [control]
    /// Letting go of the last control lock the thread holds sends the notices it told meanwhile, on this
    /// thread, holding nothing; this object may be gone by then. [control]
    void unlock();

    /// Sends notice at once when this thread holds no control lock; otherwise once it has let go of the
    /// last, after the notices told before. While the thread is sending notices, a notice told holding
    /// nothing joins the end of them. [control]
    static void tell(const HostNotice& notice);
    /// The calling thread claims the next turn, and gives up its claim, once it holds the lock or no longer
    /// wants it. While a claim stands, lock() waits before it queues, but never in a thread that holds the
    /// lock already. [control]
    void claimNextTurn() noexcept;
    void endClaim() noexcept;

    /// Whether this thread holds a control lock, this plug-in's or another instance's. [control]
    static bool heldHere() noexcept;
    /// Sends now the notices of sender that this thread still owes: a host that closes a plug-in while it
    /// answers one of its notices gets the plug-in's later ones before the plug-in goes. [control]
    static void sendOwedBy(const void* sender);

private:
    void took();
    bool heldByThisThread() const noexcept;

    std::recursive_mutex mutex_;
    // Touched by the holder only, while it holds the mutex.
    int depth_ = 0;
    ControlLock* outer_ = nullptr; // the control lock the holder held before it took this one
    std::vector<HostNotice> owed_; // what the holder told meanwhile
    std::atomic<int32_t> claims_{0};
};

} // namespace velto::platform
