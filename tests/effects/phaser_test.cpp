// Tests of CPhaser: the phase and width law, the table reading, the sweep's fold and limits, the all-pass
// cascade, the stereo cross-mix, the ports, Restart, allocation and a smoke run of every mode.
#include "effects/phaser.h"
#include "dsp/constants.h"

#include "dsp/static_tables.h"
#include "effect_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velto
{
namespace
{

using test::ModSource;

constexpr int32_t kFrame = 44;
constexpr float kRate = 44100.0f;

// Owns the sine table and the phaser; tables is declared first, so it is built before the phaser
// is given a pointer into it and is destroyed only after the destructor's Fin.
struct Rig
{
    CTablesStatiques tables;
    CPhaser phaser;
    explicit Rig(float rate = kRate, int32_t frame = kFrame)
    {
        // The last argument is the output mode, which only the smoke test varies (0 or 1); every
        // rig here uses 0.
        phaser.Init(rate, tables.GetPtrTable(kTableSinus), frame, 0);
    }
    ~Rig() { phaser.Fin(); }
    /// Runs blocks of constant inputs; returns the last block's outputs.
    std::pair<std::vector<float>, std::vector<float>> run(int blocks, float left, float right)
    {
        // Blocks are always kFrame samples long, whatever frame size the rig was built with.
        std::vector<float> l(kFrame);
        std::vector<float> r(kFrame);
        for (int b = 0; b < blocks; ++b)
        {
            std::fill(l.begin(), l.end(), left);
            std::fill(r.begin(), r.end(), right);
            // Processing runs in place, so the buffers are refilled before each block and hold
            // outputs afterwards.
            phaser.TraitementStereo(l.data(), r.data(), l.data(), r.data(), kFrame);
        }
        return {l, r};
    }
};

TEST(CPhaser, PhaseSetsTheLfoOffsetAndTheWidth)
{
    struct Case
    {
        float phase;
        int32_t offsetPoints; // in points of the 8192-point table; 4096 is half a cycle
        float width;
    };
    // Each row pairs a phase with LFO 0's expected offset and the width it settles to, half the
    // phase (0.2 gives 0.1).
    const Case cases[] = {{0.0f, 3072, 0.0f}, {0.5f, 2048, 0.25f}, {1.0f, 4096, 0.5f}, {0.2f, 2662, 0.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Rig rig;
        rig.phaser.setParametre(2000.0f, 0.5f, 0.3f, 0.5f, c.phase);
        // The offset is set as soon as setParametre returns, so it is checked before any
        // processing.
        EXPECT_EQ(rig.phaser.lfo().phaseOffset(0), c.offsetPoints) << c.phase;
        // The width glides, so 1000 blocks of 44 samples (about one second at 44100 Hz) let it
        // settle before it is checked.
        rig.run(1000, 0.0f, 0.0f);
        // A single-precision glide stops a few steps short of its target.
        EXPECT_NEAR(rig.phaser.width(), c.width, 1e-4f) << c.phase;
    }
}

TEST(CPhaser, ParamVersTableReadsTheHighPassTable)
{
    struct Case
    {
        float x, hz;
    };
    // Inputs outside [0, 1] give the table's end values: 1.5 reads like 1.0 (500 Hz), and -1 reads
    // like 0 (30 Hz).
    const Case cases[] = {{0.75f, 150.0f}, {1.0f, 500.0f}, {1.5f, 500.0f},
                          {0.0f, 30.0f},   {-1.0f, 30.0f}, {0.35f, 37.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_NEAR(CPhaser::ParamVersTable(c.x, CPhaser::sTableHighPassFreq, CPhaser::kHighPassPoints), c.hz,
                    1e-3f)
            << c.x;
    }
    Rig rig;
    // The third setParametre argument goes through the same high-pass table, so 0.75 lands on the
    // 150 Hz of the first row.
    rig.phaser.setParametre(1000.0f, 0.5f, 0.75f, 1.0f, 0.5f);
    EXPECT_NEAR(rig.phaser.highPassFrequency(), 150.0f, 1e-3f);
}

TEST(CPhaser, TheSweepFoldsAndStaysWithinTheAudibleRange)
{
    struct Case
    {
        float centre, depth, lfo, hz;
    };
    // The rows fit centre × 2^(2 · depth · lfo): 8000 × 2^1.5 = 22627 Hz, then the fold; full
    // depth spans two octaves each way.
    const Case cases[] = {
        {8000.0f, 1.0f, 1.0f, 20.0f},      // 32000 Hz folds to -2000 Hz, raised to 20 Hz
        {1000.0f, 1.0f, -1.0f, 1750.0f},   // 250 Hz folds to 1750 Hz
        {2000.0f, 0.0f, 1.0f, 2000.0f},    // no depth, no sweep
        {2000.0f, 0.5f, 1.0f, 4000.0f},    // half depth, one octave
        {500.0f, 0.0f, 0.0f, 1500.0f},     // the init centre folds too
        {8000.0f, 0.75f, 1.0f, 7372.583f}, // 22627 Hz folds to 7373 Hz
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // The tolerance is relative to the expected frequency, so the 20 Hz row is held to 4e-5 Hz
        // and the 7372 Hz row to about 0.015 Hz.
        EXPECT_NEAR(CPhaser::sweep(c.centre, c.depth, c.lfo), c.hz, c.hz * 2e-6f) << c.centre << " " << c.lfo;
    }
}

// With zero states the first sample of a unit impulse passes each all-pass stage once: c^6, where
// c = (2 - w) / (2 + w) at the jittered frequency (jitter 0.1 after Init, so f x 1.005).
TEST(CPhaser, FirstSampleOfTheCascadeIsTheSixthPowerOfTheAllPassCoefficient)
{
    // At 8000 Hz, w = 0.7893, so c = 1.2107 / 2.7893 = 0.4340 and c^6 is about 0.0067.
    Rig rig(8000.0f);
    const double w = 2.0 * kPi / 8000.0 * 1000.0 * 1.005;
    const double c = (2.0 - w) / (2.0 + w);
    // The second argument is the feedback amount, zero here, and the third is the input sample.
    EXPECT_NEAR(rig.phaser.Filtrage6_L(1000.0f, 0.0f, 1.0f), std::pow(c, 6), 1e-7);
    // The right cascade has its own states.
    EXPECT_NEAR(rig.phaser.Filtrage6_R(1000.0f, 0.0f, 1.0f), std::pow(c, 6), 1e-7);
}

TEST(CPhaser, WithoutFeedbackTheCascadePassesDcUnchanged)
{
    Rig rig;
    float y = 0.0f;
    // 20000 samples of a constant 1 let every all-pass state settle, and an all-pass has unit gain
    // at DC.
    for (int i = 0; i < 20000; ++i)
    {
        y = rig.phaser.Filtrage6_L(3000.0f, 0.0f, 1.0f);
    }
    EXPECT_NEAR(y, 1.0f, 1e-5f);
}

TEST(CPhaser, TheFeedbackPathStaysBoundedAtFullResonance)
{
    // The same full-resonance settings are run in each of the three resonance modes.
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        Rig rig;
        rig.phaser.SetModeRes(mode);
        rig.phaser.setParametre(4000.0f, 1.0f, 1.0f, 5.0f, 0.7f);
        // Noise at amplitude 1 over 500 blocks; the first block's noise starts at index 0 and
        // block b at b × kFrame.
        const std::vector<float> in = test::noise(kFrame * 500, 4, 1.0f);
        std::vector<float> l(kFrame);
        std::vector<float> r(kFrame);
        float peak = 0.0f;
        for (int b = 0; b < 500; ++b)
        {
            std::copy(in.begin() + b * kFrame, in.begin() + (b + 1) * kFrame, l.begin());
            std::copy(in.begin() + b * kFrame, in.begin() + (b + 1) * kFrame, r.begin());
            rig.phaser.TraitementStereo(l.data(), r.data(), l.data(), r.data(), kFrame);
            // The peak covers every sample of both channels in every block, not just the last
            // block.
            peak = std::max({peak, test::maxAbs(l), test::maxAbs(r)});
        }
        // A NaN or infinity in the peak would fail this check even though it would also slip past
        // the bound below.
        EXPECT_TRUE(std::isfinite(peak)) << mode;
        EXPECT_LT(peak, 40.0f) << mode;
    }
}

// The cross-mix: each output takes the other channel at 0.5 + width and its own at 0.5 - width.
TEST(CPhaser, TheOutputsCrossMixTheChannelsByTheWidth)
{
    struct Case
    {
        float phase; // width = phase / 2
        float wet;
        float left, right; // expected for inputs left 1, right 0.25 (wet 0: dry only)
    };
    // With width 0.25 the left output takes the right input at 0.75 and its own at 0.25: 0.1875 +
    // 0.25 = 0.4375.
    const Case cases[] = {
        {1.0f, 0.0f, 0.25f, 1.0f},                                  // width 0.5: the channels swap
        {0.5f, 0.0f, 0.75f * 0.25f + 0.25f, 0.75f + 0.25f * 0.25f}, // width 0.25
        {0.0f, 0.0f, 0.625f, 0.625f},                               // width 0: both carry the mean
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Rig rig;
        rig.phaser.SetDryWet(c.wet);
        rig.phaser.setParametre(2000.0f, 0.8f, 0.5f, 2.0f, c.phase);
        // Silence first, so the width glide reaches its target before the one measured block.
        rig.run(2000, 0.0f, 0.0f);
        const auto [l, r] = rig.run(1, 1.0f, 0.25f);
        // With wet 0 only the dry cross-mix is heard, so the last sample of the constant block
        // gives the steady value.
        EXPECT_NEAR(l[kFrame - 1], c.left, 1e-4f) << c.phase;
        EXPECT_NEAR(r[kFrame - 1], c.right, 1e-4f) << c.phase;
    }
}

TEST(CPhaser, AtWidthZeroBothOutputsAreIdenticalWhateverTheSignal)
{
    Rig rig;
    rig.phaser.setParametre(3000.0f, 1.0f, 0.7f, 3.0f, 0.0f);
    rig.run(3000, 0.0f, 0.0f);
    // Exact equality holds because the target width is 0; the 1e-4 tolerance in the phase test
    // covers the nonzero targets.
    ASSERT_EQ(rig.phaser.width(), 0.0f);
    std::vector<float> l = test::noise(kFrame, 1);
    std::vector<float> r = test::noise(kFrame, 2);
    rig.phaser.TraitementStereo(l.data(), r.data(), l.data(), r.data(), kFrame);
    // Different seeds give different inputs per channel, yet the outputs must match bit for bit.
    EXPECT_EQ(l, r);
}

TEST(CPhaser, ANullRightInputFeedsTheLeftInputToBothCascades)
{
    Rig single;
    Rig pair;
    for (Rig* rig : {&single, &pair})
    {
        rig->phaser.setParametre(1500.0f, 0.9f, 0.6f, 1.0f, 0.8f);
    }
    for (int b = 0; b < 20; ++b)
    {
        const std::vector<float> in = test::noise(kFrame, static_cast<uint32_t>(b));
        std::vector<float> sl(kFrame);
        std::vector<float> sr(kFrame);
        std::vector<float> pl(kFrame);
        std::vector<float> pr(kFrame);
        // The single rig has a null right input; the pair rig gets the left noise on both inputs,
        // so identical outputs show the left feeding both cascades.
        single.phaser.TraitementStereo(in.data(), nullptr, sl.data(), sr.data(), kFrame);
        pair.phaser.TraitementStereo(in.data(), in.data(), pl.data(), pr.data(), kFrame);
        ASSERT_EQ(sl, pl);
        ASSERT_EQ(sr, pr);
    }
}

TEST(CPhaser, TheRatePortTransposesTheLfoAndLettingGoRestoresIt)
{
    Rig rig;
    rig.phaser.setParametre(1000.0f, 0.5f, 0.5f, 1.5f, 0.5f);
    // One value per frame, 12 semitones; with amount 1 this doubles the base rate 1.5 to 3.
    ModSource semitones(kFrame, kCadenceTrame, 12.0f);
    rig.phaser.ConnectionEntree(CPhaser::kPortRate, &semitones.record, 5, 1, 1);
    rig.phaser.AmountConnectionEntree(5, CPhaser::kPortRate, 0, 1.0f);
    rig.run(1, 0.0f, 0.0f);
    EXPECT_NEAR(rig.phaser.lfo().rate(), 3.0f, 1e-6f); // 1.059463094^12 is about 2
    // Disconnecting by the same id (5) must return the rate exactly to the setParametre value,
    // with no leftover scaling.
    rig.phaser.DeconnectionEntree(CPhaser::kPortRate, 5);
    rig.run(1, 0.0f, 0.0f);
    EXPECT_EQ(rig.phaser.lfo().rate(), 1.5f);
}

TEST(CPhaser, TheModulatedCentreStaysWithinItsRange)
{
    struct Case
    {
        float centre, semitones, settled;
    };
    // 2000 × 2^1 = 4000 Hz stays in range; 6000 × 2 = 12000 Hz stops at 8000; 1000 × 2^-4 = 62.5
    // Hz stops at 300.
    const Case cases[] = {{2000.0f, 12.0f, 4000.0f}, {6000.0f, 12.0f, 8000.0f}, {1000.0f, -48.0f, 300.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Rig rig;
        // Depth zero keeps the LFO out of the sweep, so only the port moves the centre.
        rig.phaser.setParametre(c.centre, 0.0f, 0.0f, 1.0f, 0.5f);
        ModSource source(kFrame, kCadenceSample, c.semitones);
        rig.phaser.ConnectionEntree(CPhaser::kPortCentre, &source.record, 1, 0, 0);
        rig.phaser.AmountConnectionEntree(1, CPhaser::kPortCentre, 0, 1.0f);
        // The modulated centre is smoothed, so it is read after 2000 blocks.
        rig.run(2000, 0.0f, 0.0f);
        EXPECT_NEAR(rig.phaser.centre(), c.settled, c.settled * 1e-4f) << c.centre;
    }
}

TEST(CPhaser, TheMixPortSetsTheWetAmountAtOnce)
{
    Rig rig;
    rig.phaser.SetDryWet(0.2f);
    // The port adds its scaled value to the SetDryWet amount: 0.2 + 0.5 = 0.7, with no glide.
    ModSource source(kFrame, kCadenceSample, 0.75f); // counts as (0.75 - 0.5) x 2 = 0.5
    rig.phaser.ConnectionEntree(CPhaser::kPortMix, &source.record, 1, 0, 0);
    rig.phaser.AmountConnectionEntree(1, CPhaser::kPortMix, 0, 1.0f);
    rig.run(1, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(rig.phaser.wet(), 0.7f);
    // 1.0 counts as 1, and 0.2 + 1 = 1.2 is clamped to 1.
    source.set(1.0f);
    rig.run(1, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(rig.phaser.wet(), 1.0f); // clamped
    EXPECT_EQ(rig.phaser.ConnectionEntree(3, &source.record, 2, 0, 0), 0);
}

// Restart clears the whole cascade and feedback path (the smoothed settings, jitter and LFO keep going):
// a restarted phaser plays exactly what a phaser that only ever heard silence plays, and writes every sample.
TEST(CPhaser, RestartLeavesNoTailAndWritesEverySample)
{
    // Both rigs use 8000 Hz and 8-sample frames, matching the 8-sample buffers below.
    Rig played(8000.0f, 8);
    Rig fresh(8000.0f, 8);
    for (Rig* rig : {&played, &fresh})
    {
        rig->phaser.setParametre(1200.0f, 0.8f, 0.9f, 2.0f, 0.3f);
        rig->phaser.SetDryWet(0.7f);
    }
    std::vector<float> l(8);
    std::vector<float> r(8);
    for (int b = 0; b < 100; ++b)
    {
        const std::vector<float> in = test::noise(8, static_cast<uint32_t>(b), 1.0f);
        played.phaser.TraitementStereo(in.data(), in.data(), l.data(), r.data(), 8);
        // The fresh rig gets silence for the same number of blocks, so its LFO, jitter and glides
        // advance exactly as the played rig's do.
        const std::vector<float> silence(8, 0.0f);
        fresh.phaser.TraitementStereo(silence.data(), silence.data(), l.data(), r.data(), 8);
    }
    played.phaser.Restart();
    for (int b = 0; b < 50; ++b)
    {
        const std::vector<float> in = test::noise(8, static_cast<uint32_t>(500 + b), 1.0f);
        // NaN-filled outputs: any sample left unwritten stays NaN, and since NaN never equals
        // itself, ASSERT_EQ then fails.
        std::vector<float> pl = test::poisoned(8);
        std::vector<float> pr = test::poisoned(8);
        std::vector<float> fl(8);
        std::vector<float> fr(8);
        played.phaser.TraitementStereo(in.data(), in.data(), pl.data(), pr.data(), 8);
        fresh.phaser.TraitementStereo(in.data(), in.data(), fl.data(), fr.data(), 8);
        ASSERT_EQ(pl, fl) << b;
        ASSERT_EQ(pr, fr) << b;
    }
}

TEST(CPhaser, ProcessingAllocatesNothing)
{
    Rig rig;
    ModSource perSample(kFrame, kCadenceSample, 0.6f);
    ModSource perFrame(kFrame, kCadenceTrame, 0.4f);
    // Every port gets a per-sample and a per-frame source (ids 1 and 2, amount 0.5 each), so every
    // modulation path runs.
    for (int32_t p = 0; p < CPhaser::kPortCount; ++p)
    {
        rig.phaser.ConnectionEntree(p, &perSample.record, 1, 0, 0);
        rig.phaser.ConnectionEntree(p, &perFrame.record, 2, 0, 0);
        rig.phaser.AmountConnectionEntree(1, p, 0, 0.5f);
        rig.phaser.AmountConnectionEntree(2, p, 0, 0.5f);
    }
    std::vector<float> l = test::noise(kFrame, 1);
    std::vector<float> r = test::noise(kFrame, 2);
    std::vector<float> wl(kFrame);
    std::vector<float> wr(kFrame);
    // The counter starts after all setup, so only allocations made by the three processing calls
    // are counted.
    test::AllocationCounter guard;
    rig.phaser.TraitementStereo(l.data(), r.data(), l.data(), r.data(), kFrame);
    rig.phaser.TraitementStereoWithWet(l.data(), r.data(), l.data(), r.data(), wl.data(), wr.data(), kFrame);
    // The phaser is switched on before the bypass call.
    rig.phaser.SetPhaserOn(1);
    rig.phaser.TraitementStereoByPass(l.data(), r.data(), l.data(), r.data(), kFrame);
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CPhaser, EveryModeStaysFiniteWithEveryPortModulated)
{
    // 3 resonance modes × 2 output modes × 2 dry/wet modes give 12 runs, each with fresh tables
    // and phaser.
    for (int32_t resonance = 0; resonance < 3; ++resonance)
    {
        for (int32_t output = 0; output < 2; ++output)
        {
            for (int32_t dryMode = 0; dryMode < 2; ++dryMode)
            {
                CTablesStatiques tables;
                CPhaser phaser;
                phaser.Init(kRate, tables.GetPtrTable(kTableSinus), kFrame, output);
                phaser.SetModeRes(resonance);
                phaser.SetModeDryWet(dryMode);
                // Extreme settings: a high centre, full second and third parameters, a 40 Hz LFO
                // rate and phase 0.9.
                phaser.setParametre(7000.0f, 1.0f, 1.0f, 40.0f, 0.9f);
                phaser.SetDryWet(0.8f);
                ModSource perSample(kFrame, kCadenceSample);
                ModSource perFrame(kFrame, kCadenceTrame);
                for (int32_t p = 0; p < CPhaser::kPortCount; ++p)
                {
                    phaser.ConnectionEntree(p, &perSample.record, 1, 0, 0);
                    phaser.ConnectionEntree(p, &perFrame.record, 2, 0, 0);
                    // Large opposite amounts (24 and -12) push every port toward the ends of its
                    // range.
                    phaser.AmountConnectionEntree(1, p, 0, 24.0f);
                    phaser.AmountConnectionEntree(2, p, 0, -12.0f);
                }
                // Buffers hold two frames because the first call processes 2 × kFrame samples; the
                // later calls use kFrame.
                std::vector<float> l(kFrame * 2);
                std::vector<float> r(kFrame * 2);
                std::vector<float> wl(kFrame);
                std::vector<float> wr(kFrame);
                std::vector<float> all;
                for (int32_t b = 0; b < 200; ++b)
                {
                    const std::vector<float> wobble = test::noise(kFrame, static_cast<uint32_t>(b), 1.0f);
                    std::copy(wobble.begin(), wobble.end(), perSample.buffer.begin());
                    // The per-frame value cycles through -1, -0.5, 0, 0.5 and 1 over every five
                    // blocks.
                    perFrame.set(static_cast<float>(b % 5) * 0.5f - 1.0f);
                    const std::vector<float> in = test::noise(kFrame * 2, static_cast<uint32_t>(900 + b));
                    std::copy(in.begin(), in.end(), l.begin());
                    // The right channel is the left noise reversed, so the channels differ.
                    std::copy(in.rbegin(), in.rend(), r.begin());
                    // A null right input every third block and a null right output every fourth
                    // exercise the single-channel paths.
                    phaser.TraitementStereo(l.data(), b % 3 == 0 ? nullptr : r.data(), l.data(),
                                            b % 4 == 0 ? nullptr : r.data(), kFrame * 2);
                    phaser.TraitementStereoWithWet(l.data(), b % 3 == 1 ? nullptr : r.data(), l.data(),
                                                   r.data(), b % 2 == 0 ? wl.data() : nullptr, wr.data(),
                                                   kFrame);
                    // The phaser switches on and off every 40 blocks, so the bypass call meets
                    // both states.
                    phaser.SetPhaserOn((b / 40) % 2);
                    phaser.TraitementStereoByPass(l.data(), r.data(), l.data(),
                                                  b % 2 == 0 ? r.data() : nullptr, kFrame);
                    // Both full two-frame buffers are collected each block, and finiteness is
                    // checked once over all 200 blocks.
                    all.insert(all.end(), l.begin(), l.end());
                    all.insert(all.end(), r.begin(), r.end());
                }
                EXPECT_TRUE(test::allFinite(all)) << resonance << output << dryMode;
                phaser.Fin();
            }
        }
    }
}

} // namespace
} // namespace velto
