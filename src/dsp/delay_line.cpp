// CGestionFifo — mirrored-ring delay line with five interpolating reads and four BBD imitations.
#include "dsp/delay_line.h"

#include "dsp/shared_state.h"

#include <algorithm>
#include <cassert>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>

namespace velto
{
namespace
{

constexpr float kCapacitySamplesPerMs = 96.0f; // the ring is sized for 96 kHz whatever the rate
constexpr double kMsPerSecond = 1000.0;
constexpr int32_t kMinCapacity = 2; // smaller rings cannot hold two neighbouring samples
constexpr int32_t kMaxCapacity = std::numeric_limits<int32_t>::max() / 4; // positions up to 4N stay in range
constexpr float kLogisticParameter = 0.999f;
constexpr double kLogisticStart = 0.2;
constexpr double kLogisticFloor = 0.000001; // the map's state is kept away from 0 and 1
constexpr double kLogisticCeiling = 0.999999;
constexpr int32_t kTwoPointMargin = 2; // linear, all-pass and truncating reads: N - 2

// One logistic sequence for every line of the process; it only seeds the BBD clock phases.
SharedRandomState sEtatLogistique{kLogisticStart};
std::atomic<float> sParametreLogistique{0.0f};

double nextLogistic() noexcept
{
    const double gain = static_cast<double>(4.0f * sParametreLogistique.load(std::memory_order_relaxed));
    return sEtatLogistique.advance(
        [gain](double v)
        {
            double next = gain * v * (1.0 - v);
            if (next == 0.0)
            {
                next = kLogisticFloor;
            }
            else if (next == 1.0)
            {
                next = kLogisticCeiling;
            }
            return next;
        });
}

} // namespace

int32_t CGestionFifo::Init(float sampleRate, float maxMs)
{
    decltype(ring_)().swap(ring_); // releases the block: an assignment of {} would keep it
    setRate(sampleRate);
    const float samples = kCapacitySamplesPerMs * maxMs;
    capacity_ =
        samples >= 0.0f && samples < static_cast<float>(kMaxCapacity) ? static_cast<int32_t>(samples) : 0;
    bufferLength_ = 2 * capacity_;
    AllocationFifo();
    upper_ = capacity_;
    newest_ = capacity_;
    lower_ = 0;
    allPassState_ = 0.0;
    sParametreLogistique.store(kLogisticParameter, std::memory_order_relaxed);
    bbdSize_ = kDefaultBbdSize;
    seedBbdClocks();
    typeInterp_ = kInterpSpline;
    return 0;
}

void CGestionFifo::Fin() noexcept
{
    decltype(ring_)().swap(ring_);
}

void CGestionFifo::AllocationFifo()
{
    if (!ring_.empty() || capacity_ < kMinCapacity)
    {
        return;
    }
    try
    {
        // Always a fresh block, zeroed by the allocator: memory the ring held before is never taken again
        // without its zeros.
        decltype(ring_) fresh;
        fresh.resize(static_cast<size_t>(bufferLength_));
        ring_.swap(fresh);
        fresh_ = 0;
    }
    catch (const std::bad_alloc&)
    {
        ring_ = {}; // a silent line rather than writes through a missing ring
    }
}

void CGestionFifo::LiberationFifo() noexcept
{
    Fin();
}

void CGestionFifo::ChgtFreq(float sampleRate) noexcept
{
    setRate(sampleRate);
    seedBbdClocks();
}

void CGestionFifo::ReInitFifo() noexcept
{
    fresh_ = 0;
    seedBbdClocks();
}

void CGestionFifo::setRate(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = 0.001f * sampleRate;
    samplePeriod_ = 1.0 / static_cast<double>(sampleRate);
}

void CGestionFifo::seedBbdClocks() noexcept
{
    for (BbdRead& read : bbd_)
    {
        read.phase = samplePeriod_ * nextLogistic();
        read.held = 0.0;
    }
}

void CGestionFifo::EntreeFifo(double sample) noexcept
{
    if (ring_.empty())
    {
        return;
    }
    ring_[static_cast<size_t>(upper_)] = sample;
    ring_[static_cast<size_t>(lower_)] = sample;
    newest_ = upper_;
    if (fresh_ < capacity_)
    {
        ++fresh_;
    }
    ++upper_;
    ++lower_;
    if (upper_ == bufferLength_)
    {
        upper_ = capacity_;
        lower_ = 0;
    }
}

double CGestionFifo::SortieFifo(float delayMs) noexcept
{
    switch (typeInterp_)
    {
    case kInterpPasseTout:
        return SortieFifoPasseTout(delayMs);
    case kInterpSpline:
        return SortieFifoSpline(delayMs);
    case kInterpSplineInverse:
        return SortieFifoSplineInverse(delayMs);
    case kInterpTronc:
        return SortieFifoTronc(delayMs);
    default:
        return SortieFifoLineaire(delayMs);
    }
}

void CGestionFifo::readSplineBlock(const SplineTap& t, int32_t count, double* out) const noexcept
{
    assert(t.back >= 0 && t.back + count + 2 < capacity_);
    // The newest position as it stood after the oldest of the samples; it climbs through the upper half
    // and starts again at its bottom. Within the reach above, no read needs the position clamp.
    int32_t newest = newest_ - (count - 1);
    if (newest < capacity_)
    {
        newest += capacity_;
    }
    // The oldest sample a read of the block needs is back + count + 1 behind the newest now; a sample
    // written before the last clear reads as 0 in every read that needs it.
    const bool fresh = t.back + count + 1 < fresh_;
    const auto kept = [this](int32_t age, double v) { return age < fresh_ ? v : 0.0; };
    for (int32_t k = 0; k < count;)
    {
        const int32_t run = std::min(count - k, bufferLength_ - newest);
        const double* r = ring_.data() + (newest - t.back);
        if (fresh)
        {
            for (int32_t i = 0; i < run; ++i)
            {
                out[k + i] = t.w0 * r[i] + t.w1 * r[i - 1] + t.w2 * r[i - 2];
            }
        }
        else
        {
            for (int32_t i = 0; i < run; ++i)
            {
                const int32_t age = count - 1 - (k + i) + t.back; // of r[i], counted from the newest now
                out[k + i] =
                    t.w0 * kept(age, r[i]) + t.w1 * kept(age + 1, r[i - 1]) + t.w2 * kept(age + 2, r[i - 2]);
            }
        }
        k += run;
        newest = capacity_;
    }
}

double CGestionFifo::SortieFifoLineaire(float delayMs) const noexcept
{
    if (ring_.empty())
    {
        return 0.0;
    }
    const Tap t =
        split(static_cast<double>(delayMs * samplesPerMs_), capacity_ - kTwoPointMargin, bufferLength_);
    const int32_t p0 = std::clamp(newest_ - t.i, 1, bufferLength_ - 1);
    if (freshFrom(p0, 2))
    {
        return at(p0) * (1.0 - t.f) + at(p0 - 1) * t.f;
    }
    return sample(p0) * (1.0 - t.f) + sample(p0 - 1) * t.f;
}

double CGestionFifo::SortieFifoPasseTout(float delayMs) noexcept
{
    if (ring_.empty())
    {
        return 0.0;
    }
    const Tap t =
        split(static_cast<double>(delayMs * samplesPerMs_), capacity_ - kTwoPointMargin, bufferLength_);
    const int32_t p0 = std::clamp(newest_ - t.i, 1, bufferLength_ - 1);
    // Intended: the simplified coefficient 1 - f, not (1 - f) / (1 + f).
    const bool fresh = freshFrom(p0, 2);
    const double older = fresh ? at(p0 - 1) : sample(p0 - 1);
    const double newer = fresh ? at(p0) : sample(p0);
    const double y = older + (1.0 - t.f) * (newer - allPassState_);
    allPassState_ = y;
    return y;
}

double CGestionFifo::SortieFifoSpline(float delayMs) const noexcept
{
    if (ring_.empty())
    {
        return 0.0;
    }
    // Intended: this read returns the delayed signal inverted; its users are written for that sign.
    return -splineAt(static_cast<double>(delayMs * samplesPerMs_));
}

double CGestionFifo::SortieFifoTronc(float delayMs) const noexcept
{
    if (ring_.empty())
    {
        return 0.0;
    }
    const Tap t =
        split(static_cast<double>(delayMs * samplesPerMs_), capacity_ - kTwoPointMargin, bufferLength_);
    return sample(std::clamp(newest_ - t.i, 0, bufferLength_ - 1));
}

double CGestionFifo::bbdRead(BbdRead& read, float delayMs) noexcept
{
    const double period = static_cast<double>(delayMs) / (static_cast<double>(bbdSize_) * kMsPerSecond);
    read.phase += samplePeriod_;
    if (read.phase >= period)
    {
        read.phase -= period;
        read.held = ring_.empty() ? 0.0 : -splineAt(static_cast<double>(delayMs * samplesPerMs_));
    }
    return read.held;
}

double CGestionFifo::SortieFifoBBD1(float delayMs) noexcept
{
    return bbdRead(bbd_[0], delayMs);
}
double CGestionFifo::SortieFifoBBD2(float delayMs) noexcept
{
    return bbdRead(bbd_[1], delayMs);
}
double CGestionFifo::SortieFifoBBD3(float delayMs) noexcept
{
    return bbdRead(bbd_[2], delayMs);
}
double CGestionFifo::SortieFifoBBD4(float delayMs) noexcept
{
    return bbdRead(bbd_[3], delayMs);
}

} // namespace velto
