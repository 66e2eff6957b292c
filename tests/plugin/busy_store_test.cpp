// Program changes while host threads keep the parameter store busy. A part of chords, each with a program
// change, rendered as an export (as fast as the blocks go) beside host threads that read parameters, or read
// and set them back, over and over: the audio thread only tries the store, but when it finds it taken at a
// change it claims its next turn, and readers never take it. So every chord starts within a few sub-blocks of
// where it starts in the plain export, and beside a reader the export's samples are the plain export's. A
// live host at the clock hears no change more than a block or two late. A claim that a host leaves when it
// stops calling lapses once two of its blocks' length have gone by.
#include "plugin/host_rig.h"
#include "plugin/plugin_audio.h"

#include "plugin/velto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

using test::HostKind;
using test::Pace;
using test::Part;
using test::Rendered;
using test::Session;
using test::StoreThreads;

constexpr int64_t kRate = 44100;
constexpr int64_t kChordFrames = kRate / 4; // a chord with a change every quarter of a second
constexpr int64_t kHeldFrames = kRate / 5;

struct Program
{
    int msb, lsb, number;
};
constexpr std::array<Program, 3> kPrograms = {{{5, 1, 1}, {6, 0, 0}, {5, 2, 0}}};

constexpr HostKind kExport{"export", vst2::kProcessLevelOffline, Pace::AsFastAsItGoes, false};
constexpr HostKind kLive{"live at the clock", vst2::kProcessLevelRealtime, Pace::AtTheClock, true};

#ifdef VELTO_PLAYS_AT_SPEED
constexpr int kChords = 24;
#else
constexpr int kChords = 6;
#endif

Session partOf(int chords, const HostKind& host, StoreThreads threads)
{
    Session s;
    s.host = host;
    s.frames = (chords + 1) * kChordFrames;
    s.storeThreads = threads;
    for (int c = 0; c < chords; ++c)
    {
        const int64_t at = (c + 1) * kChordFrames;
        const Program& p = kPrograms[static_cast<std::size_t>(c) % kPrograms.size()];
        s.part = s.part + test::bankAndProgramAt(at, p.msb, p.lsb, p.number) +
                 test::keysAt(at, at + kHeldFrames, {48, 55, 60, 64});
    }
    return s;
}

/// Where each chord first sounds (above -60 dBFS), from its keys on; -1 for a chord that never sounds.
std::vector<int64_t> onsetsOf(const Rendered& r, int chords)
{
    std::vector<int64_t> onsets;
    for (int c = 0; c < chords; ++c)
    {
        const int64_t from = (c + 1) * kChordFrames;
        int64_t onset = -1;
        for (int64_t i = from; i < from + kChordFrames && onset < 0; ++i)
            if (std::fabs(r.left[static_cast<std::size_t>(i)]) > 1e-3f)
                onset = i - from;
        onsets.push_back(onset);
    }
    return onsets;
}

/// A writer preempted in the middle of a store operation for this long (a store operation takes microseconds)
/// was descheduled while it may have held the store.
constexpr double kDescheduledWrite = 0.002;

/// Every chord starts, most within `frames` of where it starts in the plain render, and none later than a
/// short note's length. A host thread that the machine deschedules while it holds the store keeps a change
/// from the audio thread for as long, which an export renders on through: the chord then starts as much
/// later, after its own window or past the render's end. In such an export (a machine loaded several times
/// over) only the median chord is held to its place, a chord that does not start counting as later than any.
/// A live host plays at the clock, where such a pause is a few milliseconds of audio (and its writers' calls
/// are long anyway: they wait for room in the engine's queue, holding nothing).
void expectOnsetsWithin(const Rendered& busy, const Rendered& plain, int chords, int64_t frames,
                        bool exported = true)
{
    ASSERT_TRUE(busy.ok && plain.ok) << "a render did not end";
    const bool descheduled = exported && busy.longestStoreWrite > kDescheduledWrite;
    SCOPED_TRACE(testing::Message() << "the longest preempted write took " << busy.longestStoreWrite * 1e3
                                    << " ms");
    if (!descheduled)
    {
        EXPECT_EQ(busy.changesHeard, busy.changesReceived);
    }
    const std::vector<int64_t> plainOnsets = onsetsOf(plain, chords);
    const std::vector<int64_t> onsets = onsetsOf(busy, chords);
    std::vector<int64_t> late;
    for (int c = 0; c < chords; ++c)
    {
        SCOPED_TRACE("chord " + std::to_string(c));
        const auto i = static_cast<std::size_t>(c);
        ASSERT_GE(plainOnsets[i], 0) << "it never starts in the plain render";
        if (onsets[i] < 0)
        {
            EXPECT_TRUE(descheduled) << "it never starts";
            late.push_back(std::numeric_limits<int64_t>::max());
            continue;
        }
        late.push_back(onsets[i] - plainOnsets[i]);
        if (!descheduled)
        {
            EXPECT_LE(late.back(), kRate / 4) << "frames later than in the plain render";
        }
    }
    std::sort(late.begin(), late.end());
    EXPECT_LE(late[late.size() / 2], frames) << "frames later than in the plain render, the median chord";
}

TEST(BusyStore, EveryChordStartsBesideHostThreadsThatKeepTheStoreBusy)
{
    if (test::renderIfAsked())
        return; // a process of the renders below
    struct Case
    {
        const char* name;
        StoreThreads threads;
    };
    const Case cases[] = {{"a reader", {1, 0}}, {"a writer", {0, 1}}, {"two writers", {0, 2}}};
    std::vector<Session> sessions = {partOf(kChords, kExport, {})};
    for (const Case& c : cases)
        sessions.push_back(partOf(kChords, kExport, c.threads));
#ifdef VELTO_PLAYS_AT_SPEED
    constexpr int kLiveChords = 8;
    sessions.push_back(partOf(kLiveChords, kExport, {}));
    sessions.push_back(partOf(kLiveChords, kLive, {0, 1}));
#endif
    const std::vector<Rendered> rendered = test::renderAll(sessions, 2);
    const Rendered& plain = rendered[0];
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string("an export beside ") + cases[i].name);
        const Rendered& busy = rendered[1 + i];
        // Within 20 ms: a try that fails waits for the next sub-block, and the claim makes it the last.
        expectOnsetsWithin(busy, plain, kChords, kRate / 50);
        if (cases[i].threads.writers == 0)
        {
            EXPECT_TRUE(busy.left == plain.left && busy.right == plain.right)
                << "a reader leaves the export's samples as they are";
        }
    }
#ifdef VELTO_PLAYS_AT_SPEED
    SCOPED_TRACE("a live host at the clock beside a writer");
    expectOnsetsWithin(rendered[1 + std::size(cases) + 1], rendered[1 + std::size(cases)], kLiveChords,
                       2 * 512, false);
#endif
}

/// An instance on the rig's factory library, switched on at kRate, past its start-up in blocks of `block`.
std::unique_ptr<CVelto> playing(const test::PluginRig& rig, int32_t block)
{
    std::unique_ptr<CVelto> plugin = rig.make();
    test::dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    test::dispatch(*plugin, vst2::effMainsChanged, 0, 1);
    test::renderOutput(*plugin, 8 * block, block);
    return plugin;
}

/// Two blocks' length of audio: how long the audio thread's claim stands without a try.
std::chrono::steady_clock::duration claimLapse(int32_t block)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(2.0 * block / kRate));
}

// A program change that falls due while a control thread holds the store claims its next turn: a control
// thread that comes to take the store meanwhile waits for the live host's next block, where the audio thread
// has its turn.
TEST(BusyStore, AControlThreadThatComesWhileTheAudioThreadClaimsTheStoreWaitsForItsNextBlock)
{
    using Clock = std::chrono::steady_clock;
    constexpr int32_t kBlock = 4096;
    constexpr auto kNextBlockAfter = std::chrono::milliseconds(5); // after the store is let go
    const test::PluginRig rig;
    const std::unique_ptr<CVelto> plugin = playing(rig, kBlock);
    platform::ClaimableMutex& store = plugin->storeLock();
    std::unique_lock<platform::ClaimableMutex> held(store);
    std::promise<void> claimed;
    std::promise<void> released;
    Clock::time_point claimingBlockAt;
    Clock::time_point nextBlockAt;
    Clock::time_point nextBlockEnd;
    std::thread audio(
        [&]
        {
            test::sendMidi(*plugin, {{0xB0, 0, 0}, {0xB0, 32, 0}, {0xC0, 1, 0}});
            claimingBlockAt = Clock::now();
            test::renderOutput(*plugin, kBlock, kBlock);
            claimed.set_value();
            released.get_future().wait();
            std::this_thread::sleep_for(kNextBlockAfter);
            nextBlockAt = Clock::now();
            test::renderOutput(*plugin, kBlock, kBlock);
            nextBlockEnd = Clock::now();
        });
    claimed.get_future().wait();
    std::promise<void> coming;
    Clock::time_point tookAt;
    std::thread control(
        [&]
        {
            coming.set_value();
            const std::lock_guard<platform::ClaimableMutex> lock(store);
            tookAt = Clock::now();
        });
    coming.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the control thread comes to the store
    held.unlock();
    released.set_value();
    audio.join();
    control.join();
    // Unless the machine held the audio thread back beyond the claim's lapse, its next block went first.
    if (nextBlockEnd - claimingBlockAt < claimLapse(kBlock))
    {
        EXPECT_GT(tookAt, nextBlockAt) << "the control thread took the store before the audio thread's turn";
    }
}

// A host that stops calling, without a suspend, leaves a claim that lapses once two of its blocks' length
// have gone by since the audio thread last tried.
TEST(BusyStore, TheAudioThreadsClaimLapsesOnceTwoOfItsBlocksGoByWithoutACall)
{
    using Clock = std::chrono::steady_clock;
    constexpr int32_t kBlock = 512;
    const test::PluginRig rig;
    const std::unique_ptr<CVelto> plugin = playing(rig, kBlock);
    platform::ClaimableMutex& store = plugin->storeLock();
    Clock::time_point lastCall;
    {
        const std::lock_guard<platform::ClaimableMutex> held(store);
        std::thread(
            [&]
            {
                test::sendMidi(*plugin, {{0xB0, 0, 0}, {0xB0, 32, 0}, {0xC0, 1, 0}});
                const Clock::time_point called = Clock::now();
                test::renderOutput(*plugin, kBlock, kBlock);
                const bool standing = store.claimed();
                // Looked at within the lapse (unless the machine held this thread back that long), the claim
                // stood.
                if (Clock::now() - called < claimLapse(kBlock))
                {
                    EXPECT_TRUE(standing) << "the change claimed the store";
                }
                lastCall = Clock::now();
            })
            .join();
    }
    std::this_thread::sleep_until(lastCall + claimLapse(kBlock));
    EXPECT_FALSE(store.claimed());
}

} // namespace
} // namespace velto
