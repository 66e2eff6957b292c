// CRythmLfo — the block-rate rhythm generator.
#include "extra-modules/rhythm_lfo.h"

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

// Each constructor increments it and each destructor decrements it, so instanceCount reports the
// live instances.
InstanceCounter sCptInstance;
// Intended: every construction sets the parameter to 0.999 before advancing the sequence.
std::atomic<float> sParamAleat{0.999f};
// The class-wide logistic sequence starts at 0.2. Each constructor advances it through seedStep,
// so instances built one after another get different draws for SetReglage to scale by.
SharedRandomState sValeurAleat{0.2};

// A logistic-map parameter just under 4 keeps 4r·x·(1-x) inside (0, 1) for any x in (0, 1).
constexpr float kParamAleatConstruction = 0.999f;
constexpr double kSeedZero = 1e-6;    // a draw of exactly 0 becomes this
constexpr double kSeedOne = 0.999999; // a draw of exactly 1 becomes this

// The rate Init gives to both Frequence and FrequenceLibre.
constexpr float kDefaultRate = 0.1f;
// The floor SetFrequence puts on the free rate; SetReglage does not apply it.
constexpr float kMinFreeRate = 1e-5f;
// The range the rate is clamped to while the semitone input sum is nonzero.
constexpr double kMinModulatedRate = 1e-5;
constexpr double kMaxModulatedRate = 50.0;
// SetReglage's factor is 1 - draw x amount x 0.2. A draw of 0.5 with amount 1 gives 0.9.
constexpr float kVariationScale = 0.2f;
constexpr float kReglageRateScale = 0.5f;
constexpr float kPhaseSteps = 96.0f; // the phase moves in hundredths up to 0.96
constexpr float kPhaseDivisor = 100.0f;

// Where the pulses rise, as fractions of the period (15/16, 7/8, 5/6).
constexpr double kPulseFractions[3] = {15.0 / 16.0, 7.0 / 8.0, 5.0 / 6.0};
constexpr double kRampFraction = 8.0; // the ramp covers the last eighth
// The four strokes start at 124/128, 125/128, 126/128 and 127/128 of the period, one kBurstSpacing
// apart.
constexpr double kBurstStart = 31.0 / 32.0;
constexpr double kBurstSpacing = 1.0 / 128.0;
constexpr double kBurstDecayScale = 128.0;                     // each stroke decays over 1/128 of the period
constexpr float kBurstHeights[4] = {1.0f, 0.75f, 0.5f, 0.25f}; // also the decrements' relative sizes

// Output values by port - 4.
constexpr size_t k78 = 0;
constexpr size_t k1516 = 1;
constexpr size_t k56 = 2;
constexpr size_t kRampe = 3;
constexpr size_t kSalve = 4;

// One logistic-map step: 0.2 gives 4 x 0.999 x 0.2 x 0.8 = 0.63936. An exact 0 or 1 is replaced
// because both map to 0, and 0 maps to itself, which would pin every later draw at 0.
double seedStep(double value) noexcept
{
    double next = 4.0 * static_cast<double>(kParamAleatConstruction) * value * (1.0 - value);
    if (next == 0.0)
    {
        next = kSeedZero;
    }
    else if (next == 1.0)
    {
        next = kSeedOne;
    }
    return next;
}

} // namespace

// The draw is taken once here and kept for the instance's lifetime; Init does not redraw it.
CRythmLfo::CRythmLfo()
{
    sCptInstance.increment();
    sParamAleat.store(kParamAleatConstruction, std::memory_order_relaxed);
    ValeurAleatInstance = sValeurAleat.advance(seedStep);
    ValeurSortie.fill(0.0f);
    EntreeNiveau.clear(&SortieNeutre);
    EntreeFrequence.clear(&SortieNeutre);
}

CRythmLfo::~CRythmLfo()
{
    sCptInstance.decrement();
}

int64_t CRythmLfo::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CRythmLfo::Init(float sampleRate, int32_t blockLength)
{
    // A block length of 0 or less becomes 1, so the buffers are never empty and Compteur always
    // advances.
    TailleTrame = std::max<int32_t>(blockLength, 1);
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    // The level smoothing coefficient depends on the block length because Traitement applies it
    // once per block.
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kChaoxLevelSmoothingMs, TailleTrame);
    PositionPulse.fill(0.0);
    PositionSalve.fill(0.0);
    DecrementSalve.fill(0.0f);
    // Intended: the period stays 0 until a setter asks for a recompute, so until then every block wraps.
    Compteur = 0.0;
    Periode = 0.0;
    PasRampe = 0.0f;
    PasSalve = 0;
    FlagRampe = 0;
    ValeurSortie.fill(0.0f);
    FrequenceCourante = 0.0;
    PeriodeSecondes = 0.0;
    Phase = 0.0f;
    FlagRecalcul = 0;
    FlagSynchro = 0;
    Tempo = 120.0;
    FacteurSynchro = 1.0;
    FacteurVariation = 1.0f;
    Frequence = kDefaultRate;
    FrequenceLibre = kDefaultRate;
    Gate.reset();
    SommeNiveau = SommeFrequence = 0.0f;
    NiveauLisse = 1.0f;
    NbrUtilisateursSortie.fill(0);

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferNeutre.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    // The outputs are frame-rate unipolar records: Traitement fills each buffer with one value per
    // block.
    for (size_t i = 0; i < Sortie.size(); ++i)
    {
        BufferSortie[i].assign(frame, 0.0f);
        initEchange(Sortie[i], kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, BufferSortie[i].data());
    }
    EntreeNiveau.clear(&SortieNeutre);
    EntreeFrequence.clear(&SortieNeutre);
    // There are no holders after Init, so Traitement returns at once until
    // GetStructureEchangeSortie is called.
    users_.reset();
    return 0;
}

// This raises no FlagRecalcul. Periode, which wrap builds from FreqEch, follows the new rate only
// after a setter raises the flag and a wrap happens.
void CRythmLfo::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kChaoxLevelSmoothingMs, TailleTrame);
    Gate.recompute(FreqEchMs, TailleTrame);
}

// Releases the buffers and nulls the signal pointers, so Init must run again before Traitement
// writes to BufferSortie.
void CRythmLfo::Fin() noexcept
{
    BufferNeutre = {};
    SortieNeutre.signal = nullptr;
    for (size_t i = 0; i < Sortie.size(); ++i)
    {
        BufferSortie[i] = {};
        Sortie[i].signal = nullptr;
    }
}

// The period follows at the first wrap after Traitement has rebuilt the rate from the sync flag
// and tempo.
void CRythmLfo::SetFrequenceSynchro(int32_t syncFlag, float tempo) noexcept
{
    FlagSynchro = syncFlag;
    Tempo = static_cast<double>(tempo);
    FlagRecalcul = 1;
}

// For example, rate 2 with FacteurVariation 0.9 gives a free rate of 1.8. A later SetReglage
// factor only affects calls made after it.
void CRythmLfo::SetFrequence(float rate, double syncFactor) noexcept
{
    Frequence = rate;
    FrequenceLibre = std::max(rate * FacteurVariation, kMinFreeRate);
    FacteurSynchro = syncFactor;
    FlagRecalcul = 1;
}

// Rounds phase x 96 to an integer and divides by 100. For 0.5, 48.5 truncates to 48, giving 0.48;
// for 1, the result is 0.96.
void CRythmLfo::SetPhase(float phase) noexcept
{
    Phase = static_cast<float>(
                truncateClamped(static_cast<double>(phase * kPhaseSteps + 0.5f), INT32_MIN, INT32_MAX)) /
            kPhaseDivisor;
    FlagRecalcul = 1;
}

// For example, draw 0.5 and amount 1 give a factor of 0.9, and with Frequence 2 the free rate
// becomes 2 x 0.5 x 0.9 = 0.9.
void CRythmLfo::SetReglage(float amount) noexcept
{
    FacteurVariation =
        static_cast<float>(1.0 - ValeurAleatInstance * static_cast<double>(amount * kVariationScale));
    // Intended: half the rate SetFrequence gives, and no lower limit.
    FrequenceLibre = Frequence * kReglageRateScale * FacteurVariation;
    FlagRecalcul = 1;
}

void CRythmLfo::SetDelay(float delayMs, float fadeTimeMs) noexcept
{
    Gate.setDelay(delayMs, fadeTimeMs, FreqEchMs, TailleTrame);
}

void CRythmLfo::SetOutLevel(float level, float) noexcept
{
    Gate.outputLevel = level;
}

// Only the rate and level inputs are ports; the reset and gate triggers go through
// ConnectionTrigg.
CRythmLfo::Port* CRythmLfo::port(int32_t number) noexcept
{
    switch (number)
    {
    case kPortFrequence:
        return &EntreeFrequence;
    case kPortNiveau:
        return &EntreeNiveau;
    default:
        return nullptr;
    }
}

int32_t CRythmLfo::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                    int32_t additif) noexcept
{
    Port* p = port(number);
    // Answers -1 for any other port number.
    return p == nullptr ? -1 : p->connect(source, id, bipolaire, additif);
}

void CRythmLfo::AmountConnectionEntree(int32_t id, int32_t number, int32_t, float amount) noexcept
{
    if (Port* p = port(number))
    {
        p->setAmount(id, amount);
    }
}

// Raising FlagRecalcul matters when the rate input empties: with its sum back at 0, Traitement
// rebuilds the rate from the base instead of keeping the last modulated value.
void CRythmLfo::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
    {
        p->disconnect(id);
        FlagRecalcul = 1;
    }
}

// Any other number is ignored. The stored pointer is read every block, and for reset only its
// first sample is checked.
void CRythmLfo::ConnectionTrigg(int32_t number, stEchangeAudio* source) noexcept
{
    if (number == kTriggReset)
    {
        SourceReset = source;
    }
    else if (number == kTriggGate)
    {
        SourceGate = source;
    }
}

void CRythmLfo::DeconnectionTrigg(int32_t number) noexcept
{
    ConnectionTrigg(number, nullptr);
}

// Ports 4 to 8 map to indices 0 to 4. Each call adds one holder to that output and one to users_,
// which Traitement checks.
stEchangeAudio* CRythmLfo::GetStructureEchangeSortie(int32_t number) noexcept
{
    if (number < kSortie78 || number > kSortieSalve)
    {
        return nullptr;
    }
    const auto i = static_cast<size_t>(number - kSortie78);
    ++NbrUtilisateursSortie[i];
    users_.take();
    return &Sortie[i];
}

void CRythmLfo::LibereStructureEchangeSortie(int32_t number) noexcept
{
    if (number < kSortie78 || number > kSortieSalve)
    {
        return;
    }
    int32_t& users = NbrUtilisateursSortie[static_cast<size_t>(number - kSortie78)];
    // A release without a matching take leaves the count at 0 rather than going negative.
    users = std::max(users - 1, 0);
    users_.release();
}

// Every wrap also clears all five outputs and the burst and ramp state, so each period starts from
// zero.
void CRythmLfo::wrap() noexcept
{
    // The subtraction uses the period in force before a recompute.
    Compteur -= Periode;
    ValeurSortie.fill(0.0f);
    PasSalve = 0;
    FlagRampe = 0;
    if (FlagRecalcul == 0)
    {
        return;
    }
    FlagRecalcul = 0;
    // The period in samples. For example, 0.5 Hz at 48000 Hz gives 96000, with pulses at 90000
    // (15/16), 84000 (7/8) and 80000 (5/6), and strokes from 93000 every 750 samples.
    const double p = PeriodeSecondes * static_cast<double>(FreqEch);
    const double block = static_cast<double>(TailleTrame);
    for (size_t i = 0; i < PositionPulse.size(); ++i)
    {
        PositionPulse[i] = kPulseFractions[i] * p;
    }
    Periode = p;
    // With that period and a 64-sample block, the ramp step is 8 x 64 / 96000 ≈ 0.00533 per block.
    // Over the 12000 samples (187.5 blocks) from 7/8 to the end, the ramp reaches about 1.
    PasRampe = static_cast<float>(kRampFraction * block / p);
    // The per-block fall of a full-height stroke: 128 x 64 / 96000 ≈ 0.0853, so a height-1 stroke
    // falls by 1 in 750 samples, which is the stroke spacing. Lower strokes fall in proportion to
    // their height.
    const double decay = kBurstDecayScale * block / p;
    for (size_t i = 0; i < PositionSalve.size(); ++i)
    {
        PositionSalve[i] = kBurstStart * p + static_cast<double>(i) * kBurstSpacing * p;
        DecrementSalve[i] = static_cast<float>(decay * static_cast<double>(kBurstHeights[i]));
    }
}

void CRythmLfo::Traitement() noexcept
{
    // With no holder, the buffers are zeroed once and later blocks return early.
    if (users_.inUse == 0)
    {
        if (users_.everUsed != 0)
        {
            users_.everUsed = 0;
            for (std::vector<float>& buffer : BufferSortie)
            {
                std::fill(buffer.begin(), buffer.end(), 0.0f);
            }
        }
        return;
    }

    if (SourceReset != nullptr && SourceReset->signal[0] > kGateOnLevel)
    {
        // With Phase 0.48 and Periode 96000, the counter jumps to 46080, so the pulses come that
        // much sooner.
        Compteur = Periode * static_cast<double>(Phase);
        PasSalve = 0;
        FlagRampe = 0;
        ValeurSortie.fill(0.0f);
    }

    SommeNiveau = chaoxLevelSum(EntreeNiveau.entries.data(), EntreeNiveau.count);
    SommeFrequence = chaoxPlainSum(EntreeFrequence.entries.data(), EntreeFrequence.count);
    NiveauLisse = chaoxSmoothLevel(NiveauLisse, SommeNiveau, EntreeNiveau.count, CoeffNiveau);

    // The base rate depends on the sync flag, tempo, sync factor and free rate. It is computed
    // every block but replaces FrequenceCourante only when modulated or flagged.
    const double base =
        chaoxBaseRate(FlagSynchro, Tempo, FacteurSynchro, static_cast<double>(FrequenceLibre));
    // A nonzero rate sum scales the base by kChaoxSemitoneRatio per semitone and raises
    // FlagRecalcul again every block, so each wrap rebuilds the period from the latest value.
    if (SommeFrequence != 0.0f)
    {
        FrequenceCourante =
            std::clamp(base * std::pow(kChaoxSemitoneRatio, static_cast<double>(SommeFrequence)),
                       kMinModulatedRate, kMaxModulatedRate);
        PeriodeSecondes = 1.0 / FrequenceCourante;
        FlagRecalcul = 1;
    }
    else if (FlagRecalcul != 0)
    {
        FrequenceCourante = base;
        PeriodeSecondes = 1.0 / FrequenceCourante;
    }

    // Time moves a whole block at a time, so every pulse, stroke and wrap lands on a block
    // boundary.
    Compteur += static_cast<double>(TailleTrame);
    if (Compteur >= Periode)
    {
        wrap();
    }

    // Pulses.
    if (Compteur >= PositionPulse[0])
    {
        ValeurSortie[k1516] = 1.0f;
    }
    if (Compteur >= PositionPulse[1])
    {
        ValeurSortie[k78] = 1.0f;
        FlagRampe = 1;
    }
    if (Compteur >= PositionPulse[2])
    {
        ValeurSortie[k56] = 1.0f;
    }

    // Burst: several strokes may start in one block.
    for (int32_t k = 0; k < kNbrCoups; ++k)
    {
        // The test PasSalve == k keeps the strokes in order. When several strokes start in one
        // block, the value is the height of the last one.
        if (PasSalve == k && Compteur >= PositionSalve[static_cast<size_t>(k)])
        {
            PasSalve = k + 1;
            ValeurSortie[kSalve] = kBurstHeights[k];
        }
    }

    if (FlagRampe != 0)
    {
        // The ramp climbs by PasRampe each block from the 7/8 block on.
        ValeurSortie[kRampe] += PasRampe;
    }
    if (PasSalve > 0)
    {
        // Intended: not limited at 0; the next stroke or the wrap sets it again.
        ValeurSortie[kSalve] -= DecrementSalve[static_cast<size_t>(PasSalve - 1)];
    }

    // The pulses stay 0 or 1 so that they pass the trigger threshold of any consumer; the level input, the
    // output level and the gated fade scale the ramp and the burst.
    const float scale = Gate.gain * NiveauLisse;
    for (size_t i = 0; i < Sortie.size(); ++i)
    {
        // Outputs with no holder are not written and keep their last values.
        if (NbrUtilisateursSortie[i] <= 0)
        {
            continue;
        }
        const float value = (i == kRampe || i == kSalve) ? ValeurSortie[i] * scale : ValeurSortie[i];
        std::fill(BufferSortie[i].begin(), BufferSortie[i].end(), value);
    }

    Gate.update(SourceGate);
}

} // namespace velto
