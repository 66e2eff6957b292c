// The decoders of stored values into engine codes: thresholds on their exact boundaries, exact menu numbers,
// and values a damaged state can hold (NaN, huge, negative).
#include "plugin/programming_codes.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velto
{
namespace
{

// A damaged stored value: every comparison with NaN is false, so each decoder below is expected to
// give a set fallback code for it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Far beyond any menu or range; negated, it also checks the low end.
constexpr float kHuge = 1e30f;

// A stored value paired with the code a decoder is expected to return for it.
struct Decode
{
    float value;
    int32_t code;
};

TEST(ProgrammingCodes, ThresholdTablesSwitchOnTheirBounds)
{
    struct Table
    {
        const char* name;
        int32_t (*decode)(float);
        std::vector<Decode> cases;
    };
    // Cases sit on either side of each switch point, such as range 0.19 giving 10 and 0.2 giving
    // 9. The chorus rows use the exact floats 1/3 and 2/3, so a value right on a threshold takes
    // the higher code.
    const Table tables[] = {
        {"range",
         oscillatorRangeCode,
         {{0.0f, 10}, {0.19f, 10}, {0.2f, 9}, {0.4f, 8}, {0.6f, 7}, {0.8f, 6}, {1.0f, 6}}},
        {"filter type",
         filterTypeCode,
         {{0.0f, 10}, {0.2f, 9}, {0.39f, 9}, {0.4f, 13}, {0.5f, 13}, {0.6f, 12}, {0.79f, 12}, {0.8f, 11}}},
        {"noise", noiseTypeCode, {{0.0f, 5}, {0.49f, 5}, {0.5f, 6}, {1.0f, 6}}},
        {"chorus type",
         chorusTypeOf,
         {{0.0f, 3}, {0.33f, 3}, {1.0f / 3.0f, 4}, {0.66f, 4}, {2.0f / 3.0f, 5}}},
        {"measure", measureUnitsOf, {{0.0f, 1}, {0.25f, 2}, {0.49f, 2}, {0.5f, 3}, {0.75f, 4}, {1.0f, 4}}},
        {"LFO choice",
         lfoSourceEntryOf,
         {{-1.0f, 5}, {0.0f, 5}, {0.34f, 6}, {0.5f, 6}, {0.67f, 7}, {1.0f, 7}}},
        {"switch", switchOf, {{0.49f, 0}, {0.5f, 1}, {kNaN, 0}, {-kHuge, 0}, {kHuge, 1}}},
    };
    // The nested traces name both the table and the row of a failing case.
    for (const Table& t : tables)
    {
        SCOPED_TRACE(velto::test::rowTrace(tables, t));
        for (const Decode& c : t.cases)
        {
            SCOPED_TRACE(velto::test::rowTrace(t.cases, c));
            EXPECT_EQ(t.decode(c.value), c.code) << t.name << " of " << c.value;
        }
    }
}

TEST(ProgrammingCodes, PlayModeMenuGivesTypeAndLegato)
{
    struct Case
    {
        float menu;
        int32_t type;
        int32_t legato;
    };
    // Menu 8 to 10 repeat types 4 to 6 with legato set. Values off the menu, whether beyond it,
    // negative, fractional, NaN or huge, give type 0 without legato.
    const Case cases[] = {{0, 2, 0},  {1, 0, 0},    {2, 1, 0},    {3, 3, 0},    {4, 7, 0},  {5, 4, 0},
                          {6, 5, 0},  {7, 6, 0},    {8, 4, 1},    {9, 5, 1},    {10, 6, 1}, {11, 0, 0},
                          {-1, 0, 0}, {8.5f, 0, 0}, {kNaN, 0, 0}, {kHuge, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const PlayMode mode = playModeOf(c.menu);
        EXPECT_EQ(mode.type, c.type) << "menu " << c.menu;
        EXPECT_EQ(mode.legato, c.legato) << "menu " << c.menu;
    }
}

TEST(ProgrammingCodes, CountsAreWholeAndBounded)
{
    // Whole values 0 to 5 come out one higher. A fraction, a negative value or NaN gives 6.
    const Decode notesPerKey[] = {{0, 1}, {1, 2}, {4, 5}, {5, 6}, {2.5f, 6}, {-1, 6}, {kNaN, 6}};
    for (const Decode& c : notesPerKey)
    {
        SCOPED_TRACE(velto::test::rowTrace(notesPerKey, c));
        EXPECT_EQ(notesPerKeyOf(c.value), c.code) << "voices per note of " << c.value;
    }

    // The voice count is stored minus one; a damaged value never leaves 1 .. 16.
    const Decode voices[] = {{0, 1},      {6, 7},  {15, 16},    {15.9f, 16}, {16, 16},
                             {kHuge, 16}, {-5, 1}, {-kHuge, 1}, {kNaN, 1},   {2.7f, 3}};
    // Fractions are dropped before the one is added: 2.7 gives 3 and 15.9 gives 16.
    for (const Decode& c : voices)
    {
        SCOPED_TRACE(velto::test::rowTrace(voices, c));
        EXPECT_EQ(voiceCountOf(c.value), c.code) << "voice count of " << c.value;
    }

    // Fractions are dropped and the result is held to the menu, whose top entry here is 23. A
    // value below zero or NaN gives entry 0.
    const Decode entries[] = {{0, 0}, {23, 23}, {23.5f, 23}, {24, 23}, {kHuge, 23}, {-0.5f, 0}, {kNaN, 0}};
    for (const Decode& c : entries)
    {
        SCOPED_TRACE(velto::test::rowTrace(entries, c));
        EXPECT_EQ(boundedEntry(c.value, kSourceMenuEntries), c.code) << "source entry of " << c.value;
    }
}

TEST(ProgrammingCodes, ArpeggiatorSettings)
{
    // Each of the four pairs of switch values gives its own code from 0 to 3.
    EXPECT_EQ(arpDirectionOf(0, 0), 3) << "neither up nor down";
    EXPECT_EQ(arpDirectionOf(0, 1), 1);
    EXPECT_EQ(arpDirectionOf(1, 0), 0);
    EXPECT_EQ(arpDirectionOf(1, 1), 2);

    // With the first switch on, the second value picks 2 or 3 octaves and is held at 4. NaN falls
    // back to 2.
    EXPECT_EQ(arpOctavesOf(0.0f, 2.0f), 1) << "the switch off gives one octave whatever the number";
    EXPECT_EQ(arpOctavesOf(1.0f, 0.0f), 2);
    EXPECT_EQ(arpOctavesOf(1.0f, 1.0f), 3);
    EXPECT_EQ(arpOctavesOf(1.0f, kHuge), 4) << "held to the menu";
    EXPECT_EQ(arpOctavesOf(1.0f, kNaN), 2);

    // Only whole 0 and 1 give 5 and 4. Any other value, fractional or NaN, gives 6.
    const Decode types[] = {{0, 5}, {1, 4}, {2, 6}, {0.5f, 6}, {kNaN, 6}};
    for (const Decode& c : types)
    {
        SCOPED_TRACE(velto::test::rowTrace(types, c));
        EXPECT_EQ(arpTypeOf(c.value), c.code) << "type of " << c.value;
    }
}

} // namespace
} // namespace velto
