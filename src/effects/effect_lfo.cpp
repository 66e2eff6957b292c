// CLfoSin — table sine, shifted outputs and the wandering triangle.
#include "effects/effect_lfo.h"
#include "dsp/constants.h"

#include <cmath>
#include <new>

namespace velto
{
namespace
{
constexpr float kInitialRate = 0.1f;                   // Hz after Init
constexpr double kRandomParameter = 0.999999999999999; // logistic map just below chaos' edge
constexpr double kRandomLow = 1e-16;                   // the map is kept off 0 ...
constexpr double kRandomHigh = 0.9999999999999999;     // ... and off 1
constexpr double kRandomSmoothingMs = 30.0;
constexpr float kSymmetry = 0.5f; // share of the triangle cycle spent rising
constexpr float kWander = 0.5f;   // the triangle rate wanders by up to half the set rate

} // namespace

int32_t CLfoSin::Init(float sampleRate, int32_t callLength, const double* table, int32_t tableSize,
                      float seed)
{
    callLength_ = callLength;
    setRate(sampleRate);
    if (table == nullptr)
    {
        const int32_t size = tableSize == 0 ? kDefaultTableSize : tableSize;
        try
        {
            ownTable_.assign(static_cast<size_t>(size) + 1, 0.0);
        }
        catch (const std::bad_alloc&)
        {
            Fin();
            return 1;
        }
        for (int32_t i = 0; i < size; ++i)
        {
            ownTable_[static_cast<size_t>(i)] = std::sin(static_cast<double>(i) * kTwoPi / size);
        }
        ownTable_[static_cast<size_t>(size)] = ownTable_[0];
        table_ = ownTable_.data();
        tableSize_ = size;
        ownsTable_ = 1;
    }
    else
    {
        ownTable_ = {};
        table_ = table;
        tableSize_ = tableSize;
        ownsTable_ = 0;
    }
    lastPoint_ = tableSize_ - 1;
    const auto quarter = static_cast<int32_t>(0.5f * static_cast<float>(tableSize_) / 2.0f);
    offsets_ = {quarter, quarter, quarter};

    rate_ = kInitialRate;
    phase_ = 0.0f;
    period_ = 1.0f / rate_;
    sineOut_ = 0.0f;

    symmetry_ = kSymmetry;
    rising_ = 0;
    triangleTimer_ = seed;
    triangleOut_ = 0.0;
    fallingSlope_ = 2.0 * static_cast<double>(rate_) / (1.0 - static_cast<double>(symmetry_));
    risingSlope_ = 2.0 * static_cast<double>(rate_) / static_cast<double>(symmetry_);
    fallingEnd_ = -1.0;
    risingEnd_ = -1.0;

    randomParameter_ = kRandomParameter;
    randomState_ = seed;
    smoothedRandom_ = seed;
    return 0;
}

void CLfoSin::Fin() noexcept
{
    ownTable_ = {};
    ownsTable_ = 0;
    table_ = nullptr;
}

void CLfoSin::setRate(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    samplePeriod_ = 1.0f / sampleRate;
    stepTime_ = static_cast<float>(callLength_) * samplePeriod_;
    randomSmoothing_ = 1.0 - std::exp(-1.0 / (kRandomSmoothingMs * static_cast<double>(samplesPerMs_)));
}

void CLfoSin::ChgtFreq(float sampleRate) noexcept
{
    setRate(sampleRate);
}

void CLfoSin::SetFrequence(float hz) noexcept
{
    // The negated test also takes a NaN to the lowest rate, so the phase never becomes NaN.
    rate_ = !(hz >= kMinRate) ? kMinRate : hz;
    period_ = 1.0f / rate_;
}

void CLfoSin::setOffset(int32_t k, float offset) noexcept
{
    offsets_[static_cast<size_t>(k)] = static_cast<int32_t>(offset * static_cast<float>(tableSize_) / 2.0f);
}

float CLfoSin::interpolate(float position) const noexcept
{
    const auto i = static_cast<int32_t>(position);
    const float f = position - static_cast<float>(i);
    return static_cast<float>(table_[i] * static_cast<double>(1.0f - f) +
                              table_[i + 1] * static_cast<double>(f));
}

float CLfoSin::GestionLfo() noexcept
{
    const auto size = static_cast<float>(tableSize_);
    phase_ += stepTime_ * size * rate_;
    if (phase_ > static_cast<float>(lastPoint_) + size)
    {
        // Only a rate far above the table's reach gets here; fold it in one step instead of looping.
        phase_ = std::fmod(phase_, size);
    }
    while (phase_ > static_cast<float>(lastPoint_))
    {
        phase_ -= size;
    }
    // Intended: a phase in (-1, 0) reads point 0 with a negative fraction, continuing the line through points
    // 0 and 1.
    sineOut_ = interpolate(phase_);
    return sineOut_;
}

float CLfoSin::shifted(int32_t k) const noexcept
{
    const auto size = static_cast<float>(tableSize_);
    float q = phase_ - static_cast<float>(offsets_[static_cast<size_t>(k)]);
    if (std::fabs(q) > 2.0f * size)
    {
        q = std::fmod(q, size);
    }
    while (q > static_cast<float>(lastPoint_))
    {
        q -= size;
    }
    while (q < 0.0f)
    {
        q += size;
    }
    // A q just below 0 plus the size can round to the size itself: that is point 0 again, and reading there
    // would take its right neighbour from past the guard point.
    if (q >= size)
    {
        q = 0.0f;
    }
    return interpolate(q);
}

float CLfoSin::GestionLfoTriangle() noexcept
{
    const auto step = static_cast<double>(stepTime_);
    triangleTimer_ -= fallingSlope_ * step;
    if (rising_ == 0)
    {
        triangleOut_ = triangleTimer_;
        if (triangleTimer_ < fallingEnd_)
        {
            rising_ = 1;
            triangleTimer_ += 2.0;
        }
    }
    else
    {
        triangleOut_ += risingSlope_ * step;
        if (triangleTimer_ < risingEnd_)
        {
            rising_ = 0;
            triangleTimer_ += 1.0 - risingEnd_;
        }
    }

    double v = 4.0 * randomParameter_ * randomState_ * (1.0 - randomState_);
    v = v < kRandomLow ? kRandomLow : (v > kRandomHigh ? kRandomHigh : v);
    randomState_ = v;
    smoothedRandom_ =
        static_cast<float>(static_cast<double>(smoothedRandom_) -
                           randomSmoothing_ * (static_cast<double>(smoothedRandom_) - (1.0 - 2.0 * v)));

    float wandering = rate_ * (1.0f + kWander * smoothedRandom_);
    if (wandering < kMinRate)
    {
        wandering = kMinRate;
    }
    const auto w = static_cast<double>(wandering);
    const auto sym = static_cast<double>(symmetry_);
    fallingSlope_ = 2.0 * w / (1.0 - sym);
    risingSlope_ = 2.0 * w / sym;
    fallingEnd_ = -1.0;
    risingEnd_ =
        static_cast<float>(1.0f - static_cast<float>(fallingSlope_) * (1.0f / wandering) * symmetry_);
    return static_cast<float>(triangleOut_);
}

} // namespace velto
