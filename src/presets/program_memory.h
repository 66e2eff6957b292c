// ProgramMemory — the program presets of a library as loading each of them writes the state zone, kept in
// memory so that the audio thread can take a MIDI program change where it falls due: it copies what a load
// would write, and reads no file and allocates nothing. Read off the audio thread from the library's folders
// (ProgramCapture), shared by the instances of a process that read the same library with the same load
// inputs, and replaced whole when the files or those inputs change (SharedProgramMemory).
#pragma once

#include "params/default_programs.h"
#include "params/param_context.h"
#include "params/program_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velto
{

/// Where a file stood when it was read: a file with the same stamp has not been replaced since.
struct FileStamp
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1; // -1: no such file
    int64_t modifiedNanoseconds = 0;

    /// The stamp of the file at path as it stands now. [control]
    static FileStamp of(const char* path);
    /// The same for the file called name in the folder open as folder (a descriptor). [control]
    static FileStamp at(int folder, const char* name);
    bool operator==(const FileStamp&) const = default;
};

/// Bytes set at places of a record: runs of (offset, length), and their bytes end to end.
class ByteRuns
{
public:
    /// Adds the run of length bytes at offset, after every run added before it. [control]
    void add(std::size_t offset, const unsigned char* bytes, std::size_t length);
    /// Writes the bytes at their places in record; nothing else changes. [audio]
    void applyTo(void* record) const noexcept;
    /// The memory the runs hold, in bytes. [control]
    std::size_t heldBytes() const noexcept;
    /// Gives back the room that adding left over. [control]
    void shrink();
    bool operator==(const ByteRuns& other) const noexcept;

private:
    struct Run
    {
        uint32_t offset;
        uint32_t length;
    };
    std::vector<Run> runs_;
    std::vector<unsigned char> bytes_;
};

/// What loading one program preset writes into the state zone, for each of the two program slots: the bytes
/// that the load sets whatever the zone held before. Every other byte keeps its value, as the load keeps it
/// (a program's own tuning, the entries that a preset does not name, the ends of text fields). What every
/// load writes, whatever the preset (the information block of a new program and the default program), is held
/// once by the memory, and an image holds only what the preset's files write over it, for each slot: slot B's
/// part is slot A's when the two are the same.
class ProgramImage
{
public:
    bool valid() const noexcept { return numero_ >= 0; }
    int32_t numero() const noexcept { return numero_; }
    /// Writes the image of slot (kProgramA or kProgramB) into zone: what every load writes, then what the
    /// preset's files write over it. The selector and the program's name are never part of an image: the
    /// load names the program from the instance's number (DefaultPrograms::nameNewProgram). [audio]
    void applyTo(ZoneChunk_2_0& zone, int slot) const noexcept;
    /// The preset's own part of a slot (tests compare the slots' parts). [control]
    const ByteRuns* own(int slot) const noexcept;

    /// The preset's information and body files as they stood when the image was captured. [control]
    FileStamp information;
    FileStamp body;

private:
    friend class ProgramMemory;
    friend class ProgramCapture;

    int32_t numero_ = -1;
    const std::array<ByteRuns, 2>* common_ = nullptr;    // the memory's: what every load writes
    std::array<std::shared_ptr<const ByteRuns>, 2> own_; // by slot; B's may be A's
};

/// The images of a library's presets, and what a load read besides the preset's files when they were
/// captured. Never changed once made: a change of the files or of the inputs makes a new one.
class ProgramMemory
{
public:
    /// What a load reads besides the preset's own files: the library's folders, the options, and the
    /// default program under every preset.
    struct Source
    {
        std::string factoryFolder; // with its separator; empty when there is none
        std::string userFolder;
        ParamContext context; // its instance number is 0: the memory serves every instance
        DefaultPrograms defaults;

        /// The same options and default program. The instance number is not compared: a load writes it
        /// only into the program's name, which the taker writes (PresetLibraries::takeProgram).
        bool sameLoads(const ParamContext& otherContext, const DefaultPrograms& otherDefaults) const noexcept;
        /// The same folders, options and default program.
        bool sameAs(const Source& other) const noexcept;
    };
    /// A preset of the folders whose files could not be read, as they stood: they are read again once
    /// they change.
    struct Unread
    {
        int32_t numero;
        FileStamp information;
        FileStamp body;
    };

    /// common: what every load writes into the zone, by slot; images by any order.
    ProgramMemory(Source source, std::array<ByteRuns, 2> common, std::vector<ProgramImage> images,
                  std::vector<Unread> unread);
    ProgramMemory(const ProgramMemory&) = delete;
    ProgramMemory& operator=(const ProgramMemory&) = delete;

    /// The image of preset numero; null when the memory holds none (a preset that could not be read, or one
    /// that came after the memory was read). [audio]
    const ProgramImage* find(int32_t numero) const noexcept;
    const Source& source() const noexcept { return source_; }
    const std::vector<ProgramImage>& images() const noexcept { return images_; }
    const std::vector<Unread>& unread() const noexcept { return unread_; }
    /// The memory held, in bytes: the common part, the images, and each preset's own parts once. [control]
    std::size_t heldBytes() const noexcept;

private:
    Source source_;
    std::array<ByteRuns, 2> common_;
    std::vector<ProgramImage> images_; // by number
    std::vector<Unread> unread_;       // by number
};

} // namespace velto
