// CVelto — engine programming of the two oscillators of every voice: tuning, range, waveforms with the
// cross pulse-width modulation, pulse width and keyboard tracking, ring modulation and sync.
#include "plugin/engine_programming.h"
#include "controls/parameter_indices.h"
#include "plugin/programming_codes.h"
#include "plugin/velto.h"

namespace velto
{
namespace
{

// The field f of oscillator osc, f counted as the first oscillator's.
float field(const Layer_1_0& layer, int32_t osc, int32_t f)
{
    // Oscillator 0 reads field f itself and oscillator 1 reads f + kLayerOscillatorStride, so
    // every field constant names the first oscillator's position.
    return layer.Valeurs[f + kLayerOscillatorStride * osc];
}

} // namespace

// Returns false for indices outside the oscillator group so the caller can try other groups. Each
// handled index reprograms every voice of each edited layer from the values stored in the program,
// not from a value passed in; fromEditor only changes the rounding of the coarse tuning.
bool CVelto::programOscillators(int32_t index, ParamProgramme_2_0& program, bool fromEditor)
{
    int32_t osc = 0;
    switch (index)
    {
    case kParamVco1CoarseTune:
    case kParamVco2CoarseTune:
    {
        osc = index == 0 ? 0 : 1;
        // Taken once before the loop, so every layer and voice converts with the same semitone
        // ratio, tempo display and click states.
        const ConversionState state = conversionState();
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            // A pointer rather than a value, because the conversion may change the
                            // stored tuning; it runs once per voice on that same field.
                            float* coarse =
                                &program.layers[i].Valeurs[kLayerOscCoarse + kLayerOscillatorStride * osc];
                            // The conversion writes a snapped tuning back into the program.
                            forLayerVoices(i,
                                           [&](int32_t v)
                                           {
                                               Algo.SetOscillateurCoarseTune(
                                                   v, osc,
                                                   ParamVersTuneOsc(0, coarse, kNoText,
                                                                    noRounding(fromEditor), 0, 1, state));
                                           });
                        });
        return true;
    }
    case kParamVco1Range:
    case kParamVco2Range:
        osc = index == 110 ? 0 : 1;
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            // Converted once per layer, then the same range code goes to all of
                            // the layer's voices.
                            const int32_t range =
                                oscillatorRangeCode(field(program.layers[i], osc, kLayerOscRange));
                            forLayerVoices(i, [&](int32_t v) { Algo.SetOscillateurRange(v, osc, range); });
                        });
        return true;
    case kParamVco1Saw:
    case 112:
    case 113:
    case 114:
    case kParamVco2ToVco1Pwm:
    case 118:
    case 119:
    case 120:
    case 121:
    case 507:
    {
        // The first oscillator's waveform indices and the cross modulation from oscillator 2 to
        // oscillator 1 program oscillator 0; every other index in this case programs oscillator 1.
        osc = kVco1Waveforms.contains(index) || index == kParamVco2ToVco1Pwm ? 0 : 1;
        forEditedLayers(
            EditionLayer,
            [&](int32_t i)
            {
                const Layer_1_0& layer = program.layers[i];
                // The four shape switches sit in consecutive fields starting at the triangle
                // field, and each becomes an on or off code through switchOf.
                const int32_t tri = switchOf(field(layer, osc, kLayerOscTriangle));
                const int32_t saw = switchOf(field(layer, osc, kLayerOscTriangle + 1));
                const int32_t sq = switchOf(field(layer, osc, kLayerOscTriangle + 2));
                const int32_t pul = switchOf(field(layer, osc, kLayerOscTriangle + 3));
                // With cross modulation below the on threshold, the stored shapes are played as
                // they are, PWM and the alternate mode are turned off, and the layer is done.
                if (field(layer, osc, kLayerOscCrossPwm) < kSwitchOnFrom)
                {
                    forLayerVoices(i, [&](int32_t v) { Algo.SetOscillateurWave(v, osc, tri, saw, sq, pul); });
                    forLayerVoices(i, [&](int32_t v) { Algo.SetOscillateurPwm(v, osc, 0); });
                    forLayerVoices(i, [&](int32_t v) { Algo.SetModeOscillateurSynthex(v, osc, 0); });
                    return;
                }
                // PWM is turned on before the waveform and mode are sent.
                forLayerVoices(i, [&](int32_t v) { Algo.SetOscillateurPwm(v, osc, 1); });
                // Intended: cross modulation with no shape plays the pulse on the second
                // generator model.
                const bool noShape = tri == 0 && saw == 0 && sq == 0 && pul == 0;
                // Example: all four switches off gives wave (0, 0, 0, 1) and mode 1; any switch on
                // sends the stored shapes with mode 0.
                if (noShape)
                    forLayerVoices(i, [&](int32_t v) { Algo.SetOscillateurWave(v, osc, 0, 0, 0, 1); });
                else
                    forLayerVoices(i, [&](int32_t v) { Algo.SetOscillateurWave(v, osc, tri, saw, sq, pul); });
                forLayerVoices(i,
                               [&](int32_t v) { Algo.SetModeOscillateurSynthex(v, osc, noShape ? 1 : 0); });
            });
        return true;
    }
    case 1:
    case 115:
    case 502:
    case 504:
    case 5:
    case 122:
    case 503:
    case 505:
        // Indices 1, 115, 502 and 504 select oscillator 0, the other four oscillator 1; any of
        // them resends both the width and the keyboard tracking of that oscillator.
        osc = index == 1 || index == 115 || index == 502 || index == 504 ? 0 : 1;
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const Layer_1_0& layer = program.layers[i];
                            // Intended: the saw and triangle pulse-width switches are always passed on;
                            // their stored values only cause the width to be sent again.
                            forLayerVoices(i,
                                           [&](int32_t v) {
                                               Algo.SetOscillateurWidth(
                                                   v, osc, ParamVersWidth(field(layer, osc, kLayerOscWidth)),
                                                   1, 1);
                                           });
                            // The engine has one call per oscillator for keyboard tracking, so the
                            // choice is made inside the voice loop.
                            const int32_t keyboard = switchOf(field(layer, osc, kLayerOscKeyboard));
                            forLayerVoices(i,
                                           [&](int32_t v)
                                           {
                                               if (osc == 0)
                                                   Algo.SetKeybOscillateur1(v, keyboard);
                                               else
                                                   Algo.SetKeybOscillateur2(v, keyboard);
                                           });
                        });
        return true;
    case 116:
    case 123:
        osc = index == 116 ? 0 : 1;
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            // One ring switch per oscillator, found through the oscillator stride
                            // like the other fields.
                            const int32_t ring = switchOf(field(program.layers[i], osc, kLayerOscRing));
                            forLayerVoices(i, [&](int32_t v) { Algo.SetOscillateurRingMod(v, osc, ring); });
                        });
        return true;
    case 124:
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            // A single field with no oscillator offset; it only drives the sync of
                            // oscillator 2.
                            const float sync = program.layers[i].Valeurs[kLayerOscSync];
                            // Intended: exactly 0.5 leaves the sync as it is.
                            if (sync < 0.5f)
                                forLayerVoices(i, [&](int32_t v) { Algo.SetSynchroOscillateur2(v, 0); });
                            else if (sync > 0.5f)
                                forLayerVoices(i, [&](int32_t v) { Algo.SetSynchroOscillateur2(v, 1); });
                        });
        return true;
    // Any other index is left for the other programming groups.
    default:
        return false;
    }
}

} // namespace velto
