// CFiltreFormant — the voice's vowel filter: a vowel position picks one of five vowels of four formants
// (frequency, gain, Q), an articulation scales the formant gains and Q and sets a compensating level; the
// signal passes a DC blocker, a first-order low-pass, the four peaking sections in series, the smoothed level
// and an arctangent. Formant values glide frame by frame, section coefficients sample by sample.
//
// Threads: Traitement and the lifecycle and patching calls run on the audio thread inside the engine's frame
// (the engine keeps patching apart from rendering). SetFormant and SetVariation are programmed by the engine
// under the same rule.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

// Input ports.
inline constexpr int32_t kPortFormantAudio = 1;
inline constexpr int32_t kPortFormantVoyelle = 2;      // vowel position modulation
inline constexpr int32_t kPortFormantArticulation = 3; // articulation modulation

inline constexpr int32_t kFormantCount = 4; // formants per vowel
inline constexpr int32_t kVowelCount = 5;

class CFiltreFormant
{
public:
    CFiltreFormant();  // [control]
    ~CFiltreFormant(); // [control]
    CFiltreFormant(const CFiltreFormant&) = delete;
    CFiltreFormant& operator=(const CFiltreFormant&) = delete;

    /// Allocates and resets everything; a rate of 0 or below (or not a number) keeps the previous rate.
    /// Returns 0. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    /// New sample rate; a rate of 0 or below (or not a number) is refused. [control]
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept; // [control]

    /// Vowel position and articulation, 0 .. 1 each; the formant targets follow at once. [control]
    void SetFormant(float voyelle, float articulation) noexcept;
    /// Factor on every formant frequency, from the next vowel computation. [control]
    void SetVariation(float variation) noexcept { Variation = variation; }
    void SetTune(float tune) noexcept { Tune = tune; } // [control]

    void Actif(int32_t on) noexcept;                        // [control]
    int32_t OnOff() const noexcept { return users_.inUse; } // [audio]
    /// Snaps amounts and coefficients, clears the sections and the output; formant values keep gliding.
    /// [control]
    void Restart() noexcept;

    /// Renders one frame into the output record's buffer. [audio]
    void Traitement() noexcept;
    // The vowel's glides run ahead without sound while the filter is active: beginAhead, then glideAhead for
    // each stretch of frames, then endAhead.
    /// Starts from the glides at rest, as activation leaves them. [audio]
    void beginAhead() noexcept;
    /// `frames` frames (at most the frame length) of the glides: the modulation of frame f is read from
    /// sample f of its sources (an LFO run ahead over those frames keeps each frame's value there; any other
    /// source stands still); the formant values and the level glide a frame at a time toward the vowel of
    /// each frame, in one step for each run of frames on one vowel, and the section coefficients and the
    /// output level glide after them as frames move them. The coefficients' glide is followed in terms of
    /// the formant values it glides after. [audio]
    void glideAhead(int32_t frames) noexcept;
    /// The section coefficients where the glides have taken them. [audio]
    void endAhead() noexcept;
    /// A modulation reaches the vowel or the articulation. [audio]
    bool modulated() const noexcept { return EntreeVoyelle.count > 0 || EntreeArticulation.count > 0; }
    /// As Traitement with `input` in place of port 1; a count above 0 replaces the frame length (at most the
    /// allocated one). [audio]
    void TraitementBuffer(const float* input, int32_t count) noexcept;

    /// Ports 1 to 3; any other port number changes nothing. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept; // [control]
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;                            // [control]
    stEchangeAudio* GetStructureEchangeSortie() noexcept;                                  // [control]
    void LibereStructureEchangeSortie() noexcept;                                          // [control]

    // Inspection of the vowel state. [audio]
    double freqTarget(int32_t formant) const noexcept { return FreqCible[static_cast<size_t>(formant)]; }
    double gainTarget(int32_t formant) const noexcept { return GainCible[static_cast<size_t>(formant)]; }
    double resTarget(int32_t formant) const noexcept { return ResCible[static_cast<size_t>(formant)]; }
    double freqNow(int32_t formant) const noexcept { return FreqCourante[static_cast<size_t>(formant)]; }
    double levelTarget() const noexcept { return Niveau; }
    bool gliding() const noexcept { return ParamChange != 0; }

    /// Living instances (constructed minus destroyed). [any]
    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<kPortCapacity>;
    struct Section // one biquad: x[n-1], x[n-2], y[n-1], y[n-2] and a1, a2, b0, b1, b2
    {
        std::array<double, 4> etat{};
        std::array<double, 5> courant{};
        std::array<double, 5> cible{};
    };

    bool runsOrClears() noexcept;
    /// Active and in use: what the glides' run ahead needs.
    bool runsAhead() const noexcept;
    void readPorts() noexcept;
    /// The input port `number`, or null for any other number.
    Port* inputPort(int32_t number) noexcept;
    void Modulation(Port& port, int32_t* flag, float* sum, std::vector<float>& buffer) noexcept;
    /// The sum of sample `sample` of the port's sources, each times its amount.
    static float modulationAt(const Port& port, int32_t sample) noexcept;
    void GestionVoyelle() noexcept;
    void CalculCoefficient(std::array<double, 5>* target) noexcept;
    /// The frame's step of the formant values and the frame level toward their targets.
    void glideFormants() noexcept;
    void FiltreFormant() noexcept;
    void finishFrame() noexcept;
    void clearSections() noexcept;
    void setRate(float sampleRate) noexcept;

    float FreqEchMs = 44.1f;
    float FreqEch = 44100.0f;
    double DemiPeriode = 0.5 / 44100.0;
    double DemiPeriodeCarre = DemiPeriode * DemiPeriode;
    float PeriodeEch = 1.0f / 44100.0f;
    int32_t TailleTrame = 0;
    int32_t capacity_ = 0; // frame length the buffers were allocated for
    float Tune = 1.0f;

    Port EntreeAudio;
    Port EntreeVoyelle;
    Port EntreeArticulation;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;

    float CoeffLissage50ms = 0.0f;
    float CoeffLissageTrame10ms = 0.0f;
    float CoeffLissageTrame50ms = 0.0f;

    int32_t FlagActif = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)

    stEchangeAudio StructureEchangeSortie;
    std::vector<float> BufferSortie;

    float Voyelle = 0.0f;
    float Articulation = 1.0f;
    float Variation = 1.0f;

    double EtatDC = 0.0;
    float CoeffDC = 0.0f;
    float CoeffDCComplement = 0.0f;

    std::array<Section, kFormantCount> Formants{};
    // First-order pre-filter: states x[n-1], y[n-1] and coefficients a1, b0, b1.
    double PreX1 = 0.0, PreY1 = 0.0;
    double PreA1 = 0.0, PreB0 = 0.0, PreB1 = 0.0;

    std::array<int32_t, kFormantCount> FormantActif{};
    std::array<double, kFormantCount> FreqCourante{}, GainCourant{}, ResCourante{};
    std::array<double, kFormantCount> FreqCible{}, GainCible{}, ResCible{};
    // While the glides run ahead: the formant values that the section coefficients stand at, gliding after
    // the current ones as the coefficients glide after theirs.
    struct Values
    {
        std::array<double, kFormantCount> freq{}, res{}, gain{};
    };
    Values sectionValues_;
    double Niveau = 1.0, NiveauSortie = 1.0, NiveauTrame = 1.0;
    double FreqCalcul = 0.0, ResCalcul = 1.0, GainCalcul = 0.0;
    int32_t ParamChange = 1;
    int32_t CompteurDenormal = 0;

    std::vector<float> BufferModVoyelle;
    std::vector<float> BufferModArticulation;
    int32_t FlagModVoyelle = 0, FlagModArticulation = 0;
    float ModVoyelle = 0.0f, ModArticulation = 0.0f;
};

} // namespace velto
