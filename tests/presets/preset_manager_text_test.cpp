/*
 * Tests the static text helpers of CGestionPreset on in-memory files: the token reader, which ends
 * each token at #, its integer, float and comment variants, and the two name checks.
 */
#include "presets/preset_manager.h"

#include "test_files.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace velto::test
{
namespace
{

TEST(CGestionPresetText, TokenizerDropsBangsAndControlCharactersAndCutsAtSize)
{
    struct Case
    {
        const char* name;
        std::string input;
        int size;
        std::vector<std::string> tokens;
        int lastResult;
    };
    // Size counts the terminator. With size 4, "!ABCDEF#" drops the bang, stores ABC, consumes D,
    // and then reads EF up to the #. A token closed by # returns 0, while one ended by end of file
    // or a zero byte returns 1.
    const Case cases[] = {
        {"size 4 keeps three and consumes the fourth", "!ABCDEF#", 4, {"ABC", "EF"}, 0},
        {"bang inside a token is dropped", "!A!B#", 64, {"AB"}, 0},
        {"control characters start but are not stored",
         "\tA\x01"
         "B#",
         64,
         {"AB"},
         0},
        {"high bytes are stored", "\xc3\xa9t\xc3\xa9#", 64, {"\xc3\xa9t\xc3\xa9"}, 0},
        {"end of file", "!LAST", 64, {"LAST"}, 1},
        {"zero byte", std::string("AB\0C#", 5), 64, {"AB"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FilePtr file = memoryFile(c.input);
        char text[64];
        int result = -1;
        for (const std::string& expected : c.tokens)
        {
            // One call per expected token; only the result of the last call is compared.
            result = CGestionPreset::LectureChaine(file.get(), text, c.size);
            EXPECT_EQ(std::string(text), expected);
        }
        EXPECT_EQ(result, c.lastResult);
    }
}

TEST(CGestionPresetText, NumberReadersGiveZeroForNonNumbers)
{
    // After 12 and 3.5, the tokens nan, inf and x each read as 0.0f.
    FilePtr file = memoryFile("!12#3.5#nan#inf#x#");
    int i = 0;
    float f = 1.0f;
    CGestionPreset::LectureEntier(file.get(), &i);
    EXPECT_EQ(i, 12);
    CGestionPreset::LectureFloat(file.get(), &f);
    EXPECT_EQ(f, 3.5f);
    for (int k = 0; k < 3; ++k)
    {
        f = 1.0f;
        CGestionPreset::LectureFloat(file.get(), &f);
        EXPECT_EQ(f, 0.0f);
    }
}

TEST(CGestionPresetText, CommentReaderKeepsLineBreaks)
{
    FilePtr file = memoryFile("#!Hello\r\nWorld#next");
    char text[800];
    EXPECT_EQ(CGestionPreset::LectureChaineCommentaires(file.get(), text, sizeof text), 0);
    EXPECT_STREQ(text, "Hello\r\nWorld");
    // With size 4, three characters of next fit, followed by the terminator, and the call still
    // returns 0.
    EXPECT_EQ(CGestionPreset::LectureChaineCommentaires(file.get(), text, 4), 0);
    EXPECT_STREQ(text, "nex") << "bounded by the caller's buffer";
}

TEST(CGestionPresetText, CheckNameAcceptsOnlyTheNameSet)
{
    struct Case
    {
        std::string text;
        bool accepted;
    };
    // Letters, digits, space and the characters ( ) + - / ' & _ are accepted. The empty text, #, a
    // dot, the high bytes and 64 or more characters with size 64 are rejected, while 63 characters
    // fit.
    const Case cases[] = {
        {"Bass 1", true},
        {"(A)+-/'&_ z9", true},
        {"", false},
        {"Lead#2", false},
        {"Pad.1", false},
        {"\xc3\xa9t\xc3\xa9", false},
        {std::string(63, 'n'), true},
        {std::string(64, 'n'), false},
        {std::string(200, 'n'), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(CGestionPreset::checkName(c.text.c_str(), 64), c.accepted) << c.text;
    }
}

TEST(CGestionPresetText, VerifChainePresetBlanksOtherCharacters)
{
    char dirty[] = "Pad.1?";
    // Characters outside this set become spaces, and the call returns true when it changed one.
    // Brackets, commas and dots are kept here, although checkName rejects a dot.
    EXPECT_TRUE(CGestionPreset::VerifChainePreset(dirty, 64));
    EXPECT_STREQ(dirty, "Pad.1 ");
    char clean[] = "Lead [2], v.1 (A&B)";
    EXPECT_FALSE(CGestionPreset::VerifChainePreset(clean, 64));
    EXPECT_STREQ(clean, "Lead [2], v.1 (A&B)");
    char longer[] = "abcdef";
    // Nothing is blanked here, but six characters do not fit in size 3, and that alone returns
    // true.
    EXPECT_TRUE(CGestionPreset::VerifChainePreset(longer, 3));
}

} // namespace
} // namespace velto::test
