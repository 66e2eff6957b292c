// CFrequencyShift — single-sideband frequency shifter.
#include "extra-modules/frequency_shifter.h"

#include "dsp/constants.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{
// All-pass coefficients of the two splitter chains: chain 1 lags chain 2 by 90 degrees within 1 degree from
// 0.00066 fs to 0.368 fs.
constexpr double sCoeffDephas[2][CFrequencyShift::kSectionsDephasage] = {
    {0.99817381160891, 0.98333711008047, 0.91392681893966, 0.61566869469273, -0.15356607944091},
    {-0.67135003610339, 0.28765342430573, 0.81266412430605, 0.96167174674846, 0.99320251668884}};

// 8th-order elliptic low-pass: flat to 0.365 fs, at least 96 dB down from 0.435 fs. b0..b8, then a1..a8.
constexpr double sCoefficientsEllipt[2 * CFrequencyShift::kOrdreEllipt + 1] = {
    0.12585454542618, 0.96438553867531, 3.27376253816944, 6.42909361229117, 7.98772505773017,
    6.42909361229206, 3.27376253817034, 0.96438553867572, 0.12585454542625, 3.73624766712143,
    6.95177686799015, 7.87430358996077, 5.90571152388477, 2.94899084252242, 0.96072046450491,
    0.18299484906156, 0.01657674088905};

// Sets both sampleCoeff_ and blockCoeff_ in ChgtFreq.
constexpr double kSmoothingSeconds = 0.01; // gains and frequency follow in 10 ms
// blockStart uses this to end a ramp, so the gains settle exactly on their targets and later
// blocks skip the per-sample stepping.
constexpr float kGainSnap = 0.01f;         // gains closer than this to their targets jump to them
constexpr int32_t kPortSlots = 5;
} // namespace

int32_t CFrequencyShift::Init(float sampleRate, const stTable* sineTable, int32_t blockLength)
{
    blockLength_ = std::max(blockLength, 1);
    ChgtFreq(sampleRate);
    pitchModulation_ = 0.0f;
    for (Gain& g : gains_)
        g = Gain{};
    // Without a table, the point count is 0 and the data pointer is null, and Replace checks both
    // before processing.
    tablePoints_ = sineTable != nullptr ? sineTable->nbrPoints : 0;
    tableLastIndex_ = sineTable != nullptr ? sineTable->indexMax : 0;
    tablePointsData_ = sineTable != nullptr ? sineTable->points : nullptr;
    // The cosine read starts a quarter period ahead of the sine read: with 1024 points it starts
    // at 256, 90 degrees apart; integer division gives 255 for 1022 points.
    cosPhase_ = static_cast<float>(tablePoints_ / 4);
    sinPhase_ = 0.0f;
    phaseIncrement_ = 0.0f;
    currentFrequency_ = 0.0f;
    targetFrequency_ = 0.0f;
    onOff_ = 0;
    running_ = 0;
    shiftFrequency_ = 100.0f;
    InitFiltre();
    // The silent buffer must exist before the record points at it and the port is cleared with it.
    silentBuffer_.assign(static_cast<size_t>(blockLength_), 0.0f);
    initEchange(silent_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    modulation_.clear(&silent_);
    return 0;
}

void CFrequencyShift::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    samplePeriod_ = 1.0f / sampleRate;
    const double tau = kSmoothingSeconds * static_cast<double>(sampleRate);
    // At 48000 Hz tau is 480 samples, so the per-sample step is 1 - exp(-1/480), about 0.00208,
    // and a 64-sample block steps about 0.125.
    sampleCoeff_ = static_cast<float>(1.0 - std::exp(-1.0 / tau));
    blockCoeff_ = static_cast<float>(1.0 - std::exp(-static_cast<double>(blockLength_) / tau));
}

void CFrequencyShift::Fin() noexcept
{
    silentBuffer_ = {};
    silent_.signal = nullptr;
}

void CFrequencyShift::InitFiltre() noexcept
{
    ellX_.fill(0.0);
    ellY_.fill(0.0);
    chain1X_.fill(0.0);
    chain1Y_.fill(0.0);
    chain2X_.fill(0.0);
    chain2Y_.fill(0.0);
}

void CFrequencyShift::SetGainUp(float left, float right) noexcept
{
    // Sets targets only; the current gains move toward them in blockStart and stepGains.
    gains_[kUpL].target = left;
    gains_[kUpR].target = right;
}

void CFrequencyShift::SetGainDown(float left, float right) noexcept
{
    gains_[kDownL].target = left;
    gains_[kDownR].target = right;
}

void CFrequencyShift::SetDryWet(float left, float right) noexcept
{
    gains_[kDryL].target = left;
    gains_[kDryR].target = right;
}

int32_t CFrequencyShift::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                          int32_t additif) noexcept
{
    return port == kPortModulation ? modulation_.connect(source, id, bipolaire, additif) : 0;
}

void CFrequencyShift::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/,
                                             float amount) noexcept
{
    if (port == kPortModulation)
        modulation_.setAmount(id, amount);
}

void CFrequencyShift::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortModulation)
        modulation_.disconnect(id);
}

void CFrequencyShift::Replace(const float* inL, const float* inR, float* outL, float* outR,
                              int32_t n) noexcept
{
    if (onOff_ == 0)
    {
        if (running_ != 0)
        {
            // On the first block after switching off, the sideband gains drop to 0 and the filter
            // histories are cleared, so the next start fades the sidebands in from silence with
            // fresh filters; the dry gains and the phases are left as they are.
            running_ = 0;
            for (int32_t g : {kUpL, kDownL, kUpR, kDownR})
                gains_[static_cast<size_t>(g)].current = 0.0f;
            InitFiltre();
        }
        return;
    }
    // Without a sine table or buffers there is nothing to shift.
    if (tablePointsData_ == nullptr || tablePoints_ <= 0 || inL == nullptr || outL == nullptr || n <= 0)
        return;
    running_ = 1;
    // Must run before blockStart, which reads pitchModulation_ to set the target frequency.
    TraitModulation();
    if (outR != nullptr)
        TraitementStereo(inL, inR != nullptr ? inR : inL, outL, outR, n);
    else
        TraitementMono(inL, outL, n);
}

void CFrequencyShift::TraitModulation() noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < modulation_.count; ++i)
    {
        const stEntree& e = modulation_.entries[static_cast<size_t>(i)];
        // Only the first sample of each source is read, so modulation changes once per block,
        // weighted by each connection's amount.
        sum += e.amount * e.source->signal[0];
    }
    pitchModulation_ = sum;
}

bool CFrequencyShift::blockStart(int32_t firstGain, int32_t gainCount) noexcept
{
    // The modulation multiplies the set frequency by kSemitoneBase raised to the modulation; a
    // modulation of 0 skips pow and keeps the set frequency exact.
    targetFrequency_ =
        pitchModulation_ != 0.0f
            ? shiftFrequency_ *
                  static_cast<float>(std::pow(kSemitoneBase, static_cast<double>(pitchModulation_)))
            : shiftFrequency_;
    // One-pole step per block toward the target.
    currentFrequency_ -= blockCoeff_ * (currentFrequency_ - targetFrequency_);
    // Measured in table points per sample: 100 Hz at 48000 Hz with 1024 points gives about 2.133.
    phaseIncrement_ = samplePeriod_ * static_cast<float>(tablePoints_) * currentFrequency_;
    bool ramp = false;
    for (int32_t g = firstGain; g < firstGain + gainCount; ++g)
    {
        const Gain& gain = gains_[static_cast<size_t>(g)];
        // Any used gain more than 0.01 from its target makes the whole group ramp; otherwise every
        // gain in the group snaps, and the loop skips per-sample steps.
        if (std::fabs(gain.current - gain.target) > kGainSnap)
            ramp = true;
    }
    if (!ramp)
    {
        for (int32_t g = firstGain; g < firstGain + gainCount; ++g)
            gains_[static_cast<size_t>(g)].current = gains_[static_cast<size_t>(g)].target;
    }
    return ramp;
}

void CFrequencyShift::stepGains(int32_t firstGain, int32_t gainCount) noexcept
{
    for (int32_t g = firstGain; g < firstGain + gainCount; ++g)
    {
        Gain& gain = gains_[static_cast<size_t>(g)];
        // One-pole step per sample, applied only in blocks that blockStart marked as ramping.
        gain.current += sampleCoeff_ * (gain.target - gain.current);
    }
}

double CFrequencyShift::Filtrage_Entree(double u) noexcept
{
    // The table holds the nine b coefficients followed by the eight a coefficients, so a starts
    // after b.
    const double* b = sCoefficientsEllipt;
    const double* a = sCoefficientsEllipt + kOrdreEllipt + 1;
    double y = b[0] * u;
    for (int32_t k = 0; k < kOrdreEllipt; ++k)
        y += b[k + 1] * ellX_[static_cast<size_t>(k)] - a[k] * ellY_[static_cast<size_t>(k)];
    // Flushed before it is stored, so denormals do not build up in the recursive history.
    FlushDenormalDouble(&y);
    for (int32_t k = kOrdreEllipt - 1; k > 0; --k)
    {
        ellX_[static_cast<size_t>(k)] = ellX_[static_cast<size_t>(k - 1)];
        ellY_[static_cast<size_t>(k)] = ellY_[static_cast<size_t>(k - 1)];
    }
    ellX_[0] = u;
    ellY_[0] = y;
    return y;
}

void CFrequencyShift::Dephasage(double v, double* q, double* p) noexcept
{
    // The same input runs through two chains of five first-order sections in series; each section
    // keeps its own input and output history.
    auto chain = [v](const double* coeffs, std::array<double, kSectionsDephasage>& xs,
                     std::array<double, kSectionsDephasage>& ys) noexcept
    {
        double x = v;
        for (size_t k = 0; k < kSectionsDephasage; ++k)
        {
            const double y = coeffs[k] * (x + ys[k]) - xs[k];
            xs[k] = x;
            ys[k] = y;
            x = y;
        }
        FlushDenormalDouble(&x);
        return x;
    };
    *q = chain(sCoeffDephas[0], chain1X_, chain1Y_);
    *p = chain(sCoeffDephas[1], chain2X_, chain2Y_);
}

float CFrequencyShift::readTable(float* phase) noexcept
{
    const auto size = static_cast<float>(tablePoints_);
    float ph = *phase + phaseIncrement_;
    // The phase wraps into one period: with 1024 points, 1025.5 becomes 1.5 and -0.5 becomes
    // 1023.5.
    if (ph >= size || ph < 0.0f)
        ph -= size * std::floor(ph / size);
    // Rounding can land exactly on the period, and a non-finite frequency on NaN: both restart the period,
    // so the interpolation below never reads past the guard point.
    if (!(ph >= 0.0f && ph < size))
        ph = 0.0f;
    *phase = ph;
    const auto i = static_cast<int32_t>(ph);
    const double f = static_cast<double>(ph - static_cast<float>(i));
    // Reads i + 1, which reaches at most the guard point after the last period point.
    return static_cast<float>(tablePointsData_[i] * (1.0 - f) + tablePointsData_[i + 1] * f);
}

float CFrequencyShift::MultiplicationCosinus(double x) noexcept
{
    // Intended: at exactly 0 Hz both phases hold; the cosine path passes its input and the sine path is
    // silent.
    if (currentFrequency_ == 0.0f)
        return static_cast<float>(x);
    return static_cast<float>(static_cast<double>(readTable(&cosPhase_)) * x);
}

float CFrequencyShift::MultiplicationSinus(double x) noexcept
{
    if (currentFrequency_ == 0.0f)
        return 0.0f;
    return static_cast<float>(static_cast<double>(readTable(&sinPhase_)) * x);
}

void CFrequencyShift::TraitementMono(const float* in, float* out, int32_t n) noexcept
{
    // Mono uses the first three gains, the left sideband gains and the left dry gain.
    const bool ramp = blockStart(kUpL, 3);
    for (int32_t i = 0; i < n; ++i)
    {
        if (ramp)
            stepGains(kUpL, 3);
        const double v = Filtrage_Entree(static_cast<double>(in[i]));
        double q = 0.0;
        double p = 0.0;
        Dephasage(v, &q, &p);
        const double c = MultiplicationCosinus(q);
        const double s = MultiplicationSinus(p);
        // The sum feeds the up gain and the difference feeds the down gain.
        const double upper = c + s;
        const double lower = c - s;
        // The dry term uses the unfiltered input.
        out[i] = static_cast<float>((gainOf(kUpL) * upper + gainOf(kDownL) * lower) +
                                    gainOf(kDryL) * static_cast<double>(in[i]));
    }
}

void CFrequencyShift::TraitementStereo(const float* inL, const float* inR, float* outL, float* outR,
                                       int32_t n) noexcept
{
    const bool ramp = blockStart(kUpL, kGainCount);
    for (int32_t i = 0; i < n; ++i)
    {
        if (ramp)
            stepGains(kUpL, kGainCount);
        // Both sides shift one mid signal; only the dry terms keep each side's own input.
        const double u = 0.5 * (static_cast<double>(inL[i]) + static_cast<double>(inR[i]));
        const double v = Filtrage_Entree(u);
        double q = 0.0;
        double p = 0.0;
        Dephasage(v, &q, &p);
        const double c = MultiplicationCosinus(q);
        const double s = MultiplicationSinus(p);
        const double upper = c + s;
        const double lower = c - s;
        const double l =
            gainOf(kUpL) * upper + gainOf(kDownL) * lower + gainOf(kDryL) * static_cast<double>(inL[i]);
        const double r =
            gainOf(kUpR) * upper + gainOf(kDownR) * lower + gainOf(kDryR) * static_cast<double>(inR[i]);
        outL[i] = static_cast<float>(l);
        outR[i] = static_cast<float>(r);
    }
}

} // namespace velto
