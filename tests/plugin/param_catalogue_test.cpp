/*
 * Checks the parameter catalogue through a fake text source: the long and host names of each
 * index, the lengths of host names over every index, the rate shortcuts whose name follows a value
 * in the first layer, and units that are fixed or that change with tempo sync and the BPM option.
 * Two helpers call ParamName and ParamToUnit into a 256-byte buffer and return it as a string, so
 * every check compares plain text.
 */
#include "plugin/param_catalogue.h"

#include "fake_text_source.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velto
{
namespace
{

// The buffer is not cleared first, so this relies on ParamName writing a terminated text for every
// index, including the ones whose long name is empty.
std::string name(int32_t index, test::FakeTextSource& source)
{
    char text[256];
    ParamName(index, source, text);
    return text;
}

// The buffer is filled with 'x' first, so an empty unit has to come from a written terminator and
// not from a zero already in the buffer. bpm stays 0 unless a test turns the BPM option on with 1.
std::string unit(int32_t index, test::FakeTextSource& source, int bpm = 0)
{
    char text[256];
    std::memset(text, 'x', sizeof text);
    ParamToUnit(index, source, bpm, text);
    return text;
}

TEST(ParamCatalogue, NamesOfIndices)
{
    // Host name "none" marks an index with no host name; the rows include the negative index and
    // indices whose long name is empty.
    struct Case
    {
        int32_t index;
        const char* longName;
        const char* hostName;
    };
    const Case cases[] = {
        {0, "Vco1 Coarse Tune", "Vco1Tune"},
        {17, "Adsr1 Attack", "Attack1 "},
        {34, "", "none"},
        {73, "Arpeggiator swing ", "ArpSwing"},
        {84, "Delay Right FeedBackLevel ", "DelRighF"},
        {116, "Ring Modulation from Vco2", "none"},
        {130, "Adsr2 To Filter2", "Adsr2ToF2"},
        {186, "General On/Off", "OnGenOn "},
        {187, "", "none"},
        {189, "Manual Stop", "ManStop "},
        {190, "", "none"},
        {460, "", "none"},
        {497, "Adsr4 Release", "Release4"},
        {498, "", "none"},
        {508, "", "none"},
        {520, "LFO2 To VCA", "LFO2 VCA"},
        {521, "", "none"},
        {-1, "", "none"},
    };
    test::FakeTextSource source;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_STREQ(catalogueHostName(c.index), c.hostName) << c.index;
        // Long names of 460 to 462 are left out here because those rate shortcuts take their name
        // from a first-layer value, which the shortcut test below sets.
        if (c.index < 460 || c.index > 462)
        {
            EXPECT_EQ(name(c.index, source), c.longName) << c.index;
        }
    }
}

// Every named index must have eight characters, apart from exactly three with nine and five with
// seven.
TEST(ParamCatalogue, HostNamesHaveEightCharactersButEight)
{
    int nine = 0;
    int seven = 0;
    int named = 0;
    for (int32_t index = 0; index <= kLastParameterIndex; ++index)
    {
        const std::string host = catalogueHostName(index);
        if (host == "none")
            continue;
        ++named;
        if (host.size() == 9)
            ++nine;
        else if (host.size() == 7)
            ++seven;
        else
            EXPECT_EQ(host.size(), 8u) << index;
        // The rule runs one way only: 116 has a long name but the host name "none".
        EXPECT_STRNE(catalogueLongName(index), "") << index << " has a host name but no long name";
    }
    EXPECT_EQ(nine, 3);
    EXPECT_EQ(seven, 5);
    EXPECT_EQ(named, 210); // 212 long names, two of which ("Ring Modulation ...") have none for hosts
}

// The LFO a shortcut names follows firstLayer at 199, 200 and 201 for 460, 461 and 462; stored,
// the layer being edited, is set against it and has no effect.
TEST(ParamCatalogue, RateShortcutsNameTheLfoOfTheirSourceInTheFirstLayer)
{
    test::FakeTextSource source;
    source.firstLayer[199] = 0.5f;
    source.stored[199] = 0.0f; // the layer being edited does not matter
    EXPECT_EQ(name(460, source), "LFO2 Rate");
    source.firstLayer[200] = 0.0f;
    EXPECT_EQ(name(461, source), "LFO1 Rate");
    source.firstLayer[201] = 0.9f;
    EXPECT_EQ(name(462, source), "LFO3 Rate");
    // 2/3 still reads as LFO3, as 0.9 does, and lfoRateOfShortcut resolves the shortcut to index
    // 41.
    source.firstLayer[201] = 2.0f / 3.0f;
    EXPECT_EQ(name(462, source), "LFO3 Rate");
    EXPECT_EQ(lfoRateOfShortcut(462, source), 41);
}

TEST(ParamCatalogue, FixedUnits)
{
    struct Case
    {
        int32_t index;
        const char* unit;
    };
    const Case cases[] = {
        {0, "semi-tone"}, {4, "semi-tone"}, {76, "semi-tone"}, {8, "Hz"}, {13, "Hz"},  {16, "ms"},
        {19, "%"},        {24, "%"},        {29, ""},          {33, ""},  {57, "ms"},  {92, "%"},
        {93, ""},         {108, "ms"},      {493, "ms"},       {496, ""}, {497, "ms"}, {498, ""},
        {520, ""},        {521, ""},        {-1, ""},
    };
    test::FakeTextSource source;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(unit(c.index, source), c.unit) << c.index;
        // A fixed unit must not change when the BPM option is on.
        EXPECT_EQ(unit(c.index, source, 1), c.unit) << c.index << " does not follow the BPM option";
    }
}

TEST(ParamCatalogue, UnitsThatFollowTheTempoSyncAndTheBpmOption)
{
    test::FakeTextSource source;
    EXPECT_EQ(unit(81, source), "ms");
    EXPECT_EQ(unit(72, source), "Hz");
    EXPECT_EQ(unit(72, source, 1), "Bpm");
    EXPECT_EQ(unit(109, source, 1), "Bpm");
    EXPECT_EQ(unit(89, source), "Hz");
    EXPECT_EQ(unit(89, source, 1), "Bpm");

    // With these three stored switches at 1, the units of 81, 82, 109 and of 72 under the BPM
    // option become empty. Index 16 keeps ms and 89 keeps Bpm, because none of these switches
    // reaches them.
    source.stored[174] = 1.0f;
    source.stored[172] = 1.0f;
    source.stored[232] = 1.0f;
    EXPECT_EQ(unit(81, source), "");
    EXPECT_EQ(unit(82, source), "");
    EXPECT_EQ(unit(16, source), "ms") << "envelope delays keep their unit";
    EXPECT_EQ(unit(72, source, 1), "");
    EXPECT_EQ(unit(109, source), "");
    EXPECT_EQ(unit(89, source, 1), "Bpm");
}

} // namespace
} // namespace velto
