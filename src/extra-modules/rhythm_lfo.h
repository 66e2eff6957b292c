// CRythmLfo — the block-rate rhythm generator: over a free or tempo period it publishes three late pulses
// (from 5/6, 7/8 and 15/16 of the period to its end), a ramp over the last eighth and a burst of four
// decaying strokes in the last 1/32, with a rate input in semitones and a reset trigger at a settable phase.
//
// Threads: every call comes from the thread that renders audio; the module takes no lock. The class-wide
// logistic sequence that gives each instance its random value is advanced atomically by construction only.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "extra-modules/block_rate_helpers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CRythmLfo
{
public:
    static constexpr int32_t kPortFrequence = 0; // rate, semitones
    static constexpr int32_t kPortNiveau = 1;    // level
    static constexpr int32_t kTriggReset = 2;
    static constexpr int32_t kTriggGate = 3;
    static constexpr int32_t kSortie78 = 4;    // pulse from 7/8 of the period
    static constexpr int32_t kSortie1516 = 5;  // pulse from 15/16
    static constexpr int32_t kSortie56 = 6;    // pulse from 5/6
    static constexpr int32_t kSortieRampe = 7; // ramp over the last eighth
    static constexpr int32_t kSortieSalve = 8; // burst of four strokes in the last 1/32
    static constexpr int32_t kPortCapacityRythm = 5;
    static constexpr int32_t kNbrSorties = 5;
    static constexpr int32_t kNbrCoups = 4; // strokes per burst

    CRythmLfo();
    ~CRythmLfo();
    CRythmLfo(const CRythmLfo&) = delete;
    CRythmLfo& operator=(const CRythmLfo&) = delete;

    /// Lifecycle. [audio]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; }
    /// One block. [audio]
    void Traitement() noexcept;

    /// Settings; a new rate, tempo, factor or phase takes effect at the next wrap. [audio]
    void SetFrequenceSynchro(int32_t syncFlag, float tempo) noexcept;
    void SetFrequence(float rate, double syncFactor) noexcept;
    void SetPhase(float phase) noexcept;
    void SetReglage(float amount) noexcept;
    void SetDelay(float delayMs, float fadeTimeMs) noexcept;
    void SetOutLevel(float level, float unused) noexcept;

    /// Patching. [audio]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    void ConnectionTrigg(int32_t port, stEchangeAudio* source) noexcept;
    void DeconnectionTrigg(int32_t port) noexcept;
    stEchangeAudio* GetStructureEchangeSortie(int32_t port) noexcept;
    void LibereStructureEchangeSortie(int32_t port) noexcept;

    static int64_t instanceCount() noexcept;
    /// This instance's draw from the class-wide sequence, which SetReglage scales by. [any]
    double valeurAleatInstance() const noexcept { return ValeurAleatInstance; }

private:
    using Port = InputPort<kPortCapacityRythm>;
    Port* port(int32_t number) noexcept;
    void wrap() noexcept;

    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    int32_t TailleTrame = 0;
    double ValeurAleatInstance = 0.0;
    float FacteurVariation = 1.0f;
    Port EntreeNiveau;
    float SommeNiveau = 0.0f;
    float NiveauLisse = 1.0f;
    Port EntreeFrequence;
    float SommeFrequence = 0.0f;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    float Frequence = 0.1f;
    float FrequenceLibre = 0.1f;
    double FrequenceCourante = 0.0;
    double PeriodeSecondes = 0.0;
    float Phase = 0.0f;
    int32_t FlagRecalcul = 0;
    double Tempo = 120.0;
    double FacteurSynchro = 1.0;
    int32_t FlagSynchro = 0;
    float CoeffNiveau = 0.0f;
    std::array<int32_t, kNbrSorties> NbrUtilisateursSortie{}; // by port - 4
    std::array<double, 3> PositionPulse{};                    // 15/16, 7/8, 5/6
    double Compteur = 0.0;
    double Periode = 0.0;
    float PasRampe = 0.0f;
    std::array<float, kNbrCoups> DecrementSalve{};
    std::array<double, kNbrCoups> PositionSalve{};
    int32_t PasSalve = 0;
    int32_t FlagRampe = 0;
    std::array<float, kNbrSorties> ValeurSortie{}; // by port - 4
    ChaoxGateFade Gate;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    std::array<stEchangeAudio, kNbrSorties> Sortie; // by port - 4
    std::array<std::vector<float>, kNbrSorties> BufferSortie;
    stEchangeAudio* SourceReset = nullptr;
    stEchangeAudio* SourceGate = nullptr;
};

} // namespace velto
