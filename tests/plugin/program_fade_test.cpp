#include "plugin/program_fade.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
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
    const Case cases[] = {
        {44100.0f, 2756}, {48000.0f, 3000}, {96000.0f, 6000}, {192000.0f, 12000}, {22050.0f, 1378}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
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

TEST(ProgramFade, TheLengthIsBoundedForAnyRate)
{
    const struct
    {
        float fs;
        int32_t length;
    } cases[] = {{16.0f, 1},
                 {1.7e10f, static_cast<int32_t>(0.0625f * 1.7e10f)},
                 {3.5e10f, ProgramFade::kMaxFadeLength},
                 {3.0e38f, ProgramFade::kMaxFadeLength},
                 {std::numeric_limits<float>::infinity(), ProgramFade::kMaxFadeLength},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {-44100.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        ProgramFade fade;
        fade.start(c.fs);
        EXPECT_EQ(fade.LongueurFondu, c.length) << c.fs;
        EXPECT_GT(fade.PasFondu, 0.0f) << c.fs;
    }

    // The longest ramp still falls: its first samples are scaled by whole steps.
    ProgramFade fade;
    fade.start(3.0e38f);
    const std::vector<float> out = run(fade, 44, 44);
    EXPECT_EQ(out[0], 1.0f - fade.PasFondu);
    EXPECT_LT(out[43], 1.0f);
}

// While notes wait for the new program, a fade-out has nothing to soften once the output is silent (below
// -120 dBFS): it ends at that sub-block, and when the output stays silent until the reprogramming, the first
// sub-block after it plays at full gain (the engine starts afresh from silence: the notes keep their attack).
// Sound before or during the wait keeps the ramps, and so does a fade that no notes wait for.
TEST(ProgramFade, ASilentOutputEndsTheFadeOutThatNotesWaitForAndNeedsNoFadeIn)
{
    constexpr float kTiny = 0.5f * ProgramFade::kSilentLevel;
    constexpr float kFaint = 2.0f * ProgramFade::kSilentLevel;
    struct Case
    {
        const char* what;
        int32_t soundingBefore; // sub-blocks of 44 with sound before the output falls silent
        float silence;          // what the silent sub-blocks hold
        bool soundInWait;       // a sub-block of the wait holds sound
        bool fadesIn;
    };
    const Case cases[] = {
        {"silent from the start", 0, 0.0f, false, false},
        {"below -120 dBFS from the start", 0, kTiny, false, false},
        {"silent halfway through the ramp", 20, 0.0f, false, false},
        {"silent, then a sound comes back during the wait", 0, 0.0f, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        ProgramFade fade;
        fade.FonduTermine = 0;
        fade.start(44100.0f);
        std::vector<float> left(44), right(44);
        const auto block = [&](float value)
        {
            std::fill(left.begin(), left.end(), value);
            std::fill(right.begin(), right.end(), value);
            return fade.apply(left.data(), right.data(), 44, true);
        };
        for (int32_t i = 0; i < c.soundingBefore; ++i)
            EXPECT_FALSE(block(1.0f));
        EXPECT_GT(fade.GainFonduSortie, 0.0f);
        EXPECT_TRUE(block(c.silence)) << "the fade-out ends on the first silent sub-block";
        EXPECT_EQ(fade.FonduTermine, 1);
        EXPECT_EQ(fade.GainFonduSortie, 0.0f);
        EXPECT_TRUE(fade.fadedOut());
        EXPECT_EQ(left[43], 0.0f);
        EXPECT_FALSE(block(c.silence));
        EXPECT_FALSE(block(c.soundInWait ? 1.0f : c.silence));
        EXPECT_EQ(left[0], 0.0f) << "the wait is silent";
        EXPECT_EQ(right[43], 0.0f);

        fade.FonduTermine = 0; // the timer has reprogrammed the engine
        block(1.0f);
        if (c.fadesIn)
        {
            EXPECT_EQ(left[0], fade.PasFondu.load());
            EXPECT_EQ(fade.FonduEnCours, 1);
        }
        else
        {
            EXPECT_EQ(left[0], 1.0f);
            EXPECT_EQ(right[43], 1.0f);
            EXPECT_EQ(fade.FonduEnCours, 0);
            EXPECT_EQ(fade.GainFonduEntree, 1.0f);
        }
    }

    // A faint sound, just above the level, is faded as any other; so is silence when no notes wait.
    for (const auto& [level, notesWait] : {std::pair{kFaint, true}, std::pair{0.0f, false}})
    {
        ProgramFade fade;
        fade.FonduTermine = 0;
        fade.start(44100.0f);
        std::vector<float> block(44, level);
        EXPECT_FALSE(fade.apply(block.data(), nullptr, 44, notesWait));
        EXPECT_EQ(fade.FonduTermine, 0);
        EXPECT_FLOAT_EQ(fade.GainFonduSortie, 1.0f - 44.0f * fade.PasFondu);
        EXPECT_FALSE(fade.fadedOut());
    }
}

// Places a start of the fade at the moment a sub-block's ramp is done and about to be published, as a
// control thread may.
struct Interleaved
{
    ProgramFade& fade;
    bool startInside = false;

    std::vector<float> apply(int32_t n)
    {
        std::vector<float> left(static_cast<std::size_t>(n), 1.0f);
        fade.apply(
            left.data(), nullptr, n, false,
            [](void* self)
            {
                auto* me = static_cast<Interleaved*>(self);
                if (me->startInside)
                    me->fade.start(1600.0f); // a ramp of 100 samples
                me->startInside = false;
            },
            this);
        return left;
    }
};

TEST(ProgramFade, AStartDuringASubBlockIsNeitherLostNorContinuedFromTheOldStep)
{
    struct Case
    {
        const char* what;
        int32_t before; // samples run first, sub-blocks of 10, before the sub-block that the start interrupts
        bool reprogrammed; // the timer ended the wait before the interrupted sub-block
    };
    const Case cases[] = {
        {"inside the fade-out", 30, false},
        {"inside the sub-block that ends the fade-out", 90, false},
        {"inside the wait", 300, false},
        {"inside the fade-in", 130, true},
        {"inside the sub-block that ends the fade-in", 190, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        SCOPED_TRACE(c.what);
        ProgramFade fade;
        fade.FonduTermine = 0;
        fade.start(1600.0f);
        Interleaved audio{fade};
        for (int32_t done = 0; done < c.before; done += 10)
        {
            audio.apply(10);
            if (c.reprogrammed && fade.FonduTermine == 1)
                fade.FonduTermine = 0;
        }
        ASSERT_EQ(fade.FonduEnCours, 1);
        audio.startInside = true;
        audio.apply(10);
        EXPECT_EQ(fade.FonduEnCours, 1) << "the new fade runs";
        fade.FonduTermine = 0;

        // The next sub-block begins the new fade from full gain, and it falls to silence after 100 samples.
        const std::vector<float> next = audio.apply(10);
        EXPECT_EQ(next[0], 1.0f - fade.PasFondu);
        EXPECT_FLOAT_EQ(next[9], 0.9f);
        for (int32_t done = 10; done < 100; done += 10)
            audio.apply(10);
        EXPECT_EQ(fade.GainFonduSortie, 0.0f);
        EXPECT_EQ(fade.FonduTermine, 1);
    }
}

// The audio thread fades sub-block after sub-block while a control thread starts fades at random moments and
// ends the waits as the timer does. With ramps of 100 samples in sub-blocks of 44, a sub-block begins at
// exactly one step below full gain only when it begins a new fade. So each start must show as exactly one
// such sub-block once two sub-blocks have run after it, and the fade it started must still be running then.
TEST(ProgramFade, StartsFromAnotherThreadAreNeitherLostNorContinuedFromAStaleStep)
{
    ProgramFade fade;
    fade.start(1600.0f);
    const float firstGain = 1.0f - fade.PasFondu;
    std::atomic<int32_t> applies{0};
    std::atomic<int32_t> restarts{0};
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            std::vector<float> left(44);
            while (!done.load())
            {
                std::fill(left.begin(), left.end(), 1.0f);
                fade.apply(left.data(), nullptr, 44);
                if (left[0] == firstGain)
                    restarts.fetch_add(1);
                applies.fetch_add(1);
            }
        });

    uint32_t random = 12345u; // a fixed sequence of waits
    int32_t missed = 0;
    int32_t ended = 0;
    constexpr int32_t kStarts = 1500;
    for (int32_t i = 0; i < kStarts; ++i)
    {
        random = random * 1664525u + 1013904223u;
        const int32_t until = applies.load() + static_cast<int32_t>((random >> 16) % 12u);
        while (applies.load() < until)
            if (fade.FonduTermine.load() == 1)
                fade.FonduTermine.store(0); // the timer has reprogrammed the engine
        fade.start(1600.0f);
        const int32_t after = applies.load() + 2;
        while (applies.load() < after)
            std::this_thread::yield();
        missed += restarts.load() == i + 2 ? 0 : 1; // the first fade, then this one
        ended += fade.FonduEnCours.load() == 1 ? 0 : 1;
    }
    done = true;
    audio.join();
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(restarts.load(), kStarts + 1);
}

} // namespace
} // namespace velto
