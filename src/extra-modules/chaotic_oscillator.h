// CChaos — the chaotic oscillator: integrates a nonlinear system at audio rate and outputs one of its
// variables. Algorithm 3 is a two-mass model of the vocal folds driving a two-section tube with a radiation
// load, 4 the Lorenz system, any other number the Rössler system. Its frequency scales the integration step;
// a state that runs away or turns NaN restarts from the seed state.
//
// Threads: single-threaded on the voice's processing thread; the module takes no lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "extra-modules/semitone_port.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CChaos
{
public:
    static constexpr int32_t kSortie = 0;      // voice source 38
    static constexpr int32_t kPortPitch = 1;   // semitones, voice destination 51
    static constexpr int32_t kPortForme = 2;   // shape offset, voice destination 52
    static constexpr int32_t kAlgo2Masses = 3; // the default
    static constexpr int32_t kAlgoLorenz = 4;
    static constexpr int32_t kTableAdaptSize = 100;

    CChaos();
    ~CChaos();
    CChaos(const CChaos&) = delete;
    CChaos& operator=(const CChaos&) = delete;

    /// Lifecycle: 0 on success, 1 when a buffer cannot be allocated. [control]
    int32_t Init(float sampleRate, int32_t index);
    void ChgtFreq(float sampleRate) noexcept;
    void Restart() noexcept { ReInitAfterNan(); }
    void Traitement() noexcept; // [audio]
    void Fin();

    /// Patching. [control, apart from a running frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t out) noexcept;
    void LibereStructureEchangeSortie(int32_t out) noexcept;
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t unused1,
                             int32_t unused2) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; }
    int32_t GetNbrEchTraitement() const noexcept { return kFrameLength; }
    void Actif(int32_t on) noexcept;
    void ForceOnOf(int32_t on) noexcept;

    /// Settings. [control]
    void SetFrequence(float hz) noexcept { FrequenceProgrammee = hz; }
    /// Pressure q (applied at the next restart of the constants), shape p, frequency adaptation flag.
    void SetParameters(float pressure, float unused1, float unused2, float shape, int32_t adapt) noexcept;
    void SetTypeAlgo(int32_t type) noexcept { Algo = type; }
    void SetLevel(float level) noexcept { Niveau = level; }
    void DeTuneFreq(float depth, float rate) noexcept
    {
        ProfondeurDerive = depth;
        VitesseDerive = rate;
    }

    /// Read-back. [any]
    double smoothedFrequency() const noexcept { return FrequenceTravail; }
    double stepDt() const noexcept { return Ctx.dt; }
    double lungPressure() const noexcept { return Ps; }
    double couplingStiffness() const noexcept { return Kc; }
    double stateX() const noexcept { return X; }
    static int64_t instanceCount() noexcept;
    /// The frequency correction of the two-mass model over the shape parameter.
    static const float sTableAdaptFreqRaideur[kTableAdaptSize];

private:
    // The two-mass model's state.
    struct ContextChaos
    {
        double Ug = 0, UgPrev = 0, U1 = 0, U1Prev = 0, U2 = 0, U2Prev = 0;
        double P1 = 0, P2 = 0, P1Prev = 0, P2Prev = 0, UR = 0, URPrev = 0;
        double Rk1 = 0, Rk2 = 0, L1 = 0, L2 = 0, Rv1 = 0, Rv2 = 0, Ra2 = 0;
        double Ag1 = 0, Ag2 = 0;
        double x1 = 0, x1Prev = 0, x2 = 0, x2Prev = 0;
        double D = 0, K1 = 0, K1h = 0, K2 = 0, K2h = 0;
        double rate = 0, dt = 0;
        double sortie = 0, sortiePrev = 0;
    };

    void InitActifOnOf(int32_t oldValue, int32_t newValue) noexcept;
    void ReInitialisation() noexcept;
    void ReInitAfterNan() noexcept;
    void InitContext() noexcept;
    void CalculParametres() noexcept;
    void CalculDenominateurs() noexcept;
    void TraitementModulation() noexcept;
    void TraitementEvolution() noexcept;
    void TraitementParametre(int32_t sample) noexcept;
    void Traitement2Masses() noexcept;
    void TraitementLorenz() noexcept;
    void TraitementRossler() noexcept;
    /// After a sample's integration: nudges a stalled x, flushes tiny values, restarts on a runaway and
    /// returns the output sample.
    float finishSystemSample(double xOld) noexcept;
    void Calcul_RLR() noexcept;
    void Calcul_Ug() noexcept;
    void Calcul_Usuite() noexcept;
    void Calcul_x() noexcept;
    void Calcul_Ag() noexcept;
    double seedOffset() const noexcept;

    int32_t FlagInit = 0;
    double FreqEchMs = 0.0, FreqEch = 0.0, PeriodeEch = 0.0;
    int32_t TailleTrame = kFrameLength;
    int32_t IndexInstance = -1;
    float FrequenceProgrammee = 261.0f;
    float FrequenceLissee = 261.0f;
    double FrequenceTravail = 261.0;
    double EchelleTemps = 1.0;
    double FacteurPas = 1.0;
    float FacteurAccord = 1.0f;
    float CoeffPitchEch = 0, CoeffPitchTrame = 0, CoeffSuiveur = 0, CoeffGain = 0, CoeffParam = 0,
          CoeffForme = 0, CoeffFormeRossler = 0, CoeffFreq2Masses = 0, CoeffFreqAutre = 0;
    double GainNiveau = 1.0, GainCible = 1.0, Gain = 1.0;
    InputPort<kPortCapacity> EntreePitch;
    InputPort<kPortCapacity> EntreeForme;
    stEchangeAudio Sortie;
    std::vector<float> BufferSortie;
    int32_t UtilisateursSortie = 0;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    std::vector<float> BufferPitch;
    SemitonePort Pitch;
    float ValeurParametre = 0.0f;
    float FacteurAdapt = 1.0f;
    int32_t FlagAdapt = 0;
    OutputUsers users_; // holders of the outputs together (FlagOn, NbrUtilisateurs)
    int32_t FlagActif = 0, ReInitPending = 0, FlagForce = 1;
    int32_t Algo = kAlgo2Masses;
    ContextChaos Ctx;
    // Two-mass values that depend on the restart (pressure, glottis length) or move (stiffnesses).
    double Ps = 0.0, Lg = 0.0, X01 = 0.0, X02 = 0.0, K1Raideur = 0.0, K2Raideur = 0.0, Kc = 1.0,
           KcCible = 1.0;
    float ParamInutile1 = 0.0f, ParamInutile2 = 0.0f; // stored by SetParameters, read by nothing
    float FormeP = 0.5f, PressionQ = 0.5f;
    float FormeCourante = 0.5f, FormeLissee = 0.5f;
    double X = 0.0, Y = 0.0, Z = 0.0;
    float Niveau = 1.0f;
    float ProfondeurDerive = 0.0f, VitesseDerive = 0.0f;
};

} // namespace velto
