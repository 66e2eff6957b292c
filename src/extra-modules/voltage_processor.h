// CVoltageProcessor — delays and slews a control signal: the sum of its inputs goes, as the peak of every
// four samples, through a line of 48000 cells read back after a settable delay, and a follower with separate
// rise and fall times tracks the delayed value; the result, scaled by a smoothed level, is published per
// sample.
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

class CVoltageProcessor
{
public:
    static constexpr int32_t kPortEntree = 0;
    static constexpr int32_t kLongueurLigne = 96 * 500; // cells; one cell holds the peak of four samples
    static constexpr int32_t kPasLigne = 4;             // samples per cell

    CVoltageProcessor() = default;
    ~CVoltageProcessor() = default;
    CVoltageProcessor(const CVoltageProcessor&) = delete;
    CVoltageProcessor& operator=(const CVoltageProcessor&) = delete;

    /// Lifecycle. [audio]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    /// Zeroes the line, the delayed value and the output; the write position and the follower carry on.
    void Restart() noexcept;
    /// One block. [audio]
    void Traitement() noexcept;

    /// Rise and fall times (ms), output level and the stored mode flag. [audio]
    void SetVoltageProcessor(float riseMs, float fallMs, float level, int32_t mode, int32_t unused) noexcept;
    void SetVoltageProcessorDelay(float delayMs) noexcept;

    /// Patching. [audio]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    stEchangeAudio* GetStructureEchangeSortie() noexcept;
    void LibereStructureEchangeSortie() noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; }

    /// The delay in line cells (each four samples long).
    int32_t delayCells() const noexcept { return DelaiCellules; }

private:
    using Port = InputPort<kPortCapacity>;
    void computeDelayCells() noexcept;
    void computeFollower() noexcept;

    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    int32_t TailleTrame = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    float CoeffNiveau = 0.0f;
    float CoeffAmount = 0.0f;
    Port Entree;
    std::vector<float> BufferEntree;
    float Delai = 0.0f; // ms / 4
    int32_t DelaiCellules = 0;
    int32_t DerniereEcriture = 0;
    int32_t IndexEcriture = 0;
    std::vector<float> Ligne;
    int32_t LongueurLigne = kLongueurLigne;
    float ValeurRetardee = 0.0f;
    std::array<float, kPasLigne> HistoriquePic{}; // newest first
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    stEchangeAudio Sortie;
    std::vector<float> BufferSortie;
    float NiveauLisse = 1.0f;
    float Niveau = 1.0f;
    float ValeurSuivie = 0.0f;
    float TempsMontee = 10.0f;
    float TempsDescente = 10.0f;
    float CoeffMontee = 0.0f;
    float CoeffDescente = 0.0f;
    int32_t Mode = 0;
};

} // namespace velto
