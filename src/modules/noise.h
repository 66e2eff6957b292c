// CNoise — the engine's noise source: one chaotic generator of logistic maps, a fixed high-shelf correction
// and a DC blocker, feeding white and pink outputs for each of the sixteen voice slots.
//
// Threads: Traitement runs on the audio thread; setters and patching arrive from the engine, which keeps them
// apart from a running frame. The module itself takes no lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CNoise
{
public:
    // Outputs (one record per voice slot).
    static constexpr int32_t kSortieType = 0;  // white or pink, by the slot's noise type
    static constexpr int32_t kSortieBlanc = 1; // white
    static constexpr int32_t kSortieRose = 2;  // pink
    // Inputs.
    static constexpr int32_t kPortChaos = 3;  // map parameter, shared by all slots
    static constexpr int32_t kPortNiveau = 4; // level modulation, one list per slot
    // Noise types of a slot.
    static constexpr int32_t kTypeBlanc = 5;
    static constexpr int32_t kTypeRose = 6;

    static constexpr int32_t kSlots = kVoiceCount;
    static constexpr int32_t kPinkStateCount = 7;

    CNoise();
    ~CNoise() = default;
    CNoise(const CNoise&) = delete;
    CNoise& operator=(const CNoise&) = delete;

    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin();
    /// A new sample rate redesigns the correction filter (the DC blocker keeps its coefficient).
    void ChgtFreq(float sampleRate) noexcept;
    /// Correction filter 0 or 1; chaine 1 runs the chain of four maps, 0 a single map. [control]
    void SetNewFilter(int32_t typeCorrection, int32_t chaine) noexcept;

    /// One frame for every active slot. [audio]
    void Traitement() noexcept;
    void TraitementModulation() noexcept; // [audio]
    /// Switches one slot's computation; the engine calls it for every voice after each frame. [audio]
    void ActiveVoie(int32_t voie, int32_t on) noexcept;

    /// Patching; `voie` is the slot (0 to 15). [control, apart from a running frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t port, int32_t voie) noexcept;
    void LibereStructureEchangeSortie(int32_t port, int32_t voie) noexcept;
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t voie,
                             int32_t bipolaire, int32_t additif) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id, int32_t voie) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount,
                                int32_t voie) noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; } // [any]

    /// Settings the engine does not use. [control]
    void SetCouleur(float couleur) noexcept;
    void SetType(int32_t type, int32_t voie) noexcept;
    void SetOutLevel(float level) noexcept { NiveauSortie = level; }
    void PonderationMixage(int32_t k) noexcept;

    /// Noise sources constructed in this process (never counted down). [any]
    static int32_t instanceCount() noexcept;

private:
    using Port = InputPort<kPortCapacity>;
    using PinkStates = std::array<float, kPinkStateCount>;

    static bool validVoie(int32_t voie) noexcept { return voie >= 0 && voie < kSlots; }
    void CalculCoeffCorrection() noexcept;
    float* slice(std::vector<float>& buffer, int32_t voie) noexcept
    {
        return buffer.data() + static_cast<size_t>(voie) * static_cast<size_t>(TailleTrame);
    }
    void runGenerator(int32_t voie) noexcept;
    void runPink(int32_t voie, float g) noexcept;
    bool hasBuffers() const noexcept { return !BufferNeutre.empty(); }

    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    float PeriodeEch = 0.0f;
    int32_t TailleTrame = 0;
    double DemiPeriode = 0.0;
    double DemiPeriodeCarre = 0.0;
    Port EntreeChaos;
    std::array<Port, kSlots> EntreeNiveau;
    std::array<float, kSlots> ModulationNiveau{};
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    int32_t NbrPonderation = 0;
    float NiveauSortie = 1.0f;
    int32_t TypeCorrection = 0;
    int32_t ChaineLogistique = 0;
    int32_t TailleBuffer = 0;
    std::array<stEchangeAudio, kSlots> SortieType;
    int32_t NbrUtilisateursType = 0;
    std::array<stEchangeAudio, kSlots> SortieBlanc;
    std::vector<float> BufferBlanc;
    int32_t NbrUtilisateursBlanc = 0;
    std::array<stEchangeAudio, kSlots> SortieRose;
    std::vector<float> BufferRose;
    int32_t NbrUtilisateursRose = 0;
    std::array<double, 4> EtatLogistique{};
    double ParamBase = 0.999999999999999;
    std::array<double, 4> ParamLogistique{};
    double EtatDC = 0.0;
    double CoeffDC = 0.0;
    double CoeffDCComplement = 1.0;
    std::array<int32_t, kSlots> VoieActive{};
    std::array<int32_t, kSlots> TypeVoie{};
    int32_t RoseDemande = 0;
    std::array<PinkStates, kSlots> EtatRose{};
    // Correction biquad: a0 as designed, the other five divided by it.
    double A0 = 1.0, A1 = 0.0, A2 = 0.0, B0 = 1.0, B1 = 0.0, B2 = 0.0;
    // Its states x[n-1], x[n-2], y[n-1], y[n-2].
    double X1 = 0.0, X2 = 0.0, Y1 = 0.0, Y2 = 0.0;
    std::array<std::vector<double>, kSlots> BufferVoie;
};

} // namespace velto
