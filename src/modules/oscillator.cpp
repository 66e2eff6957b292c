// COscillateur — lifecycle, patching, setters and the output stage with ring modulation.
// The waveform generation lives in oscillator_generation.cpp.
#include "modules/oscillator.h"

#include "dsp/constants.h"
#include "dsp/ports.h"
#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velto
{

namespace
{

// Counts live oscillators for the whole process: each constructor adds one, each destructor takes
// one away, and instanceCount reads the total.
InstanceCounter sCptInstance;

// Capacity passed to every clearPort, Connection, InitAmount and Deconnection call on the ring,
// pitch and width ports, so all three hold at most 16 connections.
constexpr int32_t kPortCapacityOsc = 16;
constexpr int32_t kFifoSmall = 256; // FIFO entries when the lookahead and one frame fit
// Used when the lookahead plus one frame exceeds 256. Both sizes are powers of two, which lets
// MasqueFifo = size - 1 wrap indices with a single AND.
constexpr int32_t kFifoLarge = 512;
constexpr float kMsPerSecond = 1000.0f;
constexpr double kLevelSettled = 0.01; // a level this close to its target stops gliding

// Smoothing times, milliseconds.
constexpr double kTime1ms = 1.0;
constexpr double kTime1s = 1000.0;
constexpr double kTime5ms = 5.0;
// Shared by CoeffNiveau and CoeffNiveauTriangle, so every line level glides with the same 50 ms
// time.
constexpr double kTimeLevel = 50.0;
constexpr double kTime01ms = 0.1;

// Ring-modulation filters: band split around 2504 Hz (4992 Hz wide), ring input low-passed at 8 kHz.
constexpr double kRingCentreHz = 2504.0;
// The band-stop and band-pass filters share this centre and width, so their prototypes have the
// same denominator.
constexpr double kRingWidthHz = 4992.0;
constexpr double kRingLowPassOmega = 50265.48245743669; // 2 pi x 8000
// Q of the ring input's second-order low-pass, which has unity gain at DC.
constexpr double kRingLowPassQ = 0.707;

// Defaults after Init.
constexpr float kCoeffDeriveInit = 0.01f;
constexpr float kProfondeurDeriveInit = 0.002f;
constexpr float kLargeurInit = 0.1f;
constexpr float kSeuilFixeInit = 0.5f;
// Copied into CoeffScie by Init.
constexpr std::array<double, 6> kCoeffScieInit{0.25, 0.5, 0.25, 0.5, 0.25, 0.5};
// Copied into CoeffTriangle by Init.
constexpr std::array<double, 6> kCoeffTriangleInit{0.5, -1.0, 0.5, -1.0, 0.25, 0.5};
constexpr double kAleatImpulsionPerNumber = 0.2; // the random modulation's state starts at 0.2 x number
constexpr double kMorphDcDecades = -32.0;        // morphing line's DC blocker: c = 10^(-32 / rate)

// Rows of the wavetable that SetFormeOnde picks.
constexpr int32_t kRowCosine = 0;
constexpr int32_t kRowSaw = 1;
constexpr int32_t kRowSquare = 2;
constexpr int32_t kRowImpulse = 13;

/// Per-frame coefficient in single precision: 1 - exp(-frame / (samples per ms x T)).
float frameCoefficient(float samplesPerMs, float timeMs, int32_t frame) noexcept
{
    return 1.0f - std::exp(-static_cast<float>(frame) / (samplesPerMs * timeMs));
}

// Analog second-order prototype in descending powers of s. CalculCoeffCorrection maps it to a
// digital Biquad with the bilinear transform.
struct Prototype
{
    double b2, b1, b0, a2, a1, a0; // (b2 s^2 + b1 s + b0) / (a2 s^2 + a1 s + a0)
};

} // namespace

double COscillateur::Biquad::process(double x) noexcept
{
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // Flushing keeps a recursion that decays toward silence from settling into denormal values.
    FlushDenormalDouble(&y);
    // The histories shift oldest first: x2 takes x1 before x1 is overwritten, and y2 takes y1
    // likewise.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

COscillateur::COscillateur()
{
    sCptInstance.increment();
}

COscillateur::~COscillateur()
{
    sCptInstance.decrement();
}

int64_t COscillateur::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t COscillateur::Init(float sampleRate, int32_t number, const stTable* sine)
{
    // Cleared first so that ChgtFreq's followRateChange returns before touching phase, lines or
    // FIFOs that are not allocated yet.
    FlagInit = 0;
    FifoAmorcee = 0;
    NumeroOscillateur = number;
    // allocate sizes every buffer by TailleTrame, so it must be set before allocate runs.
    TailleTrame = kFrameLength;
    // Quality 0 makes ChgtFreq's CalculDiscontinuite pick the normal-quality residual set.
    Qualite = 0;
    // Must come before allocate: it fills residuals_, whose LongueurTable sets AvanceFifo and
    // hence the FIFO size.
    ChgtFreq(sampleRate);
    // A null table leaves zero points, so DemiPointsSinus, IndexMaxSinus and the sine phases that
    // ReInitialisation sets all become 0.
    TableSinus = sine != nullptr ? sine->points : nullptr;
    NbrPointsSinus = sine != nullptr ? sine->nbrPoints : 0;
    DemiPointsSinus = NbrPointsSinus / 2;
    IndexMaxSinus = sine != nullptr ? sine->indexMax : 0;
    // The rewinds reach back one value more than the insertion delay of the rate in force; the history holds
    // the largest delay of every rate, so a later rate change never reads before it.
    TailleHistorique = largestInsertionDelay() + 1;
    try
    {
        // Any vector assign may throw. Fin then releases whatever was already allocated, and Init
        // returns 1 with FlagInit still 0, so Actif and Traitement do nothing.
        allocate();
    }
    catch (const std::bad_alloc&)
    {
        Fin();
        return 1;
    }

    // Unconnected port slots point at SortieNeutre, whose buffer allocate has just created, so
    // this must follow allocate.
    clearPort(EntreeRing.data(), &NbrEntreeRing, kPortCapacityOsc, &SortieNeutre);
    clearPort(EntreePitch.data(), &NbrEntreePitch, kPortCapacityOsc, &SortieNeutre);
    clearPort(EntreeLargeur.data(), &NbrEntreeLargeur, kPortCapacityOsc, &SortieNeutre);
    SourceSynchro = nullptr;
    // Clears AnneauSynchro, so it too must run after allocate.
    restartSyncFollower();
    users_.reset();
    for (Output* s : {&SortieMix, &SortieSinus, &SortieScie, &SortieMorphe, &SortieCarre, &SortieCarreFixe,
                      &SortieTriangle})
        s->users = 0;
    NbrUtilisateursTop = 0;
    ParamAleat = 1.0f;
    EtatDerive = 0.0f;
    CoeffDerive = kCoeffDeriveInit;
    ProfondeurDerive = kProfondeurDeriveInit;
    CretePitch = 0.0f;
    PitchLisse = 0.0f;
    LargeurModLissee = 0.0f;
    EtatComparateur = 0.0f;
    Generateur = kGenerateurScieCarre;
    ModeTable = 0;
    LigneTable = kRowSaw;
    PhaseTable = 0.0f;
    IncrementTable = 0.0f;
    // Example: oscillator number 3 starts its random impulse state at 0.6, so oscillators with
    // different numbers start with different states.
    EtatAleatImpulsion = kAleatImpulsionPerNumber * static_cast<double>(number);
    ParamAleatImpulsion = 0.98f;
    IndexAleatA = 0;
    IndexAleatB = 1;
    InterpAleat = 0.0f;
    FlagTest = 0;
    // Clears the FIFOs, outputs, filters and phases. It also sets FlagActif to 0, so a freshly
    // initialised oscillator stays inactive until Actif(1).
    ReInitialisation();
    SynchroDemandee = 0;
    Frequence = 1.0f;
    FrequenceDerive = 1.0f;
    LargeurCible = kLargeurInit;
    AleatSeuil = 0.0f;
    SeuilFixe = kSeuilFixeInit;
    ScieSuitLargeur = 0;
    TriangleSuitLargeur = 1;
    CoeffScie = kCoeffScieInit;
    CoeffTriangle = kCoeffTriangleInit;
    NiveauMix.fill(0.0f);
    NiveauMixCible.fill(0.0f);
    NiveauSortieLigne.fill(0.0f);
    NiveauSortieLigneCible.fill(0.0f);
    lineEnabled_.fill(0);
    MultiplicateurFreq = 1.0f;
    ModeComparateur = 0;
    RetourCycle = 0;
    // Set last: followRateChange and Actif act only once every buffer and default above is in
    // place.
    FlagInit = 1;
    return 0;
}

void COscillateur::allocate()
{
    const auto frame = static_cast<size_t>(TailleTrame);
    // Holds TailleHistorique values of history ahead of the current frame, so a rewind can read
    // back up to the largest insertion delay.
    ModPitch.assign(static_cast<size_t>(TailleHistorique) + frame, 0.0f);
    ModLargeur.assign(static_cast<size_t>(TailleHistorique) + frame, 0.0f);
    ModRing.assign(frame, 0.0f);
    for (Output* s : {&SortieMix, &SortieSinus, &SortieScie, &SortieMorphe, &SortieCarre, &SortieCarreFixe,
                      &SortieTriangle})
    {
        s->buffer.assign(frame, 0.0f);
        // Each record points into its own buffer's storage, so Fin clears both the buffer and the
        // record's signal together.
        initEchange(s->record, kTypeSortieSignal, kCadenceSample, kFormatOscillator, s->buffer.data());
    }
    // The sync output's marks travel through reserve1, not signal. They start as "no mark reset".
    BufferTop.assign(frame, kNoMarkReset);
    initEchange(SortieTop, kTypeSortieSync, kCadenceSample, kFormatOscillator, nullptr);
    SortieTop.reserve1 = BufferTop.data();
    // Silent buffer that every unconnected input slot reads.
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatOscillator, BufferNeutre.data());

    // Lookahead of two frames, plus the residual table's length when that exceeds a frame.
    // Example: frame 64 and table 100 give 128 + 100 = 228.
    AvanceFifo = 2 * TailleTrame + (residuals_.LongueurTable > TailleTrame ? residuals_.LongueurTable : 0);
    // Continuing the example, 228 + 64 = 292 exceeds 256, so the FIFO takes 512 entries. With a
    // table of 40 samples, 128 + 64 = 192 fits in 256.
    TailleFifo = AvanceFifo + TailleTrame <= kFifoSmall ? kFifoSmall : kFifoLarge;
    MasqueFifo = TailleFifo - 1;
    const auto size = static_cast<size_t>(TailleFifo);
    for (std::vector<double>* fifo : {&FifoScie, &FifoCarre, &FifoCarreFixe, &FifoMorphe, &FifoTriangle})
        fifo->assign(size, 0.0);
    // FifoTop and AnneauSynchro have the FIFO's size, so MasqueFifo also wraps their indices
    // (EcritureSynchro uses it).
    FifoTop.assign(size, 0);
    AnneauSynchro.assign(size, 0);
}

void COscillateur::ChgtFreq(float sampleRate) noexcept
{
    FreqEchMs = sampleRate / kMsPerSecond;
    FreqEch = sampleRate;
    PeriodeEch = 1.0f / sampleRate;
    // Read before CalculDiscontinuite replaces residuals_, so followRateChange can rescale a
    // pending offset from the old points to the new ones.
    const int32_t previousFactor = residuals_.FacteurSurEch;
    CalculDiscontinuite();
    FreqSurEch = sampleRate * static_cast<float>(residuals_.FacteurSurEch);
    followRateChange(previousFactor);
    // Half the sample period, computed in float and widened. CalculCoeffCorrection reads it and
    // its square, which is why that call comes last.
    DemiPeriode = static_cast<double>(0.5f * PeriodeEch);
    DemiPeriodeCarre = DemiPeriode * DemiPeriode;
    CoeffLissage1ms = smoothingCoefficient(FreqEchMs, kTime1ms, 1);
    CoeffLissageTrame1ms = frameCoefficient(FreqEchMs, static_cast<float>(kTime1ms), kFrameLength);
    CoeffLissageTrame1s = frameCoefficient(FreqEchMs, static_cast<float>(kTime1s), kFrameLength);
    CoeffLissageTrame5ms = frameCoefficient(FreqEchMs, static_cast<float>(kTime5ms), kFrameLength);
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kTimeLevel, 1);
    CoeffNiveauTriangle = smoothingCoefficient(FreqEchMs, kTimeLevel, 1);
    CoeffLissage01ms = smoothingCoefficient(FreqEchMs, kTime01ms, 1);
    // Example: at 48000 Hz, c = 10^(-32/48000) ≈ 0.99847.
    morphDcCoeff_ = static_cast<float>(std::pow(10.0, kMorphDcDecades / static_cast<double>(sampleRate)));
    morphDcComplement_ = 1.0f - morphDcCoeff_;
    CalculCoeffCorrection();
}

void COscillateur::CalculDiscontinuite() noexcept
{
    // Qualite == 1 selects the low-quality set. ChgtFreq and SetQuality are the only callers
    // shown.
    residuals_ = residualSetFor(FreqEch, Qualite == 1);
}

void COscillateur::CalculCoeffCorrection() noexcept
{
    // Bilinear transform without pre-warping. Multiplying through by (T/2)^2 gives a = T/2 and b =
    // (T/2)^2. For example, z^-1's denominator term becomes 2(a0 x b - a2), as coded below.
    const double a = DemiPeriode;
    const double b = DemiPeriodeCarre;
    auto design = [a, b](Biquad& q, const Prototype& p)
    {
        const double a0 = p.a2 + p.a1 * a + p.a0 * b;
        q.b0 = (p.b2 + p.b1 * a + p.b0 * b) / a0;
        q.b1 = 2.0 * (p.b0 * b - p.b2) / a0;
        q.b2 = (p.b2 - p.b1 * a + p.b0 * b) / a0;
        q.a1 = 2.0 * (p.a0 * b - p.a2) / a0;
        q.a2 = (p.a2 - p.a1 * a + p.a0 * b) / a0;
    };
    const double w0 = kTwoPi * kRingCentreHz;
    const double wb = kTwoPi * kRingWidthHz;
    const double wc = kRingLowPassOmega;
    // Band-stop (s^2 + w0^2) / (s^2 + wb s + w0^2). With the band-pass below it sums to exactly 1,
    // so the two split the mix without loss.
    design(RingCoupeBande, {1.0, 0.0, w0 * w0, 1.0, wb, w0 * w0});
    // Band-pass wb s / (s^2 + wb s + w0^2): the part of the mix that the ring stage passes
    // untouched.
    design(RingPasseBande, {0.0, wb, 0.0, 1.0, wb, w0 * w0});
    // Low-pass 1 / (s^2/wc^2 + s/(Q wc) + 1), with unity gain at DC.
    design(RingPasseBas, {0.0, 0.0, 1.0, 1.0 / (wc * wc), 1.0 / (kRingLowPassQ * wc), 1.0});
}

void COscillateur::Fin() noexcept
{
    for (std::vector<float>* v : {&ModPitch, &ModLargeur, &ModRing, &BufferNeutre})
        *v = {};
    for (Output* s : {&SortieMix, &SortieSinus, &SortieScie, &SortieMorphe, &SortieCarre, &SortieCarreFixe,
                      &SortieTriangle})
    {
        s->buffer = {};
        // The record's pointer is cleared with its buffer, so no reader is handed freed storage.
        s->record.signal = nullptr;
    }
    for (std::vector<double>* fifo : {&FifoScie, &FifoCarre, &FifoCarreFixe, &FifoMorphe, &FifoTriangle})
        *fifo = {};
    FifoTop = {};
    AnneauSynchro = {};
    BufferTop = {};
    SortieTop.reserve1 = nullptr;
    SortieNeutre.signal = nullptr;
    // Without buffers the oscillator must not render: a later Traitement stops at the activity test.
    FlagInit = 0;
    FlagActif = 0;
}

void COscillateur::followRateChange(int32_t previousFactor) noexcept
{
    // An event detected at the old rate and not yet inserted keeps its place: its offset moves to the points
    // of the new tables, and when the new delay is shorter than the samples already counted it is inserted at
    // the next generated sample, so that its rewind stays within the new rate's reach.
    const int32_t f = residuals_.FacteurSurEch;
    // A first call, with factor 0, or an unchanged factor leaves the offset as it is.
    if (previousFactor > 0 && previousFactor != f)
    {
        // The product is taken in 64 bits. Example: 300 points at factor 512 become 600 at factor
        // 1024, then clamp to ±3 x 1024.
        const auto scaled = static_cast<int64_t>(DecalagePoints) * f / previousFactor;
        DecalagePoints = static_cast<int32_t>(std::clamp<int64_t>(scaled, -3 * f, 3 * f));
    }
    const int32_t counted = CompteurRetard;
    // counted keeps the old count for the walk below. The waiting count is capped at the new
    // insertion delay.
    CompteurRetard = std::min(CompteurRetard, residuals_.RetardInsertion);
    // The period in points belongs to the old rate: the lines take the new one at once, within the highest
    // frequency the new rate carries, and the rest of the parameters follow at the next sample that may
    // change them, as for a new frequency.
    FrequenceChangee = 1;
    if (FlagInit == 0 || IncrementPhase <= 0.0)
        return; // no buffers yet (Init sets the rate first), or lines that have not run
    const double before = IncrementPhase;
    // A frequency above what the new rate carries is lowered before InvFrequence and the period
    // are recomputed.
    FrequenceAppliquee = std::min(FrequenceAppliquee, highestFrequency());
    InvFrequence = 1.0 / FrequenceAppliquee;
    applyPeriod();
    // Without a waiting event, no samples need walking back.
    if (Attente == 0)
        return;
    // The samples generated since a waiting event was detected walked away from it in steps of the old rate,
    // and its rewind will step back over them with the new one. They are walked again in the new steps, the
    // phase and the lines they wrote back to the detecting sample, so that the rewind lands beside the event
    // and takes back what was written. Left at the old steps, a rewind after a fall of the increment would
    // restart the lines far beyond their cycle: a jump, then a long stretch without any cycle.
    const double offset = static_cast<double>(DecalagePoints) / static_cast<double>(f);
    // Example: offset 0.5, counted 3 and a capped count of 2 give walked = 2.5 and walking = 1.5,
    // so phase = Phase + 2.5 x old increment - 1.5 x new increment.
    const double walked = offset + static_cast<double>(counted - 1); // samples from the event, old steps
    const double walking = offset + static_cast<double>(CompteurRetard - 1);
    const double phase = Phase + walked * before - walking * IncrementPhase;
    if (Generateur == kGenerateurMorphe)
    {
        // The morphing line walks by its segment's slope, which follows the period.
        const double slopeBefore = morphSlopeSample_[static_cast<size_t>(Etat)];
        // The old slope is read first, since this call recomputes the segment slopes for the new
        // period.
        CalculParametresVevir1();
        const double slope = morphSlopeSample_[static_cast<size_t>(Etat)];
        const double value = ValeurMorphe - walked * slopeBefore + walking * slope;
        // Each written slot receives the difference between the new trajectory and the old one, so
        // it ends up holding the new value.
        for (int32_t j = 0; j < CompteurRetard; ++j)
            FifoMorphe[slotBack(j)] += (value - static_cast<double>(j) * slope) -
                                       (ValeurMorphe - static_cast<double>(j) * slopeBefore);
        ValeurMorphe = value;
    }
    else
    {
        // The state has not changed since the detecting sample, and the squares do not follow the phase.
        for (int32_t j = 0; j < CompteurRetard; ++j)
        {
            // Replays both trajectories from the current phase, j samples back, in the old steps
            // and in the new ones.
            const double was = Phase + static_cast<double>(j) * before;
            const double now = phase + static_cast<double>(j) * IncrementPhase;
            FifoScie[slotBack(j)] += sawAt(Etat, now) - sawAt(Etat, was);
            FifoTriangle[slotBack(j)] += triangleAt(Etat, now) - triangleAt(Etat, was);
        }
    }
    // The phase takes the walked-back value before lineValues runs.
    Phase = phase;
    lineValues();
}

void COscillateur::restartSyncFollower() noexcept
{
    std::fill(AnneauSynchro.begin(), AnneauSynchro.end(), 0);
    EcritureSynchro = 0;
    LectureSynchro = 0;
    sinceUsedMark_ = 0;
    // -1 marks that no sync index or value has been seen yet.
    DernierIndexSynchro = -1;
    DerniereValeurSynchro = -1;
    SynchroArmee = 0;
}

// Only the mix buffer is cleared; the other outputs keep their samples. FlagActif ends at 0, so
// callers that keep activity save and restore it.
void COscillateur::ReInitialisation() noexcept
{
    std::fill(SortieMix.buffer.begin(), SortieMix.buffer.end(), 0.0f);
    std::fill(BufferTop.begin(), BufferTop.end(), kNoMarkReset);
    for (std::vector<double>* fifo : {&FifoScie, &FifoCarre, &FifoCarreFixe, &FifoMorphe, &FifoTriangle})
        std::fill(fifo->begin(), fifo->end(), 0.0);
    std::fill(FifoTop.begin(), FifoTop.end(), 0);
    RingCoupeBande.clear();
    RingPasseBande.clear();
    RingPasseBas.clear();
    FrequenceLissee = 1.0f;
    FrequenceCible = 1.0;
    FrequenceAppliquee = 1.0;
    InvFrequence = 1.0;
    FrequenceChangee = 1;
    Largeur = LargeurPrecedente = LargeurCandidate = LargeurLissee = kLargeurInit;
    SeuilFixe = SeuilFixeCandidat = SeuilFixePrecedent = kSeuilFixeInit;
    ParametresChanges = 1;
    ValeurScie = ValeurCarre = ValeurCarreFixe = ValeurTriangle = ValeurMorphe = 0.0;
    morphDcState_ = 0.0f;
    Phase = 0.0;
    // The table mode's phase restarts with the lines, so a restarted oscillator renders as a new one.
    PhaseTable = 0.0f;
    ReTrigOn = 0;
    ReTrigOff = 0;
    // Example: a 4096-point table starts every sine phase at 1024, a quarter of the table.
    PhasesSinus.fill(static_cast<double>(NbrPointsSinus / 4));
    Depassement = 0.0;
    PhaseSynchro = 0.0;
    ProchainSeuil = 0.0;
    Etat = 0;
    EtatPrecedent = 0;
    DecalagePoints = 0;
    CompteurRetard = 0;
    Attente = 0;
    // With PremiereTrameFifo at 1, the next Traitement aligns the write index with the read index.
    // FifoAmorcee at 0 makes it refill the whole lookahead.
    PremiereTrame = 1;
    PremiereTrameFifo = 1;
    startDrawn_ = 0;
    regeneratedAhead_ = 0;
    SynchroAppliquee = 0;
    FlagActif = 0;
    IndexLecture = 0;
    IndexEcriture = 0;
    FifoAmorcee = 0;
}

void COscillateur::Actif(int32_t active) noexcept
{
    // Before a successful Init there are no buffers, so activity stays unchanged.
    if (FlagInit == 0)
        return;
    // On start, amounts, width, frequency and all levels snap to their targets, so the first frame
    // does not glide from stale values.
    if (FlagActif == 0 && active == 1)
    {
        snapAmounts(EntreeRing.data(), NbrEntreeRing);
        snapAmounts(EntreePitch.data(), NbrEntreePitch);
        snapAmounts(EntreeLargeur.data(), NbrEntreeLargeur);
        LargeurLissee = LargeurCible;
        FrequenceLissee = Frequence;
        NiveauSortieLigne = NiveauSortieLigneCible;
        NiveauMix = NiveauMixCible; // the waveform's mix too: a starting oscillator does not glide to it
    }
    if (FlagActif == 1 && active == 0)
    {
        // On stop, the threshold takes a fresh shared random value and every output is zeroed, so
        // holders read silence while it is inactive.
        AleatSeuil = static_cast<float>(sValeurAleatFreq.value());
        for (Output* s : {&SortieMix, &SortieSinus, &SortieScie, &SortieMorphe, &SortieCarre,
                          &SortieCarreFixe, &SortieTriangle})
            std::fill(s->buffer.begin(), s->buffer.end(), 0.0f);
    }
    FlagActif = active;
}

// kSortieTop is not here: callers handle the sync output first.
COscillateur::Output* COscillateur::outputOf(int32_t number) noexcept
{
    switch (number)
    {
    case kSortieMix:
        return &SortieMix;
    case kSortieSinus:
        return &SortieSinus;
    case kSortieCarre:
        return &SortieCarre;
    case kSortieScie:
        return &SortieScie;
    case kSortieMorphe:
        return &SortieMorphe;
    case kSortieTriangle:
        return &SortieTriangle;
    case kSortieCarreFixe:
        return &SortieCarreFixe;
    default:
        return nullptr;
    }
}

// The mix has no line of its own and gives -1, so SetLevel ignores it.
int32_t COscillateur::lineOf(int32_t number) const noexcept
{
    switch (number)
    {
    case kSortieSinus:
        return kLineSine;
    case kSortieCarre:
        return kLineSquare;
    case kSortieScie:
        return kLineSaw;
    case kSortieMorphe:
        return kLineMorph;
    case kSortieTriangle:
        return kLineTriangle;
    case kSortieCarreFixe:
        return kLineFixedSquare;
    default:
        return -1;
    }
}

stEchangeAudio* COscillateur::GetStructureEchangeSortie(int32_t output) noexcept
{
    stEchangeAudio* record = nullptr;
    if (output == kSortieTop)
    {
        // The sync output keeps its own holder count.
        ++NbrUtilisateursTop;
        record = &SortieTop;
    }
    else if (Output* s = outputOf(output))
    {
        ++s->users;
        const int32_t line = lineOf(output);
        // A newly taken line output starts at its target level instead of fading in.
        if (line >= 0)
            NiveauSortieLigne[static_cast<size_t>(line)] = NiveauSortieLigneCible[static_cast<size_t>(line)];
        record = &s->record;
    }
    // Taken on every call, including one with an unknown number that returns null.
    // LibereStructureEchangeSortie releases it the same way, so the calls must pair.
    users_.take();
    return record;
}

void COscillateur::LibereStructureEchangeSortie(int32_t output) noexcept
{
    if (output == kSortieTop)
    {
        // The count stops at zero, and the marks return to "no mark reset" once nobody holds the
        // sync output.
        if (--NbrUtilisateursTop < 1)
        {
            NbrUtilisateursTop = 0;
            std::fill(BufferTop.begin(), BufferTop.end(), kNoMarkReset);
        }
    }
    else if (Output* s = outputOf(output))
    {
        // A released output with no holder left is zeroed.
        if (--s->users < 1)
        {
            s->users = 0;
            std::fill(s->buffer.begin(), s->buffer.end(), 0.0f);
        }
    }
    users_.release();
    // When the last holder leaves, the oscillator restarts as new but keeps its activity flag.
    if (users_.users == 0)
    {
        const int32_t active = FlagActif;
        ReInitialisation();
        FlagActif = active;
    }
}

int32_t COscillateur::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                       int32_t additif) noexcept
{
    switch (port)
    {
    case kEntreeSynchro:
        // Only a source of sync type is kept; any other source, or null, disconnects sync. Sync
        // and unknown ports always return 0.
        SourceSynchro = source != nullptr && source->typeSortie == kTypeSortieSync ? source : nullptr;
        return 0;
    case kEntreePitch:
        return Connection(makeEntree(id, source, bipolaire, additif), EntreePitch.data(), &NbrEntreePitch,
                          kPortCapacityOsc);
    case kEntreeLargeur:
        return Connection(makeEntree(id, source, bipolaire, additif), EntreeLargeur.data(), &NbrEntreeLargeur,
                          kPortCapacityOsc);
    case kEntreeRing:
        return Connection(makeEntree(id, source, bipolaire, additif), EntreeRing.data(), &NbrEntreeRing,
                          kPortCapacityOsc);
    default:
        return 0;
    }
}

void COscillateur::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/, float amount) noexcept
{
    switch (port)
    {
    case kEntreePitch:
        InitAmount(amount, EntreePitch.data(), kPortCapacityOsc, id);
        break;
    case kEntreeLargeur:
        InitAmount(amount, EntreeLargeur.data(), kPortCapacityOsc, id);
        break;
    case kEntreeRing:
        InitAmount(amount, EntreeRing.data(), kPortCapacityOsc, id);
        break;
    default:
        break;
    }
}

void COscillateur::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    switch (port)
    {
    case kEntreeSynchro:
        // Disarming first means a later sync source starts unarmed.
        SynchroArmee = 0;
        SourceSynchro = nullptr;
        break;
    case kEntreePitch:
        Deconnection(EntreePitch.data(), &NbrEntreePitch, kPortCapacityOsc, id);
        break;
    case kEntreeLargeur:
        Deconnection(EntreeLargeur.data(), &NbrEntreeLargeur, kPortCapacityOsc, id);
        break;
    case kEntreeRing:
        Deconnection(EntreeRing.data(), &NbrEntreeRing, kPortCapacityOsc, id);
        break;
    default:
        break;
    }
}

void COscillateur::DeTuneFreq(float depth, float coefficient) noexcept
{
    ProfondeurDerive = depth;
    CoeffDerive = coefficient;
}

void COscillateur::SetWidth(float width, int32_t sawFollows, int32_t triangleFollows) noexcept
{
    LargeurCible = width;
    ScieSuitLargeur = sawFollows;
    // Stored as a request. TriangleSuitLargeur itself is not changed here.
    TriangleSuitLargeurDemande = triangleFollows;
}

void COscillateur::SetFormeOnde(int32_t saw, int32_t pulse, int32_t fixedSquare, int32_t triangle,
                                int32_t sine, int32_t /*unused*/) noexcept
{
    NiveauMixCible[kLineSaw] = static_cast<float>(saw);
    NiveauMixCible[kLineSquare] = static_cast<float>(pulse);
    NiveauMixCible[kLineFixedSquare] = static_cast<float>(fixedSquare);
    NiveauMixCible[kLineTriangle] = static_cast<float>(triangle);
    NiveauMixCible[kLineSine] = static_cast<float>(sine);
    NiveauMixCible[kLineMorph] = 0.0f;
    // While inactive the mix levels jump to their targets; while active they glide in renderLevel.
    if (FlagActif == 0)
        NiveauMix = NiveauMixCible;
    // The wavetable row: the last switch that applies wins.
    LigneTable = kRowSaw;
    if (saw != 0)
        LigneTable = kRowSaw;
    if (fixedSquare != 0)
        LigneTable = kRowSquare;
    if (pulse != 0)
        LigneTable = kRowImpulse;
    if (triangle != 0)
        LigneTable = kRowCosine;
}

void COscillateur::selectGenerator(int32_t generator) noexcept
{
    // Unknown generator numbers are ignored.
    if (generator != kGenerateurScieCarre && generator != kGenerateurMorphe)
        return;
    Generateur = generator;
    const int32_t active = FlagActif;
    // Clears FIFOs and phases so the new generator does not read lines the previous one wrote.
    // Activity is kept.
    ReInitialisation();
    FlagActif = active;
}

void COscillateur::SetReTrigOsc(int32_t mode) noexcept
{
    // Mode 1 arms retrigger on only, mode 2 on and off. Any other value keeps the current
    // settings.
    switch (mode)
    {
    case 0:
        ReTrigOn = 0;
        ReTrigOff = 0;
        break;
    case 1:
        ReTrigOn = 1;
        ReTrigOff = 0;
        break;
    case 2:
        ReTrigOn = 1;
        ReTrigOff = 1;
        break;
    default:
        break;
    }
}

void COscillateur::SetQuality(int32_t quality) noexcept
{
    // An unchanged quality returns early, so the residual set is only re-picked on a real change.
    if (quality == Qualite)
        return;
    Qualite = quality;
    CalculDiscontinuite();
}

void COscillateur::SetLevel(float level, int32_t output) noexcept
{
    // Output 0 takes no own level: the mix follows SetFormeOnde.
    const int32_t line = lineOf(output);
    if (line >= 0)
        NiveauSortieLigneCible[static_cast<size_t>(line)] = level;
}

void COscillateur::SetSynchro(int32_t on) noexcept
{
    SynchroDemandee = on;
    // Marks the parameters for recomputation, the same way a frequency or width change does.
    ParametresChanges = 1;
}

void COscillateur::Traitement() noexcept
{
    // With no holders, nothing renders. A reset happens once, on the first frame after use, and is
    // cleared by everUsed.
    if (users_.inUse == 0)
    {
        if (users_.everUsed != 0)
            ReInitialisation();
        users_.everUsed = 0;
        return;
    }
    if (FlagActif == 0)
        return;
    // Table mode renders directly and bypasses the FIFOs.
    if (ModeTable != 0)
    {
        SyntheseEchTable();
        return;
    }
    if (PremiereTrameFifo == 1)
        IndexEcriture = IndexLecture;

    const std::array<const Output*, kLineCount> owners{&SortieSinus, &SortieCarre,  &SortieCarreFixe,
                                                       &SortieScie,  &SortieMorphe, &SortieTriangle};
    // A line is enabled when it is in the mix, is gliding toward or from it, or has its own output
    // held.
    for (size_t l = 0; l < kLineCount; ++l)
        lineEnabled_[l] = NiveauMix[l] != 0.0f || NiveauMixCible[l] != 0.0f || owners[l]->users > 0;

    // Sync marks for this frame enter the ring before generation reads them.
    EntreeTrameSynchroVevir();
    auto generate = [this]
    {
        if (Generateur == kGenerateurMorphe)
            GenerationTrameEchantillonsVevirAutomate();
        else
            GenerationTrameEchantillonsSawSquareAutomate();
    };
    if (FifoAmorcee == 0)
    {
        // Priming: generation repeats until the write index is AvanceFifo ahead of the read index,
        // measured modulo the FIFO size. Later frames call generate once.
        while (((IndexEcriture - IndexLecture) & MasqueFifo) < AvanceFifo)
            generate();
        FifoAmorcee = 1;
    }
    else
    {
        generate();
    }
    SortieEchantillons();
    PremiereTrame = 0;
    PremiereTrameFifo = 0;
    // The read index advances one frame, wrapping with the mask.
    IndexLecture = (IndexLecture + TailleTrame) & MasqueFifo;
}

void COscillateur::EntreeTrameSynchroVevir() noexcept
{
    // Without a source, or without marks on it, the ring is left unchanged.
    if (SourceSynchro == nullptr || SourceSynchro->reserve1 == nullptr)
        return;
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        // Each frame appends TailleTrame marks at EcritureSynchro, wrapping with the FIFO's mask.
        AnneauSynchro[static_cast<size_t>(EcritureSynchro)] = SourceSynchro->reserve1[i];
        EcritureSynchro = (EcritureSynchro + 1) & MasqueFifo;
    }
}

void COscillateur::SortieSynchro() noexcept
{
    if (BufferTop.empty())
        return;
    for (int32_t i = 0; i < TailleTrame; ++i)
        BufferTop[static_cast<size_t>(i)] = FifoTop[static_cast<size_t>((IndexLecture + i) & MasqueFifo)];
    TopEcrit = 1;
}

void COscillateur::SortieEchVevir(bool add) noexcept
{
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        // Maps a FIFO value v to 2v - 0.5: 0.25 becomes 0 and 0.75 becomes 1.0. The one-pole below
        // tracks the mean, and subtracting it removes DC.
        const auto s =
            static_cast<float>(2.0 * FifoMorphe[static_cast<size_t>((IndexLecture + i) & MasqueFifo)] - 0.5);
        morphDcState_ = morphDcCoeff_ * morphDcState_ + morphDcComplement_ * s;
        FlushDenormalFloat(&morphDcState_);
        lineSignal_[static_cast<size_t>(i)] = s - morphDcState_;
    }
    // In the mix and on output 3 at the saw's levels, on output 4 at its own.
    renderLine(kLineSaw, SortieScie, CoeffNiveau, add);
    if (SortieMorphe.users > 0)
        renderLevel(NiveauSortieLigne[kLineMorph], NiveauSortieLigneCible[kLineMorph], CoeffNiveau,
                    SortieMorphe.buffer.data(), false);
    // The morph FIFO's slots are cleared after reading, like every other FIFO's.
    MiseAZeroFifo(FifoMorphe);
}

template <class F> void COscillateur::forFrameSlots(int32_t start, F&& run) const noexcept
{
    // Masking also wraps a negative start, as MiseAZeroFifo passes. run receives (FIFO slot, frame
    // offset, count) for at most two contiguous pieces.
    const int32_t first = start & MasqueFifo;
    const int32_t before = std::min(TailleTrame, TailleFifo - first);
    // Example: size 256, start 240, frame 64 give run(240, 0, 16) and then run(0, 16, 48).
    run(first, 0, before);
    if (before < TailleTrame)
        run(0, before, TailleTrame - before);
}

void COscillateur::MiseAZeroFifo(std::vector<double>& fifo) noexcept
{
    // Clears the frame of slots starting AvanceFifo before the read index. The generators add into
    // the FIFOs (followRateChange does), so slots must hold zero before they are reused.
    forFrameSlots(IndexLecture - AvanceFifo, [&fifo](int32_t slot, int32_t, int32_t count)
                  { std::fill_n(fifo.begin() + slot, count, 0.0); });
}

void COscillateur::writeLine(std::vector<double>& fifo, int32_t line, Output& own, float coeff,
                             bool add) noexcept
{
    forFrameSlots(IndexLecture,
                  [&](int32_t slot, int32_t i, int32_t count)
                  {
                      // Same 2v - 0.5 mapping as the morphing line, but without its DC blocker.
                      const double* in = fifo.data() + slot;
                      float* out = lineSignal_.data() + i;
                      for (int32_t k = 0; k < count; ++k)
                          out[k] = static_cast<float>(2.0 * in[k] - 0.5);
                  });
    renderLine(line, own, coeff, add);
    MiseAZeroFifo(fifo);
}

void COscillateur::renderLine(int32_t line, Output& own, float coeff, bool add) noexcept
{
    const auto l = static_cast<size_t>(line);
    // The mix adds only after an earlier line wrote it this frame. A line's own output is always
    // overwritten.
    if (SortieMix.users > 0)
        renderLevel(NiveauMix[l], NiveauMixCible[l], coeff, SortieMix.buffer.data(), add);
    if (own.users > 0)
        renderLevel(NiveauSortieLigne[l], NiveauSortieLigneCible[l], coeff, own.buffer.data(), false);
}

void COscillateur::renderLevel(float& level, float target, float coeff, float* out, bool add) noexcept
{
    // The glide runs for the whole frame whenever the level starts it more than 0.01 from its
    // target. Example: level 1, target 0, coeff 0.1 reach 0.9 after one sample.
    if (std::fabs(static_cast<double>(level - target)) > kLevelSettled)
    {
        for (int32_t i = 0; i < TailleTrame; ++i)
        {
            level -= coeff * (level - target);
            FlushDenormalFloat(&level);
            const float v = lineSignal_[static_cast<size_t>(i)] * level;
            out[i] = add ? out[i] + v : v;
        }
        return;
    }
    // Close enough: the level snaps to its target.
    level = target;
    // A zero target writes zeros when overwriting and leaves the buffer untouched when adding.
    if (target != 0.0f)
    {
        for (int32_t i = 0; i < TailleTrame; ++i)
        {
            const float v = lineSignal_[static_cast<size_t>(i)] * level;
            out[i] = add ? out[i] + v : v;
        }
    }
    else if (!add)
    {
        std::fill(out, out + TailleTrame, 0.0f);
    }
}

void COscillateur::writeSilentLine(int32_t /*line*/, Output& own, bool add) noexcept
{
    // A line without a generator holds zeros: whatever its levels, it writes zeros or adds nothing.
    if (SortieMix.users > 0 && !add)
        std::fill(SortieMix.buffer.begin(), SortieMix.buffer.end(), 0.0f);
    if (own.users > 0)
        std::fill(own.buffer.begin(), own.buffer.end(), 0.0f);
}

void COscillateur::SortieEchantillons() noexcept
{
    // Stays false until a line writes the mix. The first writer overwrites, and later ones add.
    bool written = false;
    struct Stage
    {
        std::vector<double>* fifo;
        int32_t line;
        Output* own;
        float coeff;
    };
    // Fixed order: triangle, square, fixed square, then saw or the morphing line.
    const std::array<Stage, 4> stages{{
        {&FifoTriangle, kLineTriangle, &SortieTriangle, CoeffNiveauTriangle},
        {&FifoCarre, kLineSquare, &SortieCarre, CoeffNiveau},
        {&FifoCarreFixe, kLineFixedSquare, &SortieCarreFixe, CoeffNiveau},
        {&FifoScie, kLineSaw, &SortieScie, CoeffNiveau},
    }};
    const bool morphing = Generateur == kGenerateurMorphe;
    for (const Stage& e : stages)
    {
        const bool enabled = lineEnabled_[static_cast<size_t>(e.line)] != 0;
        if (morphing && e.line == kLineSaw)
        {
            // The morphing line takes the saw's place.
            if (enabled || lineEnabled_[kLineMorph] != 0)
            {
                SortieEchVevir(written);
                written = true;
                // After the last line stops, the mix is cleared for up to three more frames, then
                // left alone.
                CompteurEffacementMix = 3;
            }
            else
            {
                MiseAZeroFifo(FifoMorphe);
            }
            // The saw FIFO is cleared as well, since the morphing generator does not read it.
            MiseAZeroFifo(*e.fifo);
        }
        else if (enabled && morphing)
        {
            // Under the morphing generator the other lines are not generated: they hold zeros.
            writeSilentLine(e.line, *e.own, written);
            MiseAZeroFifo(*e.fifo);
        }
        else if (enabled)
        {
            writeLine(*e.fifo, e.line, *e.own, e.coeff, written);
            written = true;
            CompteurEffacementMix = 3;
        }
        else
        {
            MiseAZeroFifo(*e.fifo);
        }
    }
    // Under the saw and pulse generator nothing generates the morphing line: output 4 stays silent.
    if (!morphing && lineEnabled_[kLineMorph] != 0)
        writeSilentLine(kLineMorph, SortieMorphe, written);
    // No generator here produces the sine line, so it always renders silence.
    if (lineEnabled_[kLineSine] != 0)
        writeSilentLine(kLineSine, SortieSinus, written);

    if (NbrUtilisateursTop > 0)
    {
        SortieSynchro();
    }
    else if (TopEcrit == 1)
    {
        TopEcrit = 0;
        // The slots ahead still hold this oscillator's marks; "no mark" keeps a later holder from reading
        // spurious cycle ends there.
        std::fill(FifoTop.begin(), FifoTop.end(), -1);
    }

    if (!written && CompteurEffacementMix > 0)
    {
        --CompteurEffacementMix;
        std::fill(SortieMix.buffer.begin(), SortieMix.buffer.end(), 0.0f);
    }

    // Ring modulation: band-stop(mix) x low-pass(ring) + band-pass(mix). Since the two bands sum
    // to 1, a steady ring input of 1 leaves the mix unchanged once the filters settle.
    if (RingActif == 1)
    {
        float* mix = SortieMix.buffer.data();
        for (int32_t i = 0; i < TailleTrame; ++i)
        {
            const auto x = static_cast<double>(mix[i]);
            const auto m = static_cast<double>(ModRing[static_cast<size_t>(i)]);
            // The three biquads keep their state across frames and run once per sample in order.
            // ReInitialisation clears them.
            mix[i] = static_cast<float>(RingCoupeBande.process(x) * RingPasseBas.process(m) +
                                        RingPasseBande.process(x));
        }
    }
}

} // namespace velto
