// Tests of CEnvFollower: direction-dependent follower laws, the feeding paths, the latch, the one-time
// clearing and the single-connection port.
#include "extra-modules/envelope_follower.h"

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

// At 1000 Hz one sample lasts 1 ms, so a time of T ms spans T samples.
constexpr float kLowRate = 1000.0f; // 1 sample per ms keeps hand-worked values short
// Block length of four samples used by every fixture here.
constexpr int32_t kShort = 4;

// Per-sample one-pole coefficient for a time in ms: 1 − exp(−1 / samples). For 50 ms at 1000 Hz
// that is 1 − exp(−0.02) ≈ 0.0198; for 10 ms, 1 − exp(−0.1) ≈ 0.0952.
double perSample(double ms, double rate)
{
    return 1.0 - std::exp(-1.0 / (rate / 1000.0 * ms));
}

struct Follower
{
    CEnvFollower env;
    stEchangeAudio* out = nullptr;
    // Init with the rate and block length, then keep the output record, which is fixed until the
    // next Init.
    explicit Follower(float rate = kLowRate, int32_t n = kShort)
    {
        env.Init(rate, n);
        out = env.GetStructureEchangeSortie();
    }
    // Feeds one buffer through the mono path and copies back as many output samples as went in.
    std::vector<float> mono(const std::vector<float>& in)
    {
        env.TraitementMonoSampleSize(in.data(), static_cast<int32_t>(in.size()));
        return test::copyOf(out->signal, static_cast<int32_t>(in.size()));
    }
};

TEST(CEnvFollower, RisesWithTheRisingTimeAndFallsWithTheFallingTime)
{
    Follower f;
    // kr for the 50 ms rise and kf for the 10 ms fall that a fresh unit is expected to use.
    const float kr = static_cast<float>(perSample(50.0, kLowRate));
    const float kf = static_cast<float>(perSample(10.0, kLowRate));
    float state = 0.0f;
    const auto up = f.mono({1.0f, 1.0f, 1.0f, 1.0f});
    for (int32_t i = 0; i < kShort; ++i)
    {
        // While the input is above the state, the state moves toward it by kr.
        state += kr * (1.0f - state);
        EXPECT_FLOAT_EQ(up[static_cast<size_t>(i)], state) << i;
    }
    const auto down = f.mono({0.0f, 0.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < kShort; ++i)
    {
        // Once the input drops, the fall coefficient kf applies.
        state += kf * (0.0f - state);
        EXPECT_FLOAT_EQ(down[static_cast<size_t>(i)], state) << i;
    }
    // The output is declared frame-rate and unipolar.
    EXPECT_EQ(f.out->cadence, kCadenceTrame);
    EXPECT_EQ(f.out->format, kFormatUnipolar);
}

TEST(CEnvFollower, ZeroTimesGiveATenthPerSampleRiseAndAnImmediateFall)
{
    Follower f;
    // Zero rise and fall times, gain 1.
    f.env.SetEnvFollower(0.0f, 0.0f, 1.0f);
    const auto up = f.mono({1.0f, 1.0f});
    EXPECT_FLOAT_EQ(up[0], 0.1f);
    // 0.1 + 0.1 × (1 − 0.1) = 0.19.
    EXPECT_FLOAT_EQ(up[1], 0.19f);
    const auto down = f.mono({-0.5f, 0.5f});
    EXPECT_EQ(down[0], -0.5f); // no rectification: a negative input drives the state negative
    // 0.5 is above −0.5, so it rises: −0.5 + 0.1 × (0.5 − (−0.5)) = −0.4.
    EXPECT_FLOAT_EQ(down[1], -0.4f);
}

TEST(CEnvFollower, GainGlidesOncePerBlockWithTenMilliseconds)
{
    Follower f;
    f.env.SetEnvFollower(0.0f, 0.0f, 0.5f);
    // Block-rate glide over 4 samples with 10 ms: 1 − exp(−4 / 10) ≈ 0.330, so the gain moves from
    // 1 to about 0.835 in the first block.
    const float k = static_cast<float>(1.0 - std::exp(-4.0 / (0.01 * 1000.0)));
    const float gain = 1.0f + k * (0.5f - 1.0f);
    // With the zero fall time the state drops to −1 at once, so each sample shows −gain and the
    // gain stays constant within the block.
    const auto out = f.mono({-1.0f, -1.0f, -1.0f, -1.0f});
    for (float v : out)
        EXPECT_FLOAT_EQ(v, -gain);
}

TEST(CEnvFollower, FeedingPathsMeanSumOrCopyTheirBuffers)
{
    const std::vector<float> a = {0.5f, 0.5f, 0.5f, 0.5f};
    Follower stereo;
    Follower sum;
    Follower leftOnly;
    stereo.env.SetEnvFollower(0.0f, 0.0f, 1.0f);
    sum.env.SetEnvFollower(0.0f, 0.0f, 1.0f);
    leftOnly.env.SetEnvFollower(0.0f, 0.0f, 1.0f);
    // Both channels equal, so stereo gives 0.5, the mean, while TraitementBuffer gives 1.0, the
    // sum.
    stereo.env.TraitementStereoSampleSize(a.data(), a.data(), kShort);
    sum.env.TraitementBuffer(a.data(), a.data());
    // A null right channel makes the stereo path follow the left one alone.
    leftOnly.env.TraitementStereoSampleSize(a.data(), nullptr, kShort);
    EXPECT_FLOAT_EQ(sum.out->signal[3], 2.0f * stereo.out->signal[3]);
    EXPECT_FLOAT_EQ(leftOnly.out->signal[3], stereo.out->signal[3]);
}

TEST(CEnvFollower, ACountBeyondTheBlockIsCutToTheBlock)
{
    Follower f;
    std::vector<float> longInput(64, 1.0f);
    // 64 samples are requested but only one block of kShort is processed.
    f.env.TraitementMonoSampleSize(longInput.data(), 64); // would overrun the one-block work buffer
    f.env.TraitementStereoSampleSize(longInput.data(), longInput.data(), 64);
    // Null input buffers are passed on the mono and buffer paths; the positive state left by the
    // earlier calls must still be in the output.
    f.env.TraitementMonoSampleSize(nullptr, 4);
    f.env.TraitementBuffer(nullptr, nullptr);
    EXPECT_GT(f.out->signal[kShort - 1], 0.0f);
}

TEST(CEnvFollower, ChgtFreqRecomputesTheFollowerCoefficients)
{
    Follower f;
    // At 2000 Hz a 50 ms rise spans 100 samples: 1 − exp(−0.01) ≈ 0.00995.
    f.env.ChgtFreq(2000.0f);
    const auto up = f.mono({1.0f});
    EXPECT_FLOAT_EQ(up[0], static_cast<float>(perSample(50.0, 2000.0)));
}

TEST(CEnvFollower, WithoutAListenerNothingRunsAndTheOutputIsClearedOnce)
{
    Follower f;
    Source one(kShort);
    one.set(1.0f);
    // Connection 7 on port 0 with amount 1 feeds a constant 1.0 through Traitement.
    f.env.ConnectionEntree(0, &one.record, 7, 0, 0);
    f.env.AmountConnectionEntree(7, 0, 0, 1.0f);
    f.env.Actif(1);
    f.env.Traitement();
    ASSERT_GT(f.out->signal[0], 0.0f);

    // Releasing the only user turns the unit off.
    f.env.LibereStructureEchangeSortie();
    EXPECT_EQ(f.env.OnOff(), 0);
    const std::vector<float> in(kShort, 1.0f);
    const float before = f.out->signal[0];
    // While off, the mono path leaves the output untouched.
    f.env.TraitementMonoSampleSize(in.data(), kShort);
    EXPECT_EQ(f.out->signal[0], before);
    // The first Traitement after switching off clears the output.
    f.env.Traitement(); // the one-time clearing
    EXPECT_EQ(f.out->signal[0], 0.0f);
    f.out->signal[0] = 3.0f;
    f.env.Traitement(); // nothing further
    EXPECT_EQ(f.out->signal[0], 3.0f);

    // ForceActif makes the mono path write output again with no user.
    f.env.ForceActif(1); // a forced follower runs without a user
    f.env.TraitementMonoSampleSize(in.data(), kShort);
    EXPECT_NE(f.out->signal[0], 3.0f);
}

TEST(CEnvFollower, PatchedInputAmountGlidesPerBlock)
{
    Follower f;
    Source one(kShort);
    one.set(1.0f);
    f.env.SetEnvFollower(0.0f, 0.0f, 1.0f);
    f.env.ConnectionEntree(0, &one.record, 7, 0, 0);
    f.env.AmountConnectionEntree(7, 0, 0, 1.0f);
    // Not yet active, so Traitement writes nothing.
    f.env.Traitement(); // off: nothing
    EXPECT_EQ(f.out->signal[0], 0.0f);
    f.env.Actif(1);
    f.env.Traitement();
    // The source amount also glides at block rate: 1 − exp(−4 / 10) ≈ 0.330 after the first block.
    const float k = static_cast<float>(1.0 - std::exp(-4.0 / 10.0));
    // The input is the source times the smoothed amount k; the follower rises by a tenth per sample toward
    // it.
    EXPECT_FLOAT_EQ(f.out->signal[0], 0.1f * k);
}

TEST(CEnvFollower, PortCountsOneConnectionAndOnlyPortZero)
{
    Follower f;
    Source one(kShort);
    one.set(1.0f);
    f.env.Actif(1);
    // Port 1 accepts the call and returns 0, but nothing reaches the output.
    EXPECT_EQ(f.env.ConnectionEntree(1, &one.record, 5, 0, 0), 0); // other ports change nothing
    f.env.Traitement();
    EXPECT_EQ(f.out->signal[0], 0.0f);
    EXPECT_EQ(f.env.ConnectionEntree(0, &one.record, 5, 0, 0), 0);
    // The port counts one connection; a second returns 1.
    EXPECT_EQ(f.env.ConnectionEntree(0, &one.record, 6, 0, 0), 1);
    f.env.AmountConnectionEntree(6, 0, 0, 1.0f); // the second, uncounted slot
    // Removing the counted connection 5 leaves no counted input, so the amount set for 6 has no
    // effect.
    f.env.DeconnectionEntree(0, 5);
    f.env.Traitement();
    EXPECT_EQ(f.out->signal[0], 0.0f); // nothing counted is left
}

TEST(CEnvFollower, LatchReturnsTheStateAtTheEndOfTheFollowingBlock)
{
    Follower f;
    f.env.SetEnvFollower(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(f.env.GetEnvelopeFollow(), 0.0f);
    // Zero fall time: the state ends this block at −0.1.
    f.mono({0.4f, 0.4f, 0.3f, -0.1f}); // the last sample falls at once to -0.1
    f.env.SetEnvFollower(0.0f, 0.0f, 2.0f);
    f.mono({0.3f, 0.3f, 0.3f, 0.3f});
    // The value read after the second block is the first block's final state, −0.1, without the
    // gain of 2.
    EXPECT_EQ(f.env.GetEnvelopeFollow(), -0.1f); // latched after the first block, without the gain
    f.mono({0.7f, 0.7f, 0.7f, 0.7f});
    // ReStart sets the latched value back to 0.
    f.env.ReStart();
    EXPECT_EQ(f.env.GetEnvelopeFollow(), 0.0f);
}

TEST(CEnvFollower, ReinitialisedUnitRendersLikeAFreshOneWithoutAllocating)
{
    const std::vector<float> in = {0.9f, -0.3f, 0.6f, 0.1f};
    Follower fresh;
    const auto expected = fresh.mono(in);
    Follower used;
    used.mono({1.0f, 1.0f, 1.0f, 1.0f});
    // A second Init on a used unit must reset all state, after which the output record is fetched
    // again.
    used.env.Init(kLowRate, kShort);
    used.out = used.env.GetStructureEchangeSortie();
    // NaN fill, so any sample that is not rewritten fails sameBits.
    test::poison(used.out->signal, kShort);
    std::vector<float> got;
    {
        test::AllocationCounter guard;
        used.env.TraitementMonoSampleSize(in.data(), kShort);
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_TRUE(test::sameBits(test::copyOf(used.out->signal, kShort), expected));
}

TEST(CEnvFollower, CountsItsInstances)
{
    // Counts are read relative to before, since other tests may leave instances alive.
    const int64_t before = CEnvFollower::instanceCount();
    {
        CEnvFollower a;
        EXPECT_EQ(CEnvFollower::instanceCount(), before + 1);
    }
    EXPECT_EQ(CEnvFollower::instanceCount(), before);
}

} // namespace
} // namespace velto
