// COptimFunction: semitone powers with the ten-digit base, the fast power of two and the range test.
#include "dsp/fast_math.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velto
{
namespace
{

TEST(COptimFunction, SemitonePowersUseTheTenDigitBase)
{
    COptimFunction f;
    f.Init();
    // Both semitone powers must equal std::pow with the ten-digit base bit for bit, at negative,
    // fractional and large arguments alike.
    for (double x : {-192.0, -12.0, -0.5, 0.0, 0.25, 7.0, 12.0, 96.0})
    {
        EXPECT_EQ(f.PowDouziemeDeux(x), std::pow(1.059463094, x)) << x;
        EXPECT_EQ(f.PowDouziemeDeuxPure(x), f.PowDouziemeDeux(x)) << x;
    }
    EXPECT_EQ(f.PowDouziemeDeux(0.0), 1.0);
    // Twelve semitones give 1.9999999918 rather than 2, because the base is cut to ten digits.
    EXPECT_NEAR(f.PowDouziemeDeux(12.0), 1.9999999918, 1e-10);
    EXPECT_NE(f.PowDouziemeDeux(12.0), 2.0);
}

TEST(COptimFunction, FastExp2IsExactAtIntegersAndLinearBetween)
{
    struct Case
    {
        double x;
        double expected;
    };
    // Between integers the result is the chord of 2^x. At -2.25 that is 2^-3 × (1 + 0.75) =
    // 0.21875, and at 10.75 it is 1024 × 1.75 = 1792.
    const Case cases[] = {
        {0.0, 1.0},
        {3.0, 8.0},
        {0.5, 1.5},
        {-0.5, 0.75},
        {-1.0, 0.5},
        {-2.25, 0.21875},
        {10.75, 1792.0},
        {-1022.0, std::ldexp(1.0, -1022)},
        {1023.0, std::ldexp(1.0, 1023)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(COptimFunction::fast_exp2(c.x), c.expected) << c.x;
    }
    // Above 2^x everywhere else, by at most 6.15 %.
    double worst = 0.0;
    // The chord never falls below the curve. Its largest excess, (1 + f) / 2^f, peaks near f ≈
    // 0.44 at about 1.0615.
    for (double x = -20.0; x < 20.0; x += 0.001)
    {
        const double ratio = COptimFunction::fast_exp2(x) / std::exp2(x);
        ASSERT_GE(ratio, 1.0 - 1e-12) << x;
        worst = std::max(worst, ratio);
    }
    EXPECT_LT(worst, 1.0615);
    EXPECT_GT(worst, 1.061);
}

TEST(COptimFunction, FastExp2OutsideItsRangeGivesTheLimits)
{
    // 1024 overflows to HUGE_VAL, -1023 lies below -1022 and gives 0, and NaN passes through
    // unchanged.
    EXPECT_EQ(COptimFunction::fast_exp2(1024.0), HUGE_VAL);
    EXPECT_EQ(COptimFunction::fast_exp2(1e300), HUGE_VAL);
    EXPECT_EQ(COptimFunction::fast_exp2(-1023.0), 0.0);
    EXPECT_EQ(COptimFunction::fast_exp2(-HUGE_VAL), 0.0);
    EXPECT_TRUE(std::isnan(COptimFunction::fast_exp2(std::numeric_limits<double>::quiet_NaN())));
}

TEST(COptimFunction, TestNanRapideFlagsValuesBeyondTheArctangentTable)
{
    struct Case
    {
        double x;
        int32_t expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The flag switches on at a magnitude between 14.0016 and 14.0018, with the same threshold on
    // both signs. NaN and both infinities are flagged as well.
    const Case cases[] = {
        {0.0, 0},     {14.0, 0},     {-14.0, 0}, {14.0016, 0}, {-14.0016, 0}, {14.01, 1}, {-14.01, 1},
        {14.0018, 1}, {-14.0018, 1}, {nan, 1},   {inf, 1},     {-inf, 1},     {1e300, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(COptimFunction::testNanRapide(c.x), c.expected) << c.x;
    }
}

TEST(COptimFunction, AtanIsTheLibraryArctangent)
{
    EXPECT_EQ(COptimFunction::Atan(0.5), std::atan(0.5));
}

} // namespace
} // namespace velto
