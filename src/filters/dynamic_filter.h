// CFiltreDynamique — the voice's chip-modelled multimode filter: 24 and 12 dB low-pass, 12 dB high-pass, 12
// and 6 dB band-pass around one resonant loop of two low-pass sections, run 8x oversampled with saturation,
// drive and model noise, two comb responses on a delay line and a table-corrected 12 dB low-pass path; the
// host part owns the ports, smoothing, cutoff drift and DC blocker.
//
// Threads: Traitement and the lifecycle and patching calls run on the audio thread inside the engine's frame
// (the engine keeps patching apart from rendering). SetFiltre and SetTune store plain values that the next
// frame picks up.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/delay_line.h"
#include "dsp/fast_math.h"
#include "dsp/ports.h"
#include "dsp/static_tables.h"
#include "dsp/vector_path.h"
#include "filters/cem3320_section.h"
#include "filters/section_designer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

// Response types of SetFiltre.
inline constexpr int32_t kTypeLP24 = 9;
inline constexpr int32_t kTypeLP12 = 10;
inline constexpr int32_t kTypeHP12 = 11;
inline constexpr int32_t kTypeBP12 = 12;
inline constexpr int32_t kTypeBP6 = 13;
inline constexpr int32_t kTypeCombIIR = 14;
inline constexpr int32_t kTypeCombFIR = 15;

// Input ports.
inline constexpr int32_t kPortAudio = 1;
inline constexpr int32_t kPortFreq = 2;  // cutoff modulation, semitones
inline constexpr int32_t kPortRes = 3;   // resonance modulation
inline constexpr int32_t kPortDrive = 4; // drive modulation

class CFiltreDynamique
{
public:
    CFiltreDynamique();  // [control]
    ~CFiltreDynamique(); // [control]
    CFiltreDynamique(const CFiltreDynamique&) = delete;
    CFiltreDynamique& operator=(const CFiltreDynamique&) = delete;

    /// Allocates and resets everything; `saturation` is the ±14 arctangent table, `exponential` the ±192
    /// semitone table (kept for the comb responses). A rate of 0 or below keeps the previous rate. Returns 0.
    /// [control]
    int32_t Init(float sampleRate, int32_t frameLength, const stTable* saturation,
                 const stTable* exponential);
    /// New sample rate; a rate of 0 or below (or not a number) is refused and the previous one kept.
    /// [control]
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept; // [control]

    /// Cutoff (Hz), resonance (0 .. 4), ignored, type (9 .. 15), level, drive (0 .. 1), drive before filter.
    /// [any]
    void SetFiltre(float freq, float res, float, int32_t type, float level, float drive,
                   int32_t driveAvant) noexcept;
    void SetTune(float tune) noexcept { Tune = tune; }                                      // [any]
    void SetQuality(int32_t quality) noexcept { Qualite = quality; }                        // [any]
    void SetSurEch(int32_t code) noexcept { SurEch = code; }                                // [any]
    void SetCompatibiliteV111(int32_t flag) noexcept { compatibiliteV111_ = flag; }         // [any]
    void SetCompatibiliteOldDORN3(int32_t flag) noexcept { compatibiliteOldDorn3_ = flag; } // [any]

    // Activity and patching run where the engine serialises them against Traitement.
    void Actif(int32_t value) noexcept;                                          // [control]
    int32_t OnOff() const noexcept { return FlagForce != 0 ? users_.inUse : 0; } // [audio]
    void InitActifOnOf(int32_t oldValue, int32_t newValue) noexcept;             // [control]
    void ForceOnOf(int32_t value) noexcept;                                      // [control]
    /// Snaps smoothed amounts and parameters and clears the output; the loop keeps ringing. [control]
    void Restart() noexcept;

    /// Renders one frame into the output record's buffer. [audio]
    void Traitement() noexcept;
    /// Renders one frame of each of `count` filters (null entries are skipped), exactly as Traitement of each
    /// in turn would: the oversampled loops of filters in the same response and rate run side by side, in
    /// vectors of `path` (the same bits on every path). [audio]
    static void TraitementGroupe(CFiltreDynamique* const* filters, int32_t count,
                                 VectorPath path = widestVectorPath()) noexcept;
    /// Filters `count` samples (count above 0 replaces the frame length, at most the allocated one) of
    /// `buffer` x `gain` into the output buffer, divided by the gain again when it is not 1. [audio]
    void TraitementBuffer(const float* buffer, float gain, int32_t count) noexcept;
    /// The table-corrected 12 dB low-pass path: filters the output buffer in place with the smoothed cutoff,
    /// resonance (as Q) and level of the last frame; no response type selects it. [audio]
    void Filtre12Db() noexcept;

    /// Ports 1 to 4; any other port number changes nothing. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept; // [control]
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;                            // [control]
    stEchangeAudio* GetStructureEchangeSortie() noexcept;                                  // [control]
    void LibereStructureEchangeSortie() noexcept;                                          // [control]

    /// Living instances (constructed minus destroyed). [any]
    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<kPortCapacity>;

    // Everything one per-sample parameter computation yields: loop section, feedback gain, input gain and the
    // numerator of the output tap.
    struct LoopParams
    {
        LoopSection loop;
        double k = 0.0;
        double L = 1.0;
        double c0 = 0.0;
        double c1 = 0.0;
        double c2 = 0.0;
    };
    // Filters whose oversampled loops run side by side: up to one per voice.
    static constexpr int kMaxGroupLanes = kVoiceCount;
    static constexpr int kMaxOversampling = 16;
    // Upsampler weights and decimation gain of one oversampling code.
    struct Upsampler
    {
        explicit Upsampler(int32_t code) noexcept;
        int factor;
        double gain;
        std::array<double, kMaxOversampling> w0{};
        std::array<double, kMaxOversampling> w1{};
        std::array<double, kMaxOversampling> w2{};
    };
    // The values of the filters of a group during a frame, lane by lane in vectors V; defined beside the
    // loop.
    template <class V> struct LaneBlock;
    enum class Tap
    {
        Section2,   // 24 dB low-pass
        Section1,   // 12 dB low-pass
        HighPass,   // 12 dB high-pass on the loop input
        BandPass12, // 12 dB band-pass: high-pass on section 1's output
        BandPass6   // 6 dB band-pass on the loop input, damping from the resonance
    };

    bool runsOrClears() noexcept; // the run condition; a stopped filter clears itself once
    void prepareFrame() noexcept; // drift, smoothing and the modulation ports
    float dcBlock(float x) noexcept;
    void TraitementModulation() noexcept;
    /// Reads one modulation port into its buffer; returns 1 when a per-sample source was read.
    /// The input port `number`, or null for any other number.
    Port* inputPort(int32_t number) noexcept;
    int32_t Modulation(Port& port, int32_t* flag, float* state, float* buffer) noexcept;
    void TraitementFiltre() noexcept;
    void clearModelStates() noexcept;

    void CalculFiltreCEM3320_LP24() noexcept;
    void CalculFiltreCEM3320_LP12() noexcept;
    void CalculFiltreCEM3320_HP12() noexcept;
    void CalculFiltreCEM3320_BP12() noexcept;
    void CalculFiltreCEM3320_BP6() noexcept;
    /// Runs the oversampled loops of `count` (1 .. kMaxGroupLanes) prepared filters that share the response,
    /// rate code, frame length and drive position, side by side on `path`.
    static void runLaneGroup(CFiltreDynamique* const* lanes, int32_t count, VectorPath path) noexcept;
    template <Tap T>
    static void runLanesOn(CFiltreDynamique* const* lanes, int32_t count, VectorPath path) noexcept;
    template <Tap T> static void runLanesBaseline(CFiltreDynamique* const* lanes, int32_t count) noexcept;
    template <Tap T> static void runLanesAvx2(CFiltreDynamique* const* lanes, int32_t count) noexcept;
    /// Whether two prepared filters can run in one lane group.
    bool sameLoop(const CFiltreDynamique& other) const noexcept;
    void runAlone() noexcept; // the oversampled loop of this filter as a group of one
    /// Runs or clears, prepares the frame and mixes the DC-blocked input; false when the frame is not run.
    bool prepareTraitement() noexcept;
    /// Whether the frame's response is an oversampled loop, which runs in a lane group.
    bool groupable() const noexcept;
    /// The denormal guard and the used mark that end every frame.
    void finishFrame() noexcept;
    template <Tap T> void runLowQ() noexcept;
    /// Effective resonance of the frame (modulation, boost near 4) and the noise and feedthrough levels.
    double frameResonance() noexcept;
    /// Loop parameters at the cutoff moved by mod semitones.
    void CalculParametreLP24(double mod, float cutoff, double res, LoopParams& p) const noexcept;
    /// The same with the 6 dB band-pass damping law and tap.
    void CalculParametreBP6(double mod, float cutoff, double res, LoopParams& p) const noexcept;
    /// Block-rate parameters: one design per frame at the plain cutoff, no correction grids.
    void calculParametreLowQ(float cutoff, double res, bool bandPass6, LoopParams& p) const noexcept;
    void placeOnGrids(double dividedHz, double res, double& angular, double& inputGain,
                      double& cFactor) const noexcept;
    double sat(double x) const noexcept; // the saturation lookup on the arctangent table
    double driveStage(double v, double driveNorm, double outNorm) noexcept;
    /// The drive a frame aims at: the setting, moved by the drive port's last value.
    float driveTarget() const noexcept;
    void CalculCoeffFiltreDrive() noexcept;
    void setRate(float sampleRate) noexcept;

    // Comb responses on the delay line: delay one period of the cutoff, feedback from the resonance.
    int32_t CalculCoeffCombIIR(int32_t n) noexcept;
    void FiltreCombIIR() noexcept;
    void FiltreCombFIR() noexcept;
    template <bool Feedback> void runComb() noexcept;
    /// The semitone factor read from the semitone-power table (about 1.059463094^x).
    double lookup_table(double semitones) const noexcept;
    // The table-corrected 12 dB path.
    int32_t CalculCoeffIIR(int32_t n) noexcept;
    void resetSectionPath() noexcept; // smoothed section onto its target, states cleared

    // Rate and frame.
    float FreqEchMs = 44.1f;
    float FreqEch = 44100.0f;
    double DemiPeriode = 0.0;
    double DemiPeriodeCarre = 0.0;
    float PeriodeEch = 1.0f / 44100.0f;
    int32_t TailleTrame = 0;
    int32_t capacity_ = 0; // frame length the buffers were allocated for
    float RapportFreqEch = 1.0f;

    float Tune = 1.0f;
    int32_t Qualite = 0;
    int32_t SurEch = 3;
    int32_t compatibiliteV111_ = 0;
    int32_t compatibiliteOldDorn3_ = 0;

    Port EntreeAudio;
    Port EntreeFreq;
    Port EntreeRes;
    Port EntreeDrive;
    stEchangeAudio SortieNeutre;
    std::vector<float> BufferNeutre;

    float CoeffLissage2ms = 0.0f;
    float CoeffLissage10ms = 0.0f;
    float CoeffLissageTrame10ms = 0.0f;
    float CoeffLissageTrame30ms = 0.0f;

    int32_t FlagForce = 0;
    int32_t FlagActif = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)

    stEchangeAudio SortieFiltre;
    std::vector<float> BufferSortie;

    float ResLissee = 0.0f;
    float Res = 0.707f;
    float Freq = 1000.0f;
    float FreqLissee = 1000.0f;
    float Niveau = 1.0f;
    float NiveauLisse = 1.0f;
    float FacteurNiveau = 1.0f;

    float EtatDC = 0.0f;
    float CoeffDC = 0.0f;
    float CoeffDCComplement = 0.0f;
    int32_t CompteurDenormal = 0;

    // Loop: section 1 and 2 (x[n-1], x[n-2], y[n-1], y[n-2]), output tap, upsampler history, drive stage.
    double EtatSection1X1 = 0.0, EtatSection1X2 = 0.0, EtatSection1Y1 = 0.0, EtatSection1Y2 = 0.0;
    double EtatSection2X1 = 0.0, EtatSection2X2 = 0.0, EtatSection2Y1 = 0.0, EtatSection2Y2 = 0.0;
    double EtatSortieX1 = 0.0, EtatSortieX2 = 0.0, EtatSortieY1 = 0.0, EtatSortieY2 = 0.0;
    double EntreePrec1 = 0.0, EntreePrec2 = 0.0;
    double NiveauBruit = 0.0;
    double NiveauFuite = 0.0;
    double CoeffDriveA1 = 0.0, CoeffDriveA2 = 0.0, CoeffDriveBP0 = 0.0, CoeffDriveBP2 = 0.0;
    double CoeffDriveBR0 = 0.0, CoeffDriveBR1 = 0.0, CoeffDriveBR2 = 0.0;
    std::array<double, 8> EtatDrive{}; // band-pass x1 x2 y1 y2, band-reject x1 x2 y1 y2

    std::vector<float> BufferModFreq;
    std::vector<float> BufferModRes;
    std::vector<float> BufferModDrive;
    int32_t FlagModFreq = 0, FlagModRes = 0, FlagModDrive = 0;
    float EtatModFreq = 0.0f, EtatModRes = 0.0f, EtatModDrive = 0.0f;

    int32_t TypeFiltre = kTypeLP12;

    double EtatBruit = 0.1;
    double ParamBruit = 0.999;

    float CoeffDerive = 0.000002f;
    float ProfondeurDerive = 1.0f;
    double EtatLogistiqueDerive = 0.1;
    double ParamLogistiqueDerive = 1.0;
    float EtatDerive = 0.0f;

    float DriveCible = 0.0f;
    float Drive = 0.1f;
    float DriveLisse = 0.0f;
    int32_t DriveAvant = 1;

    stTable TableSaturation;
    stTable TableExpo;

    // Shared by the combs and the 12 dB path: the last design's frequency (Hz) and resonance (the comb's
    // feedback, or Q), the target section and its smoothed copy (the comb's running feedback is its a1).
    float FreqIIR = 1000.0f;
    float ResIIR = 0.7f;
    float GainIIR = 0.0f;
    float DelaiComb = 1.0f; // ms
    int32_t ModFreqParEchantillon = 0;
    Coefficients12dB CoeffIIR;
    Coefficients12dB CoeffIIRLisse;
    ParamSection ParamIIR;
    std::array<double, 4> EtatIIR{}; // x[n-1], x[n-2], y[n-1], y[n-2]
    SectionDesigner Design;
    float designCeiling_ = 20000.0f; // highest design frequency at the current rate (Hz)

    COptimFunction Optim;
    CGestionFifo FifoComb;
};

} // namespace velto
