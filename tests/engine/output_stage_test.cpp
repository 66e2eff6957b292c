#include "engine/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

TEST(OutputStage, DcBlockerRemovesAConstantOffsetWithItsTimeConstant)
{
    for (float fs : {44100.0f, 48000.0f, 96000.0f})
    {
        OutputStage stage;
        stage.ChgtFreq(fs);
        // A step of 1 decays as a^k: one time constant is fs / 48 / ln 10 samples.
        const int tau = static_cast<int>(std::lround(fs / 48.0 / std::log(10.0)));
        std::vector<float> x(static_cast<std::size_t>(10 * tau), 1.0f);
        stage.blockDc(x.data(), static_cast<int32_t>(x.size()), 0);
        EXPECT_NEAR(x[0], stage.coeffDC, 1e-7f);
        EXPECT_NEAR(x[static_cast<std::size_t>(tau) - 1], std::exp(-1.0f), 2e-3f) << fs;
        EXPECT_LT(std::fabs(x.back()), 1e-4f) << fs;
        EXPECT_NEAR(stage.etatDC[0], 1.0f, 1e-4f);
        EXPECT_EQ(stage.etatDC[1], 0.0f) << "the right state is its own";
    }
    OutputStage stage;
    stage.ChgtFreq(44100.0f);
    EXPECT_NEAR(stage.coeffDC, std::pow(10.0, -48.0 / 44100.0), 1e-7);
    EXPECT_FLOAT_EQ(stage.unMoinsCoeffDC, 1.0f - stage.coeffDC);
}

TEST(OutputStage, DcBlockerFlushesATinyState)
{
    OutputStage stage;
    stage.ChgtFreq(44100.0f);
    stage.etatDC[1] = 5e-38f;
    std::vector<float> x(4, 0.0f);
    stage.blockDc(x.data(), 4, 1);
    EXPECT_EQ(stage.etatDC[1], 0.0f);
    for (float v : x)
        EXPECT_EQ(v, 0.0f);
}

TEST(OutputStage, GainReachesTwoThirdsOfItsTargetInSeventyMilliseconds)
{
    OutputStage stage;
    stage.ChgtFreq(44100.0f);
    stage.gainCible = 1.0f;
    const int n = static_cast<int>(0.070 * 44100.0);
    std::vector<float> left(static_cast<std::size_t>(n), 1.0f), right(static_cast<std::size_t>(n), 2.0f);
    stage.applyGain(left.data(), right.data(), n);
    EXPECT_NEAR(stage.gainCourant, 1.0 - std::exp(-1.0), 1e-3);
    EXPECT_FLOAT_EQ(left.back(), stage.gainCourant);
    EXPECT_FLOAT_EQ(right.back(), 2.0f * stage.gainCourant);
    // The step is taken before the first sample is scaled.
    EXPECT_FLOAT_EQ(left[0], stage.coeffGain);
}

TEST(OutputStage, GainAtZeroSilencesAndMonoLeavesNoRightChannel)
{
    OutputStage stage;
    stage.ChgtFreq(44100.0f);
    std::vector<float> left(8, 0.7f);
    stage.applyGain(left.data(), nullptr, 8);
    for (float v : left)
        EXPECT_EQ(v, 0.0f);
}

// A value that is no number, in a sample or in the gain target, leaves no trace after its block: the next
// block of finite samples comes out finite, and the gain glides up again from silence.
TEST(OutputStage, ValueThatIsNoNumberLeavesNoTraceAfterItsBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OutputStage stage;
    stage.ChgtFreq(44100.0f);
    std::vector<float> block(44, 0.5f);
    block[10] = nan;
    stage.blockDc(block.data(), 44, 0);
    std::vector<float> next(44, 0.5f);
    stage.blockDc(next.data(), 44, 0);
    for (float x : next)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_NEAR(next[0], 0.5f, 2e-3f) << "the blocker starts again from silence";

    stage.gainCible = nan;
    std::vector<float> left(44, 1.0f);
    stage.applyGain(left.data(), nullptr, 44);
    EXPECT_EQ(stage.gainCourant, 0.0f);
    stage.gainCible = 1.0f;
    std::vector<float> ones(4410, 1.0f);
    stage.applyGain(ones.data(), nullptr, 4410);
    for (float x : ones)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(ones.back(), 0.6f);
}

} // namespace
} // namespace velto
