/*
 * Gives the class its token reads by forwarding to the namespace-level readers, and turns one
 * token into a float or an int through C-locale parsing. The end flag of each read passes back
 * unchanged, whatever the parse gives.
 */
#include "presets/body_tokenizer.h"

#include "platform/system/number_text.h"
#include "params/token_reader.h"

#include <limits>

namespace velto
{

int BodyTokenizer::LectureChaine(FILE* file, char* buffer, std::size_t capacity) noexcept
{
    // The qualified name reaches the namespace-level reader, not this member.
    return velto::LectureChaine(file, buffer, capacity);
}

int BodyTokenizer::LectureValeur(FILE* file, char* buffer, std::size_t capacity) noexcept
{
    return velto::LectureValeur(file, buffer, capacity);
}

int BodyTokenizer::LectureFloat(FILE* file, float* value) noexcept
{
    // A longer token is consumed but cut to 99 bytes before parsing.
    char text[kNumberBufferSize];
    const int result = LectureChaine(file, text, sizeof text);
    const double number = platform::parseDoubleC(text);
    // Beyond the float range the value becomes an infinity, which the readers then refuse.
    if (number > std::numeric_limits<float>::max())
        *value = std::numeric_limits<float>::infinity();
    else if (number < -std::numeric_limits<float>::max())
        *value = -std::numeric_limits<float>::infinity();
    else
        *value = static_cast<float>(number);
    return result;
}

int BodyTokenizer::LectureEntier(FILE* file, int* value) noexcept
{
    char text[kNumberBufferSize];
    const int result = LectureChaine(file, text, sizeof text);
    *value = platform::parseIntC(text);
    return result;
}

} // namespace velto
