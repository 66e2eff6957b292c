// COscillateur — the voice's band-limited oscillator: saw, pulse, fixed square and triangle lines generated
// one frame ahead into FIFOs and corrected at every jump and corner with table-driven residuals, a mix output
// with ring modulation, and a stream of sync marks for hard-syncing another oscillator. Besides the saw and
// pulse automaton it carries a morphing automaton (one line whose shape follows the width) and a wavetable
// mode, which the instrument never selects.
//
// Threads: Traitement runs on the audio thread; setters and patching calls come from the engine's parameter
// programming, which the engine keeps apart from a running frame. The drift's random state is shared by every
// oscillator of the process (an atomic sequence).
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "dsp/shared_state.h"
#include "dsp/static_tables.h"
#include "modules/oscillator_insertion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class COscillateur
{
public:
    // Output numbers.
    static constexpr int32_t kSortieMix = 0;
    static constexpr int32_t kSortieSinus = 1;
    static constexpr int32_t kSortieCarre = 2;
    static constexpr int32_t kSortieScie = 3;
    static constexpr int32_t kSortieMorphe = 4;
    static constexpr int32_t kSortieTriangle = 5;
    static constexpr int32_t kSortieTop = 6;
    static constexpr int32_t kSortieCarreFixe = 15;
    // Input ports.
    static constexpr int32_t kEntreeSynchro = 7;
    static constexpr int32_t kEntreePitch = 8;
    static constexpr int32_t kEntreeLargeur = 9;
    static constexpr int32_t kEntreeRing = 16;
    // Sync-output value of a sample without mark after a reset.
    static constexpr int32_t kNoMarkReset = -300000;
    // Waveform generators.
    static constexpr int32_t kGenerateurScieCarre = 10; // saw, pulse, fixed square and triangle
    static constexpr int32_t kGenerateurMorphe = 11;    // one line morphing with the width
    // Wavetable geometry: rows of single-cycle waves.
    static constexpr int32_t kTablePoints = 128;
    static constexpr int32_t kTableRows = 128;

    COscillateur();  // [control]
    ~COscillateur(); // [control]
    COscillateur(const COscillateur&) = delete;
    COscillateur& operator=(const COscillateur&) = delete;

    /// Allocates and resets; 0 on success, 1 when an allocation failed (everything taken is freed). [control]
    int32_t Init(float sampleRate, int32_t number, const stTable* sine);
    void ChgtFreq(float sampleRate) noexcept;                            // [control]
    void Fin() noexcept;                                                 // [control]
    void ReInitialisation() noexcept;                                    // [control; audio, in a restart]
    void Traitement() noexcept;                                          // [audio]
    int32_t OnOff() const noexcept { return users_.inUse; }              // [any]
    void Actif(int32_t active) noexcept;                                 // [control]
    int32_t GetNbrEchTraitement() const noexcept { return TailleTrame; } // [any]

    /// Empties the ring of the master's sync marks and disarms the follower, as Init leaves them, so that a
    /// slave restarted with its master follows it as a new one does. [control; audio, in a restart]
    void restartSyncFollower() noexcept;

    stEchangeAudio* GetStructureEchangeSortie(int32_t output) noexcept; // [control]
    void LibereStructureEchangeSortie(int32_t output) noexcept;         // [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;                                           // [control]
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept; // [control]
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;                                   // [control]

    void SetFrequence(float hz) noexcept { Frequence = hz; }                          // [control]
    float GetFrequence() const noexcept { return Frequence; }                         // [any]
    void DeTuneFreq(float depth, float coefficient) noexcept;                         // [control]
    void SetWidth(float width, int32_t sawFollows, int32_t triangleFollows) noexcept; // [control]
    void SetFormeOnde(int32_t saw, int32_t pulse, int32_t fixedSquare, int32_t triangle, int32_t sine,
                      int32_t unused) noexcept;                 // [control]
    void SetLevel(float level, int32_t output) noexcept;        // [control]
    void SetSynchro(int32_t on) noexcept;                       // [control]
    void SetMode(int32_t on) noexcept { ModeComparateur = on; } // [control]

    /// Selects the waveform generator (10 or 11, other values are ignored) and restarts the lines, keeping
    /// the activity. The morphing line takes the saw's place in the mix and on output 3 and is output 4;
    /// the other lines are silent under it. The instrument keeps 10. [control]
    void selectGenerator(int32_t generator) noexcept;
    /// Wavetable mode: while on, each frame reads the row picked by SetFormeOnde into output 0 only.
    /// [control]
    void SetOscillateurTable(int32_t on) noexcept { ModeTable = on; }
    /// Random amplitude modulation of a pulse and a saw value by this oscillator's own logistic state.
    /// [audio]
    void AleatoireImpulsion(float* pulse, double* saw) noexcept;
    /// 1 picks the shorter residual tables at 44.1 kHz and below; a change takes effect at once. [control]
    void SetQuality(int32_t quality) noexcept;
    /// Retrigger setting: kept, no effect on the sound. [control]
    void SetReTrigOsc(int32_t mode) noexcept;
    void SetTest(int32_t, int32_t value) noexcept { FlagTest = value; } // [control] kept, read by nothing
    void SetCompatibiliteOldDORN3(int32_t) noexcept {}                  // [control] no effect
    void ForceOnOf(int32_t) noexcept {}                                 // [control] no effect
    /// Copies the frame of sync marks being output into output 6's buffer. [audio]
    void SortieSynchro() noexcept;
    /// No effect; returns 0. [any]
    int32_t CalculFichier(float, int32_t, int32_t, int32_t, float*, float*, float*, double*, char*, char*,
                          char*) noexcept
    {
        return 0;
    }

    /// Living oscillators of the process. [any]
    static int64_t instanceCount() noexcept;
    /// Puts the shared drift map back to its load-time value: an engine restart does, so that the start
    /// phases after it never depend on what sounded before; tests do, so that a render can be repeated. [any]
    static void resetSharedRandom() noexcept;

private:
    // The lines, indexing the level arrays.
    enum Line
    {
        kLineSine,
        kLineSquare,
        kLineFixedSquare,
        kLineSaw,
        kLineMorph,
        kLineTriangle,
        kLineCount
    };

    /// One biquad of the ring modulation, direct form I.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        double process(double x) noexcept;
        void clear() noexcept { x1 = x2 = y1 = y2 = 0.0; }
    };

    /// One output: its record, buffer and holders.
    struct Output
    {
        stEchangeAudio record{};
        std::vector<float> buffer;
        int32_t users = 0;
    };

    // Lifecycle and rate.
    void CalculDiscontinuite() noexcept;
    void CalculCoeffCorrection() noexcept;
    /// Carries the lines over a change of rate: a pending event to the new tables (previousFactor: the old
    /// tables' points per sample, 0 before the first choice), the increment and the phase to the new rate.
    void followRateChange(int32_t previousFactor) noexcept;
    /// The FIFO slot of the sample generated j samples before the last one.
    size_t slotBack(int32_t j) const noexcept
    {
        return static_cast<size_t>((IndexEcriture - 1 - j) & MasqueFifo);
    }
    void allocate();

    // Generation.
    double advanceMap(double low, double high) noexcept;
    void framePrologue(bool driftDecays) noexcept;
    void TraitementModulation() noexcept;
    int32_t TraitementParametre() noexcept;
    /// The highest frequency the lines take at the rate in force.
    double highestFrequency() const noexcept;
    /// The period in points and the phase increment of the frequency applied, at the rate in force.
    void applyPeriod() noexcept;
    void CalculParametres() noexcept;
    // The parts of CalculParametres, one per concern, for width w and switching point r.
    void orderStates(float w, float r) noexcept;                  // state order by the width class
    void sawParameters(float w, float r) noexcept;                // saw slopes and the jump at the split
    void triangleParameters(float w, float r, double p) noexcept; // triangle slopes; p: period in points
    void startState(float w, float r) noexcept;                   // start state from the random phase
    void GenerationTrameEchantillonsSawSquareAutomate() noexcept;
    void storeSample(int32_t slot) noexcept; // the sync mark of a generated sample, then the indices advance
    /// Generates up to `limit` samples that need no switch, sync or regeneration; returns how many.
    int32_t plainSamples(int32_t limit) noexcept;
    double sawAt(int32_t state, double phase) const noexcept;
    double triangleAt(int32_t state, double phase) const noexcept;
    void lineValues() noexcept;
    int32_t genereDiscontinuiteSawSquare() noexcept;
    void DiscontinuiteEtat0(int32_t b, int32_t c) noexcept;
    void DiscontinuiteEtatFixe0(int32_t b, int32_t c) noexcept;
    int32_t genereDiscontinuitePulseSynthex(int32_t b, bool rising) noexcept;
    int32_t genereSynchroSawSquare(int32_t a, double q) noexcept;
    int32_t RDTSawSquare(int32_t k) noexcept;
    void applyCandidates() noexcept;
    void applyFrequency() noexcept;
    /// The length of a rewind of k samples from the sample being generated, limited so that it never
    /// reaches before the modulation history.
    int32_t rewindLength(int32_t k) const noexcept;
    void step(std::vector<double>& fifo, double h, int32_t b, int32_t c) noexcept;
    void ramp(std::vector<double>& fifo, double d, int32_t b, int32_t c) noexcept;

    // Morphing automaton.
    void CalculParametresVevir1() noexcept;
    void GenerationTrameEchantillonsVevirAutomate() noexcept;
    int32_t detectMorphEnd() noexcept;
    int32_t genereDiscontinuiteVevir() noexcept;
    int32_t genereSynchroVevir(int32_t a, double q) noexcept;
    int32_t genereSynchro(int32_t a, double q) noexcept;
    int32_t remonteeDuTempsVevir(int32_t k) noexcept;
    void SortieEchVevir(bool add) noexcept;

    // Wavetable mode.
    void SyntheseEchTable() noexcept;

    // Sync.
    void EntreeTrameSynchroVevir() noexcept;
    int32_t followSync() noexcept;
    void moveSyncRead(int32_t step) noexcept; // the follower's read position moves with the generation
    int32_t detectSwitchingPoint() noexcept;
    int32_t comparePulse() noexcept;

    // Output stage.
    void SortieEchantillons() noexcept;
    void writeLine(std::vector<double>& fifo, int32_t line, Output& own, float coeff, bool add) noexcept;
    /// Scales lineSignal_ into the mix (written or added) and into the line's own output.
    void renderLine(int32_t line, Output& own, float coeff, bool add) noexcept;
    /// One glide of `level` toward `target` over lineSignal_ into `out`, written or added.
    void renderLevel(float& level, float target, float coeff, float* out, bool add) noexcept;
    void writeSilentLine(int32_t line, Output& own, bool add) noexcept;
    void MiseAZeroFifo(std::vector<double>& fifo) noexcept;
    /// Calls run(slot, index, count) for the frame's fifo slots from `start`: at most two runs, split where
    /// the ring wraps (index counts from the frame's first sample).
    template <class F> void forFrameSlots(int32_t start, F&& run) const noexcept;
    Output* outputOf(int32_t number) noexcept;
    int32_t lineOf(int32_t number) const noexcept;

    int32_t FlagInit = 0;
    int32_t FifoAmorcee = 0;
    int32_t NumeroOscillateur = 0;
    int32_t Generateur = kGenerateurScieCarre;
    float FreqEchMs = 0.0f, FreqEch = 0.0f, FreqSurEch = 0.0f, PeriodeEch = 0.0f;
    int32_t TailleTrame = 0;
    int32_t RingActif = 0;
    double DemiPeriode = 0.0, DemiPeriodeCarre = 0.0;
    int32_t Qualite = 0;
    ResidualSet residuals_{};

    // Line FIFOs and their indices.
    std::vector<double> FifoScie, FifoCarre, FifoCarreFixe, FifoMorphe, FifoTriangle;
    std::vector<int32_t> FifoTop;
    int32_t TailleFifo = 0, MasqueFifo = 0, AvanceFifo = 0, IndexLecture = 0, IndexEcriture = 0;

    float CoeffLissage1ms = 0.0f, CoeffLissageTrame1ms = 0.0f, CoeffLissageTrame1s = 0.0f,
          CoeffLissageTrame5ms = 0.0f, CoeffNiveau = 0.0f, CoeffNiveauTriangle = 0.0f,
          CoeffLissage01ms = 0.0f;

    // Drift and frequency.
    float ParamAleat = 1.0f, EtatDerive = 0.0f, CoeffDerive = 0.0f, ProfondeurDerive = 0.0f;
    float Frequence = 1.0f, FrequenceDerive = 1.0f, FrequenceLissee = 1.0f;
    double FrequenceCible = 1.0, FrequenceAppliquee = 1.0, InvFrequence = 1.0;
    int32_t FrequenceChangee = 0;
    int32_t ScieSuitLargeur = 0, TriangleSuitLargeur = 1, TriangleSuitLargeurDemande = 0;
    std::array<double, 6> CoeffScie{}, CoeffTriangle{};

    // Width and fixed-square switching point.
    float Largeur = 0.1f, SeuilFixe = 0.5f, SeuilFixePrecedent = 0.5f, SeuilFixeCandidat = 0.5f,
          LargeurPrecedente = 0.1f, LargeurLissee = 0.1f, LargeurCible = 0.1f, LargeurCandidate = 0.1f;
    int32_t ParametresChanges = 0;
    float AleatSeuil = 0.0f;

    Biquad RingCoupeBande, RingPasseBande, RingPasseBas;

    std::array<stEntree, 16> EntreeRing{}, EntreePitch{}, EntreeLargeur{};
    int32_t NbrEntreeRing = 0, NbrEntreePitch = 0, NbrEntreeLargeur = 0;

    // Sync input.
    const stEchangeAudio* SourceSynchro = nullptr;
    std::vector<int32_t> AnneauSynchro;
    int32_t LectureSynchro = 0, DernierIndexSynchro = -1, DerniereValeurSynchro = -1, EcritureSynchro = 0,
            RemplissageSynchro = 0, SynchroArmee = 0;
    int32_t ModeComparateur = 0;
    // Samples the follower's read position stands after the last mark used (negative while rewound before
    // it).
    int32_t sinceUsedMark_ = 0;
    static constexpr int32_t kSyncDistanceCap = 1 << 20;

    // Outputs.
    Output SortieMix, SortieSinus, SortieScie, SortieMorphe, SortieCarre, SortieCarreFixe, SortieTriangle;
    stEchangeAudio SortieTop{};
    std::vector<int32_t> BufferTop;
    int32_t NbrUtilisateursTop = 0;
    stEchangeAudio SortieNeutre{};
    std::vector<float> BufferNeutre;

    // Modulation buffers: a history of TailleHistorique values, then the frame.
    std::vector<float> ModPitch, ModLargeur, ModRing;
    int32_t PitchParEchantillon = 0, LargeurParEchantillon = 0;
    float CretePitch = 0.0f, PitchLisse = 0.0f, LargeurModLissee = 0.0f, EtatComparateur = 0.0f;
    int32_t TailleHistorique = 0;
    float MultiplicateurFreq = 1.0f;
    int32_t IndexModulation = 0;

    // Automaton.
    double ValeurScie = 0.0, ValeurCarre = 0.0, ValeurCarreFixe = 0.0, ValeurTriangle = 0.0;
    double Phase = 0.0, IncrementPhase = 0.0;
    int32_t PeriodePoints = 1;
    double ProchainSeuil = 0.0;
    std::array<double, 6> Seuils{};
    std::array<int32_t, 6> LongueurSegment{};
    std::array<int32_t, 6> EtatSuivant{};
    double SautScie = 0.0, PenteMontee = 0.0, PenteDescente = 0.0;
    int32_t Etat = 0, EtatPrecedent = 0;
    double PhaseSynchro = 0.0, Depassement = 0.0;
    int32_t DecalagePoints = 0, CompteurRetard = 0, Attente = 0;
    int32_t sampleMark_ = -1;      // sync mark of the sample being generated
    int32_t regeneratedAhead_ = 0; // slots ahead that this frame generates a second time
    int32_t startDrawn_ = 0;       // 1 once the random start of the first frame is drawn

    int32_t PremiereTrameFifo = 1, PremiereTrame = 1;
    int32_t FlagActif = 0, SynchroDemandee = 0, SynchroAppliquee = 0;
    OutputUsers users_; // holders of any output but the top (users_.inUse, FlagEffacement, NbrUtilisateurs)
    int32_t CompteurEffacementMix = 0, TopEcrit = 0;

    std::array<float, kLineCount> NiveauMix{}, NiveauMixCible{}, NiveauSortieLigne{},
        NiveauSortieLigneCible{};
    std::array<int32_t, kLineCount> lineEnabled_{};
    int32_t RetourCycle = 0;
    std::array<float, kFrameLength> lineSignal_{}; // the signal of the line being written

    // Morphing automaton, per state (0 .. 5; a width region uses one pair): start value, slope per point and
    // per sample. Its switching points are in Seuils.
    double ValeurMorphe = 0.0;
    std::array<double, 6> morphStart_{}, morphSlopePoint_{}, morphSlopeSample_{};
    float morphDcState_ = 0.0f, morphDcCoeff_ = 0.0f, morphDcComplement_ = 0.0f; // output DC blocker

    // Wavetable mode.
    int32_t ModeTable = 0, LigneTable = 1;
    float PhaseTable = 0.0f, IncrementTable = 0.0f;

    // Random amplitude modulation (this oscillator's own logistic state).
    double EtatAleatImpulsion = 0.0;
    float ParamAleatImpulsion = 0.98f;
    int32_t IndexAleatA = 0, IndexAleatB = 1;
    float InterpAleat = 0.0f;

    // Settings kept and read by nothing: the test flag, the retrigger mode, the sine table of Init and the
    // phases of a sine line that nothing generates.
    int32_t FlagTest = 0, ReTrigOn = 0, ReTrigOff = 0;
    const double* TableSinus = nullptr;
    int32_t NbrPointsSinus = 0, DemiPointsSinus = 0, IndexMaxSinus = 0;
    std::array<double, 3> PhasesSinus{};

    // Logistic map shared by every oscillator of the process: drift target, start phase, switching offset.
    static SharedRandomState sValeurAleatFreq;
};

} // namespace velto
