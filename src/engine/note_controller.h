// CGuitare — the second note controller beside the keyboard: three outputs (trigger, key follow and velocity)
// that follow the most recent note on any channel, and the glide and range settings the keyboard manager
// forwards to it. No voice is ever bound to it in this engine, so it drives no voice.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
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
    void LissageControles() noexcept {} // no bound voice to glide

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

private:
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

    std::array<stEchangeAudio, 3> sorties_{}; // outputs 26, 27, 28
    stEchangeAudio silence_{};                // the idle source of unconnected inputs
    std::vector<float> buffers_;
    int32_t nbrUtilisateurs = 0;
    int32_t derniereNote = -1;
};

} // namespace velto
