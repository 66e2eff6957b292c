#include "plugin/program_fade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velto
{
namespace
{

// Runs the fade over a signal of ones in sub-blocks and returns the gains it applied.
std::vector<float> run(ProgramFade& fade, int32_t samples, int32_t subBlock)
{
    std::vector<float> gains;
    std::vector<float> left(static_cast<std::size_t>(subBlock)), right(static_cast<std::size_t>(subBlock));
    for (int32_t done = 0; done < samples; done += subBlock)
    {
        const int32_t n = std::min(subBlock, samples - done);
        std::fill(left.begin(), left.end(), 1.0f);
        std::fill(right.begin(), right.end(), 1.0f);
        fade.apply(left.data(), right.data(), n);
        for (int32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)]);
            gains.push_back(left[static_cast<std::size_t>(i)]);
        }
    }
    return gains;
}

TEST(ProgramFade, FallsToExactZeroAtTheFadeLengthThenWaitsThenRises)
{
    struct Case
    {
        float fs;
        int32_t length;
    };
    for (const Case c : {Case{44100.0f, 2756}, Case{48000.0f, 3000}, Case{96000.0f, 6000},
                         Case{192000.0f, 12000}, Case{22050.0f, 1378}})
    {
        for (int32_t subBlock : {44, 17, 1})
        {
            ProgramFade fade;
            fade.FonduTermine = 0;
            fade.start(c.fs);
            EXPECT_EQ(fade.LongueurFondu, c.length);
            EXPECT_EQ(fade.PasFondu, 1.0f / static_cast<float>(c.length));

            const std::vector<float> out = run(fade, c.length, subBlock);
            EXPECT_EQ(out[0], 1.0f - fade.PasFondu) << "the step comes before the first sample";
            EXPECT_GT(out[static_cast<std::size_t>(c.length) - 2], 0.0f) << c.fs;
            EXPECT_EQ(out.back(), 0.0f) << c.fs << " Hz: zero exactly at sample " << c.length;
            for (std::size_t i = 1; i < out.size(); ++i)
                ASSERT_LT(out[i], out[i - 1]) << "linear fall, sample " << i;
            EXPECT_EQ(fade.FonduTermine, 1);

            // Waiting: silence however long, until the reprogramming clears FonduTermine.
            for (float g : run(fade, 5000, subBlock))
                ASSERT_EQ(g, 0.0f);
            fade.FonduTermine = 0;

            const std::vector<float> in = run(fade, c.length + 100, subBlock);
            EXPECT_EQ(in[0], fade.PasFondu.load());
            EXPECT_LT(in[static_cast<std::size_t>(c.length) - 2], 1.0f);
            EXPECT_EQ(in[static_cast<std::size_t>(c.length) - 1], 1.0f)
                << c.fs << " Hz: full gain at sample " << c.length;
            EXPECT_EQ(fade.FonduEnCours, 0);
            EXPECT_EQ(in.back(), 1.0f);
        }
    }
}

TEST(ProgramFade, ANewStartFadesOutFromFullGainWhateverTheState)
{
    ProgramFade fade;
    fade.start(44100.0f);
    run(fade, 1000, 44);
    EXPECT_LT(fade.GainFonduSortie, 0.7f);
    fade.start(44100.0f);
    EXPECT_EQ(fade.GainFonduSortie, 1.0f);
    const std::vector<float> out = run(fade, 2756, 44);
    EXPECT_EQ(out[0], 1.0f - fade.PasFondu);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST(ProgramFade, BelowSixteenHertzEachRampEndsOnItsFirstSample)
{
    ProgramFade fade;
    fade.start(10.0f);
    EXPECT_EQ(fade.LongueurFondu, 0);
    EXPECT_TRUE(std::isinf(fade.PasFondu.load()));
    EXPECT_EQ(run(fade, 1, 1)[0], 0.0f);
    fade.FonduTermine = 0;
    const std::vector<float> in = run(fade, 3, 3);
    EXPECT_EQ(in[0], 1.0f);
    EXPECT_EQ(fade.FonduEnCours, 0);
}

TEST(ProgramFade, IdleFadeAndMonoSubBlocks)
{
    ProgramFade fade;
    fade.FonduEnCours = 0;
    std::vector<float> left(10, 0.5f);
    fade.apply(left.data(), nullptr, 10);
    EXPECT_EQ(left[9], 0.5f) << "no fade, no change";

    fade.start(44100.0f);
    fade.apply(left.data(), nullptr, 10);
    EXPECT_FLOAT_EQ(left[9], 0.5f * (1.0f - 10.0f * fade.PasFondu));
}

} // namespace
} // namespace velto
