// Parameter keys — the text key of every stored value of a program, as preset bodies and the user
// default-program file name it, in both directions: key to field (AffecteParametre), index to key
// and value (GetNomParametre) and key to index (GetIndexVST). The three views differ in which keys
// each knows; the table below carries every key once with what each view does with it.
#pragma once

#include "params/param_context.h"
#include "params/program_record.h"

#include <cstddef>
#include <span>

namespace velto
{

inline constexpr int kParameterCount = 521;              // parameter indices 0 to 520
inline constexpr std::size_t kChaineParametreSize = 100; // text value buffer of GetNomParametre
inline constexpr std::size_t kParamKeyBufferSize = 64;   // room for the longest key with its terminator

enum class KeyStorage
{
    Layer,       // position = layer field, in the layer the caller gives
    Keyboard,    // position = keyboard entry, in the keyboard block the caller gives
    Global,      // position = global entry
    Header,      // the program's general on/off value
    VoicesOrder, // the voice-order text area of the keyboard block
    ChordText,   // the chord-sequence text area of the keyboard block
};

enum class KeyReadBack
{
    Yes,               // AffecteParametre stores the value
    No,                // written only; AffecteParametre does not know the key
    WhileGuiFollows,   // stored only while GuiFollowPreset is non-zero
    WhileLevelFollows, // stored only while OutputLevelFollowPreset is non-zero
    OlderFilter,       // older filter switch: above 0.5 sets the filter type to filterType
    BodyReader,        // the chord text, which the body reader stores itself
};

struct ParamKey
{
    const char* key;
    int index; // the parameter index that gives this key, -1 when none does (read-only keys)
    KeyStorage storage;
    int position;
    KeyReadBack readBack;
    int identifier;   // GetIndexVST's answer, -1 when it does not know the key (it then answers 0)
    float filterType; // OlderFilter keys only
};

/// Every key, in the order in which AffecteParametre compares them. [any]
std::span<const ParamKey> paramKeyTable() noexcept;

/// The entry of a key (exact, case-sensitive comparison); nullptr when the table has none. [any]
const ParamKey* findParamKey(const char* key) noexcept;

/// The entry whose key GetNomParametre gives for an index; nullptr for an index without a key. [any]
const ParamKey* paramKeyOfIndex(int index) noexcept;

/// The key text of an index (what the identifier request answers); nullptr when it has none. [any]
const char* keyOfIndex(int index) noexcept;

/// Stores value (a number) under key into program, held inside the field's range: layer keys into layer
/// `layer` (0 to 7), keyboard keys into keyboard block `layer` (0), global keys and the header regardless
/// of it. Returns 1 when the key was taken (older filter keys: examined), 0 for an unknown key, a key the
/// options gate off, or a layer/block number outside the record (then nothing is stored). [any]
int AffecteParametre(ParamProgramme_2_0* program, const char* key, float value, int layer,
                     const ParamContext& context) noexcept;
/// The same for a key already found in the table (findParamKey). [any]
int AffecteParametre(ParamProgramme_2_0* program, const ParamKey& entry, float value, int layer,
                     const ParamContext& context) noexcept;

/// For an index with a key: copies the key into key (keySize bytes with the terminator) and either
/// the stored float into value (returns 1) or, for the two text keys, the text into chaineParametre
/// (kChaineParametreSize bytes; returns 2, value untouched). Returns 0 and writes nothing for an index
/// without a key or outside 0 to 520, and for a layer (layer keys) or keyboard block (keyboard and
/// text keys) outside the record. [any]
int GetNomParametre(const ParamProgramme_2_0* program, char* key, std::size_t keySize, float* value,
                    int index, int layer, int keyboardBlock, char* chaineParametre) noexcept;

/// The parameter index of an identifier key; 0 for a key it does not know. [any]
int GetIndexVST(const char* key) noexcept;

} // namespace velto
