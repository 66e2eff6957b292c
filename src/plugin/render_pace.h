// RenderPace — how the host's processing keeps to the wall clock, told by the plug-in's own steady clock. A
// host that plays in real time keeps to it: at most its device buffer ahead, and behind only while a device
// period is late. A host that renders faster than real time (an export, a bounce) runs ever further ahead of
// it; one that renders slower (an export of a heavy session, or on a busy machine) falls ever further behind.
// Neither of the last two has a deadline that a wait of the audio thread could miss.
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

    enum class Verdict
    {
        Unknown,  // too little audio since the start to tell
        RealTime, // keeps to the clock
        Ahead,    // faster than real time
        Behind,   // slower than real time
    };

    /// A new start (construction, a resume): nothing is known of the pace. [audio]
    void restart() noexcept { *this = RenderPace{}; }
    /// A block of frames at rate starts at now. [audio]
    void blockStarts(Clock::time_point now, int32_t frames, float rate) noexcept;

    /// Seconds of audio that the processing runs ahead of the clock. [audio]
    double lead() const noexcept { return lead_; }
    /// Seconds that the processing has fallen behind the clock. A single long gap (a host that stopped
    /// calling for a while) counts for one block at most. [audio]
    double lag() const noexcept { return lag_; }
    /// Enough audio has been processed since the start to tell real time from faster or slower. [audio]
    bool known() const noexcept { return processed_ >= kKnownAfterSeconds; }
    Verdict verdict() const noexcept
    {
        if (lead_ > kRealtimeLeadSeconds)
            return Verdict::Ahead;
        if (lag_ > kRealtimeLeadSeconds)
            return Verdict::Behind;
        return known() ? Verdict::RealTime : Verdict::Unknown;
    }

private:
    bool started_ = false;
    Clock::time_point lastStart_{};
    double lastSeconds_ = 0.0; // audio of the last block
    double lead_ = 0.0;
    double lag_ = 0.0;
    double processed_ = 0.0; // audio since the start, counted up to kKnownAfterSeconds
};

} // namespace velto
