#include "platform/system/timer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// A one-shot wake-up for one sleeping thread, on a futex: release never waits and never allocates, so the
// audio thread may call it, and the sleeper wakes within the scheduler's latency. (The standard semaphore
// of this toolchain took 1 to 18 ms to wake a timed sleeper here.)
class Nudge
{
public:
    /// Wakes the sleeper, or the next sleep at once. [any]
    void release() noexcept
    {
        word_.store(1, std::memory_order_release);
        syscall(SYS_futex, &word_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    /// Sleeps until released (true) or until due (false). [the sleeper]
    bool try_acquire_until(Clock::time_point due) noexcept
    {
        for (;;)
        {
            if (word_.exchange(0, std::memory_order_acquire) != 0)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(due - Clock::now());
            if (left.count() <= 0)
                return false;
            timespec timeout{};
            timeout.tv_sec = static_cast<std::time_t>(left.count() / 1000000000);
            timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
            syscall(SYS_futex, &word_, FUTEX_WAIT_PRIVATE, 0, &timeout, nullptr, 0);
        }
    }
    /// Sleeps until released. [the sleeper]
    void acquire() noexcept
    {
        while (word_.exchange(0, std::memory_order_acquire) == 0)
            syscall(SYS_futex, &word_, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }

private:
    std::atomic<uint32_t> word_{0}; // 1: released and not taken yet
};
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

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
    // Outside the mutex: a tick asked for (requestTick), and what wakes the own thread between two ticks. A
    // release never waits, so any thread may wake it; stop and setDriven wake it too. It is released only
    // for a sleep of the own thread (asleep, set while it sleeps or is about to): the one waker that clears
    // asleep releases it, once, and the thread takes that release, so nothing is ever left over for it.
    std::atomic<bool> wanted{false};
    std::atomic<bool> asleep{false};
    Nudge nudge;

    // Wakes the own thread when it sleeps between two ticks; nothing otherwise. Never waits. [any]
    void wakeThread() noexcept
    {
        if (asleep.exchange(false))
            nudge.release();
    }

    // The own thread's sleep until due, or until a waker or a tick asked for. Called with mutex held (by
    // held) and returns with it held.
    void sleepUntil(std::unique_lock<std::mutex>& held, Clock::time_point due)
    {
        asleep.store(true); // before the look at wanted: a request either sees it or is seen
        if (!wanted.load())
        {
            held.unlock();
            const bool woken = nudge.try_acquire_until(due);
            held.lock();
            if (woken)
                return;
        }
        // Not woken (yet): a waker that cleared asleep meanwhile releases at once, and that release is this
        // sleep's to take.
        if (!asleep.exchange(false))
            nudge.acquire();
    }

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
                wanted.store(false, std::memory_order_release); // a request from now on asks again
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
            const bool early = wanted.load(std::memory_order_acquire);
            if (!early && Clock::now() < due)
            {
                sleepUntil(held, due);
                continue;
            }
            fire(held, ofRun, true);
            if (early && Clock::now() < due)
                continue; // an asked-for tick leaves the schedule as it was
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
        s.wakeThread();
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
    s.wakeThread();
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

void PeriodicTimer::requestTick() noexcept
{
    State& s = *state_;
    if (!s.wanted.exchange(true))
        s.wakeThread();
}

bool PeriodicTimer::tickRequested() const noexcept
{
    return state_->wanted.load(std::memory_order_acquire);
}

bool PeriodicTimer::isRunning() const
{
    std::lock_guard held(state_->mutex);
    return state_->running;
}

} // namespace velto::platform
