// Token reading for the "!KEY#value#" text files of the preset side and the options file: a stream of
// tokens separated by "#" and line ends.
#pragma once

#include <cstddef>
#include <cstdio>

namespace velto
{

inline constexpr std::size_t kTokenLimit = 750; // a longer run of bytes continues as the next token

/// Reads the next token into buffer (size bytes with the terminator). Leading "!", "#", CR and LF are
/// skipped; "#", CR or LF ends the token and is consumed; after 750 bytes the token ends and the next
/// byte begins the next token. Bytes beyond the buffer's room are read but not stored, so the token
/// stream is the same whatever the buffer size. Returns 1 when the token ended at the end of the file,
/// at a read failure or at a zero byte, else 0. [control]
int LectureChaine(std::FILE* file, char* buffer, std::size_t size);

/// Reads the value of a "!KEY#value#" entry whose key was just read: the bytes up to the next "#", CR or
/// LF, which is consumed. Unlike LectureChaine it skips nothing before the value, so an empty value reads
/// as the empty text and the next entry's key stays the next token. After 750 bytes the value ends. Returns
/// as LectureChaine. [control]
int LectureValeur(std::FILE* file, char* buffer, std::size_t size);

/// True once the file is at its end or has failed: every read loop stops on either. [control]
bool endOfInput(std::FILE* file);

} // namespace velto
