/*
 * Tests ConvertParamToValue, the text shown for a parameter index at a knob position. It reads a
 * fake source of stored values, first-layer values and library texts, plus a ConversionState for
 * the editor gesture and BPM option. Rows cover numbers, switches and menus, tempo-synchronised
 * texts once a stored switch is set, rate shortcuts, semitone amounts that depend on a stored
 * destination, and the range knob checked against the ring labels in the skin's picture list.
 * Keyboard and preset library texts follow, and a sweep over every index and odd value that needs
 * a terminated text in both a large and a six-byte buffer.
 */
#include "plugin/param_display.h"

#include "fake_text_source.h"
#include "plugin/param_catalogue.h"
#include "support/build_paths.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::string display(int32_t index, float v, test::FakeTextSource& source, const ConversionState& state = {})
{
    // Filled with 'x' so an empty result has to come from a written terminator.
    char text[256];
    std::memset(text, 'x', sizeof text);
    ConvertParamToValue(index, v, source, state, text);
    return text;
}

struct Case
{
    int32_t index;
    float value;
    const char* text;
};

TEST(ParamDisplay, NumbersSwitchesAndMenus)
{
    // Pan here reads "Center" and "50%L", a different form from AffichePan's. Indices with nothing
    // to show, including -1 and 521, give an empty text.
    const Case cases[] = {
        {0, 0.5f, "0.000"},
        {0, 0.52f, "0.480"},
        {1, 0.5f, "50.000"},
        {12, 0.5f, "50.00"},
        {10, 0.75f, "50.00"},
        {2, 0.35f, "0.35"},
        {52, 0.35f, "0.35"},
        {8, 1.0f, "18000.00"},
        {9, 1.0f, "4.00"},
        {14, 1.0f, "40.00"},
        {16, 0.0f, "0.00"},
        {17, 1.0f, "10000.00"},
        {18, 0.0f, "0.20"},
        {20, 1.0f, "15000.00"},
        {35, 1.0f, "10000.00"},
        {105, 0.0f, "0.20"},
        {33, 0.5f, "1.00"},
        {89, 0.5f, "1.00"},
        {93, 1.0f, "100.00"},
        {72, 0.0f, "0.10"},
        {109, 1.0f, "48.00"},
        {57, 0.0f, "1.00"},
        {81, 0.0f, "1.00"},
        {97, 1.0f, "8000.00"},
        {99, 1.0f, "20000.00"},
        {102, 1.0f, "10000.00"},
        {100, 0.0f, "0.30"},
        {101, 0.0f, "-30.00"},
        {45, 0.75f, "50.00"},
        {59, 0.75f, "75.00"},
        {51, 0.5f, "Center"},
        {51, 0.0f, "L "},
        {51, 1.0f, "R "},
        {51, 0.25f, "50%L"},
        {51, 0.8f, "60%R"},
        {110, 0.2f, "8"},
        {110, 0.0f, "16"},
        {117, 0.5f, "4"},
        {117, 0.9f, "1"},
        {177, 0.5f, "Chorus 2"},
        {183, 0.9f, "Upper"},
        {111, 0.5f, "On"},
        {145, 0.2f, "Off"},
        {520, 1.0f, "On"},
        {115, 1.0f, "Onn"},
        {505, 0.0f, "Off"},
        {126, 0.0f, "Post"},
        {126, 1.0f, "Pre"},
        {139, 1.0f, "Stereo"},
        {174, 1.0f, "Tempo Sync On"},
        {174, 0.0f, "Tempo Sync Off"},
        {231, 0.0f, "Free"},
        {231, 1.0f, "Next Bar"},
        {231, 0.5f, "Next 1/2 Bar"},
        {479, 0.0f, "Layer read only"},
        {129, 1.0f, ""},
        {131, 1.0f, ""},
        {132, 1.0f, ""},
        {492, 1.0f, ""},
        {427, 0.5f, VELTO_VERSION_TEXT}, // the about panel's version
        {521, 0.5f, ""},
        {-1, 0.5f, ""},
    };
    test::FakeTextSource source;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(display(c.index, c.value, source), c.text) << c.index << " at " << c.value;
    }
}

TEST(ParamDisplay, TempoSynchronisedTexts)
{
    test::FakeTextSource source;
    source.stored[127] = 1.0f; // envelope 1 follows the tempo
    // Here position 0 is the fastest, Tempo*8, and 1 is Tempo/128: the reverse of the delay
    // decomposition's order.
    EXPECT_EQ(display(16, 0.0f, source), "Tempo*8 (32th notes)");
    EXPECT_EQ(display(16, 1.0f, source), "Tempo/128");
    EXPECT_EQ(display(21, 0.0f, source), "0.00") << "envelope 2 does not";

    source.stored[174] = 1.0f;
    // These texts carry one decimal, and 1 − 17.5/36 reads Tempo/1.5.
    EXPECT_EQ(display(81, 0.0f, source), "Tempo*8.0");
    EXPECT_EQ(display(82, 1.0f, source), "Tempo/128.0");
    EXPECT_EQ(display(81, 1.0f - 17.5f / 36.0f, source), "Tempo/1.5");

    source.stored[146] = 1.0f;
    EXPECT_EQ(display(33, 0.56f, source), "Tempo (quarter)");
    source.stored[172] = 1.0f;
    EXPECT_EQ(display(72, 0.5f, source), "Tempo");
    source.stored[232] = 1.0f;
    EXPECT_EQ(display(109, 0.0f, source), "Tempo/8");
}

TEST(ParamDisplay, RateShortcutsShowTheirLfo)
{
    test::FakeTextSource source;
    source.firstLayer[199] = 0.5f; // the tremolo takes LFO 2
    source.stored[146] = 1.0f;     // LFO 1 follows the tempo, LFO 2 does not
    // With LFO 2's switch off, the shortcut shows Hz, 0.5 reading 1.00 as index 33 does.
    EXPECT_EQ(display(460, 0.5f, source), "1.00");
    source.stored[155] = 1.0f;
    EXPECT_EQ(display(460, 0.56f, source), "Tempo (quarter)");
}

TEST(ParamDisplay, RatesAndTuningFollowTheEditorGesture)
{
    test::FakeTextSource source;
    ConversionState state;
    state.FreqEnBpm = 1;
    const float nearOneHz = FreqLfoVersParam(1.003f);
    // Under the BPM option, 1.003 Hz rounds to 60 BPM on both rate indices, and a right click
    // shows the exact 60.18.
    EXPECT_EQ(display(33, nearOneHz, source, state), "60.00");
    EXPECT_EQ(display(89, nearOneHz, source, state), "60.00");
    state.EtatClicDroit = 1;
    EXPECT_EQ(display(33, nearOneHz, source, state), "60.18");

    // The state is reset so that only alt is set: it rounds the 0.48 tuning to 0, and a right
    // click cancels that again.
    state = {};
    state.EtatAltCommande = 1;
    EXPECT_EQ(display(76, 0.52f, source, state), "0.000");
    state.EtatClicDroit = 1;
    EXPECT_EQ(display(76, 0.52f, source, state), "0.480");
}

TEST(ParamDisplay, AmountsInSemitonesForPitchDestinations)
{
    test::FakeTextSource source;
    // With a destination of 10 the amount spans −48 to +48 semitones as (2v−1)·48: 0.75 gives +24,
    // 0 gives −48 and 0.5 gives 0.
    const Case semitoneCases[] = {{45, 0.75f, "24.00 semi tone"}, {50, 0.0f, "-48.00 semi tone"},
                                  {61, 0.5f, "0.00 semi tone"},   {66, 1.0f, "48.00 semi tone"},
                                  {59, 0.75f, "24.00 semi tone"}, {60, 0.25f, "-24.00 semi tone"}};
    for (int32_t destination : {208, 218, 193, 198, 192, 191})
        source.stored[destination] = 10.0f; // "VCF Freq", full scale 48
    for (const Case& c : semitoneCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(semitoneCases, c));
        EXPECT_EQ(display(c.index, c.value, source), c.text) << c.index;
    }

    // Of the destination values tried on 208, only 34.9 reads as a pitch destination. The others,
    // including NaN and out-of-range codes, fall back to the plain percentage.
    const struct
    {
        float destination;
        const char* text;
    } others[] = {{20.0f, "50.00"}, {37.0f, "50.00"}, {kNaN, "50.00"},           {-3.0f, "50.00"},
                  {1e9f, "50.00"},  {60.0f, "50.00"}, {34.9f, "24.00 semi tone"}};
    for (const auto& other : others)
    {
        SCOPED_TRACE(velto::test::rowTrace(others, other));
        source.stored[208] = other.destination; // 48.1, 12, and codes that are no menu entry
        EXPECT_EQ(display(45, 0.75f, source), other.text) << other.destination;
    }
    // Changing 59's destination to 1 turns its text back into a percentage.
    source.stored[192] = 1.0f;
    EXPECT_EQ(display(59, 0.75f, source), "75.00");
}

// The labels printed on the ring around an oscillator's range knob, frame by frame, as the picture list
// hands them to the picture generator ("52,49,1|16,8,4,2,1": geometry, then the labels).
std::vector<std::string> rangeRingLabels()
{
    // The file is read from the source tree. A missing file or row gives an empty list, which the
    // size check in the test then reports.
    std::ifstream list(std::string(velto::build::kSourceDir) + "/resources/skins/pictures.tsv");
    std::string line;
    while (std::getline(list, line))
    {
        std::istringstream columns(line);
        std::string id, width, height, frames, direction, set, art, args;
        std::getline(columns, id, '\t');
        // The row whose first column is 10 is the one taken as the range knob's.
        if (id != "10")
            continue;
        for (std::string* column : {&width, &height, &frames, &direction, &set, &art, &args})
            std::getline(columns, *column, '\t');
        // The labels follow the '|' in the last column. If there is no '|', find returns npos,
        // npos + 1 wraps to 0, and the whole column is split.
        std::istringstream labels(args.substr(args.find('|') + 1));
        std::vector<std::string> result;
        for (std::string label; std::getline(labels, label, ',');)
            result.push_back(label);
        return result;
    }
    return {};
}

// The ring lights frame floor(5 v) (the last one from 0.8 on); the knob's pop-up and a host read the same
// band from the display text, so the two must name it alike.
TEST(ParamDisplay, RangeReadsAsTheRingAroundItsKnob)
{
    const std::vector<std::string> labels = rangeRingLabels();
    ASSERT_EQ(labels.size(), 5u);
    test::FakeTextSource source;
    for (int k = 0; k <= 100; ++k)
    {
        const float v = static_cast<float>(k) / 100.0f;
        // floor(5v) capped at 4: 0.5 lights frame 2, and both 0.8 and 1.0 light frame 4.
        const auto frame = static_cast<std::size_t>(std::min(std::floor(5.0 * v), 4.0));
        for (int32_t index : {110, 117})
            EXPECT_EQ(display(index, v, source), labels[frame]) << "index " << index << " at " << v;
    }
}

TEST(ParamDisplay, VowelResonanceFollowsTheMixerDestination)
{
    test::FakeTextSource source;
    // The stored mixer destination decides how index 14 reads: 40.00 at 1.0 with 3, and 50.00 at
    // 0.5 with 4.
    source.stored[204] = 3.0f;
    EXPECT_EQ(display(14, 1.0f, source), "40.00");
    source.stored[204] = 4.0f;
    EXPECT_EQ(display(14, 0.5f, source), "50.00");
}

TEST(ParamDisplay, KeyboardTextsSpelledOut)
{
    test::FakeTextSource source;
    // In a chord, '0' to '9' and 'a' to 'c' become numbers (c is 12). In the voices, 'a' and 'g'
    // become 10 and 16. Each entry is followed by a space.
    source.chord = "00c7";
    source.voices = "19ag";
    EXPECT_EQ(display(224, 0.0f, source), "0 0 12 7 ");
    EXPECT_EQ(display(498, 0.0f, source), "1 9 10 16 ");
    source.chord = "ad";
    source.voices.assign(1, 'h');
    EXPECT_EQ(display(224, 0.0f, source), "10 d ") << "only a to c are numbers in a chord";
    EXPECT_EQ(display(498, 0.0f, source), "h ");

    // 63 voices of "16 " make 189 characters.
    source.voices = std::string(63, 'g');
    const std::string full = display(498, 0.0f, source);
    EXPECT_EQ(full.size(), 189u);
    // A 10-byte buffer holds three whole entries, 9 characters plus the terminator, with no part
    // of a fourth.
    char small[10];
    ConvertParamToValue(498, 0.0f, source, {}, small);
    EXPECT_EQ(std::string(small), "16 16 16 ") << "whole numbers only, inside the buffer";
}

TEST(ParamDisplay, PresetLibraryTexts)
{
    test::FakeTextSource source;
    source.fields = {{0, "Bank"}, {1, "Author"}, {2, "Project"}, {4, "Feeling"}, {5, "Style"}, {6, "Type"}};
    // Indices 375 to 380 show the current texts keyed 9, 0, 1, 5, 6 and 4. Key 2 has no entry, so
    // 381 is empty.
    source.currentTexts = {{9, "Nine"}, {0, "B"}, {1, "A"}, {5, "S"}, {6, "T"}, {4, "F"}};
    source.lines[0] = "Pad for Ambient with Warm feeling";
    const Case cases[] = {
        {366, 0, "Pads"},
        {367, 0, "Dorn"},
        {402, 0, "Warm Pad"},
        {403, 0, "Bank"},
        {404, 0, "Author"},
        {409, 0, "Project"},
        {405, 0, "Style"},
        {406, 0, "Type"},
        {407, 0, "Feeling"},
        {410, 0, "2024/05/01"},
        {411, 0, "2023/01/02"},
        {412, 0, "p0012:3"},
        {375, 0, "Nine"},
        {376, 0, "B"},
        {377, 0, "A"},
        {378, 0, "S"},
        {379, 0, "T"},
        {380, 0, "F"},
        {381, 0, ""}, // the library has no current project text
        {451, 0, "Pad for Ambient with Warm feeling"},
        {456, 0, "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(display(c.index, c.value, source), c.text) << c.index;
    }

    // A modified preset gets a trailing '*', and a 63-character name keeps it too.
    source.modified = true;
    EXPECT_EQ(display(402, 0.0f, source), "Warm Pad*");
    source.presetName = std::string(63, 'n');
    EXPECT_EQ(display(402, 0.0f, source), std::string(63, 'n') + "*");
}

TEST(ParamDisplay, EveryIndexAndOddValueGivesATerminatedText)
{
    test::FakeTextSource source;
    // Every stored value is NaN, and the chord and voices are made long.
    for (int32_t index = 0; index <= kLastParameterIndex; ++index)
        source.stored[index] = kNaN; // no stored value can be trusted
    source.chord = std::string(31, 'c');
    source.voices = std::string(63, 'a');
    ConversionState bpm;
    bpm.FreqEnBpm = 1;
    bpm.EtatAltCommande = 1;
    // Indices run two past each end, with nine values including NaN and both infinities, each
    // tried under the default state and under BPM with alt.
    for (int32_t index = -2; index <= kLastParameterIndex + 2; ++index)
        for (float v : {0.0f, 0.3f, 0.5f, 1.0f, -1.0f, 2.0f, kNaN, kInf, -kInf})
            for (const ConversionState& state : {ConversionState{}, bpm})
            {
                char big[256];
                ConvertParamToValue(index, v, source, state, big);
                // The text must end inside each buffer, both the 256-byte one and the 6-byte one
                // below.
                EXPECT_LT(strnlen(big, sizeof big), sizeof big) << index;
                char small[6];
                ConvertParamToValue(index, v, source, state, small);
                EXPECT_LT(strnlen(small, sizeof small), sizeof small) << index;
            }
}

} // namespace
} // namespace velto
