#include "plugin/render_pace.h"

#include <algorithm>
#include <cmath>

namespace velto
{

void RenderPace::blockStarts(Clock::time_point now, int32_t frames, float rate) noexcept
{
    if (frames <= 0 || !(rate > 0.0f))
        return;
    if (started_)
    {
        const double audio = lastSeconds_;
        const double wall = std::max(0.0, std::chrono::duration<double>(now - lastStart_).count());
        const bool onTheClock = judge(wall - audio, audio);
        processed_ = std::min(processed_ + audio, kKnownAfterSeconds);
        const Verdict shown = lead_ > kRealtimeLeadSeconds  ? Verdict::Ahead
                              : lag_ > kRealtimeLeadSeconds ? Verdict::Behind
                                                            : shown_;
        if (shown != shown_)
        {
            shown_ = shown;
            steadyFrom();
        }
        keepSteady(onTheClock, audio);
    }
    started_ = true;
    lastStart_ = now;
    lastSeconds_ = static_cast<double>(frames) / static_cast<double>(rate);
}

bool RenderPace::judge(double late, double audio) noexcept
{
    const double gapFrom = kGapShare * audio;
    const bool onTheClock = std::fabs(late) <= std::max(gapFrom, kSteadyJitterSeconds);
    const bool gap = late > gapFrom;
    if (pending_ > 0.0)
    {
        // A gap followed by another is a slow host; one after which the host came back to the clock is
        // periods it dropped, or a pause, whatever their length. What the blocks right after it make up for
        // is part of it, as far as a device buffers ahead after a restart.
        if (gap)
            count(pending_);
        else
            credit_ = std::min(pending_, kRealtimeLeadSeconds);
        pending_ = 0.0;
    }
    const double kept = std::max(0.0, 1.0 - audio / kMemorySeconds);
    if (gap)
    {
        pending_ = late;
        credit_ = 0.0;
        forget(kept);
        return false;
    }
    if (late < 0.0)
    {
        const double madeUp = std::min(-late, credit_);
        credit_ -= madeUp;
        late += madeUp;
        // Wholly made up for: the block belongs with the gap, and neither is counted, nor forgets anything.
        if (madeUp > 0.0 && late == 0.0)
            return onTheClock;
    }
    else
    {
        credit_ = 0.0;
    }
    forget(kept);
    count(late);
    return onTheClock;
}

void RenderPace::forget(double kept) noexcept
{
    lead_ *= kept;
    lag_ *= kept;
}

void RenderPace::count(double late) noexcept
{
    // Ahead by what a block came early, behind by what it came late; never behind nor ahead of the clock by
    // less than nothing.
    if (late > 0.0)
    {
        lag_ += late;
        lead_ = std::max(0.0, lead_ - late);
    }
    else
    {
        lead_ -= late;
        lag_ = std::max(0.0, lag_ + late);
    }
    drift_ += late;
}

void RenderPace::steadyFrom() noexcept
{
    steadyLow_ = steadyHigh_ = drift_;
    steadyAudio_ = 0.0;
}

void RenderPace::keepSteady(bool onTheClock, double audio) noexcept
{
    steadyLow_ = std::min(steadyLow_, drift_);
    steadyHigh_ = std::max(steadyHigh_, drift_);
    if (!onTheClock || steadyHigh_ - steadyLow_ > kSteadyBandSeconds)
    {
        steadyFrom();
        return;
    }
    steadyAudio_ += audio;
    if (shown_ != Verdict::RealTime && steadyAudio_ >= kSteadySeconds)
    {
        // Back on the clock: what the lead and the lag measured was the export's.
        shown_ = Verdict::RealTime;
        lead_ = 0.0;
        lag_ = 0.0;
    }
}

} // namespace velto
