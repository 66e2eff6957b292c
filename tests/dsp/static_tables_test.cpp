// CTablesStatiques: the seven records, their points against the formulas, the guard and spare points, and
// the sharing of the tables between holders.
#include "dsp/static_tables.h"

#include "dsp/constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

// Expected header of one table. The two sine tables carry zero in every ranged field.
struct RecordCase
{
    int32_t type;
    int32_t nbrPoints;
    double borne;
    double echelle;
    double valeurMin;
    double valeurMax;
    double centre;
};

// Uses a ten-digit ratio in place of an exact twelfth root of two, so semis(12) is close to 2 but
// not exactly 2. The expected values must use this same ratio to compare bit for bit with the
// tables.
double semis(double x)
{
    return std::pow(1.059463094, x);
}

TEST(CTablesStatiques, RecordsDescribeTheSevenTables)
{
    CTablesStatiques tables;
    // Each ranged table has 16385 points, so index 8192 is the centre. echelle is always 1 / (2 ×
    // borne): 1/28 for ±14, 1 for ±0.5 and 0.0625 for ±8. The weak atan table is centred on 0.2,
    // so its ends are atan(0.2 − 0.5) and atan(0.2 + 0.5).
    const RecordCase cases[] = {
        {kTableSinus, 8192, 0.0, 0.0, 0.0, 0.0, 0.0},
        {kTableAtan, 16385, 14.0, 1.0 / 28.0, -1.0, 1.0, 0.0},
        {kTableAtanFaible, 16385, 0.5, 1.0, std::atan(-0.3), std::atan(0.7), 0.2},
        {kTablePow48, 16385, 96.0, 1.0 / 192.0, semis(-96.0), semis(96.0), 0.0},
        {kTablePow96, 16385, 192.0, 1.0 / 384.0, semis(-192.0), semis(192.0), 0.0},
        {kTablePow4, 16385, 8.0, 0.0625, semis(-8.0), semis(8.0), 0.0},
        {kTableSinusLarge, 65536, 0.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        const stTable* t = tables.GetPtrTable(c.type);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->points, nullptr);
        EXPECT_EQ(t->nbrPoints, c.nbrPoints);
        // indexMax is the last interpolated index, one below the point count.
        EXPECT_EQ(t->indexMax, c.nbrPoints - 1);
        EXPECT_EQ(t->borne, c.borne);
        EXPECT_EQ(t->echelle, c.echelle);
        EXPECT_EQ(t->valeurMin, c.valeurMin);
        EXPECT_EQ(t->valeurMax, c.valeurMax);
        EXPECT_EQ(t->centre, c.centre);
    }
    // Every record points at an array of its own.
    for (int32_t a = 0; a < kTableCount; ++a)
    {
        for (int32_t b = a + 1; b < kTableCount; ++b)
        {
            // Checks every pair of distinct types, so two records can never share one array.
            EXPECT_NE(tables.GetPtrTable(a)->points, tables.GetPtrTable(b)->points) << a << " " << b;
        }
    }
    // An index outside the seven records yields null instead of reading past the array.
    EXPECT_EQ(tables.GetPtrTable(7), nullptr);
    EXPECT_EQ(tables.GetPtrTable(-1), nullptr);
}

TEST(CTablesStatiques, SemitoneEndValuesUseTheTenDigitBase)
{
    CTablesStatiques tables;
    const stTable* pow48 = tables.GetPtrTable(kTablePow48);
    EXPECT_NEAR(pow48->valeurMin, 0.0039062501, 1e-10);
    EXPECT_NEAR(pow48->valeurMax, 255.9999917, 1e-7);
    // With the ten-digit base, 2^8 is not reached exactly; an exact root of two would give 256.
    EXPECT_NE(pow48->valeurMax, 256.0);
    // The atan record stores 1.0 as its upper value, not the atan of its bound.
    EXPECT_NE(tables.GetPtrTable(kTableAtan)->valeurMax, std::atan(14.0));
}

TEST(CTablesStatiques, PointsFollowTheirFormulas)
{
    CTablesStatiques tables;
    struct RangeCase
    {
        int32_t type;
        double (*f)(double);
        double halfWidth;
        double centre;
    };
    const RangeCase ranges[] = {
        {kTableAtan, [](double x) { return std::atan(x); }, 14.0, 0.0},
        {kTableAtanFaible, [](double x) { return std::atan(x); }, 0.5, 0.2},
        {kTablePow48, semis, 96.0, 0.0},
        {kTablePow96, semis, 192.0, 0.0},
        {kTablePow4, semis, 8.0, 0.0},
    };
    for (const RangeCase& c : ranges)
    {
        SCOPED_TRACE(c.type);
        const double* p = tables.GetPtrTable(c.type)->points;
        // A stride of 97 samples about 169 points across the 16385 without visiting every one.
        for (int32_t i = 0; i < kRangePoints; i += 97)
        {
            // Maps an index onto the table's range. For ±14 and centre 0, i = 0 gives −14, i =
            // 8192 gives 0 and i = 16384 gives +14.
            const double x = c.centre + (i - 8192) * c.halfWidth / 8192.0;
            // The tolerance is relative, with a tiny absolute floor so points whose value is near
            // zero, such as atan at the centre, still pass.
            ASSERT_NEAR(p[i], c.f(x), 1e-12 * std::fabs(c.f(x)) + 1e-15) << "point " << i;
        }
        // Both end points must match the formula exactly, not just within tolerance.
        EXPECT_EQ(p[0], c.f(c.centre - c.halfWidth));
        EXPECT_EQ(p[16384], c.f(c.centre + c.halfWidth));
    }
    const double* atan = tables.GetPtrTable(kTableAtan)->points;
    EXPECT_EQ(atan[8192], 0.0);
    EXPECT_EQ(tables.GetPtrTable(kTableAtanFaible)->points[8192], std::atan(0.2));
    EXPECT_EQ(tables.GetPtrTable(kTablePow48)->points[8192], 1.0);
    EXPECT_EQ(tables.GetPtrTable(kTablePow96)->points[8192], 1.0);
    EXPECT_EQ(tables.GetPtrTable(kTablePow4)->points[8192], 1.0);
    // One semitone above the centre of the ±8 table is 8192/8 points up.
    EXPECT_DOUBLE_EQ(tables.GetPtrTable(kTablePow4)->points[8192 + 1024], 1.059463094);

    for (int32_t type : {kTableSinus, kTableSinusLarge})
    {
        const stTable* t = tables.GetPtrTable(type);
        const int32_t n = t->nbrPoints;
        // A stride of 61 spreads the checks over both sine sizes. The exact equality requires the
        // table to use this same sin expression.
        for (int32_t i = 0; i < n; i += 61)
        {
            ASSERT_EQ(t->points[i], std::sin(i * 2.0 * kPi / n)) << "point " << i;
        }
        EXPECT_EQ(t->points[0], 0.0);
        // The point at index n exists beyond the period and repeats point 0, so an interpolation
        // from the last point wraps correctly.
        EXPECT_EQ(t->points[n], t->points[0]); // guard point
        EXPECT_NEAR(t->points[n / 4], 1.0, 1e-15);
    }
    // 2048 is a quarter of the 8192-point period, the sine's peak.
    EXPECT_NEAR(tables.GetPtrTable(kTableSinus)->points[2048], 1.0, 1e-15);
}

TEST(CTablesStatiques, InterpolatingAtTheUpperBoundStaysFinite)
{
    // A reader at x = centre + R lands on the last point with a fraction of 0 and weighs the spare point by
    // 0; that point must hold a number, or 0 x NaN would poison the result.
    CTablesStatiques tables;
    for (int32_t type : {kTableAtan, kTableAtanFaible, kTablePow48, kTablePow96, kTablePow4})
    {
        const stTable* t = tables.GetPtrTable(type);
        const double x = t->centre + t->borne;
        // Traced for the ±14 atan table: (14 + 14) × 1/28 × 16384 = 16384. That is the last index
        // with a fraction of 0, so index 16385, the spare point, is read. Every ranged table gives
        // the same result because 2 × borne × echelle is 1.
        const double position = (x - t->centre + t->borne) * t->echelle * t->indexMax;
        const auto i = static_cast<int32_t>(position);
        const double f = position - i;
        const double value = t->points[i] * (1.0 - f) + t->points[i + 1] * f;
        EXPECT_TRUE(std::isfinite(value)) << type;
        EXPECT_EQ(value, t->points[t->indexMax]) << type;
    }
}

TEST(CTablesStatiques, TablesLiveWhileAnyHolderLivesAndAreRebuiltAfterTheLast)
{
    // The count is shared by the whole process, so a holder left alive by another test would break
    // the expected numbers.
    const int32_t before = CTablesStatiques::instanceCount();
    ASSERT_EQ(before, 0) << "no other holder may live during this test";
    std::vector<double> firstPoints;
    {
        // std::optional with in_place lets each holder be destroyed at a chosen moment through
        // reset() while still in scope.
        std::optional<CTablesStatiques> first(std::in_place);
        std::optional<CTablesStatiques> second(std::in_place);
        EXPECT_EQ(CTablesStatiques::instanceCount(), 2);
        const stTable* pow96 = second->GetPtrTable(kTablePow96);
        // Copies the points while they are alive, to compare them with the rebuilt table later.
        firstPoints.assign(pow96->points, pow96->points + pow96->nbrPoints);
        first.reset();
        EXPECT_EQ(CTablesStatiques::instanceCount(), 1);
        ASSERT_NE(pow96->points, nullptr);
        EXPECT_EQ(pow96->points[100], firstPoints[100]); // still valid (ASan would catch a freed array)
        second.reset();
        EXPECT_EQ(CTablesStatiques::instanceCount(), 0);
        // The record is still readable after the last holder goes; only its points pointer is
        // cleared.
        EXPECT_EQ(pow96->points, nullptr); // freed with the last holder
    }
    CTablesStatiques third;
    const stTable* pow96 = third.GetPtrTable(kTablePow96);
    ASSERT_NE(pow96->points, nullptr);
    // A rebuild after all holders are gone must give the same values bit for bit.
    EXPECT_EQ(std::vector<double>(pow96->points, pow96->points + pow96->nbrPoints), firstPoints);
}

TEST(CTablesStatiques, HoldersMayComeAndGoOnSeveralThreads)
{
    // keeper holds the count at 1 or more, so the threads' holders never drop it to zero while
    // they come and go.
    CTablesStatiques keeper;
    const double* sine = keeper.GetPtrTable(kTableSinus)->points;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                {
                    CTablesStatiques holder;
                    ASSERT_NE(holder.GetPtrTable(kTableAtan)->points, nullptr);
                }
            });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    EXPECT_EQ(CTablesStatiques::instanceCount(), 1);
    // The unchanged address shows the sine array was neither freed nor rebuilt during the threads'
    // churn.
    EXPECT_EQ(keeper.GetPtrTable(kTableSinus)->points, sine); // never rebuilt while the keeper lived
}

} // namespace
} // namespace velto
