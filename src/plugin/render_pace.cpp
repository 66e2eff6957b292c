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
    forget(std::max(0.0, 1.0 - audio / kMemorySeconds));
    if (pending_ > 0.0)
    {
        if (late < -gapFrom)
        {
            // Early after a gap: making up for it. A device that restarts after a drop buffers ahead at most
            // so much; a host that makes up for more than that, or for more than the gap, runs ahead.
            madeUp_ -= late;
            if (madeUp_ > std::min(pending_, kRealtimeLeadSeconds))
                settleGap();
            return onTheClock;
        }
        if (late > gapFrom)
        {
            // Late again: the host did not come back to the clock, and is as slow as the gap made it, less
            // what it made up for since.
            settleGap();
            pending_ = late;
            return false;
        }
        // Back on the clock: periods that a device dropped, a pause, a device thread that a busy machine woke
        // late and that starts again from there. Neither the gap nor what made up for it counts.
        pending_ = 0.0;
        madeUp_ = 0.0;
        count(late);
        return onTheClock;
    }
    if (late > gapFrom)
    {
        pending_ = late;
        return false;
    }
    count(late);
    return onTheClock;
}

void RenderPace::settleGap() noexcept
{
    count(pending_);
    count(-madeUp_);
    pending_ = 0.0;
    madeUp_ = 0.0;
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
