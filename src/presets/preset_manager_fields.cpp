// CGestionPreset: the current texts, the field lists and their filters, and the edits of information
// texts across user presets.
#include "presets/preset_manager.h"
#include "params/text_field.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velto
{
namespace
{
// The field codes of the six selection arrays, in their parameter order.
constexpr int kSelectionCodes[6] = {0, 1, 6, 5, 4, 2};
// Field code of the preset's own name; it has no field list, so RetourneIndexListeChamp searches
// VecteurSelection for it instead.
constexpr int kCodeName = 9;
// Field code that RetourneIndexChampCourant answers with a preset's stored Favori mark rather than
// with a list position.
constexpr int kCodeFavourite = 10;
// A favori value that ChangeNomChamp stores as the preset's mark after its texts are written;
// other favori values are left alone on that path.
constexpr int kRejected = -2;
// Deletions build their file names in 256-byte buffers: a longer user folder deletes nothing.
constexpr std::size_t kDeletePathLimit = 200;

const char kEmptyText[] = "";

// The six codes that own a ListeChamp slot; 3, 7, 8 and the name code fall outside.
bool isListCode(int champ)
{
    return champ == 0 || champ == 1 || champ == 2 || champ == 4 || champ == 5 || champ == 6;
}

// Compares at most kInfoNameSize bytes, so two full fields without a terminator are still compared
// within their arrays.
bool sameText(const char* a, const char* b)
{
    return std::strncmp(a, b, kInfoNameSize) == 0;
}

/// The writable text of a field of a record; null for codes that name no text.
char* fieldText(InfoPreset& info, int champ)
{
    switch (champ)
    {
    case 0:
        return info.NomBanque;
    case 1:
        return info.NomAuteur;
    case 2:
        return info.NomProjet;
    case 4:
        return info.NomFeeling;
    case 5:
        return info.NomGenre;
    case 6:
        return info.NomType;
    case kCodeName:
        return info.NomPreset;
    default:
        return nullptr;
    }
}

// Casts away const only to share the switch above; the text comes back as const.
const char* fieldText(const InfoPreset& info, int champ)
{
    return fieldText(const_cast<InfoPreset&>(info), champ);
}
} // namespace

// A code with no current buffer (3, 7, 8, 10 and others) changes nothing.
void CGestionPreset::setCurrentText(int champ, const char* texte)
{
    if (char* current = RetourneNomChampCourant(champ))
        copyTextField(current, kInfoNameSize, texte);
}

// The texts of the loaded preset, under the same codes as fieldText; null for any other code.
char* CGestionPreset::RetourneNomChampCourant(int champ)
{
    switch (champ)
    {
    case 0:
        return NomBanqueCharge;
    case 1:
        return NomAuteurCharge;
    case 2:
        return NomProjetCharge;
    case 4:
        return NomFeelingCharge;
    case 5:
        return NomGenreCharge;
    case 6:
        return NomTypeCharge;
    case kCodeName:
        return NomPresetCharge;
    default:
        return nullptr;
    }
}

// The slots of ListeChamp are ordered differently from the field codes. For example, code 0 (bank)
// gives slot 1 and code 4 (feeling) gives slot 5.
ListeChampPreset* CGestionPreset::fieldListOf(int champ)
{
    // ListeChamp holds author, bank, project, genre, type, feeling.
    switch (champ)
    {
    case 0:
        return &ListeChamp[1];
    case 1:
        return &ListeChamp[0];
    case 2:
        return &ListeChamp[2];
    case 4:
        return &ListeChamp[5];
    case 5:
        return &ListeChamp[3];
    case 6:
        return &ListeChamp[4];
    default:
        return nullptr;
    }
}

void CGestionPreset::setListeChamp(int champ, int index)
{
    const ListeChampPreset* list = fieldListOf(champ);
    // A negative or past-the-end index leaves the current text as it was.
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->Elements.size()))
        return;
    setCurrentText(champ, list->Elements[static_cast<std::size_t>(index)].Texte);
}

void CGestionPreset::RetourneNomListeChamp(int champ, char* texte, int index)
{
    const ListeChampPreset* list = fieldListOf(champ);
    // An out-of-range index or a code without a list writes empty text, so the caller's buffer
    // must hold kInfoNameSize bytes.
    const bool inside = list != nullptr && index >= 0 && index < static_cast<int>(list->Elements.size());
    copyTextField(texte, kInfoNameSize,
                  inside ? list->Elements[static_cast<std::size_t>(index)].Texte : kEmptyText);
}

int CGestionPreset::RetourneNbrListeChamp(int champ)
{
    const ListeChampPreset* list = fieldListOf(champ);
    // Answers the list's Nbr count, not Elements.size(), so the two can differ.
    return list != nullptr ? list->Nbr : 0;
}

int CGestionPreset::RetourneIndexListeChamp(int champ, const char* texte, int identificateur)
{
    // A non-negative identifier wins over the text, so two presets with the same name are told
    // apart; the answer is a position in VecteurSelection, or -1.
    if (champ == kCodeName)
    {
        for (std::size_t i = 0; i < VecteurSelection.size(); ++i)
        {
            const InfoPreset& entry = VecteurSelection[i];
            const bool found = identificateur >= 0 ? entry.Identificateur == identificateur
                                                   : texte != nullptr && sameText(entry.NomPreset, texte);
            if (found)
                return static_cast<int>(i);
        }
        return -1;
    }
    const ListeChampPreset* list = fieldListOf(champ);
    if (list == nullptr)
        return 0; // Intended: a code without a list answers position 0, not -1.
    if (texte == nullptr)
        return -1;
    // The pointer difference recovers the slot number that fieldPosition takes: code 5 gives slot
    // 3.
    return fieldPosition(static_cast<int>(list - ListeChamp.data()), texte);
}

const char* CGestionPreset::RetourneNomChampPreset(int champ, int numero)
{
    // Codes without a text give null, while a valid code with an unknown number gives empty text.
    if (!isListCode(champ) && champ != kCodeName)
        return nullptr;
    const auto entry = MapPresets.find(numero);
    return entry != MapPresets.end() ? fieldText(entry->second, champ) : kEmptyText;
}

int CGestionPreset::RetourneIdentificateurParNum(int numero)
{
    const auto entry = MapPresets.find(numero);
    // An unknown number answers 0.
    return entry != MapPresets.end() ? entry->second.Identificateur : 0;
}

int CGestionPreset::RetourneIndexChampCourant(int champ, int numero)
{
    // The favourite code reads the stored mark: 0 for an unknown number and -1 for a negative one.
    if (champ == kCodeFavourite)
    {
        if (numero < 0)
            return -1;
        const auto entry = MapPresets.find(numero);
        return entry != MapPresets.end() ? entry->second.Favori : 0;
    }
    // A negative number stands for the loaded preset, so its current texts and current identifier
    // are looked up.
    if (numero < 0)
        return RetourneIndexListeChamp(champ, RetourneNomChampCourant(champ),
                                       champ == kCodeName ? RetourneIdentificateurCourant() : -1);
    return RetourneIndexListeChamp(champ, RetourneNomChampPreset(champ, numero),
                                   champ == kCodeName ? RetourneIdentificateurParNum(numero) : -1);
}

// Element 0 of each selection array set to nonzero lets every value through. Otherwise element
// position+1 says whether list entry position is chosen; for example {0,0,1} passes only entry 1.
// The skipped code is ignored, so a list is never narrowed by its own selection.
bool CGestionPreset::passesSelection(const InfoPreset& preset, const int* const arrays[6], int skipped)
{
    for (int k = 0; k < 6; ++k)
    {
        const int champ = kSelectionCodes[k];
        const int* selection = arrays[k];
        if (champ == skipped || selection == nullptr || selection[0] != 0)
            continue;
        const int position = RetourneIndexListeChamp(champ, fieldText(preset, champ), -1);
        // A value missing from the list is looked up at entry 0, which is clear here.
        if (position < 0 || selection[position + 1] == 0)
            return false;
    }
    return true;
}

int32_t* CGestionPreset::getListChampEnable(int champ, const int* banque, const int* auteur, const int* type,
                                            const int* genre, const int* feeling, const int* projet)
{
    ListeChampPreset* list = fieldListOf(champ);
    if (list == nullptr || list->Enable.empty())
        return nullptr;
    // This order matches kSelectionCodes {0,1,6,5,4,2}, which passesSelection walks in step.
    const int* const arrays[6] = {banque, auteur, type, genre, feeling, projet};
    // Every flag is cleared first. A flag becomes 1 only if some preset with that value also
    // passes the other five selections.
    std::fill(list->Enable.begin(), list->Enable.end(), 0);
    for (const InfoPreset& preset : VecteurPresets)
    {
        const int position = RetourneIndexListeChamp(champ, fieldText(preset, champ), -1);
        if (position >= 0 && position < static_cast<int>(list->Enable.size()) &&
            passesSelection(preset, arrays, champ))
            list->Enable[static_cast<std::size_t>(position)] = 1;
    }
    return list->Enable.data();
}

// A failed read is also reported as false, so callers skip that preset.
bool CGestionPreset::readUserRecord(int numero, InfoPreset* record)
{
    // Only user numbers live in the user folder; a factory number would be written back to the factory.
    return numero >= kFirstUserNumber && LectureInformationPreset(numero, record, PathUser) == 0;
}

bool CGestionPreset::markRemoved(int numero)
{
    // An overlong user folder or a factory number returns false before any file is touched.
    if (numero < kFirstUserNumber || PathUser.size() >= kDeletePathLimit)
        return false;
    // A preset whose marker could not be written keeps its body: it stays whole rather than half gone.
    if (!replaceFileWith(presetPath(PathUser, numero, ".inf"), "!removed#"))
        return false;
    // The change is noted once the marker exists; removing the body afterwards does not affect the
    // result.
    noteChange();
    std::remove(presetPath(PathUser, numero, ".prt").c_str());
    return true;
}

// A null bank makes this a mark-only edit: the entry's Favori is set, the change is noted and the
// favourites file is written, and no texts are read.
void CGestionPreset::ChangeNomChamp(const char* banque, const char* auteur, const char* type,
                                    const char* genre, const char* feeling, const char* projet,
                                    const char* nom, int favori, int numero)
{
    const auto entry = MapPresets.find(numero);
    if (banque == nullptr)
    {
        if (entry != MapPresets.end())
        {
            entry->second.Favori = favori;
            noteMarkChange(entry->second);
        }
        EcriturePresetFavori();
        return;
    }
    struct Edit
    {
        int champ;
        const char* text;
    };
    const Edit edits[] = {{0, banque},  {1, auteur}, {6, type},       {5, genre},
                          {4, feeling}, {2, projet}, {kCodeName, nom}};
    // Every text is checked before any is written, so one bad text leaves the disk, the store and
    // the current texts untouched. A null or empty text means "keep".
    for (const Edit& edit : edits)
        if (edit.text != nullptr && edit.text[0] != '\0' && !isStorableText(edit.text))
            return; // a text the file cannot carry changes nothing
    InfoPreset record{};
    // Needs both a stored entry and a readable user record; factory numbers stop here.
    if (entry == MapPresets.end() || !readUserRecord(numero, &record))
        return;
    for (const Edit& edit : edits)
    {
        if (edit.text == nullptr || edit.text[0] == '\0')
            continue;
        // The disk record, the stored entry and the current text are updated together, so all
        // three stay the same.
        copyTextField(fieldText(record, edit.champ), kInfoNameSize, edit.text);
        copyTextField(fieldText(entry->second, edit.champ), kInfoNameSize, edit.text);
        setCurrentText(edit.champ, edit.text);
    }
    EcritureInformationPreset(&record, -1, 0);
    if (favori == kRejected)
    {
        entry->second.Favori = kRejected;
        noteMarkChange(entry->second);
        EcriturePresetFavori();
    }
    // The sorted vectors are rebuilt because stored texts changed in place.
    InitVecteurPresetTries();
}

void CGestionPreset::RenameChamp(int champ, const int* banque, const int* auteur, const int* type,
                                 const int* genre, const int* feeling, const int* projet, const char* ancien,
                                 const char* nouveau, int numero)
{
    // The new name is checked before anything else, for both the name code and list codes.
    if (!isStorableText(nouveau))
        return;
    if (champ == kCodeName)
    {
        for (InfoPreset& entry : VecteurPresets)
        {
            if (entry.NumeroPreset != numero || entry.Usine != 0)
                continue;
            // A null old name matches whatever the preset is called now.
            const char* old = ancien != nullptr ? ancien : entry.NomPreset;
            InfoPreset record{};
            // The preset is skipped when its name is not the old one, when the name would not
            // change, or when its user record cannot be read.
            if (!sameText(old, entry.NomPreset) || sameText(old, nouveau) || !readUserRecord(numero, &record))
                continue;
            copyTextField(record.NomPreset, nouveau);
            EcritureInformationPreset(&record, -1, 0);
            copyTextField(entry.NomPreset, nouveau);
            const auto stored = MapPresets.find(numero);
            if (stored != MapPresets.end())
                copyTextField(stored->second.NomPreset, nouveau);
        }
        indexPresets(); // the store's names changed in place
        return;
    }
    if (!isListCode(champ) || ancien == nullptr || sameText(ancien, nouveau))
        return;
    // Matching numbers are collected first and written afterwards, so no record is written while
    // VecteurPresets is being walked.
    const int* const arrays[6] = {banque, auteur, type, genre, feeling, projet};
    std::vector<int> numbers;
    for (const InfoPreset& entry : VecteurPresets)
        if (entry.Usine == 0 && sameText(fieldText(entry, champ), ancien) &&
            passesSelection(entry, arrays, -1))
            numbers.push_back(entry.NumeroPreset);
    bool changed = false;
    for (int number : numbers)
    {
        InfoPreset record{};
        if (!readUserRecord(number, &record))
            continue; // gone from the disk since the last scan: nothing to rename
        copyTextField(fieldText(record, champ), kInfoNameSize, nouveau);
        // The write sits left of ||, so it runs for every number even after an earlier one
        // succeeded.
        changed = EcritureInformationPreset(&record, -1, 0) == 0 || changed;
    }
    if (!changed)
        return;
    // The library is rescanned only when at least one record was written.
    InitImageDisquePresets();
    if (InfoZone == nullptr)
        return;
    MiseAJourIndexCourant(InfoZone->NumeroPreset);
    // The loaded preset takes its record from disk so it shows the new text; if the read fails, it
    // keeps what it had.
    InfoPreset current = *InfoZone;
    if (readUserRecord(InfoZone->NumeroPreset, &current))
        *InfoZone = current;
}

void CGestionPreset::ChangeAllNomGroupe(int niveau, const char* texte)
{
    const bool groups = niveau == kLevelGroup;
    // The level picks both the run count and the sort key. The old text is the loaded preset's
    // value of that key; for example, with bank sorting and a loaded bank of "Pads", only user
    // presets whose bank is "Pads" get the new text.
    if ((groups ? NbrGroupe : NbrSousGroupeRecherche) <= 0 || InfoZone == nullptr || !isStorableText(texte))
        return;
    const int key = groups ? TriGroupe : TriSousGroupe;
    if (key == kSortNone)
        return;
    char old[kInfoNameSize];
    copyTextField(old, kInfoNameSize, infoFieldText(*InfoZone, key));
    std::vector<int> numbers;
    const int runs = groups ? NbrGroupe : NbrSousGroupeRecherche;
    for (int index = 0; index < runs; ++index)
    {
        // groupRun gives a start and a count inside VecteurPresets; {0,0} for a missing group adds
        // nothing.
        const auto [first, count] = groupRun(niveau, index);
        for (int k = first; k < first + count; ++k)
            if (VecteurPresets[static_cast<std::size_t>(k)].Usine == 0)
                numbers.push_back(VecteurPresets[static_cast<std::size_t>(k)].NumeroPreset);
    }
    bool written = false;
    for (int number : numbers)
    {
        InfoPreset record{};
        // Presets are checked against the text on disk, not the scanned copy, so one changed
        // elsewhere since the scan is not overwritten.
        if (!readUserRecord(number, &record) || !sameText(fieldText(record, key), old))
            continue;
        copyTextField(fieldText(record, key), kInfoNameSize, texte);
        written = EcritureInformationPreset(&record, -1, 0) == 0 || written;
    }
    if (!written)
        return;
    InitImageDisquePresets();
    MiseAJourIndexCourant(InfoZone->NumeroPreset);
}

void CGestionPreset::EffaceChamp(int champ, const int* banque, const int* auteur, const int* type,
                                 const int* genre, const int* feeling, const int* projet, const char* texte,
                                 int numero)
{
    // The name code deletes only the one preset, and only if its record reads as a user preset;
    // the current indices are left to the rescan.
    if (champ == kCodeName)
    {
        InfoPreset record{};
        if (readUserRecord(numero, &record) && record.Usine == 0)
            markRemoved(numero);
        EcriturePresetFavori();
        InitImageDisquePresets();
        return; // Intended: the current indices stay as the rescan leaves them.
    }
    // Every user preset holding this text and passing the selections is deleted. resetAndLoadFirst
    // then returns to the first group and loads its first preset.
    if (isListCode(champ) && texte != nullptr)
    {
        const int* const arrays[6] = {banque, auteur, type, genre, feeling, projet};
        std::vector<int> numbers;
        for (const InfoPreset& entry : VecteurPresets)
            if (entry.Usine == 0 && sameText(fieldText(entry, champ), texte) &&
                passesSelection(entry, arrays, -1))
                numbers.push_back(entry.NumeroPreset);
        for (int number : numbers)
            markRemoved(number);
    }
    EcriturePresetFavori();
    InitImageDisquePresets();
    resetAndLoadFirst();
}

} // namespace velto
