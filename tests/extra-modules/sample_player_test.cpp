// Tests of CLecteur: loading and slot rotation, mono and stereo playback, one-shot and loop ends, reverse,
// start fraction, step from pitch and root frequency, triggers, rendering into caller buffers, level
// smoothing, restart state and real-time safety.
#include "extra-modules/sample_player.h"

#include "dormant_osc_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace velto
{
namespace
{

using oscrig::PatchSource;

// Default device rate for Init. Tables are loaded at 48000, and the step expectations below show
// that the table rate plays no part in the step.
constexpr float kRate = 44100.0f;

// Returns n consecutive values counting up from start. With the default start, frame i holds i +
// 1, so each output sample names the frame it was read from: ramp(10) holds 1 to 10.
std::vector<float> ramp(int32_t n, float start = 1.0f)
{
    std::vector<float> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), start);
    return v;
}

/// An initialised, switched-on player with both outputs in use.
struct Player
{
    CLecteur lecteur;
    // Output records fetched once in the constructor; tests read their signal arrays after each
    // Traitement.
    stEchangeAudio* left = nullptr;
    stEchangeAudio* right = nullptr;
    explicit Player(float rate = kRate)
    {
        // Init must return 0 before the outputs are requested. The restart test later undoes the
        // two fetches by releasing both outputs.
        EXPECT_EQ(lecteur.Init(rate, 0), 0);
        left = lecteur.GetStructureEchangeSortie(CLecteur::kSortieGauche);
        right = lecteur.GetStructureEchangeSortie(CLecteur::kSortieDroite);
    }
    // Passes the vector size as the sample count, a fixed table rate of 48000 and status 7.
    // GetTableFrequence and GetTableStatut read these back. The default root of 261 makes a
    // frequency of 261 play one frame per sample.
    void load(const std::vector<float>& table, int32_t stereo, int32_t oneShot, float root = 261.0f)
    {
        lecteur.SetTableSample(table.data(), static_cast<int32_t>(table.size()), stereo, 48000.0f, root,
                               oneShot, 7);
    }
    // Each Traitement renders kFrameLength samples, so every call moves playback on by a whole
    // frame; only the left output is copied.
    std::vector<float> frameLeft()
    {
        lecteur.Traitement();
        return oscrig::frameOf(left);
    }
};

TEST(CLecteur, IsSilentWithoutATableAndUntilALoadSetsTheLevel)
{
    // Actif(1) before any load still renders silence, and the level becomes 1 only once a table
    // arrives. Index 5 then reads 6, which is ramp frame 5, so playback starts at frame 0 and
    // moves one frame per sample.
    Player p;
    p.lecteur.Actif(1);
    EXPECT_EQ(p.lecteur.level(), 0.0f);
    EXPECT_EQ(p.frameLeft(), std::vector<float>(kFrameLength, 0.0f));
    p.load(ramp(100), 0, 0);
    EXPECT_EQ(p.lecteur.level(), 1.0f);
    EXPECT_EQ(p.frameLeft()[5], 6.0f);
}

TEST(CLecteur, RotatesThroughThreeSlotsAndRefillsTheCurrentSlotInPlace)
{
    Player p;
    struct Row
    {
        int32_t count;
        int32_t slot;
    };
    // A new count takes the next slot in turn: 0, 1, 2, then 0 again. The repeated 40 matches the
    // slot it is already in and refills it instead of moving on, and the following 20 goes to slot
    // 1.
    const Row rows[] = {{10, 0}, {20, 1}, {30, 2}, {40, 0}, {40, 0}, {20, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        p.load(ramp(row.count, static_cast<float>(row.count)), 0, 1);
        EXPECT_EQ(p.lecteur.currentSlot(), row.slot) << row.count;
        EXPECT_EQ(p.lecteur.GetTableStatut(), 7);
        EXPECT_EQ(p.lecteur.GetTableFrequence(), 48000.0f);
    }
    // The refilled slot plays its new content.
    p.load(ramp(20, 100.0f), 0, 1);
    // Slot 1 already holds 20 samples, so this load refills it in place, and the one-shot plays
    // from its first frame, which now holds 100.
    p.lecteur.Actif(1);
    EXPECT_EQ(p.lecteur.currentSlot(), 1);
    EXPECT_EQ(p.frameLeft()[0], 100.0f);
}

TEST(CLecteur, StereoTableOfHundredSamplesPlaysFiftyFramesDeinterleaved)
{
    Player p;
    // The ramp starts at 0, so interleaved sample 2i is left frame i and sample 2i + 1 is right
    // frame i: frame 3 gives 6 on the left and 7 on the right.
    p.load(ramp(100, 0.0f), 1, 0);
    p.lecteur.Actif(1);
    p.lecteur.Traitement();
    for (int32_t i = 0; i < kFrameLength; ++i)
    {
        EXPECT_EQ(p.left->signal[i], static_cast<float>(2 * i)) << i;
        EXPECT_EQ(p.right->signal[i], static_cast<float>(2 * i + 1)) << i;
    }
}

TEST(CLecteur, OneShotPlaysOnceFromTheFirstFrameThenATriggerRestartsAtTheStartFraction)
{
    Player p;
    p.load(ramp(10), 0, 1);
    p.lecteur.Actif(1);
    // Frames 0 to 8 give 1 to 9. Frame 9, which holds 10, is where a forward one-shot stops, so
    // index 9 onwards reads 0.
    std::vector<float> expected(kFrameLength, 0.0f);
    for (int32_t i = 0; i < 9; ++i)
        expected[static_cast<size_t>(i)] = static_cast<float>(i + 1); // the last frame ends the table
    EXPECT_EQ(p.frameLeft(), expected);
    // The player has stopped, so the next frame is wholly silent without a new trigger.
    EXPECT_EQ(p.frameLeft(), std::vector<float>(kFrameLength, 0.0f));

    p.lecteur.SetPosRevers(0.5f, 0); // (int)(0.5 x 9) = frame 4
    // The trigger restarts at frame 4, so index 0 reads 5 and index 4 reads frame 8 (9). Index 5
    // would be frame 9 and is silent, and playing() is 0 because the table ended inside the frame.
    p.lecteur.TrigPlaySample();
    const std::vector<float> again = p.frameLeft();
    EXPECT_EQ(again[0], 5.0f);
    EXPECT_EQ(again[4], 9.0f);
    EXPECT_EQ(again[5], 0.0f);
    EXPECT_EQ(p.lecteur.playing(), 0);
}

TEST(CLecteur, ReversedTriggerPlaysFromTheEndDownToTheFirstFrame)
{
    Player p;
    p.load(ramp(10), 0, 1);
    // A fraction of 0 in reverse starts at the last frame. The trigger is sent before Actif(1) and
    // still takes effect.
    p.lecteur.SetPosRevers(0.0f, 1);
    p.lecteur.TrigPlaySample();
    p.lecteur.Actif(1);
    const std::vector<float> out = p.frameLeft();
    // Index i reads frame 9 - i, from 10 down to 2 at index 8. Frame 0 ends reverse play the way
    // frame 9 ends forward play, so index 9 reads 0.
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], static_cast<float>(10 - i)) << i;
    EXPECT_EQ(out[9], 0.0f);
}

TEST(CLecteur, LoopWrapsAndReadsTheFirstFrameAfterTheLast)
{
    struct Row
    {
        float frequency; // with root 261
        std::vector<float> expected;
    };
    // With root 261, a frequency of 261 gives step 1 and the four frames repeat. A frequency of
    // 130.5 gives step 0.5, so position 3.5 blends frame 3 with frame 0 as (3 + 0) / 2 = 1.5, and
    // position 4 wraps to frame 0.
    const Row rows[] = {
        {261.0f, {0, 1, 2, 3, 0, 1, 2, 3}},
        {130.5f, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 1.5f, 0, 0.5f}}, // 3.5 lies between frame 3 and frame 0
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        Player p;
        p.load({0, 1, 2, 3}, 0, 0);
        p.lecteur.SetFrequence(row.frequency);
        p.lecteur.Actif(1);
        const std::vector<float> out = p.frameLeft();
        for (size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], row.expected[i]) << row.frequency << " sample " << i;
    }
}

TEST(CLecteur, StepIsFrequencyOverRootWithPitchInSemitones)
{
    Player p;
    p.load(ramp(1000), 0, 0);
    // 522 / 261 = 2; the table rate of 48000 does not enter the step.
    p.lecteur.SetFrequence(522.0f);
    p.lecteur.Actif(1);
    p.lecteur.Traitement();
    EXPECT_FLOAT_EQ(p.lecteur.step(), 2.0f);

    // A per-sample pitch source of 12 semitones doubles the step again.
    PatchSource pitch(1.0f);
    // Connection id 1 on the pitch port; a return of 0 means accepted. The source gives 1 on every
    // sample.
    ASSERT_EQ(p.lecteur.ConnectionEntree(CLecteur::kPortPitch, &pitch.record, 1, 0, 0), 0);
    // Amount 12 scales the source value 1 to 12 semitones, so the step becomes 2 x 1.0594631^12,
    // about 4. The NEAR bound allows for that constant being only close to the twelfth root of 2.
    p.lecteur.AmountConnectionEntree(1, CLecteur::kPortPitch, 0, 12.0f);
    p.lecteur.Traitement();
    EXPECT_NEAR(p.lecteur.step(), 2.0f * std::pow(1.0594631f, 12.0f), 1e-5f);

    // A root frequency of 0 plays one frame per sample.
    p.load(ramp(1000), 0, 0, 0.0f);
    // With a root of 0 the step is exactly 1, even with the frequency of 522 and the 12-semitone
    // connection still in place.
    p.lecteur.Traitement();
    EXPECT_EQ(p.lecteur.step(), 1.0f);
}

TEST(CLecteur, TriggerPortStartsTheTableAboveTheGateLevel)
{
    Player p;
    p.load(ramp(10), 0, 1);
    p.lecteur.Actif(1);
    // The ten-frame one-shot ends inside this first frame, so the player is stopped when the
    // trigger is connected.
    p.frameLeft(); // plays out
    // A per-frame source at 0.3 is below the gate level, so the connection alone starts nothing.
    PatchSource trigger(0.3f, kCadenceTrame);
    ASSERT_EQ(p.lecteur.ConnectionEntree(CLecteur::kPortTrigger, &trigger.record, 5, 0, 0), 0);
    EXPECT_EQ(p.frameLeft()[0], 0.0f);
    trigger.set(0.5f);
    // 0.5 is above the gate level and restarts the table at frame 0. The table ends again within
    // the frame, so playing() reads 0 afterwards.
    EXPECT_EQ(p.frameLeft()[0], 1.0f);
    EXPECT_EQ(p.lecteur.playing(), 0);
}

TEST(CLecteur, EmptyTablesSilenceThePlayerWithoutFreeingItsSlot)
{
    Player p;
    p.load(ramp(10), 0, 0);
    p.lecteur.Actif(1);
    // An empty load reads back status -1 and frequency -1 in place of the 3 and 44100 passed, and
    // renders silence.
    p.lecteur.SetTableSample(nullptr, 0, 0, 44100.0f, -1.0f, 0, 3);
    EXPECT_EQ(p.lecteur.GetTableStatut(), -1);
    EXPECT_EQ(p.lecteur.GetTableFrequence(), -1.0f);
    EXPECT_EQ(p.frameLeft(), std::vector<float>(kFrameLength, 0.0f));
    // A stereo table of one sample has no whole frame: it is an empty table too.
    const float one = 0.5f;
    p.lecteur.SetTableSample(&one, 1, 1, 44100.0f, -1.0f, 0, 3);
    EXPECT_EQ(p.frameLeft(), std::vector<float>(kFrameLength, 0.0f));
}

TEST(CLecteur, SameCountWithAnotherChannelLayoutGoesToANewSlot)
{
    Player p;
    p.load(ramp(100), 1, 0); // 50 stereo frames
    p.load(ramp(100), 0, 0); // 100 mono frames would not fit the stereo arrays
    // Same count, different layout: the load moves on to slot 1 instead of refilling slot 0.
    EXPECT_EQ(p.lecteur.currentSlot(), 1);
    p.lecteur.Actif(1);
    // Read as mono, index 43 is frame 43 and holds 44; read as the stereo left channel it would be
    // sample 86, holding 87.
    EXPECT_EQ(p.frameLeft()[43], 44.0f);
}

TEST(CLecteur, StartFractionIsHeldWithinTheTable)
{
    Player p;
    p.load(ramp(10), 0, 1);
    // A fraction of 5 lies past the end and is held to frame 9, which holds 10. That frame plays
    // once, although a forward one-shot otherwise stops there.
    p.lecteur.SetPosRevers(5.0f, 0);
    p.lecteur.TrigPlaySample();
    p.lecteur.Actif(1);
    EXPECT_EQ(p.frameLeft()[0], 10.0f); // the last frame, not past it
}

TEST(CLecteur, PlaySampleRendersIntoCallerBuffersAndLeavesTheOutputsOnTheirOwn)
{
    Player p;
    p.load(ramp(10), 0, 1);
    p.lecteur.Actif(1);
    std::vector<float> left(20, -1.0f);
    std::vector<float> right(20, -1.0f);
    // Twenty caller samples from a ten-frame one-shot; PlaySample returns 0.
    EXPECT_EQ(p.lecteur.PlaySample(left.data(), right.data(), 20), 0);
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(right[8], 9.0f); // mono plays on both channels into caller buffers
    // Frame 9 ends the one-shot here too, so index 9 reads 0 rather than keeping the -1 fill.
    EXPECT_EQ(left[9], 0.0f);
    // The caller buffer is written directly; it is not swapped in for the output's signal array.
    EXPECT_NE(p.left->signal, left.data());
    // One buffer for both channels keeps the left channel of a stereo table.
    p.load({1, -1, 2, -2, 3, -3}, 1, 1);
    // The six-sample stereo load is three frames, and playback restarts at its frame 0.
    std::vector<float> mono(3, 0.0f);
    // With a null right buffer, only the left values 1 and 2 land in the single buffer.
    p.lecteur.PlaySample(mono.data(), nullptr, 3);
    EXPECT_EQ(mono[0], 1.0f);
    EXPECT_EQ(mono[1], 2.0f);
}

TEST(CLecteur, LevelMovesTowardItsTargetWithTheFiftyMillisecondCoefficient)
{
    // 1000 Hz: one sample per millisecond.
    Player p(1000.0f);
    // A table of ones makes each output sample equal to the level itself.
    p.load(std::vector<float>(100, 1.0f), 0, 0);
    p.lecteur.Actif(1);
    // The load set the level to 1. SetLevel gives a target of 0.5, which the level approaches
    // sample by sample rather than jumping to.
    p.lecteur.SetLevel(0.5f);
    // 50 ms at 1000 Hz is 50 samples, so k = 1 - exp(-1/50), about 0.0198. The first sample is 1 -
    // 0.5k, about 0.990, and the second moves k of the remaining distance toward 0.5.
    const double k = 1.0 - std::exp(-1.0 / 50.0);
    const std::vector<float> out = p.frameLeft();
    EXPECT_NEAR(out[0], 1.0 - k * 0.5, 1e-6);
    EXPECT_NEAR(out[1], 1.0 - k * 0.5 - k * (0.5 - k * 0.5), 1e-6);
}

TEST(CLecteur, ReleasingTheLastUserRestartsPlaybackExactlyAsAFreshPlayer)
{
    // Frequency 300 against root 261 gives a fractional step of about 1.149, so the position
    // carries a fraction between frames and any leftover phase would show.
    const std::vector<float> table = ramp(300, -1.0f);
    auto setUp = [&](Player& p)
    {
        p.load(table, 0, 0);
        p.lecteur.SetFrequence(300.0f);
        p.lecteur.Actif(1);
    };
    Player fresh;
    setUp(fresh);
    std::vector<float> expected;
    for (int f = 0; f < 3; ++f)
    {
        const std::vector<float> frame = fresh.frameLeft();
        expected.insert(expected.end(), frame.begin(), frame.end());
    }

    Player used;
    setUp(used);
    // Five frames of playback move the used player away from its fresh state before the outputs
    // are released.
    for (int f = 0; f < 5; ++f)
        used.lecteur.Traitement();
    // Releasing both outputs, its last users, is what restarts the player; the left output is then
    // fetched again.
    used.lecteur.LibereStructureEchangeSortie(CLecteur::kSortieGauche);
    used.lecteur.LibereStructureEchangeSortie(CLecteur::kSortieDroite);
    used.left = used.lecteur.GetStructureEchangeSortie(CLecteur::kSortieGauche);
    // The frequency is set again before rendering, matching setUp.
    used.lecteur.SetFrequence(300.0f);
    std::vector<float> got;
    for (int f = 0; f < 3; ++f)
    {
        // Poisoning the output first makes any sample that Traitement leaves unwritten differ from
        // the fresh run, and the comparison is bit for bit.
        oscrig::poison(used.left);
        const std::vector<float> frame = used.frameLeft();
        got.insert(got.end(), frame.begin(), frame.end());
    }
    EXPECT_TRUE(oscrig::sameBits(got, expected));
}

TEST(CLecteur, PatchingFollowsThePortRules)
{
    Player p;
    PatchSource source;
    // Ids 0 to 14 are accepted on each port; id 99 is then refused with 1.
    for (int32_t port : {CLecteur::kPortTrigger, CLecteur::kPortPitch})
    {
        for (int32_t k = 0; k < 15; ++k)
            EXPECT_EQ(p.lecteur.ConnectionEntree(port, &source.record, k, 0, 0), 0);
        EXPECT_EQ(p.lecteur.ConnectionEntree(port, &source.record, 99, 0, 0), 1) << port;
    }
    // A null source is refused.
    EXPECT_EQ(p.lecteur.ConnectionEntree(CLecteur::kPortPitch, nullptr, 3, 0, 0), 1);
    // Index 2 is neither the left nor the right output, so no record comes back.
    EXPECT_EQ(p.lecteur.GetStructureEchangeSortie(2), nullptr);
    EXPECT_EQ(p.lecteur.OnOff(), 1);
}

TEST(CLecteur, UninitialisedOrFinishedPlayerDoesNothing)
{
    // This player is never initialised, so the calls below must return without effect, and
    // PlaySample reports 0.
    CLecteur lecteur;
    lecteur.GetStructureEchangeSortie(CLecteur::kSortieGauche);
    lecteur.Actif(1);
    lecteur.Traitement();
    float buffer[4] = {};
    EXPECT_EQ(lecteur.PlaySample(buffer, nullptr, 4), 0);
    Player p;
    p.load(ramp(10), 0, 0);
    p.lecteur.Actif(1);
    // After Fin the status reads -1, as for an empty table, and Traitement still runs without
    // effect.
    p.lecteur.Fin();
    p.lecteur.Traitement();
    EXPECT_EQ(p.lecteur.GetTableStatut(), -1);
}

TEST(CLecteur, EveryModeRunsFiniteAndWithoutAllocating)
{
    const std::vector<float> table = ramp(257, -100.0f);
    PatchSource pitch;
    // 2 x 2 x 2 x 5 x 3 = 120 players, each run for 20 frames. Frequencies 0 and 1e9 and roots 0
    // and 1e-6 push the step to its extremes.
    for (int32_t stereo : {0, 1})
        for (int32_t oneShot : {0, 1})
            for (int32_t reverse : {0, 1})
                for (float frequency : {0.0f, 1.0f, 261.0f, 5000.0f, 1e9f})
                    for (float root : {0.0f, 1e-6f, 261.0f})
                    {
                        Player p;
                        p.load(table, stereo, oneShot, root);
                        p.lecteur.SetPosRevers(0.7f, reverse);
                        p.lecteur.SetFrequence(frequency);
                        p.lecteur.ConnectionEntree(CLecteur::kPortPitch, &pitch.record, 1, 0, 0);
                        // 24 semitones times a source cycling through -1, 0 and 1 moves the pitch
                        // by up to two octaves either way from frame to frame.
                        p.lecteur.AmountConnectionEntree(1, CLecteur::kPortPitch, 0, 24.0f);
                        p.lecteur.Actif(1);
                        std::vector<float> caller(kFrameLength);
                        size_t allocations = 0;
                        for (int f = 0; f < 20; ++f)
                        {
                            pitch.set(static_cast<float>(f % 3) - 1.0f);
                            // Triggers at frames 0, 7 and 14 restart playback mid-run, one-shot
                            // tables included.
                            if (f % 7 == 0)
                                p.lecteur.TrigPlaySample();
                            {
                                // Only Traitement and PlaySample run under the counter; the caller
                                // buffer is allocated before it starts.
                                test::AllocationCounter guard;
                                p.lecteur.Traitement();
                                p.lecteur.PlaySample(caller.data(), nullptr, kFrameLength);
                                allocations += guard.count();
                            }
                            ASSERT_TRUE(oscrig::allFinite(oscrig::frameOf(p.left)));
                            ASSERT_TRUE(oscrig::allFinite(oscrig::frameOf(p.right)));
                        }
                        EXPECT_EQ(allocations, 0u);
                    }
}

} // namespace
} // namespace velto
