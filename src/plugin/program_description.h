// ProgramDescription — the six description lines of the current program that the editor shows: what kind
// of sound it is, how it plays and what modulates its amplifier, oscillators and filter. [control]
#pragma once

#include "params/program_record.h"
#include "plugin/param_conversions.h"
#include "plugin/param_text_source.h"

#include <cstddef>
#include <cstdint>

namespace velto
{

inline constexpr int kCommentLineCount = 6;
inline constexpr std::size_t kCommentLineLength = 150; // characters, without the terminator

class ProgramDescription
{
public:
    ProgramDescription();

    /// Composes lines 1 to 5 from program, reading per-layer values in layer and the play mode in keyboard
    /// block keyboardBlock; the preset texts of line 1 come through source, via the shared text scratch.
    void CreationCommentaireLigne(const ParamProgramme_2_0* program, int layer, int keyboardBlock,
                                  ParamTextSource& source, const ConversionState& state, TextOut scratch);
    /// Fills lines 1 to 5 from one free text, a line per carriage return or line feed.
    void CopieCommentaireLigne(const char* text);
    /// A name is valid when it is not empty, shorter than length, and made of letters, digits, spaces and
    /// "_()+-/&".
    static bool checkName(const char* name, int length);

    /// Line 1 to 6. Never null.
    const char* line(int number) const;

    char LignesCommentaire[kCommentLineCount][kCommentLineLength + 1];

private:
    /// Appends to a line the modulations of one destination group: 1 amplifier, 2 oscillators, 3 filters.
    void CommentaireLigne(const Layer_1_0& layer, int line, int kind);
    void CheckDestination(const Layer_1_0& layer, int line, float code);
    void CheckSource(const Layer_1_0& layer, int line, int slot);
    void CheckAmount(int line, float sourceCode, float amount);
    void append(int line, const char* text);
};

} // namespace velto
