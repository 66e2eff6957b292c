// CGestionPreset: the favourites file and the change file that tells other instances to rescan.
#include "presets/preset_manager.h"

#include "platform/system/number_text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace velto
{
namespace
{
constexpr const char* kFavouritesFile = "Favorite";
constexpr const char* kChangeFile = "Modif";
constexpr const char* kFavouritesOwner = "Velto";
constexpr double kFavouritesVersion = 1.56;
constexpr int kTokenSize = 64;

const char* typeWordOf(int type)
{
    switch (type)
    {
    case 2:
        return "KIT";
    case 3:
        return "WAVE";
    case 13:
        return "SONG";
    case 14:
        return "DRUMS";
    case 24:
        return "PATTERN";
    case 36:
        return "FM";
    default:
        return "GLOBAL";
    }
}
} // namespace

const char* CGestionPreset::typeWord() const
{
    return typeWordOf(TypePreset);
}

void CGestionPreset::EcriturePresetFavori(platform::LockWait wait)
{
    if (PathUser.empty())
        return;
    // No marks and no file read the same: a library that was only opened and closed (a host scanning
    // its plug-ins) leaves no file behind.
    const bool anyMark = std::any_of(MapPresets.begin(), MapPresets.end(),
                                     [](const auto& entry) { return entry.second.Favori != 0; });
    if (!anyMark && changedMarks_.empty() && !pathExists(PathUser + kFavouritesFile))
        return;
    const platform::FolderLock lock(PathUser, wait);
    marksWaitForLock_ = lock.busy() && wait == platform::LockWait::None;
    if (marksWaitForLock_)
        return;
    std::vector<FavouriteLine> lines;
    // The marks to write, by number: the file's marks of presets that another instance saved after this
    // library's scan, then this library's presets.
    std::map<int, FavouriteLine> marks;
    if (readFavourites(lines))
    {
        for (const FavouriteLine& line : lines)
            if (MapPresets.count(line.number) == 0 && line.mark != 0 &&
                isRegularFile(presetPath(folderOf(line.number), line.number, ".inf")))
                marks[line.number] = line;
        for (auto& [number, info] : MapPresets)
        {
            if (changedMarks_.count(number) != 0)
                continue;
            info.Favori = 0;
            for (const FavouriteLine& line : lines)
                if (line.number == number && line.identifier == info.Identificateur)
                    info.Favori = line.mark;
        }
    }
    for (const auto& [number, info] : MapPresets)
        if (info.Favori != 0)
            marks[number] = FavouriteLine{info.NumeroPreset, info.Identificateur, info.Favori};
    if (marks.empty() && !pathExists(PathUser + kFavouritesFile))
    {
        changedMarks_.clear();
        return;
    }
    std::string text = platform::formatC("!TYPE_PRESET#%s#\n", typeWord());
    text += platform::formatC("!TYPE_FAVORI#%s#\n", kFavouritesOwner);
    text += platform::formatC("!VERSION#%.2f#\n", kFavouritesVersion);
    for (const auto& [number, line] : marks)
        text += platform::formatC("!NUM#%d#%d#%d#\n", line.number, line.identifier, line.mark);
    if (replaceFileWith(PathUser + kFavouritesFile, text.c_str()))
        changedMarks_.clear();
}

bool CGestionPreset::readFavourites(std::vector<FavouriteLine>& lines) const
{
    FilePtr file =
        openForReading(PathUser.empty() ? std::string() : PathUser + kFavouritesFile, kFavouritesFileLimit);
    if (!file)
        return false;
    char token[kTokenSize];
    while (!readEnded(file.get()))
    {
        LectureChaine(file.get(), token, kTokenSize);
        if (std::strcmp(token, "TYPE_PRESET") == 0 || std::strcmp(token, "TYPE_FAVORI") == 0 ||
            std::strcmp(token, "VERSION") == 0)
        {
            LectureChaine(file.get(), token, kTokenSize);
        }
        else if (std::strcmp(token, "NUM") == 0)
        {
            FavouriteLine line{0, 0, 0};
            LectureEntier(file.get(), &line.number);
            LectureEntier(file.get(), &line.identifier);
            LectureEntier(file.get(), &line.mark);
            lines.push_back(line);
        }
    }
    return true;
}

void CGestionPreset::WriteWaitingMarks()
{
    if (marksWaitForLock_)
        EcriturePresetFavori();
}

void CGestionPreset::InitFavoriPreset()
{
    std::vector<FavouriteLine> lines;
    if (readFavourites(lines))
        for (const FavouriteLine& line : lines)
        {
            const auto entry = MapPresets.find(line.number);
            // A mark belongs to the preset it was given to, not to a later one under the same number.
            if (entry != MapPresets.end() && entry->second.Identificateur == line.identifier)
                entry->second.Favori = line.mark;
        }
    // The marks this library changed and could not write yet stand over the file's.
    for (const auto& [number, changed] : changedMarks_)
    {
        const auto entry = MapPresets.find(number);
        if (entry != MapPresets.end() && entry->second.Identificateur == changed.identifier)
            entry->second.Favori = changed.mark;
    }
}

void CGestionPreset::IndiqueModificationDisque()
{
    if (PathUser.empty())
        return;
    replaceFileWith(PathUser + kChangeFile,
                    platform::formatC("!NUM_INSTANCE_MOD#%.6d#\n", NumInstance).c_str());
}

} // namespace velto
