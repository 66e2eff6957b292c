#include "engine/engine.h"
#include "engine/engine_parts.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/lock_wait_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// Makes the engine count as processing, with a session on a thread of its own: the calling thread's calls
/// then queue as a control thread's do.
void processElsewhere(CAlgoVarn& engine)
{
    std::thread([&] { const CAlgoVarn::AudioSession session(engine); }).join();
}

TEST(CAlgoVarn, WritesSilenceForTheWholeRequestWhileNotReady)
{
    CAlgoVarn engine;
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<float> left(100, kNaN), right(100, kNaN);
        EXPECT_EQ(engine.Replace(nullptr, nullptr, left.data(), right.data(), 100, 0, 2), 100);
        for (std::size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << "pass " << pass << " sample " << i;
        engine.Init(44100.0f);
        engine.Fin(); // the second pass runs after Fin
    }
    engine.Fin(); // twice is safe
    EXPECT_FALSE(engine.isReady());
}

TEST(CAlgoVarn, RendersAtMostOneFrameAndIsSilentUntilAGainIsSet)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    EXPECT_EQ(engine.RetourneLongueurTrame(), 44);
    for (int32_t n : {1, 10, 44, 45, 512})
    {
        std::vector<float> left(512, kNaN), right(512, kNaN);
        const int32_t done = engine.Replace(nullptr, nullptr, left.data(), right.data(), n, 0, 2);
        EXPECT_EQ(done, std::min(n, 44));
        for (int32_t i = 0; i < done; ++i)
            ASSERT_TRUE(left[static_cast<std::size_t>(i)] == 0.0f &&
                        right[static_cast<std::size_t>(i)] == 0.0f);
        if (done < 512)
        {
            EXPECT_TRUE(std::isnan(left[static_cast<std::size_t>(done)]))
                << "nothing past the rendered samples";
        }
    }
    EXPECT_EQ(engine.outputGain(), 0.0f);
}

TEST(CAlgoVarn, GainFollowsItsTargetPerSample)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    engine.SetGainOut(1.0f, 0.0f, 0.0f);
    std::vector<float> left(44), right(44);
    int rendered = 0;
    while (rendered < 3087) // 70 ms
        rendered += engine.Replace(nullptr, nullptr, left.data(), right.data(), 21, 0, 2);
    EXPECT_NEAR(engine.outputGain(), 0.632f, 0.01f);
}

TEST(CAlgoVarn, DelayIsOneFrameInMilliseconds)
{
    struct Case
    {
        float fs;
        float ms;
    };
    for (const Case c :
         {Case{44100.0f, 44.0f / 44.1f}, Case{48000.0f, 44.0f / 48.0f}, Case{22050.0f, 44.0f / 22.05f}})
    {
        CAlgoVarn engine;
        engine.Init(44100.0f);
        engine.ChgtFreq(c.fs);
        EXPECT_NEAR(engine.GetDelay(), c.ms, 1e-5f) << c.fs;
        EXPECT_EQ(engine.sampleRate(), c.fs);
    }
    CAlgoVarn engine;
    engine.Init(44100.0f);
    EXPECT_NEAR(engine.GetDelay(), 0.998f, 0.001f);
}

TEST(CAlgoVarn, BypassCopiesWhatInputsThereAre)
{
    struct Case
    {
        bool leftIn;
        bool rightIn;
        int32_t nIn;
        int32_t nOut;
        float expectLeft;
        float expectRight; // NaN: the right output is not touched
    };
    const Case cases[] = {
        {true, true, 2, 2, 0.25f, 0.5f},
        {true, true, 1, 2, 0.25f, 0.0f}, // one input declared: the right output gets zeros
        {false, false, 0, 2, 0.0f, 0.0f},
        {true, true, 2, 1, 0.25f, kNaN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        CAlgoVarn engine;
        engine.Init(44100.0f);
        engine.SetByPass(1);
        std::vector<float> inL(100, 0.25f), inR(100, 0.5f);
        std::vector<float> outL(100, kNaN), outR(100, kNaN);
        const int32_t done = engine.Replace(c.leftIn ? inL.data() : nullptr, c.rightIn ? inR.data() : nullptr,
                                            outL.data(), outR.data(), 100, c.nIn, c.nOut);
        EXPECT_EQ(done, 100) << "bypass takes the whole request";
        EXPECT_EQ(outL[99], c.expectLeft);
        if (std::isnan(c.expectRight))
            EXPECT_TRUE(std::isnan(outR[0]));
        else
            EXPECT_EQ(outR[99], c.expectRight);
    }
}

TEST(CAlgoVarn, NoteCodesRoundTripThroughTheRing)
{
    struct Case
    {
        int32_t note;
        int32_t on;
        int32_t code;
        stNote decoded;
    };
    const Case cases[] = {
        {60, 1, 60, {60, 1, 0, 0}},    {60, 0, -60, {60, 0, 0, 0}},
        {0, 1, 0, {0, 0, 0, 0}}, // a note on of note 0 arrives as a note off of note 0
        {-1, 0, -1, {-1, 0, 0, 0}},    {-1, 1, 0, {0, 0, 0, 0}},    // clamped to 0..127 first
        {200, 1, 127, {127, 1, 0, 0}}, {64, 2, -64, {64, 0, 0, 0}}, // only exactly 1 is on
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const int32_t code = CAlgoVarn::codeNote(c.note, c.on);
        EXPECT_EQ(code, c.code) << c.note << "/" << c.on;
        const stNote d = CAlgoVarn::decodeNote(code, 0, 0);
        EXPECT_EQ(d.note, c.decoded.note) << c.note << "/" << c.on;
        EXPECT_EQ(d.on, c.decoded.on) << c.note << "/" << c.on;
    }
    const stNote withData = CAlgoVarn::decodeNote(61, 99, 3);
    EXPECT_EQ(withData.velocite, 99);
    EXPECT_EQ(withData.canal, 3);
}

TEST(CAlgoVarn, NotesWaitInTheRingUntilTheNextFrame)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    std::vector<float> left(44), right(44);
    engine.Replace(nullptr, nullptr, left.data(), right.data(), 30, 0,
                   2); // first frame rendered, 14 left over
    engine.TraitementNoteMidi(60, 1, 100, 0);
    engine.TraitementNoteMidi(60, 0, 0, 0);
    EXPECT_EQ(engine.pendingNotes(), 2);
    engine.Replace(nullptr, nullptr, left.data(), right.data(), 14, 0, 2); // served from the FIFO
    EXPECT_EQ(engine.pendingNotes(), 2);
    EXPECT_EQ(engine.IsGUIClavierChanged(), 0);
    engine.Replace(nullptr, nullptr, left.data(), right.data(), 1, 0, 2); // needs a new frame
    EXPECT_EQ(engine.pendingNotes(), 0);
    EXPECT_EQ(engine.IsGUIClavierChanged(), 1);
    EXPECT_EQ(engine.IsGUIClavierChanged(), 0) << "reading clears the flag";
}

// Events that end notes are never lost, however many arrive before the next frame: a host that stops sends
// a note off for every key, and several blocks may pass before a frame renders. A nearly full ring refuses
// note ons first; a full one turns its newest event into an every-note off.
TEST(CAlgoVarn, EventsThatEndNotesAreNeverLost)
{
    enum class Flood
    {
        None,     // the held keys' note offs, twice over, in one go
        NoteOns,  // the ring filled with note ons before the note offs
        Complete, // the ring filled to the last slot before the first note off
    };
    struct Case
    {
        const char* name;
        Flood flood;
        int32_t pendingBeforeOffs;
    };
    const Case cases[] = {
        {"host stop", Flood::None, 0},
        {"note ons refused first", Flood::NoteOns, kNoteRingSize - 1 - kNoteEndReserve},
        {"full ring", Flood::Complete, kNoteRingSize - 1},
    };
    std::vector<float> left(44), right(44);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAlgoVarn engine;
        engine.Init(44100.0f);
        engine.SetNbrPolyphonie(16);
        for (int32_t note = 1; note < 128; ++note)
            engine.TraitementNoteMidi(note, 1, 100, 0);
        engine.Replace(nullptr, nullptr, left.data(), right.data(), 44, 0, 2);
        ASSERT_EQ(engine.IsNoteActive(100), 1);

        if (c.flood != Flood::None)
            for (int32_t i = 0; i < kNoteRingSize; ++i)
                engine.TraitementNoteMidi(1 + i % 127, 1, 100, 0);
        if (c.flood == Flood::Complete)
            while (engine.pendingNotes() < kNoteRingSize - 1)
                engine.TraitementNoteMidi(0, 0, 0, 0); // ends a key nobody holds
        EXPECT_EQ(engine.pendingNotes(), c.pendingBeforeOffs);
        for (int32_t repeat = 0; repeat < 2; ++repeat)
            for (int32_t note = 1; note < 128; ++note)
                engine.TraitementNoteMidi(note, 0, 0, 0);
        engine.Replace(nullptr, nullptr, left.data(), right.data(), 44, 0, 2);
        EXPECT_EQ(engine.pendingNotes(), 0);
        for (int32_t note = 1; note < 128; ++note)
            ASSERT_EQ(engine.IsNoteActive(note), 0) << note;
    }
}

// The editor reads the held notes when the engine says they changed. A reader on another thread that takes
// the signal while a frame is still rendering reads the notes of before the frame: the engine signals again
// once the frame's notes can be read, so the reader never keeps a stale key.
TEST(CAlgoVarn, AChangeOfTheHeldNotesIsSignalledOnceItCanBeRead)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    engine.SetNbrPolyphonie(16);
    enum Phase : int
    {
        Reading,
        PauseAsked,
        Paused,
    };
    std::atomic<int> phase{Reading};
    std::atomic<bool> stop{false};
    std::atomic<int32_t> shown{0}; // the key as the reader shows it
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                if (phase.load() == PauseAsked)
                {
                    phase.store(Paused);
                    while (phase.load() == Paused && !stop.load())
                        std::this_thread::yield();
                }
                if (engine.IsGUIClavierChanged() != 0)
                    shown.store(engine.IsNoteActive(60));
            }
        });
    std::vector<float> left(44), right(44);
    int stale = 0;
    for (int i = 0; i < 2000; ++i)
    {
        engine.TraitementNoteMidi(60, i % 2 == 0 ? 1 : 0, 100, 0);
        engine.Replace(nullptr, nullptr, left.data(), right.data(), 44, 0, 2);
        // The reader stops between two reads; a signal it left is read here as it would read it.
        phase.store(PauseAsked);
        while (phase.load() != Paused)
            std::this_thread::yield();
        if (engine.IsGUIClavierChanged() != 0)
            shown.store(engine.IsNoteActive(60));
        ASSERT_EQ(engine.IsNoteActive(60), i % 2 == 0 ? 1 : 0);
        if (shown.load() != engine.IsNoteActive(60))
            ++stale;
        phase.store(Reading);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(stale, 0);
}

TEST(CAlgoVarn, ReplaceAllocatesNothing)
{
    CAlgoVarn engine;
    engine.Init(48000.0f);
    engine.SetGainOut(1.0f, 0.0f, 0.0f);
    std::vector<float> left(44), right(44);
    engine.TraitementNoteMidi(60, 1, 100, 0);
    test::AllocationCounter guard;
    for (int i = 0; i < 50; ++i)
        engine.Replace(nullptr, nullptr, left.data(), right.data(), 17, 0, 2);
    engine.DemandeRestart();
    engine.Replace(nullptr, nullptr, left.data(), right.data(), 44, 0, 1);
    EXPECT_EQ(guard.count(), 0u);
}

// Rendering on one thread while another reprograms the engine: run under ThreadSanitizer to prove the lock.
TEST(CAlgoVarn, RendersWhileAnotherThreadReprograms)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    std::atomic<bool> done{false};
    std::thread control(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                engine.ChgtFreq(i % 2 ? 48000.0f : 44100.0f);
                engine.SetGainOut(static_cast<float>(i % 3) * 0.5f, 0.0f, 0.0f);
                engine.SetByPass(i % 5 == 0 ? 1 : 0);
                engine.DemandeRestart();
                engine.Restart();
                (void)engine.GetDelay();
                engine.SetChaox(i % 16, 0, i % 4, 0.5f, 10.0f, 1.0f);
                engine.SetRythmLfoFreq(i % 16, 0, 0.25f, 2.0f, 1.0, 120.0f, i % 2);
                engine.SetArpeggiatorAutonome(i % 2);
                engine.RunFine();
                (void)engine.IsSEMAffected(i % 16);
            }
            done = true;
        });
    std::vector<float> left(44), right(44);
    int blocks = 0;
    while (!done || blocks < 100)
    {
        engine.TraitementNoteMidi(blocks % 128, blocks % 2, 90, 0);
        engine.Replace(nullptr, nullptr, left.data(), right.data(), 1 + blocks % 44, 0, 2);
        ++blocks;
    }
    control.join();
    EXPECT_TRUE(engine.isReady());
}

// While the engine processes, a control thread's setter is queued and reaches the engine at the next hold
// (an audio session); after EndProcessing the calls run at once again.
TEST(CAlgoVarn, ControlCallsWhileProcessingReachTheEngineAtItsNextHold)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    {
        const CAlgoVarn::AudioSession session(engine); // processing from now on
        ASSERT_TRUE(session);
    }
    std::thread([&] { engine.SetByPass(1); }).join();
    EXPECT_EQ(engine.queuedCalls(), 1u);
    EXPECT_EQ(engine.outputSwitches()[5], 0);
    {
        const CAlgoVarn::AudioSession session(engine);
        ASSERT_TRUE(session);
        EXPECT_EQ(engine.queuedCalls(), 0u);
        EXPECT_EQ(engine.outputSwitches()[5], 1);
        engine.SetByPass(0); // the holder's own call runs at once
        EXPECT_EQ(engine.outputSwitches()[5], 0);
    }
    std::thread([&] { engine.SetByPass(1); }).join();
    engine.EndProcessing();
    EXPECT_EQ(engine.queuedCalls(), 0u);
    EXPECT_EQ(engine.outputSwitches()[5], 1);
    std::thread([&] { engine.SetByPass(0); }).join();
    EXPECT_EQ(engine.queuedCalls(), 0u);
    EXPECT_EQ(engine.outputSwitches()[5], 0);
}

// From a host's resume on, before any processing call, a control thread's calls queue: a host thread that
// sets parameters over and over as an export starts never holds the engine when a processing call comes, so
// no session fails (and renders its block silent). A suspend makes them run at once again.
TEST(CAlgoVarn, FromAResumeControlCallsQueueAndNoSessionFindsTheEngineTaken)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    engine.StartProcessing();
    std::thread([&] { engine.SetByPass(1); }).join();
    EXPECT_EQ(engine.queuedCalls(), 1u) << "queued before the first processing call";
    EXPECT_EQ(engine.outputSwitches()[5], 0);

    std::atomic<bool> stop{false};
    std::thread setter(
        [&]
        {
            for (int32_t on = 0; !stop; on ^= 1)
                engine.SetByPass(on);
        });
    int failed = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const CAlgoVarn::AudioSession session(engine);
        failed += session ? 0 : 1;
    }
    stop = true;
    setter.join();
    EXPECT_EQ(failed, 0) << "processing calls that found the engine taken";

    engine.EndProcessing();
    std::thread([&] { engine.SetByPass(1); }).join();
    EXPECT_EQ(engine.queuedCalls(), 0u);
    EXPECT_EQ(engine.outputSwitches()[5], 1);
}

// A burst beyond the queue's capacity that no processing call comes to drain is applied by the posting thread
// itself, once it has waited a while, in order, and nothing is lost.
TEST(CAlgoVarn, AFullQueueIsAppliedByThePostingThread)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    processElsewhere(engine);
    constexpr uint32_t kBeyond = 10;
    for (uint32_t i = 0; i < kEngineCommandSlots + kBeyond; ++i)
        engine.SetByPass(static_cast<int32_t>(i % 2));
    EXPECT_EQ(engine.queuedCalls(), kBeyond);
    EXPECT_EQ(engine.outputSwitches()[5], 1); // the last call before the ring filled up
    const CAlgoVarn::AudioSession session(engine);
    EXPECT_EQ(engine.queuedCalls(), 0u);
    EXPECT_EQ(engine.outputSwitches()[5], static_cast<int32_t>((kEngineCommandSlots + kBeyond - 1) % 2));
}

// While processing calls keep coming, a poster that finds the queue full waits for them to drain it: no
// session ever finds the engine held by it, and nothing is lost.
TEST(CAlgoVarn, AFullQueueWaitsForTheProcessingCallsToDrainIt)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    processElsewhere(engine);
    std::atomic<bool> posted{false};
    std::atomic<int> failedSessions{0};
    std::thread processing(
        [&]
        {
            std::vector<float> left(64), right(64);
            while (!posted)
            {
                const CAlgoVarn::AudioSession session(engine);
                if (!session)
                    ++failedSessions;
                else
                    engine.Replace(nullptr, nullptr, left.data(), right.data(), 64, 0, 2);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    constexpr uint32_t kCalls = 3 * kEngineCommandSlots + 1;
    for (uint32_t i = 0; i < kCalls; ++i)
        engine.SetByPass(static_cast<int32_t>(i % 2));
    posted = true;
    processing.join();
    EXPECT_EQ(failedSessions.load(), 0) << "a session found the engine held by the poster";
    const CAlgoVarn::AudioSession session(engine);
    EXPECT_EQ(engine.queuedCalls(), 0u);
    EXPECT_EQ(engine.outputSwitches()[5], static_cast<int32_t>((kCalls - 1) % 2));
}

// A host may call the engine's setters on the thread that processes, between its processing calls (it
// automates on its audio thread): they run at once, after what other threads queued, so every call keeps its
// order, and that thread never waits for room in the queue that only its own next session would drain.
TEST(CAlgoVarn, CallsOfTheThreadThatProcessesRunAtOnceAfterTheQueuedOnes)
{
    for (const uint32_t queued : {1u, kEngineCommandSlots})
    {
        SCOPED_TRACE(std::to_string(queued) + " calls queued");
        CAlgoVarn engine;
        engine.Init(44100.0f);
        {
            const CAlgoVarn::AudioSession session(engine); // this thread processes
        }
        // Another thread's calls queue; the last switches the bypass on.
        std::thread(
            [&]
            {
                for (uint32_t i = 1; i <= queued; ++i)
                    engine.SetByPass(i == queued ? 1 : 0);
            })
            .join();
        ASSERT_EQ(engine.queuedCalls(), queued);
        const test::LockWaitCounter waits;
        engine.awaitRoom(kEngineCommandSlots);
        engine.SetByPass(0);
        EXPECT_EQ(engine.queuedCalls(), 0u);
        EXPECT_EQ(engine.outputSwitches()[5], 0) << "the queued calls ran first, this thread's last";
        EXPECT_EQ(waits.count(), 0u) << "locks waited for";
        EXPECT_EQ(waits.sleeps(), 0u) << "sleeps";
    }
}

// A queued text travels as a copy: the caller's buffer may change before the call is applied.
TEST(CAlgoVarn, AQueuedTextIsACopy)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    const auto length = [&]
    {
        int32_t n = 0;
        engine.withParts([&](EngineParts& p) { n = p.claviers.keyboard().chordSequenceLength(); });
        return n;
    };
    engine.SetArpeggiatorChordSequence(0, "1 3 5 8 10 12 15");
    const int32_t longer = length();
    engine.SetArpeggiatorChordSequence(0, "1 3");
    const int32_t shorter = length();
    ASSERT_NE(longer, shorter);
    processElsewhere(engine);
    char text[] = "1 3 5 8 10 12 15";
    engine.SetArpeggiatorChordSequence(0, text);
    std::fill(std::begin(text), std::end(text) - 1, '1');
    const CAlgoVarn::AudioSession session(engine);
    EXPECT_EQ(length(), longer);
}

// Rendering in audio sessions while another thread reprograms and reads: no session ever finds the engine
// held, the audio thread neither waits nor allocates, and ThreadSanitizer sees no race.
TEST(CAlgoVarn, RendersWithoutWaitingWhileAnotherThreadReprograms)
{
    CAlgoVarn engine;
    engine.Init(44100.0f);
    {
        const CAlgoVarn::AudioSession session(engine);
    }
    std::atomic<bool> done{false};
    std::thread control(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                engine.SetGainOut(static_cast<float>(i % 3) * 0.5f, 0.0f, 0.0f);
                engine.SetByPass(i % 7 == 0 ? 1 : 0);
                engine.DemandeRestart();
                engine.Restart();
                engine.SetChaox(i % 16, 0, i % 4, 0.5f, 10.0f, 1.0f);
                engine.SetRythmLfoFreq(i % 16, 0, 0.25f, 2.0f, 1.0, 120.0f, i % 2);
                engine.SetNbrPolyphonie(1 + i % 16);
                engine.SetFiltreDynamique(i % 16, i % 5, 0.5f, 0.3f, 0.2f, 0.1f, 0.0f, 0);
                engine.SetModulationMenu(i % 16, i % 6, 1 + i % 5, 2 + i % 7, 0.5f, i % 2);
                engine.SetArpeggiatorChordSequence(0, i % 2 ? "1 3 5" : "1 4");
                engine.TraitementNoteMidi(-1, 0, 0, 0);
                (void)engine.IsNoteActive(i % 128);
                (void)engine.IsGUIClavierChanged();
                (void)engine.GetTempsCourant();
            }
            done = true;
        });
    std::vector<float> left(44), right(44);
    int blocks = 0;
    int refused = 0;
    std::size_t allocations = 0;
    std::size_t waits = 0;
    while (!done || blocks < 100)
    {
        test::AllocationCounter allocationGuard;
        test::LockWaitCounter waitGuard;
        {
            const CAlgoVarn::AudioSession session(engine);
            if (!session)
                ++refused;
            engine.TraitementNoteMidi(blocks % 128, blocks % 2, 90, 0);
            engine.Replace(nullptr, nullptr, left.data(), right.data(), 1 + blocks % 44, 0, 2);
        }
        allocations += allocationGuard.count();
        waits += waitGuard.count();
        ++blocks;
    }
    control.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(waits, 0u);
}

} // namespace
} // namespace velto
