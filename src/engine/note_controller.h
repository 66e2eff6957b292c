// CGuitare — the second note controller beside the keyboard, made for a controller that sends each string on
// a MIDI channel of its own: a voice bound to a channel plays whatever note arrives there, and a second set
// of voices plays from gate, velocity and pitch signals. It glides their pitch and writes their gate,
// trigger, velocity, key-follow and aftertouch outputs in the keyboard manager. Three outputs of its own
// (trigger, key follow, velocity) follow the most recent note on any channel. The engine binds no voice to
// it.
//
// Threads: called under the engine's lock only, like the keyboard manager that owns it.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "engine/note.h"
#include "engine/voice_activity.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CGestionClaviers;

class CGuitare
{
public:
    static constexpr int32_t kSortieTrigg = 26;
    static constexpr int32_t kSortieSuivi = 27;
    static constexpr int32_t kSortieVelocite = 28;

    CGuitare() = default;
    CGuitare(const CGuitare&) = delete;
    CGuitare& operator=(const CGuitare&) = delete;

    /// Lifecycle. [control]
    int32_t Init(CGestionClaviers* gestion, const VoiceActivity* voices, const VoiceActivity* secondVoices,
                 float sampleRate, int32_t frameLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;

    /// Per frame. [audio]
    void TraitementNote(stNote note) noexcept;
    void ReInitTrigg() noexcept;
    /// Reads the signal-driven voices' inputs, glides every bound voice's pitch and writes its outputs.
    void LissageControles() noexcept;

    /// Voice binding: a voice bound to a MIDI channel, or driven by its gate, velocity and pitch inputs.
    /// [control]
    void AffectationSEM(int32_t voice, int32_t channel) noexcept;
    void LiberationSEM(int32_t voice) noexcept;
    int32_t IsAlreadyAffected(int32_t voice) const noexcept;
    /// `unused` is accepted for the caller's sake.
    void AffectationSeqSEM(int32_t voice, int32_t unused) noexcept;
    void LiberationSeqSEM(int32_t voice) noexcept;
    int32_t IsAlreadySeqAffected(int32_t voice) const noexcept;

    /// Inputs 16 (pitch modulation, a list per voice), 17 (glide gate, one source), 18 (glide-time
    /// modulation, a list per voice), 23, 24 and 25 (gate, velocity and pitch of a signal-driven voice, one
    /// source per voice). [control]
    int32_t ConnectionEntree(int32_t type, stEchangeAudio* source, int32_t sourceId, int32_t voice,
                             int32_t bipolaire, int32_t additif) noexcept;
    void DeconnectionEntree(int32_t type, int32_t sourceId, int32_t voice) noexcept;
    void AmountConnectionEntree(int32_t sourceId, int32_t type, int32_t unused, float amount,
                                int32_t voice) noexcept;

    /// Outputs 26 to 28, counted together. [control]
    stEchangeAudio* GetStructureEchangeSortie(int32_t type) noexcept;
    void LibereStructureEchangeSortie(int32_t type, int32_t unused) noexcept;

    /// Settings; a voice below 0 means all sixteen. [control]
    void SetReglage(int32_t voice, float x) noexcept;
    void SetAfterTouch(float value, int32_t note, int32_t channel) noexcept;
    void SetPortamentoOnOff(int32_t voice, int32_t on) noexcept;
    void SetSelectPortamento(int32_t voice, int32_t s1, int32_t s2, int32_t s3, int32_t s4) noexcept;
    void SetPortamentoTime(int32_t voice, float time) noexcept;
    void SetGlideAmount(int32_t voice, int32_t on, float amount) noexcept;
    void SetPortamento(int32_t voice, float time, int32_t portamento, int32_t legato, int32_t glissando,
                       int32_t drone) noexcept;
    void EnablePortamento(int32_t on) noexcept { suiviGlide = on; }
    void SetNewPortamentoLogarithm(int32_t on) noexcept { portamentoLogarithme = on; }
    void SetControllerRange(float velocity, float aftertouch, float k1, float k2, float k3,
                            float k4) noexcept;
    void SetAfterTouchRange(float range) noexcept { plageAftertouch = range; }
    int32_t IsNoteMIDIActive(int32_t) const noexcept { return 0; }

    // Read access for tests. [any]
    int32_t users() const noexcept { return nbrUtilisateurs; }
    int32_t lastNote() const noexcept { return derniereNote; }
    float glideRateOf(int32_t voice) const noexcept { return vitesseGlide[static_cast<size_t>(voice)]; }
    int32_t portamentoOf(int32_t voice) const noexcept { return portamentoVoix[static_cast<size_t>(voice)]; }
    float variation() const noexcept { return facteurVariation; }
    int32_t noteOf(int32_t voice) const noexcept { return noteVoix[static_cast<size_t>(voice)]; }
    float pitchOf(int32_t voice) const noexcept { return hauteurCourante[static_cast<size_t>(voice)]; }

    static constexpr int32_t kNoteRepos = 60; // the note an unbound voice rests at
    static constexpr int32_t kEntreeModulationHauteur = 16;
    static constexpr int32_t kEntreeGlide = 17;
    static constexpr int32_t kEntreeTempsGlide = 18;
    static constexpr int32_t kEntreeGate = 23;
    static constexpr int32_t kEntreeVelocite = 24;
    static constexpr int32_t kEntreeHauteur = 25;

private:
    /// Voices in ascending order, with a count.
    struct VoiceList
    {
        std::array<int32_t, kVoiceCount> voices{};
        int32_t count = 0;
        bool contains(int32_t voice) const noexcept;
        void insert(int32_t voice) noexcept;
        void remove(int32_t voice) noexcept;
    };

    void gateOn(int32_t voice, int32_t note, int32_t velocity, bool retrigger) noexcept;
    void gateOff(int32_t voice) noexcept;
    void readSignalVoice(int32_t voice) noexcept;
    void glideVoice(int32_t voice, bool glideGate) noexcept;
    void writeFollow(int32_t voice, float pitch, float target) noexcept;
    void smoothAftertouch(int32_t voice) noexcept;
    stEchangeAudio** singleInput(int32_t type, int32_t voice) noexcept;

    template <typename F> static void forVoices(int32_t voice, F&& f)
    {
        if (voice < 0)
            for (int32_t v = 0; v < kVoiceCount; ++v)
                f(static_cast<size_t>(v));
        else if (voice < kVoiceCount)
            f(static_cast<size_t>(voice));
    }

    CGestionClaviers* gestion_ = nullptr;
    float frequenceEchantillonnage = 44100.0f;
    float echParMs = 44.1f;
    std::array<float, kVoiceCount> echParMsVoix{};
    float inverseFrequence = 1.0f / 44100.0f;
    int32_t nbrEchTraitement = kFrameLength;
    float facteurVariation = 1.0f;
    float plageVelocite = 2.0f;
    float plageAftertouch = 1.0f;
    std::array<float, 4> plageSuivi{};
    std::array<int32_t, 4> referenceSuivi{};
    int32_t suiviGlide = 1;
    int32_t portamentoLogarithme = 0;

    // Glide settings kept for the bound voices.
    std::array<int32_t, kVoiceCount> portamentoVoix{};
    std::array<std::array<int32_t, 4>, kVoiceCount> selectionSuivi{};
    std::array<float, kVoiceCount> tempsGlide{};
    std::array<float, kVoiceCount> vitesseGlide{};
    std::array<int32_t, kVoiceCount> amountGlideActif{};
    std::array<float, kVoiceCount> amountGlide{};
    std::array<int32_t, kVoiceCount> glissandoVoix{};
    int32_t legato_ = 0;
    int32_t bourdon_ = 0;

    // Bound voices and their note state: a note above 0 sounds, below 0 was released; velocity -1 when off.
    VoiceList voixCanal_;
    VoiceList voixSeq_;
    std::array<int32_t, kVoiceCount> canalVoix{};
    std::array<int32_t, kVoiceCount> noteVoix{};
    std::array<int32_t, kVoiceCount> velociteVoix{};
    std::array<float, kVoiceCount> hauteurCourante{};
    std::array<int32_t, kVoiceCount> gateSeq{}; // the signal-driven voice's gate as last read
    float coefAftertouch = 0.0f;                // per-sample aftertouch smoothing

    // Inputs; an unconnected single input points at silence_.
    std::array<InputPort<kKeyboardPortCapacity>, kVoiceCount> entreeHauteur_{};
    std::array<InputPort<kKeyboardPortCapacity>, kVoiceCount> entreeTempsGlide_{};
    stEchangeAudio* entreeGlide_ = nullptr;
    std::array<stEchangeAudio*, kVoiceCount> entreeGate_{};
    std::array<stEchangeAudio*, kVoiceCount> entreeVelocite_{};
    std::array<stEchangeAudio*, kVoiceCount> entreeHauteurSeq_{};

    std::array<stEchangeAudio, 3> sorties_{}; // outputs 26, 27, 28
    stEchangeAudio silence_{};                // the idle source of unconnected inputs
    std::vector<float> buffers_;
    int32_t nbrUtilisateurs = 0;
    int32_t derniereNote = -1;
};

} // namespace velto
