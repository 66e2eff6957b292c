/*
 * Tests the two entry readers, LectureChaine and LectureValeur, against small files. Each case
 * writes its text to a temporary file in binary mode, reopens it for reading and calls a reader
 * repeatedly. Each call is recorded as a Token holding the text left in the buffer and the
 * returned int. The expected tables show '!' and '#' bounding tokens, line ends being skipped, and
 * 1 being returned with the token read when the file ends or a zero byte cuts it.
 */
#include "params/token_reader.h"

#include "support/case_names.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using namespace velto;

// One reader call's outcome. The defaulted == lets whole vectors of tokens be compared in one
// expectation.
struct Token
{
    std::string text;
    int result;
    bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Token& t)
{
    // Prints a token as "text"/result, so a failed comparison shows which token differs.
    return out << '"' << t.text << "\"/" << t.result;
}

// Every token of a text, read until the file is at its end or fails.
std::vector<Token> tokensOf(const std::string& content, std::size_t bufferSize = 800)
{
    // Binary mode on both sides keeps CR LF and embedded zero bytes exactly as the case wrote
    // them.
    velto::test::TempDir dir;
    const std::string path = dir.file("tokens");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // Writes content.size() bytes rather than stopping at a zero, so the zero-byte case reaches
    // the file intact.
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);

    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<Token> tokens;
    std::vector<char> buffer(bufferSize);
    // endOfInput is checked before each call, so an empty file still gets one call, the {"", 1}
    // token. The cap of 100 ends the loop if the reader never reaches the end.
    while (in != nullptr && !endOfInput(in) && tokens.size() < 100)
    {
        const int result = LectureChaine(in, buffer.data(), buffer.size());
        // The buffer is read as a C string, so the token is whatever the reader wrote before its
        // terminator.
        tokens.push_back({buffer.data(), result});
    }
    if (in != nullptr)
        std::fclose(in);
    return tokens;
}

struct TokenCase
{
    const char* name;
    std::string content;
    std::vector<Token> expected;
};

TEST(LectureChaine, SplitsTheEntrySyntaxIntoTokens)
{
    // The zero-byte row uses the length constructor, because a bare literal would end the content
    // at the zero. With LectureChaine, "##" produces no empty token.
    const TokenCase kCases[] = {
        {"one entry", "!KEY#3#7.5e-01#\n", {{"KEY", 0}, {"3", 0}, {"7.5e-01", 0}, {"", 1}}},
        {"CR LF line ends", "!A#1#\r\n!B#2#\r\n", {{"A", 0}, {"1", 0}, {"B", 0}, {"2", 0}, {"", 1}}},
        {"no final line end", "!A#1", {{"A", 0}, {"1", 1}}},
        {"empty value gives no token",
         "!PROJET##\n!CREATION#x#\n",
         {{"PROJET", 0}, {"CREATION", 0}, {"x", 0}, {"", 1}}},
        {"bang and blanks inside a token", "!a b!c#", {{"a b!c", 0}, {"", 1}}},
        {"zero byte ends a token", std::string("!AB\0CD#", 7), {{"AB", 1}, {"CD", 0}, {"", 1}}},
        {"empty file", "", {{"", 1}}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        EXPECT_EQ(tokensOf(c.content), c.expected) << c.name;
    }
}

TEST(LectureChaine, LongRunsContinueAsTheNextToken)
{
    const std::string run(800, 'z');
    const auto tokens = tokensOf("!" + run + "#");
    // 800 'z' come back as 750 then 50, followed by the end token, so three tokens in all.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0], (Token{std::string(750, 'z'), 0}));
    EXPECT_EQ(tokens[1], (Token{std::string(50, 'z'), 0}));
}

// A small buffer keeps what fits, but the stream of tokens stays the same.
TEST(LectureChaine, SmallBuffersCutTheTokenNotTheStream)
{
    const std::string content = "!" + std::string(800, 'k') + "#VALUE#";
    const auto tokens = tokensOf(content, 16);
    // Still four tokens, as with the large buffer. The 800 'k' arrive as the same two pieces, each
    // cut to 15 characters plus the terminator, then "VALUE", then the end token.
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].text, std::string(15, 'k'));
    EXPECT_EQ(tokens[1].text, std::string(15, 'k'));
    EXPECT_EQ(tokens[2].text, "VALUE");
}

// Entries read as key, then value: an empty value is the empty text, and the next entry's key is still the
// next token.
TEST(LectureValeur, ReadsTheValueAfterAKeyAsItStands)
{
    // Unlike LectureChaine, LectureValeur returns an empty token for "##", and a CR LF or LF ends
    // the value. At the end of the file it returns 1, and the following key read returns {"", 1}.
    const TokenCase kCases[] = {
        {"a value", "!KEY#v 1#\n!NEXT#", {{"KEY", 0}, {"v 1", 0}, {"NEXT", 0}}},
        {"an empty value", "!KEY##\n!NEXT#", {{"KEY", 0}, {"", 0}, {"NEXT", 0}}},
        {"a line without the last #", "!KEY#v\r\n!NEXT#", {{"KEY", 0}, {"v", 0}, {"NEXT", 0}}},
        {"a line that ends after its key", "!KEY#\n!NEXT#", {{"KEY", 0}, {"", 0}, {"NEXT", 0}}},
        {"the end of the file", "!KEY#v", {{"KEY", 0}, {"v", 1}, {"", 1}}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        velto::test::TempDir dir;
        const std::string path = dir.file("entries");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(c.content.data(), 1, c.content.size(), out);
        std::fclose(out);
        std::FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        std::vector<Token> tokens;
        // 64 bytes hold every token these rows produce, so no token is cut.
        char buffer[64];
        for (int entry = 0; entry < 3; ++entry)
        {
            // Key, value, then the next key: the value reader only where a value stands.
            const int result = entry == 1 ? LectureValeur(in, buffer, sizeof buffer)
                                          : LectureChaine(in, buffer, sizeof buffer);
            // Recorded whether or not the call reached the end of the file, so the last row's
            // trailing {"", 1} is compared too.
            tokens.push_back({buffer, result});
        }
        std::fclose(in);
        EXPECT_EQ(tokens, c.expected);
    }
}

} // namespace
