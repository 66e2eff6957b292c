// CGestionFifo — the interpolating delay line under every time-based effect (stereo delay, chorus,
// stereo-field simulator) and the comb responses of the chip-modelled voice filter. It keeps the latest
// samples of one signal in double precision in a mirrored ring (every sample is stored twice, N apart, so a
// read never wraps) and reads them back at a delay in milliseconds with one of five interpolation rules, or
// through four bucket-brigade imitations whose output changes only on the ticks of a clock derived from the
// delay.
//
// Sign convention: the spline read (type 3, the default) returns the delayed signal inverted; the inverse
// spline read (type 4) returns it upright. The owners are written for those signs.
//
// Capacity: Init(rate, M) holds N = int(96 x M) samples whatever the rate (M ms at 96 kHz). Every read clamps
// its position inside the ring; a line without a ring (never initialised, released, or whose allocation
// failed) ignores writes and reads 0. A ring's pages stay untouched (no time, no resident memory) until
// samples are written into them.
//
// Clearing: a clear writes nothing. The line counts the samples written since (at most N), and a read of a
// sample older than those returns 0, exactly as if the ring had been zeroed: the writes after the clear
// overwrite the old samples one by one, and after N of them none is left. So a clear costs the same for a
// ring of 10 s as for one of 1 ms, which matters because owners clear on the audio thread (a restart, an
// effect switched off).
//
// Threads: one line is written and read by its owner only. The BBD clock seeds come from one logistic
// sequence shared by every line of the process (a SharedRandomState: each Init, ChgtFreq and ReInitFifo takes
// the next four values atomically).
#pragma once

#include "dsp/zero_page_allocator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto
{

// Interpolation types of SortieFifo.
inline constexpr int32_t kInterpLineaire = 1;      // linear (also any value other than 2 .. 5)
inline constexpr int32_t kInterpPasseTout = 2;     // simplified all-pass
inline constexpr int32_t kInterpSpline = 3;        // quadratic B-spline, sign-inverted
inline constexpr int32_t kInterpSplineInverse = 4; // quadratic B-spline, upright
inline constexpr int32_t kInterpTronc = 5;         // truncation

inline constexpr int32_t kDefaultBbdSize = 512; // BBD stages after Init

class CGestionFifo
{
    static constexpr int32_t kSplineMargin = 4; // the spline and BBD reads reach at most N - 4 samples back
    static constexpr int32_t kSplineLowestPosition = 3;

public:
    CGestionFifo() = default;

    /// Sizes the ring for maxMs at 96 kHz, zeroes it and resets the state; any earlier ring is released.
    /// Returns 0 (a failed allocation leaves a silent line).
    int32_t Init(float sampleRate, float maxMs);
    /// Releases the ring.
    void Fin() noexcept;
    /// Allocates and zeroes a ring of the last Init's capacity when none is held.
    void AllocationFifo();
    /// Same as Fin.
    void LiberationFifo() noexcept;
    /// New rate: the ms-to-samples scale and the BBD clocks change; the content stays.
    void ChgtFreq(float sampleRate) noexcept;
    /// Silences the whole ring and reseeds the BBD clocks; positions, type and BBD size stay. Constant time:
    /// the samples written before it read as 0 from now on (see Clearing above).
    void ReInitFifo() noexcept;

    void EntreeFifo(double sample) noexcept; ///< writes one sample

    /// Reads `delayMs` behind the last written sample with the line's interpolation type.
    double SortieFifo(float delayMs) noexcept;
    double SortieFifoLineaire(float delayMs) const noexcept;
    double SortieFifoPasseTout(float delayMs) noexcept;
    double SortieFifoSpline(float delayMs) const noexcept;
    /// Inline: the stereo-field simulator reads its lines this way once per path and sample.
    double SortieFifoSplineInverse(float delayMs) const noexcept
    {
        return ring_.empty() ? 0.0 : splineAt(static_cast<double>(delayMs * samplesPerMs_));
    }

    /// The place and weights of an upright spline read at a delay (ms): a reader whose delay holds still
    /// finds them once and reads with readSpline, which answers SortieFifoSplineInverse's very values as the
    /// line moves on. For a line with a ring only.
    struct SplineTap
    {
        int32_t back; // whole samples behind the newest
        double w0, w1, w2;
    };
    SplineTap splineTap(float delayMs) const noexcept
    {
        return splineWeights(
            split(static_cast<double>(delayMs * samplesPerMs_), capacity_ - kSplineMargin, bufferLength_));
    }
    double readSpline(const SplineTap& t) const noexcept
    {
        const int32_t p0 = std::clamp(newest_ - t.back, kSplineLowestPosition, bufferLength_ - 1);
        if (freshFrom(p0, 3))
        {
            return t.w0 * at(p0) + t.w1 * at(p0 - 1) + t.w2 * at(p0 - 2);
        }
        return t.w0 * sample(p0) + t.w1 * sample(p0 - 1) + t.w2 * sample(p0 - 2);
    }
    /// readSpline as it read right after each of the last `count` samples went in, oldest first, into out.
    /// The writes after a sample must not have reached what its read needs: back + count + 2 < capacity().
    void readSplineBlock(const SplineTap& t, int32_t count, double* out) const noexcept;
    double SortieFifoTronc(float delayMs) const noexcept;
    double SortieFifoBBD1(float delayMs) noexcept;
    double SortieFifoBBD2(float delayMs) noexcept;
    double SortieFifoBBD3(float delayMs) noexcept;
    double SortieFifoBBD4(float delayMs) noexcept;

    void SetTypeInterp(int32_t type) noexcept { typeInterp_ = type; }
    void SetTaileBBD(int32_t stages) noexcept { bbdSize_ = stages; }

    // State, for owners and tests.
    bool hasBuffer() const noexcept { return !ring_.empty(); }
    int32_t capacity() const noexcept { return capacity_; }
    int32_t bufferLength() const noexcept { return bufferLength_; }
    int32_t newestPosition() const noexcept { return newest_; }
    int32_t upperWritePosition() const noexcept { return upper_; }
    int32_t lowerWritePosition() const noexcept { return lower_; }
    int32_t interpolationType() const noexcept { return typeInterp_; }
    int32_t bbdSize() const noexcept { return bbdSize_; }
    float samplesPerMs() const noexcept { return samplesPerMs_; }
    /// Clock phase (seconds) of BBD read k (0 .. 3).
    double bbdClockPhase(int32_t k) const noexcept { return bbd_[static_cast<std::size_t>(k)].phase; }

private:
    struct BbdRead
    {
        double held = 0.0;  // output kept between clock ticks
        double phase = 0.0; // time since the last tick, seconds
    };

    void setRate(float sampleRate) noexcept;
    void seedBbdClocks() noexcept;
    struct Tap
    {
        int32_t i; // whole samples back from the newest
        double f;  // fraction of a sample
    };
    // Splits a delay in samples; delays at or beyond maxI + 1 samples (and NaN) read at maxI with no
    // fraction. Negative delays keep their sign (the caller's position clamp keeps them inside the ring).
    static Tap split(double d, int32_t maxI, int32_t bufferLength) noexcept
    {
        if (!(d < static_cast<double>(maxI) + 1.0))
        {
            return {maxI, 0.0};
        }
        d = std::max(d, -static_cast<double>(bufferLength));
        const int32_t i = static_cast<int32_t>(d);
        return {i, d - static_cast<double>(i)};
    }
    // The quadratic B-spline's weights of the newest-but-i, the one before and the one before that.
    static SplineTap splineWeights(Tap t) noexcept
    {
        const double f = t.f;
        return {t.i, 0.5 * (1.0 - f) * (1.0 - f), 0.5 + f - f * f, 0.5 * f * f};
    }
    double splineAt(double d) const noexcept
    {
        return readSpline(splineWeights(split(d, capacity_ - kSplineMargin, bufferLength_)));
    }
    double bbdRead(BbdRead& read, float delayMs) noexcept;
    double at(int32_t position) const noexcept { return ring_[static_cast<std::size_t>(position)]; }
    /// No sample in the ring was written before the last clear: every position reads as stored.
    bool everySampleFresh() const noexcept { return fresh_ == capacity_; }
    /// Samples between the newest and the one at position (0 .. N-1); the mirror halves agree.
    int32_t age(int32_t position) const noexcept
    {
        const int32_t a = newest_ - position;
        return a < 0 ? a + capacity_ : (a >= capacity_ ? a - capacity_ : a);
    }
    /// The sample at position, or 0 when it was written before the last clear.
    double sample(int32_t position) const noexcept { return age(position) < fresh_ ? at(position) : 0.0; }
    /// The samples at position and the count - 1 positions below it were all written since the last clear,
    /// so a read may take them as stored. (Each position below is one sample older, up to age N - 1.)
    bool freshFrom(int32_t position, int32_t count) const noexcept
    {
        return everySampleFresh() || age(position) + count <= fresh_;
    }

    std::vector<double, ZeroPageAllocator<double>> ring_; // 2N doubles, zero at allocation; empty when none
    int32_t fresh_ = 0;        // samples written since the last clear, at most N; older ones read as 0
    int32_t capacity_ = 0;     // N
    int32_t bufferLength_ = 0; // 2N
    int32_t newest_ = 0;       // last written, N .. 2N-1
    int32_t upper_ = 0;        // next write, N .. 2N-1
    int32_t lower_ = 0;        // upper - N
    float sampleRate_ = 0.0f;
    float samplesPerMs_ = 0.0f;
    double allPassState_ = 0.0;
    double samplePeriod_ = 0.0;
    int32_t typeInterp_ = kInterpSpline;
    std::array<BbdRead, 4> bbd_{};
    int32_t bbdSize_ = kDefaultBbdSize;
};

} // namespace velto
