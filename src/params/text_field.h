// Bounded text copies for the fixed text fields of the program record and the preset information.
#pragma once

#include <cstddef>
#include <cstring>

namespace velto
{

/// Copies at most size - 1 bytes of source and always ends destination with a terminator inside
/// its size. A null source gives the empty text. Returns false when source had to be cut. [any]
inline bool copyTextField(char* destination, std::size_t size, const char* source) noexcept
{
    if (size == 0)
        return false;
    if (source == nullptr)
    {
        destination[0] = '\0';
        return true;
    }
    const std::size_t length = strnlen(source, size);
    const std::size_t kept = length < size ? length : size - 1;
    std::memmove(destination, source, kept);
    destination[kept] = '\0';
    return kept == length;
}

/// The same for a character array whose size the compiler knows. [any]
template <std::size_t N> inline bool copyTextField(char (&destination)[N], const char* source) noexcept
{
    return copyTextField(destination, N, source);
}

} // namespace velto
