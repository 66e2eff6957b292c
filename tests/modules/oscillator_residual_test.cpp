// Residual tables and their insertion into a line FIFO.
#include "modules/oscillator_insertion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace velto
{
namespace
{

// One expected geometry: the residual set that residualSetFor must return for a rate and quality
// flag. Across the rows, samples is points divided by facteur, rounded down (22028 / 512 gives
// 43), and origine / facteur gives the samples before the event (8192 / 512 gives 16).
struct GeometryCase
{
    float rate;
    bool lowQuality;
    int32_t facteur;
    int32_t points;
    int32_t samples;
    int32_t origine;
    int32_t retard;
    const float* step;
};

// The rows pin the boundaries. Rates up to 44100 share the 44 set, and from 44101 to 48000 the 48
// set applies. Above 48000 the 96 set applies. The low-quality flag changes the set only at 44100:
// at 48000 it gives the ordinary 48 row.
const GeometryCase kGeometryCases[] = {
    {22050.0f, false, 512, 22028, 43, 8192, 11, sImpulsionScie44},
    {44100.0f, false, 512, 22028, 43, 8192, 11, sImpulsionScie44},
    {44100.0f, true, 512, 9740, 19, 2048, 11, sImpulsionScie44LowQ},
    {44101.0f, false, 1024, 45056, 44, 16384, 12, sImpulsionScie48},
    {48000.0f, true, 1024, 45056, 44, 16384, 12, sImpulsionScie48},
    {48001.0f, false, 2048, 81920, 40, 16384, 24, sImpulsionScie96},
    {96000.0f, false, 2048, 81920, 40, 16384, 24, sImpulsionScie96},
};

// Each row's expected fields are compared one by one, and SCOPED_TRACE tags any failure with the
// rate of its row.
TEST(ResidualTables, SetIsChosenBySampleRateWithItsGeometry)
{
    for (const GeometryCase& c : kGeometryCases)
    {
        SCOPED_TRACE(c.rate);
        const ResidualSet s = residualSetFor(c.rate, c.lowQuality);
        EXPECT_EQ(s.FacteurSurEch, c.facteur);
        EXPECT_EQ(s.LongueurTablePoints, c.points);
        EXPECT_EQ(s.LongueurTable, c.samples);
        EXPECT_EQ(s.OrigineTable, c.origine);
        EXPECT_EQ(s.RetardInsertion, c.retard);
        EXPECT_EQ(s.TableEchelon, c.step);
    }
    // The largest RetardInsertion among the rows is 24, for the 96 set.
    EXPECT_EQ(largestInsertionDelay(), 24);
    // The array sizes equal the point counts, so every table index below LongueurTablePoints stays
    // inside its array.
    EXPECT_EQ(sizeof(sImpulsionScie44) / sizeof(float), 22028u);
    EXPECT_EQ(sizeof(sImpulsionRampe44LowQ) / sizeof(float), 9740u);
    EXPECT_EQ(sizeof(sImpulsionRampe48) / sizeof(float), 45056u);
    EXPECT_EQ(sizeof(sImpulsionScie96) / sizeof(float), 81920u);
}

struct StepCase
{
    const char* name;
    ResidualSet set;
    double crossing;            // samples after the origin where the step passes 0.5
    std::array<double, 5> rows; // values at t = -1, 0, 1, 2, 3 samples
    double last;
    double tolerance; // distance reached to the rows by the generator's fit
};

std::vector<StepCase> stepCases()
{
    return {
        {"44",
         residualSetFor(44100.0f, false),
         1.05,
         {0.00977, -0.01301, 0.46561, 0.9535, 0.95616},
         1.00128,
         0.021},
        {"44 low quality",
         residualSetFor(44100.0f, true),
         1.01,
         {0.02982, 0.02127, 0.49387, 0.976, 0.99213},
         1.05868,
         0.047},
        {"48",
         residualSetFor(48000.0f, false),
         1.13,
         {0.0149, -0.01573, 0.41205, 0.93873, 0.9643},
         1.01532,
         0.031},
        {"96",
         residualSetFor(96000.0f, false),
         2.23,
         {-0.00388, 0.00833, 0.08246, 0.39959, 0.78098},
         1.01169,
         0.049},
    };
}

constexpr double kRampRowTolerance = 2e-4;

TEST(ResidualTables, StepPassesHalfAtItsCrossingAndSettlesAtItsLevel)
{
    for (const StepCase& c : stepCases())
    {
        SCOPED_TRACE(c.name);
        const ResidualSet& s = c.set;
        // Last upward pass through 0.5.
        int32_t cross = -1;
        // The whole table is scanned and cross is overwritten each time, so ripple crossing 0.5
        // before the main rise does not count.
        for (int32_t i = 1; i < s.LongueurTablePoints; ++i)
            if (s.TableEchelon[i - 1] < 0.5f && s.TableEchelon[i] >= 0.5f)
                cross = i;
        ASSERT_GE(cross, 0);
        // Converts a point index to samples after the origin. For the 44 set, 1.05 samples is
        // about index 8192 + 1.05 x 512, or 8730; the tolerance is two points.
        const double t = static_cast<double>(cross - s.OrigineTable) / s.FacteurSurEch;
        EXPECT_NEAR(t, c.crossing, 2.0 / s.FacteurSurEch);
        EXPECT_NEAR(s.TableEchelon[s.LongueurTablePoints - 1], c.last, 1e-6);
        EXPECT_GT(s.TableEchelon[s.LongueurTablePoints - 1], 1.0f);
        for (size_t k = 0; k < c.rows.size(); ++k)
        {
            // k = 0 reads t = -1, one sample before the origin: 8192 - 512 = 7680 for the 44 set.
            const int32_t i = s.OrigineTable + (static_cast<int32_t>(k) - 1) * s.FacteurSurEch;
            EXPECT_NEAR(s.TableEchelon[i], c.rows[k], c.tolerance) << "t = " << static_cast<int>(k) - 1;
        }
        // Near 0 well before the event, near its level well after it.
        for (int32_t i = 0; i < s.OrigineTable - 2 * s.FacteurSurEch; ++i)
            ASSERT_LT(std::fabs(s.TableEchelon[i]), 0.08f) << i;
        // Tail check starts six samples after the event, where the ringing has fallen within 0.08
        // of the final level.
        for (int32_t i = s.OrigineTable + 6 * s.FacteurSurEch; i < s.LongueurTablePoints; ++i)
            ASSERT_NEAR(s.TableEchelon[i], c.last, 0.08) << i;
    }
}

TEST(ResidualTables, RampRisesFromTheEventToExactlyOne)
{
    const std::array<std::pair<int, double>, 5> rows{
        {{0, 0.00425}, {1, 0.03613}, {2, 0.0746}, {3, 0.11062}, {11, 0.40712}}};
    const ResidualSet s44 = residualSetFor(44100.0f, false);
    for (const auto& [t, v] : rows)
    {
        SCOPED_TRACE(testing::Message() << "row at sample " << t);
        EXPECT_NEAR(s44.TableRampe[s44.OrigineTable + t * s44.FacteurSurEch], v, kRampRowTolerance);
    }

    for (const StepCase& c : stepCases())
    {
        SCOPED_TRACE(c.name);
        const ResidualSet& s = c.set;
        // The ramp's last point is exactly 1, not approximately.
        EXPECT_EQ(s.TableRampe[s.LongueurTablePoints - 1], 1.0f);
        for (int32_t i = 0; i < s.OrigineTable; ++i)
            ASSERT_LT(std::fabs(s.TableRampe[i]), 0.015f) << i;
        // About t over the tail length after the event.
        const double tail = static_cast<double>(s.LongueurTablePoints - s.OrigineTable) / s.FacteurSurEch;
        // The bound is 43 - 16 = 27 for the 44 set, so t takes 4, 8 and so on up to 24, all within
        // the table.
        for (int32_t t = 4; t < s.LongueurTable - s.OrigineTable / s.FacteurSurEch; t += 4)
            EXPECT_NEAR(s.TableRampe[s.OrigineTable + t * s.FacteurSurEch], t / tail, 0.01) << t;
    }
}

// A FIFO in which an event on sample `kEvent` (offset 0) is inserted, as the oscillator does it, once the
// delay count has passed the insertion delay.
class Insertion : public ::testing::Test
{
protected:
    static constexpr int32_t kSize = 256;
    static constexpr int32_t kEvent = 100;
    ResidualSet set_ = residualSetFor(44100.0f, false);
    std::vector<double> fifo_ = std::vector<double>(kSize, 0.0);
    // For the 44 set this is 12, one past the insertion delay of 11.
    int32_t count_ = set_.RetardInsertion + 1;      // detecting sample counts 1
    // 100 + 11 = 111: slots up to 110 are already written, and slot 111 is being generated.
    int32_t write_ = kEvent + set_.RetardInsertion; // the sample being generated at insertion
    // Reads the step table k samples from the origin, shifted by offset table points.
    double table(int32_t k, int32_t offset = 0) const
    {
        return set_.TableEchelon[set_.OrigineTable + offset + k * set_.FacteurSurEch];
    }
};

// With the 44 set, the 43 slots from k = -15 to 27 match LongueurTable. Slots up to k = 10 are
// already written and take table x h. From the write slot at k = 11 on, they take (table - 1) x h.
TEST_F(Insertion, StepFillsWrittenSlotsWithTheStepAndLaterSlotsWithTheStepMinusOne)
{
    const double h = -0.5;
    insertStep(fifo_.data(), kSize - 1, write_, set_, h, 0, count_);
    for (int32_t k = -40; k < 60; ++k)
    {
        const double got = fifo_[static_cast<size_t>(kEvent + k)];
        if (k < -15 || k > 27)
            EXPECT_EQ(got, 0.0) << k;
        else if (k <= 10)
            EXPECT_EQ(got, table(k) * h) << k;
        else
            EXPECT_EQ(got, (table(k) - 1.0) * h) << k;
    }
}

TEST_F(Insertion, SubSampleOffsetShiftsTheTableReadAndWrapsTheRing)
{
    // The offset is in table points, under one sample of 512.
    const int32_t offset = 200;
    const int32_t write = 5; // the past part wraps to the end of the ring
    insertStep(fifo_.data(), kSize - 1, write, set_, 1.0, offset, count_);
    // Event at 5 - 11 = -6, so k = -15 lands on (-21) & 255 = 235.
    const int32_t event = write - set_.RetardInsertion;
    for (int32_t k = -15; k <= 10; ++k)
        EXPECT_EQ(fifo_[static_cast<size_t>((event + k) & (kSize - 1))], table(k, offset)) << k;
    EXPECT_EQ(fifo_[static_cast<size_t>(write)], table(11, offset) - 1.0);
}

// Unlike the step, the ramp leaves slots from the write position on untouched, so k > 10 stays 0.
TEST_F(Insertion, RampTouchesOnlyWrittenSlots)
{
    const double d = 2.0;
    insertRamp(fifo_.data(), kSize - 1, write_, set_, d, 0, count_);
    for (int32_t k = -40; k < 60; ++k)
    {
        const double got = fifo_[static_cast<size_t>(kEvent + k)];
        if (k < -15 || k > 10)
            EXPECT_EQ(got, 0.0) << k;
        else
            EXPECT_EQ(got,
                      static_cast<double>(set_.TableRampe[set_.OrigineTable + k * set_.FacteurSurEch]) * d)
                << k;
    }
}

} // namespace
} // namespace velto
