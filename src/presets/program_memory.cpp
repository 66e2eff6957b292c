/*
 * Implements the parts of a program memory: file stamps taken with stat, byte runs that record
 * writes and replay them into a record, and images that replay the memory's common part and then a
 * preset's own part into one slot of a zone. The memory sorts its images and unread presets by
 * number, so lookups can search by halves. Its constructor points every image at the memory's own
 * common part, so images kept from an earlier memory stay usable once that memory is freed.
 */
#include "presets/program_memory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace velto
{

namespace
{
// The modification time is folded into nanoseconds: 12 s and 500 ns give 12000000500. Device and
// inode tell a replaced file apart even when its size and time match the old one.
FileStamp stampOf(const struct stat& status)
{
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size),
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}
} // namespace

FileStamp FileStamp::of(const char* path)
{
    struct stat status
    {
    };
    // A null path or a failed stat gives the default stamp, whose size is -1, so it never equals
    // the stamp of a file that exists.
    if (path == nullptr || ::stat(path, &status) != 0)
        return {};
    return stampOf(status);
}

FileStamp FileStamp::at(int folder, const char* name)
{
    struct stat status
    {
    };
    if (name == nullptr || ::fstatat(folder, name, &status, 0) != 0)
        return {};
    return stampOf(status);
}

void ByteRuns::add(std::size_t offset, const unsigned char* bytes, std::size_t length)
{
    if (length == 0)
        return;
    // A run that starts where the last one ends lengthens it.
    if (!runs_.empty() && runs_.back().offset + runs_.back().length == offset)
        runs_.back().length += static_cast<uint32_t>(length);
    else
        runs_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(length)});
    bytes_.insert(bytes_.end(), bytes, bytes + length);
}

void ByteRuns::applyTo(void* record) const noexcept
{
    auto* target = static_cast<unsigned char*>(record);
    const unsigned char* source = bytes_.data();
    // Runs and bytes are stored in the same order, so a cursor that advances by each run's length
    // finds each run's bytes without an index.
    for (const Run& run : runs_)
    {
        std::memcpy(target + run.offset, source, run.length);
        source += run.length;
    }
}

std::size_t ByteRuns::heldBytes() const noexcept
{
    // Capacities are counted, not sizes, so room left over by add counts until shrink gives it
    // back.
    return sizeof(ByteRuns) + runs_.capacity() * sizeof(Run) + bytes_.capacity();
}

void ByteRuns::shrink()
{
    runs_.shrink_to_fit();
    bytes_.shrink_to_fit();
}

bool ByteRuns::operator==(const ByteRuns& other) const noexcept
{
    return bytes_ == other.bytes_ && runs_.size() == other.runs_.size() &&
           std::equal(runs_.begin(), runs_.end(), other.runs_.begin(),
                      [](const Run& a, const Run& b)
                      { return a.offset == b.offset && a.length == b.length; });
}

void ProgramImage::applyTo(ZoneChunk_2_0& zone, int slot) const noexcept
{
    // A slot other than A or B, or an image not yet attached to a memory, leaves the zone
    // untouched.
    if ((slot != kProgramA && slot != kProgramB) || common_ == nullptr)
        return;
    const auto s = static_cast<std::size_t>(slot);
    (*common_)[s].applyTo(&zone);
    if (own_[s])
        own_[s]->applyTo(&zone.programs[slot]);
}

const ByteRuns* ProgramImage::own(int slot) const noexcept
{
    return slot == kProgramA || slot == kProgramB ? own_[static_cast<std::size_t>(slot)].get() : nullptr;
}

bool ProgramMemory::Source::sameLoads(const ParamContext& otherContext,
                                      const DefaultPrograms& otherDefaults) const noexcept
{
    const ParamContext& c = context;
    const ParamContext& o = otherContext;
    const bool sameContext = c.PitchPreset == o.PitchPreset && c.GuiFollowPreset == o.GuiFollowPreset &&
                             c.OutputLevelFollowPreset == o.OutputLevelFollowPreset &&
                             c.FreqAsBpm == o.FreqAsBpm && c.ChoixTailleGui == o.ChoixTailleGui &&
                             c.ChoixKnobGui == o.ChoixKnobGui;
    // Compared as bytes: a default of NaN is the same default as before.
    return sameContext &&
           std::memcmp(&defaults.ProgrammeDefaut, &otherDefaults.ProgrammeDefaut,
                       sizeof(ParamProgramme_2_0)) == 0 &&
           std::memcmp(&defaults.ChoixGroupeDefaut1, &otherDefaults.ChoixGroupeDefaut1, sizeof(float)) == 0 &&
           std::memcmp(&defaults.ChoixGroupeDefaut2, &otherDefaults.ChoixGroupeDefaut2, sizeof(float)) == 0;
}

bool ProgramMemory::Source::sameAs(const Source& other) const noexcept
{
    return factoryFolder == other.factoryFolder && userFolder == other.userFolder &&
           sameLoads(other.context, other.defaults);
}

ProgramMemory::ProgramMemory(Source source, std::array<ByteRuns, 2> common, std::vector<ProgramImage> images,
                             std::vector<Unread> unread)
    : source_(std::move(source)), common_(std::move(common)), images_(std::move(images)),
      unread_(std::move(unread))
{
    // Sorting here lets find use lower_bound: numbers 1005, 3 and 1000 end up as 3, 1000, 1005.
    std::sort(images_.begin(), images_.end(),
              [](const ProgramImage& a, const ProgramImage& b) { return a.numero() < b.numero(); });
    std::sort(unread_.begin(), unread_.end(),
              [](const Unread& a, const Unread& b) { return a.numero < b.numero; });
    // Images kept from the memory before point at its common part: they take this one's, which is the same.
    for (ProgramImage& image : images_)
        image.common_ = &common_;
}

const ProgramImage* ProgramMemory::find(int32_t numero) const noexcept
{
    const auto at = std::lower_bound(images_.begin(), images_.end(), numero,
                                     [](const ProgramImage& image, int32_t n) { return image.numero() < n; });
    // lower_bound returns the first image numbered at least numero. For example, find(4) over 3
    // and 1000 lands on 1000, which does not match, so it returns null.
    return at != images_.end() && at->numero() == numero ? &*at : nullptr;
}

std::size_t ProgramMemory::heldBytes() const noexcept
{
    std::size_t held = sizeof(ProgramMemory) + common_[0].heldBytes() + common_[1].heldBytes() +
                       images_.capacity() * sizeof(ProgramImage) + unread_.capacity() * sizeof(Unread);
    for (const ProgramImage& image : images_)
    {
        const ByteRuns* a = image.own(kProgramA);
        const ByteRuns* b = image.own(kProgramB);
        held += a ? a->heldBytes() : 0;
        // Slot B's part may be the same object as slot A's, and then it is counted only once.
        held += b && b != a ? b->heldBytes() : 0;
    }
    return held;
}

} // namespace velto
