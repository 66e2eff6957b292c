// Tests of COscFM: silence without programming, the phase-modulation law against its closed form, a fixed
// operator worked by hand at a low rate, frequency limits, envelopes, key scaling and its curve, the amount
// tables and the matrix, the operator low-pass, patching rules, restart state and real-time safety.
#include "extra-modules/osc_fm.h"
#include "dsp/constants.h"

#include "extra-modules/param_table.h"

#include "dormant_osc_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace velto
{
namespace
{

using oscrig::PatchSource;

// Default sample rate for the rig and for the closed-form expectations. At 44100 Hz a 441 Hz
// carrier has exactly 100 samples per period.
constexpr float kRate = 44100.0f;

/// An initialised FM oscillator with both outputs in use and no drift.
struct Fm
{
    // Declared before the oscillator so the static tables already exist when the constructor body
    // hands the sine table to Init.
    CTablesStatiques tables;
    COscFM fm;
    // Fetched once in the constructor and read after each block. The release test re-fetches out1
    // after giving both outputs back.
    stEchangeAudio* out1 = nullptr;
    stEchangeAudio* out2 = nullptr;
    // Init returns 0 on success; the last test shows it returns 1 for a null sine table. Asking
    // for both outputs registers two users, which the release test then removes one by one.
    explicit Fm(float rate = kRate)
    {
        EXPECT_EQ(fm.Init(rate, 0, tables.GetPtrTable(kTableSinus)), 0);
        out1 = fm.GetStructureEchangeSortie(COscFM::kSortie1);
        out2 = fm.GetStructureEchangeSortie(COscFM::kSortie2);
        // A drift depth of 0 keeps every frequency fixed from sample to sample. The closed-form
        // and bit-for-bit comparisons below rely on this.
        fm.DeTuneFreq(0.0f, 0.01f);
    }
    /// Operator `op` sounding at its ratio of the bank frequency into row 1, at full level regardless of its
    /// envelope.
    void carrier(int32_t op, float ratio = 1.0f)
    {
        // Detune is set explicitly because an operator that never received a detune has frequency
        // 0 (see OperatorWithoutDetuneKeepsItsPhase). Row 8 goes to output 1 and row 9 to output
        // 2, as the fixed-operator test shows.
        fm.DetuneOperator(op, 0.0f);
        fm.RatioOperator(op, ratio);
        fm.LevelOperator(op, 8, 1.0f);
    }
    // Runs one block and returns a copy of output 1 only. Tests that need output 2 read it through
    // out2 after calling this.
    std::vector<float> frame()
    {
        fm.Traitement();
        return oscrig::frameOf(out1);
    }
};

// Activation alone must not mark any context active. Both outputs stay exactly zero for three
// consecutive blocks.
TEST(COscFM, StaysSilentWithoutProgramming)
{
    Fm f;
    f.fm.Actif(1);
    for (int k = 0; k < kFmContextes; ++k)
        EXPECT_EQ(f.fm.context(k)->actif, 0);
    for (int n = 0; n < 3; ++n)
    {
        EXPECT_EQ(f.frame(), std::vector<float>(kFrameLength, 0.0f));
        EXPECT_EQ(oscrig::frameOf(f.out2), std::vector<float>(kFrameLength, 0.0f));
    }
}

// With wc = 2π·441/44100 ≈ 0.06283 rad per sample, the carrier's phase at sample n is wc·(n+1),
// because the phase advances before each read. The modulator term uses n because the carrier reads
// the modulator's previous output.
TEST(COscFM, ModulatorShiftsTheCarrierPhaseByItsIndexInRadians)
{
    // Carrier 0 at 441 Hz, modulator 1 at 2 x 441 Hz into it with index 3.47 (amount 0.5 of the FM table).
    // The carrier reads the modulator's previous sample: out[n] = sin(wc (n + 1) + I sin(wm n)).
    Fm f;
    f.fm.SetFrequence(441.0f, 0);
    f.carrier(0);
    f.fm.DetuneOperator(1, 0.0f);
    f.fm.RatioOperator(1, 2.0f);
    // Source 1 into row 0 (operator 0's modulation input) at amount 0.5. According to the test's
    // comment, this maps through the FM amount table to an index of 3.47 radians.
    f.fm.LevelOperator(1, 0, 0.5f);
    f.fm.Actif(1);
    const double wc = kTwoPi * 441.0 / static_cast<double>(kRate);
    // The float literal is widened to double, so the expected index carries the same
    // single-precision value as 3.47f.
    const double index = 3.47f;
    for (int frame = 0; frame < 5; ++frame)
    {
        const std::vector<float> out = f.frame();
        for (int32_t i = 0; i < kFrameLength; ++i)
        {
            // n counts samples from the very first block, so phase continuity across all five
            // block boundaries is checked, not just within one block.
            const double n = frame * kFrameLength + i;
            const double expected = std::sin(wc * (n + 1.0) + index * std::sin(2.0 * wc * n));
            ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 2e-4) << n;
        }
    }
}

// At a 1000 Hz rate, 250 Hz is a quarter cycle per sample. Because the phase advances before each
// read, the outputs are 0.5·sin(π/2) = 0.5, then 0.5·sin(π) = 0, then −0.5, then 0, repeating
// every four samples.
TEST(COscFM, FixedOperatorAtAQuarterOfTheRateStepsThroughTheSineByHand)
{
    // 1000 Hz, fixed 250 Hz: a quarter period per sample, the phase advancing before each read.
    Fm f(1000.0f);
    f.fm.DetuneOperator(0, 0.0f);
    // Switches operator 0 from following a ratio of the bank frequency to the fixed frequency
    // given on the next line.
    f.fm.ModeFreqFixedOperator(0, 1);
    f.fm.FreqFixedOperator(0, 250.0f);
    f.fm.LevelOperator(0, 9, 0.5f); // row 2 at half level
    f.fm.Actif(1);
    f.fm.Traitement();
    const float expected[4] = {0.5f, 0.0f, -0.5f, 0.0f};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_NEAR(f.out2->signal[i], expected[i % 4], 1e-9) << i;
    // Only row 9 was given a level, so output 1 must stay silent.
    EXPECT_EQ(f.out1->signal[0], 0.0f);
}

// Without any DetuneOperator call the operator's phase never moves. Even at full level on row 8 it
// outputs sin(0) = 0 for the whole block. Once a detune of 0 is set, the phase advances and
// samples 10 and 20 differ.
TEST(COscFM, OperatorWithoutDetuneKeepsItsPhase)
{
    Fm f;
    f.fm.RatioOperator(0, 1.0f);
    f.fm.LevelOperator(0, 8, 1.0f);
    f.fm.Actif(1);
    const std::vector<float> still = f.frame();
    EXPECT_EQ(still, std::vector<float>(kFrameLength, 0.0f)); // sin(0), frequency 0
    f.fm.DetuneOperator(0, 0.0f);
    const std::vector<float> moving = f.frame();
    EXPECT_NE(moving[10], moving[20]);
}

// A 10 kHz request for bank 0 is held at 8372 Hz, while 5000 Hz on bank 1 is kept. Operator 4 at
// ratio 3 sits at 15 kHz, above the operator limit, so it outputs nothing. Operator 5 is muted, so
// the first block is silent. Unmuting operator 5 alone brings sound back.
TEST(COscFM, FrequenciesAreHeldWithinTheirLimits)
{
    Fm f;
    f.fm.SetFrequence(10000.0f, 0);
    f.fm.SetFrequence(5000.0f, 1);
    f.carrier(4, 3.0f); // 15 kHz: above the operator limit, so silent
    f.carrier(5, 1.0f);
    f.fm.MuteOperator(5, 1);
    f.fm.Actif(1);
    EXPECT_EQ(f.fm.workingBankFrequency(0), 8372.0f);
    EXPECT_EQ(f.fm.workingBankFrequency(1), 5000.0f);
    EXPECT_EQ(f.frame(), std::vector<float>(kFrameLength, 0.0f));
    f.fm.MuteOperator(5, 0);
    EXPECT_NE(f.frame()[3], 0.0f);
}

// The stored cell is note − 21, e.g. 126 → 105 and 60 → 39. Notes 20 and 127 are rejected and
// leave the previous cell, here the default 39, unchanged.
TEST(COscFM, KeyScaleNoteAcceptsOnlyNotesTwentyOneToOneHundredTwentySix)
{
    Fm f;
    EXPECT_EQ(f.fm.keyScaleNote(), 39);
    struct Row
    {
        int32_t note;
        int32_t cell;
    };
    const Row rows[] = {{20, 39}, {127, 39}, {21, 0}, {126, 105}, {60, 39}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        f.fm.SetKeyScaleNumMidi(row.note);
        EXPECT_EQ(f.fm.keyScaleNote(), row.cell) << row.note;
    }
}

// Giving back both outputs turns the module off and clears the row levels and detune of context 0.
// The active flag survives, so re-taking output 1 and reprogramming is enough to hear sound on the
// second block.
TEST(COscFM, ReleasingTheLastUserWipesProgrammingButKeepsTheActiveFlag)
{
    Fm f;
    f.carrier(0);
    f.fm.Actif(1);
    f.frame();
    f.fm.LibereStructureEchangeSortie(COscFM::kSortie1);
    f.fm.LibereStructureEchangeSortie(COscFM::kSortie2);
    EXPECT_EQ(f.fm.OnOff(), 0);
    EXPECT_EQ(f.fm.context(0)->niveauLigne[0], 0.0f);
    EXPECT_EQ(f.fm.context(0)->detune, 0.0);
    // Still active: once used and programmed again it sounds without a new activation.
    f.out1 = f.fm.GetStructureEchangeSortie(COscFM::kSortie1);
    f.carrier(0);
    f.frame();
    EXPECT_NE(f.frame()[5], 0.0f);
}

// The gate port accepts 15 connections and refuses the 16th with a return of 1. If the −100 veto
// had been added, the gate sum would be negative. Instead the fifteen 0.1 sources sum to 1.5,
// which opens the envelope. A sustain time of 0 then holds it near full.
TEST(COscFM, FullPortRefusesTheSixteenthConnectionAndKeepsTheFirstFifteen)
{
    Fm f;
    f.carrier(0);
    f.fm.AmountEnvOperator(0, 1.0f, 0); // level follows the envelope, which the gate starts
    f.fm.SustainTimeOperator(0, 0.0f);
    f.fm.Actif(1);
    std::vector<std::unique_ptr<PatchSource>> sources;
    for (int32_t k = 0; k < 15; ++k)
    {
        sources.push_back(std::make_unique<PatchSource>(0.1f, kCadenceTrame));
        EXPECT_EQ(f.fm.ConnectionEntree(COscFM::kPortGate, &sources.back()->record, k, 0, 0), 0);
    }
    // Given a different id (99) from the accepted ones, so the refusal comes from the port being
    // full rather than from a repeated id.
    PatchSource veto(-100.0f, kCadenceTrame);
    EXPECT_EQ(f.fm.ConnectionEntree(COscFM::kPortGate, &veto.record, 99, 0, 0), 1);
    for (int n = 0; n < 20; ++n)
        f.frame();
    EXPECT_GT(f.fm.context(0)->sortieEnv, 0.99); // the gate sum is 1.5: on
}

// With the default 1 ms sustain time, the envelope settles at 0 in the sustain state. With a
// sustain time of 0, it holds at 1. In neither case is a frame end ever found in the decay state.
TEST(COscFM, EnvelopeDefaultsRiseToFullAndFallAwayUnlessTheSustainTimeIsZero)
{
    struct Row
    {
        float sustainTime; // < 0: left at its default of 1 ms
        double settled;
    };
    // The row with −1 skips the setter, so the operator keeps its default sustain time.
    const Row rows[] = {{-1.0f, 0.0}, {0.0f, 1.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        Fm f;
        f.carrier(0);
        if (row.sustainTime >= 0.0f)
            f.fm.SustainTimeOperator(0, row.sustainTime);
        PatchSource gate(1.0f, kCadenceTrame);
        f.fm.ConnectionEntree(COscFM::kPortGate, &gate.record, 1, 0, 0);
        f.fm.Actif(1);
        double peak = 0.0;
        bool skippedDecay = true;
        for (int n = 0; n < 100; ++n)
        {
            f.frame();
            const stContextOp* ctx = f.fm.context(0);
            peak = std::max(peak, ctx->sortieEnv);
            // Stays true only if the decay state is never seen at the end of any of the 100
            // blocks.
            skippedDecay = skippedDecay && ctx->etat != COscFM::kEtatDecay;
        }
        // Leaving the attack needs an output of 1.0; the fall after it is too quick to catch at frame ends.
        if (row.sustainTime == 0.0f)
        {
            EXPECT_GT(peak, 0.99);
        }
        EXPECT_TRUE(skippedDecay);
        EXPECT_EQ(f.fm.context(0)->etat, COscFM::kEtatSustain);
        EXPECT_NEAR(f.fm.context(0)->sortieEnv, row.settled, 1e-6) << row.sustainTime;
    }
}

// Sustain is 0.3 with the end level (InitLev) at 0.8. Releasing the gate therefore has to rise:
// the direction becomes +1, and after 200 blocks the envelope is finished at exactly 0.8f widened
// to double.
TEST(COscFM, ReleaseTowardAHigherEndLevelRisesAndFinishesThere)
{
    Fm f;
    f.carrier(0);
    f.fm.SustainOperator(0, 0.3f);
    f.fm.SustainTimeOperator(0, 0.0f);
    f.fm.InitLevOperator(0, 0.8f);
    PatchSource gate(1.0f, kCadenceTrame);
    f.fm.ConnectionEntree(COscFM::kPortGate, &gate.record, 1, 0, 0);
    f.fm.Actif(1);
    for (int n = 0; n < 200; ++n)
        f.frame();
    EXPECT_NEAR(f.fm.context(0)->sortieEnv, 0.3, 1e-3);
    gate.set(0.0f);
    f.frame();
    EXPECT_EQ(f.fm.context(0)->directionRelease, 1);
    for (int n = 0; n < 200; ++n)
        f.frame();
    EXPECT_EQ(f.fm.context(0)->etat, COscFM::kEtatFini);
    EXPECT_EQ(f.fm.context(0)->sortieEnv, static_cast<double>(0.8f));
}

TEST(COscFM, EnvelopeTimesKeepTheirMinimums)
{
    Fm f;
    f.fm.AttackOperator(2, 0.0f);
    f.fm.DecayOperator(2, 0.1f);
    f.fm.ReleaseOperator(2, -5.0f);
    f.fm.SustainTimeOperator(2, 0.05f);
    const stContextOp* ctx = f.fm.context(2);
    EXPECT_EQ(ctx->attackTime, 0.1f);
    EXPECT_EQ(ctx->decayTime, 0.2f);
    EXPECT_EQ(ctx->releaseTime, 0.2f);
    EXPECT_EQ(ctx->sustainTime, 0.1f);
    f.fm.SustainTimeOperator(2, 0.0f);
    EXPECT_EQ(ctx->sustainTime, 0.0f);
}

// At 1000 Hz a 10 ms delay is 10 samples; after switching to 2000 Hz it becomes 20. The attack
// coefficient becomes 1 − exp(−1/(2·4)) = 1 − exp(−0.125) ≈ 0.1175, because 4 ms spans 8 samples.
// The sustain level returns to 1.0 even though 0.4 had been set.
TEST(COscFM, NewSampleRateRecomputesDelaysAndCoefficientsAndRestoresFullSustain)
{
    Fm f(1000.0f);
    f.fm.DelayOperator(1, 10.0f);
    f.fm.AttackOperator(1, 4.0f);
    f.fm.SustainOperator(1, 0.4f);
    EXPECT_EQ(f.fm.context(1)->delayEch, 10);
    f.fm.ChgtFreq(2000.0f);
    const stContextOp* ctx = f.fm.context(1);
    EXPECT_EQ(ctx->delayEch, 20);
    EXPECT_FLOAT_EQ(ctx->coeffAttaque, static_cast<float>(1.0 - std::exp(-1.0 / (2.0 * 4.0))));
    EXPECT_EQ(ctx->sustainLevel, 1.0f);
}

// All key-scale values at −1 drive the factor to zero. The check waits 200 blocks because the
// factor is only expected to reach silence once settled. Turning scaling off resets every cell to
// 1.0 and gives a factor of exactly 1 after one block.
TEST(COscFM, KeyScalingOfMinusOneSilencesOnceSettledAndOffRestoresUnity)
{
    Fm f;
    f.carrier(0);
    std::array<float, kFmKeyScaleValues> values{};
    values.fill(-1.0f);
    f.fm.KeybScaleOperator(0, kFmKeyScaleValues, values.data(), 1);
    f.fm.Actif(1);
    for (int n = 0; n < 200; ++n)
        f.frame();
    float peak = 0.0f;
    for (float v : f.frame())
        peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1e-6f);

    // A null table with count 0 and flag 0 switches scaling off. The getter still reports
    // kFmKeyScaleValues cells.
    f.fm.KeybScaleOperator(0, 0, nullptr, 0);
    EXPECT_EQ(f.fm.context(0)->keyScaleOn, 0);
    int32_t count = 0;
    const float* cells = f.fm.GetKeybScaleOperator(0, &count);
    EXPECT_EQ(count, kFmKeyScaleValues);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(cells[i], 1.0f);
    f.frame();
    EXPECT_EQ(f.fm.context(0)->keyScaleValeur, 1.0f);
}

TEST(COscFM, KeyScaleCurveIsFlatStraightOrBentTowardTheHigherEnd)
{
    std::array<float, kFmKeyScaleCells> cells{};
    // Equal end levels 0.4 and a breakpoint level of 0.4 give a flat curve of 0.4, even with
    // nonzero bend arguments.
    COscFM::CalculDroitesArc(0.4f, 0.4f, 0.2f, 0.4f, 0.5f, -0.5f, cells.data());
    for (float c : cells)
        EXPECT_FLOAT_EQ(c, 0.4f);

    // No bend: two straight lines meeting at (B, M) = (0, -1), from 1 at the left end and 0.5 at the right.
    COscFM::CalculDroitesArc(1.0f, 0.5f, 0.0f, -1.0f, 0.0f, 0.0f, cells.data());
    for (int32_t k = 0; k < kFmKeyScaleCells; ++k)
    {
        const double x = k * 0.018518519 - 1.0;
        const double line = x <= 0.0 ? 1.0 + (-2.0) * (x + 1.0) : -1.0 + 1.5 * x;
        EXPECT_NEAR(cells[static_cast<size_t>(k)], line, 0.03) << k; // the halves switch near the breakpoint
    }

    // A positive bend lifts the left half above its chord toward the higher end level.
    COscFM::CalculDroitesArc(1.0f, -1.0f, 0.0f, -1.0f, 0.6f, 0.0f, cells.data());
    int32_t above = 0;
    for (int32_t k = 5; k < 50; ++k)
    {
        const double x = k * 0.018518519 - 1.0;
        above += cells[static_cast<size_t>(k)] > 1.0 - 2.0 * (x + 1.0) ? 1 : 0;
        EXPECT_LE(cells[static_cast<size_t>(k)], 1.0f + 1e-6f);
    }
    EXPECT_EQ(above, 45);
}

TEST(COscFM, AmountTablesMapTheirPrintedValues)
{
    // Each table has 11 entries at steps of 0.1. An input of 0.45 lies midway between the entries
    // at 0.4 and 0.5, so linear interpolation gives (0.25 + 1.0)/2 = 0.625. An input of 1.2 is
    // past the end and gives the last FM value, 14; −0.2 gives the first self-FM value, 0.
    EXPECT_EQ(ParamVersTable(0.5f, COscFM::sTableAmountRate, 11), 1.0f);
    EXPECT_EQ(ParamVersTable(1.2f, COscFM::sTableAmountFM, 11), 14.0f);
    EXPECT_EQ(ParamVersTable(-0.2f, COscFM::sTableAmountSelfFM, 11), 0.0f);
    EXPECT_NEAR(ParamVersTable(0.45f, COscFM::sTableAmountRate, 11), 0.625f, 1e-6f); // between 0.25 and 1.0
    for (float x : {0.05f, 0.33f, 0.5f, 0.71f, 0.99f})
        EXPECT_NEAR(TableVersParam(ParamVersTable(x, COscFM::sTableAmountFM, 11), COscFM::sTableAmountFM, 11),
                    x, 1e-5f);
    // Must agree with the rate table at the same input, 0.5 → 1.0.
    EXPECT_EQ(COscFM::AmountVersAmountRate(0.5f), 1.0f);
}

// A source equal to its target uses the self-feedback table (full amount → 10). Another source
// uses the FM table (full amount → 14). Both the source and target contexts become active, and
// unrelated ones do not.
TEST(COscFM, LevelOperatorFillsTheMatrixAndTheActivity)
{
    Fm f;
    f.fm.LevelOperator(3, 3, 1.0f); // self-feedback table
    f.fm.LevelOperator(9, 3, 1.0f); // external source 9 into operator 3
    EXPECT_EQ(f.fm.context(3)->matrice[3], 10.0f);
    EXPECT_EQ(f.fm.context(3)->matrice[9], 14.0f);
    EXPECT_EQ(f.fm.context(3)->actif, 1);
    EXPECT_EQ(f.fm.context(9)->actif, 1);
    EXPECT_EQ(f.fm.context(2)->actif, 0);
    // Sources outside the twelve contexts address nothing; rows past 9 store nothing.
    f.fm.LevelOperator(12, 0, 1.0f);
    f.fm.LevelOperator(-1, 0, 1.0f);
    f.fm.LevelOperator(2, 10, 1.0f);
    EXPECT_EQ(f.fm.context(0)->actif, 0);
    EXPECT_EQ(f.fm.context(2)->actif, 0);
    // Zeroing both entries into operator 3 deactivates it and clears its last output.
    f.fm.LevelOperator(3, 3, 0.0f);
    f.fm.LevelOperator(9, 3, 0.0f);
    EXPECT_EQ(f.fm.context(3)->actif, 0);
    EXPECT_EQ(f.fm.context(3)->derniereSortie, 0.0);
}

TEST(COscFM, OperatorLowPassHasUnityGainAtDcAndStaysFiniteAtItsLimits)
{
    struct Row
    {
        float ratio;
        float q;
    };
    const Row rows[] = {{2.0f, 0.707f}, {0.0f, 0.707f}, {2.0f, 0.0f}, {1000.0f, 5.0f}, {-3.0f, 0.707f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        Fm f;
        f.carrier(0);
        f.fm.ResOperator(0, row.q);
        f.fm.CutoffRatioOperator(0, row.ratio, 1);
        const stContextOp* ctx = f.fm.context(0);
        // DC gain of the biquad: the numerator taps over 1 + a1 + a2. For any positive cutoff
        // ratio it must be 1.
        const double dc = (ctx->b0 + ctx->b1 + ctx->b2) / (1.0 + ctx->a1 + ctx->a2);
        EXPECT_TRUE(std::isfinite(ctx->a1) && std::isfinite(ctx->a2) && std::isfinite(ctx->b0)) << row.ratio;
        // Ratios 0 and −3 are only required to give finite coefficients, not unity gain.
        if (row.ratio > 0.0f)
        {
            EXPECT_NEAR(dc, 1.0, 1e-6) << row.ratio;
        }
    }
}

// Connections are made once, before programming, and are not repeated after Restart. Only the
// program is applied again.
TEST(COscFM, RestartThenRenderEqualsAFreshOscillatorBitForBit)
{
    PatchSource gate(1.0f, kCadenceTrame);
    PatchSource pitch(0.5f);
    auto program = [&](Fm& f)
    {
        f.fm.SetFrequence(300.0f, 0);
        f.fm.SetFrequence(450.0f, 1);
        f.carrier(0);
        f.carrier(5, 0.5f);
        f.fm.DetuneOperator(1, 0.1f);
        f.fm.LevelOperator(1, 0, 0.3f);
        f.fm.LevelOperator(5, 5, 0.4f);
        f.fm.AmountEnvOperator(0, 1.0f, 0);
        f.fm.CutoffRatioOperator(0, 3.0f, 1);
        f.fm.Actif(1);
    };
    Fm fresh;
    Fm used;
    for (Fm* f : {&fresh, &used})
    {
        f->fm.ConnectionEntree(COscFM::kPortGate, &gate.record, 1, 0, 0);
        f->fm.ConnectionEntree(COscFM::kPortPitch, &pitch.record, 2, 0, 0);
        f->fm.AmountConnectionEntree(2, COscFM::kPortPitch, 0, 2.0f);
    }
    program(fresh);
    program(used);
    for (int n = 0; n < 7; ++n)
        used.fm.Traitement();
    // Restart clears the programming, so the same program must be applied again before the
    // comparison.
    used.fm.Restart(); // forgets all programming
    program(used);
    for (int n = 0; n < 5; ++n)
    {
        fresh.fm.Traitement();
        // Both outputs are poisoned before each render, so stale samples from the earlier blocks
        // cannot pass as matching bits.
        oscrig::poison(used.out1);
        oscrig::poison(used.out2);
        used.fm.Traitement();
        EXPECT_TRUE(oscrig::sameBits(oscrig::frameOf(used.out1), oscrig::frameOf(fresh.out1))) << n;
        EXPECT_TRUE(oscrig::sameBits(oscrig::frameOf(used.out2), oscrig::frameOf(fresh.out2))) << n;
    }
}

// Every setter is driven with per-operator values, and 60 blocks are run with a toggling gate.
// Both outputs must stay finite, and Traitement must not allocate.
TEST(COscFM, EveryOperatorSettingRunsFiniteAndWithoutAllocating)
{
    Fm f;
    f.fm.DeTuneFreq(0.5f, 0.01f); // with drift: the filters are redesigned every sample
    f.fm.DeTuneBank(0.3f);
    f.fm.SetFrequence(200.0f, 0);
    f.fm.SetFrequence(3000.0f, 1);
    PatchSource pitch(0.0f);
    PatchSource blockPitch(0.2f, kCadenceTrame);
    PatchSource velocity(0.8f, kCadenceTrame);
    PatchSource wheel(0.3f);
    PatchSource key(0.5f, kCadenceTrame);
    PatchSource control(-0.4f);
    PatchSource audio(0.0f);
    PatchSource gate(1.0f, kCadenceTrame);
    PatchSource retrigger(0.0f, kCadenceTrame);
    struct Patch
    {
        int32_t port;
        PatchSource* source;
        float amount;
    };
    // Ports 3 and 6 are addressed by number. Gate and retrigger get amount 0.
    const Patch patches[] = {{COscFM::kPortPitch, &pitch, 1.0f},
                             {COscFM::kPortPitch, &blockPitch, 3.0f},
                             {3, &audio, 0.7f},
                             {6, &audio, 0.2f},
                             {COscFM::kPortVelo, &velocity, 1.0f},
                             {COscFM::kPortWheel, &wheel, 1.0f},
                             {COscFM::kPortKey, &key, 1.0f},
                             {COscFM::kPortExtCtrl0, &control, 1.0f},
                             {COscFM::kPortExtCtrl1, &control, -1.0f},
                             {COscFM::kPortGate, &gate, 0.0f},
                             {COscFM::kPortRetrigger, &retrigger, 0.0f}};
    int32_t id = 1;
    for (const Patch& patch : patches)
    {
        ASSERT_EQ(f.fm.ConnectionEntree(patch.port, &patch.source->record, id, 0, 0), 0);
        f.fm.AmountConnectionEntree(id++, patch.port, 0, patch.amount);
    }
    std::array<float, kFmKeyScaleValues> scale{};
    for (size_t i = 0; i < scale.size(); ++i)
        scale[i] = static_cast<float>(i) / 18.0f - 1.0f;
    for (int32_t op = 0; op < kFmContextes; ++op)
    {
        const float s = static_cast<float>(op) / 11.0f;
        f.fm.DetuneOperator(op, s - 0.5f);
        f.fm.RatioOperator(op, 0.5f + 3.0f * s);
        f.fm.OffsetOperator(op, 40.0f * s);
        f.fm.FreqFixedOperator(op, 100.0f + 9000.0f * s);
        f.fm.ModeFreqFixedOperator(op, op % 3 == 0 ? 1 : 0);
        f.fm.ModVeloOperator(op, s);
        f.fm.ModWheelOperator(op, -s);
        f.fm.ModKeybOperator(op, s * 2.0f - 1.0f);
        f.fm.ModExtOperator(op, op % 2, s);
        for (int32_t which = 0; which < 3; ++which)
            f.fm.AmountEnvOperator(op, (op % 2 == 0 ? 1.0f : -1.0f) * s, which);
        f.fm.KeybSyncOperator(op, op % 2);
        f.fm.CutoffRatioOperator(op, 0.5f + 4.0f * s, op % 2);
        f.fm.ResOperator(op, 0.5f + 8.0f * s);
        f.fm.DelayOperator(op, 3.0f * s);
        f.fm.AttackOperator(op, 5.0f * s);
        f.fm.DecayOperator(op, 50.0f * s);
        f.fm.SustainOperator(op, s);
        f.fm.SustainTimeOperator(op, op % 4 == 0 ? 0.0f : 30.0f);
        f.fm.ReleaseOperator(op, 20.0f * s);
        f.fm.InitLevOperator(op, 0.1f * s);
        if (op % 2 == 0)
            f.fm.KeybScaleOperator(op, kFmKeyScaleValues, scale.data(), 1);
        else
            f.fm.OldKeybScaleOperator(op, 1.0f, -0.5f, 0.3f, 0.2f, 0.5f, -0.7f, 1);
        for (int32_t to = 0; to < kFmOperateurs; ++to)
            f.fm.LevelOperator(op, to, static_cast<float>((op + to) % 5) / 4.0f);
        // Output rows 8 and 9 are written only for operators below kFmOperateurs.
        if (op < kFmOperateurs)
        {
            f.fm.LevelOperator(op, 8, 0.3f);
            f.fm.LevelOperator(op, 9, -0.2f);
        }
        // Operator 7 is muted to run the muted path alongside the others.
        f.fm.MuteOperator(op, op == 7 ? 1 : 0);
    }
    f.fm.SetKeyScaleNumMidi(72);
    f.fm.Actif(1);
    // Only allocations made during Traitement are counted; setup is free to allocate.
    size_t allocations = 0;
    for (int n = 0; n < 60; ++n)
    {
        for (int32_t i = 0; i < kFrameLength; ++i)
        {
            pitch.buffer[static_cast<size_t>(i)] = std::sin(0.1f * static_cast<float>(n * kFrameLength + i));
            audio.buffer[static_cast<size_t>(i)] = std::sin(0.37f * static_cast<float>(n * kFrameLength + i));
        }
        // The gate is on for 14 of every 20 blocks, and retrigger fires on every ninth block.
        gate.set(n % 20 < 14 ? 1.0f : 0.0f);
        retrigger.set(n % 9 == 0 ? 1.0f : 0.0f);
        {
            test::AllocationCounter guard;
            f.fm.Traitement();
            allocations += guard.count();
        }
        ASSERT_TRUE(oscrig::allFinite(oscrig::frameOf(f.out1))) << n;
        ASSERT_TRUE(oscrig::allFinite(oscrig::frameOf(f.out2))) << n;
    }
    EXPECT_EQ(allocations, 0u);
}

// The rows fit 1 − a + a·c for positive a and 1 + a·c for negative a. For example, (0.5, 0) gives
// 0.5, (1, 0.25) gives 0.25 and (−0.5, 1) gives 0.5. An amount of 0 gives 1 whatever the control.
TEST(COscFM, LevelFactorFollowsTheSignOfItsAmount)
{
    struct Row
    {
        double amount, control, factor;
    };
    const Row rows[] = {{0.0, 0.3, 1.0},   {0.5, 0.0, 0.5},  {0.5, 1.0, 1.0},
                        {1.0, 0.25, 0.25}, {-0.5, 1.0, 0.5}, {-0.5, 0.0, 1.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        EXPECT_DOUBLE_EQ(COscFM::facteurModulation(row.amount, row.control), row.factor)
            << row.amount << " " << row.control;
    }
}

// Pitch 1.0 at amount 12 is twelve semitones, an octave above the default 261 Hz. DeTuneBank(2.0)
// moves bank 0 up one semitone and bank 1 down one.
TEST(COscFM, BankDetunePitchInputAndRatioPrecisionShapeTheFrequencies)
{
    Fm f;
    PatchSource pitch(1.0f, kCadenceTrame);
    f.fm.ConnectionEntree(COscFM::kPortPitch, &pitch.record, 3, 0, 0);
    f.fm.AmountConnectionEntree(3, COscFM::kPortPitch, 0, 12.0f);
    f.fm.DeTuneBank(2.0f); // one semitone up on bank 0, down on bank 1
    f.fm.RatioOperator(0, 1.2345678f);
    f.fm.Actif(1);
    const double octave = std::pow(1.0594631f, 12.0f);
    EXPECT_NEAR(f.fm.workingBankFrequency(0), 261.0 * octave * 1.0594631, 1e-3);
    EXPECT_NEAR(f.fm.workingBankFrequency(1), 261.0 * octave / 1.0594631, 1e-3);
    // The ratio keeps five decimals by truncation: 1.2345678 is stored as 1.23456, not rounded to
    // 1.23457.
    EXPECT_DOUBLE_EQ(f.fm.context(0)->ratio, 1.23456);
}

TEST(COscFM, ExternalSourceShiftsTheCarrierPhaseThroughTheMatrix)
{
    // A constant 0.5 on port 3 reaches operator 0 through external source 8 with index 3.47.
    Fm f;
    f.fm.SetFrequence(441.0f, 0);
    f.carrier(0);
    // Source 8, the first external source, into operator 0 at amount 0.5 gives index 3.47. A
    // constant input of 0.5 then adds a phase offset of 3.47 × 0.5 = 1.735 rad.
    f.fm.LevelOperator(8, 0, 0.5f);
    PatchSource audio(0.5f);
    f.fm.ConnectionEntree(COscFM::kPortExterne0, &audio.record, 7, 0, 0);
    f.fm.AmountConnectionEntree(7, COscFM::kPortExterne0, 0, 1.0f);
    f.fm.Actif(1);
    const double wc = kTwoPi * 441.0 / static_cast<double>(kRate);
    const std::vector<float> out = f.frame();
    for (int32_t i = 0; i < kFrameLength; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], std::sin(wc * (i + 1.0) + 3.47f * 0.5), 2e-4) << i;
}

// At 1000 Hz one sample is one millisecond. The rows give a time scale of 64 for full amount and
// key 1, 12 for half amount, and 1/64 for key −1. An amount of 0 or a key of 0 leaves the times
// unscaled.
TEST(COscFM, KeyRateScalesDecaySustainAndReleaseTimes)
{
    // 1000 Hz: one sample per millisecond; decay 5 ms, release 10 ms, sustain time 1 ms by default.
    struct Row
    {
        float amount;
        float key;
        double scale;
    };
    const Row rows[] = {{0.0f, 1.0f, 1.0},
                        {1.0f, 0.0f, 1.0},
                        {1.0f, 1.0f, 64.0},
                        {0.5f, 1.0f, 12.0},
                        {1.0f, -1.0f, 0.015625}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        Fm f(1000.0f);
        f.carrier(0);
        f.fm.ModKeybOperator(0, row.amount);
        PatchSource key(row.key, kCadenceTrame);
        PatchSource gate(1.0f, kCadenceTrame);
        f.fm.ConnectionEntree(COscFM::kPortKey, &key.record, 1, 0, 0);
        f.fm.AmountConnectionEntree(1, COscFM::kPortKey, 0, 1.0f);
        f.fm.ConnectionEntree(COscFM::kPortGate, &gate.record, 2, 0, 0);
        f.fm.Actif(1);
        f.frame();
        // Times are floored at 0.2 ms, as the minimum test shows. At scale 1/64, decay 5 ms →
        // 0.078 ms and sustain time 1 ms → 0.0156 ms are both raised to 0.2.
        auto coefOf = [](double ms) { return static_cast<float>(1.0 - std::exp(-1.0 / std::max(0.2, ms))); };
        const stContextOp* ctx = f.fm.context(0);
        EXPECT_FLOAT_EQ(ctx->coeffDecayEff, coefOf(5.0 * row.scale)) << row.amount << " " << row.key;
        EXPECT_FLOAT_EQ(ctx->coeffReleaseEff, coefOf(10.0 * row.scale)) << row.amount << " " << row.key;
        EXPECT_FLOAT_EQ(ctx->coeffSustainTimeEff, coefOf(1.0 * row.scale)) << row.amount << " " << row.key;
    }
}

// Deactivation puts the keyboard-synced operator back at phase 0.5. The other operator gets a
// seeded phase in [0, 8192) that differs from 0.5, and its envelope is finished at its end level
// of 0.25. Output 1 is cleared.
TEST(COscFM, DeactivationRestartsPhasesAtTheSyncPointOrFromTheSeed)
{
    Fm f;
    f.carrier(0);
    f.carrier(1);
    f.fm.KeybSyncOperator(0, 1);
    f.fm.InitLevOperator(1, 0.25f);
    f.fm.Actif(1);
    f.frame();
    f.fm.Actif(0);
    EXPECT_EQ(f.fm.context(0)->phase, 0.5);
    const double seeded = f.fm.context(1)->phase;
    EXPECT_GE(seeded, 0.0);
    EXPECT_LT(seeded, 8192.0);
    EXPECT_NE(seeded, 0.5);
    EXPECT_EQ(f.fm.context(1)->sortieEnv, static_cast<double>(0.25f));
    EXPECT_EQ(f.fm.context(1)->etat, COscFM::kEtatFini);
    EXPECT_EQ(f.out1->signal[0], 0.0f);
}

// A null sine table makes Init return 1. Before a successful Init, setters, output requests and
// Traitement do nothing and no context exists. After Fin the contexts are gone again, and
// Traitement still runs.
TEST(COscFM, InitRefusesAMissingSineTableAndAnUninitialisedModuleDoesNothing)
{
    COscFM fm;
    EXPECT_EQ(fm.Init(kRate, 0, nullptr), 1);
    fm.LevelOperator(0, 8, 1.0f); // no contexts yet: ignored
    EXPECT_EQ(fm.context(0), nullptr);
    fm.GetStructureEchangeSortie(COscFM::kSortie1);
    fm.Actif(1);
    fm.Traitement(); // no buffers to touch

    Fm f;
    f.fm.Actif(1);
    f.fm.Fin();
    f.fm.Traitement();
    EXPECT_EQ(f.fm.context(0), nullptr);
}

} // namespace
} // namespace velto
