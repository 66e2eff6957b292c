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

constexpr int32_t kFirstMatrixAmountField = kLayerFirstMatrixField + 2; // then every third field, six slots

constexpr float kVoiceFilterResSelector = 1.0f;  // the chip filter's resonance table
constexpr float kSecondFilterResSelector = 0.0f; // the 12 dB filter's resonance table

// The two buses into the filters (0 the voice filter, 1 the second bus): the parameters that set a bus's
// levels and the layer fields they read — each oscillator's level, the noise colour and level.
struct Bus
{
    int32_t params[4];
    int32_t oscillatorLevel[2];
    int32_t pink;
    int32_t noiseLevel;
};
constexpr int32_t kBusCount = 2;
constexpr Bus kBuses[kBusCount] = {
    {{2, 6, 31, 133},
     {kLayerOscToFilter, kLayerOscToFilter + kLayerOscillatorStride},
     kLayerPinkNoise,
     kLayerNoiseLevel},
    {{3, 7, 32, kParamPinkNoiseToEq},
     {kLayerOscToFilter + 1, kLayerOscToFilter + kLayerOscillatorStride + 1},
     kLayerPinkNoise + kLayerNoiseBusStride,
     kLayerNoiseLevel + kLayerNoiseBusStride},
};
static_assert(kBuses[1].oscillatorLevel[1] == 27 && kBuses[1].pink == 113 && kBuses[1].noiseLevel == 114);

// The bus that index reprograms; -1 when none.
int32_t busOf(int32_t index)
{
    for (int32_t bus = 0; bus < kBusCount; ++bus)
        for (int32_t param : kBuses[bus].params)
            if (param == index)
                return bus;
    return -1;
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
                const Bus& b = kBuses[bus];
                forLayerVoices(i,
                               [&](int32_t v) {
                                   Algo.SetOscillateurLevel(
                                       v, bus, 0,
                                       ParamVersNiv20(ClipValue(L.Valeurs[b.oscillatorLevel[0]]), {}));
                               });
                forLayerVoices(i,
                               [&](int32_t v) {
                                   Algo.SetOscillateurLevel(
                                       v, bus, 1,
                                       ParamVersNiv20(ClipValue(L.Valeurs[b.oscillatorLevel[1]]), {}));
                               });
                const int32_t noise = noiseTypeCode(L.Valeurs[b.pink]);
                forLayerVoices(i, [&](int32_t v) { Algo.SetTypeNoise(v, bus, noise); });
                forLayerVoices(
                    i, [&](int32_t v)
                    { Algo.SetLevelNoise(v, bus, ParamVersNiv10(ClipValue(L.Valeurs[b.noiseLevel]), {})); });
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
                const int32_t type = filterTypeCode(L[kLayerFilterType]);
                const int32_t drive = switchOf(L[kLayerDrive]);
                forLayerVoices(
                    i,
                    [&](int32_t v)
                    {
                        Algo.SetFiltreDynamique(
                            v, type, ParamVersFreqFiltreDynamique(L[kLayerCutoff]),
                            ParamVersResFiltreDynamique(L[kLayerResonance], kVoiceFilterResSelector),
                            bipolarOf(L[kLayerEnvAmount]), bipolarOf(L[kLayerKeyAmount]),
                            passedOn(L[kLayerOverdrive]), drive);
                    });
                forLayerVoices(i,
                               [&](int32_t v) {
                                   Algo.SetEnveloppe2ToFilter2(v, switchOf(L[kLayerEnv2ToFilter2]),
                                                               bipolarOf(L[kLayerEnvAmount]));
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
                                                   v, ParamVersFreqFiltreDynamique(L[kLayerSecondFreq]),
                                                   ParamVersResFiltreDynamique(L[kLayerSecondRes],
                                                                               kSecondFilterResSelector));
                                           });
                            // The formant filter reads the same two fields as a vowel and an articulation.
                            forLayerVoices(i,
                                           [&](int32_t v) {
                                               Algo.SetFiltreFormant(v, passedOn(L[kLayerSecondFreq]),
                                                                     passedOn(L[kLayerSecondRes]));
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
                                   Algo.SetDestinationMixer(v, destination, switchOf(L[kLayerSerialOrder]),
                                                            switchOf(L[kLayerSerialMute]),
                                                            ParamVersNiv10(L[kLayerSerialLevel], {}));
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
                            const float level = ParamVersNiv10(program.layers[i].Valeurs[kLayerLevel], {});
                            Algo.SetVolumeLayer(i, level);
                            Algo.SetVolumeLayer(i + kLayerCount, level);
                        });
        // Intended: the half-width comes from layer 0's balance and stereo spread, whichever layer is
        // programmed; it keeps a layer of layer 0's balance inside 0..1.
        const double b = first[kLayerBalance];
        const double s = first[kLayerStereoSpread];
        const float e = static_cast<float>(b < 0.5 ? b * s : (1.0 - b) * s);
        const int32_t n = voiceCountOf(keyboard.Entrees[kKeyboardNbrVoicePolyphony]);
        const Spread spread = spreadOver(n, e);
        const auto pan = [&](int32_t i)
        {
            return passedOn(program.layers[i].Valeurs[kLayerBalance]) - spread.offset +
                   spread.step * static_cast<float>(i % n);
        };
        forEditedLayers(
            EditionLayer, [&](int32_t i)
            { Algo.SetPanSynthese(switchOf(program.layers[i].Valeurs[kLayerPanMode]), pan(i), i); });
        forEditedLayers(EditionLayer,
                        [&](int32_t i) {
                            Algo.SetPanSynthese(switchOf(program.layers[i].Valeurs[kLayerPanMode]), pan(i),
                                                i + kLayerCount);
                        });
        return true;
    }
    case kParamTuneSpread:
    {
        const int32_t n = notesPerKeyOf(keyboard.Entrees[kKeyboardNbrUnisson]);
        const Spread spread = spreadOver(n, 0.5f * first[kLayerTuneSpread]);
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
        const float spread = first[kLayerModulationSpread];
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
                            const float drift = passedOn(program.layers[i].Valeurs[kLayerDrift]);
                            Algo.VariationDrift(i, drift);
                            Algo.VariationDrift(i + kLayerCount, drift);
                        });
        return true;
    default:
        return false;
    }
}

} // namespace velto
