// CSampleAndHold — samples the sum of its patched inputs (or, with none, a low-passed logistic noise) at a
// free or tempo clock, transposable in semitones and forced by a trigger, and holds it as a per-sample output
// scaled by a smoothed level.
//
// Threads: every call comes from the thread that renders audio; the module takes no lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CSampleAndHold
{
public:
    static constexpr int32_t kPortSignal = 0;
    static constexpr int32_t kPortFrequence = 1; // clock, semitones
    static constexpr int32_t kPortTrigger = 2;

    CSampleAndHold();
    ~CSampleAndHold() = default;
    CSampleAndHold(const CSampleAndHold&) = delete;
    CSampleAndHold& operator=(const CSampleAndHold&) = delete;

    /// Lifecycle. [audio]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    /// Clears the output buffer only: the held value, the clock and the noise carry on.
    void Restart() noexcept;
    /// One block. [audio]
    void Traitement() noexcept;

    /// Clock rate in Hz (or the tempo with the sync flag) and the output level. [audio]
    void SetSampleAndHold(float rate, double syncFactor, int32_t syncFlag, float tempo, float level) noexcept;

    /// Patching. [audio]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    stEchangeAudio* GetStructureEchangeSortie() noexcept;
    void LibereStructureEchangeSortie() noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; }

private:
    using Port = InputPort<kPortCapacity>;
    void fillInput() noexcept;

    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    int32_t TailleTrame = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    float CoeffNiveau = 0.0f;
    float CoeffAmount = 0.0f;
    float FrequenceHorloge = 1.0f;
    float FrequenceBase = 1.0f;
    double PhaseHorloge = 0.0;
    float ValeurTenue = 0.0f;
    double ValeurBruit = 0.1;
    double ParamBruit = 0.999999999999999;
    double BruitFiltre = 0.0;
    double CoeffBruit = 0.0;
    double GainBruit = 1.0;
    Port EntreeSignal;
    std::vector<float> BufferEntree;
    stEchangeAudio* SourceTrigger = nullptr;
    Port EntreeFrequence;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    stEchangeAudio Sortie;
    std::vector<float> BufferSortie;
    float NiveauLisse = 1.0f;
    float Niveau = 1.0f;
};

} // namespace velto
