// CGestionPreset: ordering of the sorted list, the group tree, the field lists and the current position.
#include "presets/preset_manager.h"
#include "params/text_field.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace velto
{
namespace
{
constexpr const char* kAllText = "All";
constexpr const char* kNoneText = "-";

// Byte-wise comparison of fixed 64-byte texts (unsigned bytes, capitals before small letters).
bool textBefore(const char* a, const char* b)
{
    // Only the first 64 bytes count, so texts that agree that far compare equal.
    return std::strncmp(a, b, kInfoNameSize) < 0;
}
bool textEqual(const char* a, const char* b)
{
    return std::strncmp(a, b, kInfoNameSize) == 0;
}

template <std::size_t N> void copyField(char (&destination)[N], const char* text)
{
    copyTextField(destination, text);
}

void copyOut(char* destination, const char* text)
{
    copyTextField(destination, kInfoNameSize, text);
}

// Comparators by field.
struct TriBanque
{
    bool operator()(const InfoPreset& a, const InfoPreset& b) const
    {
        return textBefore(a.NomBanque, b.NomBanque);
    }
};
struct TriAuteur
{
    bool operator()(const InfoPreset& a, const InfoPreset& b) const
    {
        return textBefore(a.NomAuteur, b.NomAuteur);
    }
};
struct TriProjet
{
    bool operator()(const InfoPreset& a, const InfoPreset& b) const
    {
        return textBefore(a.NomProjet, b.NomProjet);
    }
};
struct TriFeeling
{
    bool operator()(const InfoPreset& a, const InfoPreset& b) const
    {
        return textBefore(a.NomFeeling, b.NomFeeling);
    }
};
struct TriGenre
{
    bool operator()(const InfoPreset& a, const InfoPreset& b) const
    {
        return textBefore(a.NomGenre, b.NomGenre);
    }
};
struct TriType
{
    bool operator()(const InfoPreset& a, const InfoPreset& b) const
    {
        return textBefore(a.NomType, b.NomType);
    }
};
// Gives the final order inside a sub-group, after the group and sub-group keys.
struct TriPreset
{
    bool operator()(const InfoPreset& a, const InfoPreset& b) const
    {
        return textBefore(a.NomPreset, b.NomPreset);
    }
};
// Orders the distinct texts of a field list so that fieldPosition can binary-search them.
struct TriElement
{
    bool operator()(const ChampElement& a, const ChampElement& b) const
    {
        return textBefore(a.Texte, b.Texte);
    }
};

using Iterator = std::vector<InfoPreset>::iterator;

/// End of the run of entries that share the field text of *first.
Iterator runEnd(Iterator first, Iterator last, int key)
{
    // Equal texts must already be adjacent, which holds because each range is sorted by the same
    // key before runEnd is called on it; kSortNone makes the whole range one run.
    if (key == kSortNone)
        return last;
    return std::find_if(first, last,
                        [&](const InfoPreset& p)
                        { return !textEqual(infoFieldText(p, key), infoFieldText(*first, key)); });
}

// The field lists in their fixed order: author, bank, project, genre, type, feeling.
constexpr int kFieldListKeys[6] = {1, 0, 2, 5, 6, 4};
} // namespace

// Key 3, kSortNone and any other value leave the range as it is. std::sort is not stable, so
// entries with equal key text may come out in any order, which the nested sorts then settle by
// sub-group and by name.
void CGestionPreset::sortRange(Iterator first, Iterator last, int key)
{
    switch (key)
    {
    case 0:
        std::sort(first, last, TriBanque{});
        break;
    case 1:
        std::sort(first, last, TriAuteur{});
        break;
    case 2:
        std::sort(first, last, TriProjet{});
        break;
    case 4:
        std::sort(first, last, TriFeeling{});
        break;
    case 5:
        std::sort(first, last, TriGenre{});
        break;
    case 6:
        std::sort(first, last, TriType{});
        break;
    default:
        break;
    }
}

void CGestionPreset::clearDisplayState()
{
    // Everything is set to -1, so MiseAJourIndexCourant and the count queries see an empty tree.
    NbrGroupe = NbrSousGroupeRecherche = SousGroupeCourant = GroupeCourant = PresetCourant = -1;
    MapGroupes.clear();
    if (InfoZone != nullptr)
    {
        InfoZone->NumeroPreset = -1;
        InfoZone->Usine = 0;
        InfoZone->Favori = 0;
        for (char* text : {InfoZone->NomPreset, InfoZone->NomBanque, InfoZone->NomAuteur, InfoZone->NomProjet,
                           InfoZone->NomGenre, InfoZone->NomType, InfoZone->NomFeeling})
            std::strcpy(text, kNoneText);
        copyField(InfoZone->DateCreation, kNoneText);
        copyField(InfoZone->DateModification, kNoneText);
        copyField(InfoZone->Commentaires, kNoneText);
    }
    // The lists keep their slots, but each one is emptied so no stale text remains selectable.
    for (ListeChampPreset& list : ListeChamp)
    {
        list.Elements.clear();
        list.Enable.clear();
        list.Nbr = 0;
    }
}

// Sorts in three levels: the whole list by group key, then each group run by sub-group key, then
// each sub-run by name. For example, with bank and type keys, [B/pad/x, A/bass/y, A/bass/b]
// becomes [A/bass/b, A/bass/y, B/pad/x]. The tree is built next, then the field lists, then the
// indices, because indexPresets reads MapGroupes and NbrGroupe.
void CGestionPreset::TriListePresets()
{
    if (VecteurPresets.empty())
    {
        clearDisplayState();
        // The store may still hold presets that were all filtered out, so the identifier and name
        // indices are rebuilt anyway.
        indexPresets();
        return;
    }
    sortRange(VecteurPresets.begin(), VecteurPresets.end(), TriGroupe);
    for (Iterator run = VecteurPresets.begin(); run != VecteurPresets.end();)
    {
        const Iterator runLast = runEnd(run, VecteurPresets.end(), TriGroupe);
        sortRange(run, runLast, TriSousGroupe);
        for (Iterator sub = run; sub != runLast;)
        {
            const Iterator subLast = runEnd(sub, runLast, TriSousGroupe);
            std::sort(sub, subLast, TriPreset{});
            sub = subLast;
        }
        run = runLast;
    }
    NbrGroupe = MiseAJourListeGroupe();
    rebuildFieldLists();
    indexPresets();
}

void CGestionPreset::indexPresets()
{
    identifiers_.clear();
    names_.clear();
    for (const auto& [number, record] : MapPresets)
    {
        identifiers_.emplace_back(record.Identificateur, number);
        names_.emplace_back(record.NomPreset, number);
    }
    // Pairs sort by identifier and then by number, so the first pair of an identifier carries its
    // lowest number.
    std::sort(identifiers_.begin(), identifiers_.end());
    // MapPresets is walked by ascending number and the sort is stable, so the last entry of a name
    // run has that name's highest number.
    std::stable_sort(names_.begin(), names_.end(),
                     [](const auto& a, const auto& b) { return textBefore(a.first, b.first); });
    // Each place of the tree in the order a walk of the tree meets them; the first of a number stays first.
    places_.clear();
    const int size = static_cast<int>(VecteurPresets.size());
    for (int g = 0; g < NbrGroupe; ++g)
    {
        const auto group = MapGroupes.find(g);
        // Groups are numbered 0 to NbrGroupe - 1 without holes by MiseAJourListeGroupe, so the
        // first missing number ends the walk.
        if (group == MapGroupes.end())
            break;
        for (const auto& [s, sub] : group->second.SousGroupes)
        {
            if (sub.Presets.empty())
                continue;
            // A sub-group's presets sit one after another in VecteurPresets, starting at the Index
            // of its first preset.
            const int start = sub.Presets.begin()->second.Index;
            for (int k = 0; k < sub.NbrPreset && start + k < size; ++k)
                places_.push_back({VecteurPresets[static_cast<std::size_t>(start + k)].NumeroPreset, g, s, k,
                                   start + k, group->second.NbrSousGroupe});
        }
    }
    std::stable_sort(places_.begin(), places_.end(),
                     [](const Place& a, const Place& b) { return a.numero < b.numero; });
}

void CGestionPreset::rebuildFieldLists()
{
    // Fills exactly six lists, so ListeChamp must have at least six slots.
    for (int list = 0; list < 6; ++list)
    {
        ListeChampPreset& field = ListeChamp[static_cast<std::size_t>(list)];
        field.Elements.clear();
        for (const InfoPreset& preset : VecteurPresets)
        {
            const char* text = infoFieldText(preset, kFieldListKeys[list]);
            // A linear check per entry keeps each text once. For example, banks [B, A, B] give the
            // list [A, B] with Nbr 2.
            const bool known = std::any_of(field.Elements.begin(), field.Elements.end(),
                                           [&](const ChampElement& e) { return textEqual(e.Texte, text); });
            if (!known)
            {
                ChampElement element;
                copyField(element.Texte, text);
                field.Elements.push_back(element);
            }
        }
        std::sort(field.Elements.begin(), field.Elements.end(), TriElement{});
        field.Nbr = static_cast<int32_t>(field.Elements.size());
        // Every enable flag starts at 0, one for each element.
        field.Enable.assign(field.Elements.size(), 0);
    }
}

int CGestionPreset::highestNumberNamed(const char* name) const noexcept
{
    const auto after =
        std::upper_bound(names_.begin(), names_.end(), name,
                         [](const char* n, const auto& entry) { return textBefore(n, entry.first); });
    return after != names_.begin() && textEqual(std::prev(after)->first, name) ? std::prev(after)->second
                                                                               : -1;
}

int CGestionPreset::fieldPosition(int which, const char* text) const noexcept
{
    // The lists are sorted and hold each text once (rebuildFieldLists).
    const std::vector<ChampElement>& elements = ListeChamp[static_cast<std::size_t>(which)].Elements;
    const auto at =
        std::lower_bound(elements.begin(), elements.end(), text,
                         [](const ChampElement& e, const char* t) { return textBefore(e.Texte, t); });
    // Answers the text's position in the sorted list, or -1 when the field list does not hold it.
    return at != elements.end() && textEqual(at->Texte, text) ? static_cast<int>(at - elements.begin()) : -1;
}

// Cuts the sorted list into runs by group key and numbers the groups 0, 1, … in list order. Each
// group takes its name from its first entry. It returns the group count, or -1 for an empty list.
int CGestionPreset::MiseAJourListeGroupe()
{
    MapGroupes.clear();
    if (VecteurPresets.empty())
        return -1;
    const int size = static_cast<int>(VecteurPresets.size());
    int groupCount = 0;
    for (int first = 0; first < size;)
    {
        const auto begin = VecteurPresets.begin() + first;
        const int end =
            static_cast<int>(runEnd(begin, VecteurPresets.end(), TriGroupe) - VecteurPresets.begin());
        Groupe2 group;
        copyField(group.NomGroupe, infoFieldText(*begin, TriGroupe));
        // startIndex equals first, so every Index stored below is an absolute position in
        // VecteurPresets.
        group.SousGroupes = MiseAJourListeSousGroupe(first, first, end);
        group.NbrSousGroupe = static_cast<int32_t>(group.SousGroupes.size());
        for (const auto& [index, sub] : group.SousGroupes)
            group.NbrPresetGroupe += sub.NbrPreset;
        MapGroupes[groupCount++] = std::move(group);
        first = end;
    }
    return groupCount;
}

std::map<int, Groupe1> CGestionPreset::MiseAJourListeSousGroupe(int startIndex, int first, int end)
{
    std::map<int, Groupe1> subGroups;
    int count = 0;
    for (int position = first; position < end;)
    {
        const auto begin = VecteurPresets.begin() + position;
        const int runLast = static_cast<int>(runEnd(begin, VecteurPresets.begin() + end, TriSousGroupe) -
                                             VecteurPresets.begin());
        Groupe1 sub;
        copyField(sub.NomSousGroupe, infoFieldText(*begin, TriSousGroupe));
        sub.NbrPreset = runLast - position;
        // startIndex + (position - first) turns a run's start into its absolute index; with the
        // call above it equals position.
        sub.Presets = MiseAJourListeSousGroupePreset(startIndex + (position - first), position, runLast);
        subGroups[count++] = std::move(sub);
        position = runLast;
    }
    return subGroups;
}

std::map<int, Preset> CGestionPreset::MiseAJourListeSousGroupePreset(int startIndex, int first, int end)
{
    std::map<int, Preset> presets;
    for (int k = 0; first + k < end; ++k)
    {
        const InfoPreset& info = VecteurPresets[static_cast<std::size_t>(first + k)];
        Preset preset;
        copyField(preset.NomPreset, info.NomPreset);
        preset.NumeroPreset = info.NumeroPreset;
        // Presets are keyed 0..n-1 within the sub-group, while Index points into the whole sorted
        // list.
        preset.Index = startIndex + k;
        presets[k] = preset;
    }
    return presets;
}

int CGestionPreset::ChangementTriGroupe(int level, int choice)
{
    // The editor's menu order: bank, author, project, type, style, feeling, all.
    static constexpr int kKeyOfChoice[7] = {0, 1, 2, 6, 5, 4, kSortNone};
    // Out-of-range choices change no key, but the list is still re-sorted and the position found
    // again; for example, choice 3 sets key 6, the type.
    if (choice >= 0 && choice < 7)
    {
        if (level == kLevelSubGroup)
            TriSousGroupe = kKeyOfChoice[choice];
        else
            TriGroupe = kKeyOfChoice[choice];
    }
    TriListePresets();
    // Returns 0 when the current number was found in the new tree, and 1 otherwise.
    return MiseAJourIndexCourant(InfoZone != nullptr ? InfoZone->NumeroPreset : -1);
}

int CGestionPreset::RetourneNombreGroupe(int level, int group)
{
    if (VecteurPresets.empty())
        return -1;
    if (level == kLevelGroup)
        return NbrGroupe;
    // A negative group asks about the current group.
    const auto found = MapGroupes.find(group < 0 ? GroupeCourant : group);
    return found != MapGroupes.end() ? found->second.NbrSousGroupe : 0;
}

int CGestionPreset::RetourneNombreSousGroupe(int level, int group)
{
    if (VecteurPresets.empty())
        return -1;
    // Only the group level answers; any other level gets 0.
    if (level != kLevelGroup)
        return 0;
    const auto found = MapGroupes.find(group);
    return found != MapGroupes.end() ? found->second.NbrSousGroupe : 0;
}

void CGestionPreset::RetourneNomGroupe(char* subGroupText, char* groupText, int subGroup, int group)
{
    // Written first so that every early return leaves both texts defined.
    copyOut(subGroupText, kNoneText);
    copyOut(groupText, kNoneText);
    const auto g = MapGroupes.find(group);
    if (VecteurPresets.empty() || g == MapGroupes.end())
        return;
    const auto s = g->second.SousGroupes.find(subGroup);
    if (s == g->second.SousGroupes.end() || s->second.Presets.empty())
        return;
    // The texts come from the sub-group's first preset, as all of its entries share both key
    // texts.
    const int index = s->second.Presets.begin()->second.Index;
    if (index < 0 || index >= static_cast<int>(VecteurPresets.size()))
        return;
    const InfoPreset& first = VecteurPresets[static_cast<std::size_t>(index)];
    copyOut(subGroupText, TriSousGroupe == kSortNone ? kAllText : infoFieldText(first, TriSousGroupe));
    copyOut(groupText, TriGroupe == kSortNone ? kAllText : infoFieldText(first, TriGroupe));
}

int CGestionPreset::MiseAJourIndexCourant(int numero)
{
    // The indices start at 0, so a number that is not found leaves position (0, 0, 0) while a tree
    // exists.
    SousGroupeCourant = GroupeCourant = PresetCourant = 0;
    if (numero < 0)
    {
        if (NbrGroupe < 0)
            SousGroupeCourant = GroupeCourant = PresetCourant = -1;
        return 1;
    }
    // places_ is sorted by number, so lower_bound finds the first place of that number, the one a
    // walk of the tree meets first.
    const auto place = std::lower_bound(places_.begin(), places_.end(), numero,
                                        [](const Place& p, int n) { return p.numero < n; });
    if (place == places_.end() || place->numero != numero ||
        place->index >= static_cast<int>(VecteurPresets.size()))
    {
        // A number the tree does not hold leaves the count of sub-groups of its last group, as a walk of the
        // whole tree leaves it.
        const auto last = MapGroupes.find(NbrGroupe - 1);
        if (last != MapGroupes.end())
            NbrSousGroupeRecherche = last->second.NbrSousGroupe;
        return 1;
    }
    GroupeCourant = place->groupe;
    SousGroupeCourant = place->sousGroupe;
    PresetCourant = place->preset;
    NbrSousGroupeRecherche = place->subGroups;
    // Only the sound fields and the number are copied from the entry; the record's names and
    // filters stay as they were.
    if (InfoZone != nullptr)
    {
        const InfoPreset& entry = VecteurPresets[static_cast<std::size_t>(place->index)];
        InfoZone->Usine = entry.Usine;
        InfoZone->NumeroPreset = entry.NumeroPreset;
        InfoZone->Pitch = entry.Pitch;
        InfoZone->FreqEch = entry.FreqEch;
        InfoZone->NbrSampleTotal = entry.NbrSampleTotal;
        InfoZone->Stereo = entry.Stereo;
    }
    return 0;
}

} // namespace velto
