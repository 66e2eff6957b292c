// An offline export with a program change in every block while a host request keeps the timer's thread away
// for longer than two of the plug-in's bounds for a timer kept away: the request comes while the audio thread
// renders, runs a timer tick of its own first (as a tick run inside a request), and then holds the control
// lock, or the control lock and the store, as a tick kept inside its work would. The export's audio calls
// together wait one bound, not one per change nor one per lock; then they go on as a real-time host's do,
// and once the request has returned the timer's work is waited for again.
#include "plugin/plugin_rig.h"

#include "support/build_paths.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using Clock = std::chrono::steady_clock;
using test::dispatch;

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 512;
constexpr int32_t kChangeAt = 300; // the frame of each block where its change falls due
// The bound is long beside a block's rendering on a loaded machine under the thread checker, so that a call
// that waited is told from one that rendered.
constexpr double kBound = 1.0;
constexpr auto kHeld = std::chrono::milliseconds(2500);  // two and a half bounds
constexpr auto kWaited = std::chrono::milliseconds(250); // a call this long waited
constexpr int32_t kBlocksBefore = 20;                    // rendered before the request comes

intptr_t offlineHost(vst2::Descriptor*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    // The timer is left to its own thread: the driving question gets 0, as every other but this one.
    return opcode == vst2::audioMasterGetCurrentProcessLevel ? vst2::kProcessLevelOffline : 0;
}

struct HeldCase
{
    const char* name;
    bool store; // the request holds the store after its tick, as well as the control lock
};

constexpr HeldCase kHeldCases[] = {
    {"the_control_lock", false},
    {"the_control_lock_and_the_store", true},
};

/// The audio calls of a render: how long the ones that waited took in all, the longest, and the timer's
/// waits begun after the request returned.
struct Waited
{
    Clock::duration total{};
    Clock::duration longest{};
    uint32_t timerWaitsAfter = 0;
};

TEST(TimerOutage, AnExportWaitsOneBoundWhileARequestKeepsTheTimerAway)
{
    for (const HeldCase& c : kHeldCases)
    {
        SCOPED_TRACE(c.name);
        test::PluginRig rig(std::string(velto::build::kSourceDir) + "/resources/factory");
        std::unique_ptr<CVelto> plugin = rig.make(&offlineHost);
        plugin->setTimerOutageBound(kBound);
        dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, kRate);
        dispatch(*plugin, vst2::effSetBlockSize, 0, kBlock);
        dispatch(*plugin, vst2::effMainsChanged, 0, 1);

        std::atomic<int32_t> blocks{0};
        std::atomic<bool> returned{false};
        std::atomic<Clock::time_point> returnedAt{};
        std::atomic<uint32_t> waitsAtReturn{0};
        Waited waited;
        std::thread audio(
            [&]
            {
                std::vector<float> left(kBlock), right(kBlock);
                float* outputs[2] = {left.data(), right.data()};
                const auto timed = [&](auto call)
                {
                    const Clock::time_point start = Clock::now();
                    call();
                    const Clock::duration took = Clock::now() - start;
                    if (took >= kWaited)
                        waited.total += took;
                    waited.longest = std::max(waited.longest, took);
                };
                // After the request, until a change is waited for again.
                const auto more = [&]
                {
                    return !returned.load() || (plugin->timerWaits() == waitsAtReturn.load() &&
                                                Clock::now() < returnedAt.load() + test::kHangGuard);
                };
                for (int32_t b = 0; more(); ++b)
                {
                    // Bank select, then a program that differs from the last block's.
                    const unsigned char msb = b % 2 ? 2 : 5;
                    vst2::MidiEvent events[3] = {};
                    const unsigned char bytes[3][3] = {{0xB0, 0, msb}, {0xB0, 32, 2}, {0xC0, 0, 0}};
                    vst2::EventListStorage<3> list;
                    for (int i = 0; i < 3; ++i)
                    {
                        events[i].type = vst2::kMidiEventType;
                        events[i].byteSize = sizeof(vst2::MidiEvent);
                        events[i].deltaFrames = kChangeAt;
                        std::copy(bytes[i], bytes[i] + 3, events[i].midiData);
                        list.events[list.numEvents++] = reinterpret_cast<vst2::Event*>(&events[i]);
                    }
                    timed([&] { plugin->processEvents(list.list()); });
                    timed([&] { plugin->processReplacing(nullptr, outputs, kBlock); });
                    blocks.store(b + 1);
                }
                waited.timerWaitsAfter = plugin->timerWaits() - waitsAtReturn.load();
            });
        while (blocks.load() < kBlocksBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            // The request comes while the audio thread renders (it holds the store): a tick of its own that
            // has work to do waits for the store, and ends while the audio thread waits for the timer.
            auto& store = plugin->storeLock();
            while (store.try_lock())
            {
                store.unlock();
                std::this_thread::yield();
            }
            const std::lock_guard<platform::ControlLock> request(plugin->controlLock());
            plugin->IdleFunctionNonGUI();
            std::unique_lock held(store, std::defer_lock);
            if (c.store)
                held.lock();
            std::this_thread::sleep_for(kHeld);
            waitsAtReturn.store(plugin->timerWaits());
        }
        returnedAt.store(Clock::now());
        returned.store(true);
        audio.join();
        dispatch(*plugin, vst2::effMainsChanged, 0, 0);

        const double bounds = std::chrono::duration<double>(waited.total).count() / kBound;
        EXPECT_GT(bounds, 0.9) << "bounds waited in all: the audio thread waited for the timer";
        EXPECT_LT(bounds, 1.5) << "bounds waited in all";
        EXPECT_LT(waited.longest, std::chrono::duration<double>(1.5 * kBound)) << "the longest call";
        EXPECT_GT(waited.timerWaitsAfter, 0u) << "the changes after the request are waited for again";
    }
}

} // namespace
} // namespace velto
