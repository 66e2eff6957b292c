// The plug-in's audio entries never wait for another thread: blocks complete while a control thread holds
// every lock it can take, and a render while other threads reprogram neither waits on a lock nor allocates.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "plugin/plugin_rig.h"
#include "support/allocation_counter.h"
#include "support/case_names.h"
#include "support/hang_guard.h"
#include "support/lock_wait_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::PluginRig;
using test::tick;

constexpr int32_t kBlock = 64;
constexpr int32_t kHeldBlocks = 200;
constexpr auto kTimeout = test::kHangGuard;

class RealtimeWaits : public ::testing::Test
{
protected:
    RealtimeWaits()
    {
        dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(*plugin, vst2::effSetBlockSize, 0, kBlock);
        dispatch(*plugin, vst2::effMainsChanged, 0, 1);
        plugin->setParameter(kSawParam, 1.0f); // the init program sounds with a saw
        for (int i = 0; i < 200; ++i)          // past the start-up fade
            block();
        note(60, 100);
        for (int i = 0; i < 50; ++i) // past the attack
            block();
    }

    void note(unsigned char key, unsigned char velocity, unsigned char status = 0x90)
    {
        vst2::MidiEvent event{vst2::kMidiEventType,
                              sizeof(vst2::MidiEvent),
                              0,
                              0,
                              0,
                              0,
                              {status, key, velocity, 0},
                              0,
                              0,
                              0,
                              0};
        vst2::EventListStorage<1> list;
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<vst2::Event*>(&event);
        plugin->processEvents(list.list());
    }

    /// One host block; its largest magnitude.
    float block()
    {
        float* outputs[2] = {left_.data(), right_.data()};
        plugin->processReplacing(nullptr, outputs, kBlock);
        float peak = 0.0f;
        for (int32_t i = 0; i < kBlock; ++i)
            peak = std::max(peak, std::fabs(left_[static_cast<std::size_t>(i)]));
        return peak;
    }

    static constexpr int32_t kSawParam = kParamVco1Saw;
    PluginRig rig;
    std::unique_ptr<CVelto> plugin = rig.make();

private:
    std::vector<float> left_ = std::vector<float>(kBlock);
    std::vector<float> right_ = std::vector<float>(kBlock);
};

struct HeldCase
{
    const char* name;
    bool engine; // the engine lock is held too
    bool sounds; // the held blocks still sound
};

constexpr HeldCase kHeldCases[] = {
    {"control_store_and_queue_locks", false, true},
    {"every_lock_with_the_engine", true, false},
};

// A control thread takes, in the lock order, the control lock, the store, the engine's queue lock (and the
// engine lock itself) and holds them while the audio thread runs its blocks. They complete in time (a
// wait would hang them: the test fails on its timeout instead), and sound on unless the engine itself is
// held; MIDI sent meanwhile still reaches the engine once the locks are free.
TEST_F(RealtimeWaits, AudioBlocksCompleteWhileAControlThreadHoldsItsLocks)
{
    for (const HeldCase& c : kHeldCases)
    {
        SCOPED_TRACE(c.name);
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        std::thread control(
            [&]
            {
                const std::lock_guard<platform::ControlLock> control(plugin->controlLock());
                const std::lock_guard<platform::ClaimableMutex> store(plugin->storeLock());
                const std::lock_guard<std::mutex> queue(plugin->engine().queueLock());
                std::unique_lock<std::recursive_mutex> engine(plugin->engine().engineLock(), std::defer_lock);
                if (c.engine)
                    engine.lock();
                held = true;
                while (!release)
                    std::this_thread::yield();
            });
        while (!held)
            std::this_thread::yield();

        std::atomic<int32_t> blocks{0};
        std::atomic<int32_t> sounding{0};
        std::thread audio(
            [&]
            {
                note(64, 100);
                for (int32_t b = 0; b < kHeldBlocks; ++b)
                {
                    if (block() > 1e-4f)
                        ++sounding;
                    ++blocks;
                }
            });
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (blocks < kHeldBlocks && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(blocks.load(), kHeldBlocks) << "the audio thread waited";
        release = true;
        control.join();
        audio.join();
        if (c.sounds)
            EXPECT_EQ(sounding.load(), kHeldBlocks);
        else
            EXPECT_EQ(sounding.load(), 0);
        EXPECT_GT(block(), 1e-4f) << "sound after the locks are free";
        EXPECT_EQ(plugin->engine().IsNoteActive(64), 1) << "the note sent while they were held";
    }
}

// The render runs with the allocation and lock hooks armed while other threads reprogram the engine,
// change the program, tick the timer and read the notes, and program changes in the render are taken and
// reprogrammed on the audio thread: no block allocates or waits on a lock.
TEST_F(RealtimeWaits, RenderingWhileOthersReprogramNeitherAllocatesNorWaits)
{
    if (!test::LockWaitCounter::available())
        GTEST_SKIP() << "ThreadSanitizer watches the locks in this build";
    std::atomic<bool> done{false};
    std::thread control(
        [&]
        {
            for (int i = 0; i < 30; ++i)
            {
                for (int32_t index = 0; index < 110; ++index)
                    plugin->setParameter(index, static_cast<float>((index * 7 + i) % 10) / 10.0f);
                plugin->setParameter(kSawParam, 1.0f);
                dispatch(*plugin, kRequestReprogram);
                tick(*plugin);
                (void)plugin->engine().IsNoteActive(60);
            }
            done = true;
        });
    std::size_t allocations = 0;
    std::size_t waits = 0;
    int32_t blocks = 0;
    while (!done || blocks < 100)
    {
        test::AllocationCounter allocationGuard;
        test::LockWaitCounter waitGuard;
        // Now and then a program change, which this thread takes from the programs in memory, fades out and
        // reprograms the engine for, while the notes after it wait.
        if (blocks % 16 == 0)
            note(static_cast<unsigned char>(blocks / 16 % 2), 0, 0xC0);
        note(static_cast<unsigned char>(48 + blocks % 24), blocks % 2 ? 0 : 100);
        (void)block();
        allocations += allocationGuard.count();
        waits += waitGuard.count();
        ++blocks;
    }
    control.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(waits, 0u);
    dispatch(*plugin, vst2::effMainsChanged, 0, 0); // a suspend applies what is still queued
    EXPECT_EQ(plugin->engine().queuedCalls(), 0u);
}

} // namespace
} // namespace velto
