#include "platform/system/timer.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>

namespace velto::platform
{
namespace
{

using Clock = std::chrono::steady_clock;

// Longest first delay or interval accepted (about eleven days); far below what would overflow the
// clock arithmetic.
constexpr double kLongestSeconds = 1.0e6;
// How long a tick that finds the control lock busy waits before it tries again.
constexpr auto kLockRetry = std::chrono::milliseconds(1);

bool isUsableSeconds(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= kLongestSeconds;
}

Clock::duration toDuration(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The ticks in progress on this thread, innermost first, so that stop() called from inside a
// callback does not wait for the callback it is part of.
struct FiringFrame
{
    const void* timer;
    const FiringFrame* outer;
};
thread_local const FiringFrame* tFiring = nullptr;

int firingOnThisThread(const void* timer)
{
    int count = 0;
    for (const FiringFrame* f = tFiring; f != nullptr; f = f->outer)
        count += f->timer == timer ? 1 : 0;
    return count;
}

} // namespace

struct PeriodicTimer::State
{
    std::mutex mutex; // guards every field below
    std::condition_variable wake;
    bool running = false;
    std::uint64_t run = 0; // counts start() calls; a thread serves one run only
    bool driven = false;
    Callback callback = nullptr;
    void* user = nullptr;
    ControlLock* lock = nullptr;
    int firing = 0;            // ticks inside a callback or waiting for the lock
    bool threadFiring = false; // the own thread is one of them
    std::thread::id timerThread;

    // One tick. Called with mutex held (by held) and returns with it held. While it waits for the
    // control lock it gives up as soon as the run ends (or, on the own thread, the timer becomes
    // driven): whoever holds the lock can then stop the timer without a deadlock. Meanwhile it has
    // claimed the lock's next turn, so that threads that take the lock over and over never keep it away.
    void fire(std::unique_lock<std::mutex>& held, std::uint64_t ofRun, bool fromThread)
    {
        ++firing;
        threadFiring = threadFiring || fromThread;
        const FiringFrame frame{this, tFiring};
        tFiring = &frame;
        ControlLock* claimed = nullptr;
        const auto endClaim = [&claimed]
        {
            if (claimed)
                claimed->endClaim();
            claimed = nullptr;
        };
        while (running && run == ofRun && !(fromThread && driven))
        {
            ControlLock* const control = lock;
            if (control == nullptr || control->try_lock())
            {
                endClaim();
                const Callback cb = callback;
                void* const data = user;
                held.unlock();
                try
                {
                    cb(data);
                }
                catch (...)
                {
                    // An exception must not end the host's process through our thread.
                }
                if (control != nullptr)
                    control->unlock();
                held.lock();
                break;
            }
            if (!claimed)
            {
                claimed = control;
                claimed->claimNextTurn();
            }
            wake.wait_for(held, kLockRetry);
        }
        endClaim();
        tFiring = frame.outer;
        if (fromThread)
            threadFiring = false;
        --firing;
        wake.notify_all();
    }

    // The own thread's loop for one run.
    void serve(std::uint64_t ofRun, Clock::duration firstDelay, Clock::duration interval)
    {
        std::unique_lock held(mutex);
        timerThread = std::this_thread::get_id();
        Clock::time_point due = Clock::now() + firstDelay;
        while (running && run == ofRun)
        {
            if (driven)
            {
                wake.wait(held);
                due = Clock::now() + interval; // leaving driven mode starts a fresh interval
                continue;
            }
            if (Clock::now() < due)
            {
                wake.wait_until(held, due);
                continue;
            }
            fire(held, ofRun, true);
            due += interval;
            const Clock::time_point now = Clock::now();
            if (due <= now)
                due = now + interval; // fell behind: no burst of catch-up ticks
        }
    }
};

PeriodicTimer::PeriodicTimer() : state_(std::make_shared<State>()) {}

PeriodicTimer::~PeriodicTimer()
{
    stop();
}

bool PeriodicTimer::start(double firstDelaySeconds, double intervalSeconds, Callback cb, void* user,
                          ControlLock* lock)
{
    if (cb == nullptr || !isUsableSeconds(firstDelaySeconds) || !isUsableSeconds(intervalSeconds) ||
        intervalSeconds <= 0.0)
        return false;
    std::lock_guard guardThread(threadMutex_);
    State& s = *state_;
    {
        std::lock_guard held(s.mutex);
        if (s.running)
            return false;
    }
    // A thread of an earlier run has been told to stop; it leaves without firing again.
    if (thread_.joinable())
    {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    std::uint64_t run = 0;
    {
        std::lock_guard held(s.mutex);
        s.running = true;
        run = ++s.run;
        s.callback = cb;
        s.user = user;
        s.lock = lock;
    }
    try
    {
        const Clock::duration first = toDuration(firstDelaySeconds);
        const Clock::duration interval = toDuration(intervalSeconds);
        thread_ = std::thread([state = state_, run, first, interval] { state->serve(run, first, interval); });
    }
    catch (...)
    {
        std::lock_guard held(s.mutex);
        s.running = false;
        return false;
    }
    return true;
}

void PeriodicTimer::stop()
{
    State& s = *state_;
    {
        std::unique_lock held(s.mutex);
        s.running = false;
        s.wake.notify_all();
        // Ticks waiting for the lock give up at once; a callback under way on another thread is
        // waited for, so that none runs after we return.
        const int own = firingOnThisThread(&s);
        s.wake.wait(held, [&] { return s.firing <= own; });
    }
    std::lock_guard guardThread(threadMutex_);
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach(); // stopped from inside its own callback: it leaves once the callback returns
    else
        thread_.join();
}

void PeriodicTimer::setDriven(bool driven)
{
    State& s = *state_;
    std::unique_lock held(s.mutex);
    s.driven = driven;
    s.wake.notify_all();
    if (driven && std::this_thread::get_id() != s.timerThread)
        s.wake.wait(held, [&] { return !s.threadFiring; });
}

bool PeriodicTimer::isDriven() const
{
    std::lock_guard held(state_->mutex);
    return state_->driven;
}

void PeriodicTimer::tick()
{
    State& s = *state_;
    std::unique_lock held(s.mutex);
    if (s.running)
        s.fire(held, s.run, false);
}

bool PeriodicTimer::isRunning() const
{
    std::lock_guard held(state_->mutex);
    return state_->running;
}

} // namespace velto::platform
