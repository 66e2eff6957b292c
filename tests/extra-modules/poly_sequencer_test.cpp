// Tests of CSeqPolyphoniqueSX and its note table: recording in real time and step by step, playback gates,
// ties and triggers, sequence edits, the clock part, and the state after Init.
#include "extra-modules/poly_sequencer.h"

#include "extra-modules/note_table.h"
#include "extra-modules/unreferenced_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velto
{
namespace
{

using test::Source;

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 44;
using Seq = CSeqPolyphoniqueSX;

// Sample rate and block length given to Init; at 44 samples per block, a step of 22050 samples as
// in the tie test spans a little over 501 blocks.
struct Poly
{
    // Rig around one sequencer: three input sources of one block each, and per voice the four
    // output records fetched after Init; the constructor runs init, and init may be called again
    // to re-run Init on the same object.
    Seq seq;
    Source pitch{kBlock};
    Source velocity{kBlock};
    Source trigger{kBlock};
    // One slot per voice 0..3, the range GetStructureEchangeSortie answers for; voices 4 and -1
    // return null, as a later test shows.
    stEchangeAudio* pitchOut[4] = {};
    stEchangeAudio* velocityOut[4] = {};
    stEchangeAudio* triggerOut[4] = {};
    stEchangeAudio* gateOut[4] = {};
    Poly() { init(); }
    void init()
    {
        // Init runs before the outputs are fetched, and the pointers are fetched again on every
        // call so the rig never keeps ones obtained before the latest Init.
        seq.Init(kRate, kBlock);
        for (int32_t v = 0; v < 4; ++v)
        {
            pitchOut[v] = seq.GetStructureEchangeSortie(Seq::kSortiePitch, v);
            velocityOut[v] = seq.GetStructureEchangeSortie(Seq::kSortieVelocite, v);
            triggerOut[v] = seq.GetStructureEchangeSortie(Seq::kSortieTrigger, v);
            gateOut[v] = seq.GetStructureEchangeSortie(Seq::kSortieGate, v);
        }
    }
    // Patches pitch as id 1 with amount 1 and trigger as id 3, marks the keyboard connected, which
    // also counts a user and runs the module, then picks the voice that records.
    void keyboard(int32_t voice)
    {
        seq.ConnectionEntree(Seq::kPortPitch, &pitch.record, 1, 0, 0);
        seq.AmountConnectionEntree(1, Seq::kPortPitch, 0, 1.0f);
        seq.ConnectionEntree(Seq::kPortTrigger, &trigger.record, 3, 0, 0);
        seq.SetKeybConnecte(1);
        seq.SelectVoiceRec(voice);
    }
    // Clock first, then play and record for the same block; the offset is the tuned offset that
    // playback adds to the stored pitch and velocity.
    void block(float offset = 0.0f)
    {
        seq.TraitementHorloge();
        seq.TraitementPlayRec(offset);
    }
    // Reads all 128 entries of one data array of a voice, the length that step recording grows the
    // sequence up to.
    std::vector<float> array(int32_t which, int32_t voice)
    {
        std::vector<float> out(128);
        seq.GetData(which, voice, out.data());
        return out;
    }
    // Writes the given leading values and fills every later entry with rest, so steps past those
    // listed hold a known value.
    void set(int32_t which, int32_t voice, const std::vector<float>& values, float rest)
    {
        std::vector<float> all(128, rest);
        std::copy(values.begin(), values.end(), all.begin());
        seq.SetData(which, voice, all.data());
    }
};

TEST(NoteTable, HoldsCutHundredthsWithFourRoundedEntries)
{
    const auto& t = noteFrequencyTable();
    struct Case
    {
        int32_t note;
        float hz;
    };
    const Case cases[] = {{0, 1.0f},       {20, 1.0f},      {21, 27.5f},     {60, 261.62f},
                          {69, 440.0f},    {81, 880.0f},    {107, 3951.06f}, {108, 4186.01f},
                          {110, 4698.64f}, {115, 6271.93f}, {120, 8372.02f}, {127, 12543.85f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // Exact float equality: each entry must equal the listed two-decimal literal; notes 0 to
        // 20 hold 1 Hz.
        EXPECT_EQ(t[static_cast<size_t>(c.note)], c.hz) << c.note;
    }
}

TEST(CSeqPolyphoniqueSX, RealTimeRecordingStoresHalfPitchAndTransposeMovesIt)
{
    Poly p;
    p.seq.SetNbrClck(4);
    p.keyboard(0);
    p.trigger.set(1.0f);
    p.pitch.set(0.0f);
    p.block(); // the pending start plays step 0, which the trigger records
    // A pitch input of 0 is stored as (0 + 1) / 2 = 0.5, which reads back as note 60.
    EXPECT_EQ(p.array(Seq::kDataPitch, 0)[0], 0.5f);
    EXPECT_EQ(p.array(Seq::kDataVelocite, 0)[0], 0.5f);
    EXPECT_EQ(p.array(Seq::kDataGate, 0)[0], 1.0f);
    EXPECT_EQ(p.seq.IsRecorded(0), 1);
    EXPECT_EQ(p.seq.IsRecorded(1), 0);
    EXPECT_EQ(p.seq.IsTriggCmd(0), 60);

    p.trigger.set(0.0f);
    p.seq.TransposeSeq(12);
    // One semitone is 1/96 of the stored range: 12 semitones add 0.125, giving 0.625, and 2 x
    // 0.625 - 1 = 0.25 as the playback target.
    EXPECT_FLOAT_EQ(p.array(Seq::kDataPitch, 0)[0], 0.625f);
    EXPECT_EQ(p.array(Seq::kDataPitch, 0)[4], 0.5f); // beyond the step count: untouched
    // Stops the clock so the next call is a start.
    p.seq.SetHorloge(0);
    p.seq.SetHorloge(1); // a start replays the current step at once
    p.block();
    EXPECT_EQ(p.seq.GetCompteur(0), 0);
    EXPECT_EQ(p.seq.IsTriggCmd(0), 72); // target 0.25: one octave up
    p.seq.TransposeSeq(-200);
    // -200 semitones is about -2.08 of stored range; the stored pitch stays at 0, not below.
    EXPECT_EQ(p.array(Seq::kDataPitch, 0)[0], 0.0f);
}

TEST(CSeqPolyphoniqueSX, IsTriggCmdAndIsTriggAnswerByVoice)
{
    Poly p;
    // Voice 0 answers -1 before anything plays, voice 4 answers 0, and -1 asks across voices: -1
    // here, 1 once voice 2 has fired.
    EXPECT_EQ(p.seq.IsTriggCmd(0), -1);
    EXPECT_EQ(p.seq.IsTriggCmd(-1), -1);
    EXPECT_EQ(p.seq.IsTriggCmd(4), 0);
    p.seq.SetNbrClck(2);
    p.set(Seq::kDataGate, 2, {1.0f, 1.0f}, 0.0f);
    // Seven semitones above the 0.5 centre: 60 + 7 = 67.
    p.set(Seq::kDataPitch, 2, {0.5f + 7.0f / 96.0f}, 0.5f);
    p.seq.Play(1);
    p.block();
    EXPECT_EQ(p.seq.IsTriggCmd(2), 67);
    EXPECT_EQ(p.seq.IsTriggCmd(-1), 1);
    EXPECT_EQ(p.seq.IsTrigg(4), 0);
    EXPECT_EQ(p.seq.IsTrigg(-1), 1);
    EXPECT_EQ(p.seq.IsTrigg(2), 0); // cleared with all
    // A pitch far below every note of 24..120 reads 24.
    p.set(Seq::kDataPitch, 2, {0.0f, 0.0f}, 0.5f);
    // Moves to step 1, which the set above now holds at stored pitch 0, a target of -1.
    p.seq.NextStep(0);
    p.block();
    EXPECT_EQ(p.seq.IsTriggCmd(2), 24);
}

TEST(CSeqPolyphoniqueSX, StepRecordingStartsAtStepZeroAndGrowsTheSequenceUpTo128)
{
    Poly p;
    p.seq.SetTypeGestionNbrClock(1);
    // Step recording with a growing count: each trigger writes at the current index and advances
    // it, and the count follows.
    p.seq.StepByStep(1);
    p.seq.SetNbrClck(2);
    p.keyboard(1);
    std::vector<int32_t> written;
    for (int32_t note = 0; note < 130; ++note)
    {
        p.trigger.set(1.0f);
        // Pitches cycle 0, 0.1 .. 0.4; note 3 is 0.3 and is stored as (1 + 0.3) / 2 = 0.65.
        p.pitch.set(static_cast<float>(note % 5) / 10.0f);
        p.block();
        written.push_back(p.seq.GetCompteur(0));
        // The trigger drops for a block between notes, so each note is a fresh press.
        p.trigger.set(0.0f);
        p.block();
    }
    EXPECT_EQ(written[0], 0);
    EXPECT_EQ(written[1], 1);
    EXPECT_EQ(written[2], 2);
    EXPECT_EQ(p.seq.GetCompteur(1), 128);
    EXPECT_EQ(written[127], 127);
    // Once the count reaches 128, notes 128 and 129 are written again at index 127.
    EXPECT_EQ(written[129], 127);
    const auto gates = p.array(Seq::kDataGate, 1);
    EXPECT_EQ(gates[0], 1.0f);
    EXPECT_EQ(gates[127], 1.0f);
    EXPECT_FLOAT_EQ(p.array(Seq::kDataPitch, 1)[3], (1.0f + 0.3f) / 2.0f);
}

TEST(CSeqPolyphoniqueSX, ATieHoldsTheGateOneStepAndOneSampleWithoutANewTrigger)
{
    struct Case
    {
        int32_t stepRecord;
        int32_t gateSamples;
    };
    // Base clock 4: a step is 22050 samples; the sustain fraction 1 gives a gate of one step.
    const Case cases[] = {{1, 22051}, {0, 22050}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stepRecord);
        Poly p;
        p.seq.SetTypeGestionNbrClock(c.stepRecord);
        p.seq.SetFreqClck(2.0f, 4, 1, 0, 0.0, 120.0f);
        // Step 1's gate value 0.5 is the tie; steps 2 and 3 are silent.
        p.set(Seq::kDataGate, 0, {1.0f, 0.5f, 0.0f, 0.0f}, 0.0f);
        p.seq.Play(1);
        p.seq.SetReset();
        p.block(); // step 0
        EXPECT_EQ(p.triggerOut[0]->signal[0], 1.0f);
        int32_t high = 0;
        // 600 blocks of 44 are 26400 samples, more than one 22050-sample step, so the whole gate
        // of step 0 is counted, starting with the block from the call above.
        for (int32_t b = 0; b < 600; ++b)
        {
            for (int32_t i = 0; i < kBlock; ++i)
                high += p.gateOut[0]->signal[i] == 1.0f ? 1 : 0;
            p.block();
        }
        EXPECT_EQ(high, c.gateSamples);
    }
    Poly tie;
    tie.seq.SetTypeGestionNbrClock(1);
    tie.seq.SetFreqClck(2.0f, 4, 1, 0, 0.0, 120.0f);
    tie.set(Seq::kDataGate, 0, {1.0f, 0.5f, 0.0f, 0.0f}, 0.0f);
    tie.seq.Play(1);
    tie.seq.SetReset();
    tie.block();
    // After the first block plus 500 more, 501 x 44 = 22044 samples have run, just short of the
    // 22050-sample step, so NextStep, not the clock, brings in step 1.
    for (int32_t b = 0; b < 500; ++b)
        tie.block();
    tie.seq.NextStep(0);
    tie.block(); // the tied step: the gate goes on, no trigger
    EXPECT_EQ(tie.seq.GetCompteur(0), 1);
    EXPECT_EQ(tie.triggerOut[0]->signal[0], 0.0f);
    EXPECT_EQ(tie.gateOut[0]->signal[0], 1.0f);
    EXPECT_EQ(tie.gateOut[0]->signal[kBlock - 1], 1.0f);
}

TEST(CSeqPolyphoniqueSX, DecalSeqRotatesWithinTheStepCount)
{
    struct Case
    {
        int32_t shift;
        std::vector<float> expected;
    };
    // A positive shift rotates toward index 0: shift 1 moves 0.2 to step 0; -1 and 10 both give
    // the right rotation, since 10 is limited to 3, which for a count of 4 equals -1.
    const Case cases[] = {{1, {0.2f, 0.3f, 0.4f, 0.1f}},
                          {-1, {0.4f, 0.1f, 0.2f, 0.3f}},
                          {10, {0.4f, 0.1f, 0.2f, 0.3f}}, // limited to count - 1 = 3
                          {0, {0.1f, 0.2f, 0.3f, 0.4f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shift);
        Poly p;
        p.seq.SetNbrClck(4);
        p.set(Seq::kDataPitch, 3, {0.1f, 0.2f, 0.3f, 0.4f, 0.9f}, 0.5f);
        p.seq.DecalSeq(c.shift);
        const auto got = p.array(Seq::kDataPitch, 3);
        EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 4), c.expected);
        // Entries beyond the step count are left alone.
        EXPECT_EQ(got[4], 0.9f);
    }
}

TEST(CSeqPolyphoniqueSX, EraseModesClearVoicesStepsOrTheLastStep)
{
    Poly p;
    p.seq.SetNbrClck(3);
    for (int32_t v = 0; v < 4; ++v)
        p.set(Seq::kDataGate, v, {1.0f, 1.0f, 1.0f}, 0.0f);
    // Selects voice 1 alone; GetCompteur(0) reads the step index and GetCompteur(1) the step
    // count, as the asserts show.
    p.seq.SelectVoie(0, 1, 0, 0, 0, 0, 0, 0);
    p.seq.SetCompteur(2);
    p.seq.SetEraseVoice(3); // last step of voice 1, count 3 -> 2, index back to 1
    EXPECT_EQ(p.seq.GetCompteur(1), 2);
    EXPECT_EQ(p.seq.GetCompteur(0), 1);
    EXPECT_EQ(p.array(Seq::kDataGate, 1)[2], 0.0f);
    EXPECT_EQ(p.array(Seq::kDataGate, 0)[2], 1.0f);
    p.seq.SetEraseVoice(2); // clock mode 0: nothing
    EXPECT_EQ(p.array(Seq::kDataGate, 1)[1], 1.0f);
    p.seq.StepByStep(1);
    // With step recording on, mode 2 clears the current step, index 1, of voice 1; its step 0
    // still holds a gate, so the voice stays recorded.
    p.seq.SetEraseVoice(2);
    EXPECT_EQ(p.array(Seq::kDataGate, 1)[1], 0.0f);
    EXPECT_EQ(p.seq.IsRecorded(1), 1);
    // Mode 1 clears the selected voice, mode 0 every voice, down to voice 3.
    p.seq.SetEraseVoice(1);
    EXPECT_EQ(p.seq.IsRecorded(1), 0);
    EXPECT_EQ(p.seq.IsRecorded(0), 1);
    p.seq.SetEraseVoice(0);
    EXPECT_EQ(p.seq.IsRecorded(0), 0);
    EXPECT_EQ(p.array(Seq::kDataGate, 3)[0], 0.0f);
}

TEST(CSeqPolyphoniqueSX, ForwardsOnceWrapsToZeroAndStopsWithoutAPlayPulse)
{
    Poly p;
    // The step count is 3, so a forward pass visits steps 0, 1 and 2.
    p.seq.SetFreqClck(1e6f, 3, 0, 0, 0.0, 120.0f); // every second block
    p.seq.SetReverse(Seq::kAvantUneFois);
    p.seq.Play(1);
    std::vector<int32_t> steps;
    for (int32_t b = 0; b < 14; ++b)
    {
        p.block();
        // Only blocks where a step was taken are kept.
        if (p.seq.GetPasSuivant(1) != 0)
            steps.push_back(p.seq.GetCompteur(0));
    }
    // The start replays step 0 without stopping; the pass over the end lands on 0 and stops, unreported.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(p.seq.GetCompteur(0), 0);
    EXPECT_EQ(p.seq.IsRunning(), 0);
}

TEST(CSeqPolyphoniqueSX, KeyboardConnectionCountsAUserAndRunsTheModule)
{
    Seq seq;
    seq.Init(kRate, kBlock);
    EXPECT_EQ(seq.OnOff(), 0);
    seq.SetKeybConnecte(1);
    seq.SetKeybConnecte(1); // no change: counted once
    EXPECT_EQ(seq.OnOff(), 1);
    EXPECT_EQ(seq.IsRunning(), 1);
    seq.SetKeybConnecte(0);
    EXPECT_EQ(seq.OnOff(), 0);
    // A port of 12 or a voice outside 0..3 returns null and adds no user, as the OnOff check that
    // follows shows.
    EXPECT_EQ(seq.GetStructureEchangeSortie(12, 0), nullptr);
    EXPECT_EQ(seq.GetStructureEchangeSortie(Seq::kSortiePitch, 4), nullptr);
    EXPECT_EQ(seq.GetStructureEchangeSortie(Seq::kSortiePitch, -1), nullptr);
    EXPECT_EQ(seq.OnOff(), 0);
    Source s(kBlock);
    EXPECT_EQ(seq.ConnectionEntree(8, &s.record, 1, 0, 0), 0);
    EXPECT_EQ(seq.IsRecorded(7), 0);
}

TEST(CSeqPolyphoniqueSX, PlaybackSmoothsTargetsAndTheTunedOffsetShiftsThem)
{
    Poly p;
    p.seq.SetNbrClck(1);
    p.set(Seq::kDataGate, 0, {1.0f}, 0.0f);
    p.set(Seq::kDataPitch, 0, {0.75f}, 0.5f);
    p.set(Seq::kDataVelocite, 0, {0.25f}, 0.5f);
    p.seq.SetTuned(1);
    p.seq.SetVelocitePositive(1);
    p.seq.Play(1);
    p.block(0.125f);
    // Pitch: 2 x (0.75 + 0.125) - 1; velocity: 0.25 + 0.125 + 0.01 (unipolar).
    const float kPitch = 1.0f - static_cast<float>(std::exp(-44.0 / (static_cast<double>(44.1f) * 0.001)));
    const float kVel = 1.0f - static_cast<float>(std::exp(-44.0 / (static_cast<double>(44.1f) * 0.1)));
    EXPECT_NEAR(p.pitchOut[0]->signal[0], kPitch * 0.75f, 1e-6f);
    EXPECT_NEAR(p.velocityOut[0]->signal[0], kVel * 0.385f, 1e-6f);
    p.seq.Play(0); // ReStart clears the outputs
    EXPECT_EQ(p.pitchOut[0]->signal[0], 0.0f);
    EXPECT_EQ(p.gateOut[0]->signal[0], 0.0f);
}

TEST(CSeqPolyphoniqueSX, EveryModeRunsAndAReinitialisedUnitMatchesAFreshOneWithoutAllocating)
{
    auto render = [](Poly& p, int32_t clockMode, int32_t stepRecord, int32_t direction, int32_t triggerPlay)
    {
        Source play(kBlock);
        Source hold(kBlock);
        Source clock(kBlock);
        // Forward-once recording uses voice 0; the other directions record on voice 2.
        p.keyboard(direction == 1 ? 0 : 2);
        // Ids 4, 5 and 7 keep clear of the keyboard's ids 1 and 3.
        p.seq.ConnectionEntree(Seq::kPortPlay, &play.record, 4, 0, 0);
        p.seq.ConnectionEntree(Seq::kPortHold, &hold.record, 5, 0, 0);
        p.seq.ConnectionEntree(Seq::kPortHorloge, &clock.record, 7, 0, 0);
        p.seq.SetFreqClck(400.0f, 6, clockMode, 0, 0.0, 120.0f);
        p.seq.SetTypeGestionNbrClock(stepRecord);
        p.seq.SetReverse(direction);
        p.seq.SetTriggPlay(triggerPlay);
        p.seq.SelectVoie(1, 0, 1, 0, 0, 0, 0, 0);
        p.seq.SetSustainTime(0.5f, 1.0f, 2.0f, 0.1f);
        p.set(Seq::kDataGate, 2, {1, 0.5f, 0, 1, 1, 0.5f}, 0.0f);
        // Voices that do not play are silenced once and then left alone: poison before the first block only.
        for (int32_t v = 0; v < 4; ++v)
        {
            for (auto* r : {p.pitchOut[v], p.velocityOut[v], p.triggerOut[v], p.gateOut[v]})
                test::poison(r->signal, kBlock);
        }
        std::vector<float> all;
        // 300 blocks x 4 voices x (3 first samples + 44 gate samples) = 56400 floats are reserved
        // before the counter starts, so the pushes below never reallocate.
        all.reserve(300 * 4 * (3 + kBlock));
        test::AllocationCounter guard;
        for (int32_t b = 0; b < 300; ++b)
        {
            // Periods of 5, 9, 40, 60 and 3 blocks put triggers, pitches, play pulses, hold and
            // clock edges at changing positions relative to each other.
            p.trigger.set(b % 5 == 0 ? 1.0f : 0.0f);
            p.pitch.set(static_cast<float>(b % 9) / 9.0f - 0.5f);
            play.set(b % 40 == 0 ? 1.0f : 0.0f);
            hold.set(b % 60 < 30 ? 1.0f : 0.0f);
            clock.set(b % 3 == 0 ? 1.0f : 0.0f);
            // Play at block 100, a reset every 70 blocks, a NextStep every 45 blocks alternating
            // its argument, and a keyboard disconnect at block 200.
            if (b == 100)
                p.seq.Play(1);
            if (b % 70 == 0)
                p.seq.SetReset();
            if (b % 45 == 0)
                p.seq.NextStep(b % 2);
            if (b == 200)
                p.seq.SetKeybConnecte(0);
            p.block(0.1f);
            for (int32_t v = 0; v < 4; ++v)
            {
                all.push_back(p.pitchOut[v]->signal[0]);
                all.push_back(p.velocityOut[v]->signal[0]);
                all.push_back(p.triggerOut[v]->signal[0]);
                all.insert(all.end(), p.gateOut[v]->signal, p.gateOut[v]->signal + kBlock);
            }
        }
        EXPECT_EQ(guard.count(), 0u);
        return all;
    };
    for (int32_t clockMode : {0, 1, 2})
        for (int32_t stepRecord : {0, 1})
            for (int32_t direction : {0, 1, 2})
                for (int32_t triggerPlay : {0, 1})
                {
                    // Packs the four settings into decimal digits: 2101 is clock mode 2, step
                    // record 1, direction 0, trigger play 1.
                    SCOPED_TRACE(clockMode * 1000 + stepRecord * 100 + direction * 10 + triggerPlay);
                    Poly fresh;
                    const auto expected = render(fresh, clockMode, stepRecord, direction, triggerPlay);
                    Poly used;
                    // The used unit first runs with the clock mode, step record and trigger play
                    // settings flipped, so it holds state from other modes before it is
                    // reinitialised.
                    render(used, 2 - clockMode, 1 - stepRecord, direction, 1 - triggerPlay);
                    // Re-runs Init and fetches the outputs again; the render that follows poisons
                    // them before its first block, just as for the fresh unit.
                    used.init();
                    EXPECT_TRUE(test::sameBits(render(used, clockMode, stepRecord, direction, triggerPlay),
                                               expected));
                }
}

} // namespace
} // namespace velto
