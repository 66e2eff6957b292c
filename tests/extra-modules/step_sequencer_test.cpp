// Tests of CSeqEms256: internal clock timing, starts, resets and directions, external stepping and the clock
// inputs, gates and triggers, recording, step data access and the state after Init.
#include "extra-modules/step_sequencer.h"

#include "extra-modules/unreferenced_rig.h"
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
// 44-sample blocks: a step length of P samples ends in the first block whose running sample total
// reaches P.
constexpr int32_t kBlock = 44;

// An initialised sequencer with its twelve outputs fetched: six control, three trigger and three
// gate records, each at its base index plus k.
struct Seq
{
    CSeqEms256 seq;
    stEchangeAudio* control[6] = {};
    stEchangeAudio* trigger[3] = {};
    stEchangeAudio* gate[3] = {};
    explicit Seq(float rate = kRate, int32_t n = kBlock) { init(rate, n); }
    // Reruns Init and fetches the outputs again, so the re-initialisation test can reuse the same
    // object.
    void init(float rate = kRate, int32_t n = kBlock)
    {
        seq.Init(rate, n);
        for (int32_t k = 0; k < 6; ++k)
            control[k] = seq.GetStructureEchangeSortie(CSeqEms256::kSortieControle + k);
        for (int32_t k = 0; k < 3; ++k)
        {
            trigger[k] = seq.GetStructureEchangeSortie(CSeqEms256::kSortieTrigger + k);
            gate[k] = seq.GetStructureEchangeSortie(CSeqEms256::kSortieGate + k);
        }
    }
    // Each layer has three 128-entry arrays. Gates go to index 3 x layer + 2 and are padded with
    // 0, so steps not given have no gate.
    void gates(int32_t layer, const std::vector<float>& g)
    {
        std::vector<float> data(128, 0.0f);
        std::copy(g.begin(), g.end(), data.begin());
        seq.SetData(3 * layer + 2, data.data());
    }
    // Value A goes to index 3 x layer and is padded with 0.5. With the gate test's target of 2 x
    // value - 1, a 0.5 maps to an output of 0.
    void valuesA(int32_t layer, const std::vector<float>& v)
    {
        std::vector<float> data(128, 0.5f);
        std::copy(v.begin(), v.end(), data.begin());
        seq.SetData(3 * layer, data.data());
    }
    // Blocks until the next step happens (IsTrigg(3)); returns how many blocks ran.
    int32_t blocksToNextStep(int32_t limit = 5000)
    {
        for (int32_t b = 1; b <= limit; ++b)
        {
            seq.Traitement();
            // Reading IsTrigg clears the flag, so each call counts from the previous step; the
            // method returns -1 when the limit passes with no step.
            if (seq.IsTrigg(3) != 0)
                return b;
        }
        return -1;
    }
};

TEST(CSeqEms256, InternalClockAdvancesInTheBlockWherePhaseReachesTheStepLength)
{
    Seq s;
    s.seq.SetFreqClck(2.0f, 8, 0, 0, 0.0, 120.0f); // base clock 4: P = 22050 samples
    // SetHorloge(1) starts the internal clock.
    s.seq.SetHorloge(1);
    s.seq.Traitement(); // the start plays step 0 at once
    // Flag 3 marks a step; this read also clears it.
    EXPECT_EQ(s.seq.IsTrigg(3), 1);
    EXPECT_EQ(s.seq.GetCompteur(0), 0);
    // Half a step (11025) passes in 251 blocks, the whole 22050 after 502 blocks (22088); 38 samples carry.
    EXPECT_EQ(s.blocksToNextStep(), 502);
    EXPECT_EQ(s.seq.GetCompteur(0), 1);
    EXPECT_EQ(s.blocksToNextStep(), 501); // 38 + 501 x 44 = 22082
    // Tempo sync: 2 x 120 / 60 x factor -2 = -4 / 2 gives base 2 and P = 44100.
    s.seq.SetFreqClck(0.0f, 8, 0, 1, -2.0, 120.0f);
    // A reset is followed at once by a step in the next Traitement, like a start.
    s.seq.SetReset();
    s.seq.Traitement();
    // 1002 blocks are 44088 samples, short of 44100; the 1003rd block reaches 44132.
    EXPECT_EQ(s.seq.IsTrigg(3), 1);
    // A reset clears the half-step flag: the phase runs from 0 straight to 44100 (1003 blocks).
    EXPECT_EQ(s.blocksToNextStep(), 1003);
}

TEST(CSeqEms256, AVeryFastClockStillAdvancesAtMostEverySecondBlock)
{
    Seq s;
    s.seq.SetFreqClck(1e6f, 8, 0, 0, 0.0, 120.0f); // limited to 10000: P = 8.8 samples
    s.seq.SetHorloge(1);
    // P is far below a block, yet 20 blocks give only 10 steps: a block with a step is followed by
    // at least one without.
    int32_t steps = 0;
    for (int32_t b = 0; b < 20; ++b)
    {
        s.seq.Traitement();
        steps += s.seq.IsTrigg(3);
    }
    EXPECT_EQ(steps, 10);
}

TEST(CSeqEms256, ClockRateFollowsPortThreeInSemitones)
{
    Seq s;
    Source mod(kBlock);
    // A value of 12 at amount 1 is 12 semitones on the clock rate.
    mod.set(12.0f);
    s.seq.ConnectionEntree(CSeqEms256::kPortVitesse, &mod.record, 1, 0, 0);
    s.seq.AmountConnectionEntree(1, CSeqEms256::kPortVitesse, 0, 1.0f);
    s.seq.SetFreqClck(2.0f, 8, 0, 0, 0.0, 120.0f);
    s.seq.SetHorloge(1);
    // The start plays step 0 at once. 251 blocks are 11044 samples, the first block count to reach
    // 11025.
    s.seq.Traitement();
    // Clearing the start's flag here makes the count below begin from step 0.
    s.seq.IsTrigg(3);
    // 1.0594631^12 = 2 (to 1e-7): P = 11025 samples, 251 blocks.
    EXPECT_EQ(s.blocksToNextStep(), 251);
}

TEST(CSeqEms256, ForwardsOnceStopsAfterTheLastStepAndANewStartPlaysStepZero)
{
    Seq s;
    // Three steps at the capped fastest clock, one every second block, so 12 blocks run past the
    // end.
    s.seq.SetFreqClck(1e6f, 3, 0, 0, 0.0, 120.0f);
    s.seq.SetReverse(CSeqEms256::kAvantUneFois);
    s.seq.SetHorloge(1);
    std::vector<int32_t> seen;
    for (int32_t b = 0; b < 12; ++b)
    {
        s.seq.Traitement();
        if (s.seq.IsTrigg(3) != 0)
            seen.push_back(s.seq.GetCompteur(0));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(s.seq.GetCompteur(0), 3); // parked at the step count
    // A new start from the parked index plays step 0 at once.
    s.seq.SetHorloge(1);
    s.seq.Traitement();
    EXPECT_EQ(s.seq.GetCompteur(0), 0);
}

TEST(CSeqEms256, ResetsAndStartsLandByDirectionAndClockMode)
{
    struct Case
    {
        int32_t direction;
        int32_t clockMode;
        int32_t startIndex;
        int32_t afterReset;
    };
    const Case cases[] = {
        {CSeqEms256::kAvant, 1, 5, 0},   // -1, then the advance
        {CSeqEms256::kArriere, 1, 5, 7}, // step count, then back one
        {CSeqEms256::kAvant, 2, 5, -1},  // -2, then the advance: no step yet
        {CSeqEms256::kArriere, 2, 5, 7}, // 0, then back one with wrapping
        {CSeqEms256::kAvantUneFois, 1, 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction * 10 + c.clockMode);
        Seq s;
        s.seq.SetFreqClck(2.0f, 8, c.clockMode, 0, 0.0, 120.0f);
        s.seq.SetReverse(c.direction);
        // None of the expected results depends on this index of 5: a reset lands by direction and
        // clock mode alone.
        s.seq.SetCompteur(c.startIndex);
        s.seq.SetReset();
        s.seq.Traitement();
        // In clock mode 2, a forward reset leaves the index at -1, before the first step.
        EXPECT_EQ(s.seq.GetCompteur(0), c.afterReset);
        s.seq.Traitement(); // no further step without a clock
        EXPECT_EQ(s.seq.GetCompteur(0), c.afterReset);
    }
    // Going backwards, a start replays the current step.
    Seq back;
    back.seq.SetReverse(CSeqEms256::kArriere);
    back.seq.SetCompteur(4);
    back.seq.SetHorloge(1);
    back.seq.Traitement();
    // Going backwards, a start plays the current step 4 instead of moving to 3.
    EXPECT_EQ(back.seq.GetCompteur(0), 4);
}

TEST(CSeqEms256, ExternalInputsStepStartAndStopTheSequencer)
{
    Seq s;
    Source clock(kBlock);
    Source play(kBlock);
    Source run(kBlock);
    // With clock mode 1 and the internal clock never started, only this input moves the index.
    s.seq.ConnectionEntree(CSeqEms256::kPortHorloge, &clock.record, 1, 0, 0);
    s.seq.SetFreqClck(2.0f, 4, 1, 0, 0.0, 120.0f);
    // Steps come from 0 to 1 at block 1, 0 to 0.45 at block 5 and 0 to 1 at block 7. Holding 1, or
    // falling from 1 to 0.45, steps nothing.
    const float levels[] = {0.0f, 1.0f, 1.0f, 0.45f, 0.0f, 0.45f, 0.0f, 1.0f};
    std::vector<int32_t> steps;
    for (float v : levels)
    {
        clock.set(v);
        s.seq.Traitement();
        steps.push_back(s.seq.GetCompteur(0));
    }
    // Rises from below 0.5 to above 0.4 step: 0 -> 1, 0 -> 0.45, 0 -> 1.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 1, 1, 1, 2, 2, 3}));

    // Play starts the internal clock; a low run input stops it and drops the start.
    Seq p;
    p.seq.ConnectionEntree(CSeqEms256::kPortPlay, &play.record, 2, 0, 0);
    p.seq.ConnectionEntree(CSeqEms256::kPortRun, &run.record, 3, 0, 0);
    p.seq.SetCompteur(3);
    play.set(1.0f);
    run.set(0.0f);
    // Play is high and run is low, so there is no start and the index stays at 3.
    p.seq.Traitement();
    EXPECT_EQ(p.seq.GetCompteur(0), 3);
    run.set(1.0f);
    // Run goes high while play is still high, so the start now happens and plays step 0.
    p.seq.Traitement();
    EXPECT_EQ(p.seq.GetCompteur(0), 0);
}

TEST(CSeqEms256, GatesTriggersAndHeldTargetsFollowTheGatedSteps)
{
    Seq s;
    s.seq.SetFreqClck(2.0f, 4, 1, 0, 0.0, 120.0f); // step by step; base 4: sustain 0.99 x 22050 = 21829
    s.gates(0, {1.0f, 0.0f, 1.0f, 1.0f});
    s.valuesA(0, {0.75f, 0.0f, 0.25f, 0.25f});
    s.seq.SetOutLevel(0, 1.0f, 1.0f, 0.1f);
    s.seq.SetReset();
    s.seq.Traitement(); // step 0
    // Step 0 is gated, so trigger 0 is 1 at its first sample.
    EXPECT_EQ(s.trigger[0]->signal[0], 1.0f);
    EXPECT_EQ(s.seq.IsTrigg(0), 1);
    // IsTrigg reports the flag once and clears it.
    EXPECT_EQ(s.seq.IsTrigg(0), 0);
    // The first block was all high, 44 samples, before the loop counts. 600 more blocks cover
    // 26400 samples, past the gate's end, so the total is the whole gate length.
    int32_t high = 44;
    for (int32_t b = 0; b < 600; ++b)
    {
        s.seq.Traitement();
        for (int32_t i = 0; i < kBlock; ++i)
            high += s.gate[0]->signal[i] == 1.0f ? 1 : 0;
    }
    EXPECT_EQ(high, 21829);
    const float a0 = s.control[0]->signal[0];
    EXPECT_NEAR(a0, 0.5f, 1e-6f); // target 2 x 0.75 - 1
    // NextStep(0) moves layer 0 on by one step.
    s.seq.NextStep(0);
    s.seq.Traitement(); // step 1 has no gate: the targets hold
    EXPECT_EQ(s.trigger[0]->signal[0], 0.0f);
    // Step 1 has no gate, so it neither triggers nor changes the control output.
    EXPECT_EQ(s.control[0]->signal[0], a0);

    // A gate longer than a step runs into the next gated step without a new trigger.
    s.seq.SetSustainTime(0, 1.5f);
    s.seq.NextStep(0);
    s.seq.Traitement(); // step 2
    EXPECT_EQ(s.trigger[0]->signal[0], 1.0f);
    // 511 blocks are 22484 samples, well short of 33075, so the gate from step 2 is still open
    // when step 3 comes.
    for (int32_t b = 0; b < 510; ++b)
        s.seq.Traitement();
    s.seq.NextStep(0);
    s.seq.Traitement(); // step 3, the gate still open
    // Step 3 is gated, but the open gate means no new trigger, and the gate stays high to the end
    // of the block.
    EXPECT_EQ(s.trigger[0]->signal[0], 0.0f);
    EXPECT_EQ(s.gate[0]->signal[kBlock - 1], 1.0f);
}

TEST(CSeqEms256, OutputEnableStartsAtZeroAndOnlyReInitTriggClearsIt)
{
    Seq s;
    // Layer 1 has one gated step of value 1; control[2] is read for it.
    s.gates(1, {1.0f});
    s.valuesA(1, {1.0f});
    s.seq.SetOutLevel(1, 0.5f, 1.0f, 0.1f);
    s.seq.SetFreqClck(2.0f, 8, 0, 0, 0.0, 120.0f);
    s.seq.Traitement(); // stopped, keyboard mode 0: outputs stay off
    EXPECT_EQ(s.control[2]->signal[0], 0.0f);
    s.seq.SetHorloge(1);
    for (int32_t b = 0; b < 5; ++b)
        s.seq.Traitement();
    // Five running blocks bring the output to 0.5 once the start has enabled it.
    EXPECT_NEAR(s.control[2]->signal[0], 0.5f, 1e-4f);
    // Stopping the clock keeps the output enabled.
    s.seq.SetHorloge(0);
    s.seq.Traitement();
    EXPECT_NEAR(s.control[2]->signal[0], 0.5f, 1e-4f);
    // ReInitTrigg(1) keeps the output enabled too; only ReInitTrigg(0) brings it back to 0.
    s.seq.ReInitTrigg(1);
    s.seq.Traitement();
    EXPECT_NEAR(s.control[2]->signal[0], 0.5f, 1e-4f);
    s.seq.ReInitTrigg(0);
    s.seq.Traitement();
    EXPECT_EQ(s.control[2]->signal[0], 0.0f);
}

TEST(CSeqEms256, RecordingWritesTheCurrentLayer)
{
    Seq s;
    Source rec(kBlock);
    Source a(kBlock);
    Source b(kBlock);
    a.set(0.5f);
    b.set(-1.0f);
    s.seq.ConnectionEntree(CSeqEms256::kPortRecord, &rec.record, 1, 0, 0);
    s.seq.ConnectionEntree(CSeqEms256::kPortControleA, &a.record, 2, 0, 0);
    s.seq.ConnectionEntree(CSeqEms256::kPortControleB, &b.record, 3, 0, 0);
    s.seq.AmountConnectionEntree(2, CSeqEms256::kPortControleA, 0, 1.0f);
    // Scaled inputs: A is 0.5 x 1 = 0.5 and B is -1 x 0.5 = -0.5.
    s.seq.AmountConnectionEntree(3, CSeqEms256::kPortControleB, 0, 0.5f);
    s.seq.SetLayerCourant(2);
    s.seq.SetLayerCourant(3); // no such layer: the current one stays
    s.seq.SetKeybConnecte(2); // each record block first advances, then writes
    rec.set(0.9f);
    // Two record blocks write steps 1 and 2. Step 0 is passed over because each block advances
    // before writing.
    s.seq.Traitement();
    s.seq.Traitement();
    // Layer 2's arrays are at 6, 7 and 8, that is 3 x layer + 0, 1 and 2.
    std::vector<float> va(128), vb(128), gate(128);
    s.seq.GetData(6, va.data());
    s.seq.GetData(7, vb.data());
    s.seq.GetData(8, gate.data());
    for (int32_t step : {1, 2})
    {
        // Stored values map v to (v + 1) / 2, so 0.5 becomes 0.75 and -0.5 becomes 0.25. The gate
        // stores the record level 0.9 itself.
        EXPECT_EQ(va[static_cast<size_t>(step)], 0.75f);
        EXPECT_EQ(vb[static_cast<size_t>(step)], 0.25f);
        EXPECT_EQ(gate[static_cast<size_t>(step)], 0.9f);
    }
    EXPECT_EQ(gate[0], 0.0f);
    EXPECT_EQ(s.seq.GetValeur(4), 0.75f); // layer 2 value A at the current step 2
    s.seq.SetValeur(5, 0.1f);
    EXPECT_EQ(s.seq.GetValeur(5), 0.1f);
    EXPECT_EQ(s.seq.GetValeur(6), 0.0f);
    // Erase-all puts value A back to 0.5 and clears the gates.
    s.seq.SetEraseAll(1);
    EXPECT_EQ(s.seq.GetValeur(4), 0.5f);
    s.seq.SetEraseAll(0);
    s.seq.GetData(8, gate.data());
    EXPECT_EQ(gate[1], 0.0f);
}

TEST(CSeqEms256, PortsAndOutputsOutsideTheTablesChangeNothing)
{
    Seq s;
    Source src(kBlock);
    // Port 5 returns 0, the same as an accepted connection.
    EXPECT_EQ(s.seq.ConnectionEntree(5, &src.record, 1, 0, 0), 0);
    // Indexes 3 and 16 lie outside the output ranges, so no record comes back.
    EXPECT_EQ(s.seq.GetStructureEchangeSortie(3), nullptr);
    EXPECT_EQ(s.seq.GetStructureEchangeSortie(16), nullptr);
    for (int32_t id = 0; id < 15; ++id)
        EXPECT_EQ(s.seq.ConnectionEntree(CSeqEms256::kPortReset, &src.record, id, 0, 0), 0);
    // After fifteen ids on the reset port, id 99 is refused with 1.
    EXPECT_EQ(s.seq.ConnectionEntree(CSeqEms256::kPortReset, &src.record, 99, 0, 0), 1);
    // Only flags 0 to 3 are read; out-of-range indexes give 0.
    EXPECT_EQ(s.seq.IsTrigg(4), 0);
    EXPECT_EQ(s.seq.IsTrigg(-1), 0);
    // A step count of 500 is held to 128, and -3 to 2, as GetCompteur(1) reads back.
    s.seq.SetFreqClck(2.0f, 500, 0, 0, 0.0, 120.0f);
    EXPECT_EQ(s.seq.GetCompteur(1), 128);
    s.seq.SetFreqClck(2.0f, -3, 0, 0, 0.0, 120.0f);
    EXPECT_EQ(s.seq.GetCompteur(1), 2);
    // Index 9 with two steps lands on 1.
    s.seq.SetCompteur(9);
    EXPECT_EQ(s.seq.GetCompteur(0), 1);
}

TEST(CSeqEms256, EveryModeRunsAndAReinitialisedUnitMatchesAFreshOneWithoutAllocating)
{
    auto render = [](Seq& s, int32_t clockMode, int32_t keyboard, int32_t direction)
    {
        Source rec(kBlock);
        Source clock(kBlock);
        s.seq.ConnectionEntree(CSeqEms256::kPortRecord, &rec.record, 1, 0, 0);
        s.seq.ConnectionEntree(CSeqEms256::kPortHorloge, &clock.record, 2, 0, 0);
        // A clock rate of 300 with five steps keeps steps coming quickly. Records fall every
        // seventh block, clock pulses every third, resets every 50 and NextStep every 31,
        // alternating layers 0 and 1.
        s.seq.SetFreqClck(300.0f, 5, clockMode, 0, 0.0, 120.0f);
        s.seq.SetKeybConnecte(keyboard);
        s.seq.SetReverse(direction);
        s.seq.SetSustainTime(1, 0.3f);
        s.gates(0, {1, 0, 1, 1, 0});
        s.gates(1, {1, 1, 1, 1, 1});
        s.seq.SetHorloge(1);
        std::vector<float> all;
        // Each block appends six control values, three trigger values and three gate blocks of 44
        // samples, 9 + 3 x 44 entries, all reserved before the counter starts.
        all.reserve(200 * (9 + 3 * kBlock));
        test::AllocationCounter guard;
        for (int32_t b = 0; b < 200; ++b)
        {
            rec.set(b % 7 == 0 ? 1.0f : 0.0f);
            clock.set(b % 3 == 0 ? 1.0f : 0.0f);
            if (b % 50 == 0)
                s.seq.SetReset();
            if (b % 31 == 0)
                s.seq.NextStep(b % 2);
            for (auto* g : s.gate)
                test::poison(g->signal, kBlock);
            s.seq.Traitement();
            for (auto* c : s.control)
                all.push_back(c->signal[0]);
            for (auto* t : s.trigger)
                all.push_back(t->signal[0]);
            for (auto* g : s.gate)
                all.insert(all.end(), g->signal, g->signal + kBlock);
        }
        EXPECT_EQ(guard.count(), 0u);
        return all;
    };
    // 3 x 3 x 3 = 27 combinations of clock mode, keyboard mode and direction.
    for (int32_t clockMode : {0, 1, 2})
        for (int32_t keyboard : {0, 1, 2})
            for (int32_t direction : {0, 1, 2})
            {
                SCOPED_TRACE(clockMode * 100 + keyboard * 10 + direction);
                Seq fresh;
                const auto expected = render(fresh, clockMode, keyboard, direction);
                Seq used;
                // The used unit first runs the mirrored clock mode and direction, so its state
                // differs from the fresh unit's before init.
                render(used, 2 - clockMode, keyboard, 2 - direction);
                // init() alone must bring the unit back, since the next render is compared bit for
                // bit with the fresh one.
                used.init();
                EXPECT_TRUE(test::sameBits(render(used, clockMode, keyboard, direction), expected));
            }
}

} // namespace
} // namespace velto
