/*
 * Converts normalised knob positions in 0..1 into physical quantities and display texts, and back
 * again. Most conversions use breakpoint tables. ParamVersTable interpolates linearly between
 * evenly spaced points, TableVersParam inverts it, and AccrochageTable snaps a quantity onto a
 * point. Conversions that round to whole Bpm, semitones or counts can also rewrite the caller's
 * position so the knob lands on the rounded value. ConversionState decides whether rates read in
 * Hz or Bpm and whether rounding applies. Note names and frequencies come from tables built once
 * on first use. Texts go into the caller's buffer through write, append or platform::formatC, and
 * every text-producing function skips an empty buffer.
 */
#include "plugin/param_conversions.h"

#include "platform/system/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

namespace velto
{

namespace
{

// One Hz reads as 60 Bpm. Multiplying by this constant converts for display, and dividing converts
// back after rounding.
constexpr double kBpmPerHz = 60.0;
constexpr float kSnapMargin = 0.01f;  // AccrochageTable takes points up to this above the quantity
constexpr double kSharpRatio = 1.005; // a little above a note shows "+"
constexpr double kNextRatio = 1.029;  // nearer the next note: its name and "-"
constexpr int kFirstNoteRow = 12;     // rows below are not notes
constexpr int kNoteOfA = 69;          // the row of 440 Hz
constexpr double kFrequencyOfA = 440.0;
constexpr float kBelowNotes = 0.1f; // frequency of the rows below the first note
// The number of equal slices of 0..1 that ParamToSyncLfo maps to a factor. It must match the
// length of kSyncLfoFactors.
constexpr int kSyncLfoSteps = 22;
constexpr float kSyncLfoFactors[kSyncLfoSteps] = {-128, -64, -32, -24, -16, -12, -8, -7, -6, -5, -4,
                                                  -3,   -2,  1,   2,   3,   4,   5,  6,  7,  8,  9};

// Deduces the table length from the array type, so a caller cannot pass a count that disagrees
// with the table. The same holds for inverse below.
template <std::size_t N> float forward(float value, const float (&table)[N]) noexcept
{
    return ParamVersTable(value, table, static_cast<int>(N));
}

template <std::size_t N> float inverse(float quantity, const float (&table)[N]) noexcept
{
    return TableVersParam(quantity, table, static_cast<int>(N));
}

// Copies at most size - 1 characters and always terminates, cutting longer text. Example: a 4-byte
// buffer given "Tempo" holds "Tem". An empty buffer is left untouched.
void write(TextOut text, const char* source) noexcept
{
    if (text.empty())
        return;
    // The size - 1 is safe only because the empty check above rules out size 0.
    const std::size_t length = std::min(std::strlen(source), text.size() - 1);
    std::memcpy(text.data(), source, length);
    text[length] = '\0';
}

// Appends to the text already in the buffer, cut to its size.
void append(TextOut text, const char* source) noexcept
{
    if (text.empty())
        return;
    // strnlen is bounded, so an unterminated buffer still yields an end. Example: 8 bytes holding
    // "Tempo" give used = 5, leaving 3 bytes, so appending "/128" adds "/1". When no terminator is
    // found, used is size - 1 and only a terminator is written.
    const std::size_t used = strnlen(text.data(), text.size() - 1);
    write(text.subspan(used), source);
}

// Skipping an empty buffer means formatC is never handed a zero size.
void writeNumber(TextOut text, const char* format, double number) noexcept
{
    if (!text.empty())
        platform::formatC(text.data(), text.size(), format, number);
}

// The frequency and display name of each note row, indexed alike so that a row found among the
// frequencies gives its name.
struct NoteTables
{
    std::array<float, kNoteRows> frequency{};
    std::array<std::array<char, kNoteNameSize>, kNoteRows> name{};
};

NoteTables makeNoteTables() noexcept
{
    static constexpr const char* kPitchClasses[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                      "Gb", "G",  "Ab", "A",  "Bb", "B"};
    NoteTables tables;
    for (int row = 0; row < kNoteRows; ++row)
    {
        char* name = tables.name[row].data();
        // All rows under the first note share one low frequency and a placeholder name. These
        // equal points lie below every real note, so snapping a very low frequency lands on one of
        // them.
        if (row < kFirstNoteRow)
        {
            tables.frequency[row] = kBelowNotes;
            std::memcpy(name, " _  ", kNoteNameSize);
            continue;
        }
        // Equal temperament around row 69. Example: row 60 gives 440 * 2^(-9/12) = 261.6256, which
        // is stored rounded to hundredths as 261.63.
        const double hz = kFrequencyOfA * std::pow(2.0, (row - kNoteOfA) / 12.0);
        tables.frequency[row] = static_cast<float>(std::round(hz * 100.0) / 100.0);
        // Row 60 falls in octave 60 / 12 - 2 = 3, and 60 % 12 = 0 picks "C", so the name is built
        // from "C" and 3. Row 69 is built from "A" and 3.
        const int octave = row / 12 - 2;
        char note[kNoteNameSize + 4];
        platform::formatC(note, sizeof note, "%s%d", kPitchClasses[row % 12], octave);
        // The name is first formatted into the larger scratch buffer, then left-aligned to a width
        // of four in the row.
        platform::formatC(name, kNoteNameSize, "%-4s", note);
    }
    return tables;
}

const NoteTables& noteTables() noexcept
{
    // Built on the first call only. C++ initialises a function-local static once, even when first
    // calls are concurrent, and the reference stays valid for the life of the program.
    static const NoteTables tables = makeNoteTables();
    return tables;
}

// The octave-range bands of ParamVersRangeOsc: text and code per oscillator.
struct RangeBand
{
    const char* text;
    int code;
};
// Oscillators 0 and 1 have their own rows, and any other value uses the third row.
// ParamVersRangeOsc chooses the column from the knob position.
constexpr RangeBand kRangeBands[3][6] = {
    {{"Low", 0}, {"-3 oct.", 6}, {"-1 oct.", 8}, {"+1 oct.", 10}, {"+3 oct.", 12}, {"+5 oct.", 14}},
    {{"Low", 0}, {"-7 oct.", 2}, {"-5 oct.", 4}, {"-3 oct.", 6}, {"-1 oct.", 8}, {"+1 oct.", 10}},
    {{"-2 oct.", 7}, {"-2 oct.", 7}, {"-1 oct.", 8}, {"0 oct.", 9}, {"+1 oct.", 10}, {"+2 oct.", 11}},
};

// Rate conversion shared by the LFO and clock rates.
float rateConversion(float* value, int noRounding, TextOut text, const ConversionState& state,
                     const float* table, int n) noexcept
{
    float f = ParamVersTable(*value, table, n);
    // Hz display: the value and the position stay as they are, and the text shows two decimals.
    if (state.FreqEnBpm == 0)
    {
        writeNumber(text, "%.2f", f);
        return f;
    }
    // Rounding to whole Bpm applies only while EtatClicDroit is zero and the caller allows
    // rounding. Example: 2.013 Hz is 120.78 Bpm, which rounds to 121. f becomes 121 / 60 = 2.0167
    // Hz and *value moves to that rate's knob position.
    if (state.EtatClicDroit == 0 && noRounding == 0)
    {
        f = std::trunc(static_cast<float>(kBpmPerHz) * f + 0.5f) / static_cast<float>(kBpmPerHz);
        *value = TableVersParam(f, table, n);
    }
    // The text is in Bpm even when no rounding took place.
    writeNumber(text, "%.2f", kBpmPerHz * f);
    return f;
}

// A row of a tempo decomposition; values outside 0..1 (and NaN) are held to the first or last row.
int tempoRow(float value, int lastRow) noexcept
{
    // Example: lastRow 10 and value 0.55 give position 5.5, which truncates to row 5.
    const float position = static_cast<float>(lastRow) * value;
    // The negated test also catches NaN, which fails every comparison.
    if (!(position > 0.0f))
        return 0;
    if (position >= static_cast<float>(lastRow))
        return lastRow;
    return static_cast<int>(position);
}

} // namespace

int truncatedPercent(double x) noexcept
{
    constexpr double kLimit = 1.0e9; // far beyond any knob position, inside the int range
    // NaN is the only value that is unequal to itself, and it maps to 0.
    if (!(x == x))
        return 0;
    // Clamping first keeps huge values inside the int range, where the cast is defined. The cast
    // truncates toward zero, so -37.9 gives -37.
    return static_cast<int>(std::clamp(x, -kLimit, kLimit));
}

// ---------------------------------------------------------------------------------------------------------
// Tempo decompositions

const double sTableDecompTempoDelay[kTempoDelayRows + 1] = {
    -128, -32,      -16,     -12,      -8,      -7,       -6,       -11.0 / 2, -5,       -9.0 / 2,
    -4,   -7.0 / 2, -3,      -5.0 / 2, -2,      -7.0 / 4, -5.0 / 3, -3.0 / 2,  -4.0 / 3, -5.0 / 4,
    1,    5.0 / 4,  4.0 / 3, 3.0 / 2,  5.0 / 3, 7.0 / 4,  2,        5.0 / 2,   3,        7.0 / 2,
    4,    9.0 / 2,  5,       11.0 / 2, 6,       7,        8,        0};

// Intended: "quater" and "32th" stay as the editor has always shown them.
const char* const sTableDecompTempoAffDelay[kTempoDelayRows + 1] = {"/128",
                                                                    "/32",
                                                                    "/16",
                                                                    "/12",
                                                                    "/8",
                                                                    "/7",
                                                                    "/6",
                                                                    "*2/11",
                                                                    "/5",
                                                                    "*2/9",
                                                                    "/4 (Whole)",
                                                                    "*2/7",
                                                                    "/3",
                                                                    "*2/5",
                                                                    "/2",
                                                                    "*4/7",
                                                                    "*3/5",
                                                                    "*2/3 (dotted quarter)",
                                                                    "*3/4",
                                                                    "*4/5",
                                                                    " (quarter)",
                                                                    "*5/4",
                                                                    "*4/3 (dotted 8th)",
                                                                    "*3/2 (quater triplets)",
                                                                    "*5/3",
                                                                    "*7/4",
                                                                    "*2 (8th notes)",
                                                                    "*5/2",
                                                                    "*3 (triplets)",
                                                                    "*7/2",
                                                                    "*4 (16th notes)",
                                                                    "*9/2",
                                                                    "*5 (16th pentolets)",
                                                                    "*11/2",
                                                                    "*6 (16th triplets)",
                                                                    "*7",
                                                                    "*8 (32th notes)",
                                                                    ""};

// Each factor pairs with the text in the same row of sTableDecompTempoAffClk: -4 reads "/4", -11/2
// reads "*2/11", 2 reads "*2" and 1 reads empty. The final 0 and its empty text lie past
// kTempoClkRows - 1, the last row that tempoRow can return here.
const double sTableDecompTempoClk[kTempoClkRows + 1] = {
    -8,       -7,       -6,       -11.0 / 2, -5, -9.0 / 2, -4,      -7.0 / 2, -3,      -5.0 / 2, -2, -7.0 / 4,
    -5.0 / 3, -3.0 / 2, -4.0 / 3, -5.0 / 4,  1,  5.0 / 4,  4.0 / 3, 3.0 / 2,  5.0 / 3, 7.0 / 4,  2,  5.0 / 2,
    3,        7.0 / 2,  4,        9.0 / 2,   5,  11.0 / 2, 6,       7,        8,       0};

const char* const sTableDecompTempoAffClk[kTempoClkRows + 1] = {
    "/8",   "/7",   "/6",   "*2/11", "/5", "*2/9",  "/4",   "*2/7", "/3",   "*2/5", "/2", "*4/7",
    "*3/5", "*2/3", "*3/4", "*4/5",  "",   "*5/4",  "*4/3", "*3/2", "*5/3", "*7/4", "*2", "*5/2",
    "*3",   "*7/2", "*4",   "*9/2",  "*5", "*11/2", "*6",   "*7",   "*8",   ""};

// Points into the note table built on first use. The values rise from row to row above the first
// note, and the pointer stays valid for the life of the program.
const float* sTableFreqNote() noexcept
{
    return noteTables().frequency.data();
}

const char* sTableNameNote(int row) noexcept
{
    // Rows outside the table are clamped, so -3 gives row 0's name and any row past the end gives
    // the last row's name.
    return noteTables().name[static_cast<std::size_t>(std::clamp(row, 0, kNoteRows - 1))].data();
}

// ---------------------------------------------------------------------------------------------------------
// The breakpoint mechanism

float ParamVersTable(float value, const float* table, int n) noexcept
{
    // Positions at or above 1 give the last point.
    if (value >= 1.0f)
        return table[n - 1];
    if (!(value > 0.0f)) // at or below 0, and NaN, which would otherwise index outside the table
        return table[0];
    // Linear interpolation between neighbouring points. Example: n = 5 and value 0.3 give p = 1.2,
    // k = 1 and f = 0.2, so the result is 0.8 * table[1] + 0.2 * table[2]. Because value < 1, k +
    // 1 never passes n - 1.
    const double p = static_cast<double>(value) * (n - 1);
    const int k = static_cast<int>(p);
    const double f = p - k;
    return static_cast<float>((1.0 - f) * table[k] + f * table[k + 1]);
}

// The inverse of ParamVersTable for a table whose points rise from one to the next.
float TableVersParam(float quantity, const float* table, int n) noexcept
{
    if (quantity >= table[n - 1])
        return 1.0f;
    if (!(quantity >= table[0])) // below the first point, and NaN
        return 0.0f;
    // The scan stops because table[n - 1] is known to exceed quantity. It finds the first point
    // above quantity, so table[i] <= quantity < table[i + 1] and the span is never zero.
    int k = 1;
    while (!(table[k] > quantity))
        ++k;
    const int i = k - 1;
    const double low = table[i];
    const double high = table[i + 1];
    // slope * quantity + offset equals (i + (quantity - low) / (high - low)) / (n - 1). Example:
    // table {0, 10, 20, 40} with quantity 30 gives i = 2 and (2 + 0.5) / 3 = 0.833, which
    // ParamVersTable maps back to 30.
    const double scale = (n - 1) * (high - low);
    const double slope = 1.0 / scale;
    const double offset = (i * high - (i + 1) * low) / scale;
    return static_cast<float>(slope * quantity + offset);
}

// Snaps quantity to the highest point at or below quantity + kSnapMargin and reports that point's
// row when row is not null. Example: table {0, 10, 20, 40} with quantity 19.995 gives y = 20.005,
// row 2 and the value 20. Without the margin, the same quantity would fall to 10.
float AccrochageTable(float quantity, const float* table, int n, int* row) noexcept
{
    const float y = quantity + kSnapMargin;
    int found = 0;
    if (y >= table[n - 1])
        found = n - 1;
    else if (table[0] >= y || std::isnan(y))
        found = 0;
    else
    {
        // Points equal to y are passed over, so among several equal points the last one is chosen.
        int k = 1;
        while (!(table[k] > y))
            ++k;
        found = k - 1;
    }
    if (row)
        *row = found;
    return table[found];
}

// ---------------------------------------------------------------------------------------------------------
// Table conversions

float ParamVersTempsAttack(float v) noexcept
{
    // Each ParamVers/VersParam pair below runs the same table in both directions through forward
    // and inverse. Within the table's range, converting a position and then converting it back
    // returns the position up to float rounding.
    return forward(v, sTableTempsAttack);
}
float TempsAttackVersParam(float q) noexcept
{
    return inverse(q, sTableTempsAttack);
}
float ParamVersTempsDecay(float v) noexcept
{
    return forward(v, sTableTempsDecay);
}
float TempsDecayVersParam(float q) noexcept
{
    return inverse(q, sTableTempsDecay);
}
float ParamVersTempsRelease(float v) noexcept
{
    return forward(v, sTableTempsRelease);
}
float TempsReleaseVersParam(float q) noexcept
{
    return inverse(q, sTableTempsRelease);
}
float ParamVersTempsDelayLFO(float v) noexcept
{
    return forward(v, sTableTempsDelayLFO);
}
float TempsDelayLFOVersParam(float q) noexcept
{
    return inverse(q, sTableTempsDelayLFO);
}
float ParamVersTempsDelaiLfo(float v) noexcept
{
    return forward(v, sTableTempsDelayLfo);
}
float TempsDelaiLfoVersParam(float q) noexcept
{
    return inverse(q, sTableTempsDelayLfo);
}
float ParamVersTempsGlide(float v) noexcept
{
    return forward(v, sTableTempsGlide);
}
float TempsGlideVersParam(float q) noexcept
{
    return inverse(q, sTableTempsGlide);
}
float ParamVersTempsTrack(float v) noexcept
{
    return forward(v, sTableTempsTrack);
}
float TempsTrackVersParam(float q) noexcept
{
    return inverse(q, sTableTempsTrack);
}
float ParamVersFreqPhaser(float v) noexcept
{
    return forward(v, sTableFreqPhaser);
}
float FreqPhaserVersParam(float q) noexcept
{
    return inverse(q, sTableFreqPhaser);
}
float ParamVersFreqFiltreDynamique(float v) noexcept
{
    return forward(v, sTableFreqFiltreDynamique);
}
float FreqFiltreDynamiqueVersParam(float q) noexcept
{
    return inverse(q, sTableFreqFiltreDynamique);
}

float ParamVersResFiltreDynamique(float v, float selector) noexcept
{
    // A selector below one third uses the Res table and anything else the Self table. The inverse
    // below must receive the same selector to find the same position.
    return selector < 1.0f / 3.0f ? forward(v, sTableResFiltreDynamiqueRes)
                                  : forward(v, sTableResFiltreDynamiqueSelf);
}

float ResFiltreDynamiqueVersParam(float q, float selector) noexcept
{
    return selector < 1.0f / 3.0f ? inverse(q, sTableResFiltreDynamiqueRes)
                                  : inverse(q, sTableResFiltreDynamiqueSelf);
}

float ParamVersFreqFiltreStatique(float v, int highPass) noexcept
{
    // Any non-zero highPass selects the HPF table.
    return highPass != 0 ? forward(v, sTableFreqFiltreStatiqueHPF) : forward(v, sTableFreqFiltreStatique);
}

float FreqFiltreStatiqueVersParam(float q) noexcept
{
    return inverse(q, sTableFreqFiltreStatique);
}
float ParamVersResFiltreStatique(float v) noexcept
{
    return forward(v, sTableResFiltreStatique);
}
float ResFiltreStatiqueVersParam(float q) noexcept
{
    return inverse(q, sTableResFiltreStatique);
}
float ParamVersGainFiltreStatique(float v) noexcept
{
    return forward(v, sTableGainFiltreStatique);
}
float GainFiltreStatiqueVersParam(float q) noexcept
{
    return inverse(q, sTableGainFiltreStatique);
}
float ParamVersWidth(float v) noexcept
{
    return forward(v, sTableWidthVevir);
}
float WidthVersParam(float q) noexcept
{
    return inverse(q, sTableWidthVevir);
}

float ParamVersNiv10(float v, TextOut text) noexcept
{
    writeNumber(text, "%.2f", v); // Intended: the text shows the knob position, not the level
    return forward(v, sTableNiv10);
}

float Niv10VersParam(float q) noexcept
{
    return inverse(q, sTableNiv10);
}

float ParamVersNiv20(float v, TextOut text) noexcept
{
    // As in ParamVersNiv10, the text shows the knob position with two decimals, not the returned
    // level. The same holds for ParamVersNiv05.
    writeNumber(text, "%.2f", v);
    return forward(v, sTableNiv20);
}

float Niv20VersParam(float q) noexcept
{
    return inverse(q, sTableNiv20);
}

float ParamVersNiv05(float v, TextOut text) noexcept
{
    writeNumber(text, "%.2f", v);
    return forward(v, sTableNiv05);
}

float Niv05VersParam(float q) noexcept
{
    return inverse(q, sTableNiv05);
}
float ParamVersResonnance(float v) noexcept
{
    return forward(v, sTableResonnance);
}
float ResonnanceVersParam(float q) noexcept
{
    return inverse(q, sTableResonnance);
}
float ParamVersPenteRes(float v) noexcept
{
    return forward(v, sTablePenteRes);
}
float PenteResVersParam(float q) noexcept
{
    return inverse(q, sTablePenteRes);
}
float ParamVersSeuilAbsVoisement(float v) noexcept
{
    return forward(v, sTableSeuilAbsVoise);
}
float SeuilAbsVoisementVersParam(float q) noexcept
{
    return inverse(q, sTableSeuilAbsVoise);
}

float ParamVersSeuilGate(float v, TextOut text) noexcept
{
    // Only a position of exactly zero reads "-inf". Any other position shows with two decimals.
    if (v == 0.0f)
        write(text, "-inf");
    else
        writeNumber(text, "%.2f", v);
    return forward(v, sTableSeuilGate);
}

float SeuilGateVersParam(float q) noexcept
{
    return inverse(q, sTableSeuilGate);
}
float ParamVersSeuilVoisement(float v) noexcept
{
    return forward(v, sTableSeuilVoise);
}
float SeuilVoisementVersParam(float q) noexcept
{
    return inverse(q, sTableSeuilVoise);
}
float ParamVersHystVoisement(float v) noexcept
{
    return forward(v, sTableHystVoise);
}
float HystVoisementVersParam(float q) noexcept
{
    return inverse(q, sTableHystVoise);
}
float FreqLfoVersParam(float q) noexcept
{
    return inverse(q, sTableFreqLfo);
}
float ClkRateVersParam(float q) noexcept
{
    return inverse(q, sTableClkRate);
}
float NbrClockVersParam(float q) noexcept
{
    return inverse(q, sTableNbrClock);
}
float PitchBendRangeVersParam(float q) noexcept
{
    return inverse(q, sTablePitchBendRange);
}

// ---------------------------------------------------------------------------------------------------------
// The other conversions

float ParamVersTuneOsc(int lowTable, float* value, TextOut text, int noRounding, int lowFrequency,
                       int writeBack, const ConversionState& state) noexcept
{
    constexpr double kSemitoneSpan = 24.0; // -12 to +12 semitones
    constexpr double kSemitoneOffset = 12.0;
    const float v = *value;
    // lowFrequency 0 selects semitone mode. Any other value reads a frequency from a low-frequency
    // table.
    if (lowFrequency == 0)
    {
        // Example: v = 0.7 gives s = 4.8.
        double s = kSemitoneSpan * v - kSemitoneOffset;
        if (state.EtatClicDroit == 0 && noRounding == 0)
        {
            // Rounds half away from zero: s = 4.8 gives r = trunc(5.3) = 5. The rounded value
            // replaces s only while EtatAltCommande is set.
            const double r = v > 0.5f ? std::trunc(s + 0.5) : std::trunc(s - 0.5);
            if (state.EtatAltCommande != 0)
                s = r;
        }
        writeNumber(text, "%.3f", s);
        // With writeBack set, the knob moves to the position of the shown semitones: s = 5 writes
        // (5 + 12) / 24 = 0.7083.
        if (writeBack != 0)
            *value = static_cast<float>((s + kSemitoneOffset) / kSemitoneSpan);
        // The frequency ratio is RapportDemiTon raised to the semitone count.
        return static_cast<float>(std::pow(state.RapportDemiTon, s));
    }

    const float* table = lowTable != 0 ? sTableLowFreqOsc3 : sTableLowFreqOsc1;
    constexpr int n = static_cast<int>(std::size(sTableLowFreqOsc1));
    float f = ParamVersTable(v, table, n);
    // Hz display leaves *value unchanged.
    if (state.FreqEnBpm == 0)
    {
        writeNumber(text, "%.3f", f);
        return f;
    }
    float position = v;
    // Uses the same whole-Bpm rounding as rateConversion. In Bpm mode *value is always written,
    // and it keeps the original position when rounding is off.
    if (state.EtatClicDroit == 0 && noRounding == 0)
    {
        f = static_cast<float>(std::trunc(kBpmPerHz * f + 0.5) / kBpmPerHz);
        position = TableVersParam(f, table, n);
    }
    writeNumber(text, "%.3f", kBpmPerHz * f);
    *value = position;
    return f;
}

float ParamVersFreqLfo(float* value, int noRounding, TextOut text, const ConversionState& state) noexcept
{
    return rateConversion(value, noRounding, text, state, sTableFreqLfo,
                          static_cast<int>(std::size(sTableFreqLfo)));
}

float ParamVersClkRate(float* value, int noRounding, TextOut text, const ConversionState& state) noexcept
{
    return rateConversion(value, noRounding, text, state, sTableClkRate,
                          static_cast<int>(std::size(sTableClkRate)));
}

float ParamVersNbrClock(float* value) noexcept
{
    // Rounds the table value to the nearest whole count (3.6 gives 4) and moves the knob to that
    // count's position.
    const float c = std::trunc(0.5f + forward(*value, sTableNbrClock));
    *value = NbrClockVersParam(c);
    return c;
}

float ParamVersPitchBendRange(float v, TextOut text) noexcept
{
    // Truncates toward zero. 48, 24 and 12 get octave texts; other counts print with at least two
    // digits, so 7 reads "07 semi-ton".
    const int k = static_cast<int>(forward(v, sTablePitchBendRange));
    if (k == 48)
        write(text, "4 octaves");
    else if (k == 24)
        write(text, "2 octaves");
    else if (k == 12)
        write(text, "1 octave");
    else if (!text.empty())
        platform::formatC(text.data(), text.size(), "%.2d semi-ton", k);
    return static_cast<float>(k);
}

float ParamVersFineTune(float v, TextOut text, const ConversionState& state) noexcept
{
    if (!text.empty())
        platform::formatC(text.data(), text.size(), "%+d %%", truncatedPercent(200.0f * v - 100.0f));
    const double r = state.RapportDemiTon;
    // Two linear pieces meet at 1 when v = 0.5. The lower piece starts at 1 / RapportDemiTon for v
    // = 0, and the upper piece reaches RapportDemiTon for v = 1, since 2(r - 1) + 2 - r = r.
    if (v < 0.5f)
    {
        const float a = static_cast<float>(1.0 / r);
        return 2.0f * (1.0f - a) * v + a;
    }
    return static_cast<float>(2.0 * (r - 1.0) * v + 2.0 - r);
}

int ParamVersRangeOsc(int oscillator, float v, TextOut text) noexcept
{
    constexpr float kBounds[5] = {1.0f / 6.0f, 1.0f / 3.0f, 1.0f / 2.0f, 2.0f / 3.0f, 5.0f / 6.0f};
    int band = 0;
    // band counts the bounds at or below v. Example: v = 0.4 passes 1/6 and 1/3 but not 1/2, so
    // band = 2, which for oscillator 0 reads "-1 oct." with code 8. NaN fails every '<' test and
    // lands in band 5.
    while (band < 5 && !(v < kBounds[band]))
        ++band;
    const RangeBand& entry = kRangeBands[oscillator == 0 ? 0 : (oscillator == 1 ? 1 : 2)][band];
    write(text, entry.text);
    return entry.code;
}

double ParamToDecompositionTempoDelay(TextOut text, float v) noexcept
{
    // Values beyond 0..1 would select a row past the table: they are held to its ends.
    const int row = tempoRow(v, kTempoDelayRows - 1);
    // Writes "Tempo" first and then appends the row's text in the same buffer, for example
    // "Tempo/4 (Whole)". The returned value is the factor from the same row.
    write(text, "Tempo");
    append(text, sTableDecompTempoAffDelay[row]);
    return sTableDecompTempoDelay[row];
}

double ParamToDecompositionTempoClk(TextOut text, float v) noexcept
{
    // Works like the delay version but is held to the clock table's rows.
    const int row = tempoRow(v, kTempoClkRows - 1);
    write(text, "Tempo");
    append(text, sTableDecompTempoAffClk[row]);
    return sTableDecompTempoClk[row];
}

float ParamToSyncLfo(float v) noexcept
{
    int step = 0;
    // Picks the largest k with v >= k / 22. Example: v = 0.5 gives k = 11 and the factor -3. A v
    // below 1/22, or NaN, stays at step 0 and gives -128.
    for (int k = 1; k < kSyncLfoSteps; ++k)
        if (v >= static_cast<float>(k) / static_cast<float>(kSyncLfoSteps))
            step = k;
    return kSyncLfoFactors[step];
}

void AfficheFreqNotes(float frequency, int mode, TextOut text) noexcept
{
    if (text.empty())
        return;
    char number[64];
    // Mode 0 shows only the plain frequency, without a note name.
    if (mode == 0)
    {
        platform::formatC(number, sizeof number, "%.2f Hz", static_cast<double>(frequency));
        write(text, number);
        return;
    }
    int row = 0;
    // Snaps to the note row at or just below the frequency, using the 0.01 margin of
    // AccrochageTable.
    const double p = AccrochageTable(frequency, sTableFreqNote(), kNoteRows, &row);
    const double f = frequency;
    write(text, sTableNameNote(row));
    // More than 2.9 % above the point counts as nearer the next note, whose name replaces the
    // current one followed by "-". The last row has no next note, so it takes "+". Between 0.5 %
    // and 2.9 % above, "+" is added. Example: 450 Hz snaps to 440, and 450 is above 442.2 but
    // below 452.76, so row 69's name gets "+" followed by "(450.00 Hz)".
    if (f > p * kNextRatio)
    {
        if (row == kNoteRows - 1)
            append(text, "+");
        else
        {
            // write starts over from the beginning of the buffer, so the earlier name is replaced
            // rather than extended.
            write(text, sTableNameNote(row + 1));
            append(text, "-");
        }
    }
    else if (f > p * kSharpRatio)
        append(text, "+");
    platform::formatC(number, sizeof number, "(%.2f Hz)", f);
    append(text, number);
}

void AffichePan(float v, TextOut text) noexcept
{
    // Exact ends and the exact centre get fixed texts, and v = 0.25 reads "L:50.00%". NaN fails
    // every comparison and leaves an empty text.
    if (v == 0.5f)
        write(text, " C ");
    else if (v == 0.0f)
        write(text, "L ");
    else if (v == 1.0f)
        write(text, "R ");
    else if (v < 0.5f)
        writeNumber(text, "L:%.2f%%", 200.0 * (0.5 - v));
    else if (v > 0.5f)
        writeNumber(text, "R:%.2f%%", 200.0 * (v - 0.5));
    else
        write(text, "");
}

} // namespace velto
