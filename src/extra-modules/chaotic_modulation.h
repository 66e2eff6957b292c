// CChaox — the block-rate chaotic modulation source: a logistic pair, a piecewise-linear map, the Hénon map
// or the Lorenz system, stepped once per period of a free or tempo rate and published as two normalised
// coordinates (and a constant half) scaled by the output level, a level input and a gated delay and fade.
//
// Threads: every call comes from the thread that renders audio; the module takes no lock. The class-wide
// logistic sequence that seeds each instance is advanced atomically by construction only.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "extra-modules/block_rate_helpers.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CChaox
{
public:
    static constexpr int32_t kPortFrequence = 0; // rate, semitones
    static constexpr int32_t kPortNiveau = 1;    // level
    static constexpr int32_t kPortForme = 2;     // shape
    static constexpr int32_t kTriggReset = 3;
    static constexpr int32_t kTriggGate = 4;
    static constexpr int32_t kSortieU = 5;
    static constexpr int32_t kSortieV = 6;
    static constexpr int32_t kSortieW = 7;
    static constexpr int32_t kPortCapacityChaox = 5; // five slots, four live

    static constexpr int32_t kTypeLogistique = 0;
    static constexpr int32_t kTypeLineaire = 1;
    static constexpr int32_t kTypeHenon = 2;
    static constexpr int32_t kTypeLorenz = 3;

    CChaox();
    ~CChaox();
    CChaox(const CChaox&) = delete;
    CChaox& operator=(const CChaox&) = delete;

    /// Lifecycle. [audio]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; }
    /// One block. [audio]
    void Traitement() noexcept;

    /// Settings. [audio]
    void FrequenceSynchro(int32_t syncFlag, float tempo) noexcept;
    void Frequence(float rate, double syncFactor) noexcept;
    void SetReglage(float amount) noexcept;
    void Delay(float delayMs, float fadeTimeMs) noexcept;
    void OutLevel(float level) noexcept { Gate.outputLevel = level; }
    /// A type outside 0..3 is held at the nearer end.
    void Type(int32_t type, float shape, float smoothingMs) noexcept;
    void ReglageChaox(float shape) noexcept;
    /// The published u and v.
    void GetChaox(float* u, float* v) const noexcept;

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
    /// The current value of the class-wide sequence that seeds new instances and scales SetReglage. [any]
    static double valeurAleat() noexcept;

private:
    using Port = InputPort<kPortCapacityChaox>;
    Port* port(int32_t number) noexcept;
    void recomputeFreeRate() noexcept;
    void step() noexcept;

    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    int32_t TailleTrame = 0;
    Port EntreeNiveau;
    float SommeNiveau = 0.0f;
    float NiveauLisse = 1.0f;
    Port EntreeFrequence;
    float SommeFrequence = 0.0f;
    Port EntreeForme;
    float SommeForme = 0.0f;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    float ValeurFrequence = 100.0f;
    float FrequenceLibre = 100.0f;
    float FrequencePas = 100.0f;
    float Tempo = 120.0f;
    double FacteurSynchro = 1.0;
    int32_t FlagSynchro = 0;
    float CoeffNiveau = 0.0f;
    double Accumulateur = 0.0;
    float FacteurVariation = 1.0f;
    float TempsLissage = 0.1f;
    float CoeffLissage = 0.0f;
    std::array<float, 3> SortieLisse{};
    std::array<int32_t, 3> NbrUtilisateursSortie{};
    int32_t TypeChaox = 0;
    ChaoxGateFade Gate;
    float Forme = 0.5f;
    float DerniereForme = 0.5f;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    double X = 0.0, Y = 0.0, Z = 0.0;
    double U = 0.5, V = 0.5, W = 0.5;
    double P = 0.999999999999999;
    double CoeffA = 0.0, CoeffB = 0.0;
    std::array<stEchangeAudio, 3> Sortie;
    std::array<std::vector<float>, 3> BufferSortie;
    stEchangeAudio* SourceReset = nullptr;
    stEchangeAudio* SourceGate = nullptr;
};

} // namespace velto
