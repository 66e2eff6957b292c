// InfoKeyReader — the plug-in side's reading of one key of a preset information file into an InfoPreset.
#pragma once

#include "params/info_preset.h"

#include <cstdio>

namespace velto
{

class InfoKeyReader
{
public:
    static constexpr int kKeyBufferSize = 72;

    /// Reads one key and, for the keys it knows, its value. Returns 1 when "NUMERO_PRESET" disagrees with
    /// the record's number, 2 and 3 for the bank-export block markers, -1 when the last token read reached
    /// the end of the file, else 0. Texts longer than their field are cut to it.
    static int LectureParametresInformation(FILE* file, InfoPreset* info);
};

} // namespace velto
