#include "params/token_reader.h"

namespace velto
{
namespace
{

bool isSeparator(int c)
{
    return c == '#' || c == '\r' || c == '\n';
}

} // namespace

int LectureChaine(std::FILE* file, char* buffer, std::size_t size)
{
    std::size_t read = 0;   // bytes of the token taken from the file
    std::size_t stored = 0; // bytes of it kept in the buffer
    int result = 0;
    while (read < kTokenLimit)
    {
        const int c = std::fgetc(file);
        if (c == EOF) // end of the file or a failed read
        {
            result = 1;
            break;
        }
        if (c == 0)
        {
            result = 1;
            break;
        }
        if (read == 0 && (c == '!' || isSeparator(c)))
            continue;
        if (read > 0 && isSeparator(c))
            break;
        if (size > 0 && stored + 1 < size)
            buffer[stored++] = static_cast<char>(c);
        ++read;
    }
    if (size > 0)
        buffer[stored] = '\0';
    return result;
}

int LectureValeur(std::FILE* file, char* buffer, std::size_t size)
{
    std::size_t read = 0;
    std::size_t stored = 0;
    int result = 0;
    while (read < kTokenLimit)
    {
        const int c = std::fgetc(file);
        if (c == EOF || c == 0)
        {
            result = 1;
            break;
        }
        if (isSeparator(c))
            break;
        if (size > 0 && stored + 1 < size)
            buffer[stored++] = static_cast<char>(c);
        ++read;
    }
    if (size > 0)
        buffer[stored] = '\0';
    return result;
}

bool endOfInput(std::FILE* file)
{
    return std::feof(file) != 0 || std::ferror(file) != 0;
}

} // namespace velto
