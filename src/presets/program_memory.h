// ProgramMemory — the program presets of the library as loading each of them writes the state zone, kept in
// memory so that the audio thread can take a MIDI program change where it falls due: it copies what a load
// would write, and reads no file and allocates nothing. Built off the audio thread from the library's files
// (PresetLibraries::captureProgram) and replaced whole when the library, the user's default program or the
// options that a load reads change (CVelto::refreshProgramMemory).
#pragma once

#include "params/default_programs.h"
#include "params/param_context.h"
#include "params/program_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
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
    bool operator==(const FileStamp&) const = default;
};

/// What loading one program preset writes into the state zone, for each of the two program slots: the bytes
/// that the load sets whatever the zone held before. Every other byte keeps its value, as the load keeps it
/// (a program's own tuning, the entries that a preset does not name, the ends of text fields).
class ProgramImage
{
public:
    /// The zones a capture works in, made once for many captures.
    struct Scratch
    {
        ZoneChunk_2_0 first[2];  // the first slot loaded over 0x00 and over 0xff bytes
        ZoneChunk_2_0 second[2]; // the second
    };
    /// What a load writes into a zone whose selector picks the slot loaded, for each slot: the load runs over
    /// a zone of 0x00 bytes and over one of 0xff bytes, and the bytes where the two agree are its own. The
    /// selector is never part of an image. A load is newProgram(zone, slot), the part that depends on the
    /// slot (a new program's information block, the default program), then readFiles(program), which reads
    /// the preset's files into that program's record alone: it writes the same whatever the slot, so it runs
    /// for the first slot only, and the second takes its writes. Empty (valid() false) when readFiles fails.
    /// [control]
    template <typename NewProgram, typename ReadFiles>
    static ProgramImage capture(int32_t numero, Scratch& scratch, NewProgram&& newProgram,
                                ReadFiles&& readFiles);

    bool valid() const noexcept { return numero_ >= 0; }
    int32_t numero() const noexcept { return numero_; }
    /// Writes the image of slot (kProgramA or kProgramB) into zone; nothing else changes. [audio]
    void applyTo(ZoneChunk_2_0& zone, int slot) const noexcept;
    /// The memory the image holds, in bytes. [control]
    std::size_t heldBytes() const noexcept;

    /// The preset's information and body files as they stood when the image was captured. [control]
    FileStamp information;
    FileStamp body;

private:
    struct Run
    {
        uint32_t offset; // from the start of the zone
        uint32_t length;
    };
    /// Keeps the bytes of written in which it agrees with other, outside the selector. [control]
    void keepAgreeing(int slot, const ZoneChunk_2_0& written, const ZoneChunk_2_0& other);
    /// The second slot's record after its load, from the first's: the bytes that reading the files changed in
    /// the first take their value there, the rest keep what the new program of the second slot set. [control]
    static void takeFileWrites(ParamProgramme_2_0& second, const ParamProgramme_2_0& firstNew,
                               const ParamProgramme_2_0& firstLoaded);

    int32_t numero_ = -1;
    std::array<std::vector<Run>, 2> runs_;
    std::array<std::vector<unsigned char>, 2> bytes_;
};

/// The images of a library, and what a load read besides the preset's files when they were captured.
class ProgramMemory
{
public:
    /// What a load reads besides the preset's own files: the library's list as it stood (its revision), the
    /// options and instance number, and the default program under every preset.
    struct Source
    {
        uint32_t revision = 0;
        ParamContext context;
        std::unique_ptr<DefaultPrograms> defaults;

        /// The same inputs as another source (the same library revision, options and default program).
        bool sameAs(uint32_t otherRevision, const ParamContext& otherContext,
                    const DefaultPrograms& otherDefaults) const noexcept;
        /// The same options and default program, whatever the library's revision.
        bool sameLoads(const ParamContext& otherContext, const DefaultPrograms& otherDefaults) const noexcept;
    };

    ProgramMemory(Source source, std::vector<ProgramImage> images);

    /// The image of preset numero; null when the memory holds none (a preset that could not be read, or one
    /// that came after the memory was built). [audio]
    const ProgramImage* find(int32_t numero) const noexcept;
    const Source& source() const noexcept { return source_; }
    const std::vector<ProgramImage>& images() const noexcept { return images_; }
    /// The memory held by every image, in bytes. [control]
    std::size_t heldBytes() const noexcept;

private:
    Source source_;
    std::vector<ProgramImage> images_; // by number
};

template <typename NewProgram, typename ReadFiles>
ProgramImage ProgramImage::capture(int32_t numero, Scratch& scratch, NewProgram&& newProgram,
                                   ReadFiles&& readFiles)
{
    ProgramImage image;
    const int fills[2] = {0x00, 0xff};
    for (std::size_t k = 0; k < 2; ++k)
    {
        ZoneChunk_2_0& first = scratch.first[k];
        ZoneChunk_2_0& second = scratch.second[k];
        for (ZoneChunk_2_0* zone : {&first, &second})
            std::memset(static_cast<void*>(zone), fills[k], sizeof(ZoneChunk_2_0));
        first.selector = 0.0f;
        second.selector = 1.0f;
        newProgram(first, kProgramA);
        newProgram(second, kProgramB);
        const ParamProgramme_2_0 firstNew = first.programs[kProgramA];
        if (!readFiles(first.programs[kProgramA]))
            return {};
        takeFileWrites(second.programs[kProgramB], firstNew, first.programs[kProgramA]);
    }
    image.keepAgreeing(kProgramA, scratch.first[0], scratch.first[1]);
    image.keepAgreeing(kProgramB, scratch.second[0], scratch.second[1]);
    image.numero_ = numero;
    return image;
}

} // namespace velto
