// CAlgoVarn's forwarders: settings passed unchanged (or reordered as each receiver takes them) to a voice,
// the keyboard manager, the mask sequencer, the delay and the stereo field.
#include "engine/algo_varn.h"
#include "engine/engine_parts.h"

#include <algorithm>

namespace velto
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
} // namespace

void CAlgoVarn::SetEnveloppeDelay(int32_t voice, int32_t env, float time, double tempo, float factor,
                                  int32_t sync)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).AdsrTempsDelay(env, time, tempo, factor, sync);
}

void CAlgoVarn::SetEnveloppeLoop(int32_t voice, int32_t env, int32_t loop)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).AdsrLoop(env, loop);
}

void CAlgoVarn::SetEnveloppeLevel(int32_t voice, int32_t env, float value)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).AdsrOutLevel(env, value);
}

void CAlgoVarn::SetEnveloppeType(int32_t voice, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                 int32_t f)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).AdsrOrdre(a, b, c, d, e, f);
}

void CAlgoVarn::SetOscillateurTest(int32_t voice, int32_t a, int32_t b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).OscillateurTest(a, b);
}

void CAlgoVarn::SetOscillateurWidth(int32_t voice, int32_t osc, float width, int32_t a, int32_t b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).OscillateurWidth(osc, width, a, b);
}

void CAlgoVarn::SetOscillateurFineTune(int32_t voice, int32_t osc, float fine)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).OscillateurFineTune(osc, fine);
}

void CAlgoVarn::SetOscillateurLevel(int32_t voice, int32_t mixer, int32_t which, float level)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).VCA3Level(mixer, level, which != 0 ? 1 : 0);
}

void CAlgoVarn::SetLevelNoise(int32_t voice, int32_t mixer, float level)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).VCA3Level(mixer, level, 2);
}

void CAlgoVarn::SetVolumeLayer(int32_t voice, float level)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).VCA1Level(0, level, 7);
}

void CAlgoVarn::SetTuneLayer(int32_t voice, float tune)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).TuneLayer(tune);
}

void CAlgoVarn::SetModeOscillateurSynthex(int32_t voice, int32_t osc, int32_t on)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).SetModeOscilateur(osc, on != 0 ? 1 : 0);
}

void CAlgoVarn::SetSynchroOscillateur2(int32_t voice, int32_t on)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).OscillateurSynchro(1, on);
}

void CAlgoVarn::SetFiltreFormant(int32_t voice, float a, float b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).SetFiltreFormant(a, b);
}

void CAlgoVarn::SetLfoFreq(int32_t voice, int32_t lfo, float rate, double tempo, float factor, int32_t sync)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).LfoFrequenceSynchro(lfo, sync, factor);
    voiceAt(voice).LfoFrequence(lfo, rate, tempo);
}

void CAlgoVarn::SetLfoDelay(int32_t voice, int32_t lfo, float a, float b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).LfoDelay(lfo, a, b);
}

void CAlgoVarn::SetLfoWave(int32_t voice, int32_t lfo, int32_t i1, int32_t i2, int32_t i3, int32_t i4,
                           int32_t i5, int32_t i6, float r1, float r2, float r3, float r4)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    CSem& v = voiceAt(voice);
    v.LfoDelay(lfo, r2, r3);
    v.LfoWidth(lfo, r1, r4);
    v.LfoWave(lfo, i6, i4, i1, i3, i2, i5);
}

void CAlgoVarn::VariationDrift(int32_t voice, float amount)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).DetuneVoie(4.0f * amount);
}

void CAlgoVarn::SetTempsGlide(int32_t kbd, float time, float amount, int32_t x)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetPortamentoTime(time, -1, kbd);
    parts_->claviers.SetGlideAmount(x, amount, -1, kbd);
}

void CAlgoVarn::SetSelectPortamento(int32_t kbd, int32_t a, int32_t b, int32_t c)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetSelectPortamento(a, b, c, 0, -1, kbd);
}

void CAlgoVarn::SetPortamentoOn(int32_t kbd, int32_t a, int32_t b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetPortamentoOnOff(b, a, kbd);
}

void CAlgoVarn::SetAfterTouch(float value, int32_t a, int32_t b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetAfterTouch(value, a, b);
}

void CAlgoVarn::SetMolette(float value, int32_t kbd)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetMolette(value, kbd);
}

void CAlgoVarn::SetPitchBend(float value, int32_t kbd)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetPitchBend(value, kbd);
}

void CAlgoVarn::SetControllerRange(float a, float b, float c, float d, float e)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetControllerRange(a, b, c, d, e, 1.0f, 1.0f);
}

void CAlgoVarn::SetAfterTouchRange(float value)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetAfterTouchRange(value);
}

void CAlgoVarn::SetLegato(int32_t on)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetLegato(on, -1);
}

void CAlgoVarn::KeybHold(int32_t on, int32_t kbd)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetFootSwitch(on, -1, kbd);
}

void CAlgoVarn::SetArpeggiator(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetArpeggiator(a, b, c, 0, 0, d, e, f, g);
}

void CAlgoVarn::SetArpeggiatorRate(int32_t kbd, float rate, double tempo, float factor, int32_t sync, float x,
                                   float y)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetArpeggiatorRate(kbd, sync, static_cast<double>(rate), static_cast<double>(factor),
                                        tempo, x, y);
}

void CAlgoVarn::SetArpeggiatorChordSequence(int32_t kbd, const char* text)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetArpeggiatorChordSequence(kbd, text);
}

void CAlgoVarn::SetVoicesOrderTab(int32_t kbd, const char* text)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.SetOrdreSEM(kbd, text);
}

void CAlgoVarn::SetProgClavier(int32_t a, int32_t b, int32_t c, int32_t d)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.ProgrammationClavier(a, c, d, b);
}

void CAlgoVarn::ReInitCircular()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.ReInitCircular();
}

void CAlgoVarn::GenereTriggClavier()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->claviers.GenereTriggClavier(0);
}

void CAlgoVarn::ManualStartStop(int32_t a, double b, int32_t c)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.ManualStartStop(a, b, c);
}

void CAlgoVarn::StartStop(int32_t run, double position)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.StartStop(run, position);
}

void CAlgoVarn::TapTempo()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.TapTempo();
}

void CAlgoVarn::SetMaskOnOff(int32_t on)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.MaskOnOff(on);
}

void CAlgoVarn::SetTypeTempo(int32_t type)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.SetTypeTempo(type);
}

void CAlgoVarn::SetTempoFix(float bpm)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.SetTempoFix(bpm);
}

void CAlgoVarn::SetMasqueRate(float rate, double factor, float tempo, int32_t sync)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.SetRate(rate, factor, tempo, sync);
}

void CAlgoVarn::SetMask(int32_t a, int32_t b, int32_t c)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.SetMask(a, b, c);
}

void CAlgoVarn::SetLocator(int32_t a, int32_t b, float c, float d, float e, float f)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.SetLocator(a, b, c, d, e, f);
}

void CAlgoVarn::SetAttackReleaseLocator(float a, float b, float c, float d)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.SetAttackReleaseLocator(a, b, c, d);
}

void CAlgoVarn::SetTempo(double bpm, double b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->masque.SetTempoDAW(bpm, b, 1.0);
}

void CAlgoVarn::SetTempsDelai(float a, float b, double c, double d, float e, int32_t f)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->delai.SetTemps(a, b, 0.0f, c, d, 0.0, static_cast<double>(e), f, 0);
}

void CAlgoVarn::SetLevelDelai(float a, float b, float c, float d)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->delai.SetLevel(a, b, c, d);
}

void CAlgoVarn::SetDampDelai(float value)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->delai.SetDamp(value);
}

void CAlgoVarn::SetSourceStereoSim(float a, float b, int32_t voice)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->stereo.SetPositionSource(a, b, voice);
}

void CAlgoVarn::SetMicroStereoSim(float a, float b, float c, float d, float e)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->stereo.SetPositionMicro(a, b, c, d, static_cast<float>(2.0 * static_cast<double>(e) * kPi - kPi));
}

void CAlgoVarn::SetRoomStereoSim(float a, int32_t i, float c)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->stereo.SetRoom(i, a, 0, c, 1);
}

void CAlgoVarn::SetByPassStereoSim(int32_t on)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->stereo.SetByPass(on);
}

void CAlgoVarn::SetSourcePolaireStereoSim(int32_t mode, float pan, float radius, float angle, int32_t voice)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    parts_->stereo.SetPanPot(mode, pan, voice);
    parts_->stereo.SetPositionSourcePolaire(radius, angle, voice);
}

float CAlgoVarn::GetTempsCourant()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    return parts_->masque.GetTempsCourant();
}

float CAlgoVarn::GetCurrentTempo()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    return parts_->masque.GetCurrentTempo();
}

int32_t CAlgoVarn::IsSEMTrigg(int32_t voice)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    const float* gate = parts_->claviers.signal(CGestionClaviers::kSortieGate, voice);
    return gate && gate[0] > 0.5f ? 1 : 0;
}

int32_t CAlgoVarn::IsSEMAffected(int32_t voice)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    const CGestionClaviers& claviers = parts_->claviers;
    return claviers.IsAlreadyAffected(0, voice) || claviers.IsAlreadyAffectedByGuitare(voice) ||
                   claviers.IsAlreadyAffectedBySeq(voice)
               ? 1
               : 0;
}

void CAlgoVarn::SetChaoxFreq(int32_t voice, int32_t index, float rate, double syncFactor, float tempo,
                             int32_t sync)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).ChaoxFrequenceSynchro(index, sync, tempo);
    voiceAt(voice).ChaoxFrequence(index, rate, syncFactor);
}

void CAlgoVarn::SetChaoxDelay(int32_t voice, int32_t index, float delayMs, float fadeMs)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).ChaoxDelay(index, delayMs, fadeMs);
}

void CAlgoVarn::SetChaox(int32_t voice, int32_t index, int32_t type, float shape, float smoothingMs,
                         float level)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).ChaoxType(index, type, shape, smoothingMs, level);
}

void CAlgoVarn::GetChaox(int32_t voice, int32_t index, float* u, float* v)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).GetChaox(index, u, v);
}

void CAlgoVarn::SetRythmLfoFreq(int32_t voice, int32_t index, float phase, float rate, double syncFactor,
                                float tempo, int32_t sync)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).RythmLfoFrequenceSynchro(index, sync, tempo);
    voiceAt(voice).RythmLfoFrequence(index, phase, rate, syncFactor);
}

void CAlgoVarn::SetRythmLfoDelay(int32_t voice, int32_t index, float delayMs, float fadeMs)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).RythmLfoDelay(index, delayMs, fadeMs);
}

void CAlgoVarn::SetRythmLfo(int32_t voice, int32_t index, float a, float b)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    voiceAt(voice).RythmLfoType(index, a, b);
}

void CAlgoVarn::SetArpeggiatorAutonome(int32_t on)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    arpeggiateurAutonome = on;
}

void CAlgoVarn::RunFine()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    motFin = 0;
}

void CAlgoVarn::Mixage(float* dst, const float* src, int32_t n) noexcept
{
    if (dst && src && n > 0)
        std::copy_n(src, n, dst);
}

} // namespace velto
