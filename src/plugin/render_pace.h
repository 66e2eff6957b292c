// RenderPace — whether the host's processing runs ahead of the wall clock, as only an export does, told by
// the plug-in's own steady clock.
//
// A host that plays in real time is held to its device's clock: it never stands further ahead of the clock
// than the device buffers, however its blocks come (periods split or doubled, late, dropped, refilled, a
// backlog rendered back to back after a stall). A host that renders faster than real time (an export, a
// bounce) runs ever further ahead of where it ever stood. Only that is taken for an export, and only while it
// runs ahead: a host whose blocks fall behind the clock may be a slow export, or a live host that a busy
// machine makes late, and the blocks after a stall may be an export going on or a live host catching up; in
// doubt a host is taken for one that plays live, whose deadline a wait of the audio thread could miss.
#pragma once

#include <chrono>
#include <cstdint>

namespace velto
{

class RenderPace
{
public:
    using Clock = std::chrono::steady_clock;

    // No real-time device buffers this much audio ahead of the clock (8192 frames at 44.1 kHz are 0.19 s):
    // a host that has gained more new ground on the clock than this renders faster than real time.
    static constexpr double kRealtimeLeadSeconds = 0.25;
    // The new ground forgets with this time constant, in seconds of audio, while the host keeps gaining: a
    // device clock a little faster than the wall clock never adds up to a device's buffer, while a render at
    // 1.15 times real time or faster gains more.
    static constexpr double kMemorySeconds = 2.0;
    // ... and with this one while it does not: a live host right after an export leaves the export's ground
    // behind within half a second of audio.
    static constexpr double kIdleMemorySeconds = 0.25;
    // A block gains ground when it starts further ahead of the clock than any block before it by more than
    // this share of the block before it: less is a device clock's drift or a thread's jitter.
    static constexpr double kGainShare = 0.01;

    /// A new start (construction, a resume): the host has gained no ground. [audio]
    void restart() noexcept { *this = RenderPace{}; }
    /// A block of frames at rate starts at now; the plug-in waited waitedInFull seconds in full in its calls
    /// since the block before (TimerWait::Full). An empty block tells nothing. [audio]
    void blockStarts(Clock::time_point now, int32_t frames, float rate, double waitedInFull = 0.0) noexcept;

    /// The host runs ahead of the clock: the block that started last gained ground (or came late by no more
    /// than the plug-in's own full wait, right after a block that gained), and the host has gained more than
    /// a device's buffer. [audio]
    bool ahead() const noexcept { return gaining_ && ground_ > kRealtimeLeadSeconds; }
    /// Seconds of audio the processing has gained on the clock beyond the furthest it stood before,
    /// forgetting. [audio]
    double ground() const noexcept { return ground_; }

private:
    bool started_ = false;
    Clock::time_point lastStart_{};
    double lastSeconds_ = 0.0; // audio of the last block
    double drift_ = 0.0;       // audio processed less the time on the clock since the start
    double furthest_ = 0.0;    // the most drift any block started at
    double ground_ = 0.0;
    bool gaining_ = false;   // the last block gained, or is excused (above)
    bool gainedOwn_ = false; // the last block started beyond the furthest
};

} // namespace velto
