// CGestionPreset: bank files (a header, then one block of information lines and body bytes per preset) and
// the selection list.
//
// The importer never trusts the file: every information block and every body is read whole, within a bound,
// and checked before anything is written; the first damaged or truncated block ends the import, so a bank
// adds only the whole presets before the damage, each under a free number, and changes no existing preset.
#include "presets/preset_manager.h"
#include "params/text_field.h"

#include "platform/system/number_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto
{
namespace
{
constexpr int kCopyBlock = 1024;
// The key buffer is passed whole to LectureChaine, so its size includes the terminating byte.
constexpr int kHeaderKeySize = 64;    // keys keep at most 63 characters
constexpr int kHeaderValueSize = 750; // values at most 749
// readUntil stops the import once an information block runs past this many bytes before its end
// marker.
constexpr std::size_t kMaxInformationBlock = 16 * 1024;
constexpr std::size_t kMaxBody = 1024 * 1024; // program bodies are about 50 kB
// RechercheNumeroLibre answers above this end the import, because no file name could hold them.
constexpr int kLastFileNumber = 9999;         // file names carry four digits
constexpr int kCodeName = 9;
// Written as "1.00" through %.2f; the importer reads the value back but never compares it.
constexpr double kBankVersion = 1.0;

// The information block ends at kEndInformation; the body sits between a "!DEBUT_PRESET#" line and
// kEndBody.
constexpr const char* kBeginInformation = "!DEBUT_INFORMATION_PRESET#";
constexpr const char* kEndInformation = "!FIN_INFORMATION_PRESET#";
constexpr const char* kBeginBody = "DEBUT_PRESET";
constexpr const char* kEndBody = "!FIN_PRESET#";

constexpr const char* kExportPreset = "PRESET";
constexpr const char* kExportUser = "USER";
constexpr const char* kExportBank = "BANK";
constexpr const char* kExportSelection = "SELECTION";

// Returned for out-of-range positions, so a caller always gets a text and never null.
const char kEmptyText[] = "";

bool equalText(const char* a, const char* b)
{
    // A null on either side counts as no match, so an absent kind never accepts a header value.
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

/// Reads bytes up to and including marker, keeping those before it. False at the end of the file, on a
/// read error or when more than limit bytes come first.
bool readUntil(FILE* file, const char* marker, std::size_t limit, std::string& before)
{
    const std::size_t length = std::strlen(marker);
    before.clear();
    for (;;)
    {
        const int c = std::fgetc(file);
        if (c == EOF)
            return false;
        before.push_back(static_cast<char>(c));
        // The marker is looked for at the tail after every byte, so it is found even when it
        // follows a partial match, and without reading past it.
        if (before.size() >= length && before.compare(before.size() - length, length, marker) == 0)
        {
            before.resize(before.size() - length);
            return true;
        }
        // The marker's own bytes may still sit in before while it is being matched, hence limit +
        // length; with 16 kB the read fails once 16384 plus the marker length is passed.
        if (before.size() > limit + length)
            return false;
    }
}

/// Each line of an information block is "!KEY#" or "!KEY#VALUE#", printable, and every text the record
/// keeps fits its field whole and is a text a preset file can carry.
bool isSoundInformation(const std::string& block)
{
    std::size_t start = 0;
    while (start < block.size())
    {
        std::size_t end = block.find('\n', start);
        if (end == std::string::npos)
            end = block.size();
        std::string line = block.substr(start, end - start);
        start = end + 1;
        // Stripping a trailing carriage return lets files with CRLF line ends pass the same
        // checks.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        for (char c : line)
            if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~')
                return false;
        if (line.front() != '!' || line.back() != '#')
            return false;
        // The line starts with '!' and ends with '#', so keyEnd is at least 1; "!KEY#VAL#" gives
        // keyEnd 4, key "KEY" and value substr(5, 3) "VAL", while "!KEY#" gives an empty value.
        const std::size_t keyEnd = line.find('#');
        const std::string key = line.substr(1, keyEnd - 1);
        const std::string value =
            keyEnd + 1 < line.size() ? line.substr(keyEnd + 1, line.size() - keyEnd - 2) : "";
        // A value may hold neither '!' nor '#', so "!A#B#C#" fails because its value would be
        // "B#C".
        if (key.empty() || key.find('!') != std::string::npos ||
            value.find_first_of("!#") != std::string::npos)
            return false;
        if (key.rfind("NOM_", 0) == 0 && !CGestionPreset::isStorableText(value.c_str()))
            return false;
        // A date must leave room for its terminator in the record's date field.
        if (key.rfind("DATE_", 0) == 0 && value.size() >= kInfoDateSize)
            return false;
        // Every value must fit the header value buffer with its terminator, so at most 749
        // characters.
        if (value.size() >= static_cast<std::size_t>(kHeaderValueSize))
            return false;
    }
    return true;
}

// Run after the plug-in's reader has filled the record; because texts carry over between blocks, a
// text missing from this block can still be met by an earlier one.
bool hasEveryText(const InfoPreset& info)
{
    if (info.DateCreation[0] == '\0' || info.DateModification[0] == '\0')
        return false;
    for (const char* text : {info.NomPreset, info.NomBanque, info.NomAuteur, info.NomProjet, info.NomGenre,
                             info.NomType, info.NomFeeling})
        if (!CGestionPreset::isStorableText(text))
            return false;
    return true;
}

/// The bank name of an import: the block's own, or it followed by 1, 2, 3 ... while that is in use.
template <typename InUse> std::string freeBankName(const char* base, InUse inUse)
{
    // inUse returns a count of matches; zero means the name is free.
    if (inUse(base) == 0)
        return base;
    for (int k = 1;; ++k)
    {
        const std::string digits = std::to_string(k);
        std::string name(base, strnlen(base, kInfoNameSize - 1));
        // The base is cut so that base plus digits still fits kInfoNameSize - 1 characters; a
        // full-length base with k = 12 loses its last two characters to "12". The loop runs until
        // a free name turns up.
        name.resize(std::min(name.size(), kInfoNameSize - 1 - digits.size()));
        name += digits;
        if (inUse(name.c_str()) == 0)
            return name;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Export

void CGestionPreset::ExportContenuPreset(int numero, FILE* sortie, const char* nomBanque)
{
    std::fputs(kBeginInformation, sortie);
    std::fputc('\n', sortie);
    FilePtr information = openForReading(presetPath(folderOf(numero), numero, ".inf"), kInformationFileLimit);
    if (!information)
        return;
    FilePtr body = openForReading(presetPath(folderOf(numero), numero, ".prt"), kBodyFileLimit);
    if (!body)
        return;
    // The block carries number 0, no factory mark and 0 in the four values readers skip.
    InfoPreset record{};
    // The information file is read into a zeroed record, and the fields below are then
    // overwritten.
    readInformationFile(information.get(), 0, &record);
    record.NumeroPreset = 0;
    record.Usine = 0;
    record.Stereo = 0;
    record.FreqEch = 0;
    record.NbrSampleTotal = 0;
    record.Pitch = 0.0f;
    // Every exported block carries the bank name given to the export, not the preset's own.
    copyTextField(record.NomBanque, nomBanque);
    // The lines the scratch writer would keep in the user folder go straight into the bank.
    writeInformationLines(sortie, &record, true, 0);
    std::fputs(kEndInformation, sortie);
    // Together these write the line "!DEBUT_PRESET#", which the importer reads back as a key
    // before skipping one byte.
    std::fputs("\n!", sortie);
    std::fputs(kBeginBody, sortie);
    std::fputs("#\n", sortie);
    char block[kCopyBlock];
    std::size_t got = 0;
    // Copying stops at the first short read; a 2500-byte body goes out as 1024, 1024 and 452
    // bytes. The callback sees each chunk before it is written.
    do
    {
        got = std::fread(block, 1, sizeof block, body.get());
        if (Callback != nullptr)
            Callback->AnalyseBufferExport(TypePreset, block, kCopyBlock);
        std::fwrite(block, 1, got, sortie);
    } while (got == sizeof block);
    std::fputs(kEndBody, sortie);
    std::fputc('\n', sortie);
}

// Returns 0 on success, and 1 on a missing path, a name or kind that isStorableText rejects, an
// output that does not open, or a failed commit.
int CGestionPreset::writeBank(const char* chemin, const char* nomBanque, const char* typeExport,
                              const std::vector<int>& numeros)
{
    if (chemin == nullptr || chemin[0] == '\0' || !isStorableText(nomBanque) || !isStorableText(typeExport))
        return 1;
    ReplacingFile out(chemin);
    if (out.file() == nullptr)
        return 1;
    if (Callback != nullptr)
        Callback->DebutExport(TypePreset);
    // The three header lines come in the order ReadImportFile checks them: TYPE_PRESET,
    // TYPE_EXPORT, VERSION.
    std::fputs(platform::formatC("!TYPE_PRESET#%s#\n", typeWord()).c_str(), out.file());
    std::fputs(platform::formatC("!TYPE_EXPORT#%s#\n", typeExport).c_str(), out.file());
    std::fputs(platform::formatC("!VERSION#%.2f#\n", kBankVersion).c_str(), out.file());
    // Numbers whose files are missing are skipped silently, so a bank can hold only its header.
    for (int numero : numeros)
        // A preset without both files would leave a block that no reader can finish.
        if (isRegularFile(presetPath(folderOf(numero), numero, ".inf")) &&
            isRegularFile(presetPath(folderOf(numero), numero, ".prt")))
            ExportContenuPreset(numero, out.file(), nomBanque);
    if (Callback != nullptr)
        Callback->FinExport(TypePreset);
    return out.commit() ? 0 : 1;
}

int CGestionPreset::ExportPreset(const char* chemin, const char* nomBanque, const char* typeExport)
{
    const InfoPreset* current = currentEntry();
    // With no current entry nothing is written and 1 is returned.
    if (current == nullptr)
        return 1;
    return writeBank(chemin, nomBanque, typeExport != nullptr ? typeExport : kExportPreset,
                     {current->NumeroPreset});
}

int CGestionPreset::ExportUser(const char* chemin, const char* nomBanque, const char* typeExport)
{
    std::vector<int> numbers;
    for (const auto& [number, info] : MapPresets)
        if (info.Usine == 0 && number >= kFirstUserNumber)
            numbers.push_back(number);
    return writeBank(chemin, nomBanque, typeExport != nullptr ? typeExport : kExportUser, numbers);
}

int CGestionPreset::ExportBanque(const char* chemin, const char* nomBanque, const char* typeExport,
                                 int niveau, int index)
{
    // groupRun gives a run of consecutive positions in VecteurPresets, which is read in that
    // order.
    const auto [first, count] = groupRun(niveau, index);
    std::vector<int> numbers;
    for (int k = first; k < first + count; ++k)
        numbers.push_back(VecteurPresets[static_cast<std::size_t>(k)].NumeroPreset);
    return writeBank(chemin, nomBanque, typeExport != nullptr ? typeExport : kExportBank, numbers);
}

int CGestionPreset::ExportSelectedItem(const char* chemin, const char* nomBanque, const char* typeExport,
                                       int nombre, const int* banque, const int* auteur, const int* type,
                                       const int* genre, const int* feeling, const int* projet,
                                       const int* positions, int tous)
{
    // Rebuilding the selection first means that positions index the list the filters give now; the
    // count also bounds each position.
    const int selected = RetourneNbrListePresetSelect(banque, auteur, type, genre, feeling, projet);
    std::vector<int> numbers;
    // With tous set, the whole selection goes out and nombre and positions are ignored; with
    // neither tous nor positions the bank holds only its header.
    if (tous != 0)
    {
        for (const InfoPreset& info : VecteurSelection)
            numbers.push_back(info.NumeroPreset);
    }
    else if (positions != nullptr)
    {
        for (int k = 0; k < nombre; ++k)
            if (positions[k] >= 0 && positions[k] < selected)
                numbers.push_back(VecteurSelection[static_cast<std::size_t>(positions[k])].NumeroPreset);
    }
    return writeBank(chemin, nomBanque, typeExport != nullptr ? typeExport : kExportSelection, numbers);
}

// ---------------------------------------------------------------------------------------------------------
// Import

int CGestionPreset::ImportBanque(const char* chemin, const char* typePreset, int inutilise,
                                 const char* typeExport, const char* autre1, const char* autre2,
                                 const char* autre3)
{
    // A null path becomes an empty one, so the open fails and the answer is 3 like any unreadable
    // file.
    FilePtr file = openForReading(chemin != nullptr ? chemin : "", kBankFileLimit);
    if (!file)
        return 3;
    return ReadImportFile(typePreset, inutilise, typeExport, autre1, autre2, autre3, file.get());
}

// Answers 3 for a malformed header, 1 when TYPE_PRESET differs from typePreset, 2 when the export
// kind is not accepted, and 0 otherwise, including when no preset could be added.
int CGestionPreset::ReadImportFile(const char* typePreset, int, const char* typeExport, const char* autre1,
                                   const char* autre2, const char* autre3, FILE* entree)
{
    char key[kHeaderKeySize];
    char value[kHeaderValueSize];
    int result = 0;
    bool typeEntry = false;
    bool keyPending = false;
    // With typePreset null, no TYPE_PRESET line is expected and the first key must be TYPE_EXPORT.
    if (typePreset != nullptr)
    {
        LectureChaine(entree, key, kHeaderKeySize);
        if (std::strcmp(key, "TYPE_PRESET") == 0)
        {
            LectureChaine(entree, value, kHeaderValueSize);
            typeEntry = true;
            if (std::strcmp(value, typePreset) != 0)
                result = 1;
        }
        else
        {
            result = 3;
            // The key already read is kept so that it is checked as TYPE_EXPORT instead of reading
            // another.
            keyPending = true;
        }
    }
    if (!keyPending)
        LectureChaine(entree, key, kHeaderKeySize);
    // Later checks overwrite earlier answers: a differing TYPE_PRESET (1) followed by a missing
    // TYPE_EXPORT gives 3.
    if (std::strcmp(key, "TYPE_EXPORT") != 0)
    {
        result = 3;
    }
    else
    {
        LectureChaine(entree, value, kHeaderValueSize);
        const bool both = autre1 != nullptr && autre3 != nullptr;
        const bool anyKind = equalText(value, typeExport) || equalText(value, autre1) ||
                             equalText(value, autre2) || equalText(value, autre3);
        // When the type line was present or not expected, a kind outside the list fails only if
        // autre1 and autre3 are both given; otherwise every kind passes.
        if (typeEntry || typePreset == nullptr)
        {
            if (both && !anyKind)
                result = 2;
        }
        else if (equalText(value, typeExport) ||
                 (autre1 != nullptr && (equalText(value, autre1) || equalText(value, autre2))) ||
                 (both && equalText(value, autre3)))
        {
            result = 0;
        }
        else if (both)
        {
            result = 2;
        }
    }
    LectureChaine(entree, key, kHeaderKeySize);
    if (std::strcmp(key, "VERSION") != 0)
        result = 3;
    else
    {
        float version = 0.0f;
        LectureFloat(entree, &version);
    }
    if (result != 0)
        return result;

    // Intended: a block without one of the texts keeps the previous block's.
    InfoPreset record{};
    std::string bankName;
    bool first = true;
    bool imported = false;
    std::string information;
    std::string body;
    // The loop also stops without a user folder or a callback, since files and the plug-in's
    // reader need both.
    while (!readEnded(entree) && !PathUser.empty() && Callback != nullptr)
    {
        const int number = RechercheNumeroLibre();
        if (number > kLastFileNumber)
            break;
        // Only these fields are reset for each block; the texts and dates are left from the
        // previous block on purpose.
        record.Favori = 0;
        record.Pitch = 1.0f;
        record.FreqEch = -1;
        record.Stereo = 0;
        record.NbrSampleTotal = 0;
        record.Identificateur = -1;
        record.NumeroPreset = -1;
        // The information block is read whole and checked before the plug-in's reader sees it.
        const long blockStart = std::ftell(entree);
        if (!readUntil(entree, kEndInformation, kMaxInformationBlock, information) ||
            !isSoundInformation(information))
            break;
        information += kEndInformation;
        // The plug-in's reader gets a memory stream holding only the checked block and its end
        // marker, so it cannot read into the body.
        FilePtr block(fmemopen(information.data(), information.size(), "rb"));
        if (!block)
            break;
        Callback->InitLectureInfo();
        int answer = 0;
        // The reader is called until it answers 3 (block finished), 5 (another kind) or -1; only 3
        // lets this block go on.
        do
            answer = Callback->LectureParametresInformation(block.get(), &record);
        while (answer != 3 && answer != -1 && answer != 5);
        block.reset();
        if (answer == 5)
        {
            // A block of another kind: its owner reads the rest of the file.
            std::fseek(entree, blockStart, SEEK_SET);
            Callback->ImportOtherTypeGestion(TypePreset, 1, const_cast<char*>(typeExport),
                                             const_cast<char*>(autre1), const_cast<char*>(autre3), entree);
            break;
        }
        if (answer != 3 || !hasEveryText(record))
            break;
        char bodyKey[kHeaderKeySize];
        LectureChaine(entree, bodyKey, kHeaderKeySize);
        // After the key, one byte is skipped (the newline the export writes), then the body is
        // read up to kEndBody within 1 MiB.
        if (std::strcmp(bodyKey, kBeginBody) != 0 || std::fgetc(entree) == EOF ||
            !readUntil(entree, kEndBody, kMaxBody, body))
            break; // a block without its whole body adds nothing
        if (first)
        {
            // The bank name is settled once, from the first complete block, and every preset of
            // this import shares it; "Pads" already in use gives "Pads1".
            bankName =
                freeBankName(record.NomBanque, [this](const char* name) { return BanqueExiste(name); });
            first = false;
        }
        copyTextField(record.NomBanque, bankName.c_str());
        record.Usine = 0;
        record.NumeroPreset = number;
        // A positive identifier that the library already holds skips the block without writing
        // anything.
        if (record.Identificateur > 0 && ExistePresetIdentificateur(record.Identificateur, 0) >= 0)
            continue; // already in the library
        // The body goes first, so that no instance ever lists the preset without it.
        const std::string bodyPath = presetPath(PathUser, number, ".prt");
        ReplacingFile bodyFile(bodyPath);
        if (bodyFile.file() == nullptr ||
            std::fwrite(body.data(), 1, body.size(), bodyFile.file()) != body.size() || !bodyFile.commit())
            break;
        if (EcritureInformationPreset(&record, -1, 1) != 0)
        {
            // A failed information write takes the body back out, so no body is left without its
            // information file.
            std::remove(bodyPath.c_str());
            break;
        }
        // The in-memory lists change only after both files exist on disk.
        MapPresets.emplace(number, record);
        NbrPresetTotal = static_cast<int>(MapPresets.size());
        VecteurPresets.push_back(record);
        imported = true;
        // Blank lines between blocks.
        for (int c = std::fgetc(entree); c != EOF; c = std::fgetc(entree))
            if (c != '\n' && c != '\r')
            {
                // The first byte that is not a line end is put back, so readEnded and the next
                // ftell see it.
                std::ungetc(c, entree);
                break;
            }
    }
    if (imported)
    {
        // Sorting and restoring the current index happen once, after the loop, and only when
        // something was added.
        TriListePresets();
        MiseAJourIndexCourant(InfoZone != nullptr ? InfoZone->NumeroPreset : -1);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Selection list

int CGestionPreset::RetourneNbrListePresetSelect(const int* banque, const int* auteur, const int* type,
                                                 const int* genre, const int* feeling, const int* projet)
{
    // Without InfoZone neither mark filter applies.
    const int favourites = InfoZone != nullptr ? InfoZone->FiltreFavori : 0;
    const int rejects = InfoZone != nullptr ? InfoZone->FiltreRejet : 0;
    const int* const arrays[6] = {banque, auteur, type, genre, feeling, projet};
    std::vector<InfoPreset> selection;
    for (const InfoPreset& preset : VecteurPresets)
    {
        const auto stored = MapPresets.find(preset.NumeroPreset);
        // Presets missing from MapPresets never enter the selection.
        if (stored == MapPresets.end() || !passesSelection(preset, arrays, -1))
            continue;
        const int mark = stored->second.Favori;
        // With the favourite filter on, only marks of 1 or more stay; with the reject filter on,
        // negative marks go; a mark of 0 passes the reject filter alone.
        if ((favourites != 0 && mark < 1) || (rejects != 0 && mark < 0))
            continue;
        // The record is copied from MapPresets, so the marks and texts come from the map, not from
        // the VecteurPresets copy.
        selection.push_back(stored->second);
    }
    // The list is replaced whole, so positions taken from an earlier call may point at other
    // presets.
    VecteurSelection = std::move(selection);
    return static_cast<int>(VecteurSelection.size());
}

int CGestionPreset::RetourneNumPresetListSelect(int position)
{
    // Out-of-range positions answer -1.
    if (position < 0 || position >= static_cast<int>(VecteurSelection.size()))
        return -1;
    return VecteurSelection[static_cast<std::size_t>(position)].NumeroPreset;
}

const char* CGestionPreset::RetourneNomPresetListSelect(int position)
{
    if (position < 0 || position >= static_cast<int>(VecteurSelection.size()))
        return kEmptyText;
    return VecteurSelection[static_cast<std::size_t>(position)].NomPreset;
}

} // namespace velto
