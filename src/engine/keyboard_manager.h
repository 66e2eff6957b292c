// CGestionClaviers — the engine's one point of contact for keys and voices: owns the keyboard and the second
// note controller, hands them every note and setting, and holds each voice's nine keyboard outputs (gate,
// trigger, velocity, aftertouch, key follow) that the voices' modules read.
//
// Threads: held by value in the engine and called under the engine's lock only; frames on the audio thread,
// settings and patching on whichever thread programs the engine.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "engine/keyboard.h"
#include "engine/note.h"
#include "engine/note_controller.h"
#include "engine/voice_activity.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

// Five single outputs (numbers 0 to 4) plus four key follow outputs.
inline constexpr int32_t kVoiceOutputCount = 9; // keyboard outputs per voice

class CGestionClaviers
{
public:
    // Per-voice output numbers.
    static constexpr int32_t kSortieAfterTouch = 0;
    // Given the unipolar format by `Init` and zeroed with the rest of the block.
    static constexpr int32_t kSortieNulle = 1;
    static constexpr int32_t kSortieVelocite = 2;
    static constexpr int32_t kSortieTrigg = 3;
    static constexpr int32_t kSortieGate = 4;
    // Key follow `k` (0 to 3) is output `kSortieSuivi1 + k`; `Init` gives these the bipolar
    // format.
    static constexpr int32_t kSortieSuivi1 = 5; // key follow 1 to 4: outputs 5 to 8

    CGestionClaviers() = default;
    // The records in `sorties_` point into this object's own `buffers_`, so a copy would go on
    // reading and writing the original's storage.
    CGestionClaviers(const CGestionClaviers&) = delete;
    CGestionClaviers& operator=(const CGestionClaviers&) = delete;

    // Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength, const VoiceActivity* voices,
                 const VoiceActivity* secondVoices, int32_t directMode);
    void ChgtFreq(float sampleRate) noexcept;
    // Leaves every record's pointer null, so `signal` and `buffer` return null until `Init` runs
    // again.
    void Fin() noexcept;

    // Per frame, in this order: notes, SetArpegiatorAutonome, LissageControles, the voices, ReInitTrigg.
    // [audio]
    void TraitementNote(stNote note) noexcept;
    // The two arguments go to the keyboard only; the second controller smooths with none.
    void LissageControles(int32_t a, int32_t b) noexcept;
    // Reaches the keyboard only.
    void SetArpegiatorAutonome(int32_t on) noexcept { clavier.SetArpegiatorAutonome(on); }
    void ReInitTrigg() noexcept;

    // Patching. [control, apart from a running frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t type, int32_t keyboard, int32_t voice) noexcept;
    void LibereStructureEchangeSortie(int32_t type, int32_t keyboard, int32_t voice) noexcept;
    int32_t ConnectionEntree(int32_t type, stEchangeAudio* source, int32_t sourceId, int32_t voice,
                             int32_t bipolaire, int32_t additif) noexcept;
    void DeconnectionEntree(int32_t type, int32_t sourceId, int32_t voice) noexcept;
    void AmountConnectionEntree(int32_t sourceId, int32_t type, int32_t unused, float amount,
                                int32_t voice) noexcept;

    // Forwarded settings; the keyboard argument selects the target. [control]
    void TypeClavier(int32_t kbd, int32_t type, int32_t count) noexcept;
    void ProgrammationClavier(int32_t kbd, int32_t low, int32_t high, int32_t channel) noexcept;
    void AffectationSEM(int32_t kbd, int32_t voice) noexcept;
    void LiberationSEM(int32_t kbd, int32_t voice) noexcept;
    void SetOrdreSEM(int32_t kbd, const char* order) noexcept;
    int32_t IsAlreadyAffected(int32_t kbd, int32_t voice) const noexcept;
    void SetLegato(int32_t on, int32_t kbd) noexcept;
    void SetFootSwitch(int32_t on, int32_t channel, int32_t kbd) noexcept;
    void SetArpeggiator(int32_t kbd, int32_t on, int32_t poly, int32_t ordre, int32_t fenetre, int32_t mode,
                        int32_t octaves, int32_t repetitions, int32_t miseAJour) noexcept;
    void SetArpeggiatorRate(int32_t kbd, int32_t sync, double rate, double factor, double tempo, float swing,
                            float gate) noexcept;
    void SetArpeggiatorChordSequence(int32_t kbd, const char* text) noexcept;
    void SetArpeggiatorNbrStep(int32_t kbd, int32_t n) noexcept;
    void SetPortamentoOnOff(int32_t on, int32_t kbd, int32_t voice) noexcept;
    void SetSelectPortamento(int32_t a, int32_t b, int32_t c, int32_t d, int32_t kbd, int32_t voice) noexcept;
    void SetGlide(float time, int32_t a, int32_t b, int32_t c, int32_t d, int32_t kbd,
                  int32_t voice) noexcept;
    void SetPortamentoTime(float time, int32_t kbd, int32_t voice) noexcept;
    void SetGlideAmount(int32_t on, float amount, int32_t kbd, int32_t voice) noexcept;
    /// Passes (a, b) to the keyboard's (voice, on) and b to the second controller.
    void SetNewPortamentoLogarithm(int32_t a, int32_t kbd, int32_t b) noexcept;
    void EnablePortamento(int32_t on) noexcept;
    void SetReglage(int32_t voice, float x) noexcept;
    void SetControllerRange(float wheel, float velocity, float aftertouch, float k1, float k2, float k3,
                            float k4) noexcept;
    void SetAfterTouchRange(float range) noexcept;
    void SetAfterTouch(float value, int32_t key, int32_t channel) noexcept;
    // The pitch bend, wheel, foot, mod and pressure controls reach the keyboard only.
    void SetPitchBend(float value, int32_t channel) noexcept { clavier.SetPitchBend(value, channel); }
    void SetMolette(float value, int32_t channel) noexcept { clavier.SetMolette(value, channel); }
    void SetFootExp(float value, int32_t channel) noexcept { clavier.SetFootExp(value, channel); }
    void SetModExp(float value, int32_t channel) noexcept { clavier.SetModExp(value, channel); }
    void SetPressure(float value, int32_t channel) noexcept { clavier.SetPressure(value, channel); }
    void ReInitCircular() noexcept { clavier.ReInitCircular(); }
    void SetVersion(int32_t value) noexcept { clavier.SetVersion(value); }
    void TraitementNoteSimple(stNote note) noexcept { clavier.TraitementNoteSimple(note); }
    bool IsArpegiatorRunning() const noexcept { return clavier.IsArpegiatorRunning(); }
    // Same rule as the other forwarded settings: keyboard 0 or below.
    void SetTypeTrigKeyAll(int32_t on, int32_t kbd) noexcept
    {
        if (kbd <= 0)
            clavier.SetTypeTrigKeyAll(on);
    }
    // The second argument is ignored.
    int32_t IsNoteSansSEMActive(int32_t note, int32_t, int32_t* retrigger) noexcept
    {
        return clavier.IsNoteSansSEMActive(note, retrigger);
    }
    void SetModeTriphonique(int32_t kbd, int32_t on) noexcept;
    void SetArpActif(int32_t kbd, int32_t on) noexcept;
    int32_t IsNoteMIDIActive(int32_t note, int32_t kbd) const noexcept;
    // The note the keyboard last assigned to the voice. It is negative once released, and 0 for a
    // voice outside the range.
    int32_t NumNoteTrig(int32_t voice, int32_t) const noexcept { return clavier.NumNoteTrig(voice); }
    void TriggOnOff(int32_t, int32_t voice, int32_t on) noexcept;
    void GenereTriggClavier(int32_t kbd) noexcept;
    float GetModuleNoteBasse(int32_t) const noexcept { return clavier.GetModuleNoteBasse(); }
    void SetStepArp(const float* values, int32_t count, int32_t table, int32_t) noexcept
    {
        clavier.SetStepArp(values, count, table);
    }
    void SetNbrStepArp(int32_t n, int32_t) noexcept { clavier.SetNbrStepArp(n); }
    int32_t GetStepArpCurrent(int32_t) const noexcept { return clavier.GetStepArpCurrent(); }
    int32_t GetNbrStepArpActif(int32_t) const noexcept { return clavier.GetNbrStepArpActif(); }

    // The second note controller's voices: bound to a MIDI channel (x), or driven by signals. [control]
    void AffectationSEMGuitare(int32_t voice, int32_t x) noexcept { guitare.AffectationSEM(voice, x); }
    void LiberationSEMGuitare(int32_t voice) noexcept { guitare.LiberationSEM(voice); }
    int32_t IsAlreadyAffectedByGuitare(int32_t voice) const noexcept
    {
        return guitare.IsAlreadyAffected(voice);
    }
    void AffectationSEMSeq(int32_t voice, int32_t x) noexcept { guitare.AffectationSeqSEM(voice, x); }
    void LiberationSEMSeq(int32_t voice) noexcept { guitare.LiberationSeqSEM(voice); }
    int32_t IsAlreadyAffectedBySeq(int32_t voice) const noexcept
    {
        return guitare.IsAlreadySeqAffected(voice);
    }

    // Per-voice queries. [any]
    int32_t IsSemTRiggered(int32_t voice) const noexcept;
    // -1 when no attack set a note since the last `ReInitTrigg`, else the note `TriggOnOff` or
    // `noteOnMono` stored.
    int32_t IsSemNewNote(int32_t voice) const noexcept { return nouvelleNote[static_cast<size_t>(voice)]; }
    int32_t IsSemMonoChangeNote(int32_t voice) const noexcept
    {
        // -1, or the held key that a released voice moved to without a new attack (set in
        // `CClavier::GestionNoteOff`).
        return changementNoteMono[static_cast<size_t>(voice)];
    }
    void ReInitSuivi(int32_t) noexcept;

    // Read access for the engine and tests. [any]
    const float* signal(int32_t output, int32_t voice) const noexcept
    {
        // Null before `Init` and after `Fin`.
        return sorties_[static_cast<size_t>(output)][static_cast<size_t>(voice)].signal;
    }
    int32_t afterTouchUsers(int32_t voice) const noexcept
    {
        // Number of aftertouch records currently handed out for this voice.
        return nbrUtilisateursAfterTouch[static_cast<size_t>(voice)];
    }
    float afterTouchTarget(int32_t voice) const noexcept
    {
        return afterTouchCible[static_cast<size_t>(voice)];
    }
    CClavier& keyboard() noexcept { return clavier; }
    const CClavier& keyboard() const noexcept { return clavier; }
    CGuitare& secondController() noexcept { return guitare; }
    const CGuitare& secondController() const noexcept { return guitare; }

private:
    // Both controllers write `buffer`, `fill`, `nouvelleNote`, `changementNoteMono` and the
    // aftertouch arrays directly.
    friend class CClavier;
    friend class CGuitare;

    float* buffer(int32_t output, int32_t voice) noexcept
    {
        return sorties_[static_cast<size_t>(output)][static_cast<size_t>(voice)].signal;
    }
    void fill(int32_t output, int32_t voice, float value) noexcept;

    CClavier clavier;
    CGuitare guitare;
    // Both aftertouch arrays are set to 0 for a voice whenever `CClavier::TriggOnOff` gates it
    // off.
    std::array<float, kVoiceCount> afterTouchCible{};
    std::array<float, kVoiceCount> afterTouchLisse{};
    std::array<int32_t, kVoiceCount> nbrUtilisateursAfterTouch{};
    std::array<int32_t, kVoiceCount> afterTouchEcrit{};
    std::array<int32_t, kVoiceCount> changementNoteMono{};
    std::array<int32_t, kVoiceCount> nouvelleNote{};
    // Indexed `[output][voice]`; each record's `signal` points into `buffers_`.
    std::array<std::array<stEchangeAudio, kVoiceCount>, kVoiceOutputCount> sorties_{};
    // One contiguous block for every output of every voice, laid out by `Init`.
    std::vector<float> buffers_;
    // Used until `Init` or `ChgtFreq` sets the real rate.
    float frequenceEchantillonnage = 44100.0f;
    // Sample count `fill` writes; `Init` sets it from the same frame length that sizes the
    // buffers.
    int32_t nbrEchTraitement = kFrameLength;
};

} // namespace velto
