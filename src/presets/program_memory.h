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
    /// What load(zone, slot) writes into a zone whose selector picks slot: the load runs over a zone of 0x00
    /// bytes and over one of 0xff bytes for each slot, and the bytes where the two agree are its own. The
    /// selector is never part of an image. Empty (valid() false) when a load fails. [control]
    template <typename Load> static ProgramImage capture(int32_t numero, Load&& load);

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

template <typename Load> ProgramImage ProgramImage::capture(int32_t numero, Load&& load)
{
    ProgramImage image;
    const auto zeros = std::make_unique<ZoneChunk_2_0>();
    const auto ones = std::make_unique<ZoneChunk_2_0>();
    for (const int slot : {kProgramA, kProgramB})
    {
        for (const auto& [zone, fill] : {std::pair{zeros.get(), 0x00}, std::pair{ones.get(), 0xff}})
        {
            std::memset(static_cast<void*>(zone), fill, sizeof(ZoneChunk_2_0));
            zone->selector = slot == kProgramA ? 0.0f : 1.0f;
            if (!load(*zone, slot))
                return {};
        }
        image.keepAgreeing(slot, *zeros, *ones);
    }
    image.numero_ = numero;
    return image;
}

} // namespace velto
