// CAlgoVarn's parameter interface: play mode and polyphony, voice enabling, the effect and equaliser
// switches, forwarders to the voices and the keyboard manager, and the engine's queries.
#include "engine/engine.h"
#include "engine/engine_parts.h"

#include <algorithm>

namespace velto
{

// Puts every per-voice setter record back to its starting values: each voice factor becomes 1.0,
// the oscillator, noise, PWM, ring-mod and LFO trigger flags and the rhythm triggers become 0, and
// each mixer link slot becomes -1 rather than 0.
void CAlgoVarn::resetVoiceSetterStates() noexcept
{
    facteurVoie.fill(1.0f);
    for (auto& flags : clavierOsc)
        flags = {0, 0};
    env2VersFiltre2.fill(0);
    for (auto& s : sourceBruit)
        s = {0, 0};
    for (auto& s : pwmOsc)
        s = {0, 0};
    for (auto& s : ringModOsc)
        s = {0, 0};
    for (auto& s : triggLfo)
        s = {0, 0, 0};
    triggRythmLfo.fill(0);
    for (auto& s : liensMixer)
        s = {-1, -1, -1, -1};
}

void CAlgoVarn::allNotesOff() noexcept
{
    // The keyboard manager gets a note whose first field is -1. The polyphony and play-mode
    // setters call this before they change voices, so no note is left held across the change.
    parts_->claviers.TraitementNote(stNote{-1, 0, 0, 0});
}

// Moves polyphonie one voice at a time toward polyphonieDemandee. For example, going from 4 to 2
// disables and releases voices 3 then 2, and going from 4 to 6 assigns and enables voices 4 and 5
// on keyboard 0.
void CAlgoVarn::progNbrPolyphonie() noexcept
{
    CGestionClaviers& claviers = parts_->claviers;
    while (polyphonieDemandee < polyphonie)
    {
        // polyphonie is a count, so it is decremented first to reach the index of the highest
        // active voice.
        --polyphonie;
        actifVoie[static_cast<size_t>(polyphonie)] = 0;
        claviers.LiberationSEM(0, polyphonie);
    }
    // The kVoiceCount bound keeps the index inside actifVoie whatever value polyphonieDemandee
    // holds.
    while (polyphonieDemandee > polyphonie && polyphonie < kVoiceCount)
    {
        // The check keeps a voice that keyboard 0 already holds from being assigned to it a second
        // time.
        if (!claviers.IsAlreadyAffected(0, polyphonie))
            claviers.AffectationSEM(0, polyphonie);
        actifVoie[static_cast<size_t>(polyphonie)] = 1;
        ++polyphonie;
    }
}

void CAlgoVarn::SetNbrPolyphonie(int32_t n)
{
    // If defer returns true, the call stops here and touches no state. Otherwise EngineHold is
    // held for the rest of the body. Each setter and deferred entry point in both files opens this
    // way.
    if (defer(&CAlgoVarn::SetNbrPolyphonie, n))
        return;
    const EngineHold hold(*this);
    // Notes go off before the new count is stored and applied, so progNbrPolyphonie never disables
    // a voice that is still playing a note.
    allNotesOff();
    // A count above the sixteen voices enables them all; below 0, none.
    polyphonieDemandee = std::clamp(n, 0, kVoiceCount);
    progNbrPolyphonie();
}

void CAlgoVarn::SelectModeJeux(int32_t type, int32_t keyboard, int32_t count)
{
    if (defer(&CAlgoVarn::SelectModeJeux, type, keyboard, count))
        return;
    const EngineHold hold(*this);
    // The same triple returns early, so repeating the current play mode cuts no notes and stops no
    // envelopes.
    if (type == typeJeux && keyboard == clavierJeux && count == nbrJeux)
        return;
    typeJeux = type;
    clavierJeux = keyboard;
    nbrJeux = count;
    allNotesOff();
    // After the notes go off, every voice's envelopes are stopped as well.
    for (CSem& voice : parts_->voices)
        voice.StopEnveloppes();
    // The keyboard manager is reconfigured before progNbrPolyphonie, so voices are reassigned to
    // keyboard 0 under the new layout.
    parts_->claviers.TypeClavier(keyboard, type, count);
    progNbrPolyphonie();
}

void CAlgoVarn::ActivationVoie(int32_t voice, int32_t on)
{
    if (defer(&CAlgoVarn::ActivationVoie, voice, on))
        return;
    const EngineHold hold(*this);
    // A voice index outside 0..kVoiceCount-1 is ignored without any error.
    if (voice >= 0 && voice < kVoiceCount)
        actifVoie[static_cast<size_t>(voice)] = on;
}

void CAlgoVarn::SetLfoMono(int32_t lfo, int32_t on)
{
    if (defer(&CAlgoVarn::SetLfoMono, lfo, on))
        return;
    const EngineHold hold(*this);
    // Only LFOs 0, 1 and 2 exist here, and any other index is ignored.
    if (lfo >= 0 && lfo < 3)
        lfoMono[static_cast<size_t>(lfo)] = on;
}

void CAlgoVarn::SetEQ(int32_t on)
{
    if (defer(&CAlgoVarn::SetEQ, on))
        return;
    const EngineHold hold(*this);
    eqOn = on;
}

void CAlgoVarn::SetFiltre(int32_t which, float p, float q, float r, int32_t on)
{
    if (defer(&CAlgoVarn::SetFiltre, which, p, q, r, on))
        return;
    const EngineHold hold(*this);
    // Any nonzero `which` selects stage 1 and zero selects stage 0, so for example 5 and 1 both
    // address stage 1.
    const size_t stage = which != 0 ? 1 : 0;
    etageOn[stage] = on;
    // Both channels of the chosen stage get type 10 (stage 1) or 11 (stage 0) and the same
    // parameters. They are passed in the order p, r, q.
    for (CFiltrage12dB& f : parts_->eq[stage])
    {
        f.SetTypeFiltre(which != 0 ? 10 : 11);
        f.SetParamFiltre(p, r, q);
    }
}

void CAlgoVarn::SetPhaser(int32_t on, float dryWet, float p1v, float p2v, float p3v, float p4v, float p5v)
{
    if (defer(&CAlgoVarn::SetPhaser, on, dryWet, p1v, p2v, p3v, p4v, p5v))
        return;
    const EngineHold hold(*this);
    // The flag is true only while the phaser is on and was either already starting or previously
    // off. Off to on sets it, on to on keeps it, and any off clears it. phaserOn is written
    // afterwards because the expression reads its old value.
    effectsStarting_.phaser = on != 0 && (effectsStarting_.phaser || phaserOn == 0);
    phaserOn = on;
    parts_->phaser.setParametre(p1v, p2v, p3v, p4v, p5v);
    parts_->phaser.SetDryWet(dryWet);
}

void CAlgoVarn::SetDryWetDelai(float mix, int32_t on)
{
    if (defer(&CAlgoVarn::SetDryWetDelai, mix, on))
        return;
    const EngineHold hold(*this);
    parts_->delai.SetDryWet(mix);
    // This follows the same rule as the phaser's starting flag, and turning the delay off also
    // restarts it.
    effectsStarting_.delay = on != 0 && (effectsStarting_.delay || delaiOn == 0);
    delaiOn = on;
    if (on == 0)
        parts_->delai.Restart();
}

void CAlgoVarn::SetChorus(float rate, float a, float b, float mix, float c, int32_t i1, int32_t i2,
                          int32_t on)
{
    if (defer(&CAlgoVarn::SetChorus, rate, a, b, mix, c, i1, i2, on))
        return;
    const EngineHold hold(*this);
    effectsStarting_.chorus = on != 0 && (effectsStarting_.chorus || chorusOn == 0);
    chorusOn = on;
    // Switching the chorus off restarts it before the new parameters, rate and mix are applied.
    if (on == 0)
        parts_->chorus.Restart();
    parts_->chorus.SetParamChorus(a, b, i1, i2, c);
    parts_->chorus.SetFreqChorus(rate);
    parts_->chorus.SetDryWet(mix);
}

void CAlgoVarn::SetEnveloppeAttaque(int32_t voice, int32_t env, float value)
{
    if (defer(&CAlgoVarn::SetEnveloppeAttaque, voice, env, value))
        return;
    const EngineHold hold(*this);
    // The four envelope setters, and the oscillator setters after them, only forward to the voice
    // that voiceAt returns, each under the hold.
    voiceAt(voice).AdsrTempsAttaque(env, value);
}

void CAlgoVarn::SetEnveloppeDecay(int32_t voice, int32_t env, float value)
{
    if (defer(&CAlgoVarn::SetEnveloppeDecay, voice, env, value))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).AdsrTempsDecay(env, value);
}

void CAlgoVarn::SetEnveloppeSustain(int32_t voice, int32_t env, float value)
{
    if (defer(&CAlgoVarn::SetEnveloppeSustain, voice, env, value))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).AdsrNiveauSustain(env, value);
}

void CAlgoVarn::SetEnveloppeRelease(int32_t voice, int32_t env, float value)
{
    if (defer(&CAlgoVarn::SetEnveloppeRelease, voice, env, value))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).AdsrTempsRelease(env, value);
}

void CAlgoVarn::SetOscillateurRange(int32_t voice, int32_t osc, int32_t range)
{
    if (defer(&CAlgoVarn::SetOscillateurRange, voice, osc, range))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).OscillateurRange(osc, range);
}

void CAlgoVarn::SetOscillateurCoarseTune(int32_t voice, int32_t osc, float coarse)
{
    if (defer(&CAlgoVarn::SetOscillateurCoarseTune, voice, osc, coarse))
        return;
    const EngineHold hold(*this);
    voiceAt(voice).OscillateurCoarseTune(osc, coarse);
}

void CAlgoVarn::SetOscillateurWave(int32_t voice, int32_t osc, int32_t w1, int32_t w2, int32_t w3, int32_t w4)
{
    if (defer(&CAlgoVarn::SetOscillateurWave, voice, osc, w1, w2, w3, w4))
        return;
    const EngineHold hold(*this);
    // Intended: the voice takes the four wave switches in the order 2, 4, 3, 1.
    voiceAt(voice).OscillateurFormeOnde(osc, w2, w4, w3, w1, 0, 0);
}

void CAlgoVarn::SetFootSwitch(int32_t a, int32_t b, int32_t c)
{
    if (defer(&CAlgoVarn::SetFootSwitch, a, b, c))
        return;
    const EngineHold hold(*this);
    parts_->claviers.SetFootSwitch(a, b, c);
    // The flag is stored with release after the keyboard manager is updated, so a reader that
    // loads it with acquire also sees the new foot-switch state.
    clavierGUIChange.store(1, std::memory_order_release);
}

int32_t CAlgoVarn::IsNoteActive(int32_t note) const noexcept
{
    // A note outside 0..kMidiNoteCount-1 reports 0 and is not treated as an error.
    if (note < 0 || note >= kMidiNoteCount)
        return 0;
    // Held notes are packed 32 to a word. For example, note 70 is in word 2, bit 6.
    const uint32_t word = notesHeld_[static_cast<size_t>(note / 32)].load(std::memory_order_acquire);
    return (word >> (note % 32)) & 1u;
}

bool CAlgoVarn::voicesAlive() const noexcept
{
    // Before pret is set, the answer is false and no voice is read.
    if (!pret)
        return false;
    // The result is true as soon as one voice reports a nonzero enveloppeVivante.
    return std::any_of(parts_->voices.begin(), parts_->voices.end(),
                       [](const CSem& voice) { return voice.enveloppeVivante != 0; });
}

int32_t CAlgoVarn::polyphony() const
{
    // The queries read under engineLock_, which is recursive, so a thread that already holds it
    // can call them.
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return polyphonie;
}

int32_t CAlgoVarn::voiceEnabled(int32_t voice) const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return actifVoie[static_cast<size_t>(voice)];
}

int32_t CAlgoVarn::activeVoices() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return actifsTrame;
}

float CAlgoVarn::driveTarget() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return driveCible;
}

float CAlgoVarn::makeupTarget() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return makeupCible;
}

float CAlgoVarn::panCurrent(int32_t voice) const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return panCourant[static_cast<size_t>(voice)];
}

const float* CAlgoVarn::stickOutput(int32_t output) const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    // The signal buffer's pointer is returned, not its contents.
    return sortieStick[static_cast<size_t>(output)].signal;
}

int32_t CAlgoVarn::matrixConnected(int32_t voice, int32_t slot) const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    // matriceConnectee is the connection state that modulationMenuLocked records for each voice
    // and slot.
    return matriceConnectee[static_cast<size_t>(voice)][static_cast<size_t>(slot)];
}

int32_t CAlgoVarn::panConnections(int32_t voice) const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return nbrEntreesPan[static_cast<size_t>(voice)];
}

float CAlgoVarn::panAmount(int32_t voice, int32_t id) const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    const auto& list = entreesPan[static_cast<size_t>(voice)];
    // A linear search runs over the first nbrEntreesPan entries, and the first entry with a
    // matching idSource wins. An id that is not connected gives 0. The id is source plus code, as
    // amountOne builds it.
    for (int32_t e = 0; e < nbrEntreesPan[static_cast<size_t>(voice)]; ++e)
        if (list[static_cast<size_t>(e)].idSource == id)
            return list[static_cast<size_t>(e)].amount;
    return 0.0f;
}

} // namespace velto
