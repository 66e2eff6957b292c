// CVelto — engine programming of how notes reach the voices (play mode, voices per note, voice count, hold,
// glide), of the arpeggiator, and of the mask sequencer with its sixteen locators and start modes.
#include "controls/parameter_indices.h"
#include "plugin/engine_programming.h"
#include "plugin/programming_codes.h"
#include "plugin/velto.h"

#include "params/text_field.h"
#include "plugin/locators.h"

namespace velto
{
namespace
{

// Program floats of the mask sequencer.
constexpr int32_t kLocatorStart = globalFloat(kGlobalLocatorOn);
constexpr int32_t kLocatorEnd = globalFloat(kGlobalLocatorOff);
constexpr int32_t kLocatorActive = globalFloat(kGlobalLocatorActif);
constexpr int32_t kLocatorLevel1 = globalFloat(kGlobalLocatorLevel1);
constexpr int32_t kLocatorLevel2 = globalFloat(kGlobalLocatorLevel2);
constexpr int32_t kMaskToggle = globalFloat(kGlobalMaskToggle);
constexpr int32_t kStartMode = globalFloat(kGlobalStartMode);
constexpr int32_t kMeasureChoice = globalFloat(kGlobalMeasureChoice);
constexpr int32_t kMaskSync = globalFloat(kGlobalMaskSync);
constexpr int32_t kFirstAttackRelease = globalFloat(kGlobalAttackRelease);
constexpr int32_t kMaskRate = globalFloat(kGlobalMaskRate);
constexpr int32_t kMaskTrigEnvelope[2] = {globalFloat(kGlobalMaskTrigEnvelope),
                                          globalFloat(kGlobalMaskTrigEnvelope + 1)};
static_assert(kLocatorStart == 1788 && kMaskToggle == 1872 && kMaskTrigEnvelope[1] == 1883);

constexpr float kOneThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr int32_t kAnyChannel = -1;

float at(const ParamProgramme_2_0& program, int32_t position)
{
    return *floatAt(program, position);
}

} // namespace

bool CVelto::programKeyboard(int32_t index, float value, ParamProgramme_2_0& program, bool fromEditor)
{
    const int32_t block = isValidKeyboardBlock(IndexClavier) ? IndexClavier : 0;
    KeyboardBlock& K = program.keyboard[block];
    const float tempo = static_cast<float>(TempoHote.load());
    const ConversionState state = conversionState();

    if (index >= kFirstLocatorParam && index <= kLastLocatorParam)
    {
        const int32_t j = (index - kFirstLocatorParam) / kLocatorParamStride;
        Algo.SetLocator(j, switchOf(at(program, kLocatorActive + j)),
                        passedOn(at(program, kLocatorStart + j)), passedOn(at(program, kLocatorEnd + j)),
                        -bipolarOf(at(program, kLocatorLevel1 + j)),
                        -bipolarOf(at(program, kLocatorLevel2 + j)));
        return true;
    }

    switch (index)
    {
    case kParamPlayMode:
    case kParamVoicesPerNote:
    {
        const PlayMode mode = playModeOf(K.Entrees[kKeyboardModeJeux]);
        Algo.SelectModeJeux(mode.type, IndexClavier, notesPerKeyOf(K.Entrees[kKeyboardNbrUnisson]));
        Algo.SetLegato(mode.legato);
        // The tuning spread follows the new number of voices per note.
        ProgLibrairieParametre(55, getParameter(55), fromEditor);
        return true;
    }
    case kParamVoiceCount:
        Algo.SetNbrPolyphonie(voiceCountOf(K.Entrees[kKeyboardNbrVoicePolyphony]));
        // The panorama and modulation spreads follow the new voice count.
        ProgLibrairieParametre(53, getParameter(53), fromEditor);
        ProgLibrairieParametre(54, getParameter(54), fromEditor);
        return true;
    case 173:
        Algo.SetFootSwitch(switchOf(K.Entrees[kKeyboardKeybHold]), kAnyChannel, IndexClavier);
        // Releasing the hold refreshes the editor's keyboard from the notes that still sound.
        if (K.Entrees[kKeyboardKeybHold] < kSwitchOnFrom)
            getParameter(317);
        return true;
    case 57:
    case 58:
    case 135:
    case 136:
    case 137:
    case 138:
    case 500:
    case 501:
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const float* L = program.layers[i].Valeurs;
                            forLayerVoices(i,
                                           [&](int32_t v)
                                           {
                                               Algo.SetSelectPortamento(v, switchOf(L[kLayerGlideOsc0]),
                                                                        switchOf(L[kLayerGlideOsc1]),
                                                                        switchOf(L[kLayerGlideFilter]));
                                           });
                            forLayerVoices(i, [&](int32_t v)
                                           { Algo.SetPortamentoOn(v, -1, switchOf(L[kLayerPortamentoOn])); });
                            forLayerVoices(i,
                                           [&](int32_t v)
                                           {
                                               Algo.SetTempsGlide(v, ParamVersTempsGlide(L[kLayerGlideRate]),
                                                                  bipolarOf(L[kLayerGlideAmount]),
                                                                  switchOf(L[kLayerGlideOn]));
                                           });
                        });
        return true;
    case kParamArpeggiatorOn:
    case kParamArpeggiatorUp:
    case kParamArpeggiatorDown:
    case kParamArpeggiatorOctave:
    case 171:
    case kParamArpeggiatorOctaves:
    case 223:
        Algo.SetArpeggiator(
            IndexClavier, switchOf(K.Entrees[kKeyboardArpOn]), switchOf(K.Entrees[kKeyboardArpPoly]),
            arpDirectionOf(K.Entrees[kKeyboardArpUp], K.Entrees[kKeyboardArpDown]),
            arpOctavesOf(K.Entrees[kKeyboardArpOctaveSwitch], K.Entrees[kKeyboardArpNbOctaves]), 0,
            arpTypeOf(K.Entrees[kKeyboardArpType]));
        return true;
    case kParamArpeggiatorRate:
    case 73:
    case 74:
    case kParamArpeggiatorSync:
    {
        // The rate may snap to a whole BPM first; the tempo factor reads the stored rate afterwards.
        const float rate =
            ParamVersClkRate(&K.Entrees[kKeyboardArpRate], noRounding(fromEditor), kNoText, state);
        const double factor = ParamToDecompositionTempoClk(kNoText, K.Entrees[kKeyboardArpRate]);
        Algo.SetArpeggiatorRate(IndexClavier, rate, factor, tempo, switchOf(K.Entrees[kKeyboardArpSync]),
                                passedOn(K.Entrees[kKeyboardArpSwing]),
                                passedOn(K.Entrees[kKeyboardArpGate]));
        return true;
    }
    case kParamChordSequence:
    case 498:
    {
        // The texts go to the engine as bounded copies, terminated even when the stored bytes are not.
        // An editor change first brings the editor's text into the field.
        const bool editorText = fromEditor && Editeur;
        if (index == 224)
        {
            if (editorText)
                Editeur->LectureSequenceArpeggio(K.chordSequence(), kChordSequenceSize);
            char text[kChordSequenceSize];
            copyTextField(text, K.chordSequence());
            Algo.SetArpeggiatorChordSequence(IndexClavier, text);
        }
        else
        {
            if (editorText)
                Editeur->LectureVoicesOrderTab(K.voicesOrder(), kVoicesOrderSize);
            char text[kVoicesOrderSize];
            copyTextField(text, K.voicesOrder());
            Algo.SetVoicesOrderTab(IndexClavier, text);
        }
        return true;
    }
    case 105:
    case 106:
    case 107:
    case 108:
        // Intended: the releases use the attack conversion too.
        Algo.SetAttackReleaseLocator(ParamVersTempsAttack(at(program, kFirstAttackRelease)),
                                     ParamVersTempsAttack(at(program, kFirstAttackRelease + 1)),
                                     ParamVersTempsAttack(at(program, kFirstAttackRelease + 2)),
                                     ParamVersTempsAttack(at(program, kFirstAttackRelease + 3)));
        return true;
    case kParamMaskRate:
    case kParamMaskSync:
    {
        float* rateField = floatAt(program, kMaskRate);
        const float rate = ParamVersClkRate(rateField, noRounding(fromEditor), kNoText, state);
        const double factor = ParamToDecompositionTempoClk(kNoText, *rateField);
        Algo.SetMasqueRate(rate, factor, tempo, switchOf(at(program, kMaskSync)));
        return true;
    }
    case 235:
    case 236:
    {
        const int32_t which = index - 235;
        Algo.SetMaskTrigEnvelope(which, switchOf(at(program, kMaskTrigEnvelope[which])));
        return true;
    }
    case 187:
    case kParamMeasure:
    case 228:
    case 229:
    case 230:
    case kParamQuantisation:
        // The snap settings and the quantised start only cause the mask to be sent again.
        Algo.SetMask(switchOf(at(program, kMaskToggle)), DenominateurMesure.load(),
                     measureUnitsOf(at(program, kMeasureChoice)));
        return true;
    case 190:
        // The tap button: the only group that reads the value passed.
        if (value > 0.5f)
            Algo.TapTempo();
        return true;
    case kParamStartMode:
        programStartMode(at(program, kStartMode));
        return true;
    default:
        return false;
    }
}

void CVelto::programStartMode(float mode)
{
    const int32_t current = ModeDemarrage.load();
    if (mode < kOneThird)
    {
        // Notes start the mask.
        Algo.SetMasqueStartNote(1);
        if (current > 0)
            Algo.StartStop(0, 0.0);
        ModeDemarrage.store(0);
        return;
    }
    // The host transport starts it (served by the host-time handling); a change of mode stops it once.
    if (current == 0)
        Algo.StartStop(0, 0.0);
    Algo.SetMasqueStartNote(0);
    if (mode < kTwoThirds)
    {
        if (current == 2)
            Algo.StartStop(0, 0.0);
        ModeDemarrage.store(1);
    }
    else
    {
        if (current == 1)
            Algo.StartStop(0, 0.0);
        ModeDemarrage.store(2);
    }
}

void CVelto::replayPattern()
{
    // As in a full reprogramming: the store lock is held throughout, and a window that is off is kept as the
    // pattern saved it while one that is on passes the locator rules.
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    const int32_t replaying = ReprogrammationEnCours.exchange(1);
    Locators.rebuildMirrors(currentProgram(*ZoneChunk));
    for (int32_t i = kFirstLocatorParam; i <= kLastLocatorParam; ++i)
        changeParameter(i, getParameter(i), false);
    ReprogrammationEnCours.store(replaying);
}

} // namespace velto
