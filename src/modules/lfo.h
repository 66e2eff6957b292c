// CLfo — the voice's low-frequency oscillator: a table sine and a two-part phase engine (triangle, square,
// ramp and a once-per-cycle random value) computed once per frame, with per-wave outputs, a smoothed sum,
// rate, amount and width modulation, a phase-reset trigger and a gated delay and fade-in of the level.
//
// Threads: Traitement runs on the audio thread; setters and patching arrive from the engine's programming,
// which the engine keeps apart from a running frame. The module itself takes no lock.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "dsp/static_tables.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace velto
{

class CLfo
{
public:
    // Input ports.
    static constexpr int32_t kPortVitesse = 0; // rate modulation, semitones
    static constexpr int32_t kPortAmount = 1;  // amount modulation
    static constexpr int32_t kPortLargeur = 2; // width modulation
    static constexpr int32_t kPortTrigger = 3; // phase reset above 0.4
    static constexpr int32_t kPortGate = 4;    // level gate

    // Outputs. The per-wave outputs hold one value per frame (consumers read element 0).
    static constexpr int32_t kSortieSomme = 5;           // smoothed sum of the enabled waves
    static constexpr int32_t kSortieSinus = 6;           // sine x level x amount
    static constexpr int32_t kSortieAleatoire = 7;       // random x level x amount
    static constexpr int32_t kSortieCarre = 8;           // square x level x amount
    static constexpr int32_t kSortieTriangle = 9;        // triangle x level x amount
    static constexpr int32_t kSortieRampe = 10;          // ramp x level x amount
    static constexpr int32_t kSortieSinusBrut = 11;      // sine, unscaled
    static constexpr int32_t kSortieInutilisee = 12;     // never written
    static constexpr int32_t kSortieCarreBrut = 13;      // square, unscaled
    static constexpr int32_t kSortieRampeBrute = 14;     // ramp, unscaled
    static constexpr int32_t kSortieAleatoireBrute = 15; // random, unscaled

    CLfo();
    ~CLfo();
    CLfo(const CLfo&) = delete;
    CLfo& operator=(const CLfo&) = delete;

    /// Lifecycle. `sinus` is the engine's shared 8192-point sine table; the four flags are the behaviour
    /// versions (the voice passes 1, 1, 0, 0). [control]
    int32_t Init(float sampleRate, const stTable* sinus, int32_t frameLength, int32_t versionTriangle,
                 int32_t versionSinus, int32_t versionAleatoire, int32_t versionLargeur);
    void Fin();
    void ChgtFreq(float sampleRate) noexcept;

    /// One frame while an output is held; clears the outputs once after the last release. [audio]
    void Traitement() noexcept;
    /// The per-sample variant over `count` samples (at most the frame length). [audio]
    void TraitementTrame(int32_t count) noexcept;
    void TraitementEntreeLfo(int32_t count) noexcept;  // [audio]
    void TraitementModulation(int32_t count) noexcept; // [audio]
    void TraitementLfo() noexcept;                     // [audio]
    void TraitementTrameLfo(int32_t count) noexcept;   // [audio]
    /// `frames` frames (at most the frame length) of its motion as if no key had been struck: as Traitement
    /// runs them while an output is held, but with the reset and gate inputs unread and the level, its delay
    /// and the one-shot left as they stand. The inputs are read once. Sample f of each output holds what
    /// frame f starts with, and the samples after the last frame's what that frame starts with, so that a
    /// module run ahead with it reads it frame by frame; the smoothed sum covers each frame in one step. A
    /// restart runs it ahead so that what follows it meets it under way. [audio]
    void runAhead(int32_t frames) noexcept;

    /// Patching. [control, apart from a running frame]
    stEchangeAudio* GetStructureEchangeSortie(int32_t port) noexcept;
    void LibereStructureEchangeSortie(int32_t port) noexcept;
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    int32_t ConnectionTrigg(int32_t port, stEchangeAudio* source, int32_t id) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    void DeconnectionTrigg(int32_t port, int32_t id) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    int32_t OnOff() const noexcept { return users_.inUse; } // [any]

    /// Settings. [control]
    /// Rate in Hz (the free rate is half of it) and the tempo factor used while synced.
    void LfoFrequence(float frequency, double tempoFactor) noexcept;
    void LfoFrequenceSynchro(int32_t synchro, float tempo) noexcept;
    void LfoWidth(float width) noexcept;
    void LfoOutLevel(float level) noexcept { NiveauSortie = level; }
    void LfoOutLevel2(float level) noexcept { NiveauSortie2 = level; }
    /// Delay and fade-in after a gate rise, both in milliseconds.
    void LfoDelay(float delayMs, float fadeMs) noexcept;
    void LfoShot(int32_t oneShot) noexcept { UnCycle = oneShot; }
    void LfoWave(int32_t sinus, int32_t triangle, int32_t scie, int32_t rampe, int32_t carre,
                 int32_t aleatoire) noexcept;
    void ChangeVersion(int32_t versionTriangle, int32_t versionSinus, int32_t versionAleatoire,
                       int32_t versionLargeur) noexcept;
    /// Rate spread of the voice: the free rate is scaled by 1 - 0.2 x variation x this LFO's own random
    /// value.
    void SetReglage(float variation) noexcept;
    /// Kept for the callers' interface; the per-sample variant is selected by nothing.
    void SetTrameComplete(int32_t) noexcept {}

    /// Live objects of this class. [any]
    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<kLfoPortCapacity>;
    static constexpr int32_t kOutputCount = 11;

    struct Output
    {
        stEchangeAudio record;
        std::vector<float> buffer;
    };

    // Which of the phase-engine events happened in this frame.
    struct FrameEvents
    {
        bool randomDue = false; // a random refresh is due
        bool firstPartEnded = false;
        bool secondPartEnded = false;
        bool sineWrapped = false;
    };

    Port* modulationPort(int32_t port) noexcept;
    Port* triggerPort(int32_t port) noexcept;
    Output& output(int32_t port) noexcept { return Sorties[static_cast<size_t>(port - kSortieSomme)]; }
    /// Samples from .. to - 1 of an output.
    void fill(int32_t port, float value, int32_t from, int32_t to) noexcept;
    float baseFrequency() const noexcept;
    void recomputeSlopes() noexcept;
    float readSine() const noexcept;
    void advanceSinus(float increment) noexcept;
    void advancePhase(double step, double triangleStep, FrameEvents& events) noexcept;
    void stepLogistic() noexcept;
    /// The rate, amount and width inputs of the frame, then the rate and slopes.
    void readControls(int32_t count) noexcept;
    /// The frame's step of the amount in use toward its modulation.
    void glideAmount() noexcept;
    /// The waves, their outputs and the smoothed sum of the frame.
    FrameEvents runWaves() noexcept;
    /// The waves' motion over a frame and their values, no output written.
    FrameEvents moveWaves() noexcept;
    /// The per-wave outputs from the waves' values, samples from .. to - 1.
    void writeWaves(int32_t from, int32_t to) noexcept;
    /// What the waves in use add up to, before the smoothing.
    float waveSum() const noexcept;
    /// Where the smoothed sum starts the frame that glides toward b.
    void startSum(float b) noexcept;
    /// The smoothed sum's per-sample glide toward b over the frame, into its output.
    void glideSum(float b) noexcept;
    /// The smoothing coefficients of the sample rate and frame length.
    void setSmoothing() noexcept;
    void runLevel() noexcept;
    void runOneShot(const FrameEvents& events) noexcept;
    void clearOutputs(std::initializer_list<int32_t> ports) noexcept;
    bool hasBuffers() const noexcept { return !BufferNeutre.empty(); }

    float FreqEchMs = 0.0f;
    float FreqEch = 0.0f;
    int32_t TailleTrame = 0;
    float PeriodeEch = 0.0f;
    double Aleatoire = 0.5;
    int32_t VersionTriangle = 1;
    int32_t VersionSinus = 1;
    int32_t VersionAleatoire = 0;
    int32_t VersionLargeur = 0;
    float Repere = 0.0f;
    float AleatoireTenu = 0.0f;
    float FacteurReglage = 1.0f;
    int32_t FlagTrameComplete = 0;
    float EtatSomme = 0.0f;
    float sumFrameDecay_ = 0.0f; // what the sum's per-sample glide leaves of its distance after a frame
    int32_t sumHasNoPast_ = 1;   // the smoothed sum has no output of its own yet to glide from
    Port EntreeAmount;
    float ModAmount = 0.0f;
    float AmountCourant = 0.0f;
    Port EntreeVitesse;
    float ModVitesse = 0.0f;
    Port EntreeLargeur;
    float ModLargeur = 0.0f;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;
    float FrequenceReglee = 0.2f;
    float FrequenceLibre = 0.1f;
    float Frequence = 0.1f;
    float Periode = 10.0f;
    float LargeurReglee = 0.5f;
    float Largeur = 0.5f;
    int32_t Recalcul = 0;
    float Tempo = 120.0f;
    double FacteurSynchro = 1.0;
    int32_t Synchro = 0;
    float CoeffAmount = 0.0f;
    float CoeffSomme = 0.0f;
    int32_t NbrUtilisateursSinus = 0;
    int32_t NbrUtilisateursRampe = 0;
    int32_t NbrUtilisateursTriangle = 0;
    int32_t NbrUtilisateursAleatoire = 0;
    int32_t NbrUtilisateursCarre = 0;
    int32_t NbrUtilisateursSomme = 0;
    int32_t OndeSinus = 0;
    int32_t OndePhase = 0;
    int32_t OndeCarre = 0;
    int32_t OndeRampe = 0;
    int32_t OndeTriangle = 0;
    int32_t OndeAleatoire = 0;
    float SensRampe = 1.0f;
    int32_t PremierePartie = 0;
    float Carre = 1.0f;
    double PointBascule = -1.0;
    double BorneBasse = -1.0;
    double Pente1 = 0.4;
    double Pente2 = 0.4;
    float PhaseSinus = 0.0f;
    double Phase = 0.5;
    double Triangle = 0.0;
    int32_t LargeurEnAttente = 0;
    float RampeModulee = 0.0f;
    float CarreModule = 0.0f;
    float TriangleModule = 0.0f;
    float SinusModule = 0.0f;
    float AleatoireModule = 0.0f;
    float SinusBrut = 0.0f;
    float CarreBrut = 0.0f;
    float RampeBrute = 0.0f;
    float AleatoireBrut = 0.0f;
    std::vector<float> BufferRampe;
    std::vector<float> BufferCarre;
    std::vector<float> BufferTriangle;
    std::vector<float> BufferSinus;
    std::vector<float> BufferSinus2;
    std::vector<float> BufferAleatoireModule;
    std::vector<float> BufferAleatoireBrut;
    float DureeDelay = 0.0f;
    float DureeFade = 1.0f;
    float CoeffFade = 1.0f;
    float Coeff100ms = 0.0f;
    int32_t TramesDelay = 0;
    float Niveau = 1.0f;
    float Niveau2 = 1.0f;
    float NiveauSortie = 1.0f;
    float NiveauSortie2 = 1.0f;
    int32_t GatePrecedent = 0;
    int32_t CptDelay = 0;
    int32_t Gate = 0;
    int32_t UnCycle = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    int32_t NbrPointsSinus = 0;
    int32_t DernierIndexSinus = 0;
    const double* TableSinus = nullptr;
    double EtatLogistique = 0.5;
    double ParamLogistique = 0.999999999999999;
    std::array<Output, kOutputCount> Sorties;
    std::vector<float> SommeTrigger;
    Port EntreeTrigger;
    std::vector<float> SommeGate;
    Port EntreeGate;
    // Set while the rate or the width in use is a modulated one, so that a modulation sum falling back to
    // exactly 0 restores the set values.
    bool rateModulated_ = false;
    bool widthModulated_ = false;
};

} // namespace velto
