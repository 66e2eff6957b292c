// CVelto — engine programming of the program-wide values: output level, tuning and detune, the performance
// stick, the general switch, the effect chain (delay, chorus, phaser, equaliser), the overdrive switch, and
// the options that set plug-in members or regroup the preset libraries.
#include "controls/parameter_indices.h"
#include "plugin/engine_programming.h"
#include "plugin/programming_codes.h"
#include "plugin/velto.h"

#include "presets/preset_manager.h"

namespace velto
{
namespace
{

// Program floats.
constexpr int32_t kGeneralOnFloat = 0;
constexpr int32_t kOutputLevelFloat = 1770;
constexpr int32_t kGlobalTuneFloat = 1771;
constexpr int32_t kDetuneFloat = 1772;
constexpr int32_t kStickVertical = 1775;
constexpr int32_t kStickMinus = 1776;
constexpr int32_t kStickPlus = 1777;
constexpr int32_t kChorusSpeed = 1884;
constexpr int32_t kChorusType = 1885;
constexpr int32_t kChorusAmount = 1887;
constexpr int32_t kChorusDryWet = 1889;
constexpr int32_t kChorusStereo = 1890;
constexpr int32_t kChorusOn = 1891;
constexpr int32_t kDelayTimeLeft = 1892;
constexpr int32_t kDelayTimeRight = 1893;
constexpr int32_t kDelayFeedbackLeft = 1894;
constexpr int32_t kDelayFeedbackRight = 1895;
constexpr int32_t kDelayDamp = 1896;
constexpr int32_t kDelayCrossLeft = 1897;
constexpr int32_t kDelayCrossRight = 1898;
constexpr int32_t kDelayDryWet = 1899;
constexpr int32_t kDelaySync = 1900;
constexpr int32_t kDelayOn = 1901;
constexpr int32_t kPhaserOn = 1902;
constexpr int32_t kPhaserSpeed = 1903;
constexpr int32_t kPhaserAmount = 1904;
constexpr int32_t kPhaserOffset = 1905;
constexpr int32_t kPhaserResonance = 1906;
constexpr int32_t kPhaserSweep = 1907;
constexpr int32_t kPhaserDryWet = 1908;
constexpr int32_t kEqOn = 1910;
constexpr int32_t kEqBandOn[2] = {1911, 1912};
constexpr int32_t kEqBand[2] = {1913, 1916}; // frequency, resonance, gain

constexpr float kChorusCentre = 10.0f; // ms
// Intended: the chorus always runs this algorithm; the stored one only causes the chorus to be sent again.
constexpr int32_t kChorusAlgorithm = 3;

float& at(ParamProgramme_2_0& program, int32_t position)
{
    return *floatAt(program, position);
}

} // namespace

bool CVelto::programEffects(int32_t index, ParamProgramme_2_0& program, bool fromEditor)
{
    const ConversionState state = conversionState();
    switch (index)
    {
    case 75:
        Algo.SetGainOut(ParamVersNiv05(at(program, kOutputLevelFloat), programmingText_), 0.0f, 0.0f);
        return true;
    case 76:
        // The global tuning takes the low table of the tuning conversion; a snapped value is stored back.
        Algo.SetGeneralTune(ParamVersTuneOsc(1, &at(program, kGlobalTuneFloat), programmingText_,
                                             noRounding(fromEditor), 0, 1, state));
        return true;
    case 77:
        Algo.VariationReglage(passedOn(at(program, kDetuneFloat)));
        return true;
    case kParamStickVertical:
    case kParamStickMinus:
    case kParamStickPlus:
        // Every stick value is sent again for any of the three (this also runs on the audio thread).
        Algo.SetAfterTouch(passedOn(at(program, kStickPlus)), ToucheAftertouch.load(), -1);
        Algo.SetMolette(passedOn(at(program, kStickMinus)), -1);
        Algo.SetStickVert(bipolarOf(at(program, kStickVertical)));
        return true;
    case kParamGeneralOn:
        Algo.SetByPass(at(program, kGeneralOnFloat) < kSwitchOnFrom ? 1 : 0);
        return true;
    case 508:
        // Intended: the option never switches the output overdrive on.
        Algo.SetOverDrive(0);
        return true;
    case kParamDelayLeftTime:
    case kParamDelayRightTime:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case kParamDelaySync:
    case 175:
    {
        const float left = ClipValue(at(program, kDelayTimeLeft));
        const float right = ClipValue(at(program, kDelayTimeRight));
        if (at(program, kDelaySync) >= kSwitchOnFrom)
            // Synchronised times take the row of one minus the value, as a division of the beat.
            Algo.SetTempsDelai(ParamVersTempsGlide(left), ParamVersTempsGlide(right),
                               -ParamToDecompositionTempoDelay(programmingText_, 1.0f - left),
                               -ParamToDecompositionTempoDelay(programmingText_, 1.0f - right),
                               static_cast<float>(TempoHote.load()), 1);
        else
            Algo.SetTempsDelai(ParamVersTempsGlide(left), ParamVersTempsGlide(right),
                               ParamToDecompositionTempoDelay(programmingText_, left),
                               ParamToDecompositionTempoDelay(programmingText_, right),
                               static_cast<float>(TempoHote.load()), 0);
        Algo.SetLevelDelai(passedOn(ClipValue(at(program, kDelayFeedbackLeft))),
                           passedOn(ClipValue(at(program, kDelayFeedbackRight))),
                           passedOn(ClipValue(at(program, kDelayCrossLeft))),
                           passedOn(ClipValue(at(program, kDelayCrossRight))));
        Algo.SetDampDelai(passedOn(at(program, kDelayDamp)));
        Algo.SetDryWetDelai(passedOn(at(program, kDelayDryWet)), switchOf(at(program, kDelayOn)));
        return true;
    }
    case kParamChorusSpeed:
    case 90:
    case 91:
    case 92:
    case 176:
    case 177:
    case 178:
        Algo.SetChorus(ParamVersFreqLfo(&at(program, kChorusSpeed), 0, programmingText_, state),
                       kChorusCentre, passedOn(at(program, kChorusAmount)),
                       passedOn(at(program, kChorusDryWet)), passedOn(at(program, kChorusStereo)),
                       chorusTypeOf(at(program, kChorusType)), kChorusAlgorithm,
                       switchOf(at(program, kChorusOn)));
        return true;
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 98:
    case 179:
    {
        const float sweep = ParamVersFreqPhaser(at(program, kPhaserSweep));
        const float speed = ParamVersFreqLfo(&at(program, kPhaserSpeed), 0, programmingText_, state);
        Algo.SetPhaser(switchOf(at(program, kPhaserOn)), passedOn(at(program, kPhaserDryWet)), sweep,
                       passedOn(at(program, kPhaserAmount)), passedOn(at(program, kPhaserResonance)), speed,
                       passedOn(at(program, kPhaserOffset)));
        return true;
    }
    case 99:
    case 100:
    case 101:
    case 102:
    case 103:
    case 104:
    case 181:
    case 182:
        // Both bands are sent for any of their values; the second band is the high one.
        for (int32_t band = 0; band < 2; ++band)
            Algo.SetFiltre(band, ParamVersFreqFiltreStatique(at(program, kEqBand[band]), band),
                           ParamVersResFiltreStatique(at(program, kEqBand[band] + 1)),
                           ParamVersGainFiltreStatique(at(program, kEqBand[band] + 2)),
                           switchOf(at(program, kEqBandOn[band])));
        return true;
    case 180:
        Algo.SetEQ(switchOf(at(program, kEqOn)));
        return true;
    case kParamSkin:
        Contexte.ChoixTailleGui = switchOf(ZoneChunk->choixTailleGui);
        return true;
    case kParamGuiFollowsPreset:
        Contexte.GuiFollowPreset = switchOf(ZoneChunk->guiFollowPreset);
        return true;
    case kParamLevelFollowsPreset:
        Contexte.OutputLevelFollowPreset = switchOf(ZoneChunk->outputLevelFollowPreset);
        return true;
    case kParamFrequencyAsBpm:
        Contexte.FreqAsBpm = switchOf(ZoneChunk->freqAsBpm);
        return true;
    case kParamKnobOption:
        Contexte.ChoixKnobGui = switchOf(ZoneChunk->choixKnobGui);
        return true;
    case kParamGroupSort:
    case kParamBankSort:
    case kParamSequencerSort:
    case 334:
    {
        const int32_t kind = index <= 331 ? kTypeProgramme : kTypeSequencer;
        const int32_t level = index == 330 || index == 333 ? kLevelSubGroup : kLevelGroup;
        // Intended: 333 and 334 keep no value, so they always reset their level to the first criterion.
        ChangementTriGroupe(kind, level, boundedEntry(getParameter(index), kLibrarySortEntries));
        return true;
    }
    default:
        return false;
    }
}

void CVelto::ChangementTriGroupe(int32_t kind, int32_t level, int32_t choice)
{
    libraries_->ChangementTriGroupe(kind, level, choice);
    // The regrouped library is shown again.
    if (kind == kTypeProgramme)
        presetView_->MiseAJourAffichePreset(1);
    else if (kind == kTypeSequencer)
        presetView_->MiseAJourAffichePresetSequencer(1);
}

} // namespace velto
