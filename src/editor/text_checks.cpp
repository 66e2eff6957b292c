/*
 * Validates editor text fields against fixed ASCII character sets and parses or rewrites them.
 * Names and comments are checked by character class, MIDI fields by digits or a None word, and the
 * arpeggio sequence is turned into one code character per step. The checks share boundedLength,
 * which rejects empty or over-long text before any byte is tested. The copy helpers write only
 * inside the given size and leave the buffer terminated.
 */
#include "editor/text_checks.h"

#include <cstring>

namespace velto
{
namespace
{

constexpr int32_t kLargestStep = 16;
constexpr int32_t kDigitsPerStep = 2;
constexpr int32_t kLowestMidiNumber = -1;
constexpr int32_t kHighestMidiNumber = 127;

bool isAsciiLetterOrDigit(signed char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isNameCharacter(signed char c)
{
    // strchr would also match the terminator for a zero byte, but callers test only bytes before
    // the measured length, which are never zero.
    return isAsciiLetterOrDigit(c) || std::strchr("_()+- /'&", c) != nullptr;
}

bool isCommentCharacter(signed char c)
{
    return isNameCharacter(c) || std::strchr("\n\\:,!?;=.", c) != nullptr;
}

/// The length of text when it is 1 to limit - 1 characters, else -1; reads at most limit bytes.
int32_t boundedLength(const char* text, int32_t limit)
{
    if (!text || limit <= 1)
        return -1;
    // strnlen stops at limit: with limit 5, "abcd" gives 4, while "abcde" reaches 5 and is
    // rejected without reading past limit bytes.
    const std::size_t length = strnlen(text, static_cast<std::size_t>(limit));
    if (length == 0 || length >= static_cast<std::size_t>(limit))
        return -1;
    return static_cast<int32_t>(length);
}

bool isNone(const char* text)
{
    return std::strcmp(text, "None") == 0 || std::strcmp(text, "none") == 0 || std::strcmp(text, "NONE") == 0;
}

} // namespace

bool checkName(const char* text, int32_t limit)
{
    const int32_t length = boundedLength(text, limit);
    if (length < 0)
        return false;
    for (int32_t i = 0; i < length; ++i)
        if (!isNameCharacter(static_cast<signed char>(text[i])))
            return false;
    return true;
}

bool checkNumMIDI(const char* text, int32_t limit)
{
    const int32_t length = boundedLength(text, limit);
    if (length < 0)
        return false;
    // The None words are tested after the length check, so they pass only when limit is at least
    // 5; digit text is not range-checked here.
    if (isNone(text))
        return true;
    for (int32_t i = 0; i < length; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '-'))
            return false;
    return true;
}

bool checkNameCommentaires(char* text, int32_t limit)
{
    const int32_t length = boundedLength(text, limit);
    if (length < 0)
        return false;
    // The whole text is checked before any rewrite, so a rejected text is left unchanged.
    for (int32_t i = 0; i < length; ++i)
        if (!isCommentCharacter(static_cast<signed char>(text[i])))
            return false;
    int32_t out = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        // At i = length - 1 the next byte is the terminator, so the read stays in bounds; out
        // never passes i, so writes trail reads. For example, a, backslash, n, b becomes a,
        // newline, b.
        if (text[i] == '\\' && text[i + 1] == 'n')
        {
            text[out++] = '\n';
            ++i;
        }
        else
            text[out++] = text[i];
    }
    text[out] = '\0';
    return true;
}

bool checkSequenceARP(const char* text, char* out, int32_t maxCodes)
{
    if (!out)
        return false;
    out[0] = '\0';
    if (!text || text[0] == '\0')
        return false;
    int32_t count = 0;
    int32_t number = 0;
    int32_t digits = 0;
    auto flush = [&]()
    {
        // Repeated separators flush nothing, so "1--2" gives the same two codes as "1-2".
        if (digits == 0)
            return true;
        // The count is tested before writing, so out needs maxCodes + 1 bytes; for example,
        // "3,12-16" gives the codes 3, c and g.
        if (number > kLargestStep || count >= maxCodes)
            return false;
        out[count++] = static_cast<char>(number < 10 ? '0' + number : 'a' + (number - 10));
        out[count] = '\0';
        number = 0;
        digits = 0;
        return true;
    };
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c >= '0' && *c <= '9')
        {
            // A third digit rejects the text at once, so 117 never reaches the range test.
            if (++digits > kDigitsPerStep)
                return false;
            number = number * 10 + (*c - '0');
        }
        else if (*c == '-' || *c == ' ' || *c == ',')
        {
            if (!flush())
                return false;
        }
        else
            return false;
    }
    return flush();
}

std::optional<int32_t> parseMidiNumber(const char* text)
{
    if (!text || text[0] == '\0')
        return std::nullopt;
    if (isNone(text))
        return -1;
    const char* c = text;
    const bool negative = *c == '-';
    if (negative)
        ++c;
    if (*c == '\0')
        return std::nullopt;
    int32_t value = 0;
    for (; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        value = value * 10 + (*c - '0');
        if (value > kHighestMidiNumber + 1) // stops long before an overflow
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // The loop lets 128 through, so it is caught here; "-2" is rejected too, while "-1" and "007"
    // give -1 and 7.
    if (value < kLowestMidiNumber || value > kHighestMidiNumber)
        return std::nullopt;
    return value;
}

bool copyBounded(char* buffer, std::size_t size, const char* text)
{
    if (!buffer || size == 0)
        return false;
    buffer[0] = '\0';
    if (!text)
        return false;
    const std::size_t length = strnlen(text, size);
    // A length equal to size means there is no terminator within size bytes; the copy then fails
    // with the buffer already emptied.
    if (length >= size)
        return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}

void copyCut(char* buffer, std::size_t size, const char* text)
{
    if (!buffer || size == 0)
        return;
    // Reads at most size - 1 bytes: size 4 with "hello" gives "hel", and size 1 gives an empty
    // string.
    const std::size_t length = text ? strnlen(text, size - 1) : 0;
    if (length > 0)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

} // namespace velto
