// CGestionPreset's own tokenizers and name checks.
#include "presets/preset_manager.h"

#include "platform/system/number_text.h"
#include "presets/preset_file.h"

#include <cstring>
#include <limits>

namespace velto
{
namespace
{
// Token buffer for numbers: LectureChaine keeps at most 99 characters plus the terminator.
constexpr int kNumberTokenSize = 100;
// Upper bound on stored comment characters, whatever capacity the caller gives.
constexpr int kCommentLimit = 750;

bool isNameCharacter(unsigned char c)
{
    // Only ASCII letters and digits pass the ranges. strchr also matches its own string's
    // terminator, so 0 would pass, but both callers stop before the terminator.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("_()+- /'&", c) != nullptr;
}

bool isCleanCharacter(unsigned char c)
{
    return isNameCharacter(c) || std::strchr("[],.", c) != nullptr;
}
} // namespace

int CGestionPreset::LectureChaine(FILE* file, char* text, int size)
{
    if (size < 1)
        return 0;
    int stored = 0;
    bool started = false;
    for (;;)
    {
        const int c = readEnded(file) ? EOF : std::fgetc(file);
        if (c == EOF || c == 0)
        {
            text[stored] = '\0';
            return 1;
        }
        const bool separator = c == '#' || c == '\r' || c == '\n';
        // Leading separators and '!' are skipped, so "\n\n!Piano#" yields "Piano". After that a
        // separator ends the token, and '!' is dropped anywhere.
        if (!started)
        {
            if (separator || c == '!')
                continue;
            started = true;
        }
        else if (separator)
        {
            break;
        }
        else if (c == '!')
        {
            continue;
        }
        // Tab and other control characters below space are consumed but not stored.
        if (c >= ' ')
        {
            text[stored++] = static_cast<char>(c);
            // Example with size 3 and "Piano": P, i and a are stored, then a is overwritten,
            // leaving "Pi".
            if (stored == size)
            {
                // Intended: the last stored character gives way to the terminator; it is consumed.
                text[size - 1] = '\0';
                return 0;
            }
        }
    }
    text[stored] = '\0';
    return 0;
}

int CGestionPreset::LectureEntier(FILE* file, int* value)
{
    char text[kNumberTokenSize];
    const int result = LectureChaine(file, text, sizeof text);
    *value = platform::parseIntC(text);
    return result;
}

int CGestionPreset::LectureFloat(FILE* file, float* value)
{
    char text[kNumberTokenSize];
    const int result = LectureChaine(file, text, sizeof text);
    double number = 0.0;
    // Text that is no finite float reads as 0.
    const bool fits = platform::parseFiniteC(text, number) && number <= std::numeric_limits<float>::max() &&
                      number >= -std::numeric_limits<float>::max();
    *value = fits ? static_cast<float>(number) : 0.0f;
    return result;
}

int CGestionPreset::LectureChaineCommentaires(FILE* file, char* text, int capacity)
{
    if (capacity < 1)
        return 0;
    // Capacity 100 gives a limit of 99, while capacity 1000 is capped at 750; either way
    // text[stored] stays free for the terminator.
    const int limit = capacity - 1 < kCommentLimit ? capacity - 1 : kCommentLimit;
    int stored = 0;
    int result = 0;
    while (stored < limit)
    {
        const int c = readEnded(file) ? EOF : std::fgetc(file);
        if (c == EOF)
        {
            result = 1;
            break;
        }
        // A '#' ends the comment only once text is stored. Newlines and control characters are
        // kept, unlike in LectureChaine.
        if (c == '#' && stored > 0)
            break;
        if (c == '#' || c == '!')
            continue;
        text[stored++] = static_cast<char>(c);
    }
    text[stored] = '\0';
    return result;
}

bool CGestionPreset::checkName(const char* text, int size)
{
    if (text == nullptr || size < 1)
        return false;
    const std::size_t length = strnlen(text, static_cast<std::size_t>(size));
    // Needs at least one character and a terminator within size: with size 4, "abc" passes, but
    // four name characters with no terminator fail.
    if (length == 0 || length >= static_cast<std::size_t>(size))
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!isNameCharacter(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool CGestionPreset::VerifChainePreset(char* text, unsigned size)
{
    bool changed = false;
    unsigned i = 0;
    // Each character outside the name characters and "[],." becomes a space in place. The scan
    // stops at the terminator or after size characters.
    for (; i < size && text[i] != '\0'; ++i)
        if (!isCleanCharacter(static_cast<unsigned char>(text[i])))
        {
            text[i] = ' ';
            changed = true;
        }
    // No terminator within size characters: the text is too long.
    return changed || i == size;
}

} // namespace velto
