// PeriodicTimer — the plug-in's periodic non-audio tick. Inside a host it fires on a thread of its
// own; a driven timer (tests, offline rendering) fires only when tick() is called, so results do
// not depend on the wall clock. Every callback runs under the control lock given to start().
#pragma once

#include "platform/system/control_lock.h"

#include <memory>
#include <mutex>
#include <thread>

namespace velto::platform
{

class PeriodicTimer
{
public:
    using Callback = void (*)(void* user);

    PeriodicTimer();
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    /// Fires cb(user) after firstDelaySeconds, then every intervalSeconds, each time under lock
    /// (when not null). False when already running, when a time is negative, not finite or absurdly
    /// long, when the interval is 0, when cb is null, or when no thread can be made. [control]
    bool start(double firstDelaySeconds, double intervalSeconds, Callback cb, void* user, ControlLock* lock);

    /// Stops and joins the thread; once it returns no callback runs. Safe twice, safe while the
    /// caller holds the control lock, and safe from inside the callback. [control]
    void stop();

    /// Driven: the own thread no longer fires and ticks come only from tick(). Once
    /// setDriven(true) returns, the own thread is not in the middle of a tick either. The setting
    /// outlives stop() and start(); set before start(), the own thread never fires at all. [any]
    void setDriven(bool driven);
    bool isDriven() const; // [any]

    /// One tick now on the calling thread, under the lock; nothing when not running. [any]
    void tick();

    bool isRunning() const; // [any]

private:
    struct State;

    // Shared with the timer thread, so that a thread told to stop from inside its own callback
    // can still finish safely after this object has gone.
    const std::shared_ptr<State> state_;
    std::mutex threadMutex_; // guards thread_
    std::thread thread_;
};

} // namespace velto::platform
