/*
 * Implements the file side of one preset library: building paths of numbered files, checking,
 * reading and writing information files through the callback, rebuilding the sorted list from the
 * store, finding free numbers, renumbering old user presets and storing the current slot as a new
 * user preset. Information files are text lines of the form "!KEY#value#". checkInformationFile
 * decides whether an entry exists before anything reads it. Writes go through ReplacingFile and
 * count a change (noteChange). EcriturePreset writes the body, then the information file, then
 * rescans.
 */
#include "presets/preset_manager.h"
#include "params/text_field.h"

#include "platform/system/number_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace velto
{
namespace
{
// One above kFirstUserNumber, so RechercheNumeroLibre never hands out 1000 itself.
constexpr int kFirstNewUserNumber = 1001;
constexpr int kTokenCheckSize = 128; // first token of an information file
constexpr int kNameCheckSize = 64;
constexpr int kOldIdentifier = 32766; // identifier that user presets above 1000 never keep
// Misses are counted in total, not in a row: if 0, 1, 3, 5 and 7 exist, the misses at 2, 4, 6 and
// 8 end the walk after 8.
constexpr int kRenumberMisses = 4;
constexpr const char* kRemovedMark = "!removed#";

template <std::size_t N> void setText(char (&field)[N], const char* text)
{
    copyTextField(field, text);
}

/// A field of a record as a bounded string (records restored from elsewhere may lack a terminator).
template <std::size_t N> std::string textOf(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// A null or empty folder gives "", which marks the folder absent; the early return also keeps
// back() off an empty string. Otherwise one '/' is ensured: "/a/b" becomes "/a/b/", and "/a/b/"
// stays as it is.
std::string withSeparator(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return {};
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    return path;
}
} // namespace

std::string CGestionPreset::todayStamp()
{
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; localtime_r fills the
    // caller's tm instead of shared storage.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return platform::formatC(" %.2d/%.2d/%.4d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

CGestionPreset::CGestionPreset(CClassePresetCallback* callback, int type)
    : Callback(callback), TypePreset(type)
{
}

CGestionPreset::~CGestionPreset()
{
    // Marks this library changed and could not store yet are stored, and its waiting marks merged when the
    // lock is free; nothing waits for another process. Anything else would put this instance's old view of
    // the marks over what other instances wrote since. A reading copy's marks are its library's.
    if (!scanned_ || readingCopy_)
        return;
    if (!changedMarks_.empty())
        EcriturePresetFavori();
    else
        WriteWaitingMarks();
}

void CGestionPreset::SetPtInstall(const char* factoryFolder, const char* userFolder)
{
    PathFactory = withSeparator(factoryFolder);
    PathUser = withSeparator(userFolder);
}

// Example: folder "u/", number 7, ".inf" gives "u/preset0007.inf", and number 1001 gives
// "u/preset1001.inf". An absent folder yields "", so every open, rename or remove on it fails.
std::string CGestionPreset::presetPath(const std::string& folder, int number, const char* extension)
{
    if (folder.empty())
        return {};
    return folder + platform::formatC("preset%.4d", number) + extension;
}

// ---------------------------------------------------------------------------------------------------------
// Information files

int CGestionPreset::CreateIdent()
{
    // Without a callback the identifier is 0, so EcritureInformationPreset (which replaces
    // identifiers below 1) asks again on the next write.
    return Callback != nullptr ? Callback->CreateIdent() : 0;
}

// Returns 0 for a valid entry (the open file can be handed back, already past its first token), 1
// when nothing is there, and 2 when something is there but is not an entry. Callers treat any
// nonzero result as free or missing.
int CGestionPreset::checkInformationFile(const std::string& path, FilePtr* keepOpen)
{
    FilePtr file = openForReading(path, kInformationFileLimit);
    if (!file)
        // A folder or other non-file under a preset's name is no entry, but not ours to delete.
        return pathExists(path) ? 2 : 1;
    char token[kTokenCheckSize];
    LectureChaine(file.get(), token, kTokenCheckSize);
    if (!checkName(token, kNameCheckSize))
    {
        // A damaged entry is marked removed, then deleted; its body stays where it is.
        file.reset();
        replaceFileWith(path, kRemovedMark);
        std::remove(path.c_str());
        return 2;
    }
    // A file whose first token is "removed" also counts as missing, but it is left on disk here.
    if (std::strcmp(token, "removed") == 0)
        return 2;
    if (keepOpen != nullptr)
        *keepOpen = std::move(file);
    return 0;
}

int CGestionPreset::ExisteInformationPreset(int kind, int number, const std::string& folder)
{
    // A nonzero kind checks the ".inf" entry; zero checks the ".init" one.
    return checkInformationFile(presetPath(folder, number, kind != 0 ? ".inf" : ".init"), nullptr);
}

void CGestionPreset::RenameInformationPreset(int number, const std::string& folder)
{
    const std::string from = presetPath(folder, number, ".init");
    const std::string to = presetPath(folder, number, ".inf");
    if (!from.empty())
        std::rename(from.c_str(), to.c_str());
}

int CGestionPreset::readInformationFile(FILE* file, int number, InfoPreset* record)
{
    // Rewinds because checkInformationFile already read the first token. The defaults below stay
    // for every key that the file does not set.
    std::rewind(file);
    setText(record->NomPreset, "PresetDefault");
    setText(record->NomBanque, "BankDefault");
    setText(record->NomAuteur, "Dorn-lab");
    setText(record->NomProjet, "-Init-");
    setText(record->NomGenre, "-Init-");
    setText(record->NomType, "-Init-");
    setText(record->NomFeeling, "-Init-");
    setText(record->DateCreation, "-");
    setText(record->DateModification, "-");
    setText(record->Commentaires, "-");
    record->Favori = 0;
    record->Usine = 0;
    record->NumeroPreset = number;
    record->NbrSampleTotal = 0;
    record->Stereo = 0;
    record->FreqEch = 0;
    record->Identificateur = 0;
    record->Pitch = 0.0f;
    // Without a callback nothing is parsed and the result is 1; otherwise it is whatever
    // FinLectureInfo returns.
    if (Callback == nullptr)
        return 1;
    Callback->InitLectureInfo();
    int result = 0;
    // Each call reads one item; reading stops at end of file or when the callback returns -1.
    while (!readEnded(file) && result != -1)
        result = Callback->LectureParametresInformation(file, record);
    return Callback->FinLectureInfo(record);
}

int CGestionPreset::LectureInformationPreset(int number, InfoPreset* record, const std::string& folder)
{
    FilePtr file;
    const int state = checkInformationFile(presetPath(folder, number, ".inf"), &file);
    if (state != 0)
        return state;
    return readInformationFile(file.get(), number, record);
}

void CGestionPreset::writeInformationLines(FILE* file, InfoPreset* record, bool dummy, int noDate)
{
    auto line = [file](const std::string& text) { std::fputs(text.c_str(), file); };
    line(platform::formatC("!NOM_PRESET#%s#\n", textOf(record->NomPreset).c_str()));
    line(platform::formatC("!NOM_BANQUE#%s#\n", textOf(record->NomBanque).c_str()));
    line(platform::formatC("!NOM_AUTEUR#%s#\n", textOf(record->NomAuteur).c_str()));
    line(platform::formatC("!NOM_PROJET#%s#\n", textOf(record->NomProjet).c_str()));
    line(platform::formatC("!NOM_GENRE#%s#\n", textOf(record->NomGenre).c_str()));
    line(platform::formatC("!NOM_TYPE#%s#\n", textOf(record->NomType).c_str()));
    line(platform::formatC("!NOM_FEELING#%s#\n", textOf(record->NomFeeling).c_str()));
    line(platform::formatC("!DATE_CREATION#%s#\n", textOf(record->DateCreation).c_str()));
    // The dummy omits this first date line. So with noDate nonzero and not a dummy, the record's
    // date is written twice, both lines the same.
    if (!dummy)
        line(platform::formatC("!DATE_MODIFICATION#%s#\n", textOf(record->DateModification).c_str()));
    line(platform::formatC("!STEREO#%.2d#\n", record->Stereo));
    line(platform::formatC("!FREQECH#%d#\n", record->FreqEch));
    line(platform::formatC("!NBRSAMPLETOTAL#%d#\n", record->NbrSampleTotal));
    line(platform::formatC("!PITCH#%e#\n", static_cast<double>(record->Pitch)));
    line(platform::formatC("!IDENTIFICATEUR#%d#\n", record->Identificateur));
    // The callback's own keys come between the fixed keys and the trailing date, factory flag and
    // number.
    if (Callback != nullptr)
        Callback->EcritureParametresInformationSpecial(file, record);
    // Intended: the old modification date stays in the file above the new one; readers keep the last.
    if (dummy || noDate == 0)
        setText(record->DateModification, todayStamp().c_str());
    line(platform::formatC("!DATE_MODIFICATION#%s#\n", textOf(record->DateModification).c_str()));
    line(platform::formatC("!USINE#%.2d#\n", record->Usine));
    line(platform::formatC("!NUMERO_PRESET#%.4d#\n", record->NumeroPreset));
}

int CGestionPreset::EcritureInformationPreset(InfoPreset* record, int number, int noDate)
{
    // The folder comes from number when it is 0 or more, while the file name always comes from
    // record->NumeroPreset; callers pass the same value for both.
    const std::string& folder = folderOf(number >= 0 ? number : record->NumeroPreset);
    // Intended: 32766 is replaced only above 1000 (strictly); factory numbers and 1000 keep it.
    if (record->Identificateur < 1 ||
        (record->Identificateur == kOldIdentifier && record->NumeroPreset > 1000))
        record->Identificateur = CreateIdent();
    ReplacingFile out(presetPath(folder, record->NumeroPreset, ".inf"));
    if (out.file() == nullptr)
        return 1;
    writeInformationLines(out.file(), record, false, noDate);
    noteChange();
    // The revision is already counted once writing began, even when the commit then fails. The
    // change mark (IndiqueModificationDisque) follows only a successful commit.
    if (!out.commit())
        return 1;
    IndiqueModificationDisque();
    return 0;
}

int CGestionPreset::EcritureInformationPresetDummy(InfoPreset* record)
{
    // A fixed name in the user folder; with no user folder the path is empty and the result is 1.
    ReplacingFile out(PathUser.empty() ? std::string() : PathUser + "presetDummy.inf");
    if (out.file() == nullptr)
        return 1;
    writeInformationLines(out.file(), record, true, 0);
    return out.commit() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------------------
// Store and scan

void CGestionPreset::InitVecteurPresetTries()
{
    // Marks are read from the favourites file before the list is built, so the sorted records
    // carry them.
    noteChange();
    InitFavoriPreset();
    // When the zone's FiltreUsine is nonzero, UseFactory is 0 and records with Usine set are left
    // out of the list.
    UseFactory = factoryShown();
    VecteurPresets.clear();
    VecteurSelection.clear();
    if (NbrPresetTotal < 1)
    {
        // With an empty store the lists stay empty, but the look-ups are still remade so none
        // point at old records.
        indexPresets();
        return;
    }
    for (const auto& [number, record] : MapPresets)
        if (UseFactory == 1 || record.Usine == 0)
            VecteurPresets.push_back(record);
    TriListePresets();
}

int CGestionPreset::RechercheNumeroLibre()
{
    int n = kFirstNewUserNumber;
    // Example: if 1001 and 1002 are entries and 1003 is missing, removed or damaged, the result is
    // 1003. A damaged file met on the way is deleted by the check.
    while (ExisteInformationPreset(1, n, PathUser) == 0)
        ++n;
    return n;
}

int CGestionPreset::RechercheNumeroFactoryLibre()
{
    int n = 0;
    while (ExisteInformationPreset(1, n, PathFactory) == 0)
        ++n;
    return n;
}

void CGestionPreset::ChangeNumFichierPreset(int oldNumber, int newNumber, const std::string& oldFolder,
                                            const std::string& newFolder)
{
    noteChange();
    // The information file and the body move together; a rename whose source is missing simply
    // fails.
    for (const char* extension : {".inf", ".prt"})
    {
        const std::string from = presetPath(oldFolder, oldNumber, extension);
        const std::string to = presetPath(newFolder, newNumber, extension);
        if (!from.empty() && !to.empty())
            std::rename(from.c_str(), to.c_str());
    }
}

void CGestionPreset::MajNomPreset(int oldNumber, int newNumber, const std::string& folder)
{
    ChangeNumFichierPreset(oldNumber, newNumber, folder, folder);
}

void CGestionPreset::MiseAJourDisquePresets()
{
    int misses = 0;
    for (int n = 0; misses < kRenumberMisses; ++n)
    {
        if (ExisteInformationPreset(1, n, PathUser) != 0)
        {
            ++misses;
            continue;
        }
        // Never rename over a preset that already holds the new number.
        if (pathExists(presetPath(PathUser, n + kFirstUserNumber, ".inf")))
            continue;
        InfoPreset record{};
        if (LectureInformationPreset(n, &record, PathUser) != 0)
            continue;
        // The files are renamed first, then the information is rewritten under the new number; any
        // number from 1000 up resolves to the user folder.
        MajNomPreset(n, n + kFirstUserNumber, PathUser);
        record.NumeroPreset = n + kFirstUserNumber;
        EcritureInformationPreset(&record, record.NumeroPreset, 0);
    }
}

int CGestionPreset::EcriturePreset(int keepIdentifier, int, int)
{
    // Needs a current slot, a callback to write the body and a user folder; without any of them
    // nothing is stored.
    if (InfoZone == nullptr || Callback == nullptr || PathUser.empty())
        return 1;
    // The slot's texts may come from a host's chunk: one that an information file cannot carry (empty, or
    // with the file's separators) would be read back as other keys' text, so nothing is stored.
    for (const char* text :
         {InfoZone->NomPreset, InfoZone->NomBanque, InfoZone->NomAuteur, InfoZone->NomProjet,
          InfoZone->NomGenre, InfoZone->NomType, InfoZone->NomFeeling})
        if (!isStorableText(text))
            return 1;
    // The free number is found before anything is written, so the body and information file share
    // it.
    const int number = RechercheNumeroLibre();
    InfoPreset record = *InfoZone;
    record.NumeroPreset = number;
    record.Usine = 0;
    // Clearing the identifier makes EcritureInformationPreset draw a new one (it replaces any
    // value below 1).
    if (keepIdentifier == 0)
        record.Identificateur = 0;
    // The body goes first, so that no other instance ever lists an entry without its body.
    const std::string bodyPath = presetPath(PathUser, number, ".prt");
    ReplacingFile body(bodyPath);
    if (body.file() == nullptr)
        return 1;
    Callback->EcritureParametres(body.file());
    if (!body.commit())
        return 1;
    // If the information file fails, the body just written is removed, so no body is left without
    // an entry.
    if (EcritureInformationPreset(&record, number, 0) != 0)
    {
        std::remove(bodyPath.c_str());
        return 1;
    }
    // The slot takes the stored number, identifier and date, so the rescan that follows can match
    // it to the new entry.
    InfoZone->NumeroPreset = record.NumeroPreset;
    InfoZone->Usine = 0;
    InfoZone->Identificateur = record.Identificateur;
    setText(InfoZone->DateModification, textOf(record.DateModification).c_str());
    InitImageDisquePresets();
    return 0;
}

} // namespace velto
