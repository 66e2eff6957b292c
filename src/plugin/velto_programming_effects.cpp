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

constexpr float kChorusCentre = 10.0f; // ms
// Intended: the chorus always runs this algorithm; the stored one only causes the chorus to be sent again.
constexpr int32_t kChorusAlgorithm = 3;

// The global entry of equaliser band 0 or 1's frequency; its resonance and gain follow.
constexpr int32_t eqBand(int32_t band)
{
    return kGlobalEqBand + kGlobalEqBandFields * band;
}
static_assert(globalFloat(kGlobalVolumeGeneral) == 1770 && globalFloat(kGlobalChorusSpeed) == 1884 &&
              globalFloat(kGlobalDelayTimeLeft) == 1892 && globalFloat(kGlobalEqOn) == 1910 &&
              globalFloat(eqBand(1)) == 1916);

} // namespace

bool CVelto::programEffects(int32_t index, ParamProgramme_2_0& program, bool fromEditor)
{
    const ConversionState state = conversionState();
    switch (index)
    {
    case 75:
        Algo.SetGainOut(ParamVersNiv05(program.global[kGlobalVolumeGeneral], kNoText), 0.0f, 0.0f);
        return true;
    case 76:
        // The global tuning takes the low table of the tuning conversion; a snapped value is stored back.
        Algo.SetGeneralTune(
            ParamVersTuneOsc(1, &program.global[kGlobalTune], kNoText, noRounding(fromEditor), 0, 1, state));
        return true;
    case 77:
        Algo.VariationReglage(passedOn(program.global[kGlobalDetune]));
        return true;
    case kParamStickVertical:
    case kParamStickMinus:
    case kParamStickPlus:
        // Every stick value is sent again for any of the three (this also runs on the audio thread).
        Algo.SetAfterTouch(passedOn(program.global[kGlobalStickHPlus]), ToucheAftertouch.load(), -1);
        Algo.SetMolette(passedOn(program.global[kGlobalStickHMoins]), -1);
        Algo.SetStickVert(bipolarOf(program.global[kGlobalStickVertical]));
        return true;
    case kParamGeneralOn:
        Algo.SetByPass(program.generalOn < kSwitchOnFrom ? 1 : 0);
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
        const float left = ClipValue(program.global[kGlobalDelayTimeLeft]);
        const float right = ClipValue(program.global[kGlobalDelayTimeLeft + 1]);
        if (program.global[kGlobalDelaySync] >= kSwitchOnFrom)
            // Synchronised times take the row of one minus the value, as a division of the beat.
            Algo.SetTempsDelai(ParamVersTempsGlide(left), ParamVersTempsGlide(right),
                               -ParamToDecompositionTempoDelay(kNoText, 1.0f - left),
                               -ParamToDecompositionTempoDelay(kNoText, 1.0f - right),
                               static_cast<float>(TempoHote.load()), 1);
        else
            Algo.SetTempsDelai(ParamVersTempsGlide(left), ParamVersTempsGlide(right),
                               ParamToDecompositionTempoDelay(kNoText, left),
                               ParamToDecompositionTempoDelay(kNoText, right),
                               static_cast<float>(TempoHote.load()), 0);
        Algo.SetLevelDelai(passedOn(ClipValue(program.global[kGlobalDelayFeedbackLeft])),
                           passedOn(ClipValue(program.global[kGlobalDelayFeedbackLeft + 1])),
                           passedOn(ClipValue(program.global[kGlobalDelayCrossLeft])),
                           passedOn(ClipValue(program.global[kGlobalDelayCrossLeft + 1])));
        Algo.SetDampDelai(passedOn(program.global[kGlobalDelayDamp]));
        Algo.SetDryWetDelai(passedOn(program.global[kGlobalDelayDryWet]),
                            switchOf(program.global[kGlobalDelayOn]));
        return true;
    }
    case kParamChorusSpeed:
    case 90:
    case 91:
    case 92:
    case 176:
    case 177:
    case 178:
        Algo.SetChorus(
            ParamVersFreqLfo(&program.global[kGlobalChorusSpeed], rateNoRounding(), kNoText, state),
            kChorusCentre, passedOn(program.global[kGlobalChorusAmount]),
            passedOn(program.global[kGlobalChorusDryWet]), passedOn(program.global[kGlobalChorusStereo]),
            chorusTypeOf(program.global[kGlobalChorusType]), kChorusAlgorithm,
            switchOf(program.global[kGlobalChorusOn]));
        return true;
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    case 98:
    case 179:
    {
        const float sweep = ParamVersFreqPhaser(program.global[kGlobalPhaserSweep]);
        const float speed =
            ParamVersFreqLfo(&program.global[kGlobalPhaserSpeed], rateNoRounding(), kNoText, state);
        Algo.SetPhaser(
            switchOf(program.global[kGlobalPhaserOn]), passedOn(program.global[kGlobalPhaserDryWet]), sweep,
            passedOn(program.global[kGlobalPhaserAmount]), passedOn(program.global[kGlobalPhaserResonance]),
            speed, passedOn(program.global[kGlobalPhaserOffset]));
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
            Algo.SetFiltre(band, ParamVersFreqFiltreStatique(program.global[eqBand(band)], band),
                           ParamVersResFiltreStatique(program.global[eqBand(band) + 1]),
                           ParamVersGainFiltreStatique(program.global[eqBand(band) + 2]),
                           switchOf(program.global[kGlobalEqBandOn + band]));
        return true;
    case 180:
        Algo.SetEQ(switchOf(program.global[kGlobalEqOn]));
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
