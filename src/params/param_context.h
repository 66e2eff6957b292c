// ParamContext — the plug-in members that the key table, the init program and the options file read
// or set: the instance number, the pitch written into information records and the option mirrors.
// The plug-in object owns one and hands it to these functions.
#pragma once

namespace velto
{

inline constexpr float kPitchPreset = 261.62f; // pitch written into every information record

struct ParamContext
{
    int NumInstance = 0; // instance number, 0 to 262143
    float PitchPreset = kPitchPreset;
    int GuiFollowPreset = 1;         // mirror of GUI_FOLLOW_PRESET
    int OutputLevelFollowPreset = 1; // mirror of OUTPUT_LEVEL_FOLLOW_PRESET
    int FreqAsBpm = 0;               // mirror of FREQ_AS_BPM
    int ChoixTailleGui = 0;          // mirror of CHOIX_TAILLE_GUI (editor skin)
    int ChoixKnobGui = 0;            // mirror of CHOIX_KNOB_GUI (knob style)
};

} // namespace velto
