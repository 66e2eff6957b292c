// CRingMod — the ring modulator: the sums of its two input ports, optionally rid of DC, multiplied and scaled
// by a smoothed gain, either through a fixed 8 kHz low-pass at the sample rate (TraitementPoly) or at twice
// the sample rate through a 66-tap half-band pair (TraitementSurEchExt, which adds two caller buffers).
//
// Threads: every call comes from the thread that renders audio; the module takes no lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CRingMod
{
public:
    static constexpr int32_t kPortA = 0;
    static constexpr int32_t kPortB = 1;
    static constexpr int32_t kNbrCoefficients = 66; // the linear-phase FIR of the oversampled path
    static constexpr int64_t kTailleHistorique = 512;
    static constexpr int64_t kIndexRedemarrage = 256;
    static constexpr int64_t kFacteurSurEch = 2;
    static constexpr int64_t kCoeffsParPhase = 33;
    static constexpr float kLimiteSortie = 5.0f; // the oversampled output never exceeds ±5
    static constexpr float kLimiteEntreeDC =
        2.0f; // the oversampled path clamps inputs to ±2 before DC removal

    /// The FIR: c[0..65], symmetric, DC gain 1.00632.
    static const std::array<double, kNbrCoefficients> sCoefficients;

    CRingMod() = default;
    ~CRingMod() = default;
    CRingMod(const CRingMod&) = delete;
    CRingMod& operator=(const CRingMod&) = delete;

    /// Lifecycle; Init answers 1 when the oversampling histories cannot be allocated. [audio]
    int32_t Init(float sampleRate, int32_t blockLength, int32_t oversampling);
    void Fin() noexcept;
    void ChgtFreq(float sampleRate) noexcept;
    /// Zeroes the histories, the output and the low-pass states; DC states, smoothed values and the history
    /// positions carry on.
    void Restart() noexcept;
    void Actif(int32_t on) noexcept;
    int32_t OnOff() const noexcept { return FlagOnOff; }

    /// Settings. [audio]
    void SetGain(float gain) noexcept { Gain = gain; }
    void SetRemoveDC(int32_t on) noexcept { FlagDC = on; }

    /// One block on the plain path (8 kHz low-pass on each input). [audio]
    void TraitementPoly() noexcept;
    /// One block at twice the sample rate; a and b are caller blocks added to the ports (null is silence).
    /// On an instance initialised without oversampling it only keeps the output silent. [audio]
    void TraitementSurEchExt(const float* a, const float* b) noexcept;

    /// Patching. [audio]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    stEchangeAudio* GetStructureEchangeSortie() noexcept;
    void LibereStructureEchangeSortie() noexcept;

private:
    using Port = InputPort<kPortCapacity>;
    Port* port(int32_t number) noexcept;
    void CalculCoeffCorrection() noexcept;
    void computeRateConstants(float sampleRate) noexcept;
    void silence() noexcept;
    void sumPort(Port& port, float* buffer) noexcept;
    void smoothGain() noexcept;
    void removeDC(bool clampInputs) noexcept;
    void SurEchantillonnage2(float xa, float xb, float* outA, float* outB) noexcept;
    float SousEchantillonnage2(float y0, float y1) noexcept;

    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    float PeriodeEch = 0.0f;
    int32_t TailleTrame = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    int32_t FlagSurEch = 0;
    int32_t FlagOnOff = 0;
    float CoeffGain = 0.0f;
    float CoeffAmount = 0.0f;
    double DemiPeriode = 0.0;
    double DemiPeriodeCarre = 0.0;
    Port Entree1;
    Port Entree0;
    std::vector<float> BufferA;
    std::vector<float> BufferB;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    stEchangeAudio Sortie;
    std::vector<float> BufferSortie;
    float GainLisse = 1.0f;
    float Gain = 1.0f;
    int32_t FlagDC = 0;
    float EtatDC1 = 0.0f;
    float EtatDC0 = 0.0f;
    float CoeffDC = 0.0f;
    float CoeffDCComplement = 1.0f;
    std::vector<float> HistoriqueInterpA;
    std::vector<float> HistoriqueInterpB;
    std::vector<float> HistoriqueDecim;
    int64_t TailleInterp = 0;
    int64_t TailleDecim = 0;
    int64_t RedemarrageInterp = 0;
    int64_t RedemarrageDecim = 0;
    int64_t EcritureDecim = 0;
    int64_t EcritureInterp = 0;
    int64_t MiroirDecim = 0;
    int64_t MiroirInterp = 0;
    int64_t NbrCoefficients = 0;
    int64_t FacteurSurEch = 0;
    int64_t CoeffsParPhase = 0;
    double A0 = 1.0, A1 = 0.0, A2 = 0.0, B0 = 1.0, B1 = 0.0, B2 = 0.0;
    double XA1 = 0.0, XA2 = 0.0, YA1 = 0.0, YA2 = 0.0;
    double XB1 = 0.0, XB2 = 0.0, YB1 = 0.0, YB2 = 0.0;
};

} // namespace velto
