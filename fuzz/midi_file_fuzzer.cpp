// Fuzzes velto-host's standard MIDI file reader: any bytes either parse into messages that lie inside the
// file's own tick range, or are refused with a reason and leave the previous content alone.
#include "velto-host/midi_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using velto::host::MidiFile;
    MidiFile midi;
    std::string error;
    if (!midi.parse(data, size, error))
    {
        if (error.empty() || !midi.messages().empty())
            std::abort(); // a refusal says why and keeps nothing of the bad file
        return 0;
    }
    int64_t previous = 0;
    for (const velto::host::MidiMessage& m : midi.messages())
    {
        if (m.tick < previous || m.tick > midi.endTick() || (m.size != 2 && m.size != 3))
            std::abort(); // messages come by tick, inside the file, with a whole status and data
        previous = m.tick;
    }
    return 0;
}
