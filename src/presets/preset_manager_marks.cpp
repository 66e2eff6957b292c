// CGestionPreset: the favourites file and the change file that tells other instances to rescan.
#include "presets/preset_manager.h"

#include "platform/system/number_text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>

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

namespace
{
struct Mark
{
    int mark;
    int order; // lines read before this one: the last line of a number wins among presets not scanned
};
// By number and identifier: a line about one preset never stands for another under the same number.
using MarkMap = std::map<std::pair<int, int>, Mark>;

/// Reads the "NUM" lines of a favourites file into marks: a later line of a preset replaces an earlier one,
/// and a mark of 0 (a waiting change that removed it) is kept as such. lines counts the lines read.
void readMarks(FILE* file, MarkMap& marks, int& lines)
{
    char token[kTokenSize];
    while (!readEnded(file))
    {
        CGestionPreset::LectureChaine(file, token, kTokenSize);
        if (std::strcmp(token, "TYPE_PRESET") == 0 || std::strcmp(token, "TYPE_FAVORI") == 0 ||
            std::strcmp(token, "VERSION") == 0)
        {
            CGestionPreset::LectureChaine(file, token, kTokenSize);
        }
        else if (std::strcmp(token, "NUM") == 0)
        {
            int number = 0;
            int identifier = 0;
            int mark = 0;
            CGestionPreset::LectureEntier(file, &number);
            CGestionPreset::LectureEntier(file, &identifier);
            CGestionPreset::LectureEntier(file, &mark);
            marks[{number, identifier}] = Mark{mark, lines++};
        }
    }
}

/// The favourites file's lines: the header, then one "NUM" line a mark, by number (marks of 0 too: a
/// waiting change writes the marks it removes).
bool writeMarks(FILE* file, const char* typeWord, const MarkMap& marks)
{
    std::string text = platform::formatC("!TYPE_PRESET#%s#\n", typeWord);
    text += platform::formatC("!TYPE_FAVORI#%s#\n", kFavouritesOwner);
    text += platform::formatC("!VERSION#%.2f#\n", kFavouritesVersion);
    for (const auto& [preset, mark] : marks)
        text += platform::formatC("!NUM#%d#%d#%d#\n", preset.first, preset.second, mark.mark);
    return std::fputs(text.c_str(), file) != EOF;
}

/// The marks as a merge or a read takes them. When there is no file, a merge starts from the library's own
/// marks; before writing, settle keeps only the marks that still belong to a preset.
class MarksContent final : public platform::SharedContent
{
public:
    MarksContent(const char* typeWord, std::function<void(MarkMap&)> seed,
                 std::function<void(MarkMap&)> settle)
        : typeWord_(typeWord), seed_(std::move(seed)), settle_(std::move(settle))
    {
    }
    void begin(bool fileRead) override
    {
        marks.clear();
        lines_ = 0;
        read = true;
        if (!fileRead && seed_)
            seed_(marks);
    }
    void apply(FILE* file) override { readMarks(file, marks, lines_); }
    void finish() override
    {
        if (settle_)
            settle_(marks);
    }
    bool empty() const override { return marks.empty(); }
    bool write(FILE* file) override { return writeMarks(file, typeWord_, marks); }

    MarkMap marks;
    bool read = false; // begin ran: a merge or a read took place

private:
    const char* typeWord_;
    std::function<void(MarkMap&)> seed_;
    std::function<void(MarkMap&)> settle_;
    int lines_ = 0;
};
} // namespace

platform::SharedFile CGestionPreset::favouritesFile() const
{
    return platform::SharedFile(PathUser, kFavouritesFile, kFavouritesFileLimit);
}

platform::SharedResult CGestionPreset::mergeMarks(const Change& change, platform::SharedFile::Rewrite rewrite)
{
    MarksContent content(
        typeWord(),
        [this](MarkMap& marks)
        {
            for (const auto& [number, info] : MapPresets)
                if (info.Favori != 0)
                    marks[{number, info.Identificateur}] = Mark{info.Favori, 0};
        },
        [this](MarkMap& marks)
        {
            // A mark belongs to the preset it was given to: a preset of this library under its number with
            // its identifier, or, the last line of its number, a preset that another instance saved after
            // this library's scan.
            std::map<int, int> lastLine;
            for (const auto& [preset, mark] : marks)
                if (MapPresets.count(preset.first) == 0)
                    lastLine[preset.first] = std::max(lastLine[preset.first], mark.order);
            for (auto entry = marks.begin(); entry != marks.end();)
            {
                const auto [number, identifier] = entry->first;
                const auto preset = MapPresets.find(number);
                const bool kept = entry->second.mark != 0 &&
                                  (preset != MapPresets.end()
                                       ? preset->second.Identificateur == identifier
                                       : entry->second.order == lastLine[number] &&
                                             isRegularFile(presetPath(folderOf(number), number, ".inf")));
                entry = kept ? std::next(entry) : marks.erase(entry);
            }
        });
    const platform::SharedFile file = favouritesFile();
    const platform::SharedResult result = change ? file.store(change, content) : file.merge(content, rewrite);
    if (result == platform::SharedResult::Written && content.read)
    {
        // The library takes the marks as the file now holds them: another instance may have changed some.
        const MarkMap& marks = content.marks;
        ++changes_;
        for (auto& [number, info] : MapPresets)
        {
            const auto mark = marks.find({number, info.Identificateur});
            info.Favori = mark != marks.end() ? mark->second.mark : 0;
        }
    }
    marksWaiting_ = result == platform::SharedResult::Waiting;
    return result;
}

void CGestionPreset::EcriturePresetFavori()
{
    if (PathUser.empty())
        return;
    // No marks and no file read the same: a library that was only opened and closed (a host scanning
    // its plug-ins) leaves no file behind.
    const bool anyMark = std::any_of(MapPresets.begin(), MapPresets.end(),
                                     [](const auto& entry) { return entry.second.Favori != 0; });
    if (!anyMark && changedMarks_.empty() && !pathExists(PathUser + kFavouritesFile))
        return;
    if (changedMarks_.empty())
    {
        mergeMarks(nullptr, platform::SharedFile::Rewrite::Always);
        return;
    }
    MarkMap changed;
    for (const auto& [number, mark] : changedMarks_)
        changed[{number, mark.identifier}] = Mark{mark.mark, 0};
    const auto change = [&](FILE* file) { return writeMarks(file, typeWord(), changed); };
    if (mergeMarks(change, platform::SharedFile::Rewrite::WhenWaiting) != platform::SharedResult::Lost)
        changedMarks_.clear(); // the file or a waiting file holds them
}

void CGestionPreset::WriteWaitingMarks()
{
    if (marksWaiting_)
        MergeWaitingMarks();
}

void CGestionPreset::MergeWaitingMarks()
{
    if (!PathUser.empty() && scanned_)
        mergeMarks(nullptr, platform::SharedFile::Rewrite::WhenWaiting);
}

void CGestionPreset::InitFavoriPreset()
{
    marksUnread_ = false;
    if (!PathUser.empty())
    {
        MarksContent content(typeWord(), nullptr, nullptr);
        marksUnread_ = !favouritesFile().read(content);
        // A mark belongs to the preset it was given to, not to a later one under the same number.
        for (auto& [number, info] : MapPresets)
        {
            const auto mark = content.marks.find({number, info.Identificateur});
            if (mark != content.marks.end())
                info.Favori = mark->second.mark;
        }
    }
    // The marks this library changed and could not write anywhere yet stand over the file's.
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
