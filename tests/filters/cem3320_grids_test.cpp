// Correction grids: the reference values at their grid points, the axes, and the properties of the whole
// grids.
#include "filters/cem3320_grids.h"

#include "grid_generator.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace velto
{
namespace
{

// One reference row: its row index in each grid and six values each for the design cutoff and the
// C and L factors, at columns kFirstColumn to kFirstColumn + 5.
struct ReferenceRow
{
    int row;
    // Design cutoffs in Hz. Each lies above its column's axis cutoff; for example, 1529 at the
    // 1500 Hz column is a ratio of about 1.019.
    float freq[6];
    // Row 1 holds only 1 or 0.9 here, the coarse C values the generator test sets aside for
    // resonance 0.1.
    float c[6];
    float l[6];
};

// Columns 1000, 1500, 2000, 2250, 2325, 2500 Hz (14 .. 19).
constexpr int kFirstColumn = 14;
// The tests compare these literals with EXPECT_EQ, so a change to the checked-in grids must be
// matched here.
constexpr ReferenceRow kReferenceRows[] = {
    {1,
     {1010.0f, 1529.0f, 2040.0f, 2310.0f, 2380.5f, 2580.0f},
     {1.0f, 1.0f, 1.0f, 0.9f, 0.9f, 0.9f},
     {1.0f, 1.0f, 1.0f, 0.995f, 0.995f, 0.995f}},
    {7,
     {1043.5f, 1606.5f, 2201.5f, 2507.5f, 2604.5f, 2826.2f},
     {0.913f, 0.878f, 0.842f, 0.825f, 0.819f, 0.808f},
     {0.945f, 0.923f, 0.905f, 0.893f, 0.889f, 0.882f}},
    {18,
     {1053.2f, 1624.1f, 2228.1f, 2543.0f, 2639.5f, 2868.4f},
     {0.908f, 0.869f, 0.832f, 0.816f, 0.813f, 0.801f},
     {0.94f, 0.914f, 0.889f, 0.878f, 0.876f, 0.869f}},
};

// Reads cell (i, j): i is the row, j the column. Callers pass non-negative int counters, which are
// cast to size_t for both subscripts.
float at(const Grid& g, int i, int j)
{
    return g[static_cast<size_t>(i)][static_cast<size_t>(j)];
}

TEST(CorrectionGrids, ReferenceValuesStandAtTheirGridPoints)
{
    for (const ReferenceRow& r : kReferenceRows)
    {
        // Attaches this row's description to every failure raised inside the loop.
        SCOPED_TRACE(velto::test::rowTrace(kReferenceRows, r));
        for (int q = 0; q < 6; ++q)
        {
            EXPECT_EQ(at(sTableFreqSeparation, r.row, kFirstColumn + q), r.freq[q]) << r.row << "," << q;
            EXPECT_EQ(at(sTable_C_Separation, r.row, kFirstColumn + q), r.c[q]) << r.row << "," << q;
            EXPECT_EQ(at(sTable_L_Separation, r.row, kFirstColumn + q), r.l[q]) << r.row << "," << q;
        }
    }
}

TEST(CorrectionGrids, AxesRiseAndTheirDifferencesEndInZero)
{
    // Pins the first and a late frequency difference. The last entry of each difference list must
    // be exactly zero.
    EXPECT_EQ(sTableListeFreqDiff[0], -10.0f);
    EXPECT_EQ(sTableListeFreqDiff[18], -175.0f);
    EXPECT_EQ(sTableListeFreqDiff[19], 0.0f);
    EXPECT_EQ(sTableListeResDiff[19], 0.0f);
    // Stops one entry short, so the zero last entry is not held to the strict negativity below.
    for (size_t i = 0; i + 1 < kGridSize; ++i)
    {
        EXPECT_LT(sTableListeFreqDiff[i], 0.0f);
        EXPECT_LT(sTableListeResDiff[i], 0.0f);
    }
}

TEST(CorrectionGrids, IdentityAtTheLowEndAndNearlySoBelow100Hz)
{
    for (int i = 0; i < kGridSize; ++i)
    {
        EXPECT_EQ(at(sTableFreqSeparation, i, 0), sTableListeFreq[0]);
        EXPECT_EQ(at(sTable_C_Separation, i, 0), 1.0f);
        EXPECT_EQ(at(sTable_L_Separation, i, 0), 1.0f);
        for (int j = 0; j <= 5; ++j) // up to 100 Hz
        {
            // Checked as a ratio to the axis value. At the 100 Hz column, 0.006 admits design
            // cutoffs from 99.4 to 100.6 Hz.
            EXPECT_NEAR(at(sTableFreqSeparation, i, j) / sTableListeFreq[static_cast<size_t>(j)], 1.0f,
                        0.006f);
            EXPECT_NEAR(at(sTable_C_Separation, i, j), 1.0f, 0.011f);
            EXPECT_NEAR(at(sTable_L_Separation, i, j), 1.0f, 0.007f);
        }
    }
}

TEST(CorrectionGrids, WholeGridsStayInRangeRiseWithCutoffAndResonanceAndAreSmooth)
{
    for (int i = 0; i < kGridSize; ++i)
    {
        for (int j = 0; j < kGridSize; ++j)
        {
            const float axis = sTableListeFreq[static_cast<size_t>(j)];
            // At row 18, column 19, this gives 2868.4 / 2500 ≈ 1.147, inside the 1.16 ceiling.
            const float ratio = at(sTableFreqSeparation, i, j) / axis;
            EXPECT_GE(ratio, 1.0f) << i << "," << j; // the design cutoff never lies below the wanted one
            EXPECT_LE(ratio, 1.16f) << i << "," << j;
            EXPECT_GE(at(sTable_C_Separation, i, j), 0.8f) << i << "," << j;
            EXPECT_LE(at(sTable_C_Separation, i, j), 1.0f) << i << "," << j;
            EXPECT_GE(at(sTable_L_Separation, i, j), 0.865f) << i << "," << j;
            EXPECT_LE(at(sTable_L_Separation, i, j), 1.0f) << i << "," << j;
            if (j > 0)
            {
                // Smooth along the cutoff: the correction ratio moves by at most 3.5 % per axis step (the
                // reference rows move 3.1 % from 1500 to 2000 Hz); C and L by at most the 0.1 step the
                // reference row of resonance 0.1 carries.
                const float prev =
                    at(sTableFreqSeparation, i, j - 1) / sTableListeFreq[static_cast<size_t>(j - 1)];
                // The tolerance is absolute on the ratio. In row 7, 1606.5 / 1500 ≈ 1.071 and
                // 2201.5 / 2000 ≈ 1.101 differ by about 0.030.
                EXPECT_NEAR(ratio, prev, 0.035f) << i << "," << j;
                // 0.101 rather than 0.1 leaves room for float rounding on row 1's step from 1.0 to
                // 0.9.
                EXPECT_NEAR(at(sTable_C_Separation, i, j), at(sTable_C_Separation, i, j - 1), 0.101f);
                EXPECT_NEAR(at(sTable_L_Separation, i, j), at(sTable_L_Separation, i, j - 1), 0.03f);
            }
            // Row 1 is never compared with row 0. The slack lets the cutoff dip by 0.5 Hz and C or
            // L rise by 0.001 from one row to the next.
            if (i >= 2)
            {
                // From resonance 0.5 up, more resonance needs more correction.
                EXPECT_GE(at(sTableFreqSeparation, i, j), at(sTableFreqSeparation, i - 1, j) - 0.5f)
                    << i << "," << j;
                EXPECT_LE(at(sTable_C_Separation, i, j), at(sTable_C_Separation, i - 1, j) + 0.001f)
                    << i << "," << j;
                EXPECT_LE(at(sTable_L_Separation, i, j), at(sTable_L_Separation, i - 1, j) + 0.001f)
                    << i << "," << j;
            }
        }
    }
}

TEST(CorrectionGrids, CheckedInGridsAreTheGeneratorsOutputBitForBit)
{
    const gridgen::Result result = gridgen::generate();
    // The order must match the GridKind values 0, 1, 2 that the cast below produces.
    const Grid* grids[3] = {&sTableFreqSeparation, &sTable_C_Separation, &sTable_L_Separation};
    for (int g = 0; g < 3; ++g)
    {
        for (int i = 0; i < kGridSize; ++i)
        {
            for (int j = 0; j < kGridSize; ++j)
            {
                const std::string text = gridgen::cellText(result, static_cast<gridgen::GridKind>(g), i, j);
                // Parses the generator's text for the cell. An unparseable string yields 0, so it
                // fails unless the cell is also 0.
                EXPECT_EQ(at(*grids[g], i, j), std::strtof(text.c_str(), nullptr))
                    << g << ": " << i << "," << j;
            }
        }
    }
}

TEST(CorrectionGrids, GeneratorMeasurementLandsCloseToTheReferenceValues)
{
    // Where the resonance acts (3 and 3.98) the measured loop lands within 0.3 % of the reference cutoffs and
    // about 0.01 of C and L; at resonance 0.1 the reference C values are coarse (1 or 0.9).
    const gridgen::Result result = gridgen::generate();
    EXPECT_LT(result.resonantReferenceRows.cutoff, 0.003);
    EXPECT_LT(result.resonantReferenceRows.c, 0.012);
    EXPECT_LT(result.resonantReferenceRows.l, 0.01);
    // The all-rows set gets no C bound because the coarse C values at resonance 0.1 would exceed
    // it.
    EXPECT_LT(result.allReferenceRows.cutoff, 0.009);
    EXPECT_LT(result.allReferenceRows.l, 0.01);
}

} // namespace
} // namespace velto
