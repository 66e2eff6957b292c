// The timer's rescan when another instance changed the library: read on the background thread with neither
// the store nor the control lock held, taken at a later tick, or at the tick that polled when the host drives
// the timer.
#include "plugin_rig.h"

#include "platform/system/background_work.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace velto
{
namespace
{

using test::PluginRig;
using test::tick;
using namespace std::chrono_literals;

/// Another instance adds user preset 1005 and leaves its notice.
void anotherInstanceAddsAPreset(const PluginRig& rig)
{
    const std::string fixture = std::string(velto::build::kTestDataDir) + "/Factory/preset0001";
    std::filesystem::copy(fixture + ".inf", rig.userFolder() + "preset1005.inf");
    std::filesystem::copy(fixture + ".prt", rig.userFolder() + "preset1005.prt");
    std::ofstream(rig.userFolder() + "Modif") << "!NUM_INSTANCE_MOD#262144#\n"; // no instance draws it
}

/// Tries lock until it is taken, or gives up after the hang guard.
template <typename Lock> bool takeSoon(Lock& lock)
{
    const auto giveUp = std::chrono::steady_clock::now() + test::kHangGuard;
    while (!lock.try_lock())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/// Waits until done says yes, or gives up after the hang guard.
bool waitFor(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + test::kHangGuard;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(TimerRescan, ReadsAnotherInstancesChangeWithNeitherTheStoreNorTheControlLockHeld)
{
    PluginRig rig;
    auto plugin = rig.make(nullptr); // the timer ticks on its own thread, as inside a host
    std::mutex mutex;
    std::condition_variable changed;
    bool reading = false;
    bool locksTaken = false;
    {
        const std::lock_guard<platform::ControlLock> control(plugin->controlLock());
        // The read waits, once it has read the files, until this thread holds both locks.
        plugin->libraryRescan().setReadHook(
            [&]
            {
                std::unique_lock<std::mutex> lock(mutex);
                reading = true;
                changed.notify_all();
                changed.wait_for(lock, test::kHangGuard, [&] { return locksTaken; });
            });
    }
    anotherInstanceAddsAPreset(rig);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, test::kHangGuard, [&] { return reading; }));
    }
    const uint64_t posted = platform::BackgroundWork::posted();
    const bool tookControl = takeSoon(plugin->controlLock());
    const bool tookStore = takeSoon(plugin->storeLock());
    {
        const std::lock_guard<std::mutex> lock(mutex);
        locksTaken = true; // lets the read go in any case
        changed.notify_all();
    }
    // The read ends while this thread holds both; a tick takes it once they are let go.
    const bool ended = waitFor([&] { return platform::BackgroundWork::finished() >= posted; });
    if (tookStore)
    {
        EXPECT_EQ(plugin->libraries().GestionPresetProgramme.presets().count(1005), 0u);
        plugin->storeLock().unlock();
    }
    if (tookControl)
        plugin->controlLock().unlock();
    EXPECT_TRUE(tookControl) << "the timer holds the control lock through the read";
    EXPECT_TRUE(tookStore) << "the store is held through the read";
    EXPECT_TRUE(ended);

    EXPECT_TRUE(waitFor(
        [&]
        {
            const std::lock_guard<platform::ClaimableMutex> store(plugin->storeLock());
            return plugin->libraries().GestionPresetProgramme.presets().count(1005) == 1;
        }))
        << "a later tick takes what was read";
}

TEST(TimerRescan, ADrivenTimerTakesTheReadAtTheTickThatPolls)
{
    PluginRig rig;
    auto plugin = rig.make(); // the host drives the timer
    std::atomic<bool> readHere{false};
    std::atomic<int> reads{0};
    const std::thread::id here = std::this_thread::get_id();
    plugin->libraryRescan().setReadHook(
        [&]
        {
            readHere = readHere || std::this_thread::get_id() == here;
            ++reads;
        });
    anotherInstanceAddsAPreset(rig);
    tick(*plugin, kTimerTicksPerPoll - 1);
    EXPECT_EQ(reads.load(), 0) << "polled every tenth tick only";
    tick(*plugin);
    EXPECT_EQ(reads.load(), 1);
    EXPECT_FALSE(readHere.load()) << "read on the background thread";
    EXPECT_EQ(plugin->libraries().GestionPresetProgramme.presets().count(1005), 1u);
    EXPECT_FALSE(plugin->libraryRescan().underWay());
}

} // namespace
} // namespace velto
