// CVelto — engine programming of the four envelopes and the three LFOs of every voice.
#include "plugin/engine_programming.h"
#include "controls/parameter_indices.h"
#include "plugin/programming_codes.h"
#include "plugin/velto.h"

namespace velto
{
namespace
{

constexpr int32_t kEnvelopeCount = 4;
// First layer field of each envelope: delay, tempo sync, attack, decay, sustain, release follow.
constexpr int32_t kEnvelopeField[kEnvelopeCount] = {39, 45, 54, 60};
constexpr int32_t kLoopField[3] = {-1, 52, 53}; // envelopes 1 and 2 can loop

constexpr int32_t kLfoCount = 3;
// First layer field of each LFO: rate, a second rate field, delay, fade-in, sine, triangle, square, ramp,
// saw, sample and hold, tempo sync, reset, mono follow.
constexpr int32_t kLfoField[kLfoCount] = {115, 128, 141};
enum LfoOffset : int32_t
{
    kRate = 0,
    kDelay = 2,
    kFade = 3,
    kSine = 4,
    kTriangle = 5,
    kSquare = 6,
    kRamp = 7,
    kSaw = 8,
    kSampleHold = 9,
    kSync = 10,
    kReset = 11,
    kMono = 12,
};
// The width and levels that SetLfoWave sets along with the shapes.
constexpr float kLfoWidth = 0.5f;
constexpr float kLfoLevel = 1.0f;

// The envelope (0 to 3) that index programs; -1 when none.
int32_t envelopeOf(int32_t index)
{
    if (kEnvelope1.contains(index) || index == kParamEnvelope1Sync)
        return 0;
    if (kEnvelope2.contains(index) || index == kParamEnvelope2Sync)
        return 1;
    if (kEnvelope3.contains(index) || index == kParamEnvelope3Sync)
        return 2;
    if (kEnvelope4.contains(index))
        return 3;
    return -1;
}

// The LFO (0 to 2) that index programs; -1 when none.
int32_t lfoOf(int32_t index)
{
    if (index == kParamLfo1Rate || index == kParamLfo1Delay || index == kParamLfo1FadeIn ||
        kLfo1Switches.contains(index))
        return 0;
    if (index == kParamLfo2Rate || index == kParamLfo2Delay || index == kParamLfo2FadeIn ||
        kLfo2Switches.contains(index))
        return 1;
    if (index == kParamLfo3Rate || index == kParamLfo3Delay || index == kParamLfo3FadeIn ||
        kLfo3Switches.contains(index))
        return 2;
    return -1;
}

} // namespace

bool CVelto::programEnvelopes(int32_t index, ParamProgramme_2_0& program)
{
    const float tempo = static_cast<float>(TempoHote.load());
    if (const int32_t e = envelopeOf(index); e >= 0)
    {
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const float* env = program.layers[i].Valeurs + kEnvelopeField[e];
                            forLayerVoices(i,
                                           [&](int32_t v)
                                           {
                                               // The tempo factor of a delay comes from the row of one minus
                                               // the value, negated: a longer delay divides the beat further.
                                               Algo.SetEnveloppeDelay(
                                                   v, e, ParamVersTempsDelayLFO(env[0]),
                                                   -ParamToDecompositionTempoDelay(kNoText, 1.0f - env[0]),
                                                   tempo, switchOf(env[1]));
                                               Algo.SetEnveloppeAttaque(v, e, ParamVersTempsAttack(env[2]));
                                               // Intended: the decay time uses the attack conversion.
                                               Algo.SetEnveloppeDecay(v, e, ParamVersTempsAttack(env[3]));
                                               Algo.SetEnveloppeSustain(v, e, passedOn(env[4]));
                                               Algo.SetEnveloppeRelease(v, e, ParamVersTempsRelease(env[5]));
                                           });
                        });
        return true;
    }
    if (index == 131 || index == 132)
    {
        const int32_t e = index == 131 ? 1 : 2;
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const int32_t loop = switchOf(program.layers[i].Valeurs[kLoopField[e]]);
                            forLayerVoices(i, [&](int32_t v) { Algo.SetEnveloppeLoop(v, e, loop); });
                        });
        return true;
    }
    const int32_t k = lfoOf(index);
    if (k < 0)
        return false;
    const ConversionState state = conversionState();
    forEditedLayers(EditionLayer,
                    [&](int32_t i)
                    {
                        float* lfo = program.layers[i].Valeurs + kLfoField[k];
                        // Intended: the engine keeps one mono switch per LFO, so the last edited layer
                        // decides.
                        Algo.SetLfoMono(k, switchOf(lfo[kMono]));
                        forLayerVoices(i, [&](int32_t v) { Algo.SetTriggLFO(v, k, switchOf(lfo[kReset])); });
                        forLayerVoices(i,
                                       [&](int32_t v)
                                       {
                                           // The rate may snap to a whole BPM first (not in a full
                                           // reprogramming); the tempo factor reads the stored rate
                                           // afterwards, unnegated.
                                           const float rate = ParamVersFreqLfo(&lfo[kRate], rateNoRounding(),
                                                                               kNoText, state);
                                           const double factor =
                                               ParamToDecompositionTempoDelay(kNoText, lfo[kRate]);
                                           Algo.SetLfoFreq(v, k, rate, factor, tempo, switchOf(lfo[kSync]));
                                       });
                        forLayerVoices(i,
                                       [&](int32_t v)
                                       {
                                           Algo.SetLfoWave(v, k, switchOf(lfo[kSaw]), switchOf(lfo[kSquare]),
                                                           switchOf(lfo[kRamp]), switchOf(lfo[kTriangle]),
                                                           switchOf(lfo[kSampleHold]), switchOf(lfo[kSine]),
                                                           kLfoWidth, 0.0f, 0.0f, kLfoLevel);
                                       });
                        // After the wave, which clears the delay and fade-in.
                        forLayerVoices(i,
                                       [&](int32_t v) {
                                           Algo.SetLfoDelay(v, k, ParamVersTempsDelayLFO(lfo[kDelay]),
                                                            ParamVersTempsAttack(lfo[kFade]));
                                       });
                    });
    return true;
}

} // namespace velto
