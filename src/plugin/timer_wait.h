// TimerWait — how long the audio thread may wait for the timer's work (a MIDI program change to load, the
// reprogramming after a fade-out, an engine that ran away to start again), by what the host says of its
// processing and what the plug-in's clock tells of its pace.
//
// Where no deadline can be missed (a host that says it renders offline, or one that says nothing and runs
// ahead of the clock, as only an export does) the audio thread waits until the work is done: every change
// then lands at its own place in the audio, whatever the timer's thread does in wall-clock time, and an
// export renders the same samples every time. Wherever a deadline may be near (a host that says it plays in
// real time, and in doubt one that says nothing) it waits at most a small share of the block: the live host
// wins.
#pragma once

#include <cstdint>

namespace velto
{

enum class TimerWait
{
    None,  // the host drives the timer itself, between its calls
    Share, // at most kRealtimeWaitShare of the block's audio
    Full,  // until the work is done (within kTimerOutageBound, against a timer that never comes)
};

// The share of a block's audio that the audio thread of a host that may play in real time waits at most.
inline constexpr double kRealtimeWaitShare = 0.25;
// How long the audio thread waits at most, in all, for work the timer owes while no tick of the timer ends:
// only a timer kept from ticking (a control call that never ends) takes that long, once for the whole
// outage however many changes fall due meanwhile.
inline constexpr double kTimerOutageBound = 10.0;

/// The wait of one block. processLevel is the host's answer to the process-level question; runsAhead what the
/// plug-in's clock tells of a host that says neither that it renders offline nor that it plays in real time
/// (RenderPace::ahead).
TimerWait timerWaitFor(bool timerDriven, int32_t processLevel, bool runsAhead) noexcept;

} // namespace velto
