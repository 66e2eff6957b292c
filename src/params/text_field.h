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

/// The same for a character array whose size the compiler knows. [any]
template <std::size_t N> inline bool copyTextField(char (&destination)[N], const char* source) noexcept
{
    return copyTextField(destination, N, source);
}

} // namespace velto
