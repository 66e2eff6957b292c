// CChaos — the chaotic oscillator.
#include "extra-modules/chaotic_oscillator.h"
#include "dsp/constants.h"

#include "dsp/fast_math.h"
#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"
#include "extra-modules/param_table.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velto
{

namespace
{

// Counts live CChaos objects: the constructor increments it and the destructor decrements it.
// seedOffset reads the current count, so the seed state, starting areas and glottis length depend
// on how many instances exist when a restart runs, not on this instance's own index.
InstanceCounter sCptInstance;

// Frequency ratio of one semitone, 2^(1/12). TraitementParametre raises it to the pitch input, so
// a pitch of 12 roughly doubles the frequency, for example 261 Hz to about 522 Hz.
constexpr float kSemitone = 1.0594631f;
// At this frequency the time scale is 1, so the two-mass model steps exactly once per sample
// period.
constexpr double kFrequenceReference = 261.0;
constexpr float kFrequenceDefaut = 261.0f;
// Range that TraitementParametre clamps the smoothed frequency to, which keeps the time-scale
// division finite and positive.
constexpr float kFrequenceMin = 0.001f;
constexpr float kFrequenceMax = 3000.0f;
constexpr double kNinePiSquared = 88.82643960980423;

// Two-mass model, SI units.
constexpr double kRho = 1.03;    // air density
constexpr double kC = 440.0;     // sound speed
constexpr double kMu = 1.8e-5;   // air viscosity
constexpr double kM1 = 0.000125; // masses
constexpr double kM2 = 2.5e-5;
constexpr double kTh1 = 0.0025; // thicknesses
constexpr double kTh2 = 0.0005;
constexpr double kK1 = 40.0; // stiffnesses
constexpr double kK2 = 1.0;
constexpr double kKcSpan = 99.0; // coupling stiffness 1 + 99 x shape
constexpr double kPsMin = 300.0; // lung pressure 300 + (4000 - 300) x q
constexpr double kPsMax = 4000.0;
constexpr double kNonLinK = 100.0; // cubic stiffness factors
constexpr double kNonLinH = 500.0; // cubic collision factors
constexpr double kAg0 = 5e-6;      // rest areas
constexpr double kLg = 0.013;      // glottis length, grown by 1 % per live instance
constexpr double kA1 = 0.00282;    // tube section areas and lengths
constexpr double kA2 = 0.00282;
constexpr double kLen1 = 0.1;
constexpr double kLen2 = 0.1;
// Lower bound for both glottal areas, so the 1/Ag, 1/Ag² and 1/Ag³ terms in Calcul_RLR never
// divide by zero.
constexpr double kAreaFloor = 1e-33;
constexpr double kAgClosedScale = 6.792e-6;
constexpr double kAgClosedExp = 10399.99;
constexpr double kKinetic1 = 0.19;
constexpr double kBernoulli = 0.685;
// Computed once at static initialisation; std::sqrt is not constexpr, so these are const rather
// than constexpr. Here the factor is 0.1 of the critical damping 2√(mk), about 0.01414 for mass 1.
const double kR1 = 0.1 * 2.0 * std::sqrt(kM1 * kK1); // damping
const double kR2 = 0.6 * 2.0 * std::sqrt(kM2 * kK2);
constexpr double kH1 = 3.0 * kK1; // collision stiffnesses
constexpr double kH2 = 3.0 * kK2;
constexpr double kLa1 = kRho * kLen1 / (2.0 * kA1);
constexpr double kLa2 = kRho * kLen2 / (2.0 * kA2);
constexpr double kCa1 = kLen1 * kA1 / (kRho * kC * kC);
constexpr double kCa2 = kLen2 * kA2 / (kRho * kC * kC);
const double kRa1 = kLen1 * std::sqrt(kRho * kTwoPi * kMu * std::sqrt(kK1 / kM1) / (kA1 * kA1 * kA1));
const double kRa2 = kLen2 * std::sqrt(kRho * kTwoPi * kMu * std::sqrt(kK1 / kM1) / (kA2 * kA2 * kA2));
const double kLR = 8.0 * kRho / (3.0 * kPi * std::sqrt(kPi * kA2));
const double kRR = 128.0 * kRho * kC / (kNinePiSquared * kA2);

// Automatic gain.
constexpr double kGainFloorLevel = 0.05;
// The final scale of the two-mass output, applied after the automatic gain.
constexpr double kSortie2Masses = 0.5;
constexpr double kNanScale2Masses = 0.01;

// Lorenz and Rössler.
constexpr double kSigma = 10.0;
constexpr double kBeta = 8.0 / 3.0;
constexpr double kRhoBase = 23.0;
constexpr double kRhoSpan = 9.0;
constexpr double kPasLorenz = 0.01;
constexpr double kPasRossler = 0.0177486648;
constexpr double kRosslerA = 0.1;
constexpr double kRosslerB = 0.1;
constexpr double kRosslerCBase = 4.0;
constexpr double kRosslerCSpan = 40.0;
constexpr double kStageLimit = 100.0;
constexpr double kEscape = 1.1;
constexpr double kNanScaleSystems = 1e-6;
// The output scale for Lorenz and Rössler: each output sample is 0.125 × X.
constexpr double kSortieSystems = 0.125;
// Each seed coordinate is offset by 0.0001 per live instance. With three instances alive, X starts
// at 0.1003.
constexpr double kSeedX = 0.1, kSeedY = 0.2, kSeedZ = 10.3, kSeedStep = 0.0001;

/// Substeps of one integration step h.
int32_t substeps(double h) noexcept
{
    // Number of equal substeps for a step h, so the substep length hs = h/count stays small. For
    // example, Lorenz at 261 Hz has h = 0.02 and takes 4 substeps of 0.005. At 522 Hz, h = 0.04
    // gives 8 substeps, still 0.005 each.
    if (h < 0.001)
        return 1;
    if (h < 0.02)
        return 2;
    if (h < 0.04)
        return 4;
    if (h < 0.08)
        return 8;
    if (h < 0.12)
        return 12;
    if (h < 0.24)
        return 24;
    return 48;
}

double cube(double v) noexcept
{
    return v * v * v;
}

} // namespace

// Read by ParamVersTable with the current shape in [0,1]. The result multiplies the two-mass
// frequency only while FlagAdapt is nonzero.
const float CChaos::sTableAdaptFreqRaideur[kTableAdaptSize] = {
    1.3325f, 1.194f,  1.15f,   1.1199f, 1.0994f, 1.0842f, 1.0662f, 1.0467f, 1.0293f, 1.014f,
    1.0012f, 0.9902f, 0.9806f, 0.9732f, 0.9659f, 0.9632f, 0.9671f, 1.0534f, 1.0761f, 1.0823f,
    1.0823f, 1.0817f, 1.0743f, 1.0687f, 1.0638f, 1.0558f, 1.0467f, 1.0407f, 1.0323f, 1.0323f,
    1.0323f, 1.0341f, 1.0419f, 1.0449f, 1.0449f, 1.0431f, 1.0431f, 1.0838f, 1.0347f, 1.0299f,
    1.0246f, 1.0204f, 1.014f,  1.0064f, 0.9983f, 0.9954f, 0.9994f, 1.0023f, 1.0075f, 1.0187f,
    1.0293f, 1.0401f, 1.0503f, 1.0558f, 1.0595f, 1.0619f, 1.0638f, 1.0662f, 1.1025f, 1.116f,
    1.1134f, 1.1121f, 1.1121f, 1.1121f, 1.1109f, 1.1096f, 1.107f,  1.107f,  1.1032f, 1.1013f,
    1.1025f, 1.1025f, 1.0956f, 1.0924f, 1.0924f, 1.0924f, 1.088f,  1.0849f, 1.0861f, 1.0836f,
    1.078f,  1.0749f, 1.0705f, 1.0668f, 1.0638f, 1.0613f, 1.0582f, 1.0558f, 1.0528f, 1.0497f,
    1.0473f, 1.0347f, 1.0419f, 1.0383f, 1.0359f, 1.0323f, 1.0311f, 1.0287f, 1.0263f, 1.0216f,
};

CChaos::CChaos()
{
    // Before Init there is no buffer, so both inputs are pointed at the neutral output record
    // rather than left unset.
    sCptInstance.increment();
    EntreePitch.clear(&SortieNeutre);
    EntreeForme.clear(&SortieNeutre);
}

CChaos::~CChaos()
{
    // Later restarts of the remaining instances see the lower count, and so a different seed
    // offset.
    sCptInstance.decrement();
}

int64_t CChaos::instanceCount() noexcept
{
    return sCptInstance.value();
}

double CChaos::seedOffset() const noexcept
{
    // The live-instance count, not this object's index.
    return static_cast<double>(sCptInstance.value());
}

int32_t CChaos::Init(float sampleRate, int32_t index)
{
    // FlagInit stays 0 until the end, so the ChgtFreq call below only sets coefficients and does
    // not yet run CalculParametres on an unset context.
    FlagInit = 0;
    TailleTrame = kFrameLength;
    IndexInstance = index;
    Algo = kAlgo2Masses;
    ChgtFreq(sampleRate);
    FacteurAdapt = 1.0f;
    FlagAdapt = 0;
    EchelleTemps = 1.0;
    FacteurPas = 1.0;
    try
    {
        // All three buffers hold one frame. On allocation failure, Fin releases whatever was
        // allocated and Init reports 1 with FlagInit still 0, so Traitement stays idle.
        const auto n = static_cast<size_t>(TailleTrame);
        BufferPitch.assign(n, 0.0f);
        BufferSortie.assign(n, 0.0f);
        BufferNeutre.assign(n, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        Fin();
        return 1;
    }
    Pitch = SemitonePort{};
    // Pitch is reset before its buffer pointer is set, so the pointer is not cleared afterwards.
    Pitch.buffer = BufferPitch.data();
    ValeurParametre = 0.0f;
    initEchange(Sortie, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferSortie.data());
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    EntreePitch.clear(&SortieNeutre);
    EntreeForme.clear(&SortieNeutre);
    users_.reset();
    ReInitPending = 0;
    UtilisateursSortie = 0;
    // FlagForce must be 1 for InitActifOnOf to act on later Actif calls.
    FlagForce = 1;
    // This needs FreqEch from ChgtFreq and the allocated buffers, which is why it runs after both.
    ReInitialisation();
    FacteurAccord = 1.0f;
    FlagInit = 1;
    return 0;
}

void CChaos::ChgtFreq(float sampleRate) noexcept
{
    // Per-sample coefficients get a step count of 1. CoeffPitchTrame and CoeffParam get
    // TailleTrame because they are applied once per frame.
    FreqEch = static_cast<double>(sampleRate);
    FreqEchMs = FreqEch / 1000.0;
    PeriodeEch = 1.0 / FreqEch;
    const auto m = static_cast<float>(FreqEchMs);
    CoeffPitchEch = smoothingCoefficient(m, 1.0, 1);
    CoeffPitchTrame = smoothingCoefficient(m, 1.0, TailleTrame);
    CoeffSuiveur = smoothingCoefficient(m, 20.0, 1);
    CoeffGain = smoothingCoefficient(m, 100.0, 1);
    CoeffParam = smoothingCoefficient(m, 1.0, TailleTrame);
    CoeffForme = smoothingCoefficient(m, 1.0, 1);
    CoeffFormeRossler = smoothingCoefficient(m, 3.0, 1);
    CoeffFreq2Masses = smoothingCoefficient(m, 10.0, 1);
    CoeffFreqAutre = smoothingCoefficient(m, 1.0, 1);
    // The model's step follows the sample rate as well as the frequency.
    if (FlagInit != 0)
        CalculParametres();
}

void CChaos::Fin()
{
    // Releases the buffers and nulls every pointer into them. FlagInit 0 then makes Traitement
    // return at once until Init runs again.
    BufferPitch = {};
    BufferSortie = {};
    BufferNeutre = {};
    Sortie.signal = nullptr;
    SortieNeutre.signal = nullptr;
    Pitch.buffer = nullptr;
    FlagInit = 0;
}

void CChaos::SetParameters(float pressure, float unused1, float unused2, float shape, int32_t adapt) noexcept
{
    // PressionQ is read only by ReInitialisation, so a new pressure takes effect at the next full
    // restart. FormeP and FlagAdapt are read on every sample.
    PressionQ = pressure;
    ParamInutile1 = unused1;
    ParamInutile2 = unused2;
    FormeP = shape;
    FlagAdapt = adapt;
}

void CChaos::ReInitialisation() noexcept
{
    // Full restart: clears the output, reseeds every system, resets the frequencies, shape and
    // gains, and rebuilds the two-mass constants. It is called from Init, when the last output
    // user is released, and as a deferred restart in Traitement.
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    const double n = seedOffset();
    X = kSeedX + kSeedStep * n;
    Y = kSeedY + kSeedStep * n;
    Z = kSeedZ + kSeedStep * n;
    FrequenceProgrammee = kFrequenceDefaut;
    FrequenceLissee = kFrequenceDefaut;
    FrequenceTravail = kFrequenceReference;
    FlagActif = 0;
    // The pressure programmed since the last restart takes effect here, before the parameters return to
    // their defaults.
    Ps = kPsMin + (kPsMax - kPsMin) * static_cast<double>(PressionQ);
    FormeP = 0.5f;
    PressionQ = 0.5f;
    FormeCourante = 0.5f;
    FormeLissee = 0.5f;
    // With two live instances, Lg = 0.013 × 1.02 = 0.01326.
    Lg = kLg * (1.0 + 0.01 * n);
    // The rest positions are where the linear area kAg0 + 2·Lg·x reaches zero; with no other
    // instance, -5e-6 / 0.026 ≈ -1.92e-4.
    X01 = -kAg0 / (2.0 * Lg);
    X02 = -kAg0 / (2.0 * Lg);
    // This clears the context, including the positions and flows, while keeping the old step,
    // which is replaced just below.
    InitContext();
    K1Raideur = kK1;
    K2Raideur = kK2;
    Kc = 1.0;
    KcCible = 1.0;
    GainNiveau = 1.0;
    GainCible = 1.0;
    Gain = 1.0;
    // The step starts from the reference frequency with the two-mass time scale, whatever the algorithm.
    Ctx.rate = FreqEch * (kFrequenceReference / FrequenceTravail);
    Ctx.dt = 1.0 / Ctx.rate;
    // The denominators need the new dt and the stiffnesses set above. Calcul_RLR works from the
    // floor-level areas that InitContext left.
    CalculDenominateurs();
    Calcul_RLR();
}

void CChaos::InitContext() noexcept
{
    // Everything in the context becomes zero except the step. The areas start at distinct
    // multiples of the floor, (n+1) and (2n+1), never at zero.
    const double n = seedOffset();
    const double dt = Ctx.dt;
    const double rate = Ctx.rate;
    Ctx = ContextChaos{};
    Ctx.dt = dt;
    Ctx.rate = rate;
    Ctx.Ag1 = kAreaFloor * (n + 1.0);
    Ctx.Ag2 = kAreaFloor * (2.0 * n + 1.0);
}

void CChaos::ReInitAfterNan() noexcept
{
    // A lighter restart than ReInitialisation: it keeps Ps, Lg, the rest positions, the
    // frequencies and the shape. It is used after a NaN, by Restart, and on on/off changes.
    InitContext();
    const double n = seedOffset();
    X = kSeedX + kSeedStep * n;
    Y = kSeedY + kSeedStep * n;
    Z = kSeedZ + kSeedStep * n;
    K1Raideur = kK1;
    K2Raideur = kK2;
    Kc = 1.0;
    KcCible = 1.0;
    GainNiveau = 1.0;
    GainCible = 1.0;
    Gain = 1.0;
    // With both positions zero and above half the rest position, Calcul_Ag gives each area exactly
    // kAg0 = 5e-6.
    Calcul_Ag();
    Calcul_RLR();
    CalculDenominateurs();
}

void CChaos::CalculDenominateurs() noexcept
{
    // Implicit-step denominators of the form m/dt² + r/dt + k. K1h and K2h add the collision
    // stiffness that Calcul_x uses while a mass is closed. D is the common denominator of the U2
    // update, so all of these must be refreshed whenever dt changes.
    const double dt = Ctx.dt;
    Ctx.K1 = kM1 / (dt * dt) + kR1 / dt + K1Raideur;
    Ctx.K1h = Ctx.K1 + kH1;
    Ctx.K2 = kM2 / (dt * dt) + kR2 / dt + K2Raideur;
    Ctx.K2h = Ctx.K2 + kH2;
    Ctx.Ra2 = kRa2;
    Ctx.D = kLa2 * kLR + kRa2 * kLR * dt + kRR * kLa2 * dt + kRR * kLR * dt + kRR * kRa2 * dt * dt;
}

void CChaos::CalculParametres() noexcept
{
    // For example, at 522 Hz the two-mass scale is 0.5, while Lorenz and Rössler get 0.25 and so
    // step four times their base step.
    EchelleTemps = Algo == kAlgo2Masses ? kFrequenceReference / FrequenceTravail
                                        : kFrequenceReference / (2.0 * FrequenceTravail);
    FacteurPas = 1.0 / EchelleTemps;
    if (Algo == kAlgo2Masses)
    {
        // The physical time per sample grows with frequency. At 48 kHz and 522 Hz the rate is
        // 24000, so dt = 1/24000 and each sample covers twice the time it covers at the reference
        // frequency.
        Ctx.rate = FreqEch * EchelleTemps;
        Ctx.dt = 1.0 / Ctx.rate;
        CalculDenominateurs();
        Calcul_Ag();
        Calcul_RLR();
    }
}

stEchangeAudio* CChaos::GetStructureEchangeSortie(int32_t out) noexcept
{
    // Only kSortie returns a record; other numbers return null. Every call, whatever the number,
    // takes a user and asks for a deferred restart.
    stEchangeAudio* record = nullptr;
    if (out == kSortie)
    {
        ++UtilisateursSortie;
        record = &Sortie;
    }
    users_.take();
    ReInitPending = 1;
    return record;
}

void CChaos::LibereStructureEchangeSortie(int32_t out) noexcept
{
    if (out == kSortie)
    {
        // Clamped so an unmatched release cannot drive the count negative. When the last reader
        // leaves, the buffer is silenced.
        UtilisateursSortie = std::max(UtilisateursSortie - 1, 0);
        if (UtilisateursSortie == 0)
            std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    }
    users_.release();
    if (users_.users == 0)
    {
        // ReInitialisation clears FlagActif, so it is saved and put back to keep the on/off state
        // across the restart.
        const int32_t actif = FlagActif;
        ReInitialisation();
        FlagActif = actif;
    }
}

int32_t CChaos::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t, int32_t) noexcept
{
    // Unknown ports are ignored and reported as 0. A source without a signal is refused with 1
    // before either port is touched.
    if (port != kPortPitch && port != kPortForme)
        return 0;
    if (source == nullptr || source->signal == nullptr)
        return 1; // nothing to read from
    return port == kPortPitch ? EntreePitch.connect(source, id, 0, 0) : EntreeForme.connect(source, id, 0, 0);
}

void CChaos::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    if (port == kPortPitch)
        EntreePitch.setAmount(id, amount);
    else if (port == kPortForme)
        EntreeForme.setAmount(id, amount);
}

void CChaos::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortPitch)
        EntreePitch.disconnect(id);
    else if (port == kPortForme)
        EntreeForme.disconnect(id);
}

void CChaos::Actif(int32_t on) noexcept
{
    // The old flag is passed before it is overwritten, so InitActifOnOf can detect the edge.
    InitActifOnOf(FlagActif, on);
    FlagActif = on;
}

void CChaos::ForceOnOf(int32_t on) noexcept
{
    // FlagForce still holds its old value inside InitActifOnOf. A change from 0 to 1 therefore
    // fails the guard there and does nothing, while a change from 1 to 0 resets the state and
    // silences the output.
    InitActifOnOf(FlagForce, on);
    FlagForce = on;
}

void CChaos::InitActifOnOf(int32_t oldValue, int32_t newValue) noexcept
{
    // Only the exact edges 0→1 and 1→0 act; repeated or other values change nothing here.
    if (FlagInit == 0 || FlagForce == 0)
        return;
    if (oldValue == 0 && newValue == 1)
    {
        ReInitAfterNan();
        // Still inactive here: the inputs and the frequency are taken at once.
        TraitementModulation();
        // With FlagActif still 0, TraitementParametre skips the smoothing and always recomputes
        // the step, so the first frame starts at the target frequency.
        TraitementParametre(0);
    }
    else if (oldValue == 1 && newValue == 0)
    {
        ReInitAfterNan();
        std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
    }
}

void CChaos::TraitementModulation() noexcept
{
    // The shape inputs are read once per frame, from sample 0 of each source. For example, amounts
    // 0.5 and 0.5 on values 0.2 and 0.4 sum to 0.3, which is then smoothed once per frame.
    gatherSemitonePort(EntreePitch.entries.data(), EntreePitch.count, Pitch, TailleTrame, CoeffPitchEch,
                       CoeffPitchTrame, FlagActif == 0);
    if (EntreeForme.count < 1)
    {
        // With no shape source, the modulation drops to 0 at once instead of fading out.
        ValeurParametre = 0.0f;
        return;
    }
    float sum = 0.0f;
    for (int32_t k = 0; k < EntreeForme.count; ++k)
        sum += EntreeForme.entries[static_cast<size_t>(k)].amount *
               EntreeForme.entries[static_cast<size_t>(k)].source->signal[0];
    ValeurParametre += CoeffParam * (sum - ValeurParametre);
}

void CChaos::TraitementEvolution() noexcept
{
    // For example, shape 0.5 with modulation 0.7 clamps to 1, so the coupling target becomes 100.
    FormeCourante = std::clamp(FormeP + ValeurParametre, 0.0f, 1.0f);
    KcCible = 1.0 + kKcSpan * static_cast<double>(FormeCourante);
    Kc += static_cast<double>(CoeffForme) * (KcCible - Kc);
    FacteurAdapt =
        FlagAdapt != 0 ? ParamVersTable(FormeCourante, sTableAdaptFreqRaideur, kTableAdaptSize) : 1.0f;
}

void CChaos::TraitementParametre(int32_t sample) noexcept
{
    // The pitch is in semitones and is read per sample or once per block, depending on the port.
    const float pitch = Pitch.perSample != 0 ? Pitch.buffer[sample] : Pitch.block;
    float f = FrequenceProgrammee;
    if (pitch != 0.0f)
        f *= std::pow(kSemitone, pitch);
    f *= FacteurAccord;
    if (Algo == kAlgo2Masses)
        f *= FacteurAdapt;
    const float coef = Algo == kAlgo2Masses ? CoeffFreq2Masses : CoeffFreqAutre;
    // When inactive, the frequency jumps straight to its target; when active, it glides with the
    // algorithm's coefficient.
    FrequenceLissee = FlagActif == 0 ? f : FrequenceLissee + coef * (f - FrequenceLissee);
    FrequenceLissee = std::clamp(FrequenceLissee, kFrequenceMin, kFrequenceMax);
    // The step is rebuilt only when the smoothed frequency has actually changed, or
    // unconditionally while inactive.
    if (FrequenceTravail != static_cast<double>(FrequenceLissee) || FlagActif == 0)
    {
        FrequenceTravail = static_cast<double>(FrequenceLissee);
        CalculParametres();
    }
}

void CChaos::Traitement() noexcept
{
    if (FlagInit == 0)
        return; // no buffers before Init or after Fin
    // While nothing holds an output, the instance computes nothing. A restart requested by
    // GetStructureEchangeSortie waits here until the outputs are unused.
    if (users_.inUse == 0)
    {
        if (ReInitPending != 0)
        {
            ReInitialisation();
            ReInitPending = 0;
        }
        return;
    }
    if (FlagActif == 0 || FlagForce == 0)
        return;
    TraitementModulation();
    // Any Algo value other than 3 or 4 selects Rössler.
    if (Algo == kAlgo2Masses)
        Traitement2Masses();
    else if (Algo == kAlgoLorenz)
        TraitementLorenz();
    else
        TraitementRossler();
}

void CChaos::Calcul_RLR() noexcept
{
    // These use the areas of the previous sample: resistances scale as 1/Ag³ and 1/Ag², inertances
    // as 1/Ag. At the 5e-6 rest area, L1 = 1.03 × 0.0025 / 5e-6 = 515.
    const double ag1 = Ctx.Ag1;
    const double ag2 = Ctx.Ag2;
    Ctx.Rv1 = 12.0 * kMu * Lg * Lg * kTh1 / (ag1 * ag1 * ag1);
    Ctx.Rv2 = 12.0 * kMu * Lg * Lg * kTh2 / (ag2 * ag2 * ag2);
    Ctx.Rk1 = kKinetic1 * kRho / (ag1 * ag1);
    const double a = ag2 / kA1;
    Ctx.Rk2 = kRho * (0.5 - a * (1.0 - a)) / (ag2 * ag2);
    Ctx.L1 = kRho * kTh1 / ag1;
    Ctx.L2 = kRho * kTh2 / ag2;
}

void CChaos::Calcul_Ug() noexcept
{
    const double dt = Ctx.dt;
    // The implicit flow equation is quadratic, a·u² + b·u + c = 0. It uses the current P1 and the
    // previous flow, and keeps the root (-b + √disc)/(2a).
    const double a = Ctx.Rk1 + Ctx.Rk2;
    const double b = Ctx.Rv1 + Ctx.Rv2 + kRa1 + (Ctx.L1 + Ctx.L2 + kLa1) / dt;
    const double c = (Ctx.P1 - Ps) - (kLa1 + Ctx.L1 + Ctx.L2) * Ctx.UgPrev / dt;
    const double disc = b * b - 4.0 * a * c;
    double u =
        disc >= 0.0 ? (-b + std::sqrt(disc)) / (2.0 * a) : (-b - std::sqrt(b * b + 4.0 * a * c)) / (-2.0 * a);
    // A NaN flow is replaced by 0, so the tube update below keeps finite inputs.
    if (COptimFunction::testNanRapide(u) != 0)
        u = 0.0;
    Ctx.Ug = u;
}

void CChaos::Calcul_Usuite() noexcept
{
    const double dt = Ctx.dt;
    // The order matters. U1 uses only previous pressures; P1 then needs the new Ug and U1. UR
    // needs the new U2, and P2 comes last from the new U1 and U2.
    Ctx.U1 =
        ((kLa1 + kLa2) * Ctx.U1Prev + dt * (Ctx.P1Prev - Ctx.P2Prev)) / (kLa1 + kLa2 + dt * (kRa1 + kRa2));
    Ctx.P1 = Ctx.P1Prev + dt * (Ctx.Ug - Ctx.U1) / kCa1;
    Ctx.U2 = (Ctx.U2Prev * (kLa2 * (kRR * dt + kLR) + kLR * kRR * dt) - Ctx.URPrev * kLR * kRR * dt +
              Ctx.P2Prev * dt * (kRR * dt + kLR)) /
             Ctx.D;
    Ctx.UR = kLR * (Ctx.U2 + Ctx.URPrev - Ctx.U2Prev) / (kLR + kRR * dt);
    Ctx.sortiePrev = Ctx.sortie;
    // The output is the time derivative of the radiated flow UR.
    Ctx.sortie = (Ctx.UR - Ctx.URPrev) / dt;
    Ctx.P2 = Ctx.P2Prev + dt * (Ctx.U1 - Ctx.U2) / kCa2;
}

void CChaos::Calcul_x() noexcept
{
    const double dt = Ctx.dt;
    const double dt2 = dt * dt;
    const double x1 = Ctx.x1;
    const double x2 = Ctx.x2;
    // Forces for the implicit position step x = f/K. They combine coupling, inertia from the last
    // two positions, damping, and a cubic softening of the stiffness.
    double f1 = Kc * (x2 - x1) + kM1 * (2.0 * x1 - Ctx.x1Prev) / dt2 + kR1 * x1 / dt -
                kNonLinK * K1Raideur * cube(x1);
    double f2 = Kc * (x1 - x2) + kM2 * (2.0 * x2 - Ctx.x2Prev) / dt2 + kR2 * x2 / dt -
                kNonLinK * K2Raideur * cube(x2);
    const bool closed1 = x1 <= X01;
    const bool closed2 = x2 <= X02;
    // Intended: the collision force of a closed mass is -h (-x0 + 500 (x - x0)^3), as the model was tuned.
    if (closed1)
        f1 += -kH1 * (-X01 + kNonLinH * cube(x1 - X01));
    if (closed2)
        f2 += -kH2 * (-X02 + kNonLinH * cube(x2 - X02));
    const double ug = Ctx.Ug;
    // Mass 1 closed: only mass 1 feels the full lung pressure. Mass 2 closed alone: both do. Both
    // open: the pressures follow Bernoulli and viscous losses from the current flow.
    if (closed1)
    {
        f1 += Ps * Lg * kTh1;
    }
    else if (closed2)
    {
        f1 += Ps * Lg * kTh1;
        f2 += Ps * Lg * kTh2;
    }
    else
    {
        const double pm1 = Ps - kBernoulli * kRho * (ug / Ctx.Ag1) * (ug / Ctx.Ag1) - Ctx.Rv1 * 0.5 * ug;
        f1 += pm1 * Lg * kTh1;
        f2 += (pm1 - (Ctx.Rv1 + Ctx.Rv2) * 0.5 * ug -
               kRho * 0.5 * ug * ug * (1.0 / (Ctx.Ag2 * Ctx.Ag2) - 1.0 / (Ctx.Ag1 * Ctx.Ag1))) *
              Lg * kTh2;
    }
    Ctx.x1Prev = x1;
    Ctx.x2Prev = x2;
    Ctx.x1 = f1 / (closed1 ? Ctx.K1h : Ctx.K1);
    Ctx.x2 = f2 / (closed2 ? Ctx.K2h : Ctx.K2);
    // Refreshed each sample because the denominators depend on the stiffness values.
    CalculDenominateurs();
}

void CChaos::Calcul_Ag() noexcept
{
    // The exponential law is used below half the rest position and the linear law above it. Both
    // are floored so later divisions stay finite.
    const double ag1 =
        Ctx.x1 <= X01 / 2.0 ? kAgClosedScale * std::exp(kAgClosedExp * Ctx.x1) : kAg0 + 2.0 * Lg * Ctx.x1;
    const double ag2 =
        Ctx.x2 <= X02 / 2.0 ? kAgClosedScale * std::exp(kAgClosedExp * Ctx.x2) : kAg0 + 2.0 * Lg * Ctx.x2;
    Ctx.Ag1 = std::max(ag1, kAreaFloor);
    Ctx.Ag2 = std::max(ag2, kAreaFloor);
}

void CChaos::Traitement2Masses() noexcept
{
    float* out = BufferSortie.data();
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        // Shape and frequency come first, since the frequency can change dt. Then the chain runs
        // areas→resistances→flow→tube→positions→areas, one time step per output sample.
        TraitementEvolution();
        TraitementParametre(i);
        Calcul_RLR();
        Calcul_Ug();
        Calcul_Usuite();
        Calcul_x();
        Calcul_Ag();
        // The level follower tracks |output|. Above 0.05 the target gain is its inverse: a level
        // of 0.2 gives a target of 5, so the output approaches 0.5 × 0.2 × 5 = 0.5 in magnitude.
        GainNiveau -= static_cast<double>(CoeffSuiveur) * (GainNiveau - std::fabs(Ctx.sortie));
        GainCible = GainNiveau > kGainFloorLevel ? 1.0 / GainNiveau : 1.0;
        Gain -= static_cast<double>(CoeffGain) * (Gain - GainCible);
        double value = Ctx.sortie * Gain;
        if (COptimFunction::testNanRapide(value * kNanScale2Masses) != 0)
        {
            value = 0.0;
            ReInitAfterNan();
        }
        out[i] = static_cast<float>(kSortie2Masses * value);
        // The previous values are saved only after the whole sample, because Calcul_Ug and
        // Calcul_Usuite read them. The positions' previous values are saved in Calcul_x.
        Ctx.UgPrev = Ctx.Ug;
        Ctx.P1Prev = Ctx.P1;
        Ctx.P2Prev = Ctx.P2;
        Ctx.U1Prev = Ctx.U1;
        Ctx.U2Prev = Ctx.U2;
        Ctx.URPrev = Ctx.UR;
    }
}

void CChaos::TraitementLorenz() noexcept
{
    float* out = BufferSortie.data();
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        TraitementEvolution();
        TraitementParametre(i);
        // The shape moves rho from 23 to 32; shape 0.5 gives 27.5.
        const double rho = kRhoBase + kRhoSpan * static_cast<double>(FormeCourante);
        // The frequency scales the step, so higher pitches need more substeps.
        const double h = kPasLorenz * FacteurPas;
        const int32_t count = substeps(h);
        const double hs = h / static_cast<double>(count);
        const double xOld = X;
        for (int32_t s = 0; s < count; ++s)
        {
            // Classic fourth-order Runge–Kutta step on the Lorenz equations, one per substep.
            const double x = X, y = Y, z = Z;
            const double kx1 = hs * (kSigma * (y - x));
            const double ky1 = hs * (rho * x - x * z - y);
            const double kz1 = hs * (x * y - kBeta * z);
            const double x2 = x + kx1 / 2, y2 = y + ky1 / 2, z2 = z + kz1 / 2;
            const double kx2 = hs * (kSigma * (y2 - x2));
            const double ky2 = hs * (rho * x2 - x2 * z2 - y2);
            const double kz2 = hs * (x2 * y2 - kBeta * z2);
            const double x3 = x + kx2 / 2, y3 = y + ky2 / 2, z3 = z + kz2 / 2;
            const double kx3 = hs * (kSigma * (y3 - x3));
            const double ky3 = hs * (rho * x3 - x3 * z3 - y3);
            const double kz3 = hs * (x3 * y3 - kBeta * z3);
            const double x4 = x + kx3, y4 = y + ky3, z4 = z + kz3;
            const double kx4 = hs * (kSigma * (y4 - x4));
            const double ky4 = hs * (rho * x4 - x4 * z4 - y4);
            const double kz4 = hs * (x4 * y4 - kBeta * z4);
            X = x + (kx1 + 2 * kx2 + 2 * kx3 + kx4) / 6;
            Y = y + (ky1 + 2 * ky2 + 2 * ky3 + ky4) / 6;
            Z = z + (kz1 + 2 * kz2 + 2 * kz3 + kz4) / 6;
        }
        out[i] = finishSystemSample(xOld);
    }
}

float CChaos::finishSystemSample(double xOld) noexcept
{
    // If X did not change over the whole sample, scaling it by 1.1 nudges it off its stuck value.
    if (X == xOld)
        X *= kEscape;
    FlushDenormalDouble(&X);
    FlushDenormalDouble(&Y);
    FlushDenormalDouble(&Z);
    if (COptimFunction::testNanRapide(X * kNanScaleSystems) != 0)
        ReInitAfterNan();
    // After a restart, X is back at its seed, so the sample is 0.125 × 0.1 = 0.0125 with no other
    // instance alive.
    return static_cast<float>(kSortieSystems * X);
}

void CChaos::TraitementRossler() noexcept
{
    float* out = BufferSortie.data();
    // This runs once per frame, before TraitementEvolution inside the loop, so it smooths toward
    // the shape left by the previous frame's last sample.
    FormeLissee += CoeffFormeRossler * (FormeCourante - FormeLissee);
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        TraitementEvolution();
        TraitementParametre(i);
        // The smoothed shape moves c from 4 to 44; shape 0.5 gives 24.
        const double c = kRosslerCBase + kRosslerCSpan * static_cast<double>(FormeLissee);
        const double h = kPasRossler * FacteurPas;
        const int32_t count = substeps(h);
        const double hs = h / static_cast<double>(count);
        const double xOld = X;
        // The first argument is unused; the lambdas keep one signature pattern for the three
        // derivatives.
        auto dx = [](double, double y, double z) { return -y - z; };
        auto dy = [](double x, double y) { return x + kRosslerA * y; };
        auto dz = [c](double x, double z) { return kRosslerB + x * z - c * z; };
        // Intended: a first-stage increment beyond ±100 is replaced by ±1, not held at ±100.
        auto clampStage = [](double k) { return k > kStageLimit ? 1.0 : (k < -kStageLimit ? -1.0 : k); };
        auto runaway = [](double v) { return COptimFunction::testNanRapide(v * kNanScaleSystems) != 0; };
        for (int32_t s = 0; s < count; ++s)
        {
            double x = X;
            const double y = Y, z = Z;
            const double kx1 = clampStage(hs * dx(x, y, z));
            const double ky1 = clampStage(hs * dy(x, y));
            const double kz1 = clampStage(hs * dz(x, z));
            const double kx2 = hs * dx(x + kx1 / 2, y + ky1 / 2, z + kz1 / 2);
            const double ky2 = hs * dy(x + kx1 / 2, y + ky1 / 2);
            const double kz2 = hs * dz(x + kx1 / 2, z + kz1 / 2);
            // A diverging start goes on from x = 0 for the rest of the substep.
            if (runaway(kx1) || runaway(ky1) || runaway(kz1) || runaway(kx2) || runaway(ky2) || runaway(kz2))
                x = 0.0;
            const double kx3 = hs * dx(x + kx2 / 2, y + ky2 / 2, z + kz2 / 2);
            const double ky3 = hs * dy(x + kx2 / 2, y + ky2 / 2);
            const double kz3 = hs * dz(x + kx2 / 2, z + kz2 / 2);
            const double kx4 = hs * dx(x + kx3, y + ky3, z + kz3);
            const double ky4 = hs * dy(x + kx3, y + ky3);
            const double kz4 = hs * dz(x + kx3, z + kz3);
            X = x + (kx1 + 2 * kx2 + 2 * kx3 + kx4) / 6;
            Y = y + (ky1 + 2 * ky2 + 2 * ky3 + ky4) / 6;
            Z = z + (kz1 + 2 * kz2 + 2 * kz3 + kz4) / 6;
        }
        out[i] = finishSystemSample(xOld);
    }
}

} // namespace velto
