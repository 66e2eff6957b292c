// RenderPace — how far the host's processing runs ahead of the wall clock, told by the plug-in's own steady
// clock. A host that renders faster than real time (an export, a bounce) runs ever further ahead of it; one
// that plays in real time runs at most its device buffer ahead. Only where the processing runs ahead beyond
// any device buffer can the audio thread wait without a real-time deadline being missed.
#pragma once

#include <chrono>
#include <cstdint>

namespace velto
{

class RenderPace
{
public:
    using Clock = std::chrono::steady_clock;

    // No real-time device buffers this much audio ahead of the clock (8192 frames at 44.1 kHz are 0.19 s).
    static constexpr double kRealtimeLeadSeconds = 0.25;
    // The lead forgets with this time constant, in seconds of audio: a device clock a little faster than the
    // wall clock never adds up to a lead, while a render at 1.15 times real time or faster stays beyond
    // kRealtimeLeadSeconds ahead.
    static constexpr double kMemorySeconds = 2.0;
    // Audio processed since a start before the pace counts as known.
    static constexpr double kKnownAfterSeconds = 0.5;

    /// A new start (construction, a resume): nothing is known of the pace. [audio]
    void restart() noexcept { *this = RenderPace{}; }
    /// A block of frames at rate starts at now. [audio]
    void blockStarts(Clock::time_point now, int32_t frames, float rate) noexcept;

    /// Seconds of audio that the processing runs ahead of the clock. [audio]
    double lead() const noexcept { return lead_; }
    /// Enough audio has been processed since the start to tell real time from faster. [audio]
    bool known() const noexcept { return processed_ >= kKnownAfterSeconds; }
    /// Not known yet, and nothing says real time either: no block has been timed since the start, or the
    /// processing has run ahead of the clock by half the audio since then or more. A host that plays in
    /// real time keeps near the clock after its first block, whatever its device buffers. [audio]
    bool mayRunAhead() const noexcept { return processed_ <= 0.0 || lead_ >= 0.5 * processed_; }
    /// How long the audio thread may wait now without a real-time host missing a deadline: how far the
    /// processing runs ahead beyond any device buffer. [audio]
    double spareSeconds() const noexcept
    {
        return lead_ > kRealtimeLeadSeconds ? lead_ - kRealtimeLeadSeconds : 0.0;
    }

private:
    bool started_ = false;
    Clock::time_point lastStart_{};
    double lastSeconds_ = 0.0; // audio of the last block
    double lead_ = 0.0;
    double processed_ = 0.0; // audio since the start, counted up to kKnownAfterSeconds
};

} // namespace velto
