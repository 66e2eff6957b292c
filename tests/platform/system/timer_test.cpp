#include "platform/system/timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "support/case_names.h"
#include "support/free_for_others.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

namespace
{

using velto::platform::ControlLock;
using velto::platform::PeriodicTimer;
using velto::test::isFreeForOthers;
using namespace std::chrono_literals;

// The bound for "it happened": only a hang or a lost wake-up exceeds it.
constexpr auto kPatience = velto::test::kHangGuard;
constexpr double kShortInterval = 0.002;

// Counts callbacks, notes whether each ran under the lock and on which thread.
struct Probe
{
    ControlLock* lock = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int callsWithoutLock = 0;
    std::thread::id lastThread;
    void (*extra)(Probe&) = nullptr;
    PeriodicTimer* timer = nullptr;

    static void callback(void* user)
    {
        auto& p = *static_cast<Probe*>(user);
        const bool underLock = p.lock == nullptr || !isFreeForOthers(*p.lock);
        {
            std::lock_guard guard(p.mutex);
            ++p.calls;
            p.callsWithoutLock += underLock ? 0 : 1;
            p.lastThread = std::this_thread::get_id();
        }
        p.changed.notify_all();
        if (p.extra != nullptr)
            p.extra(p);
    }

    int count()
    {
        std::lock_guard guard(mutex);
        return calls;
    }

    bool waitFor(int n)
    {
        std::unique_lock held(mutex);
        return changed.wait_for(held, kPatience, [&] { return calls >= n; });
    }
};

// Whether done() comes true within the patience bound, looked at every millisecond: what another thread
// finishes when the scheduler lets it, however busy the machine.
template <typename Done> bool eventually(Done done)
{
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Runs fn on its own thread and ends the whole run when it does not return in time: a deadlock
// here would otherwise hang the suite.
template <typename Fn> void mustReturn(const char* what, Fn fn)
{
    auto done = std::async(std::launch::async, fn);
    if (done.wait_for(kPatience) != std::future_status::ready)
    {
        std::fprintf(stderr, "%s did not return: deadlock\n", what);
        std::_Exit(EXIT_FAILURE);
    }
    done.get();
}

TEST(PeriodicTimer, DrivenTicksRunExactlyOncePerTickUnderTheLock)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    PeriodicTimer timer;
    timer.setDriven(true);
    ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
    EXPECT_TRUE(timer.isDriven());
    for (int i = 1; i <= 5; ++i)
    {
        timer.tick();
        EXPECT_EQ(probe.count(), i);
        EXPECT_EQ(probe.lastThread, std::this_thread::get_id());
    }
    std::this_thread::sleep_for(50ms); // many intervals: the own thread must stay quiet
    EXPECT_EQ(probe.count(), 5);
    EXPECT_EQ(probe.callsWithoutLock, 0);
    EXPECT_TRUE(isFreeForOthers(lock));
}

TEST(PeriodicTimer, FiresOnItsOwnThreadUnderTheLock)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
    EXPECT_TRUE(timer.isRunning());
    ASSERT_TRUE(probe.waitFor(3));
    timer.stop();
    EXPECT_NE(probe.lastThread, std::this_thread::get_id());
    EXPECT_EQ(probe.callsWithoutLock, 0);
}

TEST(PeriodicTimer, RunsWithoutALockWhenNoneIsGiven)
{
    Probe probe;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, nullptr));
    ASSERT_TRUE(probe.waitFor(1));
    timer.setDriven(true);
    const int before = probe.count();
    timer.tick();
    EXPECT_EQ(probe.count(), before + 1);
}

TEST(PeriodicTimer, NoCallbackRunsAfterStopReturns)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
    ASSERT_TRUE(probe.waitFor(2));
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const int stopped = probe.count();
    timer.tick(); // a stopped timer ignores hand ticks too
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.count(), stopped);
    timer.stop(); // twice is harmless
}

TEST(PeriodicTimer, StopsFromAnotherThread)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
    ASSERT_TRUE(probe.waitFor(1));
    mustReturn("stop from another thread", [&] { timer.stop(); });
    EXPECT_FALSE(timer.isRunning());
    const int stopped = probe.count();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.count(), stopped);
}

// Hosts delete the plug-in on a thread that may hold the control lock while a tick waits for it.
TEST(PeriodicTimer, StopWhileTheCallerHoldsTheLockThatATickWaitsFor)
{
    enum class Waiter
    {
        OwnThread,
        TickCall
    };
    for (const Waiter waiter : {Waiter::OwnThread, Waiter::TickCall})
    {
        SCOPED_TRACE(waiter == Waiter::OwnThread ? "own thread" : "tick() on another thread");
        ControlLock lock;
        Probe probe;
        probe.lock = &lock;
        PeriodicTimer timer;
        std::unique_lock held(lock);
        if (waiter == Waiter::TickCall)
            timer.setDriven(true);
        ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
        std::future<void> ticking;
        if (waiter == Waiter::TickCall)
            ticking = std::async(std::launch::async, [&] { timer.tick(); });
        std::this_thread::sleep_for(20ms); // the tick is now waiting for the lock
        mustReturn("stop while a tick waits for the lock", [&] { timer.stop(); });
        if (ticking.valid())
            mustReturn("the waiting tick", [&] { ticking.get(); });
        held.unlock();
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(probe.count(), 0);
    }
}

TEST(PeriodicTimer, BecomingDrivenWhileTheOwnThreadWaitsForTheLockDoesNotDeadlock)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    PeriodicTimer timer;
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
        std::this_thread::sleep_for(20ms);
        mustReturn("setDriven while the own thread waits", [&] { timer.setDriven(true); });
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.count(), 0);
    timer.tick();
    EXPECT_EQ(probe.count(), 1);

    timer.setDriven(false); // the own thread takes over again
    EXPECT_TRUE(probe.waitFor(3));
}

TEST(PeriodicTimer, StopFromInsideItsOwnCallback)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    PeriodicTimer timer;
    probe.timer = &timer;
    probe.extra = [](Probe& p) { p.timer->stop(); };
    ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_TRUE(eventually([&] { return !timer.isRunning() && isFreeForOthers(lock); }));
    std::this_thread::sleep_for(20ms); // ten intervals: no tick comes after the stop
    EXPECT_EQ(probe.count(), 1);
}

TEST(PeriodicTimer, DestroyedFromInsideItsOwnCallback)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    auto timer = std::make_unique<PeriodicTimer>();
    static std::unique_ptr<PeriodicTimer>* owner = nullptr;
    owner = &timer;
    probe.extra = [](Probe&) { owner->reset(); };
    ASSERT_TRUE(timer->start(0.0, kShortInterval, Probe::callback, &probe, &lock));
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_TRUE(eventually([&] { return isFreeForOthers(lock); })); // the finished tick gave the lock back
    std::this_thread::sleep_for(20ms); // ten intervals: no tick comes after the timer is gone
    EXPECT_EQ(probe.count(), 1);
}

TEST(PeriodicTimer, AThrowingCallbackGivesTheLockBack)
{
    ControlLock lock;
    PeriodicTimer timer;
    timer.setDriven(true);
    ASSERT_TRUE(timer.start(
        0.0, kShortInterval, [](void*) { throw 1; }, nullptr, &lock));
    timer.tick();
    EXPECT_TRUE(isFreeForOthers(lock));
    EXPECT_TRUE(timer.isRunning());
}

TEST(PeriodicTimer, StartsAndStopsManyTimes)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    PeriodicTimer timer;
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock));
        EXPECT_FALSE(timer.start(0.0, kShortInterval, Probe::callback, &probe, &lock)) << "already running";
        timer.stop();
        ASSERT_FALSE(timer.isRunning());
    }
    const int stopped = probe.count();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(probe.count(), stopped);

    // Hosts scan plug-ins by creating and deleting them by the hundred.
    for (int i = 0; i < 200; ++i)
    {
        PeriodicTimer scanned;
        ASSERT_TRUE(scanned.start(0.0, 0.2, Probe::callback, &probe, &lock));
    }
}

// A thread that takes the control lock again as soon as it lets it go leaves it free only for an instant
// now and then: a tick that falls due meanwhile still comes before that thread is done, and the thread goes
// on after it.
TEST(PeriodicTimer, ATickComesWhileAThreadTakesTheLockOverAndOver)
{
    ControlLock lock;
    Probe probe;
    probe.lock = &lock;
    // Holds of 10 ms, back to back, for three seconds at the most: far longer than a busy machine takes to
    // bring the timer's thread round, and far shorter than a timer that only looks now and then whether the
    // lock is free takes to find it so.
    constexpr int kMostHolds = 300;
    std::atomic<int> holds{0};
    std::thread overAndOver(
        [&]
        {
            for (int i = 0; i < kMostHolds && probe.count() == 0; ++i)
            {
                const std::lock_guard<ControlLock> held(lock);
                holds.fetch_add(1);
                std::this_thread::sleep_for(10ms);
            }
        });
    ASSERT_TRUE(eventually([&] { return holds.load() >= 2; }));
    // Its first tick at once, and no other during the test.
    constexpr double kFar = 1.0e5;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(0.0, kFar, Probe::callback, &probe, &lock));
    overAndOver.join();
    EXPECT_EQ(probe.count(), 1) << "the tick came before the thread was done";
    EXPECT_EQ(probe.callsWithoutLock, 0);
    mustReturn("stop of a timer asleep until a far tick", [&] { timer.stop(); });
}

TEST(PeriodicTimer, RefusesUnusableSettings)
{
    struct Case
    {
        const char* what;
        double firstDelay;
        double interval;
        bool withCallback;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"no callback", 0.0, 0.2, false},     {"negative delay", -1.0, 0.2, true},
        {"zero interval", 0.0, 0.0, true},    {"negative interval", 0.0, -0.2, true},
        {"NaN delay", nan, 0.2, true},        {"infinite interval", 0.0, inf, true},
        {"absurd interval", 0.0, 1e12, true},
    };
    Probe probe;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        PeriodicTimer timer;
        EXPECT_FALSE(timer.start(c.firstDelay, c.interval, c.withCallback ? Probe::callback : nullptr, &probe,
                                 nullptr))
            << c.what;
        EXPECT_FALSE(timer.isRunning()) << c.what;
    }
    EXPECT_EQ(probe.count(), 0);
}

} // namespace
