// CFiltreDynamique12db — the voice's 12 dB multimode filter: one second-order section as a table-corrected
// low-pass (mode 4), a high-pass (5) or a band-pass (6), behind a DC blocker and ahead of an arctangent and a
// smoothed level; the coefficients glide toward each new design sample by sample.
//
// Threads: Traitement and the lifecycle and patching calls run on the audio thread inside the engine's frame
// (the engine keeps patching apart from rendering). SetFiltre and SetTune store plain values that the next
// frame picks up.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/fast_math.h"
#include "dsp/ports.h"
#include "dsp/static_tables.h"
#include "filters/section_designer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

// Modes of SetFiltre.
inline constexpr int32_t kMode12dbLowPass = 4;
inline constexpr int32_t kMode12dbHighPass = 5;
inline constexpr int32_t kMode12dbBandPass = 6;

// Input ports.
inline constexpr int32_t kPort12dbAudio = 1;
inline constexpr int32_t kPort12dbFreq = 2; // cutoff modulation, semitones
inline constexpr int32_t kPort12dbRes = 3;  // resonance modulation, 40 Q per unit

class CFiltreDynamique12db
{
public:
    CFiltreDynamique12db();  // [control]
    ~CFiltreDynamique12db(); // [control]
    CFiltreDynamique12db(const CFiltreDynamique12db&) = delete;
    CFiltreDynamique12db& operator=(const CFiltreDynamique12db&) = delete;

    /// Allocates and resets everything; the first table is not used, `semitones` is the ±192-semitone power
    /// table. A rate of 0 or below (or not a number) keeps the previous rate. Returns 0. [control]
    int32_t Init(float sampleRate, int32_t frameLength, const stTable* unused, const stTable* semitones);
    /// New sample rate; a rate of 0 or below (or not a number) is refused and the previous one kept.
    /// [control]
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept; // [control]

    /// Cutoff (Hz), resonance (Q), ignored, mode (4, 5 or 6); sets the level to 1. [any]
    void SetFiltre(float freq, float res, float, int32_t mode) noexcept;
    void SetTune(float tune) noexcept { Tune = tune; }                             // [any]
    void SetCompatibiliteV111(int32_t flag) noexcept { CompatibiliteV111 = flag; } // [any]

    void Actif(int32_t on) noexcept;                        // [control]
    int32_t OnOff() const noexcept { return users_.inUse; } // [audio]
    /// Snaps amounts, smoothed values and coefficients, clears the section and the output. [control]
    void Restart() noexcept;

    /// Renders one frame into the output record's buffer. [audio]
    void Traitement() noexcept;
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

    /// The section the current design aims at (for inspection). [audio]
    const Coefficients12dB& targetSection() const noexcept { return CoeffCible; }
    /// The cutoff (Hz) and Q of the last design. [audio]
    float designFrequency() const noexcept { return Frequence; }
    float designQ() const noexcept { return Q; }

    /// Living instances (constructed minus destroyed). [any]
    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<kPortCapacity>;

    bool runsOrClears() noexcept;
    void prepareFrame() noexcept;
    /// The input port `number`, or null for any other number.
    Port* inputPort(int32_t number) noexcept;
    int32_t Modulation(Port& port, int32_t* flag, float* state, float* buffer) noexcept;
    void TraitementFiltre() noexcept;
    void Filtre12Db() noexcept;
    int32_t CalculCoeffIIR(int32_t index) noexcept;
    double facteurDemiTon(float semitones) const noexcept;
    void snapSection() noexcept;
    void setRate(float sampleRate) noexcept;

    float FreqEchMs = 44.1f;
    float FreqEch = 44100.0f;
    float PeriodeEch = 1.0f / 44100.0f;
    float frequenceMax_ = 20000.0f; // ceiling of the designed cutoff (Hz)
    int32_t TailleTrame = 0;
    int32_t capacity_ = 0; // frame length the buffers were allocated for
    float Tune = 1.0f;
    int32_t CompatibiliteV111 = 0;

    Port EntreeAudio;
    Port EntreeFreq;
    Port EntreeRes;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;

    float CoeffLissage2ms = 0.0f;
    float CoeffLissage10ms = 0.0f;
    float CoeffLissageTrame10ms = 0.0f;
    float CoeffLissageTrame30ms = 0.0f;

    int32_t FlagActif = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)

    stEchangeAudio StructureEchangeSortie;
    std::vector<float> BufferSortie; // the input mix, then the filtered output

    float ResLissee = 0.707f;
    float Res = 0.707f;
    float Freq = 1000.0f;
    float FreqLissee = 1000.0f;
    float Niveau = 1.0f;
    float NiveauLisse = 1.0f;
    float EtatDC = 0.0f;
    float CoeffDC = 0.0f;
    float CoeffDCComplement = 0.0f;

    // Design inputs and outputs.
    SectionDesigner Design;
    float Q = 0.7f;
    float Frequence = 1000.0f;
    float Gain = 0.0f;
    ParamSection ParamIIR;
    Coefficients12dB CoeffCible;

    std::array<double, 4> EtatBiquad{};   // x[n-1], x[n-2], y[n-1], y[n-2]
    std::array<double, 5> CoeffCourant{}; // a1, a2, b0, b1, b2 in use
    int32_t CompteurDenormal = 0;

    std::vector<float> BufferModFreq;
    std::vector<float> BufferModRes;
    int32_t FlagModFreq = 0, FlagModRes = 0;
    float EtatModFreq = 0.0f, EtatModRes = 0.0f;
    int32_t ModFreqParEchantillon = 0;
    int32_t TypeFiltre = kMode12dbLowPass;

    // Cutoff drift: a logistic map in its chaotic range, followed very slowly.
    float CoeffDerive = 0.000002f;
    float ProfondeurDerive = 1.0f;
    double EtatChaos = 0.1;
    double ParamChaos = 1.0;
    float EtatDerive = 0.0f;

    stTable TablePow;
    COptimFunction Optim;
};

} // namespace velto
