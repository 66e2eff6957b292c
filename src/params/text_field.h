// Bounded text copies for the fixed text fields of the program record and the preset information.
#pragma once

#include <cstddef>
#include <cstring>

namespace velto
{

/// Copies at most size - 1 bytes of source and always ends destination with a terminator inside
/// its size; the rest of the field is zeroed, so a field's bytes depend only on its text. A null
/// source gives the empty text. Returns false when source had to be cut. [any]
inline bool copyTextField(char* destination, std::size_t size, const char* source) noexcept
{
    if (size == 0)
        return false;
    const std::size_t length = source == nullptr ? 0 : strnlen(source, size);
    const std::size_t kept = length < size ? length : size - 1;
    if (kept > 0)
        std::memmove(destination, source, kept);
    std::memset(destination + kept, 0, size - kept);
    return kept == length;
}

/// Removes the control characters (the bytes below a space, and DEL) from a terminated text, in place: a
/// name read from a file may carry them, and they have no place in a name shown to the user or handed to a
/// host. [any]
inline void removeControlCharacters(char* text) noexcept
{
    char* kept = text;
    for (const char* c = text; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && static_cast<unsigned char>(*c) != 0x7F)
            *kept++ = *c;
    *kept = '\0';
}

/// The same for a character array whose size the compiler knows. [any]
template <std::size_t N> inline bool copyTextField(char (&destination)[N], const char* source) noexcept
{
    return copyTextField(destination, N, source);
}

} // namespace velto
