// Tests of CTransientTracker: programme tables, both detection modes, the trigger, gate and envelope outputs,
// the latch, the feeding paths and the per-output user counting.
#include "extra-modules/transient_tracker.h"

#include "extra-modules/unreferenced_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

using test::Source;

// Blocks of kShort samples at this rate make each sample one millisecond, so every value below can
// be traced by hand.
constexpr float kLowRate = 1000.0f; // 1 sample per ms
constexpr int32_t kShort = 4;

// One-pole coefficient for a time constant in ms, 1 - exp(-1 / samples per constant); coef(3.0) at
// 1 kHz is 1 - exp(-1/3) = 0.2835.
float coef(double ms, double rate = kLowRate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (rate / 1000.0 * ms)));
}

// Wraps an initialised, switched-on tracker; take returns an output's exchange record, whose
// signal pointer the tests keep reading even after giving that output's user back with
// LibereStructureEchangeSortie.
struct Tracker
{
    CTransientTracker tt;
    explicit Tracker(float rate = kLowRate, int32_t n = kShort)
    {
        tt.Init(rate, n);
        tt.Actif(1);
    }
    stEchangeAudio* take(int32_t output) { return tt.GetStructureEchangeSortie(output); }
    void run(const std::vector<float>& in)
    {
        // The vector's own length is passed as the count, so a test can hand over a block of any
        // size.
        tt.TraitementMonoSampleSize(in.data(), static_cast<int32_t>(in.size()));
    }
};

TEST(CTransientTracker, ParamVersTableInterpolatesInsideAndReadsTheEndsOutside)
{
    const float table[11] = {14, 13, 12, 11, 10, 9.2f, 9, 8.5f, 8, 7.7f, 5};
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {{-0.5f, 14.0f},
                          {0.0f, 14.0f},
                          {0.05f, 13.5f},
                          {0.55f, 9.1f},
                          {1.0f, 5.0f},
                          {7.0f, 5.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 14.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_NEAR(CTransientTracker::ParamVersTable(c.x, table, 11), c.expected, 1e-5f) << c.x;
    }
}

TEST(CTransientTracker, ThresholdDetectionSaturatesOnARiseAndIsZeroOnASteadySignal)
{
    Tracker t;
    stEchangeAudio* detection = t.take(CTransientTracker::kSortieDetection);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f); // threshold 0.45, fast rise at once, slow rise 3 ms
    // Dropping the user taken above leaves the record pointer valid, so the raw detection can
    // still be read from it.
    t.tt.LibereStructureEchangeSortie(CTransientTracker::kSortieDetection);
    t.tt.ForceActif(1); // the raw detection stays in output 2's buffer while it has no user
    t.run({1.0f, 1.0f, 1.0f, 1.0f});
    // Sample 0: fast 1, slow 1 - exp(-1/3): relative excess 0.7165, far past 0.45 + 0.01.
    EXPECT_EQ(detection->signal[0], 1.0f);
    // Fifty more blocks are 200 ms of a steady 1, long enough for the 3 ms slow follower to reach
    // the input and the relative excess to fall to 0.
    for (int32_t b = 0; b < 50; ++b)
        t.run({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(detection->signal[3], 0.0f);
    // Just past the threshold: r = 1 - slow, linear over 0.01 above 0.45.
    Tracker u;
    stEchangeAudio* d2 = u.take(CTransientTracker::kSortieDetection);
    u.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f);
    u.tt.LibereStructureEchangeSortie(CTransientTracker::kSortieDetection);
    u.tt.ForceActif(1);
    u.run({0.5f});
    // The relative excess does not depend on the step's height, so r traces to 0.7165 again and
    // (0.7165 - 0.45) x 100 clamps to 1.
    const float slow = 0.5f * coef(3.0);
    const float r = (0.5f - slow) / 0.5f;
    EXPECT_FLOAT_EQ(d2->signal[0], std::clamp((r - 0.45f) * 100.0f, 0.0f, 1.0f));
}

TEST(CTransientTracker, GainKnobOneNeverFiresThresholdDetection)
{
    Tracker t;
    stEchangeAudio* detection = t.take(CTransientTracker::kSortieDetection);
    // The relative excess (fast - slow) / fast reaches at most 1, when slow is still 0, so a
    // threshold of 2 is never crossed.
    t.tt.SetTransientTracker(1, 0.0f, 1.0f, 10.0f, 1.0f); // threshold 2
    t.tt.LibereStructureEchangeSortie(CTransientTracker::kSortieDetection);
    t.tt.ForceActif(1);
    // Alternating silent and full blocks give a fresh rise every other block.
    for (float x : {0.0f, 1.0f, 0.0f, 1.0f})
    {
        t.run({x, x, x, x});
        for (int32_t i = 0; i < kShort; ++i)
            EXPECT_EQ(detection->signal[i], 0.0f);
    }
}

TEST(CTransientTracker, ImpulseDetectionComparesTheFastFollowerWithTheScaledSlowOne)
{
    Tracker t;
    stEchangeAudio* detection = t.take(CTransientTracker::kSortieDetection);
    t.tt.SetTransientTracker(0, 1.0f, 0.5f, 10.0f, 1.0f);
    t.tt.LibereStructureEchangeSortie(CTransientTracker::kSortieDetection);
    t.tt.ForceActif(1);
    t.run({0.2f, 0.2f, 0.2f, 0.2f});
    // Release knob 1, gain knob 0.5: 0.85 x 12.105 dB of excess and -6.012 dB of level.
    const double excessGain = std::pow(10.0, static_cast<double>(0.85f * 12.105f) / 20.0);
    const double levelGain = std::pow(10.0, -6.012 / 20.0);
    const float slow = static_cast<float>(static_cast<double>(coef(3.0)) * 0.2);
    // Excess over the scaled slow follower, measured against the level-scaled slow follower.
    const double r = (0.2 - slow * excessGain) / (slow * levelGain);
    // Keeping r strictly inside 0..1 makes the next check test the formula rather than a clamp.
    ASSERT_GT(r, 0.0);
    ASSERT_LT(r, 1.0);
    EXPECT_NEAR(detection->signal[0], r, 1e-5);
    EXPECT_EQ(detection->signal[3], 0.0f); // the slow follower has caught up with the scaled fast one
}

TEST(CTransientTracker, TriggerFiresOncePerCrossingAndRearmsBelowATenth)
{
    // 44 samples at 44.1 kHz make each block about 1 ms, so the 240 quiet blocks below last about
    // 239 ms, just past the 230 ms the peak needs.
    Tracker t(44100.0f, 44);
    stEchangeAudio* trig = t.take(CTransientTracker::kSortieTrigger);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f);
    // The trigger has one value per block, so only signal[0] is checked.
    EXPECT_EQ(trig->cadence, kCadenceTrame);
    std::vector<float> loud(44, 1.0f);
    std::vector<float> quiet(44, 0.0f);
    t.run(loud);
    EXPECT_EQ(trig->signal[0], 1.0f);
    t.run(loud);
    // A second loud block does not fire again while the peak stays above a tenth.
    EXPECT_EQ(trig->signal[0], 0.0f); // still armed
    // Silence lets the 100 ms peak decay below 0.1 (about 230 ms), then a new attack fires again.
    for (int32_t b = 0; b < 240; ++b)
        t.run(quiet);
    t.run(loud);
    EXPECT_EQ(trig->signal[0], 1.0f);
    // ReInitTrigg clears the trigger value at once, without a new block.
    t.tt.ReInitTrigg();
    EXPECT_EQ(trig->signal[0], 0.0f);
}

TEST(CTransientTracker, GateAttacksTowardOnePointTwoThenReleases)
{
    Tracker t;
    stEchangeAudio* gate = t.take(CTransientTracker::kSortieGate);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f);
    t.tt.SetTimeImpulse(0.5f, 50.0f);
    t.run({1.0f, 1.0f, 1.0f, 1.0f});
    const float ka = coef(0.5);
    // From 0 the gate moves toward 1.2 by ka = 1 - exp(-2) = 0.8647, so the first sample is
    // 1.0376.
    EXPECT_FLOAT_EQ(gate->signal[0], ka * 1.2f); // flag set, one attack step
    const std::vector<float> quiet(kShort, 0.0f);
    // Twenty quiet blocks are 80 ms of silence.
    for (int32_t b = 0; b < 20; ++b)
        t.run(quiet);
    // Detection is 0 by now: the gate releases by the release coefficient per sample.
    const float kr = coef(50.0);
    ASSERT_GT(gate->signal[0], 0.01f);
    ASSERT_LT(gate->signal[0], 0.99f);
    for (int32_t i = 1; i < kShort; ++i)
        EXPECT_FLOAT_EQ(gate->signal[i], gate->signal[i - 1] * (1.0f - kr)) << i;
}

TEST(CTransientTracker, ShapedInputAndEnvelopeShareOneFollower)
{
    Tracker t;
    stEchangeAudio* shaped = t.take(CTransientTracker::kSortieEntreeFormee);
    stEchangeAudio* env = t.take(CTransientTracker::kSortieDetection);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 5.0f, 0.5f);
    const std::vector<float> in = {0.8f, -0.8f, 0.8f, -0.8f};
    t.run(in);
    // Worked by hand: the slow follower rises by 1 - exp(-1/3) per sample toward 0.8, so the detection is
    // 1, 1, 0, 0; the envelope holds 1 twice and then falls with 5 ms.
    const float kf = coef(5.0);
    // The level glides from 1 toward 0.5 by one block step of 1 - exp(-0.4) = 0.3297, which gives
    // 0.8352.
    const float level = 1.0f + static_cast<float>(1.0 - std::exp(-0.4)) * (0.5f - 1.0f);
    const float e[kShort] = {1.0f, 1.0f, 1.0f - kf, (1.0f - kf) * (1.0f - kf)};
    for (int32_t i = 0; i < kShort; ++i)
    {
        EXPECT_FLOAT_EQ(shaped->signal[i], in[static_cast<size_t>(i)] * e[i] * level) << i;
        // The second pass starts from the first pass's end and is pulled back to 1 by the detection.
        EXPECT_FLOAT_EQ(env->signal[i], e[i] * level) << i;
    }
}

TEST(CTransientTracker, OutputsWithoutUsersAreNotComputed)
{
    Tracker t;
    stEchangeAudio* gate = t.take(CTransientTracker::kSortieGate);
    stEchangeAudio* shaped = t.take(CTransientTracker::kSortieEntreeFormee);
    // Only the gate keeps a user; the shaped input's NaN poison shows it is not written.
    t.tt.LibereStructureEchangeSortie(CTransientTracker::kSortieEntreeFormee);
    test::poison(shaped->signal, kShort);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f);
    t.run({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_GT(gate->signal[0], 0.0f);
    EXPECT_TRUE(std::isnan(shaped->signal[0]));
    // Outputs are numbered 1 to 4, so 0 and 5 give nothing.
    EXPECT_EQ(t.tt.GetStructureEchangeSortie(0), nullptr);
    EXPECT_EQ(t.tt.GetStructureEchangeSortie(5), nullptr);
    t.tt.LibereStructureEchangeSortie(9); // counts nothing off
    // Releasing an unknown output leaves the tracker on.
    EXPECT_EQ(t.tt.OnOff(), 1);
}

TEST(CTransientTracker, ACountBeyondTheBlockIsCutToTheBlock)
{
    Tracker t;
    stEchangeAudio* gate = t.take(CTransientTracker::kSortieGate);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f);
    std::vector<float> longInput(100, 1.0f);
    t.tt.TraitementMonoSampleSize(longInput.data(), 100); // would overrun the one-block work buffers
    // A null second channel and, below, a null input are run after the long count; the gate still
    // holds its positive value afterwards.
    t.tt.TraitementStereoSampleSize(longInput.data(), nullptr, 100);
    t.tt.TraitementMonoSampleSize(nullptr, 4);
    EXPECT_GT(gate->signal[kShort - 1], 0.0f);
}

TEST(CTransientTracker, LatchNeedsABlockAfterTheFirstCall)
{
    Tracker t;
    t.take(CTransientTracker::kSortieGate);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f);
    t.run({1.0f, 1.0f, 1.0f, 1.0f});
    // The latched envelope lags one block: it reads 0 after the first block and a value only after
    // the second.
    EXPECT_EQ(t.tt.GetEnvelopeTracker(), 0.0f);
    t.run({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_GT(t.tt.GetEnvelopeTracker(), 0.0f);
}

TEST(CTransientTracker, ModulePathRunsOnlyWhenOnAndListenedAndClearsOnce)
{
    Tracker t;
    Source loud(kShort);
    loud.set(1.0f);
    stEchangeAudio* gate = t.take(CTransientTracker::kSortieGate);
    stEchangeAudio* trig = t.take(CTransientTracker::kSortieTrigger);
    t.tt.SetTransientTracker(1, 0.0f, 0.0f, 10.0f, 1.0f);
    EXPECT_EQ(t.tt.ConnectionEntree(0, &loud.record, 3, 0, 0), 0);
    // A second connection to port 0 is refused with 1.
    EXPECT_EQ(t.tt.ConnectionEntree(0, &loud.record, 4, 0, 0), 1);
    t.tt.AmountConnectionEntree(3, 0, 0, 1.0f);
    t.tt.Traitement();
    EXPECT_GT(gate->signal[0], 0.0f);
    t.tt.Actif(0);
    t.tt.Traitement(); // off: the one-time clearing
    EXPECT_EQ(gate->signal[0], 0.0f);
    EXPECT_EQ(trig->signal[0], 0.0f);
    // After the one-time clearing, further calls while off leave the buffers as they are.
    gate->signal[0] = 2.0f;
    t.tt.Traitement();
    EXPECT_EQ(gate->signal[0], 2.0f);
    // The summing call ignores the on/off flag.
    const std::vector<float> one(kShort, 1.0f);
    t.tt.TraitementBuffer(one.data(), nullptr);
    EXPECT_NE(gate->signal[0], 2.0f);
}

TEST(CTransientTracker, EveryModeRunsAndReinitialisedUnitMatchesAFreshOneWithoutAllocating)
{
    std::vector<float> in(44);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 11 == 0) ? 0.9f : 0.05f * static_cast<float>(i % 3);
    auto render = [&](Tracker& t)
    {
        std::vector<float> all;
        for (int32_t o = 1; o <= 4; ++o)
        {
            stEchangeAudio* r = t.take(o);
            // Poisoned buffers make any unwritten sample show as NaN, which sameBits never counts
            // as equal.
            test::poison(r->signal, 44);
        }
        // Only the processing calls are watched for allocations.
        test::AllocationCounter guard;
        for (int32_t b = 0; b < 3; ++b)
            t.run(in);
        EXPECT_EQ(guard.count(), 0u);
        for (int32_t o = 1; o <= 4; ++o)
        {
            stEchangeAudio* r = t.take(o);
            // Output 1 is the block-rate trigger with one value; the others have 44.
            const int32_t n = o == 1 ? 1 : 44;
            const auto v = test::copyOf(r->signal, n);
            all.insert(all.end(), v.begin(), v.end());
        }
        return all;
    };
    for (int32_t mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        Tracker fresh(44100.0f, 44);
        fresh.tt.SetTransientTracker(mode, 0.3f, 0.6f, 20.0f, 0.8f);
        const auto expected = render(fresh);
        Tracker used(44100.0f, 44);
        // Different settings run first, so any state that Init fails to reset would change the
        // second render.
        used.tt.SetTransientTracker(1, 1.0f, 0.2f, 5.0f, 0.1f);
        render(used);
        used.tt.Init(44100.0f, 44);
        used.tt.Actif(1);
        used.tt.SetTransientTracker(mode, 0.3f, 0.6f, 20.0f, 0.8f);
        EXPECT_TRUE(test::sameBits(render(used), expected));
    }
}

} // namespace
} // namespace velto
