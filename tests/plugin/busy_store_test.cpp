// Program changes while host threads keep the parameter store busy. A part of chords, each with a program
// change, rendered as an export (as fast as the blocks go) beside host threads that read parameters, or read
// global knobs and set them back, over and over: the audio thread only tries the store, but when it finds it
// taken at a change it claims its next turn, and readers never take it. So every chord starts within a few
// sub-blocks of where it starts in the plain export, later only by what the machine made late (a writer it
// stalled in the middle of a store operation holds the store as long); and beside a reader the export's
// samples are the plain export's. A live host at the clock hears no change more than a block or two late. A
// claim that a host leaves when it stops calling lapses once two of its blocks' length have gone by.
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

/// Where each chord first sounds, from its keys on: the first sample above -60 dBFS once the output has been
/// silent (below -120 dBFS on both channels for a run of samples) at or after its keys and after the onset of
/// the chord before it, so that what still sounds of that chord, until this chord's change has faded it out,
/// is not taken for this one. -1 for a chord that never sounds.
std::vector<int64_t> onsetsOf(const Rendered& r, int chords)
{
    constexpr float kSilent = 1.0e-6f;
    constexpr float kSounding = 1.0e-3f;
    constexpr int kSilentRun = 16;
    std::vector<int64_t> onsets;
    const auto frames = static_cast<int64_t>(r.left.size());
    int64_t heard = 0; // the onset of the chord before, in frames of the render
    for (int c = 0; c < chords; ++c)
    {
        const int64_t from = (c + 1) * kChordFrames;
        int64_t onset = -1;
        int silent = 0;
        for (int64_t i = std::max(from, heard + 1); i < frames && onset < 0; ++i)
        {
            const float level = std::max(std::fabs(r.left[static_cast<std::size_t>(i)]),
                                         std::fabs(r.right[static_cast<std::size_t>(i)]));
            if (silent < kSilentRun)
                silent = level < kSilent ? silent + 1 : 0;
            else if (level > kSounding)
                onset = i - from;
        }
        onsets.push_back(onset);
        if (onset < 0)
            heard = frames;
        else
            heard = from + onset;
    }
    return onsets;
}

/// The frames of [from, to) that writes the machine stalled went through (the union of their spans): a write
/// stalled in the middle of a store operation holds the store as long, which an export renders on through,
/// so that a change falling due then is taken only once it ends.
int64_t stalledWithin(const Rendered& r, int64_t from, int64_t to)
{
    int64_t covered = 0;
    int64_t reached = from;
    for (const auto& [begin, end] : r.stalledWrites) // in the order they began
    {
        const int64_t a = std::max(begin, reached);
        const int64_t b = std::min(end, to);
        if (b > a)
        {
            covered += b - a;
            reached = b;
        }
    }
    return covered;
}

/// Every chord starts, within `frames` of where it starts in the plain render, later only by what the machine
/// made late: the frames that writes it stalled went through, from the change before the chord's own to its
/// onset, and the lateness of the chord before it (a change keeps its spacing from the notes that waited
/// before it). Nothing else may delay a change: not the writers' stores as such, which the audio thread's
/// claim on the store's next turn keeps to a sub-block or two.
void expectOnsetsWithin(const Rendered& busy, const Rendered& plain, int chords, int64_t frames)
{
    ASSERT_TRUE(busy.ok && plain.ok) << "a render did not end";
    SCOPED_TRACE(testing::Message() << busy.stalledWrites.size() << " writes stalled by the machine");
    const std::vector<int64_t> plainOnsets = onsetsOf(plain, chords);
    const std::vector<int64_t> onsets = onsetsOf(busy, chords);
    const auto end = static_cast<int64_t>(busy.left.size());
    int64_t lateBefore = 0;
    for (int c = 0; c < chords; ++c)
    {
        SCOPED_TRACE("chord " + std::to_string(c));
        const auto i = static_cast<std::size_t>(c);
        const int64_t due = (c + 1) * kChordFrames;
        ASSERT_GE(plainOnsets[i], 0) << "it never starts in the plain render";
        const int64_t until = onsets[i] < 0 ? end : due + onsets[i];
        const int64_t allowed = frames + stalledWithin(busy, due - kChordFrames, until) + lateBefore;
        if (onsets[i] < 0)
        {
            EXPECT_GE(allowed, end - due - plainOnsets[i]) << "it never starts";
            lateBefore = end - due;
            continue;
        }
        const int64_t late = onsets[i] - plainOnsets[i];
        EXPECT_LE(late, allowed) << "frames later than in the plain render";
        lateBefore = std::max<int64_t>(late, 0);
    }
    // A last chord that the machine made late past the render's end waits with its change.
    if (onsets.back() >= 0)
    {
        EXPECT_EQ(busy.changesHeard, busy.changesReceived) << "a change not heard by the end";
    }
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
                       2 * 512);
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
