// Design tables and response lookups of CFiltrage12dB: the values the tables are known by, the generated
// sets against their generator and their ranges and markers, grid placement and the interpolation engines.
#include "filters/biquad_filter.h"
#include "filters/filter_tables.h"

#include "design_table_generator.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velto::test
{
namespace
{

// Flat index into a bell design set. The frequency point is outermost, then the bell resonance
// point, and the gain point varies fastest, so the gain points of one row sit next to each other.
// For example, bell(kF1k, kBellQ1, g) walks the 1 kHz, Q 1 row as g runs.
size_t bell(int32_t f, int32_t q, int32_t g)
{
    return static_cast<size_t>((f * kBellResPoints + q) * kGainPoints + g);
}
// Uses the same layout with the shelf resonance count. Both shelf sets share it, so one index
// reads the correcting set and the IIR set at the same grid point.
size_t shelf(int32_t f, int32_t q, int32_t g)
{
    return static_cast<size_t>((f * kShelfResPoints + q) * kGainPoints + g);
}

// Grid positions: 1 kHz is frequency point 6, 10 kHz point 13, 18 kHz point 18; Q 1 is bell point 6 and
// shelf point 3, Q 2 shelf point 5.
constexpr int32_t kF1k = 6, kF10k = 13, kF18k = 18, kBellQ1 = 6, kShelfQ1 = 3;

// Spot-checks one printed row of each shelf set against literal values: the 10 kHz, Q 1 row of the
// correcting set and the 18 kHz, Q 1 row of the IIR set.
TEST(FilterTables, PrintedRowsOfTheShelfSets)
{
    // Correction lengths across the 31 gain points. They are symmetric about the middle, with a
    // flat run of 10 around the centre of the row.
    const int32_t longCorr[kGainPoints] = {22, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 10, 10,
                                           10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 22};
    for (int32_t g = 0; g < kGainPoints; ++g)
    {
        const size_t i = shelf(kF10k, kShelfQ1, g);
        EXPECT_EQ(sTableLongCorr_Shelf[i], longCorr[g]) << g;
        EXPECT_EQ(sTableTauxFenetre_Shelf[i], 0.8f);
        EXPECT_EQ(sTableLongSinCard_Shelf[i], 11);
        // The section code switches inside the row: code 6 up to gain point 14 and code 1 from
        // point 15. Section frequency, gain and resonance stay 0 along the whole row.
        EXPECT_EQ(sTableTypeIIR_Shelf[i], g <= 14 ? 6 : 1) << g;
        EXPECT_EQ(sTableFreqIIR_Shelf[i], 0.0f);
        EXPECT_EQ(sTableGainIIR_Shelf[i], 0.0f);
        EXPECT_EQ(sTableResIIR_Shelf[i], 0.0f);
    }
    // The sinc centre is 0.5 at the middle gain point and moves to either side at the ends: 0.316
    // at point 0 and 0.684 at point 30. The two end values add to 1.
    EXPECT_FLOAT_EQ(sTableDecalSinCard_Shelf[shelf(kF10k, kShelfQ1, 0)], 0.316f);
    EXPECT_FLOAT_EQ(sTableDecalSinCard_Shelf[shelf(kF10k, kShelfQ1, 15)], 0.5f);
    EXPECT_FLOAT_EQ(sTableDecalSinCard_Shelf[shelf(kF10k, kShelfQ1, 30)], 0.684f);

    // Fitted section frequencies, compared with exact equality. Any regeneration of the IIR shelf
    // set must reproduce them bit for bit.
    const float freq18[kGainPoints] = {10486, 11006, 11252, 11490, 11719, 11940, 12360, 12560,
                                       12752, 13117, 13117, 13291, 13459, 13459, 13621, 13621,
                                       13621, 13621, 13459, 13459, 13291, 13117, 12752, 12560,
                                       12154, 11940, 11719, 11490, 11006, 10751, 10751};
    // Fitted section gains per gain point, running from -18 at point 0 through 0 at point 15 to 18
    // at point 30.
    const float gain18[kGainPoints] = {
        -18,  -17,  -16,  -15,  -14,  -13,  -12,  -10.6f, -9.6f, -8.6f, -7.6f, -6.4f, -4.8f, -3.3f, -1.7f, 0,
        1.7f, 3.3f, 4.6f, 6.2f, 7.4f, 8.6f, 9.6f, 10.6f,  11.4f, 12.6f, 13.6f, 14.6f, 15.6f, 16.6f, 18};
    for (int32_t g = 0; g < kGainPoints; ++g)
    {
        const size_t i = shelf(kF18k, kShelfQ1, g);
        EXPECT_EQ(sTableFreqIIR_ShelfIIR[i], freq18[g]) << g;
        EXPECT_FLOAT_EQ(sTableGainIIR_ShelfIIR[i], gain18[g]) << g;
    }
    // The two resonances swap roles along the row: Res1 falls from 0.86 to 0.43 while Res2 rises
    // from 0.43 to 0.84.
    EXPECT_FLOAT_EQ(sTableRes1IIR_ShelfIIR[shelf(kF18k, kShelfQ1, 0)], 0.86f);
    EXPECT_FLOAT_EQ(sTableRes1IIR_ShelfIIR[shelf(kF18k, kShelfQ1, 30)], 0.43f);
    EXPECT_FLOAT_EQ(sTableRes2IIR_ShelfIIR[shelf(kF18k, kShelfQ1, 0)], 0.43f);
    EXPECT_FLOAT_EQ(sTableRes2IIR_ShelfIIR[shelf(kF18k, kShelfQ1, 30)], 0.84f);
}

// Bell rows at Q 1 for 1 kHz and 10 kHz. Only gain points 5 to 25 carry data; the five outer
// points on each side hold length 0, sinc length 0 and code 10.
TEST(FilterTables, PrintedRowsOfTheBellSet)
{
    // 21 lengths for points 5 to 25, indexed by g - 5. The shortest, 3, sits at point 15.
    const int32_t longCorr1k[21] = {10, 10, 10, 10, 9, 8, 7, 6, 5, 4, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10};
    // Resonances mirrored about the middle point, peaking at 1.73.
    const float res1k[21] = {1.055f, 1.075f, 1.097f, 1.117f, 1.152f, 1.195f, 1.25f,
                             1.325f, 1.415f, 1.55f,  1.73f,  1.55f,  1.415f, 1.325f,
                             1.25f,  1.195f, 1.152f, 1.117f, 1.097f, 1.075f, 1.055f};
    const float gain10k[6] = {-19.32f, -17.52f, -15.59f, -13.65f, -11.7f, -9.79f};
    const float res10k[6] = {1.365f, 1.4f, 1.42f, 1.44f, 1.47f, 1.51f};
    for (int32_t g = 0; g < kGainPoints; ++g)
    {
        const bool inner = g >= 5 && g <= 25;
        const size_t a = bell(kF1k, kBellQ1, g);
        EXPECT_EQ(sTableLongCorr_Bell[a], inner ? longCorr1k[g - 5] : 0) << g;
        EXPECT_EQ(sTableLongSinCard_Bell[a], inner ? 11 : 0) << g;
        EXPECT_EQ(sTableTauxFenetre_Bell[a], inner ? 0.5f : 0.0f) << g;
        EXPECT_EQ(sTableTypeIIR_Bell[a], inner ? 11 : 10) << g;
        EXPECT_FLOAT_EQ(sTableResIIR_Bell[a], inner ? res1k[g - 5] : 0.0f) << g;

        const size_t b = bell(kF10k, kBellQ1, g);
        EXPECT_EQ(sTableLongCorr_Bell[b], inner ? 26 : 0) << g;
        // At 10 kHz the inner points split: code 11 up to point 10, then code 1 from point 11 to
        // 25.
        EXPECT_EQ(sTableTypeIIR_Bell[b], !inner ? 10 : (g <= 10 ? 11 : 1)) << g;
        // At 10 kHz only points 5 to 10 carry a section gain and resonance, read from gain10k and
        // res10k at g - 5.
        const bool cut = g >= 5 && g <= 10;
        EXPECT_FLOAT_EQ(sTableGainIIR_Bell[b], cut ? gain10k[g - 5] : 0.0f) << g;
        EXPECT_FLOAT_EQ(sTableResIIR_Bell[b], cut ? res10k[g - 5] : 0.0f) << g;
    }
}

// Scans the whole bell set and every shelf entry for the ranges and marker conventions the lookups
// rely on. It counts the entries of each kind, so any change to the generated data shows up as a
// changed count.
TEST(FilterTables, GeneratedSetsKeepTheirRangesAndMarkers)
{
    // Bell: lengths -1 .. 59 with seven beyond 50; 237 entries at 20 kHz and 314 corrected gains.
    int32_t over50 = 0, freq20k = 0, gains = 0, vols = 0;
    for (int32_t i = 0; i < kBellEntries; ++i)
    {
        ASSERT_GE(sTableLongCorr_Bell[i], -1);
        ASSERT_LE(sTableLongCorr_Bell[i], 59);
        over50 += sTableLongCorr_Bell[i] > 50 ? 1 : 0;
        // A positive length means the entry corrects. It must then also have a sinc length of 6 to
        // 11 and a centre of 0.375 to 0.702. A length of 0 or -1 keeps the neutral centre 0.5 and
        // window rate 0.
        const bool corr = sTableLongCorr_Bell[i] > 0;
        ASSERT_EQ(sTableLongSinCard_Bell[i] != 0, corr);
        if (corr)
        {
            ASSERT_GE(sTableLongSinCard_Bell[i], 6);
            ASSERT_LE(sTableLongSinCard_Bell[i], 11);
            ASSERT_GE(sTableDecalSinCard_Bell[i], 0.375f);
            ASSERT_LE(sTableDecalSinCard_Bell[i], 0.702f);
        }
        else
        {
            ASSERT_EQ(sTableDecalSinCard_Bell[i], 0.5f);
            ASSERT_EQ(sTableTauxFenetre_Bell[i], 0.0f);
        }
        const int32_t t = sTableTypeIIR_Bell[i];
        ASSERT_TRUE(t == 1 || t == 10 || t == 11);
        // A non-zero section frequency only ever appears as 20 kHz, and only with code 11.
        if (sTableFreqIIR_Bell[i] != 0.0f)
        {
            ASSERT_EQ(sTableFreqIIR_Bell[i], 20000.0f);
            ASSERT_EQ(t, 11);
            ++freq20k;
        }
        if (sTableGainIIR_Bell[i] != 0.0f)
        {
            ASSERT_EQ(t, 11);
            ASSERT_LE(std::fabs(sTableGainIIR_Bell[i]), 29.82f);
            ++gains;
        }
        if (sTableResIIR_Bell[i] != 0.0f)
        {
            ASSERT_GE(sTableResIIR_Bell[i], 0.245f);
            ASSERT_LE(sTableResIIR_Bell[i], 13.98f);
        }
        // Volumes are 1 by default. The 35 entries that differ lie between 0.99 and 0.999.
        if (sTableVol_Bell[i] != 1.0f)
        {
            ASSERT_GE(sTableVol_Bell[i], 0.99f);
            ASSERT_LE(sTableVol_Bell[i], 0.999f);
            ++vols;
        }
    }
    EXPECT_EQ(over50, 7);
    EXPECT_EQ(freq20k, 237);
    EXPECT_EQ(gains, 314);
    EXPECT_EQ(vols, 35);

    // Shelf: corrections 6 .. 40 taps from 2 kHz up, centres on their side of 0.5, 62 corrected sections.
    int32_t sections = 0;
    for (int32_t f = 0; f < kShelfFreqPoints; ++f)
    {
        for (int32_t q = 0; q < kShelfResPoints; ++q)
        {
            for (int32_t g = 0; g < kGainPoints; ++g)
            {
                const size_t i = shelf(f, q, g);
                const int32_t l = sTableLongCorr_Shelf[i];
                // No shelf entry corrects below 2 kHz, and from 14 kHz up every entry in the
                // correcting set uses code 1.
                if (sTableFreqShelf[f] < 2000.0f)
                {
                    ASSERT_EQ(l, 0);
                }
                if (sTableFreqShelf[f] >= 14000.0f)
                {
                    ASSERT_EQ(sTableTypeIIR_Shelf[i], 1);
                }
                // Shelf lengths are either 0 or 6 to 40 taps. A correcting entry has a sinc length
                // of 10 to 12.
                ASSERT_TRUE(l == 0 || (l >= 6 && l <= 40));
                if (l > 0)
                {
                    const int32_t s = sTableLongSinCard_Shelf[i];
                    ASSERT_TRUE(s >= 10 && s <= 12);
                    const float d = sTableDecalSinCard_Shelf[i];
                    ASSERT_GE(d, 0.168f);
                    ASSERT_LE(d, 0.832f);
                    // The centre lies on one side of 0.5 by gain: at most 0.5 for gain points 0 to
                    // 15, at least 0.5 above them.
                    ASSERT_TRUE(g <= 15 ? d <= 0.5f : d >= 0.5f) << f << " " << q << " " << g;
                }
                // Sections in the correcting shelf set exist only at resonance point 5 and gain
                // points up to 12. They use code 6, 3030 to 12000 Hz, -37.75 to -6.32 dB and
                // resonance 1.88 to 2; there are 62 in all.
                if (sTableFreqIIR_Shelf[i] != 0.0f)
                {
                    ++sections;
                    ASSERT_EQ(q, 5);
                    ASSERT_LE(g, 12);
                    ASSERT_EQ(sTableTypeIIR_Shelf[i], 6);
                    ASSERT_GE(sTableFreqIIR_Shelf[i], 3030.0f);
                    ASSERT_LE(sTableFreqIIR_Shelf[i], 12000.0f);
                    ASSERT_GE(sTableGainIIR_Shelf[i], -37.75f);
                    ASSERT_LE(sTableGainIIR_Shelf[i], -6.32f);
                    ASSERT_GE(sTableResIIR_Shelf[i], 1.88f);
                    ASSERT_LE(sTableResIIR_Shelf[i], 2.0f);
                }
                // The correcting shelf set's volume column is all zero.
                ASSERT_EQ(sTableVol_Shelf[i], 0.0f);
                // Second set: corrected sections from 3 kHz up, markers below.
                ASSERT_EQ(sTableTypeIIR_ShelfIIR[i], 6);
                // The IIR shelf set uses code 6 and centre 0.5 everywhere. Its frequency column
                // stays 0 below 3 kHz; non-zero values lie between 2859 and 14357 Hz.
                ASSERT_EQ(sTableDecalSinCard_ShelfIIR[i], 0.5f);
                const float fr = sTableFreqIIR_ShelfIIR[i];
                if (sTableFreqShelf[f] < 3000.0f)
                {
                    ASSERT_EQ(fr, 0.0f);
                }
                if (fr != 0.0f)
                {
                    ASSERT_GE(fr, 2859.0f);
                    ASSERT_LE(fr, 14357.0f);
                    ASSERT_GE(sTableGainIIR_ShelfIIR[i], -31.1f);
                    ASSERT_LE(sTableGainIIR_ShelfIIR[i], 31.3f);
                    ASSERT_GE(sTableRes1IIR_ShelfIIR[i], 0.29f);
                    ASSERT_LE(sTableRes1IIR_ShelfIIR[i], 1.3f);
                    ASSERT_GE(sTableRes2IIR_ShelfIIR[i], 0.29f);
                    ASSERT_LE(sTableRes2IIR_ShelfIIR[i], 1.4f);
                }
            }
        }
    }
    EXPECT_EQ(sections, 62);
}

// All comparisons are exact, so the checked-in tables must equal what the generator builds at run
// time, entry for entry.
TEST(FilterTables, CheckedInSetsMatchTheirGenerator)
{
    // The rules are regenerated here; the fitted parts of the equaliser's shelf set (sinc centres and the
    // sections of the deep Q 2 cuts) take about a minute and are checked by the response tests instead.
    const tools::DesignSet b = tools::buildBellSet();
    for (int32_t i = 0; i < kBellEntries; ++i)
    {
        ASSERT_EQ(b.longCorr[static_cast<size_t>(i)], sTableLongCorr_Bell[i]) << i;
        ASSERT_EQ(b.decalSinCard[static_cast<size_t>(i)], sTableDecalSinCard_Bell[i]) << i;
        ASSERT_EQ(b.typeIIR[static_cast<size_t>(i)], sTableTypeIIR_Bell[i]) << i;
        ASSERT_EQ(b.gainIIR[static_cast<size_t>(i)], sTableGainIIR_Bell[i]) << i;
        ASSERT_EQ(b.res1IIR[static_cast<size_t>(i)], sTableResIIR_Bell[i]) << i;
        ASSERT_EQ(b.vol[static_cast<size_t>(i)], sTableVol_Bell[i]) << i;
    }
    const tools::DesignSet s = tools::shapeShelfSet();
    const tools::DesignSet t = tools::buildShelfIIRSet();
    for (int32_t i = 0; i < kShelfEntries; ++i)
    {
        ASSERT_EQ(s.longCorr[static_cast<size_t>(i)], sTableLongCorr_Shelf[i]) << i;
        ASSERT_EQ(s.typeIIR[static_cast<size_t>(i)], sTableTypeIIR_Shelf[i]) << i;
        // For the correcting shelf set only the presence of a section is compared, not its fitted
        // frequency.
        ASSERT_EQ(s.freqIIR[static_cast<size_t>(i)] != 0.0f, sTableFreqIIR_Shelf[i] != 0.0f) << i;
        ASSERT_EQ(s.longSinCard[static_cast<size_t>(i)], sTableLongSinCard_Shelf[i]) << i;
        ASSERT_EQ(s.tauxFenetre[static_cast<size_t>(i)], sTableTauxFenetre_Shelf[i]) << i;
        ASSERT_EQ(t.freqIIR[static_cast<size_t>(i)], sTableFreqIIR_ShelfIIR[i]) << i;
        ASSERT_EQ(t.gainIIR[static_cast<size_t>(i)], sTableGainIIR_ShelfIIR[i]) << i;
        ASSERT_EQ(t.res1IIR[static_cast<size_t>(i)], sTableRes1IIR_ShelfIIR[i]) << i;
        ASSERT_EQ(t.res2IIR[static_cast<size_t>(i)], sTableRes2IIR_ShelfIIR[i]) << i;
    }
}

TEST(FilterTables, PrintedSmallTables)
{
    // Fourteen sinc sizes from 5 to 401, followed by six zero slots.
    const int32_t sinc[20] = {5, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 201, 301, 401, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(sinc, sinc + 20, sTableTailleSinCard));
    const float res2Lp6[24] = {0.3f, 0.45f, 0.45f, 0.45f, 0.43f, 0.4f,  0.4f,  0.4f,
                               0.4f, 0.4f,  0.4f,  0.4f,  0.4f,  0.4f,  0.4f,  0.4f,
                               0.4f, 0.4f,  0.41f, 0.41f, 0.41f, 0.41f, 0.41f, 0.41f};
    EXPECT_TRUE(std::equal(res2Lp6, res2Lp6 + 24, sTableRes2IIR_Lp6));
    EXPECT_EQ(sTableFreqIIR_Lp6[23], 15000.0f);
    EXPECT_EQ(sTableFreqIIR_Lp6[14], 14000.0f);
    EXPECT_EQ(sTableGainIIR_Lp6[23], -3.2f);
    EXPECT_EQ(sTableFreqLp6[5], 2000.0f);
    EXPECT_EQ(sTableFreqLp6[23], 20000.0f);
    EXPECT_EQ(sTableLongSinCard_Hp6[4], 0);
    EXPECT_EQ(sTableLongSinCard_Hp6[5], 8);
    EXPECT_EQ(sTableTauxFenetre_Hp6[8], 0.25f);
    EXPECT_EQ(sTableTypeIIR_Hp6[10], 2);
    EXPECT_EQ(sTableTypeIIR_Hp6[11], 1);
    // The low-pass set never corrects: every centre is neutral and every length is 0.
    for (int32_t i = 0; i < kLpEntries; ++i)
    {
        ASSERT_EQ(sTableDecalSinCard_Lp[i], 0.5f);
        ASSERT_EQ(sTableLongCorr_Lp[i], 0);
    }
}

// ---- placement and engines ----

struct Lookup
{
    // A bare CFiltrage12dB with CorrectionOn set directly. values() writes Frequence, Q and Gain
    // straight into the fields the InitParamTable lookups read.
    CFiltrage12dB f;
    explicit Lookup(float rate = 44100.0f, int32_t correction = 1)
    {
        f.Init(rate, 44);
        f.CorrectionOn = correction;
    }
    void values(float freq, float q, float gain)
    {
        f.Frequence = freq;
        f.Q = q;
        f.Gain = gain;
    }
};

// With correction off, each lookup bypasses its tables. The length is reset to 0, the section is
// switched on, and it copies the filter's own frequency, Q and gain with a code fixed by the
// lookup and its argument.
TEST(FilterLookups, WithoutCorrectionEveryLookupKeepsTheTextbookRecords)
{
    // Pairs a lookup member function and its argument with the section code expected from it.
    struct Case
    {
        void (CFiltrage12dB::*lookup)(int32_t);
        int32_t argument, code;
    };
    const Case cases[] = {
        {&CFiltrage12dB::InitParamTableHp6, 0, 2},    {&CFiltrage12dB::InitParamTableLp6, 0, 4},
        {&CFiltrage12dB::InitParamTableLp, 0, 5},     {&CFiltrage12dB::InitParamTableShelf, 10, 6},
        {&CFiltrage12dB::InitParamTableShelf, 11, 8}, {&CFiltrage12dB::InitParamTableBell, 14, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Lookup l(44100.0f, 0);
        l.values(5000.0f, 0.9f, 4.0f);
        // A non-zero length is preset so that the check sees the lookup clear it.
        l.f.LongueurCorrection = 33;
        (l.f.*c.lookup)(c.argument);
        EXPECT_EQ(l.f.LongueurCorrection, 0);
        EXPECT_EQ(l.f.IIROn, 1);
        EXPECT_EQ(l.f.ParamIIR.Type, c.code);
        EXPECT_EQ(l.f.ParamIIR.Freq, 5000.0f);
        EXPECT_EQ(l.f.ParamIIR.Res1, 0.9f);
        EXPECT_EQ(l.f.ParamIIR.Gain, 4.0f);
        EXPECT_EQ(l.f.Gain, 4.0f);
    }
}

// Expected grid positions on the shelf gain axis. ±30 dB land on points 30 and 0 with fraction 0,
// -31 dB is held at point 0 with fraction 0, and 0 dB lands on point 16 while -1 dB gives point 14
// with fraction 0.5.
TEST(FilterLookups, ShelfGainAxis)
{
    struct Case
    {
        float gain;
        int32_t index;
        float frac;
    };
    const Case cases[] = {{29.0f, 30, 0.5f}, {30.0f, 30, 0.0f}, {-30.0f, 0, 0.0f}, {-31.0f, 0, 0.0f},
                          {-29.0f, 0, 0.5f}, {-1.0f, 14, 0.5f}, {0.0f, 16, 0.0f},  {3.0f, 17, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Lookup l;
        l.values(5000.0f, 1.0f, c.gain);
        l.f.InitParamTableShelf(10);
        EXPECT_EQ(l.f.IndexGain, c.index) << c.gain;
        EXPECT_NEAR(l.f.FracGain, c.frac, 1e-6) << c.gain;
    }
}

// Unlike the shelf axis, bell gains below -30 dB keep a negative fraction at point 0 (-31 gives
// -0.5, -32 gives -1), and at -33 the fraction is back to 0. -6 dB falls exactly on point 12 and 0
// dB on point 15.
TEST(FilterLookups, BellGainAxis)
{
    struct Case
    {
        float gain;
        int32_t index;
        float frac;
    };
    const Case cases[] = {{-31.0f, 0, -0.5f}, {-32.0f, 0, -1.0f}, {-33.0f, 0, 0.0f},
                          {31.0f, 30, 0.5f},  {0.0f, 15, 0.0f},   {-6.0f, 12, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Lookup l;
        l.values(5000.0f, 1.0f, c.gain);
        l.f.InitParamTableBell(14);
        EXPECT_EQ(l.f.IndexGain, c.index) << c.gain;
        EXPECT_NEAR(l.f.FracGain, c.frac, 1e-6) << c.gain;
    }
}

// Frequency 10 Hz lies below the shelf grid, 22 kHz lies above it and is held at point 20, and 1
// kHz is inside the grid. At 1 kHz there is no correction, but the section runs at the programmed
// frequency.
TEST(FilterLookups, ShelfFrequencyBelowTheGridTurnsTheCorrectionOffAndAboveItHolds)
{
    Lookup low;
    low.values(10.0f, 1.0f, 6.0f);
    low.f.InitParamTableShelf(11);
    EXPECT_EQ(low.f.LongueurCorrection, 0);
    EXPECT_EQ(low.f.Gain, 6.0f); // negated back
    Lookup high;
    high.values(22000.0f, 1.0f, 6.0f);
    high.f.InitParamTableShelf(10);
    EXPECT_EQ(high.f.IndexFreq, 20);
    EXPECT_EQ(high.f.IIROn, 0); // from 14 kHz up the correction alone
    Lookup mid;
    mid.values(1000.0f, 1.0f, 6.0f);
    mid.f.InitParamTableShelf(10);
    EXPECT_EQ(mid.f.LongueurCorrection, 0);
    EXPECT_EQ(mid.f.ParamIIR.Freq, 1000.0f);
    EXPECT_EQ(mid.f.IIROn, 1);
}

// Argument 11 at +6 dB reads the same entries as argument 10 at -6 dB (same gain index, length and
// centre). Its section nevertheless comes out with code 8 and the programmed +6 dB.
TEST(FilterLookups, ALowShelfIsLookedUpAsTheHighShelfOfTheOppositeGain)
{
    Lookup low;
    low.values(5000.0f, 1.0f, 6.0f);
    low.f.InitParamTableShelf(11);
    Lookup high;
    high.values(5000.0f, 1.0f, -6.0f);
    high.f.InitParamTableShelf(10);
    EXPECT_EQ(low.f.IndexGain, high.f.IndexGain);
    EXPECT_EQ(low.f.LongueurCorrection, high.f.LongueurCorrection);
    EXPECT_EQ(low.f.DecalSinCard, high.f.DecalSinCard);
    EXPECT_EQ(low.f.ParamIIR.Gain, 6.0f);
    EXPECT_EQ(low.f.ParamIIR.Type, 8);
    EXPECT_EQ(low.f.Gain, 6.0f);
}

TEST(FilterLookups, BellOnAGridPointStillSeesItsUpperNeighbours)
{
    // 7 kHz, Q 0.7, -6 dB: the point holds code 11, the upper frequency neighbour code 1.
    Lookup l;
    l.values(7000.0f, 0.7f, -6.0f);
    l.f.InitParamTableBell(14);
    EXPECT_EQ(l.f.FracFreq, 0.0f);
    // 7 kHz and Q 0.7 fall exactly on grid points, yet the section is off, because the
    // interpolation still reads the upper neighbours and finds their codes differ.
    EXPECT_EQ(l.f.IIROn, 0);
    EXPECT_EQ(l.f.ParamIIR.Type, 12); // mixed codes: the default stays
}

// Above the top of the bell grid the lookup switches to the air setting: sinc size 301, no
// section, code 10 and window rate 0.8. At 48 kHz 21 kHz is still inside the grid and 22 kHz is
// not; at 44.1 kHz 21 kHz is already past it.
TEST(FilterLookups, BellAboveTheGridEntersTheAirProgramme)
{
    struct Case
    {
        float rate, freq, gain;
        bool air;
        int32_t index;
        float frac;
    };
    const Case cases[] = {
        {48000.0f, 21000.0f, 6.0f, false, 0, 0.0f},  {48000.0f, 22000.0f, 6.0f, true, 7, 0.2f},
        {44100.0f, 21000.0f, 15.0f, true, 9, 0.0f},  {44100.0f, 21000.0f, 20.0f, true, 9, 0.0f},
        {44100.0f, 21000.0f, -15.0f, true, 0, 0.0f}, {44100.0f, 21000.0f, -20.0f, true, 0, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Lookup l(c.rate);
        l.values(c.freq, 1.0f, c.gain);
        l.f.InitParamTableBell(14);
        // The air setting is recognised by sinc size 301 together with the section switched off.
        EXPECT_EQ(l.f.LongueurSinusCard == 301 && l.f.IIROn == 0, c.air) << c.freq << " " << c.gain;
        if (!c.air)
        {
            continue;
        }
        EXPECT_EQ(l.f.IndexGain, c.index) << c.gain;
        // On the air gain axis 15 and 20 dB both give point 9, where the fraction is not checked.
        // -15 dB gives point 0 and -20 dB gives point 0 with fraction -1.
        if (c.index < 9)
        {
            EXPECT_NEAR(l.f.FracGain, c.frac, 1e-6) << c.gain;
        }
        EXPECT_EQ(l.f.ParamIIR.Type, 10);
        EXPECT_EQ(l.f.TauxFenetre, 0.8f);
    }
    // At +15 dB the oversampling stage gets 30 kHz and resonance 0.875, with a 24-tap correction.
    Lookup top;
    top.values(21000.0f, 1.0f, 15.0f);
    top.f.InitParamTableBell(14);
    EXPECT_EQ(top.f.ParamSurEch.Freq, 30000.0f);
    EXPECT_EQ(top.f.ParamSurEch.Res1, 0.875f);
    EXPECT_EQ(top.f.LongueurCorrection, 24);
    // At -20 dB, fraction -1 extrapolates the oversampling frequency one step below the first
    // segment, and the correction grows to 44 taps.
    Lookup extended;
    extended.values(21000.0f, 1.0f, -20.0f);
    extended.f.InitParamTableBell(14);
    // One step below the first segment: 25000 + (-1) x (30000 - 25000).
    EXPECT_NEAR(extended.f.ParamSurEch.Freq, 20000.0f, 1e-2);
    EXPECT_EQ(extended.f.LongueurCorrection, 44);
}

// The 6 dB high-pass lookup at 700 Hz lands on frequency point 5 and runs the section without
// correction. At 4.5 kHz it corrects with sinc size 81.
TEST(FilterLookups, HighPassBetweenHalfAndOneKilohertzHasNoCorrection)
{
    Lookup l;
    l.values(700.0f, 0.7f, 0.0f);
    l.f.InitParamTableHp6(0);
    EXPECT_EQ(l.f.IndexFreq, 5);
    EXPECT_EQ(l.f.LongueurCorrection, 0);
    EXPECT_EQ(l.f.IIROn, 1);
    Lookup on;
    on.values(4500.0f, 0.7f, 0.0f);
    on.f.InitParamTableHp6(0);
    EXPECT_EQ(on.f.LongueurCorrection, 10); // 10 and 10 around 4.5 kHz
    EXPECT_EQ(on.f.LongueurSinusCard, 81);
}

// Across low, middle and high frequencies neither low-pass lookup nor shelf argument 12 ever
// yields a correction; the 6 dB low-pass keeps code 7.
TEST(FilterLookups, LowPassSetsNeverCorrect)
{
    for (float freq : {50.0f, 3000.0f, 19000.0f})
    {
        Lookup a;
        a.values(freq, 2.0f, 0.0f);
        a.f.InitParamTableLp6(0);
        EXPECT_EQ(a.f.LongueurCorrection, 0);
        EXPECT_EQ(a.f.ParamIIR.Type, 7);
        Lookup b;
        b.values(freq, 2.0f, 0.0f);
        b.f.InitParamTableLp(0);
        EXPECT_EQ(b.f.LongueurCorrection, 0);
        Lookup c;
        c.values(freq, 1.0f, 6.0f);
        c.f.InitParamTableShelf(12);
        EXPECT_EQ(c.f.LongueurCorrection, 0);
    }
}

// At 10 Hz the frequency position lies before the first point, so its fraction is negative. The
// low half (0) turns a 12 dB request into an 8 dB section with code 9; the high half (1) gives 0
// dB with code 7.
TEST(FilterLookups, LoudnessBelowTwentyHertzTakesTheFirstWeights)
{
    for (int32_t haut : {0, 1})
    {
        Lookup l;
        l.values(10.0f, 1.0f, 12.0f);
        l.f.InitParamTableLoud(haut);
        EXPECT_LT(l.f.FracFreq, 0.0f);
        // Weight 1 (low shelf) or 0 (high shelf): the high shelf sees 0 dB and takes its middle entries.
        EXPECT_FLOAT_EQ(l.f.ParamIIR.Gain, haut == 0 ? 8.0f : 0.0f);
        EXPECT_EQ(l.f.ParamIIR.Type, haut == 0 ? 9 : 7);
        EXPECT_EQ(l.f.LongueurCorrection, 0);
    }
    Lookup top; // past the last grid points the position holds there
    top.values(30000.0f, 1.0f, 30.0f);
    top.f.InitParamTableLoud(1);
    // A 30 dB request at 30 kHz ends as a 29 dB section.
    EXPECT_FLOAT_EQ(top.f.ParamIIR.Gain, 29.0f);
}

// Maps 0..1 linearly across the table and clamps at both ends. For seven entries 0.5 reads entry 3
// (30), 1.2 holds at 60, -1 holds at 0, and 0.25 lands at position 1.5, giving 15.
TEST(FilterLookups, ParamVersTable)
{
    const float t[7] = {0, 10, 20, 30, 40, 50, 60};
    EXPECT_EQ(CFiltrage12dB::ParamVersTable(0.5f, t, 7), 30.0f);
    EXPECT_EQ(CFiltrage12dB::ParamVersTable(1.2f, t, 7), 60.0f);
    EXPECT_EQ(CFiltrage12dB::ParamVersTable(-1.0f, t, 7), 0.0f);
    EXPECT_NEAR(CFiltrage12dB::ParamVersTable(0.25f, t, 7), 15.0f, 1e-5);
}

// Engines on small hand-made sets.
struct MiniSet
{
    // Eight entries per column, enough for the 2 x 2 x 2 corners of a three-axis lookup.
    // Zero-initialised, so only what a test sets differs.
    int32_t longCorr[8] = {};
    float decal[8] = {};
    int32_t longSin[8] = {};
    float taux[8] = {};
    int32_t type[8] = {};
    float freq[8] = {};
    float res1[8] = {};
    float res2[8] = {};
    float gain[8] = {};
    float vol[8] = {};
};

// Two frequency points at index 0 with a given fraction; each row gives the neighbours' lengths
// and codes and the expected outcome. For example, lengths 4 and 8 halfway give 6, and lengths 10
// and -1 halfway give 5 with the section off. The section code always comes from the lower point.
TEST(FilterEngines, OneAxisLengthAndCodeRules)
{
    struct Case
    {
        int32_t lower, upper;
        float frac;
        int32_t length;
        int32_t typeLower, typeUpper, iirOn;
    };
    const Case cases[] = {{10, -1, 0.95f, 0, 2, 1, 1},
                          {10, -1, 0.5f, 5, 1, 2, 0},
                          {-1, 10, 0.3f, 0, 2, 2, 1},
                          {4, 8, 0.5f, 6, 2, 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        MiniSet s;
        s.longCorr[0] = c.lower;
        s.longCorr[1] = c.upper;
        s.type[0] = c.typeLower;
        s.type[1] = c.typeUpper;
        // Both gains are -400, yet the rows with the section on expect the filter's own gain of 3
        // in the section.
        s.gain[0] = s.gain[1] = -400.0f;
        Lookup l;
        l.values(1000.0f, 0.5f, 3.0f);
        l.f.IndexFreq = 0;
        l.f.FracFreq = c.frac;
        // Gain comes before res2, and res1 is passed last, which differs from the argument order
        // of the three-axis call.
        l.f.RechercheInterpolation1D(s.longCorr, s.decal, s.longSin, s.taux, s.type, s.freq, s.gain, s.res2,
                                     s.res1, 2);
        EXPECT_EQ(l.f.LongueurCorrection, c.length) << c.lower << " " << c.upper << " " << c.frac;
        EXPECT_EQ(l.f.IIROn, c.iirOn);
        EXPECT_EQ(l.f.ParamIIR.Type, c.typeLower);
        if (c.iirOn == 1)
        {
            EXPECT_EQ(l.f.ParamIIR.Freq, 1000.0f); // markers: the filter's own values
            EXPECT_EQ(l.f.ParamIIR.Res1, 0.5f);
            EXPECT_EQ(l.f.ParamIIR.Gain, 3.0f);
        }
    }
}

// Every gain is exactly 0. The two-axis engine returns 0 dB, while the three-axis engine returns
// the filter's own 7 dB, so a zero gain stands for the filter's gain only in three-axis sets.
TEST(FilterEngines, GainMarkerDiffersBetweenTheTwoAndThreeAxisSets)
{
    MiniSet s; // every entry: gain exactly 0, code 5
    std::fill(std::begin(s.type), std::end(s.type), 5);
    std::fill(std::begin(s.longCorr), std::end(s.longCorr), 3);
    Lookup two;
    two.values(1000.0f, 0.5f, 7.0f);
    two.f.IndexFreq = two.f.IndexRes = 0;
    two.f.FracFreq = two.f.FracRes = 0.5f;
    two.f.RechercheInterpolation2D(s.longCorr, s.decal, s.longSin, s.taux, s.type, s.freq, s.gain, s.res2,
                                   s.res1, 2, 2);
    EXPECT_EQ(two.f.ParamIIR.Gain, 0.0f);
    Lookup three;
    three.values(1000.0f, 0.5f, 7.0f);
    three.f.IndexFreq = three.f.IndexRes = three.f.IndexGain = 0;
    three.f.FracFreq = three.f.FracRes = three.f.FracGain = 0.5f;
    three.f.RechercheInterpolation3D(s.longCorr, s.decal, s.longSin, s.taux, s.type, s.freq, s.res1, s.res2,
                                     s.gain, s.vol, 2, 2, 2);
    EXPECT_EQ(three.f.ParamIIR.Gain, 7.0f);
    EXPECT_EQ(three.f.ParamIIR.Type, 5);
    EXPECT_EQ(three.f.LongueurCorrection, 3);
}

// One corner of the eight (index 6) has code 1 and the rest code 11. That single corner switches
// the section off and leaves its frequency and code as preset. Length, centre and sinc index are
// still interpolated from all eight corners, and the all-1 volumes give an output gain of 1.
TEST(FilterEngines, ThreeAxesOnePointWithoutSectionTurnsTheSectionOff)
{
    MiniSet s;
    for (int i = 0; i < 8; ++i)
    {
        s.type[i] = i == 6 ? 1 : 11;
        s.longCorr[i] = 10 + i;
        s.decal[i] = 0.1f * static_cast<float>(i);
        s.longSin[i] = i;
        s.vol[i] = 1.0f;
        s.freq[i] = 1234.0f;
    }
    Lookup l;
    l.values(1000.0f, 0.5f, 3.0f);
    l.f.ParamIIR.Freq = 999.0f;
    l.f.ParamIIR.Type = 12;
    l.f.IndexFreq = l.f.IndexRes = l.f.IndexGain = 0;
    l.f.FracFreq = l.f.FracRes = l.f.FracGain = 0.5f;
    l.f.RechercheInterpolation3D(s.longCorr, s.decal, s.longSin, s.taux, s.type, s.freq, s.res1, s.res2,
                                 s.gain, s.vol, 2, 2, 2);
    EXPECT_EQ(l.f.IIROn, 0);
    EXPECT_EQ(l.f.ParamIIR.Freq, 999.0f); // kept
    EXPECT_EQ(l.f.ParamIIR.Type, 12);
    EXPECT_NEAR(l.f.DecalSinCard, 0.35f, 1e-6); // still interpolated
    EXPECT_EQ(l.f.IndexTailleSinCard, 7);
    EXPECT_EQ(l.f.LongueurCorrection, 14); // mean 13.5, + 0.5
    EXPECT_FLOAT_EQ(l.f.GainSortie, 1.0f);
}

TEST(FilterEngines, LengthsBeyondTheCorrectionBuffersAreLimited)
{
    // The bell set holds seven lengths above the 50 taps of the correction buffers; the lookup keeps 50.
    Lookup l;
    l.values(10000.0f, 0.3f, 10.0f);
    l.f.InitParamTableBell(14);
    EXPECT_EQ(l.f.LongueurCorrection, 50);
}

} // namespace
} // namespace velto::test
