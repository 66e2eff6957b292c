// CAlgoVarn's forwarders: settings passed unchanged (or reordered as each receiver takes them) to a voice,
// the keyboard manager, the mask sequencer, the delay and the stereo field.
#include "engine/engine.h"
#include "dsp/constants.h"
#include "engine/engine_parts.h"

#include <algorithm>

namespace velto
{

// Every setter here follows one pattern: it hands its own member pointer and arguments to defer,
// returns at once when defer reports true, and otherwise runs the receiver call now while an
// EngineHold is in scope.
void CAlgoVarn::SetEnveloppeDelay(int32_t voice, int32_t env, float time, double tempo, float factor,
                                  int32_t sync)
{
    // The argument list given to defer must match this member's parameter list exactly, because
    // the same member is named, so a change to the signature must be mirrored here.
    if (defer(&CAlgoVarn::SetEnveloppeDelay, voice, env, time, tempo, factor, sync))
        return;
    // The hold is declared only after the defer check, so a call that is deferred never takes it;
    // it lasts until the closing brace and so covers the whole receiver call.
    const EngineHold hold(*this);
    voiceAt(voice).AdsrTempsDelay(env, time, tempo, factor, sync);
}

void CAlgoVarn::SetEnveloppeLoop(int32_t voice, int32_t env, int32_t loop)
{
    if (defer(&CAlgoVarn::SetEnveloppeLoop, voice, env, loop))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).AdsrLoop(env, loop);
}

void CAlgoVarn::SetEnveloppeLevel(int32_t voice, int32_t env, float value)
{
    if (defer(&CAlgoVarn::SetEnveloppeLevel, voice, env, value))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).AdsrOutLevel(env, value);
}

void CAlgoVarn::SetEnveloppeType(int32_t voice, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                 int32_t f)
{
    if (defer(&CAlgoVarn::SetEnveloppeType, voice, a, b, c, d, e, f))
        return;
    const EngineHold hold(*this);
    // The six ordering values pass through in the order received; nothing is checked or reordered
    // here.
    voiceAt(voice).AdsrOrdre(a, b, c, d, e, f);
}

void CAlgoVarn::SetOscillateurTest(int32_t voice, int32_t a, int32_t b)
{
    if (defer(&CAlgoVarn::SetOscillateurTest, voice, a, b))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).OscillateurTest(a, b);
}

void CAlgoVarn::SetOscillateurWidth(int32_t voice, int32_t osc, float width, int32_t a, int32_t b)
{
    if (defer(&CAlgoVarn::SetOscillateurWidth, voice, osc, width, a, b))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).OscillateurWidth(osc, width, a, b);
}

void CAlgoVarn::SetOscillateurFineTune(int32_t voice, int32_t osc, float fine)
{
    if (defer(&CAlgoVarn::SetOscillateurFineTune, voice, osc, fine))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).OscillateurFineTune(osc, fine);
}

void CAlgoVarn::SetOscillateurLevel(int32_t voice, int32_t mixer, int32_t which, float level)
{
    if (defer(&CAlgoVarn::SetOscillateurLevel, voice, mixer, which, level))
        return;
    const EngineHold hold(*this);
    // Any nonzero which becomes 1 and zero stays 0, so this path only ever reaches the mixer
    // inputs 0 and 1 (which = 5 gives 1). Input 2 of the same mixer is the one SetLevelNoise uses.
    voiceAt(voice).VCA3Level(mixer, level, which != 0 ? 1 : 0);
}

void CAlgoVarn::SetLevelNoise(int32_t voice, int32_t mixer, float level)
{
    if (defer(&CAlgoVarn::SetLevelNoise, voice, mixer, level))
        return;
    const EngineHold hold(*this);
    // Fixed input 2 keeps noise apart from the two oscillator inputs that SetOscillateurLevel can
    // reach.
    voiceAt(voice).VCA3Level(mixer, level, 2);
}

void CAlgoVarn::SetVolumeLayer(int32_t voice, float level)
{
    if (defer(&CAlgoVarn::SetVolumeLayer, voice, level))
        return;
    const EngineHold hold(*this);
    // The layer volume always goes to mixer 0 with the fixed selector 7; the voice is the only
    // thing that varies.
    voiceAt(voice).VCA1Level(0, level, 7);
}

void CAlgoVarn::SetTuneLayer(int32_t voice, float tune)
{
    if (defer(&CAlgoVarn::SetTuneLayer, voice, tune))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).TuneLayer(tune);
}

void CAlgoVarn::SetModeOscillateurSynthex(int32_t voice, int32_t osc, int32_t on)
{
    if (defer(&CAlgoVarn::SetModeOscillateurSynthex, voice, osc, on))
        return;
    const EngineHold hold(*this);
    // on is reduced to 0 or 1 here, whereas SetSynchroOscillateur2 passes its flag on unchanged.
    voiceAt(voice).SetModeOscilateur(osc, on != 0 ? 1 : 0);
}

void CAlgoVarn::SetSynchroOscillateur2(int32_t voice, int32_t on)
{
    if (defer(&CAlgoVarn::SetSynchroOscillateur2, voice, on))
        return;
    const EngineHold hold(*this);
    // The oscillator index is fixed at 1; on is not normalised.
    voiceAt(voice).OscillateurSynchro(1, on);
}

void CAlgoVarn::SetFiltreFormant(int32_t voice, float a, float b)
{
    if (defer(&CAlgoVarn::SetFiltreFormant, voice, a, b))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).SetFiltreFormant(a, b);
}

void CAlgoVarn::SetLfoFreq(int32_t voice, int32_t lfo, float rate, double tempo, float factor, int32_t sync)
{
    if (defer(&CAlgoVarn::SetLfoFreq, voice, lfo, rate, tempo, factor, sync))
        return;
    const EngineHold hold(*this);
    // The sync mode and factor are set before the frequency, so LfoFrequence runs with the new
    // synchro already in place. tempo goes only to the frequency call.
    voiceAt(voice).LfoFrequenceSynchro(lfo, sync, factor);
    voiceAt(voice).LfoFrequence(lfo, rate, tempo);
}

void CAlgoVarn::SetLfoDelay(int32_t voice, int32_t lfo, float a, float b)
{
    if (defer(&CAlgoVarn::SetLfoDelay, voice, lfo, a, b))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).LfoDelay(lfo, a, b);
}

void CAlgoVarn::SetLfoWave(int32_t voice, int32_t lfo, int32_t i1, int32_t i2, int32_t i3, int32_t i4,
                           int32_t i5, int32_t i6, float r1, float r2, float r3, float r4)
{
    if (defer(&CAlgoVarn::SetLfoWave, voice, lfo, i1, i2, i3, i4, i5, i6, r1, r2, r3, r4))
        return;
    const EngineHold hold(*this);
    // One reference serves all three calls, so voiceAt is evaluated once.
    CSem& v = voiceAt(voice);
    // The four floats are split: r2 and r3 go to the delay, and r1 and r4 go to the width. The six
    // integers are reordered for LfoWave as i6, i4, i1, i3, i2, i5, so a change in the caller's
    // order must be matched here.
    v.LfoDelay(lfo, r2, r3);
    v.LfoWidth(lfo, r1, r4);
    v.LfoWave(lfo, i6, i4, i1, i3, i2, i5);
}

void CAlgoVarn::VariationDrift(int32_t voice, float amount)
{
    if (defer(&CAlgoVarn::VariationDrift, voice, amount))
        return;
    const EngineHold hold(*this);
    // The amount is scaled by four before it reaches the voice: amount 0.5 gives DetuneVoie(2.0).
    voiceAt(voice).DetuneVoie(4.0f * amount);
}

void CAlgoVarn::SetTempsGlide(int32_t kbd, float time, float amount, int32_t x)
{
    if (defer(&CAlgoVarn::SetTempsGlide, kbd, time, amount, x))
        return;
    const EngineHold hold(*this);
    // Time is set before glide amount; both calls pass -1 ahead of kbd, and x moves ahead of
    // amount.
    parts_->claviers.SetPortamentoTime(time, -1, kbd);
    parts_->claviers.SetGlideAmount(x, amount, -1, kbd);
}

void CAlgoVarn::SetSelectPortamento(int32_t kbd, int32_t a, int32_t b, int32_t c)
{
    if (defer(&CAlgoVarn::SetSelectPortamento, kbd, a, b, c))
        return;
    const EngineHold hold(*this);
    // A 0 and a -1 are inserted before kbd; a, b and c keep their order.
    parts_->claviers.SetSelectPortamento(a, b, c, 0, -1, kbd);
}

void CAlgoVarn::SetPortamentoOn(int32_t kbd, int32_t a, int32_t b)
{
    if (defer(&CAlgoVarn::SetPortamentoOn, kbd, a, b))
        return;
    const EngineHold hold(*this);
    // a and b swap places: the keyboard manager receives b first, then a.
    parts_->claviers.SetPortamentoOnOff(b, a, kbd);
}

void CAlgoVarn::SetAfterTouch(float value, int32_t a, int32_t b)
{
    if (defer(&CAlgoVarn::SetAfterTouch, value, a, b))
        return;
    const EngineHold hold(*this);
    parts_->claviers.SetAfterTouch(value, a, b);
}

void CAlgoVarn::SetMolette(float value, int32_t kbd)
{
    if (defer(&CAlgoVarn::SetMolette, value, kbd))
        return;
    const EngineHold hold(*this);
    parts_->claviers.SetMolette(value, kbd);
}

void CAlgoVarn::SetPitchBend(float value, int32_t kbd)
{
    if (defer(&CAlgoVarn::SetPitchBend, value, kbd))
        return;
    const EngineHold hold(*this);
    parts_->claviers.SetPitchBend(value, kbd);
}

void CAlgoVarn::SetControllerRange(float a, float b, float c, float d, float e)
{
    if (defer(&CAlgoVarn::SetControllerRange, a, b, c, d, e))
        return;
    const EngineHold hold(*this);
    // The five ranges are extended with two fixed values of 1.0f.
    parts_->claviers.SetControllerRange(a, b, c, d, e, 1.0f, 1.0f);
}

void CAlgoVarn::SetAfterTouchRange(float value)
{
    if (defer(&CAlgoVarn::SetAfterTouchRange, value))
        return;
    const EngineHold hold(*this);
    parts_->claviers.SetAfterTouchRange(value);
}

void CAlgoVarn::SetLegato(int32_t on)
{
    if (defer(&CAlgoVarn::SetLegato, on))
        return;
    const EngineHold hold(*this);
    // Legato takes no keyboard index here, only the fixed -1 after the flag.
    parts_->claviers.SetLegato(on, -1);
}

void CAlgoVarn::KeybHold(int32_t on, int32_t kbd)
{
    if (defer(&CAlgoVarn::KeybHold, on, kbd))
        return;
    const EngineHold hold(*this);
    // The hold flag is passed as the foot switch state, with -1 between it and kbd.
    parts_->claviers.SetFootSwitch(on, -1, kbd);
}

void CAlgoVarn::SetArpeggiator(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g)
{
    if (defer(&CAlgoVarn::SetArpeggiator, a, b, c, d, e, f, g))
        return;
    const EngineHold hold(*this);
    // Two zeros are inserted after c, so the receiver gets (a, b, c, 0, 0, d, e, f, g).
    parts_->claviers.SetArpeggiator(a, b, c, 0, 0, d, e, f, g);
}

void CAlgoVarn::SetArpeggiatorRate(int32_t kbd, float rate, double tempo, float factor, int32_t sync, float x,
                                   float y)
{
    if (defer(&CAlgoVarn::SetArpeggiatorRate, kbd, rate, tempo, factor, sync, x, y))
        return;
    // In the call below, sync moves ahead of rate, rate and factor are widened to double, and x
    // and y pass through last.
    const EngineHold hold(*this);
    // Intended: the plug-in hands the clock factor in the tempo slot and the host tempo in the factor slot;
    // passing them on in this order gives the keyboard (rate, factor, tempo).
    parts_->claviers.SetArpeggiatorRate(kbd, sync, static_cast<double>(rate), tempo,
                                        static_cast<double>(factor), x, y);
}

void CAlgoVarn::SetArpeggiatorChordSequence(int32_t kbd, const char* text)
{
    // When a call travels through EngineCommandQueue, CarriedArgument<const char*> keeps at most
    // 63 characters plus the terminator, and a null text arrives as an empty string rather than
    // null.
    if (defer(&CAlgoVarn::SetArpeggiatorChordSequence, kbd, text))
        return;
    const EngineHold hold(*this);
    parts_->claviers.SetArpeggiatorChordSequence(kbd, text);
}

void CAlgoVarn::SetVoicesOrderTab(int32_t kbd, const char* text)
{
    if (defer(&CAlgoVarn::SetVoicesOrderTab, kbd, text))
        return;
    const EngineHold hold(*this);
    // The text is handed on as given; any limit on its length or content lies with the receiver.
    parts_->claviers.SetOrdreSEM(kbd, text);
}

void CAlgoVarn::SetProgClavier(int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (defer(&CAlgoVarn::SetProgClavier, a, b, c, d))
        return;
    const EngineHold hold(*this);
    // b moves to the end: the receiver gets (a, c, d, b).
    parts_->claviers.ProgrammationClavier(a, c, d, b);
}

void CAlgoVarn::ReInitCircular()
{
    if (defer(&CAlgoVarn::ReInitCircular))
        return;
    const EngineHold hold(*this);
    parts_->claviers.ReInitCircular();
}

void CAlgoVarn::GenereTriggClavier()
{
    if (defer(&CAlgoVarn::GenereTriggClavier))
        return;
    const EngineHold hold(*this);
    // Trigger generation always targets index 0; no keyboard can be chosen from here.
    parts_->claviers.GenereTriggClavier(0);
}

void CAlgoVarn::ManualStartStop(int32_t a, double b, int32_t c)
{
    if (defer(&CAlgoVarn::ManualStartStop, a, b, c))
        return;
    const EngineHold hold(*this);
    // The three calls to masque from here on pass their arguments through unchanged and in order.
    parts_->masque.ManualStartStop(a, b, c);
}

void CAlgoVarn::StartStop(int32_t run, double position)
{
    if (defer(&CAlgoVarn::StartStop, run, position))
        return;
    const EngineHold hold(*this);
    parts_->masque.StartStop(run, position);
}

void CAlgoVarn::TapTempo()
{
    if (defer(&CAlgoVarn::TapTempo))
        return;
    const EngineHold hold(*this);
    parts_->masque.TapTempo();
}

void CAlgoVarn::SetMaskOnOff(int32_t on)
{
    if (defer(&CAlgoVarn::SetMaskOnOff, on))
        return;
    const EngineHold hold(*this);
    parts_->masque.MaskOnOff(on);
}

void CAlgoVarn::SetTypeTempo(int32_t type)
{
    if (defer(&CAlgoVarn::SetTypeTempo, type))
        return;
    const EngineHold hold(*this);
    parts_->masque.SetTypeTempo(type);
}

void CAlgoVarn::SetTempoFix(float bpm)
{
    if (defer(&CAlgoVarn::SetTempoFix, bpm))
        return;
    const EngineHold hold(*this);
    parts_->masque.SetTempoFix(bpm);
}

void CAlgoVarn::SetMasqueRate(float rate, double factor, float tempo, int32_t sync)
{
    if (defer(&CAlgoVarn::SetMasqueRate, rate, factor, tempo, sync))
        return;
    const EngineHold hold(*this);
    parts_->masque.SetRate(rate, factor, tempo, sync);
}

void CAlgoVarn::SetMask(int32_t a, int32_t b, int32_t c)
{
    if (defer(&CAlgoVarn::SetMask, a, b, c))
        return;
    const EngineHold hold(*this);
    parts_->masque.SetMask(a, b, c);
}

void CAlgoVarn::SetLocator(int32_t a, int32_t b, float c, float d, float e, float f)
{
    if (defer(&CAlgoVarn::SetLocator, a, b, c, d, e, f))
        return;
    const EngineHold hold(*this);
    parts_->masque.SetLocator(a, b, c, d, e, f);
}

void CAlgoVarn::SetAttackReleaseLocator(float a, float b, float c, float d)
{
    if (defer(&CAlgoVarn::SetAttackReleaseLocator, a, b, c, d))
        return;
    const EngineHold hold(*this);
    parts_->masque.SetAttackReleaseLocator(a, b, c, d);
}

void CAlgoVarn::SetTempo(double bpm, double b)
{
    if (defer(&CAlgoVarn::SetTempo, bpm, b))
        return;
    const EngineHold hold(*this);
    // A third argument of 1.0 is always added to the host tempo and b.
    parts_->masque.SetTempoDAW(bpm, b, 1.0);
}

void CAlgoVarn::SetTempsDelai(float a, float b, double c, double d, float e, int32_t f)
{
    if (defer(&CAlgoVarn::SetTempsDelai, a, b, c, d, e, f))
        return;
    const EngineHold hold(*this);
    // Fixed zeros fill the third, sixth and ninth slots; e is widened to double before it is
    // passed, and c and d pass straight through.
    parts_->delai.SetTemps(a, b, 0.0f, c, d, 0.0, static_cast<double>(e), f, 0);
}

void CAlgoVarn::SetLevelDelai(float a, float b, float c, float d)
{
    if (defer(&CAlgoVarn::SetLevelDelai, a, b, c, d))
        return;
    const EngineHold hold(*this);
    parts_->delai.SetLevel(a, b, c, d);
}

void CAlgoVarn::SetDampDelai(float value)
{
    if (defer(&CAlgoVarn::SetDampDelai, value))
        return;
    const EngineHold hold(*this);
    parts_->delai.SetDamp(value);
}

void CAlgoVarn::SetSourceStereoSim(float a, float b, int32_t voice)
{
    if (defer(&CAlgoVarn::SetSourceStereoSim, a, b, voice))
        return;
    const EngineHold hold(*this);
    parts_->stereo.SetPositionSource(a, b, voice);
}

void CAlgoVarn::SetMicroStereoSim(float a, float b, float c, float d, float e)
{
    if (defer(&CAlgoVarn::SetMicroStereoSim, a, b, c, d, e))
        return;
    const EngineHold hold(*this);
    // e is mapped linearly onto an angle: 2·e·kPi − kPi, computed in double and then narrowed. e =
    // 0 gives −kPi, 0.5 gives 0, and 1 gives kPi.
    parts_->stereo.SetPositionMicro(a, b, c, d, static_cast<float>(2.0 * static_cast<double>(e) * kPi - kPi));
}

void CAlgoVarn::SetRoomStereoSim(float a, int32_t i, float c)
{
    if (defer(&CAlgoVarn::SetRoomStereoSim, a, i, c))
        return;
    const EngineHold hold(*this);
    // i moves to the front and a follows; fixed values 0 and 1 fill the third and fifth slots.
    parts_->stereo.SetRoom(i, a, 0, c, 1);
}

void CAlgoVarn::SetByPassStereoSim(int32_t on)
{
    if (defer(&CAlgoVarn::SetByPassStereoSim, on))
        return;
    const EngineHold hold(*this);
    parts_->stereo.SetByPass(on);
}

void CAlgoVarn::SetSourcePolaireStereoSim(int32_t mode, float pan, float radius, float angle, int32_t voice)
{
    if (defer(&CAlgoVarn::SetSourcePolaireStereoSim, mode, pan, radius, angle, voice))
        return;
    const EngineHold hold(*this);
    // Pan is set before the polar position; mode reaches only the pan call, and the same voice
    // index goes to both.
    parts_->stereo.SetPanPot(mode, pan, voice);
    parts_->stereo.SetPositionSourcePolaire(radius, angle, voice);
}

float CAlgoVarn::GetTempsCourant() const noexcept
{
    // Reads the atomic directly, with no defer and no hold, so it can be called from any thread
    // without waiting on the engine.
    return tempsCourant_.load(std::memory_order_acquire);
}

float CAlgoVarn::GetCurrentTempo()
{
    // Getters skip defer because a queued call could not hand back a value; they take the hold and
    // read at once.
    const EngineHold hold(*this);
    return parts_->masque.GetCurrentTempo();
}

int32_t CAlgoVarn::IsSEMTrigg(int32_t voice)
{
    const EngineHold hold(*this);
    // A null signal pointer counts as not triggered; otherwise only the first sample is compared
    // against 0.5.
    const float* gate = parts_->claviers.signal(CGestionClaviers::kSortieGate, voice);
    return gate && gate[0] > 0.5f ? 1 : 0;
}

int32_t CAlgoVarn::IsSEMAffected(int32_t voice)
{
    const EngineHold hold(*this);
    const CGestionClaviers& claviers = parts_->claviers;
    // The voice counts as affected if any of the three checks succeeds; the keyboard check uses
    // index 0 only.
    return claviers.IsAlreadyAffected(0, voice) || claviers.IsAlreadyAffectedByGuitare(voice) ||
                   claviers.IsAlreadyAffectedBySeq(voice)
               ? 1
               : 0;
}

void CAlgoVarn::SetChaoxFreq(int32_t voice, int32_t index, float rate, double syncFactor, float tempo,
                             int32_t sync)
{
    if (defer(&CAlgoVarn::SetChaoxFreq, voice, index, rate, syncFactor, tempo, sync))
        return;
    const EngineHold hold(*this);
    // Here the synchro call receives tempo and the frequency call receives syncFactor, while
    // SetLfoFreq gives its factor to the synchro call and its tempo to the frequency call.
    voiceAt(voice).ChaoxFrequenceSynchro(index, sync, tempo);
    voiceAt(voice).ChaoxFrequence(index, rate, syncFactor);
}

void CAlgoVarn::SetChaoxDelay(int32_t voice, int32_t index, float delayMs, float fadeMs)
{
    if (defer(&CAlgoVarn::SetChaoxDelay, voice, index, delayMs, fadeMs))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).ChaoxDelay(index, delayMs, fadeMs);
}

void CAlgoVarn::SetChaox(int32_t voice, int32_t index, int32_t type, float shape, float smoothingMs,
                         float level)
{
    if (defer(&CAlgoVarn::SetChaox, voice, index, type, shape, smoothingMs, level))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).ChaoxType(index, type, shape, smoothingMs, level);
}

void CAlgoVarn::GetChaox(int32_t voice, int32_t index, float* u, float* v)
{
    // The results are written through u and v under the hold; the pointers are passed on
    // unchecked.
    const EngineHold hold(*this);
    voiceAt(voice).GetChaox(index, u, v);
}

void CAlgoVarn::SetRythmLfoFreq(int32_t voice, int32_t index, float phase, float rate, double syncFactor,
                                float tempo, int32_t sync)
{
    if (defer(&CAlgoVarn::SetRythmLfoFreq, voice, index, phase, rate, syncFactor, tempo, sync))
        return;
    const EngineHold hold(*this);
    // The same order as SetChaoxFreq applies: synchro with tempo first, then phase, rate and
    // syncFactor for the frequency.
    voiceAt(voice).RythmLfoFrequenceSynchro(index, sync, tempo);
    voiceAt(voice).RythmLfoFrequence(index, phase, rate, syncFactor);
}

void CAlgoVarn::SetRythmLfoDelay(int32_t voice, int32_t index, float delayMs, float fadeMs)
{
    if (defer(&CAlgoVarn::SetRythmLfoDelay, voice, index, delayMs, fadeMs))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).RythmLfoDelay(index, delayMs, fadeMs);
}

void CAlgoVarn::SetRythmLfo(int32_t voice, int32_t index, float a, float b)
{
    if (defer(&CAlgoVarn::SetRythmLfo, voice, index, a, b))
        return;
    const EngineHold hold(*this);
    // a and b pass straight through as the rhythm LFO type settings.
    voiceAt(voice).RythmLfoType(index, a, b);
}

void CAlgoVarn::SetArpeggiatorAutonome(int32_t on)
{
    if (defer(&CAlgoVarn::SetArpeggiatorAutonome, on))
        return;
    const EngineHold hold(*this);
    // A plain member store; it goes through defer and the hold like the forwarders, so it is
    // ordered with the other queued settings.
    arpeggiateurAutonome = on;
}

void CAlgoVarn::RunFine()
{
    if (defer(&CAlgoVarn::RunFine))
        return;
    const EngineHold hold(*this);
    // motFin is cleared only under the hold, so it is never written while defer is routing calls
    // elsewhere.
    motFin = 0;
}

void CAlgoVarn::Mixage(float* dst, const float* src, int32_t n) noexcept
{
    // Copies n floats from src to dst and adds nothing; a null pointer or n of zero or less makes
    // it a no-op. It takes no hold and never defers.
    if (dst && src && n > 0)
        std::copy_n(src, n, dst);
}

} // namespace velto
