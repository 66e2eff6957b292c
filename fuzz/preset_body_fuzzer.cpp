// Fuzzes the reading of preset bodies (programs and sequencer patterns) and, for some inputs, then hands
// the program to the plug-in as a restored project, so that whatever a body can store also meets the engine.
#include "fuzz_support.h"

#include "params/default_programs.h"
#include "presets/preset_body.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    if (size == 0)
        return 0;
    CVelto& plugin = fuzz::plugin();
    static const ZoneChunk_2_0 start = plugin.zone(); // the init state, before any input
    static ParamContext context;
    auto zone = std::make_unique<ZoneChunk_2_0>(start);

    // The first byte picks the reader (bit 0: the program body or the pattern body) and whether the program
    // then goes to the plug-in (bit 1; its full reprogramming is slow, so not every input pays for it).
    const bool pattern = (data[0] & 1) != 0;
    const bool restore = (data[0] & 2) != 0;
    auto file = fuzz::openBytes(data + 1, size - 1);
    if (pattern)
        PresetBody::LectureParametreSequencer(file.get(), currentProgram(*zone), context);
    else
        PresetBody::LectureParametreGen(file.get(), currentProgram(*zone), context);
    // Whatever a body holds, the instrument's output stays finite.
    if (restore && !fuzz::restoreAndRender(*zone))
        std::abort();
    return 0;
}
