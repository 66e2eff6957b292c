// EngineParts — the modules the engine owns: shared tables, keyboard manager, the sixteen voices, noise, mask
// sequencer, effects and the output equaliser. Held on the heap by CAlgoVarn so the engine object stays
// small.
#pragma once

#include "dsp/constants.h"
#include "dsp/static_tables.h"
#include "effects/chorus.h"
#include "effects/delay.h"
#include "effects/phaser.h"
#include "effects/stereo_field.h"
#include "engine/keyboard_manager.h"
#include "engine/voice.h"
#include "filters/biquad_filter.h"
#include "modules/mask_sequencer.h"
#include "modules/noise.h"

#include <array>

namespace velto
{

struct EngineParts
{
    CTablesStatiques tables;
    CGestionClaviers claviers;
    std::array<CSem, kVoiceCount> voices;
    CNoise noise;
    CLeMasque masque;
    CPhaser phaser;
    // Equaliser: stage 1 left and right, stage 2 left and right.
    std::array<std::array<CFiltrage12dB, 2>, 2> eq;
    CDelai delai;
    CChorus chorus;
    CStereo stereo;
    // The keyboard's view of the voices: switches a voice's permanent activity.
    VoiceActivity activity;
};

} // namespace velto
