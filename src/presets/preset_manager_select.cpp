// CGestionPreset: selection, loading, the current preset and the texts shown for a position.
#include "presets/preset_manager.h"
#include "params/text_field.h"

#include "platform/system/number_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace velto
{
namespace
{
constexpr const char* kNoneText = "-";
constexpr const char* kAllText = "All";
constexpr const char* kDefaultProgramName = "default";
constexpr const char* kNotAProgramName = "NaP";
constexpr int kDefaultProgramIdentifier = 319735350;
// Length passed to checkName for the preset and bank names in RechercheNumeroEnCours.
constexpr int kNameCheckSize = 64;
// Option codes for RetourneUseFactory and ChangementUsine; any other option answers 0 there or
// changes nothing.
constexpr int kFactoryOption = 11;
constexpr int kFavouriteOption = 12;
constexpr int kRejectOption = 13;
constexpr int kRandomRange = 32768;

// The destination must hold kInfoNameSize bytes; every display buffer passed in here is declared
// with that size.
void copyOut(char* destination, const char* text)
{
    copyTextField(destination, kInfoNameSize, text);
}

// The limit comes from the array type, so a field of any declared size is filled without passing a
// length.
template <std::size_t N> void copyField(char (&destination)[N], const char* text)
{
    copyTextField(destination, text);
}

// Yields k/32768 for k from 0 to 32767, so the result lies in [0, 1) and never reaches 1; for
// example, k = 16384 gives 0.5.
float randomUnit()
{
    return static_cast<float>(std::rand() % kRandomRange) / static_cast<float>(kRandomRange);
}
} // namespace

// Walks group, sub-group and preset maps by position, then checks the stored Index against the
// sorted list. It returns a pointer into VecteurPresets, which holds only until that vector is
// re-sorted, refiltered or swapped by takeStore. Any negative index, missing level or empty list
// gives null.
const InfoPreset* CGestionPreset::entryAt(int sousGroupe, int groupe, int preset) const
{
    if (sousGroupe < 0 || groupe < 0 || preset < 0 || VecteurPresets.empty())
        return nullptr;
    const auto group = MapGroupes.find(groupe);
    if (group == MapGroupes.end())
        return nullptr;
    const auto sub = group->second.SousGroupes.find(sousGroupe);
    if (sub == group->second.SousGroupes.end())
        return nullptr;
    const auto entry = sub->second.Presets.find(preset);
    if (entry == sub->second.Presets.end())
        return nullptr;
    const int index = entry->second.Index;
    if (index < 0 || index >= static_cast<int>(VecteurPresets.size()))
        return nullptr;
    return &VecteurPresets[static_cast<std::size_t>(index)];
}

// Answers the file number at a tree position, or -1 for an empty library or a position the tree
// does not hold.
int CGestionPreset::SelectionPreset(int sousGroupe, int groupe, int preset)
{
    if (NbrPresetTotal == 0)
        return -1;
    const InfoPreset* entry = entryAt(sousGroupe, groupe, preset);
    return entry != nullptr ? entry->NumeroPreset : -1;
}

// Returns 0 when both the information and the parameter body were read, and 1 otherwise. A failed
// information read leaves InfoZone untouched. A failed body open comes after InfoZone and the
// loaded names were already updated.
int CGestionPreset::LecturePreset(int numero, int garderTextes)
{
    if (InfoZone == nullptr || Callback == nullptr)
        return 1;
    const std::string& folder = folderOf(numero);
    InfoPreset info = *InfoZone; // the zone record changes only when the information was read
    if (LectureInformationPreset(numero, &info, folder) != 0)
        return 1;
    *InfoZone = info;
    // With garderTextes 0 the loaded-name fields follow the new record; any other value keeps the
    // texts shown before.
    if (garderTextes == 0)
        MajNomChunk();
    FilePtr body = openForReading(presetPath(folder, numero, ".prt"), kBodyFileLimit);
    if (!body)
        return 1;
    // The callback reads the parameters from the open body file.
    Callback->LectureParametre(body.get());
    return 0;
}

// Yields 1 when the position holds no preset, and otherwise LecturePreset's result.
int CGestionPreset::loadAt(int sousGroupe, int groupe, int preset)
{
    const int numero = SelectionPreset(sousGroupe, groupe, preset);
    return numero < 0 ? 1 : LecturePreset(numero, 0);
}

int CGestionPreset::ChangePreset(int preset)
{
    // Checked first, so a position that does not exist leaves PresetCourant unchanged; a failed
    // file read after this point still moves it.
    if (SelectionPreset(SousGroupeCourant, GroupeCourant, preset) < 0)
        return 1;
    PresetCourant = preset;
    return loadAt(SousGroupeCourant, GroupeCourant, preset);
}

int CGestionPreset::ChangeGroupePreset(int sousGroupe, int groupe, int preset)
{
    // All three indices move together only after the position is known to exist.
    if (SelectionPreset(sousGroupe, groupe, preset) < 0)
        return 1;
    PresetCourant = preset;
    SousGroupeCourant = sousGroupe;
    GroupeCourant = groupe;
    return loadAt(sousGroupe, groupe, preset);
}

// Loads without touching the current indices, so the displayed position stays where it was.
int CGestionPreset::LoadGroupePreset(int sousGroupe, int groupe, int preset)
{
    return loadAt(sousGroupe, groupe, preset);
}

int CGestionPreset::LecturePresetMaj(int numero)
{
    const int result = LecturePreset(numero, 0);
    // Runs even when the read failed, so the current position follows numero either way.
    MiseAJourIndexCourant(numero);
    return result;
}

void CGestionPreset::InitImageDisqueRecherchePreset()
{
    // The order matters: the rescan rebuilds the store and indices, the search then matches the
    // current record to them (and may write it as a new preset), and only then can its tree
    // position be found.
    InitImageDisquePresets();
    RechercheNumeroEnCours(1);
    MiseAJourIndexCourant(InfoZone != nullptr ? InfoZone->NumeroPreset : -1);
}

void CGestionPreset::MajNomChunk()
{
    if (InfoZone == nullptr)
        return;
    // Only the seven name texts are kept; dates and comments are not mirrored here.
    copyField(NomPresetCharge, InfoZone->NomPreset);
    copyField(NomBanqueCharge, InfoZone->NomBanque);
    copyField(NomAuteurCharge, InfoZone->NomAuteur);
    copyField(NomTypeCharge, InfoZone->NomType);
    copyField(NomGenreCharge, InfoZone->NomGenre);
    copyField(NomProjetCharge, InfoZone->NomProjet);
    copyField(NomFeelingCharge, InfoZone->NomFeeling);
}

const char* CGestionPreset::loadedText(int which) const
{
    // This order (preset, bank, author, project, genre, type, feeling) is not the sort-key order:
    // which 0 is the preset name here, while key 0 in sortRange is the bank.
    const char* const texts[] = {NomPresetCharge, NomBanqueCharge, NomAuteurCharge, NomProjetCharge,
                                 NomGenreCharge,  NomTypeCharge,   NomFeelingCharge};
    return which >= 0 && which < 7 ? texts[which] : nullptr;
}

// Matches the current record to the store by identifier first, then by name, and finally, with
// creer set, by default name or by writing it. It returns 1 only when a match was found; writing a
// new preset still returns 0. An invalid name or the NaP name returns 0 with nothing changed.
int CGestionPreset::RechercheNumeroEnCours(int creer)
{
    if (InfoZone == nullptr || !checkName(InfoZone->NomPreset, kNameCheckSize) ||
        !checkName(InfoZone->NomBanque, kNameCheckSize) ||
        std::strcmp(InfoZone->NomPreset, kNotAProgramName) == 0)
        return 0;
    bool matched = false;
    if (InfoZone->Identificateur > 0)
    {
        // With copier 1 the store's names are copied into InfoZone, so the record takes the stored
        // texts before they are mirrored.
        const int numero = ExistePresetIdentificateur(InfoZone->Identificateur, 1);
        if (numero >= 0)
        {
            InfoZone->NumeroPreset = numero;
            MajNomChunk();
            matched = true;
        }
    }
    // A name match takes both the number and the identifier of the stored entry, but not its
    // names.
    if (!matched && NbrPresetTotal > 0)
    {
        // Intended: the highest number of that name wins.
        const auto named = MapPresets.find(highestNumberNamed(InfoZone->NomPreset));
        if (named != MapPresets.end())
        {
            matched = true;
            InfoZone->NumeroPreset = named->second.NumeroPreset;
            InfoZone->Identificateur = named->second.Identificateur;
        }
    }
    if (creer != 0 && !matched)
    {
        // The default program needs no file: it takes number 0 and a fixed identifier without
        // writing anything.
        if (std::strcmp(InfoZone->NomPreset, kDefaultProgramName) == 0)
        {
            InfoZone->NumeroPreset = 0;
            InfoZone->Identificateur = kDefaultProgramIdentifier;
            matched = true;
        }
        else
        {
            // The first argument is 1 only when the record already carries an identifier.
            EcriturePreset(InfoZone->Identificateur > 0 ? 1 : 0, 1, 0);
        }
    }
    return matched ? 1 : 0;
}

int CGestionPreset::MajAPartirNom(int creer)
{
    const int matched = RechercheNumeroEnCours(creer);
    // The position is updated even when nothing matched; a record whose number is -1 then gets the
    // cleared or zero indices.
    MiseAJourIndexCourant(InfoZone != nullptr ? InfoZone->NumeroPreset : -1);
    return matched;
}

// An unsorted level counts as one run holding everything. For example, with no group sort the
// group level answers the whole list size, and with no sub-group sort any sub-group answers its
// group's total. A missing group answers 0, and an empty list answers -1.
int CGestionPreset::RetourneNombrePreset(int niveau, int sousGroupe, int groupe)
{
    if (VecteurPresets.empty())
        return -1;
    const auto group = MapGroupes.find(groupe);
    if (niveau == kLevelGroup)
    {
        if (TriGroupe == kSortNone)
            return static_cast<int>(VecteurPresets.size());
        return group != MapGroupes.end() ? group->second.NbrPresetGroupe : 0;
    }
    if (group == MapGroupes.end())
        return 0;
    if (TriSousGroupe == kSortNone)
        return group->second.NbrPresetGroupe;
    const auto sub = group->second.SousGroupes.find(sousGroupe);
    return sub != group->second.SousGroupes.end() ? sub->second.NbrPreset : 0;
}

int CGestionPreset::RetourneNombrePresetCourant()
{
    return RetourneNombrePreset(kLevelSubGroup, SousGroupeCourant, GroupeCourant);
}

int CGestionPreset::RetourneUseFactory(int option) const
{
    // Without a record the factory presets count as shown and the other filters as off.
    if (InfoZone == nullptr)
        return option == kFactoryOption ? 1 : 0;
    switch (option)
    {
    case kFactoryOption:
        // FiltreUsine is stored inverted: 0 means factory presets are shown, so this answers 1 for
        // shown.
        return InfoZone->FiltreUsine == 0 ? 1 : 0;
    case kFavouriteOption:
        return InfoZone->FiltreFavori;
    case kRejectOption:
        return InfoZone->FiltreRejet;
    default:
        return 0;
    }
}

void CGestionPreset::ChangementUsine(int option)
{
    if (InfoZone == nullptr)
        return;
    if (option == kFactoryOption)
    {
        // UseFactory and FiltreUsine are kept opposite, matching what RetourneUseFactory reads
        // back.
        UseFactory = UseFactory != 0 ? 0 : 1;
        InfoZone->FiltreUsine = UseFactory != 0 ? 0 : 1;
        // The list is rebuilt under the new filter before any position is read from it.
        InitVecteurPresetTries();
        // When factory presets are hidden while a factory preset is current, the first position
        // (0, 0, 0) is loaded instead, if it exists.
        if (UseFactory == 0 && InfoZone->Usine != 0)
        {
            SousGroupeCourant = GroupeCourant = PresetCourant = 0;
            const int numero = SelectionPreset(0, 0, 0);
            if (numero >= 0)
                LecturePreset(numero, 0);
        }
        MiseAJourIndexCourant(InfoZone->NumeroPreset);
    }
    else if (option == kFavouriteOption)
    {
        // The favourite and reject flags only toggle here; the list is not rebuilt for them in
        // this method.
        InfoZone->FiltreFavori = InfoZone->FiltreFavori != 0 ? 0 : 1;
    }
    else if (option == kRejectOption)
    {
        InfoZone->FiltreRejet = InfoZone->FiltreRejet != 0 ? 0 : 1;
    }
}

template <typename Field>
void CGestionPreset::copyEntryText(char* dst, int sousGroupe, int groupe, int preset, Field field)
{
    const InfoPreset* entry = entryAt(sousGroupe, groupe, preset);
    // The field callback must return a text pointer; an empty position shows "-".
    copyOut(dst, entry != nullptr ? field(*entry) : kNoneText);
}

void CGestionPreset::RetourneNomBanque(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.NomBanque; });
}
void CGestionPreset::RetourneNomAuteur(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.NomAuteur; });
}
void CGestionPreset::RetourneNomProjet(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.NomProjet; });
}
void CGestionPreset::RetourneNomGenre(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.NomGenre; });
}
void CGestionPreset::RetourneNomType(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.NomType; });
}
void CGestionPreset::RetourneNomFeeling(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.NomFeeling; });
}
void CGestionPreset::RetourneDateCreation(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.DateCreation; });
}
void CGestionPreset::RetourneDateModification(char* dst, int s, int g, int p)
{
    copyEntryText(dst, s, g, p, [](const InfoPreset& e) { return e.DateModification; });
}

void CGestionPreset::RetourneNomFichier(char* dst, int s, int g, int p)
{
    const InfoPreset* entry = entryAt(s, g, p);
    if (entry == nullptr)
        copyOut(dst, kNoneText);
    else
        platform::formatC(dst, kInfoNameSize, "p%.4d:%d", entry->NumeroPreset, entry->Identificateur);
}

int CGestionPreset::RetourneIdentificateur(int s, int g, int p)
{
    const InfoPreset* entry = entryAt(s, g, p);
    return entry != nullptr ? entry->Identificateur : -1;
}

void CGestionPreset::RetourneNomPreset(char* texteSousGroupe, char* texteGroupe, char* nom, int s, int g,
                                       int p)
{
    const InfoPreset* entry = entryAt(s, g, p);
    if (entry == nullptr)
    {
        copyOut(texteSousGroupe, kNoneText);
        copyOut(texteGroupe, kNoneText);
        copyOut(nom, kNoneText);
        return;
    }
    // Each group text is the entry's own field for that sort key, or "All" when the level is
    // unsorted.
    copyOut(texteGroupe, TriGroupe == kSortNone ? kAllText : infoFieldText(*entry, TriGroupe));
    copyOut(texteSousGroupe, TriSousGroupe == kSortNone ? kAllText : infoFieldText(*entry, TriSousGroupe));
    copyOut(nom, entry->NomPreset);
}

void CGestionPreset::RetourneDateCreationCourant(char* dst)
{
    RetourneDateCreation(dst, SousGroupeCourant, GroupeCourant, PresetCourant);
}

void CGestionPreset::RetourneDateModificationCourant(char* dst)
{
    RetourneDateModification(dst, SousGroupeCourant, GroupeCourant, PresetCourant);
}

void CGestionPreset::RetourneNomFichierCourant(char* dst)
{
    RetourneNomFichier(dst, SousGroupeCourant, GroupeCourant, PresetCourant);
}

int CGestionPreset::RetourneIdentificateurCourant()
{
    return RetourneIdentificateur(SousGroupeCourant, GroupeCourant, PresetCourant);
}

void CGestionPreset::RetourneNomPresetCourant(char* nom, std::size_t size)
{
    // A zero size returns before anything is written, so nom keeps its contents.
    if (size == 0)
        return;
    char sub[kInfoNameSize];
    char group[kInfoNameSize];
    char name[kInfoNameSize];
    RetourneNomPreset(sub, group, name, SousGroupeCourant, GroupeCourant, PresetCourant);
    copyTextField(nom, size, name);
}

void CGestionPreset::RetourneNomCourant(char* dst, int champ)
{
    // Out-of-range or kSortNone field codes return without writing, leaving dst as it was.
    if (champ < 0 || champ > 6 || champ == kSortNone)
        return;
    const InfoPreset* entry = currentEntry();
    // Uses the same key numbering as infoFieldText and sortRange.
    copyOut(dst, entry != nullptr ? infoFieldText(*entry, champ) : kNoneText);
}

void CGestionPreset::RetourneNomGroupeCourant(char* dst, int niveau)
{
    char sub[kInfoNameSize];
    char group[kInfoNameSize];
    char name[kInfoNameSize];
    RetourneNomPreset(sub, group, name, SousGroupeCourant, GroupeCourant, PresetCourant);
    // Intended: level 7 answers the group-key text and level 8 the sub-group-key text, as displayed.
    copyOut(dst, niveau == kLevelSubGroup ? group : sub);
}

int CGestionPreset::ExistePresetIdentificateur(int ident, int copier)
{
    if (NbrPresetTotal < 1)
        return -1;
    // The lowest number of that identifier, as a walk of the store by number meets it first.
    const auto found = std::lower_bound(identifiers_.begin(), identifiers_.end(),
                                        std::pair{ident, std::numeric_limits<int>::min()});
    // This relies on identifiers_ having been rebuilt from the same MapPresets by indexPresets.
    const auto entry = found != identifiers_.end() && found->first == ident ? MapPresets.find(found->second)
                                                                            : MapPresets.end();
    if (entry == MapPresets.end())
        return -1;
    const InfoPreset& info = entry->second;
    // Only the names are copied; the record's number and identifier are left to the caller.
    if (copier != 0 && InfoZone != nullptr)
    {
        copyField(InfoZone->NomPreset, info.NomPreset);
        copyField(InfoZone->NomBanque, info.NomBanque);
        copyField(InfoZone->NomAuteur, info.NomAuteur);
        copyField(InfoZone->NomProjet, info.NomProjet);
        copyField(InfoZone->NomGenre, info.NomGenre);
        copyField(InfoZone->NomType, info.NomType);
        copyField(InfoZone->NomFeeling, info.NomFeeling);
    }
    return info.NumeroPreset;
}

int CGestionPreset::ExistePresetIdentificateurIfNotUsine(int ident)
{
    // Walks the store by ascending number, so the lowest non-factory number with that identifier
    // is returned.
    for (const auto& [number, info] : MapPresets)
        if (info.Identificateur == ident && info.Usine == 0)
            return info.NumeroPreset;
    return -1;
}

void CGestionPreset::PresetCurrentToFactory(int rescanner, int numero)
{
    // Runs only on a current user preset; a factory preset or a missing record returns at once.
    if (InfoZone == nullptr || InfoZone->Usine != 0)
        return;
    copyField(InfoZone->NomBanque, "Factory");
    copyField(InfoZone->NomProjet, "Factory");
    // A negative numero asks for the next free factory number; AllPresetToFactory passes its own
    // counter instead.
    const int newNumber = numero < 0 ? RechercheNumeroFactoryLibre() : numero;
    const int oldNumber = InfoZone->NumeroPreset;
    InfoZone->NumeroPreset = newNumber;
    InfoZone->Usine = 1;
    // The files move first and the new information is written over the moved one, so the factory
    // entry carries the factory record (written the other way round, the old record would win).
    ChangeNumFichierPreset(oldNumber, newNumber, PathUser, PathFactory);
    EcritureInformationPreset(InfoZone, newNumber, 0);
    const std::string oldInformation = presetPath(PathUser, oldNumber, ".inf");
    // The old user information file is overwritten with a marker text rather than left holding the
    // old record.
    if (!oldInformation.empty())
        replaceFileWith(oldInformation, "!removed#");
    // Passing 0 lets a batch move many presets and rescan only once at the end.
    if (rescanner != 0)
        InitImageDisqueRecherchePreset();
}

void CGestionPreset::PresetCurrentToFactory()
{
    PresetCurrentToFactory(1, -1);
}

void CGestionPreset::AllPresetToFactory()
{
    int freeNumber = RechercheNumeroFactoryLibre();
    const std::vector<InfoPreset> list = VecteurPresets; // loads below rebuild nothing, but keep a copy
    for (const InfoPreset& info : list)
    {
        // Only user numbers are moved; each one is loaded first because PresetCurrentToFactory
        // works on the current record.
        if (info.NumeroPreset < kFirstUserNumber)
            continue;
        LecturePreset(info.NumeroPreset, 0);
        if (RetourneUsineCourant() == 0)
            PresetCurrentToFactory(0, freeNumber++);
    }
    InitImageDisqueRecherchePreset();
}

// Returns a preset number without loading it, or -1 when the store is empty.
int CGestionPreset::LoadPatchRandom()
{
    if (MapPresets.empty())
        return -1;
    const float u = randomUnit();
    // For example, with 10 presets and u = 0.5, n = int(9 × 0.5) = 4, so position 3 takes the
    // fourth entry by number.
    const int n = static_cast<int>(static_cast<float>(NbrPresetTotal - 1) * u);
    // Intended: the entry before position n is taken, so the last two are never chosen.
    const int position = n <= 1 ? 0 : n - 1;
    auto entry = MapPresets.begin();
    for (int k = 0; k < position && std::next(entry) != MapPresets.end(); ++k)
        ++entry;
    return entry->second.NumeroPreset;
}

// Picks a number from group 0 of the current tree, preferring the sub-group whose name equals the
// record's type (sub-group 0 when none matches). It returns -1 when that group is missing or
// empty, and it does not load anything.
int CGestionPreset::LoadPatchSmart()
{
    const auto group = MapGroupes.find(0);
    if (group == MapGroupes.end() || group->second.NbrSousGroupe == 0)
        return -1;
    const std::map<int, Groupe1>& subs = group->second.SousGroupes;
    const int k = group->second.NbrSousGroupe;
    int current = 0;
    for (const auto& [s, sub] : subs)
        if (InfoZone != nullptr && std::strncmp(sub.NomSousGroupe, InfoZone->NomType, kInfoNameSize) == 0)
        {
            current = s;
            break;
        }
    const float u = randomUnit();
    auto pickIn = [&](int s) { return static_cast<int>(static_cast<float>(subs.at(s).NbrPreset - 1) * u); };
    const float v = randomUnit();
    const int count = subs.at(current).NbrPreset;
    // The chance of staying grows with the sub-group's size. For example, a sub-group of 25 stays
    // when v ≤ 0.85, one of 12 stays when v ≤ 0.5, and one of 10 or fewer stays only when v > 0.9.
    const bool stay = (count > 20 && v <= 0.85f) || (count >= 16 && count <= 20 && v <= 0.6f) ||
                      (count >= 11 && count <= 15 && v <= 0.5f) || (count <= 10 && v > 0.9f);
    int chosen = current;
    if (!stay)
    {
        const float w = randomUnit();
        // A draw that lands on the current sub-group steps to the next one, wrapping to 0;
        // anything outside 0..k-1 falls back to 0.
        chosen = static_cast<int>(static_cast<float>(k - 2) * w);
        if (chosen == current)
            chosen = current + 1 >= k ? 0 : current + 1;
        if (chosen < 0 || chosen >= k)
            chosen = 0;
    }
    const Groupe1& sub = subs.at(chosen);
    // The same u picks the preset in whichever sub-group was chosen, scaled by that sub-group's
    // count minus one.
    const auto preset = sub.Presets.find(pickIn(chosen));
    return preset != sub.Presets.end() ? preset->second.NumeroPreset : -1;
}

} // namespace velto
