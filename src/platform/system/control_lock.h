// ControlLock — the plug-in's one control lock: every non-audio entry (host requests, the timer
// tick, editor work) runs under it, so that they never overlap. Recursive, because a request may
// re-enter the plug-in through the host or the editor on the same thread. The audio thread never
// takes it.
#pragma once

#include <mutex>

namespace velto::platform
{

class ControlLock
{
public:
    ControlLock() = default;
    ControlLock(const ControlLock&) = delete;
    ControlLock& operator=(const ControlLock&) = delete;

    void lock() { mutex_.lock(); }                // [control]
    void unlock() { mutex_.unlock(); }            // [control]
    bool try_lock() { return mutex_.try_lock(); } // [control]

private:
    std::recursive_mutex mutex_;
};

} // namespace velto::platform
