#include "presets/program_memory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>

namespace velto
{

FileStamp FileStamp::of(const char* path)
{
    struct stat status
    {
    };
    if (path == nullptr || ::stat(path, &status) != 0)
        return {};
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size),
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

void ProgramImage::keepAgreeing(int slot, const ZoneChunk_2_0& written, const ZoneChunk_2_0& other)
{
    const auto* a = reinterpret_cast<const unsigned char*>(&written);
    const auto* b = reinterpret_cast<const unsigned char*>(&other);
    constexpr std::size_t kSelectorFirst = offsetof(ZoneChunk_2_0, selector);
    constexpr std::size_t kSelectorEnd = kSelectorFirst + sizeof(ZoneChunk_2_0::selector);
    std::vector<Run>& runs = runs_[static_cast<std::size_t>(slot)];
    std::vector<unsigned char>& bytes = bytes_[static_cast<std::size_t>(slot)];
    runs.clear();
    bytes.clear();
    for (std::size_t i = 0; i < sizeof(ZoneChunk_2_0);)
    {
        if (a[i] != b[i] || (i >= kSelectorFirst && i < kSelectorEnd))
        {
            ++i;
            continue;
        }
        const std::size_t first = i;
        while (i < sizeof(ZoneChunk_2_0) && a[i] == b[i] && !(i >= kSelectorFirst && i < kSelectorEnd))
            ++i;
        runs.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(i - first)});
        bytes.insert(bytes.end(), a + first, a + i);
    }
    runs.shrink_to_fit();
    bytes.shrink_to_fit();
}

void ProgramImage::takeFileWrites(ParamProgramme_2_0& second, const ParamProgramme_2_0& firstNew,
                                  const ParamProgramme_2_0& firstLoaded)
{
    auto* to = reinterpret_cast<unsigned char*>(&second);
    const auto* before = reinterpret_cast<const unsigned char*>(&firstNew);
    const auto* after = reinterpret_cast<const unsigned char*>(&firstLoaded);
    for (std::size_t i = 0; i < sizeof(ParamProgramme_2_0); ++i)
        if (after[i] != before[i])
            to[i] = after[i];
}

void ProgramImage::applyTo(ZoneChunk_2_0& zone, int slot) const noexcept
{
    if (slot != kProgramA && slot != kProgramB)
        return;
    auto* target = reinterpret_cast<unsigned char*>(&zone);
    const unsigned char* source = bytes_[static_cast<std::size_t>(slot)].data();
    for (const Run& run : runs_[static_cast<std::size_t>(slot)])
    {
        std::memcpy(target + run.offset, source, run.length);
        source += run.length;
    }
}

std::size_t ProgramImage::heldBytes() const noexcept
{
    std::size_t held = sizeof(ProgramImage);
    for (std::size_t slot = 0; slot < 2; ++slot)
        held += runs_[slot].capacity() * sizeof(Run) + bytes_[slot].capacity();
    return held;
}

bool ProgramMemory::Source::sameLoads(const ParamContext& otherContext,
                                      const DefaultPrograms& otherDefaults) const noexcept
{
    const ParamContext& c = context;
    const ParamContext& o = otherContext;
    const bool sameContext = c.NumInstance == o.NumInstance && c.PitchPreset == o.PitchPreset &&
                             c.GuiFollowPreset == o.GuiFollowPreset &&
                             c.OutputLevelFollowPreset == o.OutputLevelFollowPreset &&
                             c.FreqAsBpm == o.FreqAsBpm && c.ChoixTailleGui == o.ChoixTailleGui &&
                             c.ChoixKnobGui == o.ChoixKnobGui;
    // Compared as bytes: a default of NaN is the same default as before.
    return sameContext && defaults &&
           std::memcmp(&defaults->ProgrammeDefaut, &otherDefaults.ProgrammeDefaut,
                       sizeof(ParamProgramme_2_0)) == 0 &&
           std::memcmp(&defaults->ChoixGroupeDefaut1, &otherDefaults.ChoixGroupeDefaut1, sizeof(float)) ==
               0 &&
           std::memcmp(&defaults->ChoixGroupeDefaut2, &otherDefaults.ChoixGroupeDefaut2, sizeof(float)) == 0;
}

bool ProgramMemory::Source::sameAs(uint32_t otherRevision, const ParamContext& otherContext,
                                   const DefaultPrograms& otherDefaults) const noexcept
{
    return revision == otherRevision && sameLoads(otherContext, otherDefaults);
}

ProgramMemory::ProgramMemory(Source source, std::vector<ProgramImage> images)
    : source_(std::move(source)), images_(std::move(images))
{
    std::sort(images_.begin(), images_.end(),
              [](const ProgramImage& a, const ProgramImage& b) { return a.numero() < b.numero(); });
}

const ProgramImage* ProgramMemory::find(int32_t numero) const noexcept
{
    const auto at = std::lower_bound(images_.begin(), images_.end(), numero,
                                     [](const ProgramImage& image, int32_t n) { return image.numero() < n; });
    return at != images_.end() && at->numero() == numero ? &*at : nullptr;
}

std::size_t ProgramMemory::heldBytes() const noexcept
{
    std::size_t held = sizeof(ProgramMemory) + sizeof(DefaultPrograms);
    for (const ProgramImage& image : images_)
        held += image.heldBytes();
    return held;
}

} // namespace velto
