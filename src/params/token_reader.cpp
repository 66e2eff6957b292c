#include "params/token_reader.h"

namespace velto
{
namespace
{

bool isSeparator(int c)
{
    return c == '#' || c == '\r' || c == '\n';
}

/// One token: with skipLeading, the "!", "#", CR and LF before it are passed over; without, the first of
/// them ends an empty token.
int readToken(std::FILE* file, char* buffer, std::size_t size, bool skipLeading)
{
    // Byte by byte without taking the stream's lock each time: one thread reads a file at a time.
    int c = getc_unlocked(file);
    if (skipLeading)
        while (c == '!' || isSeparator(c))
            c = getc_unlocked(file);
    std::size_t read = 0;   // bytes of the token taken from the file
    std::size_t stored = 0; // bytes of it kept in the buffer
    int result = 0;
    for (;;)
    {
        if (c == EOF || c == 0) // end of the file, a failed read or a zero byte
        {
            result = 1;
            break;
        }
        if (isSeparator(c))
            break;
        if (stored + 1 < size)
            buffer[stored++] = static_cast<char>(c);
        if (++read == kTokenLimit)
            break;
        c = getc_unlocked(file);
    }
    if (size > 0)
        buffer[stored] = '\0';
    return result;
}

} // namespace

int LectureChaine(std::FILE* file, char* buffer, std::size_t size)
{
    return readToken(file, buffer, size, true);
}

int LectureValeur(std::FILE* file, char* buffer, std::size_t size)
{
    return readToken(file, buffer, size, false);
}

bool endOfInput(std::FILE* file)
{
    // Without the stream's lock, as the reads above: one thread reads a file at a time.
    return feof_unlocked(file) != 0 || ferror_unlocked(file) != 0;
}

} // namespace velto
