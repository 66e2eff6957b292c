// Tests of CLfoSin: the table sine and its shifted outputs, rate limits, shared tables, the wandering
// triangle.
#include "effects/effect_lfo.h"
#include "dsp/constants.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
