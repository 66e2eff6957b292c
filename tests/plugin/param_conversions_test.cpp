/*
 * Tests conversions between a knob position in 0..1 and a quantity read from breakpoint tables,
 * together with the texts they write. Every table must rise strictly, interpolation and its
 * inverse must agree and clamp, and snapping must pick table rows. Tuning, rate, tempo, note, pan,
 * bend and level conversions must each give both the number and the text shown. ConversionState
 * carries the editor gesture (right click, alt) and the BPM option that several conversions read,
 * and some conversions write a snapped position back through their value pointer. The last tests
 * check that texts are cut to fit their buffer and that the conversions allocate nothing.
 */
#include "plugin/param_conversions.h"

#include "support/allocation_counter.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace velto
{
namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A breakpoint table seen as a pointer plus a point count, so the loops below can walk every table
// the same way.
struct Table
{
    const char* name;
    const float* points;
    int n;
};

// N is deduced from the array, so the count always matches the array's own length.
template <std::size_t N> Table table(const char* name, const float (&points)[N])
{
    return {name, points, static_cast<int>(N)};
}

// Both delay tables are listed because they differ: the pair test below finds 0.01 and 0.0 at
// position 0.
const Table kTables[] = {
    table("attack", sTableTempsAttack),
    table("decay", sTableTempsDecay),
    table("release", sTableTempsRelease),
    table("delay LFO", sTableTempsDelayLFO),
    table("delay", sTableTempsDelayLfo),
    table("glide", sTableTempsGlide),
    table("track", sTableTempsTrack),
    table("lfo", sTableFreqLfo),
    table("clock", sTableClkRate),
    table("clocks", sTableNbrClock),
    table("cutoff", sTableFreqFiltreDynamique),
    table("res 12", sTableResFiltreDynamiqueRes),
    table("res self", sTableResFiltreDynamiqueSelf),
    table("phaser", sTableFreqPhaser),
    table("eq", sTableFreqFiltreStatique),
    table("eq hp", sTableFreqFiltreStatiqueHPF),
    table("eq q", sTableResFiltreStatique),
    table("eq gain", sTableGainFiltreStatique),
    table("niv10", sTableNiv10),
    table("niv20", sTableNiv20),
    table("niv05", sTableNiv05),
    table("width", sTableWidthVevir),
    table("bend", sTablePitchBendRange),
    table("resonance", sTableResonnance),
    table("slope", sTablePenteRes),
    table("low 1", sTableLowFreqOsc1),
    table("low 3", sTableLowFreqOsc3),
    table("abs voicing", sTableSeuilAbsVoise),
    table("gate", sTableSeuilGate),
    table("voicing", sTableSeuilVoise),
    table("hysteresis", sTableHystVoise),
};

std::string text(const char* t)
{
    return std::string(t);
}

// A strict rise makes each quantity come from a single position, and the round trip in the inverse
// test depends on that.
TEST(ParamConversions, EveryBreakpointTableRisesStrictly)
{
    for (const Table& t : kTables)
    {
        SCOPED_TRACE(velto::test::rowTrace(kTables, t));
        for (int k = 1; k < t.n; ++k)
            EXPECT_LT(t.points[k - 1], t.points[k]) << t.name << " point " << k;
    }
}

TEST(ParamConversions, InterpolationHitsThePointsAndClampsOutside)
{
    struct Case
    {
        float value;
        float expected;
    };
    // The release table has 11 points, so position k/10 lands on point k. For example, 0.25 lies
    // halfway between points 2 and 3 (10 and 30) and gives 20, and 0.95 gives 12500, halfway
    // between the last two points. Positions outside 0..1 and NaN clamp to the end points.
    const Case cases[] = {
        {0.0f, 0.2f},      {1.0f, 15000.0f}, {0.1f, 5.0f},     {0.25f, 20.0f}, // halfway between 10 and 30
        {0.95f, 12500.0f}, {-1.0f, 0.2f},    {2.0f, 15000.0f}, {kNaN, 0.2f},   // NaN reads no point outside
        {0.55f, 300.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // The tolerance is relative, two millionths of the expected quantity.
        EXPECT_NEAR(ParamVersTable(c.value, sTableTempsRelease, 11), c.expected, c.expected * 2e-6f)
            << c.value;
    }
    EXPECT_EQ(ParamVersTable(0.25f, sTableTempsAttack, 11), 7.5f) << "worked by hand: half of 5 and 10";
}

TEST(ParamConversions, InverseUndoesInterpolationAndClampsOutside)
{
    // Point 3 of an 11-point table sits at position 0.3. Quantities below the first point or above
    // the last map to 0 and 1, and NaN maps to 0.
    EXPECT_NEAR(TableVersParam(sTableTempsAttack[3], sTableTempsAttack, 11), 0.3f, 1e-7f);
    EXPECT_EQ(TableVersParam(0.1f, sTableTempsAttack, 11), 0.0f);
    EXPECT_EQ(TableVersParam(10000.0f, sTableTempsAttack, 11), 1.0f);
    EXPECT_EQ(TableVersParam(1e9f, sTableTempsAttack, 11), 1.0f);
    EXPECT_EQ(TableVersParam(kNaN, sTableTempsAttack, 11), 0.0f);
    for (const Table& t : kTables)
    {
        SCOPED_TRACE(velto::test::rowTrace(kTables, t));
        // 41 positions per table, from 0 to 1 in steps of 1/40, must come back within 2e-5 after
        // going through the table and back.
        for (int i = 0; i <= 40; ++i)
        {
            const float v = static_cast<float>(i) / 40.0f;
            EXPECT_NEAR(TableVersParam(ParamVersTable(v, t.points, t.n), t.points, t.n), v, 2e-5f)
                << t.name << " at " << v;
        }
    }
}

TEST(ParamConversions, SnappingTakesTheGreatestPointNotAboveTheQuantity)
{
    struct Case
    {
        float quantity;
        int row;
    };
    // 440 is row 69, and 439.995 still gives 69 while 439.98 gives 68, so a quantity a hair below
    // a point counts as that point. Rows 0 to 11 all hold 0.1 and row 12 holds 16.35, so 5 falls
    // to row 11, the last of the equal rows. 1e6 gives the last row, 143.
    const Case cases[] = {{440.0f, 69}, {439.995f, 69}, {439.98f, 68}, {0.0f, 0}, {5.0f, 11}, {1e6f, 143}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        int row = -1;
        // The snapped quantity is returned and its row is written through the pointer; row starts
        // at -1 so an unwritten row would fail.
        const float point = AccrochageTable(c.quantity, sTableFreqNote(), kNoteRows, &row);
        EXPECT_EQ(row, c.row) << c.quantity;
        EXPECT_EQ(point, sTableFreqNote()[c.row]) << c.quantity;
    }
}

TEST(ParamConversions, TablePairsAndTheirSelectors)
{
    EXPECT_FLOAT_EQ(ParamVersResFiltreDynamique(1.0f, 0.2f), 40.0f) << "below a third: the 12 dB filter";
    EXPECT_FLOAT_EQ(ParamVersResFiltreDynamique(1.0f, 1.0f), 4.0f) << "the voice filter";
    EXPECT_FLOAT_EQ(ResFiltreDynamiqueVersParam(2.0f, 0.0f), 0.3f);
    EXPECT_FLOAT_EQ(ResFiltreDynamiqueVersParam(2.0f, 1.0f), 0.55f);
    // The second argument picks which of the two eq tables is read: 1 gives 100 and 0 gives 200 at
    // the same position.
    EXPECT_FLOAT_EQ(ParamVersFreqFiltreStatique(0.2f, 1), 100.0f);
    EXPECT_FLOAT_EQ(ParamVersFreqFiltreStatique(0.2f, 0), 200.0f);
    EXPECT_FLOAT_EQ(FreqFiltreStatiqueVersParam(100.0f), 0.1f) << "the inverse always reads the plain band";
    EXPECT_FLOAT_EQ(ParamVersResFiltreStatique(0.5f), 0.7f) << "seven points: 0.5 is point 3";
    EXPECT_FLOAT_EQ(ParamVersGainFiltreStatique(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(ParamVersTempsDelaiLfo(0.0f), 0.01f);
    EXPECT_FLOAT_EQ(ParamVersTempsDelayLFO(0.0f), 0.0f) << "two distinct delay tables";
    EXPECT_FLOAT_EQ(ParamVersWidth(0.35f), 0.35f);
}

TEST(ParamConversions, LevelTextsShowTheKnobPosition)
{
    char t[32];
    // Each level conversion returns its quantity but writes the knob position with two decimals.
    // The gate threshold writes "-inf" at 0 while returning -100.
    EXPECT_FLOAT_EQ(ParamVersNiv20(0.35f, t), 0.2f);
    EXPECT_EQ(text(t), "0.35");
    EXPECT_FLOAT_EQ(ParamVersNiv10(0.5f, t), 0.5f);
    EXPECT_EQ(text(t), "0.50");
    EXPECT_FLOAT_EQ(ParamVersNiv05(1.0f, t), 0.7f);
    EXPECT_EQ(text(t), "1.00");
    EXPECT_FLOAT_EQ(ParamVersSeuilGate(0.0f, t), -100.0f);
    EXPECT_EQ(text(t), "-inf");
    EXPECT_FLOAT_EQ(ParamVersSeuilGate(0.5f, t), -15.0f);
    EXPECT_EQ(text(t), "0.50");
}

TEST(ParamConversions, TuningSnapsOnlyWithAltOutsideAFineGesture)
{
    struct Case
    {
        float value;
        int clic, alt, noRounding;
        const char* text;
        float written;
    };
    // Positions map to -12 to +12 semitones, so 0.52 is 0.48. Alt alone rounds that to 0 and
    // writes 0.5 back. A right click, the no-rounding flag, or no alt keeps 0.48. For 0.3125, -4.5
    // rounds away from zero to -5, and (−5+12)/24 = 0.2916667 is written back.
    const Case cases[] = {
        {0.5f, 0, 0, 0, "0.000", 0.5f},
        {0.52f, 0, 1, 0, "0.000", 0.5f},
        {0.52f, 1, 1, 0, "0.480", 0.52f},
        {0.52f, 0, 0, 0, "0.480", 0.52f},
        {0.52f, 0, 1, 1, "0.480", 0.52f},
        {0.0f, 0, 1, 0, "-12.000", 0.0f},
        {1.0f, 0, 0, 0, "12.000", 1.0f},
        {0.3125f, 0, 1, 0, "-5.000", 0.2916667f}, // -4.5 away from zero
        {0.6875f, 0, 1, 0, "5.000", 0.7083333f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        ConversionState state;
        state.EtatClicDroit = c.clic;
        state.EtatAltCommande = c.alt;
        char t[32];
        float value = c.value;
        const float ratio = ParamVersTuneOsc(0, &value, t, c.noRounding, 0, 1, state);
        EXPECT_EQ(text(t), c.text) << c.value;
        EXPECT_NEAR(value, c.written, 1e-6f) << c.value;
        EXPECT_NEAR(ratio, std::pow(2.0, std::atof(c.text) / 12.0), 1e-5) << c.value;
        float untouched = c.value;
        // With the sixth argument at 0, even a rounded value leaves the caller's value untouched.
        ParamVersTuneOsc(0, &untouched, t, c.noRounding, 0, 0, state);
        EXPECT_EQ(untouched, c.value) << "without write-back the value stays";
    }
}

TEST(ParamConversions, LowFrequencyTuningRoundsToWholeBeatsPerMinute)
{
    ConversionState state;
    char t[32];
    // With the fifth argument at 1, oscillator 0 reads sTableLowFreqOsc1 and shows Hz with three
    // decimals; start is the position of 1.003 Hz.
    const float start = TableVersParam(1.003f, sTableLowFreqOsc1, 11);
    float value = start;
    EXPECT_NEAR(ParamVersTuneOsc(0, &value, t, 0, 1, 0, state), 1.003f, 1e-5f);
    EXPECT_EQ(text(t), "1.003");
    EXPECT_EQ(value, start);

    // With the BPM option, 1.003 Hz (60.18 BPM) rounds to 60 BPM, which is 1 Hz, and the value is
    // rewritten to 0.0 even though the write-back argument is 0.
    state.FreqEnBpm = 1;
    EXPECT_FLOAT_EQ(ParamVersTuneOsc(0, &value, t, 0, 1, 0, state), 1.0f);
    EXPECT_EQ(text(t), "60.000");
    EXPECT_EQ(value, 0.0f) << "rewritten to the position of 60 BPM";

    value = start;
    // A right click keeps the exact 60.18 and leaves the value alone.
    state.EtatClicDroit = 1;
    ParamVersTuneOsc(0, &value, t, 0, 1, 0, state);
    EXPECT_EQ(text(t), "60.180");
    EXPECT_EQ(value, start);

    value = 1.0f;
    state.EtatClicDroit = 0;
    EXPECT_FLOAT_EQ(ParamVersTuneOsc(1, &value, t, 0, 1, 0, state), 4.0f) << "the second low table";
    EXPECT_EQ(text(t), "240.000");
}

TEST(ParamConversions, RatesInBeatsPerMinuteSnapTheStoredValue)
{
    ConversionState state;
    char t[32];
    // start is the position of 1.003 Hz. Without BPM the text shows two decimals, and the value
    // stays.
    const float start = FreqLfoVersParam(1.003f);
    float value = start;
    EXPECT_NEAR(ParamVersFreqLfo(&value, 0, t, state), 1.003f, 1e-5f);
    EXPECT_EQ(text(t), "1.00");
    EXPECT_EQ(value, start);

    state.FreqEnBpm = 1;
    EXPECT_FLOAT_EQ(ParamVersFreqLfo(&value, 0, t, state), 1.0f);
    EXPECT_EQ(text(t), "60.00");
    // Rounding to 60 BPM moves the stored value to 0.5, the position that reads exactly 1 Hz.
    EXPECT_EQ(value, 0.5f) << "the exact position of 1 Hz";

    value = start;
    // A second argument of 1 keeps the exact 60.18 BPM and the value, as a right click does for
    // tuning.
    ParamVersFreqLfo(&value, 1, t, state);
    EXPECT_EQ(text(t), "60.18");
    EXPECT_EQ(value, start);

    value = 0.0f;
    // The clock rate at 0 is 0.1 Hz, shown as 6 BPM. With the option off, 1.0 reads 48 Hz.
    EXPECT_FLOAT_EQ(ParamVersClkRate(&value, 0, t, state), 0.1f);
    EXPECT_EQ(text(t), "6.00");
    state.FreqEnBpm = 0;
    value = 1.0f;
    EXPECT_FLOAT_EQ(ParamVersClkRate(&value, 0, t, state), 48.0f);
    EXPECT_EQ(text(t), "48.00");
}

TEST(ParamConversions, WholeNumberConversions)
{
    float value = 0.52f;
    // The count comes back whole (7 at 0.52), and the value snaps to 0.5, the position of 7.
    EXPECT_EQ(ParamVersNbrClock(&value), 7.0f);
    EXPECT_FLOAT_EQ(value, 0.5f) << "snapped to the position of 7 clocks";

    struct BendCase
    {
        float value;
        float semitones;
        const char* text;
    };
    // Whole multiples of 12 semitones are written in octaves, anything else as two-digit
    // semitones. Positions just above 13/14 and 12/14 give 24 and 12.
    const BendCase bends[] = {{1.0f, 48, "4 octaves"},           {0.5f, 7, "07 semi-ton"},
                              {13.01f / 14.0f, 24, "2 octaves"}, {12.01f / 14.0f, 12, "1 octave"},
                              {0.52f, 7, "07 semi-ton"},         {0.0f, 0, "00 semi-ton"}};
    for (const BendCase& c : bends)
    {
        SCOPED_TRACE(velto::test::rowTrace(bends, c));
        char t[32];
        EXPECT_EQ(ParamVersPitchBendRange(c.value, t), c.semitones) << c.value;
        EXPECT_EQ(text(t), c.text) << c.value;
    }
}

TEST(ParamConversions, FineTuneRunsFromASemitoneDownToASemitoneUp)
{
    const ConversionState state;
    const double r = state.RapportDemiTon;
    char t[32];
    // r is the state's RapportDemiTon: 0 gives 1/r, 0.5 gives 1 and 1 gives r. The text is the
    // percentage of a semitone, so 0.625 is a quarter of the way up, +25 %.
    EXPECT_FLOAT_EQ(ParamVersFineTune(0.0f, t, state), static_cast<float>(1.0 / r));
    EXPECT_EQ(text(t), "-100 %");
    EXPECT_FLOAT_EQ(ParamVersFineTune(0.5f, t, state), 1.0f);
    EXPECT_EQ(text(t), "+0 %");
    EXPECT_FLOAT_EQ(ParamVersFineTune(1.0f, t, state), static_cast<float>(r));
    EXPECT_EQ(text(t), "+100 %");
    ParamVersFineTune(0.625f, t, state);
    EXPECT_EQ(text(t), "+25 %");
}

TEST(ParamConversions, OctaveRangesPerOscillator)
{
    struct Case
    {
        int oscillator;
        float value;
        const char* text;
        int code;
    };
    // In these rows the code is 9 plus the octave count shown, and oscillator 0's "Low" has code
    // 0. Each oscillator maps the same position to its own range: 0.5 is "-3 oct." on oscillator 1
    // and "0 oct." on oscillator 5.
    const Case cases[] = {
        {0, 0.0f, "Low", 0},     {0, 1.0f / 6.0f, "-3 oct.", 6}, {0, 0.99f, "+5 oct.", 14},
        {1, 0.5f, "-3 oct.", 6}, {1, 0.9f, "+1 oct.", 10},       {2, 0.0f, "-2 oct.", 7},
        {2, 0.2f, "-2 oct.", 7}, {5, 0.5f, "0 oct.", 9},         {2, 1.0f, "+2 oct.", 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        char t[16];
        EXPECT_EQ(ParamVersRangeOsc(c.oscillator, c.value, t), c.code) << c.oscillator << " " << c.value;
        EXPECT_EQ(text(t), c.text);
    }
}

TEST(ParamConversions, TempoDecompositions)
{
    struct Case
    {
        bool clock;
        float value;
        const char* text;
        double factor;
    };
    // A negative factor divides the tempo and a positive one multiplies it, so "Tempo*3/5" is
    // −5/3. For the delay, out-of-range positions and NaN are held to the first or last row.
    const Case cases[] = {
        {false, 0.0f, "Tempo/128", -128},
        {false, 0.56f, "Tempo (quarter)", 1},
        {false, 1.0f, "Tempo*8 (32th notes)", 8},
        {false, 10.5f / 36, "Tempo/4 (Whole)", -4},
        {false, 16.5f / 36, "Tempo*3/5", -1.6666666666666667},
        {false, 1.5f, "Tempo*8 (32th notes)", 8},
        {false, -0.5f, "Tempo/128", -128}, // held to the table
        {false, kNaN, "Tempo/128", -128},
        {true, 0.5f, "Tempo", 1},
        {true, 0.0f, "Tempo/8", -8},
        {true, 1.0f, "Tempo*8", 8},
        {true, 28.5f / 32, "Tempo*5", 5},
        {true, 7.0f, "Tempo*8", 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        char t[64];
        const double f =
            c.clock ? ParamToDecompositionTempoClk(t, c.value) : ParamToDecompositionTempoDelay(t, c.value);
        EXPECT_EQ(f, c.factor) << c.value;
        EXPECT_EQ(text(t), c.text) << c.value;
    }
    // The clock table must equal the delay table from row 4 on, row for row.
    for (int row = 0; row < kTempoClkRows; ++row)
        EXPECT_EQ(sTableDecompTempoClk[row], sTableDecompTempoDelay[row + 4]) << row;
}

TEST(ParamConversions, LfoSyncStepsAtTwentySecondsOfTheRange)
{
    struct Case
    {
        float value;
        float factor;
    };
    // Factors step in 22nds of the range, from −128 at 0 to 9 at 21/22. Positions above 1 hold at
    // 9, and NaN falls back to −128.
    const Case cases[] = {{0.0f, -128},    {1.0f / 22, -64}, {0.5f, -3}, {13.0f / 22, 1},
                          {21.0f / 22, 9}, {1.0f, 9},        {2.0f, 9},  {kNaN, -128}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(ParamToSyncLfo(c.value), c.factor) << c.value;
    }
}

TEST(ParamConversions, NoteTablesHoldThePrintedRows)
{
    struct Row
    {
        int row;
        float hz;
        const char* name;
    };
    // Rows 0 to 11 are placeholders at 0.1 Hz named " _  ". Named notes start at row 12 with C-1,
    // and row 69 is A3 at 440 Hz.
    const Row rows[] = {{0, 0.1f, " _  "},     {11, 0.1f, " _  "},    {12, 16.35f, "C-1 "},
                        {13, 17.32f, "Db-1"},  {24, 32.7f, "C0  "},   {69, 440.0f, "A3  "},
                        {70, 466.16f, "Bb3 "}, {82, 932.33f, "Bb4 "}, {143, 31608.53f, "B9  "}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, r));
        EXPECT_EQ(sTableFreqNote()[r.row], r.hz) << r.row;
        EXPECT_EQ(text(sTableNameNote(r.row)), r.name) << r.row;
    }
    // The check starts at 13 because the placeholder rows below 12 are equal to each other.
    for (int row = 13; row < kNoteRows; ++row)
        EXPECT_GT(sTableFreqNote()[row], sTableFreqNote()[row - 1]) << row;
}

TEST(ParamConversions, FrequenciesAsNoteNames)
{
    struct Case
    {
        float hz;
        int mode;
        const char* text;
    };
    // Mode 0 writes only the frequency. Mode 1 adds the nearest note, with + or − when the
    // frequency lies above or below it. 455 is nearer Bb3 (466.16) than A3 (440), so it reads "Bb3
    // -". Frequencies beyond the named rows take C-1 or B9, and 0.05 takes the placeholder name
    // with no sign.
    const Case cases[] = {
        {440.0f, 0, "440.00 Hz"},
        {440.0f, 1, "A3  (440.00 Hz)"},
        {445.0f, 1, "A3  +(445.00 Hz)"},
        {455.0f, 1, "Bb3 -(455.00 Hz)"},
        {1.0f, 1, "C-1 -(1.00 Hz)"},
        {16.0f, 1, "C-1 -(16.00 Hz)"},
        {40000.0f, 1, "B9  +(40000.00 Hz)"},
        {0.05f, 1, " _  (0.05 Hz)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        char t[64];
        AfficheFreqNotes(c.hz, c.mode, t);
        EXPECT_EQ(text(t), c.text) << c.hz;
    }
    AfficheFreqNotes(440.0f, 1, {}); // no text: nothing happens
}

TEST(ParamConversions, PanPositions)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The centre and both ends get their own texts. Other positions show the side and the
    // percentage of the way to it, so 0.25 reads L:50.00%.
    const Case cases[] = {
        {0.5f, " C "}, {0.0f, "L "}, {1.0f, "R "}, {0.25f, "L:50.00%"}, {0.75f, "R:50.00%"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        char t[32];
        AffichePan(c.value, t);
        EXPECT_EQ(text(t), c.text) << c.value;
    }
}

TEST(ParamConversions, TextsAreCutToTheirBuffer)
{
    char t[8];
    // The buffer is filled with 'x' so only a written terminator ends the text. Each cut keeps one
    // character less than the buffer, followed by the terminator: 7 of 8, 5 of 6, 2 of 3.
    std::fill(std::begin(t), std::end(t), 'x');
    ParamToDecompositionTempoDelay(t, 1.0f);
    EXPECT_EQ(text(t), "Tempo*8");
    AfficheFreqNotes(455.0f, 1, std::span<char>(t, 6));
    EXPECT_EQ(text(t), "Bb3 -");
    ParamVersPitchBendRange(1.0f, std::span<char>(t, 3));
    EXPECT_EQ(text(t), "4 ");
}

TEST(ParamConversions, ConversionsAllocateNothing)
{
    (void)sTableFreqNote(); // the note tables are built on first use
    ConversionState state;
    state.FreqEnBpm = 1;
    char t[64];
    float value = 0.3f;
    // The counter counts allocations while it lives. The loop runs 101 positions through each
    // conversion with the BPM option on, where rounding and rewriting happen.
    test::AllocationCounter counter;
    for (int i = 0; i <= 100; ++i)
    {
        const float v = static_cast<float>(i) / 100.0f;
        value = v;
        ParamVersFreqLfo(&value, 0, t, state);
        value = v;
        ParamVersClkRate(&value, 0, t, state);
        value = v;
        ParamVersTuneOsc(0, &value, t, 0, 0, 1, state);
        ParamToDecompositionTempoDelay(t, v);
        AfficheFreqNotes(20000.0f * v, 1, t);
        ParamVersTempsRelease(v);
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
} // namespace velto
