/*
 * Handles CGuitare's lifecycle, incoming notes, its three own outputs and its glide and range
 * settings. Init must run first: until it fills buffers_, TraitementNote returns at once, and
 * after Fin empties buffers_ again it does the same. TraitementNote first walks the channel-bound
 * voices, turning their gates on or off through the keyboard manager, and then writes its own
 * trigger, follow and velocity outputs only while some caller holds them. Each setter writes the
 * per-voice arrays through forVoices.
 */
#include "engine/note_controller.h"

#include "dsp/signal_utils.h"
#include "engine/keyboard_manager.h"

#include <algorithm>

namespace velto
{

namespace
{
// Turns semitones into follow units: with range 0.25 and reference 60, note 72 gives 0.25 x 12 x
// (1/12) = 0.25.
constexpr float kOneTwelfth = 0.083333336f; // one twelfth, single precision
constexpr float kMaxVelocity = 127.0f;      // velocities are scaled by this
constexpr float kDefaultVelocityRange = 2.0f;
constexpr float kDefaultFollowRange = 0.25f;
constexpr int32_t kDefaultFollowNote = 60;
constexpr float kVariationStep = 0.1f;    // variation factor 1 + 0.1 x
constexpr float kGlideSemitones = 127.0f; // a glide covers 127 semitones in 10 x time ms
constexpr float kGlideTimeScale = 10.0f;
constexpr int32_t kMaxNote = 127;
constexpr double kAftertouchMs = 30.0;
} // namespace

// The two VoiceActivity pointers are ignored, and the result is always 0.
int32_t CGuitare::Init(CGestionClaviers* gestion, const VoiceActivity*, const VoiceActivity*,
                       float sampleRate, int32_t frameLength)
{
    gestion_ = gestion;
    nbrEchTraitement = frameLength;
    // Must come before the next line, which copies the echParMs this call sets.
    ChgtFreq(sampleRate);
    echParMsVoix.fill(echParMs);
    facteurVariation = 1.0f;
    plageVelocite = kDefaultVelocityRange;
    plageAftertouch = 1.0f;
    plageSuivi.fill(kDefaultFollowRange);
    referenceSuivi.fill(kDefaultFollowNote);
    suiviGlide = 1;
    portamentoLogarithme = 0;
    portamentoVoix.fill(0);
    for (auto& s : selectionSuivi)
        s.fill(1);
    tempsGlide.fill(1.0f);
    vitesseGlide.fill(1.0f);
    amountGlideActif.fill(0);
    amountGlide.fill(0.0f);
    glissandoVoix.fill(0);
    legato_ = 0;
    bourdon_ = 0;
    nbrUtilisateurs = 0;
    derniereNote = -1;
    voixCanal_ = {};
    voixSeq_ = {};
    canalVoix.fill(-1);
    // A released note of 60 makes glideVoice's target |−60| = 60, the same as the resting pitch
    // set below.
    noteVoix.fill(-kNoteRepos);
    velociteVoix.fill(-1);
    hauteurCourante.fill(static_cast<float>(kNoteRepos));
    gateSeq.fill(0);

    const auto n = static_cast<size_t>(frameLength);
    // Four frames: trigger, follow, velocity, and a zeroed frame that serves as silence.
    buffers_.assign(n * 4, 0.0f);
    initEchange(sorties_[0], kTypeSortieSignal, kCadenceTrame, kFormatNone, buffers_.data());
    initEchange(sorties_[1], kTypeSortieSignal, kCadenceTrame, kFormatBipolar, buffers_.data() + n);
    initEchange(sorties_[2], kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, buffers_.data() + 2 * n);
    initEchange(silence_, kTypeSortieSignal, kCadenceSample, kFormatNone, buffers_.data() + 3 * n);
    // Unconnected inputs read silence_, so the per-frame code can read them without checking for
    // null.
    entreeGlide_ = &silence_;
    for (size_t v = 0; v < kVoiceCount; ++v)
    {
        entreeHauteur_[v].clear(&silence_);
        entreeTempsGlide_[v].clear(&silence_);
        entreeGate_[v] = &silence_;
        entreeVelocite_[v] = &silence_;
        entreeHauteurSeq_[v] = &silence_;
    }
    return 0;
}

void CGuitare::ChgtFreq(float sampleRate) noexcept
{
    frequenceEchantillonnage = sampleRate;
    echParMs = sampleRate / 1000.0f;
    inverseFrequence = 1.0f / sampleRate;
    coefAftertouch = smoothingCoefficient(echParMs, kAftertouchMs, 1);
}

// Once the signals are null, ReInitTrigg writes nothing, and the empty buffers_ makes the note,
// binding, connection and per-frame calls return early.
void CGuitare::Fin() noexcept
{
    for (auto& record : sorties_)
        record.signal = nullptr;
    silence_.signal = nullptr;
    buffers_ = {};
}

void CGuitare::TraitementNote(stNote note) noexcept
{
    if (buffers_.empty())
        return;
    // A string plays one note: a note on replaces the voice's note, a note off ends only that note. An
    // every-note off ends the bound voices of every channel, so none is left sounding.
    const bool everyNote = note.on == 0 && note.note == -1;
    for (int32_t i = 0; i < voixCanal_.count; ++i)
    {
        const int32_t voice = voixCanal_.voices[static_cast<size_t>(i)];
        const auto v = static_cast<size_t>(voice);
        if (!everyNote && canalVoix[v] != note.canal)
            continue;
        if (note.on != 0)
        {
            // When legato is on and the voice is still sounding, only its note and velocity
            // change. There is no new trigger and no new glide start. The note is clamped to
            // 1..127 because its sign marks whether it is on or off.
            const bool sounding = noteVoix[v] > 0;
            gateOn(voice, std::clamp(note.note, 1, kMaxNote), note.velocite, !sounding || legato_ == 0);
        }
        else if (noteVoix[v] > 0 && (everyNote || note.note == noteVoix[v]))
            gateOff(voice);
    }

    // Counts come from GetStructureEchangeSortie, so with no holder the three buffers are left as
    // they are.
    if (nbrUtilisateurs == 0)
        return;
    if (note.on != 0)
    {
        sorties_[0].signal[0] = 1.0f;
        // Example: velocity 100 with range 2 gives 2 x 100 / 127 ≈ 1.575.
        sorties_[2].signal[0] = plageVelocite * static_cast<float>(note.velocite) / kMaxVelocity;
        sorties_[1].signal[0] =
            plageSuivi[0] * static_cast<float>(note.note - referenceSuivi[0]) * kOneTwelfth;
        derniereNote = note.note;
    }
    else if (note.note == derniereNote)
    {
        derniereNote = -1;
        std::fill_n(sorties_[0].signal, nbrEchTraitement, 0.0f);
    }
}

void CGuitare::ReInitTrigg() noexcept
{
    // Clears the trigger's first sample, so a note-on trigger lasts one frame.
    if (sorties_[0].signal)
        sorties_[0].signal[0] = 0.0f;
}

stEchangeAudio* CGuitare::GetStructureEchangeSortie(int32_t type) noexcept
{
    if (type < kSortieTrigg || type > kSortieVelocite)
        return nullptr;
    // One count covers all three outputs, and every call adds to it, even a repeated call for the
    // same type. Type 27 maps to sorties_[1].
    ++nbrUtilisateurs;
    return &sorties_[static_cast<size_t>(type - kSortieTrigg)];
}

void CGuitare::LibereStructureEchangeSortie(int32_t type, int32_t) noexcept
{
    if (type >= kSortieTrigg && type <= kSortieVelocite)
        nbrUtilisateurs = std::max(0, nbrUtilisateurs - 1);
}

void CGuitare::SetReglage(int32_t voice, float x) noexcept
{
    // facteurVariation is shared, even when only one voice is set. Example: x = 2 gives 1.2, which
    // at 44.1 kHz makes 52.92 samples per ms. vitesseGlide is only recomputed by a later
    // SetPortamentoTime.
    facteurVariation = 1.0f + kVariationStep * x;
    forVoices(voice, [&](size_t v) { echParMsVoix[v] = echParMs * facteurVariation; });
}

void CGuitare::SetAfterTouch(float value, int32_t note, int32_t channel) noexcept
{
    if (!gestion_)
        return;
    for (int32_t i = 0; i < voixCanal_.count; ++i)
    {
        const auto v = static_cast<size_t>(voixCanal_.voices[static_cast<size_t>(i)]);
        // A channel or note below 0 matches any. A released voice holds a negative note, so a
        // given note matches only voices that are sounding.
        if ((channel < 0 || canalVoix[v] == channel) && (note < 0 || noteVoix[v] == note))
            gestion_->afterTouchCible[v] = value;
    }
}

void CGuitare::SetPortamentoOnOff(int32_t voice, int32_t on) noexcept
{
    forVoices(voice, [&](size_t v) { portamentoVoix[v] = on; });
}

void CGuitare::SetSelectPortamento(int32_t voice, int32_t s1, int32_t s2, int32_t s3, int32_t s4) noexcept
{
    forVoices(voice, [&](size_t v) { selectionSuivi[v] = {s1, s2, s3, s4}; });
}

void CGuitare::SetPortamentoTime(int32_t voice, float time) noexcept
{
    forVoices(voice,
              [&](size_t v)
              {
                  tempsGlide[v] = time;
                  // Example: time 100, 44.1 samples per ms and a 64-sample frame give 127 / (10 x
                  // 100 x 44.1 / 64) ≈ 0.184. A time of 0 gives 1, which glideVoice lands at once.
                  vitesseGlide[v] = time != 0.0f
                                        ? kGlideSemitones / (kGlideTimeScale * time * echParMsVoix[v] /
                                                             static_cast<float>(nbrEchTraitement))
                                        : 1.0f;
              });
}

void CGuitare::SetGlideAmount(int32_t voice, int32_t on, float amount) noexcept
{
    forVoices(voice,
              [&](size_t v)
              {
                  amountGlideActif[v] = on;
                  amountGlide[v] = amount;
              });
}

void CGuitare::SetPortamento(int32_t voice, float time, int32_t portamento, int32_t legato, int32_t glissando,
                             int32_t drone) noexcept
{
    forVoices(voice,
              [&](size_t v)
              {
                  tempsGlide[v] = time;
                  // Unlike SetPortamentoTime, this rate is not scaled by samples per frame: time
                  // 100 gives 127 / 1000 = 0.127.
                  vitesseGlide[v] = time != 0.0f ? kGlideSemitones / (time * kGlideTimeScale) : 1.0f;
                  portamentoVoix[v] = portamento;
                  glissandoVoix[v] = glissando;
              });
    // Set even when the voice index is out of range and no voice was changed.
    legato_ = legato;
    bourdon_ = drone;
}

void CGuitare::SetControllerRange(float velocity, float aftertouch, float k1, float k2, float k3,
                                  float k4) noexcept
{
    plageVelocite = velocity;
    plageAftertouch = aftertouch;
    // Each follow range scales the 0.25 default: k1 = 4 gives 1.0, so an octave above the
    // reference reads 1.0.
    plageSuivi = {kDefaultFollowRange * k1, kDefaultFollowRange * k2, kDefaultFollowRange * k3,
                  kDefaultFollowRange * k4};
}

} // namespace velto
