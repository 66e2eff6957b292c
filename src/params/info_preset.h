// InfoPreset — the descriptive record of one preset (name, grouping texts, dates, marks, number,
// identifier). Plain data copied by value into the preset lists and twice into every program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velto
{

inline constexpr std::size_t kInfoNameSize = 64;     // every name text, terminator included
inline constexpr std::size_t kInfoDateSize = 16;     // both date texts, terminator included
inline constexpr std::size_t kInfoCommentSize = 752; // comment text, terminator included
inline constexpr std::size_t kInfoReservedSize = 128;

struct InfoPreset
{
    char NomPreset[kInfoNameSize];
    char NomBanque[kInfoNameSize];
    char NomAuteur[kInfoNameSize];
    char NomProjet[kInfoNameSize];
    char NomGenre[kInfoNameSize];
    char NomType[kInfoNameSize];
    char NomFeeling[kInfoNameSize];
    int32_t Favori;
    char DateCreation[kInfoDateSize];
    char DateModification[kInfoDateSize];
    char Commentaires[kInfoCommentSize];
    int32_t Usine;
    int32_t NumeroPreset;
    int32_t NbrSampleTotal;
    int32_t Stereo;
    int32_t FreqEch;
    float Pitch;
    int32_t Identificateur;
    int32_t FiltreFavori;
    int32_t FiltreRejet;
    int32_t FiltreUsine;
    uint8_t reserved[kInfoReservedSize];
};

// The record is stored inside the state chunk: its layout must never move.
static_assert(offsetof(InfoPreset, Favori) == 448);
static_assert(offsetof(InfoPreset, DateCreation) == 452);
static_assert(offsetof(InfoPreset, Commentaires) == 484);
static_assert(offsetof(InfoPreset, Usine) == 1236);
static_assert(offsetof(InfoPreset, Pitch) == 1256);
static_assert(offsetof(InfoPreset, Identificateur) == 1260);
static_assert(offsetof(InfoPreset, reserved) == 1276);
static_assert(sizeof(InfoPreset) == 1404);

} // namespace velto
