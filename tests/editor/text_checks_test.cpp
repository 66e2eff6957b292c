// The editor's text checks: names, MIDI numbers, description texts, the chord sequence, and the bounded
// copies of field texts.
#include "editor/text_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace velto
{
namespace
{

// Calls the editor's text checks directly with tables of inputs and expected results. The checks
// covered are name acceptance, MIDI number screening and strict parsing, in-place newline escapes
// in descriptions, chord sequences turned into one code per step, and bounded copies.
TEST(TextChecks, NamesAcceptTheirSetWithinTheLimit)
{
    struct Case
    {
        std::string text;
        bool accepted;
    };
    // With a limit of 64, 63 characters are accepted and 64 refused, so the limit leaves room for
    // the terminator. Empty, non-ASCII and dotted names are refused.
    const Case cases[] = {
        {std::string(63, 'a'), true},
        {std::string(64, 'a'), false},
        {"", false},
        {"Pad (warm) + 2/3 - it's & more_", true},
        {"caf\xc3\xa9", false},
        {"a.b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkName(c.text.c_str(), 64), c.accepted) << c.text;
}

TEST(TextChecks, MidiNumbersAreParsedStrictly)
{
    struct Case
    {
        const char* text;
        bool passesCheck;
        std::optional<int32_t> number;
    };
    // checkNumMIDI only screens characters and passes "-" and overlong digits. parseMidiNumber
    // alone rejects values outside -1 to 127, and takes "none" in three casings only.
    const Case cases[] = {
        {"none", true, -1}, {"NONE", true, -1},  {"None", true, -1}, {"127", true, 127},
        {"0", true, 0},     {"-1", true, -1},    {"128", true, {}},  {"-2", true, {}},
        {"1-2", true, {}},  {"--1", true, {}},   {"-", true, {}},    {"99999999999999999999", true, {}},
        {"abc", false, {}}, {"nOnE", false, {}}, {"", false, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(checkNumMIDI(c.text, 64), c.passesCheck) << c.text;
        EXPECT_EQ(parseMidiNumber(c.text), c.number) << c.text;
    }
}

TEST(TextChecks, DescriptionsTurnBackslashNIntoNewlines)
{
    // Only a backslash followed by n becomes a newline, rewritten in the buffer in place; a
    // backslash before x is left as written.
    char text[64] = "Line one\\nLine two: ok!\\x";
    EXPECT_TRUE(checkNameCommentaires(text, 64));
    EXPECT_STREQ(text, "Line one\nLine two: ok!\\x");
    char bad[64] = "tab\there";
    EXPECT_FALSE(checkNameCommentaires(bad, 64));
    EXPECT_STREQ(bad, "tab\there") << "a refused text is left as it was";
}

TEST(TextChecks, ChordSequencesBecomeStepCodes)
{
    struct Case
    {
        std::string text;
        bool accepted;
        std::string codes;
    };
    std::string steps31;
    for (int i = 0; i < 31; ++i)
        steps31 += "1,";
    const std::string steps32 = steps31 + "1";
    // Worked: "1-12,3" gives codes 1, c and 3, so 10 to 16 become a to g. Commas, hyphens and
    // spaces all separate steps, and a refused text keeps the codes written before its fault.
    const Case cases[] = {
        {"1-12,3", true, "1c3"},
        {"1, 2", true, "12"},
        {"16", true, "g"},
        {"0 9 10", true, "09a"},
        {"17", false, ""},
        {"100", false, ""},
        {"1,x", false, "1"},
        {"", false, ""},
        {",,", true, ""},
        {steps31, true, std::string(31, '1')},
        {steps32, false, std::string(31, '1')},
    };
    for (const Case& c : cases)
    {
        char out[kSequenceCodeLimit + 1];
        // Filled with x first, so an unterminated output would show up in the compared string.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(checkSequenceARP(c.text.c_str(), out, kSequenceCodeLimit), c.accepted) << c.text;
        EXPECT_EQ(std::string(out), c.codes) << c.text;
    }
}

TEST(TextChecks, BoundedCopiesRefuseWhatDoesNotFit)
{
    char buffer[8];
    // Seven characters and the terminator fill the eight bytes exactly.
    EXPECT_TRUE(copyBounded(buffer, sizeof buffer, "1234567"));
    EXPECT_STREQ(buffer, "1234567");
    EXPECT_FALSE(copyBounded(buffer, sizeof buffer, "12345678"));
    EXPECT_STREQ(buffer, "") << "an overlong text leaves nothing to check";
}

} // namespace
} // namespace velto
