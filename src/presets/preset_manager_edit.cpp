// CGestionPreset: new, deleted and duplicated presets and banks.
#include "presets/preset_manager.h"
#include "params/text_field.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace velto
{
namespace
{
constexpr int kCopyBlock = 1024;
constexpr const char* kCopySuffix = " copy";

bool isCleanCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("_()[]+-,'. /&", c) != nullptr);
}

bool isOneOf(const char* text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (std::strncmp(text, word, kInfoNameSize) == 0)
            return true;
    return false;
}

/// A copy of a preset never files itself under a factory bank or project: those texts become "User" and
/// "Any".
void leaveFactoryTexts(InfoPreset& record)
{
    if (isOneOf(record.NomBanque,
                {" Factory", "Factory", "FactoryFM", "FactorySeq", "Fact.Seq", "FactoryLayer", "Fact.Layer",
                 "FactoryZT7", "FactoryDORN4", "FactoryDORN3"}))
        copyTextField(record.NomBanque, "User");
    if (isOneOf(record.NomProjet, {" Factory", "Factory"}))
        copyTextField(record.NomProjet, "Any");
}

/// Copies a whole preset body through a replacing write; false (and no target) when either side fails.
bool copyWhole(const std::string& from, const std::string& to)
{
    FilePtr source = openForReading(from, kBodyFileLimit);
    if (!source)
        return false;
    ReplacingFile target(to);
    if (target.file() == nullptr)
        return false;
    char block[kCopyBlock];
    std::size_t got = 0;
    do
    {
        got = std::fread(block, 1, sizeof block, source.get());
        if (got > 0 && std::fwrite(block, 1, got, target.file()) != got)
            return false;
    } while (got == sizeof block);
    return std::ferror(source.get()) == 0 && target.commit();
}
} // namespace

bool CGestionPreset::isStorableText(const char* text)
{
    if (text == nullptr)
        return false;
    const std::size_t length = strnlen(text, kInfoNameSize);
    if (length == 0 || length == kInfoNameSize)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!isCleanCharacter(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

void CGestionPreset::NouveauPreset(int garderIdentificateur)
{
    if (InfoZone == nullptr)
        return;
    // The new preset carries the current texts that the editor set; an empty one keeps the program's.
    InfoPreset named = *InfoZone;
    // A new preset is created the day it is saved, whatever the sound it was made from.
    copyTextField(named.DateCreation, todayStamp().c_str());
    for (int champ : {9, 0, 1, 2, 4, 5, 6})
    {
        const char* current = RetourneNomChampCourant(champ);
        char* target = champ == 9 ? named.NomPreset : const_cast<char*>(infoFieldText(named, champ));
        if (current[0] != '\0')
            copyTextField(target, kInfoNameSize, current);
        if (!isStorableText(target))
            return;
    }
    const InfoPreset before = *InfoZone;
    *InfoZone = named;
    if (EcriturePreset(garderIdentificateur, 1, 0) != 0)
        *InfoZone = before;
    MiseAJourIndexCourant(InfoZone->NumeroPreset);
}

void CGestionPreset::resetAndLoadFirst()
{
    GroupeCourant = SousGroupeCourant = PresetCourant = 0;
    if (InfoZone == nullptr)
        return;
    InfoZone->NumeroPreset = SelectionPreset(SousGroupeCourant, GroupeCourant, PresetCourant);
    LecturePreset(InfoZone->NumeroPreset, 0);
}

bool CGestionPreset::EffacePreset(int sousGroupe, int groupe, int preset)
{
    const InfoPreset* entry = entryAt(sousGroupe, groupe, preset);
    if (entry == nullptr || entry->Usine != 0)
        return false;
    if (!markRemoved(entry->NumeroPreset))
        return false;
    EcriturePresetFavori();
    InitImageDisquePresets();
    PresetCourant = 0;
    GroupeCourant = groupe < NbrGroupe ? groupe : 0;
    // The sub-groups counted are those of the group now current: a sub-group that went with the deleted
    // preset, or one its group does not have, gives way to the group's first, so that a preset is selected.
    SousGroupeCourant = sousGroupe < RetourneNombreGroupe(kLevelSubGroup, GroupeCourant) ? sousGroupe : 0;
    if (InfoZone == nullptr)
        return true;
    InfoZone->NumeroPreset = SelectionPreset(SousGroupeCourant, GroupeCourant, PresetCourant);
    LecturePreset(InfoZone->NumeroPreset, 0);
    return true;
}

std::pair<int, int> CGestionPreset::groupRun(int niveau, int index) const
{
    const auto group = MapGroupes.find(niveau == kLevelGroup ? index : GroupeCourant);
    if (group == MapGroupes.end())
        return {0, 0};
    const Groupe1* sub = nullptr;
    int count = 0;
    if (niveau == kLevelGroup)
    {
        const auto first = group->second.SousGroupes.find(0);
        sub = first != group->second.SousGroupes.end() ? &first->second : nullptr;
        count = group->second.NbrPresetGroupe;
    }
    else
    {
        const auto found = group->second.SousGroupes.find(index);
        sub = found != group->second.SousGroupes.end() ? &found->second : nullptr;
        count = sub != nullptr ? sub->NbrPreset : 0;
    }
    if (sub == nullptr || sub->Presets.empty())
        return {0, 0};
    const int start = sub->Presets.begin()->second.Index;
    const int size = static_cast<int>(VecteurPresets.size());
    if (start < 0 || start >= size || count < 0)
        return {0, 0};
    return {start, std::min(count, size - start)};
}

void CGestionPreset::EffaceBanque(int niveau, int index)
{
    const auto [first, count] = groupRun(niveau, index);
    std::vector<int> numbers;
    for (int k = first; k < first + count; ++k)
        if (VecteurPresets[static_cast<std::size_t>(k)].Usine == 0)
            numbers.push_back(VecteurPresets[static_cast<std::size_t>(k)].NumeroPreset);
    for (int number : numbers)
        markRemoved(number);
    EcriturePresetFavori();
    InitImageDisquePresets();
    resetAndLoadFirst();
}

int CGestionPreset::BanqueExiste(const char* nom)
{
    int used = 0;
    for (const InfoPreset& preset : VecteurPresets)
        if (nom != nullptr && std::strncmp(preset.NomBanque, nom, kInfoNameSize) == 0)
            used = 1;
    return used;
}

int CGestionPreset::DuplicatePreset(int numero)
{
    const int copy = RechercheNumeroLibre();
    const std::string& folder = folderOf(numero);
    InfoPreset record{};
    if (numero < 0 || LectureInformationPreset(numero, &record, folder) != 0)
        return -1;
    record.NumeroPreset = copy;
    record.Usine = 0;
    record.Favori = 0;
    // A name too long for the suffix gives way to it, so that the copy still reads as one.
    const std::size_t room = kInfoNameSize - 1 - std::strlen(kCopySuffix);
    record.NomPreset[std::min(strnlen(record.NomPreset, kInfoNameSize), room)] = '\0';
    std::strcat(record.NomPreset, kCopySuffix);
    leaveFactoryTexts(record);
    record.Identificateur = CreateIdent();
    // The body goes first: a copy is listed only once it is whole.
    const std::string body = presetPath(PathUser, copy, ".prt");
    if (!copyWhole(presetPath(folder, numero, ".prt"), body))
        return -1;
    if (EcritureInformationPreset(&record, -1, 0) != 0)
    {
        std::remove(body.c_str());
        return -1;
    }
    MapPresets.emplace(copy, record);
    NbrPresetTotal = static_cast<int>(MapPresets.size());
    InitVecteurPresetTries();
    return copy;
}

} // namespace velto
