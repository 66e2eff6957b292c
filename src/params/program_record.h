// ParamProgramme_2_0 and ZoneChunk_2_0 — one program of the instrument (eight layers, the keyboard and
// arpeggiator block, the global area with the sequencer step arrays, the two information records and
// state words) and the state zone that holds programs A and B with the options.
// Positions inside a program are counted in floats from its start; the layout is part of every stored
// state, so each offset is pinned by a static_assert.
#pragma once

#include "params/info_preset.h"

#include <cstddef>
#include <cstdint>

namespace velto
{

inline constexpr int kLayerCount = 8;         // layer i programs voices i and i + 8
inline constexpr int kLayerFieldCount = 216;  // floats per layer
inline constexpr int kLayerUsedFields = 184;  // fields 184 to 215 are spare
inline constexpr int kKeyboardBlockCount = 1; // the program declares one keyboard block
inline constexpr int kKeyboardEntryCount = 40;
inline constexpr int kGlobalEntryCount = 187;
inline constexpr int kParameterAreaFloats = 1956; // header, layers, keyboard block, global area
inline constexpr int kFirstLayerFloat = 1;
inline constexpr int kFirstKeyboardFloat = 1729;
inline constexpr int kFirstGlobalFloat = 1769;
inline constexpr std::size_t kProgramNameSize = 32;

// Text areas inside the keyboard block (entries, and bytes with the terminator).
inline constexpr int kVoicesOrderEntry = 3; // entries 3 to 18
inline constexpr std::size_t kVoicesOrderSize = 64;
inline constexpr int kChordSequenceEntry = 30; // entries 30 to 37
inline constexpr std::size_t kChordSequenceSize = 32;

// Keyboard entries that carry numbers.
inline constexpr int kKeyboardModeJeux = 0;
inline constexpr int kKeyboardNbrUnisson = 1;
inline constexpr int kKeyboardNbrVoicePolyphony = 2;
inline constexpr int kKeyboardArpOn = 19; // 19 to 29: the arpeggiator's settings
inline constexpr int kKeyboardArpUp = 20;
inline constexpr int kKeyboardArpDown = 21;
inline constexpr int kKeyboardArpOctaveSwitch = 22;
inline constexpr int kKeyboardArpPoly = 23;
inline constexpr int kKeyboardArpRate = 24;
inline constexpr int kKeyboardArpSync = 25;
inline constexpr int kKeyboardArpSwing = 26;
inline constexpr int kKeyboardArpGate = 27;
inline constexpr int kKeyboardArpType = 28;
inline constexpr int kKeyboardArpNbOctaves = 29;
inline constexpr int kKeyboardKeybHold = 38;
inline constexpr int kKeyboardPitchBendRange = 39;

// Global entries that code addresses by name.
inline constexpr int kGlobalSelectVoice = 0;
inline constexpr int kGlobalVolumeGeneral = 1;
inline constexpr int kGlobalTune = 2;
inline constexpr int kGlobalDetune = 3;
inline constexpr int kGlobalStickVertical = 6;
inline constexpr int kGlobalStickHMoins = 7; // stored as 1 minus the parameter value
inline constexpr int kGlobalStickHPlus = 8;
inline constexpr int kGlobalSelectLfo = 12;
inline constexpr int kGlobalSelectChoixSettings = 13;
inline constexpr int kGlobalSelectKeybSeqInf = 14;
inline constexpr int kGlobalSequencerSpare = 18; // spare entry just before the step arrays
inline constexpr int kLocatorCount = 16;
inline constexpr int kGlobalLocatorOn = 19; // five step arrays of 16 entries follow each other
inline constexpr int kGlobalLocatorOff = 35;
inline constexpr int kGlobalLocatorActif = 51;
inline constexpr int kGlobalLocatorLevel1 = 67;
inline constexpr int kGlobalLocatorLevel2 = 83;
inline constexpr int kGlobalStepArraysEnd = 99; // one past the last step entry
inline constexpr int kGlobalMaskToggle = 103;
inline constexpr int kGlobalStartMode = 104;
inline constexpr int kGlobalMeasureChoice = 105;
inline constexpr int kGlobalMaskSync = 107;
inline constexpr int kGlobalAttackRelease = 108; // attack 1, release 1, attack 2, release 2
inline constexpr int kGlobalMaskRate = 112;
inline constexpr int kGlobalMaskTrigEnvelope = 113; // envelopes 1 and 2
inline constexpr int kGlobalChorusSpeed = 115;
inline constexpr int kGlobalChorusType = 116;
inline constexpr int kGlobalChorusAmount = 118;
inline constexpr int kGlobalChorusSpare = 119;
inline constexpr int kGlobalChorusDryWet = 120;
inline constexpr int kGlobalChorusStereo = 121;
inline constexpr int kGlobalChorusOn = 122;
inline constexpr int kGlobalDelayTimeLeft = 123;     // then the right time
inline constexpr int kGlobalDelayFeedbackLeft = 125; // then the right feedback
inline constexpr int kGlobalDelayDamp = 127;
inline constexpr int kGlobalDelayCrossLeft = 128; // then the right cross feedback
inline constexpr int kGlobalDelayDryWet = 130;
inline constexpr int kGlobalDelaySync = 131;
inline constexpr int kGlobalDelayOn = 132;
inline constexpr int kGlobalPhaserOn = 133;
inline constexpr int kGlobalPhaserSpeed = 134;
inline constexpr int kGlobalPhaserAmount = 135;
inline constexpr int kGlobalPhaserOffset = 136;
inline constexpr int kGlobalPhaserResonance = 137;
inline constexpr int kGlobalPhaserSweep = 138;
inline constexpr int kGlobalPhaserDryWet = 139;
inline constexpr int kGlobalPhaserSpare = 140;
inline constexpr int kGlobalEqOn = 141;
inline constexpr int kGlobalEqBandOn = 142; // bands 1 and 2
inline constexpr int kGlobalEqBand = 144;   // frequency, resonance, gain of band 1, then of band 2
inline constexpr int kGlobalEqBandFields = 3;
inline constexpr int kGlobalGridZoom = 150;         // parameter 341
inline constexpr int kGlobalGridPosition = 151;     // parameter 342
inline constexpr int kGlobalLocatorSelection = 152; // parameters 343 to 345
inline constexpr int kGlobalSpareTail = 155;        // entries 155 to 186 are spare

// Layer fields that code reads by number.
enum LayerField : int
{
    // The first oscillator's fields; the second's lie kLayerOscillatorStride further on.
    kLayerOscRange = 0,
    kLayerOscCoarse = 1,
    kLayerOscTriangle = 2, // then saw, square, pulse
    kLayerOscKeyboard = 8,
    kLayerOscCrossPwm = 9,
    kLayerOscRing = 10,
    kLayerOscWidth = 11,
    kLayerOscToFilter = 12, // the level into the voice filter, then into the second bus
    kLayerOscillatorStride = 14,
    kLayerOscSync = 28, // the second oscillator's only

    // The voice filter, the 12 dB and formant filters.
    kLayerCutoff = 29,
    kLayerResonance = 30,
    kLayerKeyAmount = 31,
    kLayerEnvAmount = 32,
    kLayerFilterType = 33,
    kLayerOverdrive = 35,
    kLayerDrive = 36,
    kLayerSecondFreq = 37, // 12 dB filter frequency or vowel
    kLayerSecondRes = 38,  // 12 dB filter resonance or articulation
    kLayerEnv2ToFilter2 = 51,

    // The layer's place among the voices.
    kLayerBalance = 66,
    kLayerLevel = 67,
    kLayerModulationSpread = 68,
    kLayerStereoSpread = 69,
    kLayerTuneSpread = 70,
    kLayerDrift = 71,
    kLayerPanMode = 72,

    kLayerGlideOsc0 = 73, // glide on oscillator 1, oscillator 2, the filter
    kLayerGlideOsc1 = 74,
    kLayerGlideFilter = 75,
    kLayerGlideOn = 76,
    kLayerPortamentoOn = 77,
    kLayerGlideRate = 78,
    kLayerGlideAmount = 80,
    kLayerMixerDestination = 107,
    kLayerSerialOrder = 108,
    kLayerSerialMute = 109,
    kLayerSerialLevel = 110,
    kLayerPinkNoise = 111, // pink or white, then the level, into the voice filter; 113, 114 the second bus
    kLayerNoiseLevel = 112,
    kLayerNoiseBusStride = 2,
    kLayerFirstMatrixField = 166, // source, destination, amount of matrix slots 1 to 6
    kLayerMatrixFieldsPerSlot = 3,
};

/// The program float of a global entry (counted from the program's start, as floatAt takes it).
inline constexpr int globalFloat(int entry) noexcept
{
    return kFirstGlobalFloat + entry;
}

/// One layer: 216 floats addressed by field number.
struct Layer_1_0
{
    float Valeurs[kLayerFieldCount];
};

/// The keyboard and arpeggiator block: 40 entries, two of which areas hold texts.
struct KeyboardBlock
{
    float Entrees[kKeyboardEntryCount];

    /// The voice-order text (entries 3 to 18, 64 bytes with its terminator). [any]
    char* voicesOrder() noexcept { return reinterpret_cast<char*>(&Entrees[kVoicesOrderEntry]); }
    const char* voicesOrder() const noexcept
    {
        return reinterpret_cast<const char*>(&Entrees[kVoicesOrderEntry]);
    }
    /// The chord-sequence text (entries 30 to 37, 32 bytes with its terminator). [any]
    char* chordSequence() noexcept { return reinterpret_cast<char*>(&Entrees[kChordSequenceEntry]); }
    const char* chordSequence() const noexcept
    {
        return reinterpret_cast<const char*>(&Entrees[kChordSequenceEntry]);
    }
};

struct ParamProgramme_2_0
{
    float generalOn; // ACTIF_GENERAL, float 0
    Layer_1_0 layers[kLayerCount];
    KeyboardBlock keyboard[kKeyboardBlockCount];
    float global[kGlobalEntryCount]; // settings, the five step arrays, effects, editor states
    InfoPreset programInfo;          // worked on by the program library
    InfoPreset sequencerInfo;        // worked on by the sequencer-pattern library
    char name[kProgramNameSize];
    int32_t modified;
    int32_t modifiedShown;
    int32_t spareWords1[3];
    int32_t NUM_PRESET_SEQUENCER;
    int32_t stateWords[2];
    int32_t spareWords2[32];
};

static_assert(sizeof(Layer_1_0) == kLayerFieldCount * sizeof(float));
static_assert(sizeof(KeyboardBlock) == kKeyboardEntryCount * sizeof(float));
static_assert(kVoicesOrderSize == 16 * sizeof(float) && kChordSequenceSize == 8 * sizeof(float));
static_assert(offsetof(ParamProgramme_2_0, layers) == kFirstLayerFloat * sizeof(float));
static_assert(offsetof(ParamProgramme_2_0, keyboard) == kFirstKeyboardFloat * sizeof(float));
static_assert(offsetof(ParamProgramme_2_0, global) == kFirstGlobalFloat * sizeof(float));
static_assert(offsetof(ParamProgramme_2_0, programInfo) == kParameterAreaFloats * sizeof(float));
static_assert(offsetof(ParamProgramme_2_0, sequencerInfo) == 7824 + 1404);
static_assert(offsetof(ParamProgramme_2_0, name) == 7824 + 2 * 1404);
static_assert(offsetof(ParamProgramme_2_0, modified) == 10664);
static_assert(offsetof(ParamProgramme_2_0, NUM_PRESET_SEQUENCER) == 10684);
static_assert(offsetof(ParamProgramme_2_0, stateWords) == 10688);
static_assert(offsetof(ParamProgramme_2_0, spareWords2) == 10696);
static_assert(sizeof(ParamProgramme_2_0) == 10824);

/// The state zone: programs A and B, the A/B selector and the options, each option a float that is
/// also reachable as a parameter index (see zoneParameter).
struct ZoneChunk_2_0
{
    float leading;                  // 1.0 after a whole reset
    ParamProgramme_2_0 programs[2]; // A, B
    float selector;                 // parameter 318: below 0.5 selects program A
    float sustainPedal;             // 319 SUSTAIN_PEDAL
    float incrWheel;                // 321 INCR_WHEEL
    float choixTailleGui;           // 320 CHOIX_TAILLE_GUI
    float popUpActive;              // 325 POP_UP_ACTIVE
    float nomPopUpActive;           // 327 NOM_POP_UP_ACTIVE
    float guiFollowPreset;          // 323 GUI_FOLLOW_PRESET
    float outputLevelFollowPreset;  // 324 OUTPUT_LEVEL_FOLLOW_PRESET
    float freqAsBpm;                // 328 FREQ_AS_BPM
    float rafraichissementVumetre;  // 329 RAFRAICHISSEMENT_VUMETRE
    float choixGroupe1;             // 330 grouping of the first program preset menu
    float choixGroupe2;             // 331 grouping of the second program preset menu
    float popUpSwitchActive;        // 326 POP_UP_SWITCH_ACTIVE
    float untouched[12];
    float layerLocked;  // 322 LAYER_LOCKED
    float overdrive;    // 508 voice overdrive switch (not in the options file)
    float choixKnobGui; // 332 CHOIX_KNOB_GUI
    float tail[31];     // cleared by every whole reset
};

static_assert(offsetof(ZoneChunk_2_0, programs) == 4);
static_assert(offsetof(ZoneChunk_2_0, selector) == 4 + 2 * 10824);
static_assert(offsetof(ZoneChunk_2_0, untouched) == offsetof(ZoneChunk_2_0, selector) + 13 * sizeof(float));
static_assert(offsetof(ZoneChunk_2_0, layerLocked) ==
              offsetof(ZoneChunk_2_0, untouched) + 12 * sizeof(float));
static_assert(offsetof(ZoneChunk_2_0, tail) == offsetof(ZoneChunk_2_0, choixKnobGui) + sizeof(float));
static_assert(sizeof(ZoneChunk_2_0::tail) == 124);
static_assert(sizeof(ZoneChunk_2_0) == 21888);

inline constexpr int kProgramA = 0;
inline constexpr int kProgramB = 1;

/// Layer numbers and keyboard-block numbers that address the record; anything else addresses nothing.
inline constexpr bool isValidLayer(int layer) noexcept
{
    return layer >= 0 && layer < kLayerCount;
}
inline constexpr bool isValidKeyboardBlock(int block) noexcept
{
    return block >= 0 && block < kKeyboardBlockCount;
}

/// Keyboard entries that hold the bytes of the voice-order or the chord-sequence text, not numbers.
inline constexpr bool isKeyboardTextEntry(int entry) noexcept
{
    return (entry >= kVoicesOrderEntry &&
            entry < kVoicesOrderEntry + static_cast<int>(kVoicesOrderSize / 4)) ||
           (entry >= kChordSequenceEntry &&
            entry < kChordSequenceEntry + static_cast<int>(kChordSequenceSize / 4));
}

/// 0 (program A) while the selector is below 0.5, else 1 (program B). [any]
inline int currentSlot(const ZoneChunk_2_0& zone) noexcept
{
    return zone.selector < 0.5f ? kProgramA : kProgramB;
}
inline ParamProgramme_2_0& currentProgram(ZoneChunk_2_0& zone) noexcept
{
    return zone.programs[currentSlot(zone)];
}
inline const ParamProgramme_2_0& currentProgram(const ZoneChunk_2_0& zone) noexcept
{
    return zone.programs[currentSlot(zone)];
}

/// The float at a position (0 to 1955) of the parameter area; nullptr outside it. [any]
float* floatAt(ParamProgramme_2_0& program, int position) noexcept;
const float* floatAt(const ParamProgramme_2_0& program, int position) noexcept;

/// The zone float of parameter index 318 (selector), 319 to 332 (options) or 508 (overdrive);
/// nullptr for every other index. [any]
float* zoneParameter(ZoneChunk_2_0& zone, int index) noexcept;
const float* zoneParameter(const ZoneChunk_2_0& zone, int index) noexcept;

} // namespace velto
