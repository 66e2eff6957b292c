// BodyTokenizer — the plug-in side's reader of the "!key#value#" token stream of preset bodies, the user
// default-program file and information keys: tokens of up to 750 bytes, "!" and blanks kept inside a token.
#pragma once

#include <cstddef>
#include <cstdio>

namespace velto
{

class BodyTokenizer
{
public:
    static constexpr int kTokenLimit = 750; // bytes of one token; the next byte starts the next token
    static constexpr int kNumberBufferSize = 100;

    /// Reads one token. At most capacity - 1 bytes are stored (the rest of the token is consumed and
    /// dropped) and the text is always terminated. Returns 1 when the token ended at the end of the file,
    /// on a read error or at a zero byte, else 0.
    static int LectureChaine(FILE* file, char* buffer, std::size_t capacity) noexcept;
    /// The value of an entry whose key was just read, up to the next "#" or line end; an empty value reads
    /// as the empty text. Stored and returned as LectureChaine.
    static int LectureValeur(FILE* file, char* buffer, std::size_t capacity) noexcept;
    /// One token read as a C-locale floating-point number (0 when it holds none), stored as a float.
    static int LectureFloat(FILE* file, float* value) noexcept;
    /// One token read as a decimal integer (0 when none; clamped to the int range).
    static int LectureEntier(FILE* file, int* value) noexcept;
};

} // namespace velto
