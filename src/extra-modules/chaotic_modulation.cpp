// CChaox — the block-rate chaotic modulation source.
#include "extra-modules/chaotic_modulation.h"

#include "dsp/constants.h"
#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace velto
{

namespace
{

// Incremented by each constructor and decremented by each destructor; instanceCount reads it.
InstanceCounter sCptInstance;
// Intended: 0.9999 at load, but every construction sets it to 0.999 before advancing the sequence.
std::atomic<float> sParamAleat{0.9999f};
// Class-wide sequence that starts at 0.2 and is advanced six steps by each construction, so
// successive instances get different seeds.
SharedRandomState sValeurAleat{0.2};

constexpr int32_t kSeedSteps =
    6; // the sequence advances six times per construction; x, y, z take the first three
constexpr float kParamAleatConstruction = 0.999f;
constexpr double kSeedMin = 1e-6;
constexpr double kSeedMax = 0.999999;

constexpr float kDefaultRate = 100.0f;
constexpr float kRateValueScale = 10.0f; // Frequence stores ten times its argument
constexpr float kFreeRateScale = 0.5f;
constexpr float kMinFreeRate = 1e-5f;
constexpr float kMinStepRate = 1e-5f;
constexpr float kMaxStepRate = 1000.0f;
constexpr float kVariationScale = 0.2f;
constexpr float kDefaultSmoothingMs = 0.1f;
constexpr float kMinSmoothingMs = 0.001f;
constexpr double kInitialP = 0.999999999999999;
constexpr double kLorenzRateScale = 10.0; // the Lorenz system steps ten times faster

// Map parameter ranges by type: p = base + shape x span.
constexpr double kLogisticBase = 3.5;
constexpr double kLogisticSpan = 0.4999999999989999;
constexpr double kLogisticDivisor = 4.0;
constexpr double kLinearBase = 0.95;
constexpr double kLinearSpan = 0.14999999999900004;
constexpr double kHenonBase = 0.85;
constexpr double kHenonSpan = 0.3499999999990001;
constexpr double kLorenzBase = 20.0;
constexpr double kLorenzSpan = 30.0;

constexpr double kLogisticXMin = 1e-5;
constexpr double kLogisticXMax = 0.9999;
constexpr double kLogisticYMin = 1e-9;
constexpr double kLogisticYMax = 0.999999999;
constexpr double kLinearB = 0.5;
constexpr double kLinearLimit = 2.0;
constexpr double kLinearInner = 0.5;
constexpr double kLinearOffset = 1.5;
constexpr double kLinearScale = 3.0;
constexpr double kHenonB = 0.4;
constexpr double kHenonLimit = 1.7;
constexpr double kHenonOffset = 2.0;
constexpr double kHenonScale = 4.0;
constexpr double kLorenzSigma = 10.0;
constexpr double kLorenzBeta = 2.6666666666666665;
constexpr double kLorenzStep = 0.01;
constexpr double kLorenzXOffset = 15.0;
constexpr double kLorenzXScale = 30.0;
constexpr double kLorenzYOffset = 20.0;
constexpr double kLorenzYScale = 40.0;

double seedStep(double value) noexcept
{
    const double next = 4.0 * static_cast<double>(kParamAleatConstruction) * value * (1.0 - value);
    return std::clamp(next, kSeedMin, kSeedMax);
}

double unit(double x) noexcept
{
    return std::clamp(x, 0.0, 1.0);
}

// Lorenz derivatives with rho taken from P; sigma and beta are fixed.
struct Lorenz
{
    double rho;
    void derive(const double (&s)[3], double (&d)[3]) const noexcept
    {
        d[0] = dxdt(s);
        d[1] = dydt(s);
        d[2] = dzdt(s);
    }
    static double dxdt(const double (&s)[3]) noexcept { return kLorenzSigma * (s[1] - s[0]); }
    double dydt(const double (&s)[3]) const noexcept { return rho * s[0] - s[0] * s[2] - s[1]; }
    static double dzdt(const double (&s)[3]) noexcept { return s[0] * s[1] - kLorenzBeta * s[2]; }
};

} // namespace

// X, Y and Z take the first three of the six new sequence values, so each instance starts its map
// from a different point.
CChaox::CChaox()
{
    sCptInstance.increment();
    sParamAleat.store(kParamAleatConstruction, std::memory_order_relaxed);
    double seeds[3] = {0.0, 0.0, 0.0};
    sValeurAleat.advance(
        [&seeds](double value)
        {
            for (int32_t i = 0; i < kSeedSteps; ++i)
            {
                value = seedStep(value);
                if (i < 3)
                {
                    seeds[i] = value;
                }
            }
            return value;
        });
    X = seeds[0];
    Y = seeds[1];
    Z = seeds[2];
    // The ports point at the neutral exchange here; Init does the same again once that exchange
    // has a buffer.
    EntreeNiveau.clear(&SortieNeutre);
    EntreeFrequence.clear(&SortieNeutre);
    EntreeForme.clear(&SortieNeutre);
}

CChaox::~CChaox()
{
    sCptInstance.decrement();
}

int64_t CChaox::instanceCount() noexcept
{
    return sCptInstance.value();
}

double CChaox::valeurAleat() noexcept
{
    return sValeurAleat.value();
}

int32_t CChaox::Init(float sampleRate, int32_t blockLength)
{
    // A block length of at least 1 keeps the smoothing coefficients finite and the frame buffers
    // non-empty.
    TailleTrame = std::max<int32_t>(blockLength, 1);
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kChaoxLevelSmoothingMs, TailleTrame);
    TempsLissage = kDefaultSmoothingMs;
    CoeffLissage = smoothingCoefficient(FreqEchMs, TempsLissage, TailleTrame);
    ValeurFrequence = kDefaultRate;
    FrequenceLibre = kDefaultRate;
    FrequencePas = kDefaultRate;
    Tempo = 120.0f;
    FlagSynchro = 0;
    FacteurSynchro = 1.0;
    Accumulateur = 0.0;
    FacteurVariation = 1.0f;
    TypeChaox = kTypeLogistique;
    Forme = 0.5f;
    DerniereForme = 0.5f;
    U = V = W = 0.5;
    SortieLisse.fill(0.0f);
    NbrUtilisateursSortie.fill(0);
    // Intended: Init leaves the fade coefficient at 1 (an instant fade) until Delay or ChgtFreq computes it.
    Gate.reset();
    SommeNiveau = SommeFrequence = SommeForme = 0.0f;
    NiveauLisse = 1.0f;
    // Intended: p is not derived from the shape here; until Type or a shape change, the logistic pair runs
    // with 4p just under 4.
    P = kInitialP;

    // The neutral exchange is a zero signal at sample cadence fed to unused port slots; the three
    // outputs are block-rate bipolar buffers of one frame each.
    const auto frame = static_cast<size_t>(TailleTrame);
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    for (size_t i = 0; i < Sortie.size(); ++i)
    {
        BufferSortie[i].assign(frame, 0.0f);
        initEchange(Sortie[i], kTypeSortieSignal, kCadenceTrame, kFormatBipolar, BufferSortie[i].data());
    }
    EntreeNiveau.clear(&SortieNeutre);
    EntreeFrequence.clear(&SortieNeutre);
    EntreeForme.clear(&SortieNeutre);
    // With no output holder, Traitement returns at once until GetStructureEchangeSortie is called.
    users_.reset();
    return 0;
}

// Keeps the block length and recomputes only what depends on the sample rate; the smoothing time
// is floored at 0.001 ms here, while Type stores it unfloored.
void CChaox::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kChaoxLevelSmoothingMs, TailleTrame);
    Gate.recompute(FreqEchMs, TailleTrame);
    TempsLissage = std::max(TempsLissage, kMinSmoothingMs);
    CoeffLissage = smoothingCoefficient(FreqEchMs, TempsLissage, TailleTrame);
}

// Frees every buffer and clears the signal pointers, so Init must run again before the next
// Traitement.
void CChaox::Fin() noexcept
{
    BufferNeutre = {};
    SortieNeutre.signal = nullptr;
    for (size_t i = 0; i < Sortie.size(); ++i)
    {
        BufferSortie[i] = {};
        Sortie[i].signal = nullptr;
    }
}

void CChaox::FrequenceSynchro(int32_t syncFlag, float tempo) noexcept
{
    FlagSynchro = syncFlag;
    Tempo = tempo;
}

void CChaox::recomputeFreeRate() noexcept
{
    // Example: Frequence(10, f) stores 100, which gives a free rate of 50 Hz with a variation
    // factor of 1; the floor keeps the rate positive.
    FrequenceLibre = std::max(ValeurFrequence * kFreeRateScale * FacteurVariation, kMinFreeRate);
}

void CChaox::Frequence(float rate, double syncFactor) noexcept
{
    ValeurFrequence = kRateValueScale * rate;
    recomputeFreeRate();
    FacteurSynchro = syncFactor;
}

void CChaox::SetReglage(float amount) noexcept
{
    // The factor uses the sequence value at call time: with the value 0.5 and amount 1, it is 1 -
    // 0.5 x 0.2 = 0.9.
    FacteurVariation =
        static_cast<float>(1.0 - sValeurAleat.value() * static_cast<double>(amount * kVariationScale));
    recomputeFreeRate();
}

void CChaox::Delay(float delayMs, float fadeTimeMs) noexcept
{
    Gate.setDelay(delayMs, fadeTimeMs, FreqEchMs, TailleTrame);
}

void CChaox::Type(int32_t type, float shape, float smoothingMs) noexcept
{
    // Only the smoothing time, the clamped type and the base shape change; P is recomputed at once
    // for the new type.
    TempsLissage = smoothingMs;
    CoeffLissage = smoothingCoefficient(FreqEchMs, TempsLissage, TailleTrame);
    TypeChaox = std::clamp(type, kTypeLogistique, kTypeLorenz);
    Forme = shape;
    ReglageChaox(shape);
}

// TypeChaox must already hold the wanted type. Example: shape 0.5 gives P about 0.9375 for the
// logistic pair (4P about 3.75), 1.025 for the linear map, 1.025 for Hénon and rho 35 for Lorenz.
void CChaox::ReglageChaox(float shape) noexcept
{
    const double s = static_cast<double>(shape);
    switch (TypeChaox)
    {
    case kTypeLogistique:
        P = (kLogisticBase + s * kLogisticSpan) / kLogisticDivisor;
        break;
    case kTypeLineaire:
        P = kLinearBase + s * kLinearSpan;
        break;
    case kTypeHenon:
        P = kHenonBase + s * kHenonSpan;
        break;
    default:
        P = kLorenzBase + s * kLorenzSpan;
        break;
    }
}

void CChaox::GetChaox(float* u, float* v) const noexcept
{
    *u = static_cast<float>(U);
    *v = static_cast<float>(V);
}

// Only numbers 0..2 name an input port; any other number yields null, so connecting returns -1 and
// amount or disconnect calls do nothing.
CChaox::Port* CChaox::port(int32_t number) noexcept
{
    switch (number)
    {
    case kPortFrequence:
        return &EntreeFrequence;
    case kPortNiveau:
        return &EntreeNiveau;
    case kPortForme:
        return &EntreeForme;
    default:
        return nullptr;
    }
}

int32_t CChaox::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                 int32_t additif) noexcept
{
    Port* p = port(number);
    return p == nullptr ? -1 : p->connect(source, id, bipolaire, additif);
}

void CChaox::AmountConnectionEntree(int32_t id, int32_t number, int32_t, float amount) noexcept
{
    if (Port* p = port(number))
    {
        p->setAmount(id, amount);
    }
}

void CChaox::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
    {
        p->disconnect(id);
    }
}

void CChaox::ConnectionTrigg(int32_t number, stEchangeAudio* source) noexcept
{
    // Only the reset (3) and gate (4) numbers are stored; any other number is ignored, and
    // DeconnectionTrigg stores null through this path.
    if (number == kTriggReset)
    {
        SourceReset = source;
    }
    else if (number == kTriggGate)
    {
        SourceGate = source;
    }
}

void CChaox::DeconnectionTrigg(int32_t number) noexcept
{
    ConnectionTrigg(number, nullptr);
}

stEchangeAudio* CChaox::GetStructureEchangeSortie(int32_t number) noexcept
{
    // Output numbers 5..7 map to indices 0..2 for u, v and w.
    if (number < kSortieU || number > kSortieW)
    {
        return nullptr;
    }
    const auto i = static_cast<size_t>(number - kSortieU);
    // Each call counts one holder on that output and one on users_; Traitement refreshes only
    // outputs whose count is positive.
    ++NbrUtilisateursSortie[i];
    users_.take();
    return &Sortie[i];
}

void CChaox::LibereStructureEchangeSortie(int32_t number) noexcept
{
    if (number < kSortieU || number > kSortieW)
    {
        return;
    }
    int32_t& users = NbrUtilisateursSortie[static_cast<size_t>(number - kSortieU)];
    // The per-output count stops at 0, so an extra release cannot make it negative.
    users = std::max(users - 1, 0);
    users_.release();
}

// Advances the selected system by one iteration and maps its first two coordinates onto 0..1 as U
// and V.
void CChaox::step() noexcept
{
    switch (TypeChaox)
    {
    case kTypeLogistique:
        // Two independent logistic maps share P; the clamps keep each away from the fixed point at
        // 0, and the results already lie in 0..1.
        X = std::clamp(4.0 * P * X * (1.0 - X), kLogisticXMin, kLogisticXMax);
        Y = std::clamp(4.0 * P * Y * (1.0 - Y), kLogisticYMin, kLogisticYMax);
        U = X;
        V = Y;
        break;
    case kTypeLineaire:
    {
        // Stores the fixed coefficient and P in CoeffA and CoeffB. The state is held to ±2 before
        // use, and the rule differs inside and outside |x| < 0.5, with a sign-dependent offset
        // outside.
        CoeffA = kLinearB;
        CoeffB = P;
        const double b = CoeffA;
        const double p = CoeffB;
        const double x = std::clamp(X, -kLinearLimit, kLinearLimit);
        const double y = std::clamp(Y, -kLinearLimit, kLinearLimit);
        if (std::fabs(x) < kLinearInner)
        {
            X = (2.0 - b) * x - p * y;
            Y = -p * x + b * y;
        }
        else
        {
            const double s = x < 0.0 ? -1.0 : 1.0;
            X = b * x - p * y + (1.0 - b) * s;
            Y = p * x + b * y - p * s;
        }
        FlushDenormalDouble(&X);
        FlushDenormalDouble(&Y);
        // (1.5 + X) / 3 maps -1.5..1.5 onto 0..1; values beyond are held at the ends.
        U = unit((kLinearOffset + X) / kLinearScale);
        V = unit((kLinearOffset + Y) / kLinearScale);
        break;
    }
    case kTypeHenon:
    {
        CoeffA = P;
        CoeffB = kHenonB;
        const double x = std::clamp(X, -kHenonLimit, kHenonLimit);
        const double y = std::clamp(Y, -kHenonLimit, kHenonLimit);
        // Hénon iteration with a = P and b = 0.4 on a state held to ±1.7; (2 + X) / 4 then maps
        // -2..2 onto 0..1.
        X = CoeffA - x * x + CoeffB * y;
        Y = x;
        FlushDenormalDouble(&X);
        FlushDenormalDouble(&Y);
        U = unit((kHenonOffset + X) / kHenonScale);
        V = unit((kHenonOffset + Y) / kHenonScale);
        break;
    }
    default:
    {
        // One fourth-order Runge-Kutta step of size 0.01; Z evolves but is not published, U covers
        // X in -15..15 and V covers Y in -20..20.
        const Lorenz system{P};
        const double h = kLorenzStep;
        const double s0[3] = {X, Y, Z};
        double k1[3], k2[3], k3[3], k4[3];
        system.derive(s0, k1);
        const double s1[3] = {X + 0.5 * h * k1[0], Y + 0.5 * h * k1[1], Z + 0.5 * h * k1[2]};
        system.derive(s1, k2);
        const double s2[3] = {X + 0.5 * h * k2[0], Y + 0.5 * h * k2[1], Z + 0.5 * h * k2[2]};
        system.derive(s2, k3);
        const double s3[3] = {X + h * k3[0], Y + h * k3[1], Z + h * k3[2]};
        system.derive(s3, k4);
        X += h / 6.0 * (k1[0] + 2.0 * k2[0] + 2.0 * k3[0] + k4[0]);
        Y += h / 6.0 * (k1[1] + 2.0 * k2[1] + 2.0 * k3[1] + k4[1]);
        Z += h / 6.0 * (k1[2] + 2.0 * k2[2] + 2.0 * k3[2] + k4[2]);
        FlushDenormalDouble(&X);
        FlushDenormalDouble(&Y);
        FlushDenormalDouble(&Z);
        U = unit((kLorenzXOffset + X) / kLorenzXScale);
        V = unit((kLorenzYOffset + Y) / kLorenzYScale);
        break;
    }
    }
}

void CChaox::Traitement() noexcept
{
    // After the last holder releases, the first idle block zeroes U, V and the output buffers
    // once; clearing everUsed stops it repeating. W keeps its value.
    if (users_.inUse == 0)
    {
        if (users_.everUsed != 0)
        {
            users_.everUsed = 0;
            U = V = 0.0;
            for (std::vector<float>& buffer : BufferSortie)
            {
                std::fill(buffer.begin(), buffer.end(), 0.0f);
            }
        }
        return;
    }

    // A reset pulse restarts the step timing from this block.
    if (SourceReset != nullptr && SourceReset->signal[0] > kGateOnLevel)
    {
        Accumulateur = 0.0;
    }

    // Input sums.
    SommeNiveau = chaoxLevelSum(EntreeNiveau.entries.data(), EntreeNiveau.count);
    SommeFrequence = chaoxPlainSum(EntreeFrequence.entries.data(), EntreeFrequence.count);
    SommeForme = chaoxPlainSum(EntreeForme.entries.data(), EntreeForme.count);
    // NiveauLisse stays 1 while the level port has no entries.
    NiveauLisse = chaoxSmoothLevel(NiveauLisse, SommeNiveau, EntreeNiveau.count, CoeffNiveau);

    // Step rate.
    const double base = chaoxBaseRate(FlagSynchro, static_cast<double>(Tempo), FacteurSynchro,
                                      static_cast<double>(FrequenceLibre));
    // The rate input counts in semitones: a sum of 12 multiplies the base rate by about 2. The
    // 1e-5..1000 clamp applies only when the rate is modulated.
    if (SommeFrequence != 0.0f)
    {
        const double rate = base * std::pow(kChaoxSemitoneRatio, static_cast<double>(SommeFrequence));
        FrequencePas = std::clamp(static_cast<float>(rate), kMinStepRate, kMaxStepRate);
    }
    else
    {
        FrequencePas = static_cast<float>(base);
    }

    // Shape.
    const float forme = SommeForme != 0.0f ? std::clamp(Forme * (1.0f + SommeForme), 0.0f, 1.0f) : Forme;
    // The shape input scales the base shape: Forme 0.5 with a sum of 0.4 gives 0.7. P is
    // recomputed only when the result changes.
    if (forme != DerniereForme)
    {
        ReglageChaox(forme);
    }
    DerniereForme = forme;

    // At most one step per block.
    const double stepRate = static_cast<double>(FrequencePas);
    // Period in samples; the Lorenz system steps ten times faster. At 48 kHz and 100 Hz the period
    // is 480 samples, so with 64-sample blocks a step falls about every 7.5 blocks, and a period
    // shorter than a block steps on every block.
    const double period =
        static_cast<double>(FreqEch) / (TypeChaox == kTypeLorenz ? kLorenzRateScale * stepRate : stepRate);
    Accumulateur += static_cast<double>(TailleTrame);
    if (Accumulateur > period)
    {
        Accumulateur -= period;
        step();
    }

    const double values[3] = {U, V, W};
    for (size_t i = 0; i < Sortie.size(); ++i)
    {
        if (NbrUtilisateursSortie[i] <= 0)
        {
            continue;
        }
        // The target is the gate gain times the coordinate times the smoothed level; it is
        // one-pole smoothed per block and written as a constant across the frame.
        const float target = Gate.gain * static_cast<float>(values[i]) * NiveauLisse;
        SortieLisse[i] += CoeffLissage * (target - SortieLisse[i]);
        std::fill(BufferSortie[i].begin(), BufferSortie[i].end(), SortieLisse[i]);
    }

    // The gate advances after the outputs are written, so a gain change first shows on the next
    // block.
    Gate.update(SourceGate);
}

} // namespace velto
