// Programming codes — how the engine programming decodes stored values (normalised floats, menu numbers and
// counts) into the codes the engine's setters take: oscillator ranges, filter types, noise colours, play
// modes, arpeggiator settings, chorus types, measure choices and LFO choices. A stored value can be any
// float (a state chunk accepts any finite value, and the store does not limit values), so every number that
// indexes a table or becomes an int is bounded here first. No state, no allocation. [any]
#pragma once

#include <cstdint>

namespace velto
{

inline constexpr float kSwitchOnFrom = 0.5f; // a switch is on at 0.5 or more
inline constexpr int32_t kSourceMenuEntries = 24;
inline constexpr int32_t kDestinationMenuEntries = 60;
inline constexpr int32_t kMixerDestinations = 5;  // the chip filter alone, with the 12 dB filter (3), formant
inline constexpr int32_t kVoiceCountEntries = 16; // the voice-count menu stores the count minus one
inline constexpr int32_t kArpOctaveEntries = 3;   // the number-of-octaves menu
inline constexpr int32_t kLibrarySortEntries = 7; // grouping criteria of a preset menu

/// 1 at 0.5 or more, else 0 (a NaN is off).
int32_t switchOf(float v) noexcept;
/// (int) v held inside 0 .. count - 1; a NaN gives the first entry.
int32_t boundedEntry(float v, int32_t count) noexcept;

/// Oscillator range code: below 0.2 gives 10, below 0.4 9, below 0.6 8, below 0.8 7, otherwise 6.
int32_t oscillatorRangeCode(float v) noexcept;
/// Voice filter type: 10 (12 dB low-pass), 9 (24 dB low-pass), 13 (6 dB band-pass), 12 (12 dB band-pass) or
/// 11 (12 dB high-pass), by fifths of the value.
int32_t filterTypeCode(float v) noexcept;
/// Noise colour of a mixer bus: 5 (white) below 0.5, else 6 (pink).
int32_t noiseTypeCode(float pink) noexcept;

struct PlayMode
{
    int32_t type;   // engine play type 0 to 7
    int32_t legato; // 0 or 1
};
/// The play-mode menu (0 to 10, exact values) to the engine's play type and legato switch; any other value
/// gives type 0 without legato.
PlayMode playModeOf(float menu) noexcept;
/// Voices per note: 1 to 5 for a stored value of exactly 0 to 4, otherwise 6.
int32_t notesPerKeyOf(float stored) noexcept;
/// The number of voices from the stored count minus one, held to 1 .. 16 (a NaN gives 1).
int32_t voiceCountOf(float stored) noexcept;

/// Arpeggiator direction: up only 0, down only 1, both 2, neither 3.
int32_t arpDirectionOf(float up, float down) noexcept;
/// Octaves: 1 while the octave switch is off, else the number-of-octaves entry plus 2.
int32_t arpOctavesOf(float octaveSwitch, float octaves) noexcept;
/// Arpeggio type: 5 for a stored 0, 4 for a stored 1, 6 for anything else.
int32_t arpTypeOf(float stored) noexcept;

/// Chorus type: 3 below 1/3, 4 below 2/3, otherwise 5.
int32_t chorusTypeOf(float v) noexcept;
/// Units of the mask loop: 1 below 0.25, 2 below 0.5, 3 below 0.75, otherwise 4.
int32_t measureUnitsOf(float v) noexcept;
/// The source-menu entry of the LFO that an LFO route's choice names: 5, 6 or 7 by thirds.
int32_t lfoSourceEntryOf(float choice) noexcept;

} // namespace velto
