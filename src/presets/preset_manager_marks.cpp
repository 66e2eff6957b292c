// CGestionPreset: the favourites file and the change file that tells other instances to rescan.
#include "presets/preset_manager.h"

#include "platform/system/number_text.h"

#include <algorithm>
#include <cstring>
#include <string>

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

void CGestionPreset::EcriturePresetFavori()
{
    if (PathUser.empty())
        return;
    // No marks and no file read the same: a library that was only opened and closed (a host scanning
    // its plug-ins) leaves no file behind.
    const bool anyMark = std::any_of(MapPresets.begin(), MapPresets.end(),
                                     [](const auto& entry) { return entry.second.Favori != 0; });
    if (!anyMark && !pathExists(PathUser + kFavouritesFile))
        return;
    std::string text = platform::formatC("!TYPE_PRESET#%s#\n", typeWord());
    text += platform::formatC("!TYPE_FAVORI#%s#\n", kFavouritesOwner);
    text += platform::formatC("!VERSION#%.2f#\n", kFavouritesVersion);
    for (const auto& [number, info] : MapPresets)
        if (info.Favori != 0)
            text +=
                platform::formatC("!NUM#%d#%d#%d#\n", info.NumeroPreset, info.Identificateur, info.Favori);
    replaceFileWith(PathUser + kFavouritesFile, text.c_str());
}

void CGestionPreset::InitFavoriPreset()
{
    FilePtr file = openForReading(PathUser.empty() ? std::string() : PathUser + kFavouritesFile);
    if (!file)
        return;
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
            int number = 0;
            int identifier = 0;
            int mark = 0;
            LectureEntier(file.get(), &number);
            LectureEntier(file.get(), &identifier);
            LectureEntier(file.get(), &mark);
            const auto entry = MapPresets.find(number);
            // A mark belongs to the preset it was given to, not to a later one under the same number.
            if (entry != MapPresets.end() && entry->second.Identificateur == identifier)
                entry->second.Favori = mark;
        }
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
