// Tests of CLfoSin: the table sine and its shifted outputs, rate limits, shared tables, the wandering
// triangle.
#include "effects/effect_lfo.h"
#include "dsp/constants.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

TEST(CLfoSin, FirstCallReturnsTheSineOfOneStep)
{
    CLfoSin lfo;
    EXPECT_EQ(lfo.Init(44100.0f, 1, nullptr, 0, 0.2f), 0);
    EXPECT_TRUE(lfo.ownsTable());
    ASSERT_EQ(lfo.GetTailleTableSinus(), 8192);
    EXPECT_EQ(lfo.GetAdrTableSinus()[8192], lfo.GetAdrTableSinus()[0]); // guard point
    EXPECT_NEAR(lfo.GestionLfo(), std::sin(kTwoPi * 0.1 / 44100.0), 1e-7);
    lfo.Fin();
}

TEST(CLfoSin, FollowsTheSineAndWrapsOverManyCycles)
{
    CLfoSin lfo;
    lfo.Init(1000.0f, 1, nullptr, 0, 0.2f);
    lfo.SetFrequence(7.0f);
    for (int i = 1; i <= 3000; ++i)
    {
        const float out = lfo.GestionLfo();
        ASSERT_NEAR(out, std::sin(kTwoPi * lfo.phase() / 8192.0), 2e-6) << i;
        ASSERT_LE(lfo.phase(), 8191.0f);
    }
    lfo.Fin();
}

TEST(CLfoSin, DefaultShiftedOutputLagsAQuarterCycle)
{
    CLfoSin lfo;
    lfo.Init(44100.0f, 1, nullptr, 0, 0.2f);
    lfo.SetFrequence(3.0f);
    EXPECT_EQ(lfo.phaseOffset(0), 2048);
    for (int i = 0; i < 20000; ++i)
    {
        lfo.GestionLfo();
        const double angle = kTwoPi * lfo.phase() / 8192.0;
        ASSERT_NEAR(lfo.SortieLFODephasee(), -std::cos(angle), 2e-6);
        ASSERT_NEAR(lfo.SortieLFODephasee2(), -std::cos(angle), 2e-6);
    }
    lfo.Fin();
}

TEST(CLfoSin, OffsetsAreInHalfCycles)
{
    struct Case
    {
        float offset;
        int32_t points;
        double sign; // shifted output relative to the main output
    };
    const Case cases[] = {{1.0f, 4096, -1.0}, {2.0f, 8192, 1.0}, {0.75f, 3072, 0.0}, {3.1f, 12697, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        CLfoSin lfo;
        lfo.Init(44100.0f, 1, nullptr, 0, 0.2f);
        lfo.SetFrequence(5.0f);
        lfo.SetDephasage3(c.offset);
        EXPECT_EQ(lfo.phaseOffset(2), c.points) << c.offset;
        for (int i = 0; i < 5000; ++i)
        {
            const float main = lfo.GestionLfo();
            const double expected = std::sin(kTwoPi * (lfo.phase() - static_cast<float>(c.points)) / 8192.0);
            ASSERT_NEAR(lfo.SortieLFODephasee3(), expected, 2e-6) << c.offset;
            if (c.sign != 0.0)
            {
                ASSERT_NEAR(lfo.SortieLFODephasee3(), c.sign * main, 2e-6) << c.offset;
            }
        }
        lfo.Fin();
    }
}

TEST(CLfoSin, RatesBelowTheFloorAreRaised)
{
    const float rates[] = {0.0f, -5.0f, 1e-9f, std::numeric_limits<float>::quiet_NaN()};
    for (float r : rates)
    {
        CLfoSin lfo;
        lfo.Init(44100.0f, 1, nullptr, 0, 0.2f);
        lfo.SetFrequence(r);
        EXPECT_EQ(lfo.rate(), 0.000001f) << r;
        EXPECT_TRUE(std::isfinite(lfo.GestionLfo()));
        lfo.Fin();
    }
}

TEST(CLfoSin, AnExtremeRateStillReturnsAValueOnTheTable)
{
    CLfoSin lfo;
    lfo.Init(44100.0f, 1, nullptr, 0, 0.2f);
    lfo.SetFrequence(1e30f);
    for (int i = 0; i < 10; ++i)
    {
        const float v = lfo.GestionLfo();
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), 1.0f);
        ASSERT_LE(std::fabs(lfo.SortieLFODephasee()), 1.0f);
    }
    lfo.Fin();
}

// A shifted position folded up from just below 0 can round to exactly the table size; it must still read
// inside the table. The borrowed table holds one point more than the LFO may read, a NaN, so a read past the
// guard point shows in the output in any build.
TEST(CLfoSin, ShiftedOutputsReadInsideTheTableAtTheFoldEdges)
{
    constexpr int32_t kSize = 8192;
    std::vector<double> table(kSize + 2);
    for (int32_t i = 0; i <= kSize; ++i)
    {
        table[static_cast<size_t>(i)] = std::sin(kTwoPi * i / kSize);
    }
    table[kSize + 1] = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        float phase;    // reached in one call at a sample rate of 1 Hz, before the main fold
        float offset;   // half cycles
        double shifted; // table points the shifted output stands at
    };
    const float below1024 = std::nextafter(1024.0f, 0.0f);
    const float below4096 = std::nextafter(4096.0f, 0.0f);
    const float belowSize = std::nextafter(8192.0f, 0.0f);
    const Case cases[] = {
        {"just_below_0_rounds_up_to_size", below1024, 0.25f, below1024 - 1024.0},
        {"just_below_0_half_a_cycle_on", below4096, 1.0f, below4096 - 4096.0},
        {"just_below_size_unrounded", belowSize, 0.0f, belowSize - 8192.0},
        {"just_below_minus_size", below1024, 2.25f, below1024 - 9216.0},
        {"just_below_twice_the_size", below1024, -1.75f, below1024 + 7168.0},
        {"exactly_0", 1024.0f, 0.25f, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        CLfoSin lfo;
        lfo.Init(1.0f, 1, table.data(), kSize, 0.2f);
        lfo.SetFrequence(c.phase / static_cast<float>(kSize));
        lfo.SetDephasage(c.offset);
        const float main = lfo.GestionLfo();
        ASSERT_TRUE(std::isfinite(main));
        const float shifted = lfo.SortieLFODephasee();
        ASSERT_TRUE(std::isfinite(shifted));
        EXPECT_NEAR(shifted, std::sin(kTwoPi * c.shifted / kSize), 1e-6);
        lfo.Fin();
    }
}

// The case found on the phaser: 0.09 Hz, offset 0.25, at 44.1 kHz; its 553 783rd call folds the shifted
// position to the table size.
TEST(CLfoSin, ALongSweepOnABorrowedTableStaysFinite)
{
    constexpr int32_t kSize = 8192;
    std::vector<double> table(kSize + 2, std::numeric_limits<double>::quiet_NaN());
    for (int32_t i = 0; i <= kSize; ++i)
    {
        table[static_cast<size_t>(i)] = std::sin(kTwoPi * i / kSize);
    }
    CLfoSin lfo;
    lfo.Init(44100.0f, 1, table.data(), kSize, 0.1f);
    lfo.SetFrequence(0.09f);
    lfo.SetDephasage(0.25f);
    for (int32_t step = 1; step <= 560000; ++step)
    {
        lfo.GestionLfo();
        const float v = lfo.SortieLFODephasee();
        ASSERT_TRUE(std::isfinite(v)) << step;
        ASSERT_LE(std::fabs(v), 1.0f) << step;
    }
    lfo.Fin();
}

TEST(CLfoSin, ABorrowerReleasesNothingOfTheOwnersTable)
{
    CLfoSin owner;
    owner.Init(44100.0f, 1, nullptr, 8192, 0.2f);
    CLfoSin borrower;
    borrower.Init(44100.0f, 1, owner.GetAdrTableSinus(), owner.GetTailleTableSinus(), 0.1f);
    EXPECT_FALSE(borrower.ownsTable());
    EXPECT_EQ(borrower.GetAdrTableSinus(), owner.GetAdrTableSinus());
    const float expected = borrower.GestionLfo();
    borrower.Fin();
    EXPECT_EQ(borrower.GetAdrTableSinus(), nullptr);
    ASSERT_NE(owner.GetAdrTableSinus(), nullptr);
    EXPECT_NEAR(owner.GetAdrTableSinus()[2048], 1.0, 1e-15);
    EXPECT_EQ(owner.GestionLfo(), expected); // same rate, same table, same first step
    owner.Fin();
}

TEST(CLfoSin, ChgtFreqKeepsThePhaseAndRescalesTheStep)
{
    CLfoSin lfo;
    lfo.Init(1000.0f, 1, nullptr, 0, 0.2f);
    lfo.SetFrequence(1.0f);
    lfo.GestionLfo();
    const float before = lfo.phase();
    EXPECT_FLOAT_EQ(before, 8.192f);
    lfo.ChgtFreq(2000.0f);
    EXPECT_EQ(lfo.phase(), before);
    lfo.GestionLfo();
    EXPECT_NEAR(lfo.phase() - before, 4.096f, 1e-5f);
    lfo.Fin();
}

TEST(CLfoSin, TriangleStartsAtTheSeedAndStaysWithinAboutOne)
{
    CLfoSin lfo;
    lfo.Init(44100.0f, 1, nullptr, 0, 0.2f);
    // Falling slope 2 x 0.1 / 0.5 per second, one call of 1 / 44100 s.
    EXPECT_NEAR(lfo.GestionLfoTriangle(), 0.2 - 0.4 / 44100.0, 1e-7);

    lfo.SetFrequence(50.0f);
    float low = 0.0f;
    float high = 0.0f;
    int turns = 0;
    float previous = lfo.GestionLfoTriangle();
    bool rising = false;
    for (int i = 0; i < 44100; ++i)
    {
        const float v = lfo.GestionLfoTriangle();
        low = std::min(low, v);
        high = std::max(high, v);
        const bool nowRising = v > previous;
        turns += nowRising != rising ? 1 : 0;
        rising = nowRising;
        previous = v;
    }
    EXPECT_GT(high, 0.95f);
    EXPECT_LT(high, 1.05f);
    EXPECT_LT(low, -0.95f);
    EXPECT_GT(low, -1.05f);
    // Two turns per cycle; the wandering rate keeps the cycle count within half and one and a half times 50.
    EXPECT_GT(turns, 50);
    EXPECT_LT(turns, 150 * 2);
    lfo.Fin();
}

} // namespace
} // namespace velto
