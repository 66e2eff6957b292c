/*
 * Checks the body tokenizer against in-memory files: one table-driven test calls LectureChaine
 * repeatedly on the same file and compares each returned code and buffer text, and one reads a
 * mixed token stream through LectureEntier and LectureFloat. The token cases show the reading
 * rules: a leading '!' is dropped, '#' and line ends separate tokens, and empty tokens are
 * skipped. A result of 1 marks end of input or a zero byte. Long tokens are cut to the buffer's
 * size.
 */
#include "presets/body_tokenizer.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velto::test
{
namespace
{

// One expected read: the text left in the buffer and the code LectureChaine returns for it.
struct Token
{
    std::string text;
    int result;
};

struct TokenCase
{
    const char* name;
    std::string input;
    // Buffer size handed to the tokenizer; the last two cases use it to show where long tokens are
    // cut.
    std::size_t capacity;
    std::vector<Token> tokens;
};

std::vector<TokenCase> tokenCases()
{
    const std::string x800(800, 'x');
    return {
        {"keys and values", "!ABC#12#\n!D#", 64, {{"ABC", 0}, {"12", 0}, {"D", 0}, {"", 1}}},
        {"bang and blanks kept inside", "!A!B C#", 64, {{"A!B C", 0}}},
        {"empty value gives no token", "!K##V#", 64, {{"K", 0}, {"V", 0}}},
        {"line ends separate", "\r\n##A\r\nB\n", 64, {{"A", 0}, {"B", 0}, {"", 1}}},
        {"last token without line feed", "!KEY#last", 64, {{"KEY", 0}, {"last", 1}}},
        {"zero byte ends a token", std::string("AB\0CD#", 6), 64, {{"AB", 1}, {"CD", 0}}},
        {"750 bytes then the rest",
         x800 + "#",
         1000,
         {{std::string(750, 'x'), 0}, {std::string(50, 'x'), 0}}},
        {"buffer cut keeps the token stream", "ABCDEF#G#", 4, {{"ABC", 0}, {"G", 0}}},
    };
}

TEST(BodyTokenizer, ReadsTheTokenStream)
{
    for (const TokenCase& c : tokenCases())
    {
        SCOPED_TRACE(c.name);
        FilePtr file = memoryFile(c.input);
        // Filling with 0x7f means a terminator the tokenizer failed to write shows up as wrong
        // text instead of passing by a leftover zero.
        std::vector<char> buffer(c.capacity, '\x7f');
        for (const Token& expected : c.tokens)
        {
            // Reads follow one another on the same file, so each expectation depends on where the
            // previous read stopped.
            EXPECT_EQ(BodyTokenizer::LectureChaine(file.get(), buffer.data(), buffer.size()),
                      expected.result);
            EXPECT_EQ(std::string(buffer.data()), expected.text);
        }
    }
}

TEST(BodyTokenizer, ConvertsNumbersInTheCLocale)
{
    // "abc" is no number and reads as 0, 1e300 exceeds float, and 99999999999 exceeds int and is
    // expected to clamp to 2147483647.
    FilePtr file = memoryFile("!3#-7.5e-01#abc#1e300#nan#99999999999#");
    int i = 0;
    float f = 0.0f;
    BodyTokenizer::LectureEntier(file.get(), &i);
    EXPECT_EQ(i, 3);
    BodyTokenizer::LectureFloat(file.get(), &f);
    // -7.5e-01 must read with a dot as the decimal mark, which is why the test names the C locale.
    EXPECT_EQ(f, -0.75f);
    BodyTokenizer::LectureFloat(file.get(), &f);
    EXPECT_EQ(f, 0.0f);
    BodyTokenizer::LectureFloat(file.get(), &f);
    EXPECT_TRUE(std::isinf(f)) << "beyond the float range becomes infinite, for the readers to refuse";
    BodyTokenizer::LectureFloat(file.get(), &f);
    EXPECT_TRUE(std::isnan(f));
    BodyTokenizer::LectureEntier(file.get(), &i);
    EXPECT_EQ(i, 2147483647);
}

} // namespace
} // namespace velto::test
