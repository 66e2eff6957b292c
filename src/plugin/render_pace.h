// RenderPace — how the host's processing keeps to the wall clock, told by the plug-in's own steady clock. A
// host that plays in real time keeps to it: at most its device buffer ahead, and behind only while a device
// period is late, or by the periods it dropped. A host that renders faster than real time (an export, a
// bounce) runs ever further ahead of it; one that renders slower (an export of a heavy session, or on a busy
// machine) falls ever further behind. Neither of the last two has a deadline that a wait of the audio thread
// could miss, and once a host has shown that it is one of them it stays one, however its pace comes and goes
// (a machine whose load comes and goes stops and speeds it), until its blocks keep to the clock for a while.
#pragma once

#include <chrono>
#include <cstdint>

namespace velto
{

class RenderPace
{
public:
    using Clock = std::chrono::steady_clock;

    // No real-time device buffers this much audio ahead of the clock (8192 frames at 44.1 kHz are 0.19 s),
    // nor lets a period come this late without dropping it.
    static constexpr double kRealtimeLeadSeconds = 0.25;
    // The lead and the lag forget with this time constant, in seconds of audio: a device clock a little
    // faster or slower than the wall clock never adds up to either, while a render at 1.15 times real time or
    // faster stays beyond kRealtimeLeadSeconds ahead, and one at 0.88 times or slower as far behind.
    static constexpr double kMemorySeconds = 2.0;
    // Audio processed since a start before the pace counts as known.
    static constexpr double kKnownAfterSeconds = 0.5;
    // A block that comes later than this share of the block before it beyond that block's audio is a gap: the
    // host dropped periods, stopped for a while, or is slow. The blocks after it tell which. When the host
    // comes back to the clock (after making up for a device's buffer at most) the gap is no sign of a slow
    // host; when it comes late again, or makes up for more, the gap and what made up for it count.
    static constexpr double kGapShare = 0.5;
    // A host that has shown itself faster or slower than real time is taken for real time again once its
    // blocks have kept to the clock for kSteadySeconds of audio: none of them a gap or early beyond the share
    // above or kSteadyJitterSeconds, whichever is more, and all of them together within kSteadyBandSeconds
    // of the clock. A host that renders at 1.11 times real time or faster, or 0.91 times or slower, never
    // does.
    static constexpr double kSteadySeconds = 1.0;
    static constexpr double kSteadyJitterSeconds = 0.01;
    static constexpr double kSteadyBandSeconds = 0.1;

    enum class Verdict
    {
        Unknown,  // too little audio since the start to tell
        RealTime, // keeps to the clock
        Ahead,    // faster than real time
        Behind,   // slower than real time
    };

    /// A new start (construction, a resume): nothing is known of the pace. [audio]
    void restart() noexcept { *this = RenderPace{}; }
    /// A block of frames at rate starts at now. An empty block tells nothing. [audio]
    void blockStarts(Clock::time_point now, int32_t frames, float rate) noexcept;

    /// Seconds of audio that the processing runs ahead of the clock, gaps and what made up for them aside.
    /// [audio]
    double lead() const noexcept { return lead_; }
    /// Seconds that the processing has fallen behind the clock, gaps after which the host came back to the
    /// clock aside. [audio]
    double lag() const noexcept { return lag_; }
    /// Enough audio has been processed since the start to tell real time from faster or slower. [audio]
    bool known() const noexcept { return processed_ >= kKnownAfterSeconds; }
    Verdict verdict() const noexcept
    {
        if (shown_ != Verdict::RealTime)
            return shown_;
        return known() ? Verdict::RealTime : Verdict::Unknown;
    }

private:
    bool judge(double late, double audio) noexcept; // true when the block kept to the clock
    void settleGap() noexcept;
    void forget(double kept) noexcept;
    void count(double late) noexcept;
    void steadyFrom() noexcept;
    void keepSteady(bool onTheClock, double audio) noexcept;

    bool started_ = false;
    Clock::time_point lastStart_{};
    double lastSeconds_ = 0.0; // audio of the last block
    double lead_ = 0.0;
    double lag_ = 0.0;
    double processed_ = 0.0; // audio since the start, counted up to kKnownAfterSeconds
    double pending_ = 0.0;   // the lateness of the last gap, until the blocks after it tell what it was
    double madeUp_ = 0.0;    // how early the blocks since that gap came
    Verdict shown_ = Verdict::RealTime; // Ahead or Behind once the host has shown itself such
    double drift_ = 0.0;                // lateness counted since the start, early blocks negative
    double steadyLow_ = 0.0;            // the least and the most drift since the steady stretch began
    double steadyHigh_ = 0.0;
    double steadyAudio_ = 0.0; // audio of the steady stretch
};

} // namespace velto
