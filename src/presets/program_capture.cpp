#include "presets/program_capture.h"

#include "presets/info_key_reader.h"
#include "presets/preset_body.h"
#include "presets/preset_callback.h"
#include "presets/preset_file.h"
#include "presets/preset_folder_listing.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace velto
{
namespace
{

constexpr std::string_view kInformationExtension = ".inf";
constexpr std::string_view kBodyExtension = ".prt";
constexpr int kFills[2] = {0x00, 0xff};
// Bytes that the same value holds in both zones, between two that a preset's files set, are kept in one run
// when the gap is no longer than a run's own record.
constexpr std::size_t kLongestGap = 8;
constexpr std::size_t kNameFirst = offsetof(ParamProgramme_2_0, name);
constexpr std::size_t kNameEnd = kNameFirst + kProgramNameSize;

bool inName(std::size_t offset)
{
    return offset >= kNameFirst && offset < kNameEnd;
}

const unsigned char* bytesOf(const void* record)
{
    return static_cast<const unsigned char*>(record);
}

/// The presets of folder that its library takes (user numbers or factory ones), with their files' stamps.
void listFolder(const std::string& folder, bool user, std::vector<ProgramCapture::Listed>& presets)
{
    if (folder.empty())
        return;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return;
    std::vector<std::pair<int32_t, std::string>> names; // number, information file
    while (const dirent* entry = readdir(dir.get()))
    {
        const std::string_view name = entry->d_name;
        const int number = PresetFolderListing::numberOfName(name);
        if (number >= 0 && name.ends_with(kInformationExtension) && (number >= kFirstUserNumber) == user)
            names.emplace_back(number, name);
    }
    // Stamped through the folder open: no path to build and walk for each file.
    const int at = dirfd(dir.get());
    for (auto& [number, name] : names)
    {
        const FileStamp information = FileStamp::at(at, name.c_str());
        name.replace(name.size() - kInformationExtension.size(), std::string::npos, kBodyExtension);
        presets.push_back({number, information, FileStamp::at(at, name.c_str())});
    }
}

} // namespace

/// The plug-in's side of reading an information file (its keys), and nothing else.
class ProgramCapture::InformationReader : public CClassePresetCallback
{
public:
    int EcritureParametres(FILE*) override { return 0; }
    int LectureParametre(FILE*) override { return 0; }
    int CreateIdent() override { return 0; }
    int LectureParametresInformation(FILE* file, InfoPreset* info) override
    {
        return InfoKeyReader::LectureParametresInformation(file, info);
    }
};

struct ProgramCapture::Zones
{
    ZoneChunk_2_0 fresh[2][2];    // by slot and fill: the zone after the part that every load shares
    ParamProgramme_2_0 loaded[2]; // by fill: the slot's program after the preset's files too
    std::array<ByteRuns, 2> common;
    bool slotsAlike = false; // the slots' programs after the shared part are the same, but for their names
};

ProgramCapture::ProgramCapture(ProgramMemory::Source source)
    : source_(std::move(source)), informationReader_(std::make_unique<InformationReader>()),
      library_(informationReader_.get(), kTypeProgramme)
{
    library_.SetPtInstall(source_.factoryFolder.c_str(), source_.userFolder.c_str());
}

ProgramCapture::~ProgramCapture() = default;

std::vector<ProgramCapture::Listed> ProgramCapture::list() const
{
    std::vector<Listed> presets;
    listFolder(source_.factoryFolder, false, presets);
    listFolder(source_.userFolder, true, presets);
    std::sort(presets.begin(), presets.end(),
              [](const Listed& a, const Listed& b) { return a.numero < b.numero; });
    return presets;
}

void ProgramCapture::prepare()
{
    if (zones_)
        return;
    zones_ = std::make_unique<Zones>();
    constexpr std::size_t kSelectorFirst = offsetof(ZoneChunk_2_0, selector);
    constexpr std::size_t kSelectorEnd = kSelectorFirst + sizeof(ZoneChunk_2_0::selector);
    for (const int slot : {kProgramA, kProgramB})
    {
        const auto s = static_cast<std::size_t>(slot);
        for (std::size_t k = 0; k < 2; ++k)
        {
            ZoneChunk_2_0& zone = zones_->fresh[s][k];
            std::memset(static_cast<void*>(&zone), kFills[k], sizeof zone);
            zone.selector = slot == kProgramA ? 0.0f : 1.0f;
            // LecturePresetAB's part before the files: a new program's information block and the default
            // program, into the slot loaded.
            DefaultPrograms::InitDefautInfo(zone, slot, source_.context);
            source_.defaults.PresetDefault(zone, source_.context);
        }
        // The bytes that part sets whatever the zone held, but the selector and the program's name, which
        // the taker writes.
        const unsigned char* a = bytesOf(&zones_->fresh[s][0]);
        const unsigned char* b = bytesOf(&zones_->fresh[s][1]);
        const std::size_t nameFirst =
            offsetof(ZoneChunk_2_0, programs) + s * sizeof(ParamProgramme_2_0) + kNameFirst;
        const auto kept = [&](std::size_t i)
        {
            return a[i] == b[i] && !(i >= kSelectorFirst && i < kSelectorEnd) &&
                   !(i >= nameFirst && i < nameFirst + kProgramNameSize);
        };
        ByteRuns& common = zones_->common[s];
        for (std::size_t i = 0; i < sizeof(ZoneChunk_2_0);)
        {
            if (!kept(i))
            {
                ++i;
                continue;
            }
            const std::size_t first = i;
            while (i < sizeof(ZoneChunk_2_0) && kept(i))
                ++i;
            common.add(first, a + first, i - first);
        }
        common.shrink();
    }
    // The two slots' programs after the shared part, but for their names: where they are the same, the
    // preset's files leave them the same, and slot B's own part is slot A's.
    zones_->slotsAlike = true;
    for (std::size_t k = 0; k < 2; ++k)
    {
        const unsigned char* a = bytesOf(&zones_->fresh[kProgramA][k].programs[kProgramA]);
        const unsigned char* b = bytesOf(&zones_->fresh[kProgramB][k].programs[kProgramB]);
        zones_->slotsAlike =
            zones_->slotsAlike && std::memcmp(a, b, kNameFirst) == 0 &&
            std::memcmp(a + kNameEnd, b + kNameEnd, sizeof(ParamProgramme_2_0) - kNameEnd) == 0;
    }
}

ByteRuns ProgramCapture::ownPart(int slot) const
{
    const auto s = static_cast<std::size_t>(slot);
    const unsigned char* loaded0 = bytesOf(&zones_->loaded[0]);
    const unsigned char* loaded1 = bytesOf(&zones_->loaded[1]);
    const unsigned char* fresh0 = bytesOf(&zones_->fresh[s][0].programs[slot]);
    const unsigned char* fresh1 = bytesOf(&zones_->fresh[s][1].programs[slot]);
    // In the image: the load sets the byte whatever the zone held. Own: the files set it, or set it to
    // another value than the shared part does.
    const auto inImage = [&](std::size_t i) { return loaded0[i] == loaded1[i] && !inName(i); };
    const auto own = [&](std::size_t i)
    { return inImage(i) && (fresh0[i] != fresh1[i] || loaded0[i] != fresh0[i]); };
    ByteRuns runs;
    constexpr std::size_t kSize = sizeof(ParamProgramme_2_0);
    const auto word = [](const unsigned char* bytes, std::size_t i)
    {
        uint64_t w = 0;
        std::memcpy(&w, bytes + i, sizeof w);
        return w;
    };
    for (std::size_t i = 0; i < kSize;)
    {
        // Most of a program is the shared part's, in both zones: eight bytes at a time.
        if (i + sizeof(uint64_t) <= kSize && word(loaded0, i) == word(fresh0, i) &&
            word(loaded1, i) == word(fresh0, i) && word(fresh1, i) == word(fresh0, i))
        {
            i += sizeof(uint64_t);
            continue;
        }
        if (!own(i))
        {
            ++i;
            continue;
        }
        // A run goes on over image bytes while the next own byte comes within the gap.
        const std::size_t first = i;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < kSize && j - last <= kLongestGap && inImage(j); ++j)
            if (own(j))
                last = j;
        runs.add(first, loaded0 + first, last + 1 - first);
        i = last + 1;
    }
    runs.shrink();
    return runs;
}

ProgramImage ProgramCapture::capture(const Listed& preset)
{
    prepare();
    const int32_t numero = preset.numero;
    const std::string& folder = library_.folderOf(numero);
    const FilePtr bodyFile =
        openForReading(CGestionPreset::presetPath(folder, numero, ".prt"), kBodyFileLimit);
    if (!bodyFile)
        return {};
    const PresetBody::Entries entries = PresetBody::Entries::read(bodyFile.get());
    if (std::ferror(bodyFile.get()))
        return {};
    // Every load starts from the same information block, whatever the slot and the zone held (a new
    // program's block sets all of it), so the file is read once for all four.
    InfoPreset information = zones_->fresh[0][0].programs[kProgramA].programInfo;
    if (library_.LectureInformationPreset(numero, &information, folder) != 0)
        return {};

    ProgramImage image;
    for (const int slot : {kProgramA, kProgramB})
    {
        const auto s = static_cast<std::size_t>(slot);
        if (slot == kProgramB && zones_->slotsAlike)
        {
            image.own_[s] = image.own_[kProgramA];
            break;
        }
        for (std::size_t k = 0; k < 2; ++k)
        {
            ParamProgramme_2_0& program = zones_->loaded[k];
            program = zones_->fresh[s][k].programs[slot];
            program.programInfo = information;
            entries.applyTo(program, source_.context);
            program.modified = 0;
            program.modifiedShown = 0;
        }
        ByteRuns own = ownPart(slot);
        if (slot == kProgramB && image.own_[kProgramA] && *image.own_[kProgramA] == own)
            image.own_[s] = image.own_[kProgramA];
        else
            image.own_[s] = std::make_shared<const ByteRuns>(std::move(own));
    }
    image.numero_ = numero;
    image.information = preset.information;
    image.body = preset.body;
    return image;
}

std::shared_ptr<const ProgramMemory> ProgramCapture::read(const ProgramMemory* previous,
                                                          const std::function<bool()>& giveUp)
{
    if (previous && !previous->source().sameAs(source_))
        previous = nullptr;
    const std::vector<Listed> presets = list();
    std::vector<ProgramImage> images;
    std::vector<ProgramMemory::Unread> unread;
    images.reserve(presets.size());
    std::size_t captured = 0;
    for (const Listed& preset : presets)
    {
        if (previous)
        {
            const ProgramImage* kept = previous->find(preset.numero);
            if (kept && kept->information == preset.information && kept->body == preset.body)
            {
                images.push_back(*kept);
                continue;
            }
            const std::vector<ProgramMemory::Unread>& failed = previous->unread();
            const auto at =
                std::find_if(failed.begin(), failed.end(),
                             [&](const ProgramMemory::Unread& u) { return u.numero == preset.numero; });
            if (at != failed.end() && at->information == preset.information && at->body == preset.body)
            {
                unread.push_back(*at);
                continue;
            }
        }
        if (giveUp && giveUp())
            return nullptr;
        ++captured;
        ProgramImage image = capture(preset);
        if (image.valid())
            images.push_back(std::move(image));
        else
            unread.push_back({preset.numero, preset.information, preset.body});
    }
    // Every preset listed as the memory before holds it, and no other: nothing to replace.
    if (previous && captured == 0 && presets.size() == previous->images().size() + previous->unread().size())
        return nullptr;
    prepare();
    return std::make_shared<const ProgramMemory>(source_, zones_->common, std::move(images),
                                                 std::move(unread));
}

} // namespace velto
