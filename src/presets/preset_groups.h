// Preset, Groupe1, Groupe2, ChampElement, ListeChampPreset — the two-level group tree over a library's sorted
// list and the lists of distinct field texts.
#pragma once

#include "params/info_preset.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velto
{

struct Preset
{
    char NomPreset[kInfoNameSize]{};
    int32_t NumeroPreset = 0;
    int32_t Index = 0; // place in the sorted list
};

struct Groupe1
{
    char NomSousGroupe[kInfoNameSize]{};
    int32_t NbrPreset = 0;
    std::map<int, Preset> Presets; // by position in the sub-group
};

struct Groupe2
{
    char NomGroupe[kInfoNameSize]{};
    int32_t NbrSousGroupe = 0;
    int32_t NbrPresetGroupe = 0;
    std::map<int, Groupe1> SousGroupes;
};

/// The text of an information field by sort key: 0 bank, 1 author, 2 project, 4 feeling, 5 genre, 6 type;
/// any other key (3 leaves a level out) stands for the single group "/".
inline const char* infoFieldText(const InfoPreset& info, int key)
{
    switch (key)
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
    default:
        return "/";
    }
}

struct ChampElement
{
    char Texte[kInfoNameSize]{};
};

struct ListeChampPreset
{
    std::vector<ChampElement> Elements;
    std::vector<int32_t> Enable; // one flag per element for the editor's field filter
    int32_t Nbr = 0;
};

} // namespace velto
