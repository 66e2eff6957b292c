// MidiEventQueue — the plug-in's queue of MIDI events waiting for the next processing call: 128 slots of
// note, velocity, sample offset, channel, pedal and the count of MIDI program changes received before the
// event, a count and a read index. Filled and emptied on the audio thread only.
#pragma once

#include <cstdint>

namespace velto
{

inline constexpr int32_t kMidiQueueSlots = 128;
inline constexpr int32_t kNoPedal = -1; // the event carries no pedal information

class MidiEventQueue
{
public:
    /// Count 0; every note, velocity, offset and channel 0, every pedal -1. [audio]
    void clear() noexcept;

    /// Writes an event at the count and counts it. [audio]
    /// Intended: a full queue keeps 127 events in place and every further event overwrites slot 127.
    void append(int32_t note, int32_t velocity, int32_t deltaFrames, int32_t channel, int32_t pedal,
                uint32_t programChanges = 0) noexcept;

    int32_t count = 0;     // events queued
    int32_t readIndex = 0; // next event to hand over
    int32_t note[kMidiQueueSlots] = {};
    int32_t velocity[kMidiQueueSlots] = {};
    int32_t deltaFrames[kMidiQueueSlots] = {};
    int32_t channel[kMidiQueueSlots] = {};
    int32_t pedal[kMidiQueueSlots] = {};
    uint32_t programChanges[kMidiQueueSlots] = {}; // the event follows these program changes
};

} // namespace velto
