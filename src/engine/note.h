// stNote — one note event handed from the engine's note ring to the keyboard manager.
#pragma once

#include <cstdint>

namespace velto
{

struct stNote
{
    int32_t note;     // 0..127, or -1 for every note
    int32_t on;       // 1 note on, 0 note off
    int32_t velocite; // as received
    int32_t canal;    // as received, -1 for any channel
};

} // namespace velto
