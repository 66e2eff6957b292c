// ProgramCapture — reads the program presets of a library's two folders into a ProgramMemory, from the files
// alone: it touches no instance and takes no lock, so it runs on any thread. A capture runs the load of
// PresetLibraries::LecturePreset (the information block of a new program and the default program, then the
// preset's information and body) over a zone of 0x00 bytes and one of 0xff bytes for each program slot, and
// keeps the bytes where the two agree. The part every load shares is run once for a whole memory; each
// preset's two files are read and parsed once, and what they store goes into the four zones.
#pragma once

#include "presets/preset_manager.h"
#include "presets/program_memory.h"

#include <functional>
#include <memory>
#include <vector>

namespace velto
{

class ProgramCapture
{
public:
    explicit ProgramCapture(ProgramMemory::Source source);
    ~ProgramCapture();

    /// A preset of the folders as they stood when listed: its number and its two files' stamps.
    struct Listed
    {
        int32_t numero;
        FileStamp information;
        FileStamp body;
    };
    /// The presets of the folders as they stand, by number: the information files of the factory folder
    /// numbered below 1000 and of the user folder from 1000 up, the numbers the library takes from each.
    /// A folder that cannot be listed holds none. [control]
    std::vector<Listed> list() const;
    /// What loading the preset writes into the zone, read from its files now; invalid when they cannot be
    /// read. Its stamps are the listing's, taken before the read, so that a file replaced meanwhile is read
    /// again at the next look. [control]
    ProgramImage capture(const Listed& preset);
    /// The memory of the folders as they stand, keeping from previous (read from the same source) the
    /// images of the presets whose files have not changed since. Null when previous holds the folders as
    /// they stand (no preset added, removed or changed), and when giveUp answers true between two presets.
    /// [control]
    std::shared_ptr<const ProgramMemory> read(const ProgramMemory* previous,
                                              const std::function<bool()>& giveUp);

private:
    struct Zones;
    class InformationReader;

    /// The zones after the part that every load shares, and that part by slot, made once.
    void prepare();
    /// What the files stored into the two zones of slot (loaded) writes beyond the shared part.
    ByteRuns ownPart(int slot) const;

    ProgramMemory::Source source_;
    std::unique_ptr<Zones> zones_;
    std::unique_ptr<InformationReader> informationReader_;
    CGestionPreset library_; // reads the information files, by number, from the folders
};

} // namespace velto
