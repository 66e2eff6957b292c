/*
 * Sits between the engine and the two note controllers, `clavier` and `guitare`. It passes them
 * notes, settings and patch requests, and owns the per-voice output buffers their voices write.
 * `Init` sets up one contiguous float block and points every exchange record into it, and `Fin`
 * clears those pointers before emptying the block. Most settings reach the keyboard only when the
 * keyboard argument is 0 or below; glide settings also reach the second controller when it is not
 * 0. Each frame ends with `ReInitTrigg`, which clears sample 0 of every voice's trigger output and
 * every new-note mark.
 */
#include "engine/keyboard_manager.h"

#include <algorithm>

namespace velto
{

namespace
{
bool validVoice(int32_t voice) noexcept
{
    return voice >= 0 && voice < kVoiceCount;
}
} // namespace

int32_t CGestionClaviers::Init(float sampleRate, int32_t frameLength, const VoiceActivity* voices,
                               const VoiceActivity* secondVoices, int32_t directMode)
{
    // Stored first because `fill` writes this many samples into each output, so it must equal the
    // buffer length `n` set up below.
    nbrEchTraitement = frameLength;
    // Also forwards the rate to both controllers, so each gets its rate before its own `Init`.
    ChgtFreq(sampleRate);
    // Only the keyboard takes the direct mode; the second controller's `Init` has no such
    // argument.
    clavier.Init(this, voices, secondVoices, sampleRate, frameLength, directMode);
    guitare.Init(this, voices, secondVoices, sampleRate, frameLength);

    const auto n = static_cast<size_t>(frameLength);
    // Holds `frameLength` samples for every output of every voice. With a frame of 64 that is 64 ×
    // 9 × `kVoiceCount` floats, all zero. The records are pointed into this block only after
    // `assign`, so a repeated `Init` re-points them to the new storage.
    buffers_.assign(n * kVoiceOutputCount * kVoiceCount, 0.0f);
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        const auto vi = static_cast<size_t>(v);
        for (int32_t o = 0; o < kVoiceOutputCount; ++o)
        {
            int32_t format = kFormatNone; // trigger and gate declare nothing
            // Key follow outputs 5 to 8 are bipolar; aftertouch, output 1 and velocity (0 to 2)
            // are unipolar.
            if (o >= kSortieSuivi1)
                format = kFormatBipolar;
            else if (o <= kSortieVelocite)
                format = kFormatUnipolar;
            // Output-major layout: block `o * kVoiceCount + v`, each `n` samples long. For output
            // 2, voice 3 and `n` = 64 the data starts at `(2 * kVoiceCount + 3) * 64`.
            float* data = buffers_.data() + (static_cast<size_t>(o) * kVoiceCount + vi) * n;
            initEchange(sorties_[static_cast<size_t>(o)][vi], kTypeSortieSignal, kCadenceTrame, format, data);
        }
        // Per-voice state starts empty; -1 in `changementNoteMono` and `nouvelleNote` means no
        // change and no new note, which the `IsSem` queries report as is.
        nbrUtilisateursAfterTouch[vi] = 0;
        afterTouchEcrit[vi] = 0;
        afterTouchCible[vi] = 0.0f;
        afterTouchLisse[vi] = 0.0f;
        changementNoteMono[vi] = -1;
        nouvelleNote[vi] = -1;
    }
    // Always succeeds.
    return 0;
}

void CGestionClaviers::ChgtFreq(float sampleRate) noexcept
{
    frequenceEchantillonnage = sampleRate;
    clavier.ChgtFreq(sampleRate);
    guitare.ChgtFreq(sampleRate);
}

void CGestionClaviers::Fin() noexcept
{
    // Clears every record's pointer first, so no record handed out keeps pointing into the storage
    // that is emptied next.
    for (auto& output : sorties_)
        for (auto& record : output)
            record.signal = nullptr;
    buffers_ = {};
    clavier.Fin();
    guitare.Fin();
}

void CGestionClaviers::fill(int32_t output, int32_t voice, float value) noexcept
{
    // Writes the whole frame, unlike the single-sample writes to `[0]` used for triggers and key
    // follow.
    std::fill_n(buffer(output, voice), nbrEchTraitement, value);
}

void CGestionClaviers::TraitementNote(stNote note) noexcept
{
    // Every note goes to both controllers, the keyboard first.
    clavier.TraitementNote(note);
    guitare.TraitementNote(note);
}

void CGestionClaviers::LissageControles(int32_t a, int32_t b) noexcept
{
    // Only the keyboard takes the two arguments.
    clavier.LissageControles(a, b);
    guitare.LissageControles();
}

void CGestionClaviers::ReInitTrigg() noexcept
{
    // A trigger lives in sample 0 for one frame: `TriggOnOff` sets it, this clears it after the
    // voices have read it.
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        buffer(kSortieTrigg, v)[0] = 0.0f;
        nouvelleNote[static_cast<size_t>(v)] = -1;
    }
    clavier.ReInitTrigg();
    guitare.ReInitTrigg();
}

stEchangeAudio* CGestionClaviers::GetStructureEchangeSortie(int32_t type, int32_t, int32_t voice) noexcept
{
    // Output types 0 to 8 are per-voice records held here. Any other type goes to the keyboard
    // with the keyboard and voice arguments dropped.
    if (type >= 0 && type < kVoiceOutputCount)
    {
        // Voices outside 0-15 have no outputs.
        if (!validVoice(voice))
            return nullptr;
        // Each hand-out of an aftertouch record counts one user, and
        // `LibereStructureEchangeSortie` takes one away. The count rises only for a valid voice.
        if (type == kSortieAfterTouch)
            ++nbrUtilisateursAfterTouch[static_cast<size_t>(voice)];
        return &sorties_[static_cast<size_t>(type)][static_cast<size_t>(voice)];
    }
    return clavier.GetStructureEchangeSortie(type);
}

void CGestionClaviers::LibereStructureEchangeSortie(int32_t type, int32_t keyboard, int32_t voice) noexcept
{
    // Only the keyboard is told, and only for keyboard 0 or below. The aftertouch user count drops
    // whatever the keyboard argument.
    if (keyboard <= 0)
        clavier.LibereStructureEchangeSortie(type, voice);
    if (type == kSortieAfterTouch && validVoice(voice))
    {
        auto& users = nbrUtilisateursAfterTouch[static_cast<size_t>(voice)];
        // Floored at 0, so an extra release leaves the count at 0 rather than negative.
        users = std::max(0, users - 1);
    }
}

namespace
{
// Inputs only the second note controller has: the signal-driven voices' gate, velocity and pitch.
bool secondControllerInput(int32_t type) noexcept
{
    // Inclusive range of the second controller's input numbers. Every other type, including those
    // past `kEntreeHauteur`, goes to the keyboard.
    return type >= CGuitare::kEntreeGate && type <= CGuitare::kEntreeHauteur;
}
} // namespace

int32_t CGestionClaviers::ConnectionEntree(int32_t type, stEchangeAudio* source, int32_t sourceId,
                                           int32_t voice, int32_t bipolaire, int32_t additif) noexcept
{
    if (secondControllerInput(type))
        return guitare.ConnectionEntree(type, source, sourceId, voice, bipolaire, additif);
    return clavier.ConnectionEntree(type, source, sourceId, voice, bipolaire, additif);
}

void CGestionClaviers::DeconnectionEntree(int32_t type, int32_t sourceId, int32_t voice) noexcept
{
    if (secondControllerInput(type))
        guitare.DeconnectionEntree(type, sourceId, voice);
    else
        clavier.DeconnectionEntree(type, sourceId, voice);
}

void CGestionClaviers::AmountConnectionEntree(int32_t sourceId, int32_t type, int32_t unused, float amount,
                                              int32_t voice) noexcept
{
    // Only the keyboard receives amounts.
    clavier.AmountConnectionEntree(sourceId, type, unused, amount, voice);
}

// Forwarded settings: there is one keyboard (number 0); -1 or below addresses every keyboard.

void CGestionClaviers::TypeClavier(int32_t kbd, int32_t type, int32_t count) noexcept
{
    // Always passes 1 as the permission argument, which `TypeAffectation` stores in `arpAutorise`.
    // Keyboard 1 and above are ignored.
    if (kbd <= 0)
        clavier.TypeAffectation(type, count, 1);
}

void CGestionClaviers::ProgrammationClavier(int32_t kbd, int32_t low, int32_t high, int32_t channel) noexcept
{
    if (kbd <= 0)
        clavier.ProgrammationClavier(low, high, channel);
}

void CGestionClaviers::AffectationSEM(int32_t kbd, int32_t voice) noexcept
{
    if (kbd <= 0)
        clavier.AffectationSEM(voice);
}

void CGestionClaviers::LiberationSEM(int32_t kbd, int32_t voice) noexcept
{
    if (kbd <= 0)
        clavier.LiberationSEM(voice);
}

void CGestionClaviers::SetOrdreSEM(int32_t kbd, const char* order) noexcept
{
    if (kbd <= 0)
        clavier.SetOrdreSEM(order);
}

int32_t CGestionClaviers::IsAlreadyAffected(int32_t kbd, int32_t voice) const noexcept
{
    // Keyboard 1 or above reports 0.
    return kbd <= 0 ? clavier.IsAlreadyAffected(voice) : 0;
}

void CGestionClaviers::SetLegato(int32_t on, int32_t kbd) noexcept
{
    if (kbd <= 0)
        clavier.SetLegato(on);
}

void CGestionClaviers::SetFootSwitch(int32_t on, int32_t channel, int32_t kbd) noexcept
{
    if (kbd <= 0)
        clavier.SetFootSwitch(on, channel);
}

void CGestionClaviers::SetArpeggiator(int32_t kbd, int32_t on, int32_t poly, int32_t ordre, int32_t fenetre,
                                      int32_t mode, int32_t octaves, int32_t repetitions,
                                      int32_t miseAJour) noexcept
{
    if (kbd <= 0)
        clavier.SetArpeggiator(on, poly, ordre, fenetre, mode, octaves, repetitions, miseAJour);
}

void CGestionClaviers::SetArpeggiatorRate(int32_t kbd, int32_t sync, double rate, double factor, double tempo,
                                          float swing, float gate) noexcept
{
    if (kbd <= 0)
        clavier.SetArpeggiatorRate(rate, factor, tempo, sync, swing, gate);
}

void CGestionClaviers::SetArpeggiatorChordSequence(int32_t kbd, const char* text) noexcept
{
    if (kbd <= 0)
        clavier.SetArpeggiatorChordSequence(text);
}

void CGestionClaviers::SetArpeggiatorNbrStep(int32_t kbd, int32_t n) noexcept
{
    if (kbd <= 0)
        clavier.SetArpeggiatorNbrStep(n);
}

// Glide settings: below 0 both controllers, 0 the keyboard only, 1 or more the second controller only.

void CGestionClaviers::SetPortamentoOnOff(int32_t on, int32_t kbd, int32_t voice) noexcept
{
    if (kbd <= 0)
        clavier.SetPortamentoOnOff(voice, on);
    if (kbd != 0)
        guitare.SetPortamentoOnOff(voice, on);
}

void CGestionClaviers::SetSelectPortamento(int32_t a, int32_t b, int32_t c, int32_t d, int32_t kbd,
                                           int32_t voice) noexcept
{
    if (kbd <= 0)
        clavier.SetSelectPortamento(voice, a, b, c, d);
    if (kbd != 0)
        guitare.SetSelectPortamento(voice, a, b, c, d);
}

void CGestionClaviers::SetGlide(float time, int32_t a, int32_t b, int32_t c, int32_t d, int32_t kbd,
                                int32_t voice) noexcept
{
    if (kbd <= 0)
        clavier.SetPortamento(voice, time, a, b, c, d);
    if (kbd != 0)
        guitare.SetPortamento(voice, time, a, b, c, d);
}

void CGestionClaviers::SetPortamentoTime(float time, int32_t kbd, int32_t voice) noexcept
{
    if (kbd <= 0)
        clavier.SetPortamentoTime(voice, time);
    if (kbd != 0)
        guitare.SetPortamentoTime(voice, time);
}

void CGestionClaviers::SetGlideAmount(int32_t on, float amount, int32_t kbd, int32_t voice) noexcept
{
    if (kbd <= 0)
        clavier.SetGlideAmount(voice, on, amount);
    if (kbd != 0)
        guitare.SetGlideAmount(voice, on, amount);
}

void CGestionClaviers::SetNewPortamentoLogarithm(int32_t a, int32_t kbd, int32_t b) noexcept
{
    if (kbd <= 0)
        clavier.SetNewPortamentoLogarithm(a, b);
    // Unlike the other glide settings, the second controller gets `b` whatever `kbd` is, 0
    // included.
    guitare.SetNewPortamentoLogarithm(b);
}

void CGestionClaviers::EnablePortamento(int32_t on) noexcept
{
    clavier.EnablePortamento(on);
    guitare.EnablePortamento(on);
}

void CGestionClaviers::SetReglage(int32_t voice, float x) noexcept
{
    // A voice outside the range reaches neither controller.
    if (!validVoice(voice))
        return;
    clavier.SetReglage(voice, x);
    guitare.SetReglage(voice, x);
}

void CGestionClaviers::SetControllerRange(float wheel, float velocity, float aftertouch, float k1, float k2,
                                          float k3, float k4) noexcept
{
    clavier.SetControllerRange(wheel, velocity, aftertouch, k1, k2, k3, k4);
    // The wheel range goes to the keyboard only; the second controller's call has no wheel
    // argument.
    guitare.SetControllerRange(velocity, aftertouch, k1, k2, k3, k4);
}

void CGestionClaviers::SetAfterTouchRange(float range) noexcept
{
    clavier.SetAfterTouchRange(range);
    guitare.SetAfterTouchRange(range);
}

void CGestionClaviers::SetAfterTouch(float value, int32_t key, int32_t channel) noexcept
{
    clavier.SetAfterTouch(value, key, channel);
    guitare.SetAfterTouch(value, key, channel);
}

void CGestionClaviers::SetModeTriphonique(int32_t kbd, int32_t on) noexcept
{
    if (kbd <= 0)
        clavier.SetModeTriphonique(on);
}

void CGestionClaviers::SetArpActif(int32_t kbd, int32_t on) noexcept
{
    if (kbd <= 0)
        clavier.SetArpActif(on);
}

int32_t CGestionClaviers::IsNoteMIDIActive(int32_t note, int32_t kbd) const noexcept
{
    // Keyboard 0 gives the keyboard's held state as 0 or 1. Keyboard 1 or above gives the second
    // controller's value unchanged. A negative keyboard, which elsewhere means every keyboard,
    // gives 0 here.
    if (kbd == 0)
        return clavier.IsNoteMIDIActive(note) ? 1 : 0;
    if (kbd >= 1)
        return guitare.IsNoteMIDIActive(note);
    return 0;
}

void CGestionClaviers::TriggOnOff(int32_t, int32_t voice, int32_t on) noexcept
{
    // The first argument is ignored, and out-of-range voices are dropped.
    if (validVoice(voice))
        clavier.TriggOnOff(voice, on);
}

void CGestionClaviers::GenereTriggClavier(int32_t kbd) noexcept
{
    // Only keyboard 0 exactly; -1 does nothing here.
    if (kbd == 0)
        clavier.GenereTriggClavier();
}

int32_t CGestionClaviers::IsSemTRiggered(int32_t voice) const noexcept
{
    // Reads only sample 0, where `TriggOnOff` sets the pulse and `ReInitTrigg` clears it.
    return signal(kSortieTrigg, voice)[0] > 0.0f ? 1 : 0;
}

void CGestionClaviers::ReInitSuivi(int32_t) noexcept
{
    // Only sample 0 of the four key follow outputs is cleared for each voice; the argument is
    // ignored.
    for (int32_t v = 0; v < kVoiceCount; ++v)
        for (int32_t k = 0; k < kKeyFollowCount; ++k)
            buffer(kSortieSuivi1 + k, v)[0] = 0.0f;
}

} // namespace velto
