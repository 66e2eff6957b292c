// CVelto — engine programming of each voice's signal path after the oscillators: the levels of the two
// oscillators and the noise into the two filter buses, the chip-modelled filter, the 12 dB and formant
// filters, the serial-filter mixer, and the placement of each layer's voices (volume, panorama with its
// spread, tuning spread, modulation spread and drift).
#include "controls/parameter_indices.h"
#include "plugin/engine_programming.h"
#include "plugin/programming_codes.h"
#include "plugin/velto.h"

#include <cmath>

namespace velto
{
namespace
{

// Layer fields.
constexpr int32_t kFieldOsc0Level[2] = {12, 13}; // to the voice filter, to the second bus
constexpr int32_t kFieldOsc1Level[2] = {26, 27};
constexpr int32_t kFieldPink[2] = {111, 113};
constexpr int32_t kFieldNoiseLevel[2] = {112, 114};
constexpr int32_t kFieldCutoff = 29;
constexpr int32_t kFieldResonance = 30;
constexpr int32_t kFieldKeyAmount = 31;
constexpr int32_t kFieldEnvAmount = 32;
constexpr int32_t kFieldFilterType = 33;
constexpr int32_t kFieldOverdrive = 35;
constexpr int32_t kFieldDrive = 36;
constexpr int32_t kFieldSecondFreq = 37; // 12 dB filter frequency or vowel
constexpr int32_t kFieldSecondRes = 38;  // 12 dB filter resonance or articulation
constexpr int32_t kFieldEnv2ToFilter2 = 51;
constexpr int32_t kFieldBalance = 66;
constexpr int32_t kFieldLayerLevel = 67;
constexpr int32_t kFieldModulationSpread = 68;
constexpr int32_t kFieldStereoSpread = 69;
constexpr int32_t kFieldTuneSpread = 70;
constexpr int32_t kFieldDrift = 71;
constexpr int32_t kFieldPanMode = 72;
constexpr int32_t kFieldSerialOrder = 108;
constexpr int32_t kFieldSerialMute = 109;
constexpr int32_t kFieldSerialLevel = 110;
constexpr int32_t kFirstMatrixAmountField = kLayerFirstMatrixField + 2; // then every third field, six slots

constexpr float kVoiceFilterResSelector = 1.0f;  // the chip filter's resonance table
constexpr float kSecondFilterResSelector = 0.0f; // the 12 dB filter's resonance table

// The bus (0 the voice filter, 1 the second bus) that index reprograms; -1 when none.
int32_t busOf(int32_t index)
{
    switch (index)
    {
    case 2:
    case 6:
    case 31:
    case 133:
        return 0;
    case 3:
    case 7:
    case 32:
    case kParamPinkNoiseToEq:
        return 1;
    default:
        return -1;
    }
}

// Spread offset and step over a group of n voices of half-width e: none for a group of one.
struct Spread
{
    float offset = 0.0f;
    float step = 0.0f;
};

Spread spreadOver(int32_t n, float e)
{
    if (n <= 1)
        return {};
    return {e, 2.0f * e / static_cast<float>(n - 1)};
}

} // namespace

bool CVelto::programFilters(int32_t index, ParamProgramme_2_0& program)
{
    if (const int32_t bus = busOf(index); bus >= 0)
    {
        forEditedLayers(
            EditionLayer,
            [&](int32_t i)
            {
                const Layer_1_0& L = program.layers[i];
                forLayerVoices(i,
                               [&](int32_t v) {
                                   Algo.SetOscillateurLevel(
                                       v, bus, 0,
                                       ParamVersNiv20(ClipValue(L.Valeurs[kFieldOsc0Level[bus]]), {}));
                               });
                forLayerVoices(i,
                               [&](int32_t v) {
                                   Algo.SetOscillateurLevel(
                                       v, bus, 1,
                                       ParamVersNiv20(ClipValue(L.Valeurs[kFieldOsc1Level[bus]]), {}));
                               });
                const int32_t noise = noiseTypeCode(L.Valeurs[kFieldPink[bus]]);
                forLayerVoices(i, [&](int32_t v) { Algo.SetTypeNoise(v, bus, noise); });
                forLayerVoices(i,
                               [&](int32_t v) {
                                   Algo.SetLevelNoise(
                                       v, bus,
                                       ParamVersNiv10(ClipValue(L.Valeurs[kFieldNoiseLevel[bus]]), {}));
                               });
            });
        return true;
    }

    const float* first = program.layers[0].Valeurs; // the spreads take their amounts from layer 0
    const KeyboardBlock& keyboard = program.keyboard[isValidKeyboardBlock(IndexClavier) ? IndexClavier : 0];
    switch (index)
    {
    case kParamFilterFreq:
    case 9:
    case 10:
    case 11:
    case 12:
    case kParamFilterType:
    case 126:
    case 130:
        forEditedLayers(
            EditionLayer,
            [&](int32_t i)
            {
                const float* L = program.layers[i].Valeurs;
                const int32_t type = filterTypeCode(L[kFieldFilterType]);
                const int32_t drive = switchOf(L[kFieldDrive]);
                forLayerVoices(
                    i,
                    [&](int32_t v)
                    {
                        Algo.SetFiltreDynamique(
                            v, type, ParamVersFreqFiltreDynamique(L[kFieldCutoff]),
                            ParamVersResFiltreDynamique(L[kFieldResonance], kVoiceFilterResSelector),
                            bipolarOf(L[kFieldEnvAmount]), bipolarOf(L[kFieldKeyAmount]),
                            passedOn(L[kFieldOverdrive]), drive);
                    });
                forLayerVoices(i,
                               [&](int32_t v) {
                                   Algo.SetEnveloppe2ToFilter2(v, switchOf(L[kFieldEnv2ToFilter2]),
                                                               bipolarOf(L[kFieldEnvAmount]));
                               });
            });
        return true;
    case 13:
    case 14:
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const float* L = program.layers[i].Valeurs;
                            forLayerVoices(i,
                                           [&](int32_t v)
                                           {
                                               Algo.SetFiltreDynamique12(
                                                   v, ParamVersFreqFiltreDynamique(L[kFieldSecondFreq]),
                                                   ParamVersResFiltreDynamique(L[kFieldSecondRes],
                                                                               kSecondFilterResSelector));
                                           });
                            // The formant filter reads the same two fields as a vowel and an articulation.
                            forLayerVoices(i,
                                           [&](int32_t v) {
                                               Algo.SetFiltreFormant(v, passedOn(L[kFieldSecondFreq]),
                                                                     passedOn(L[kFieldSecondRes]));
                                           });
                        });
        return true;
    case 15:
    case kParamMixerDestination:
    case 205:
    case 206:
        forEditedLayers(
            EditionLayer,
            [&](int32_t i)
            {
                const float* L = program.layers[i].Valeurs;
                const int32_t destination = boundedEntry(L[kLayerMixerDestination], kMixerDestinations);
                forLayerVoices(i,
                               [&](int32_t v)
                               {
                                   Algo.SetDestinationMixer(v, destination, switchOf(L[kFieldSerialOrder]),
                                                            switchOf(L[kFieldSerialMute]),
                                                            ParamVersNiv10(L[kFieldSerialLevel], {}));
                               });
            });
        return true;
    case kParamBalance:
    case 52:
    case kParamStereoSpread:
    case 139:
    {
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const float level =
                                ParamVersNiv10(program.layers[i].Valeurs[kFieldLayerLevel], {});
                            Algo.SetVolumeLayer(i, level);
                            Algo.SetVolumeLayer(i + kLayerCount, level);
                        });
        // Intended: the half-width comes from layer 0's balance and stereo spread, whichever layer is
        // programmed; it keeps a layer of layer 0's balance inside 0..1.
        const double b = first[kFieldBalance];
        const double s = first[kFieldStereoSpread];
        const float e = static_cast<float>(b < 0.5 ? b * s : (1.0 - b) * s);
        const int32_t n = voiceCountOf(keyboard.Entrees[kKeyboardNbrVoicePolyphony]);
        const Spread spread = spreadOver(n, e);
        const auto pan = [&](int32_t i)
        {
            return passedOn(program.layers[i].Valeurs[kFieldBalance]) - spread.offset +
                   spread.step * static_cast<float>(i % n);
        };
        forEditedLayers(
            EditionLayer, [&](int32_t i)
            { Algo.SetPanSynthese(switchOf(program.layers[i].Valeurs[kFieldPanMode]), pan(i), i); });
        forEditedLayers(EditionLayer,
                        [&](int32_t i) {
                            Algo.SetPanSynthese(switchOf(program.layers[i].Valeurs[kFieldPanMode]), pan(i),
                                                i + kLayerCount);
                        });
        return true;
    }
    case kParamTuneSpread:
    {
        const int32_t n = notesPerKeyOf(keyboard.Entrees[kKeyboardNbrUnisson]);
        const Spread spread = spreadOver(n, 0.5f * first[kFieldTuneSpread]);
        // The layers of one note are detuned symmetrically, at most half a semitone each way.
        const auto ratio = [&](int32_t i)
        {
            return static_cast<float>(
                std::pow(RapportDemiTon,
                         static_cast<double>(spread.step * static_cast<float>(i % n) - spread.offset)));
        };
        forEditedLayers(EditionLayer, [&](int32_t i) { Algo.SetTuneLayer(i, ratio(i)); });
        forEditedLayers(EditionLayer, [&](int32_t i) { Algo.SetTuneLayer(i + kLayerCount, ratio(i)); });
        return true;
    }
    case kParamModulationSpread:
    {
        // Intended: the modulation spread is layer 0's, whichever layer is programmed.
        const float spread = first[kFieldModulationSpread];
        const int32_t count = voiceCountOf(keyboard.Entrees[kKeyboardNbrVoicePolyphony]) - 1;
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            for (int32_t s = 1; s <= kMatrixSlotCount; ++s)
                            {
                                const float amount =
                                    program.layers[i].Valeurs[kFirstMatrixAmountField + 3 * (s - 1)];
                                ProgLibModulation(i, i, s, amount, spread, count);
                                ProgLibModulation(i + kLayerCount, i, s, amount, spread, count);
                            }
                        });
        return true;
    }
    case 56:
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const float drift = passedOn(program.layers[i].Valeurs[kFieldDrift]);
                            Algo.VariationDrift(i, drift);
                            Algo.VariationDrift(i + kLayerCount, drift);
                        });
        return true;
    default:
        return false;
    }
}

} // namespace velto
