// COscFM — the eight-operator phase-modulation oscillator: eight sine operators and four external audio
// sources feed an any-to-any modulation matrix with self-feedback; each operator has its ratio, offset or
// fixed frequency, detune, envelope, key scaling and an optional resonant low-pass on its modulation input.
// Two output rows mix the operators into two outputs; operators 0-3 follow bank 0, operators 4-7 bank 1,
// both with a slow random drift.
//
// Threads: single-threaded on the voice's processing thread; the module takes no lock. Init allocates.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/fast_math.h"
#include "dsp/ports.h"
#include "dsp/static_tables.h"
#include "extra-modules/semitone_port.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

inline constexpr int32_t kFmOperateurs = 8;      // sine operators 0-7
inline constexpr int32_t kFmContextes = 12;      // operators and external sources 8-11
inline constexpr int32_t kFmKeyScaleCells = 108; // one cell per note from MIDI note 21
inline constexpr int32_t kFmKeyScaleValues = 36; // key-scale editor values, three cells each
inline constexpr int32_t kFmAmountCount = 8;

/// One operator or external source of COscFM.
struct stContextOp
{
    // Modulation amount slots.
    enum Amount : int32_t
    {
        kVelo = 0,
        kWheel,
        kKeyRate,
        kExt0,
        kExt1,
        kEnvLevel,
        kEnvRatio,
        kEnvOffset,
    };

    double phase = 0.0; // in table points, 0..N
    double ratio = 1.0;
    double offset = 0.0;      // Hz, ratio mode
    double freqFixe = 261.62; // Hz, fixed mode
    double detune = 0.0;      // frequency factor; 0 until DetuneOperator
    int32_t modeFixe = 0;
    double derniereSortie = 0.0; // what the matrix reads
    int32_t actif = 0;
    std::array<float, kFmAmountCount> amounts{};
    std::array<float, kFmAmountCount> amountsCourants{};
    float facteurVelo = 1.0f;
    std::array<float, 2> niveauLigne{};
    std::array<float, kFmContextes> matrice{};
    std::array<float, kFmContextes> matriceCourante{};
    std::array<float, kFmKeyScaleCells> keyScale{};
    float keyScaleValeur = 1.0f;
    int32_t keyScaleOn = 0;
    // Envelope.
    float coeffAttaque = 0.0f;
    float coeffDecayEff = 0.0f, coeffSustainTimeEff = 0.0f, coeffReleaseEff = 0.0f;
    int32_t delayEch = 0;
    float delayTime = 0.0f, attackTime = 1.0f, sustainTime = 1.0f, decayTime = 5.0f, releaseTime = 10.0f;
    float coeffDecay = 0.0f, coeffRelease = 0.0f, coeffSustainTime = 0.0f;
    float sustainLevel = 1.0f;
    float endLevel = 0.0f;
    double etage = 0.0;
    double sortieEnv = 0.0;
    int32_t etat = 19;
    int32_t compteurDelay = 0;
    int32_t directionRelease = 0;
    int32_t keySync = 0;
    int32_t mute = 0;
    // Low-pass on the modulation input.
    int32_t filtreOn = 0;
    double cutoffRatio = 1000.0;
    double q = 0.707;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
};

class COscFM
{
public:
    static constexpr int32_t kSortie1 = 0; // output row 1 (voice source 40)
    static constexpr int32_t kSortie2 = 1; // output row 2 (voice source 41)
    static constexpr int32_t kPortPitch = 2;
    static constexpr int32_t kPortExterne0 = 3; // external audio of sources 8..11: ports 3..6
    static constexpr int32_t kPortVelo = 7;
    static constexpr int32_t kPortWheel = 8;
    static constexpr int32_t kPortKey = 9;
    static constexpr int32_t kPortExtCtrl0 = 10;
    static constexpr int32_t kPortExtCtrl1 = 11;
    static constexpr int32_t kPortGate = 12;
    static constexpr int32_t kPortRetrigger = 13;
    static constexpr int32_t kPortFirst = 2;
    static constexpr int32_t kPortLast = 13;
    static constexpr int32_t kPortCount = kPortLast - kPortFirst + 1;
    // Envelope states.
    static constexpr int32_t kEtatDelay = 14;
    static constexpr int32_t kEtatAttack = 15;
    static constexpr int32_t kEtatDecay = 16;
    static constexpr int32_t kEtatSustain = 17;
    static constexpr int32_t kEtatRelease = 18;
    static constexpr int32_t kEtatFini = 19;
    static constexpr int32_t kTableAmountSize = 12; // 11 used

    COscFM();
    ~COscFM();
    COscFM(const COscFM&) = delete;
    COscFM& operator=(const COscFM&) = delete;

    /// Lifecycle: 0 on success, 1 when a buffer cannot be allocated or no sine table is given. [control]
    int32_t Init(float sampleRate, int32_t index, const stTable* sine);
    void ChgtFreq(float sampleRate) noexcept;
    void Restart() noexcept { ReInitialisation(); }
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

    /// Module settings. [control]
    void SetFrequence(float hz, int32_t bank) noexcept;
    void DeTuneBank(float x) noexcept;
    void DeTuneFreq(float depth, float rate) noexcept;
    void SetLevel(float level) noexcept { Niveau = level; }
    void SetTypeAlgo(int32_t type) noexcept;
    void SetParameters(float) noexcept {}
    void TraitementEvolution() noexcept {}
    void SetKeyScaleNumMidi(int32_t note) noexcept;

    /// Operator settings; op 0-7 are operators, 8-11 the external sources. Other indices are ignored.
    /// [control]
    void LevelOperator(int32_t from, int32_t to, float amount) noexcept;
    void MuteOperator(int32_t op, int32_t mute) noexcept;
    void RatioOperator(int32_t op, float r) noexcept;
    void OffsetOperator(int32_t op, float hz) noexcept;
    void FreqFixedOperator(int32_t op, float hz) noexcept;
    void DetuneOperator(int32_t op, float x) noexcept;
    void ModeFreqFixedOperator(int32_t op, int32_t fixed) noexcept;
    void ModVeloOperator(int32_t op, float a) noexcept;
    void ModWheelOperator(int32_t op, float a) noexcept;
    void ModKeybOperator(int32_t op, float a) noexcept;
    void ModExtOperator(int32_t op, int32_t which, float a) noexcept;
    void AmountEnvOperator(int32_t op, float a, int32_t which) noexcept;
    void KeybSyncOperator(int32_t op, int32_t on) noexcept;
    void CutoffRatioOperator(int32_t op, float ratio, int32_t on) noexcept;
    void ResOperator(int32_t op, float q) noexcept;
    void DelayOperator(int32_t op, float ms) noexcept;
    void AttackOperator(int32_t op, float ms) noexcept;
    void SustainTimeOperator(int32_t op, float ms) noexcept;
    void DecayOperator(int32_t op, float ms) noexcept;
    void ReleaseOperator(int32_t op, float ms) noexcept;
    void SustainOperator(int32_t op, float level) noexcept;
    void InitLevOperator(int32_t op, float level) noexcept;
    /// Fills cells 3i..3i+2 with values[i] (at most 36 values); on = 0 sets every cell to 1.
    void KeybScaleOperator(int32_t op, int32_t count, const float* values, int32_t on) noexcept;
    /// Builds the cells from two bent halves meeting at the breakpoint; the on flag is left as it is.
    void OldKeybScaleOperator(int32_t op, float left, float right, float breakpoint, float middle,
                              float leftCurve, float rightCurve, int32_t on) noexcept;
    /// Cells 0, 3, ... 105 in the module's read-back array; *count = 36.
    const float* GetKeybScaleOperator(int32_t op, int32_t* count) noexcept;

    /// Table maps and smoothing of the amounts.
    static float AmountVersAmountRate(float x) noexcept;
    double LissageAmount(double target, double current) const noexcept;
    double LissageAmountEch(double target, double current) const noexcept;
    /// The key-scale curve of OldKeybScaleOperator, into 108 cells.
    static void CalculDroitesArc(float left, float right, float breakpoint, float middle, float leftCurve,
                                 float rightCurve, float* cells) noexcept;

    static const float sTableAmountSelfFM[kTableAmountSize];
    static const float sTableAmountFM[kTableAmountSize];
    static const float sTableAmountRate[kTableAmountSize];

    /// Read-back. [any]
    const stContextOp* context(int32_t op) const noexcept;
    float workingBankFrequency(int32_t bank) const noexcept
    {
        return static_cast<float>(FreqBanqueTravail[bank & 1]);
    }
    int32_t keyScaleNote() const noexcept { return KeyScaleNote; }
    static int64_t instanceCount() noexcept;
    /// F(a, v): the level factor of a control v under amount a.
    static double facteurModulation(double a, double v) noexcept;

private:
    bool validContext(int32_t op) const noexcept
    {
        return op >= 0 && op < kFmContextes && static_cast<size_t>(op) < Contextes.size();
    }
    float coef(double ms) const noexcept;
    void ReInitialisation() noexcept;
    void InitActifOnOf(int32_t oldValue, int32_t newValue) noexcept;
    void InitOperateur(stContextOp& ctx) const noexcept;
    void InitAmountOperateur(stContextOp& ctx) const noexcept;
    void InitFiltreOperateur(stContextOp& ctx, int32_t upper) const noexcept;
    void CalculPasseBas(stContextOp& ctx, int32_t upper) const noexcept;
    static float TraitementFiltreOperateur(stContextOp& ctx, float x) noexcept;
    void updateActivity() noexcept;
    void TraitementModulation(int32_t snap) noexcept;
    void TraitementModulationFM(int32_t snap) noexcept;
    void TraitementParametre(int32_t sample, int32_t snap) noexcept;
    void TraitementEchantillons() noexcept;
    void startEnvelope(stContextOp& ctx, float key) const noexcept;
    static void releaseEnvelope(stContextOp& ctx) noexcept;
    double TraitementEnveloppeOperateur(stContextOp& ctx) const noexcept;
    float keyScaleStep(stContextOp& ctx) const noexcept;
    double TraitementOperateurExterne(int32_t k, int32_t sample, float velo, float wheel, float ext0,
                                      float ext1) noexcept;
    void TraitementOperateur(stContextOp& ctx, double modulation, double e1, double e2, double level,
                             int32_t upper) noexcept;
    void driftStep(int32_t bank) noexcept;

    COptimFunction Optim;
    int32_t FlagInit = 0;
    double FreqEchMs = 0.0;
    double FreqEch = 0.0;
    double PeriodeEch = 0.0;
    int32_t TailleTrame = kFrameLength;
    int32_t IndexInstance = -1;
    double GrainePhase = 0.0;
    float FacteurGraine = 0.98f;
    float DeriveBasse = 0.0f;           // low-passed drift noise
    std::array<float, 2> DeriveHaute{}; // high-passed drift noise per bank
    float PoleDerive = 0.0f;
    float PoleDeriveComplement = 1.0f;
    std::array<float, 2> Derive{};
    float LissageDerive = 0.01f;
    float ProfondeurDerive = 0.002f;
    int32_t KeyScaleNote = 39;
    std::array<float, kFmKeyScaleValues> KeyScaleLecture{};
    std::array<float, 2> FreqBanque{261.0f, 261.0f};
    std::array<float, 2> FreqBanqueLissee{261.0f, 261.0f};
    std::array<double, 2> FreqBanqueTravail{261.0, 261.0};
    std::array<float, 2> DetuneBanque{1.0f, 1.0f};
    float Coeff20msTrame = 0, Coeff20msEch = 0, Coeff5msEch = 0, Coeff5msTrame = 0, Coeff2msEch = 0,
          CoeffFreq = 0;
    std::array<InputPort<kPortCapacity>, kPortCount> Entrees;
    std::array<stEchangeAudio, 2> Sorties{};
    std::array<std::vector<float>, 2> BufferSorties;
    std::array<int32_t, 2> UtilisateursSortie{};
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    std::vector<float> BufferPitch;
    SemitonePort Pitch;
    // Ports 7-11: velocity, wheel, key, external controls 0 and 1.
    std::array<std::vector<float>, 5> BufferControles;
    std::array<SemitonePort, 5> Controles;
    float Velocite = 0.0f, Key = 0.0f, Wheel = 0.0f, ExtCtrl0 = 0.0f, ExtCtrl1 = 0.0f;
    float ValeurGate = 0.0f, ValeurRetrigger = 0.0f;
    int32_t EtatGate = 0;
    std::array<std::vector<float>, 4> BufferExternes;
    int32_t FlagActif = 0;
    int32_t NbrPointsSinus = 0;
    double InversePointsSinus = 0.0;
    const double* TableSinus = nullptr;
    int32_t FlagForce = 1;
    OutputUsers users_; // holders of the outputs together (FlagOn, NbrUtilisateurs)
    int32_t ReInitPending = 0;
    std::vector<stContextOp> Contextes;
    float Niveau = 1.0f;
    int32_t TypeAlgo = 0;
    float GainAlgo = 1.0f;
};

} // namespace velto
