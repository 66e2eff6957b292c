// Bounded text copies for the buffers the host and the plug-in hand each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velto::vst2
{

/// Size of the zeroed scratch buffer that text operations write into before the copy to the host.
inline constexpr std::size_t kScratchTextLength = 256;

/// Copies at most size - 1 characters of source into destination and terminates it. A null destination or a
/// size of 0 writes nothing; a null source gives the empty text. [any]
inline void copyText(char* destination, const char* source, std::size_t size) noexcept
{
    if (!destination || size == 0)
        return;
    const std::size_t length = source ? strnlen(source, size - 1) : 0;
    if (length > 0)
        std::memcpy(destination, source, length);
    destination[length] = '\0';
}

/// Runs fill on a zeroed scratch buffer, then copies at most limit - 1 characters of it, terminated, to the
/// host's buffer. A null host buffer gets nothing and the answer is 0. [any]
template <typename Fill> intptr_t answerText(void* hostBuffer, std::size_t limit, Fill fill)
{
    if (!hostBuffer)
        return 0;
    char scratch[kScratchTextLength] = {};
    const intptr_t answer = fill(scratch);
    scratch[kScratchTextLength - 1] = '\0';
    copyText(static_cast<char*>(hostBuffer), scratch, limit);
    return answer;
}

} // namespace velto::vst2
