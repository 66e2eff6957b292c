// MidiEventQueue — the plug-in's queue of MIDI events waiting for the next processing call: 128 slots of
// note, velocity, sample offset, channel, pedal, and the bank of a program change with the changes it stands
// for, a count and a read index, what overflows them, and the keys the host's stream holds. Filled and
// emptied on the audio thread only.
#pragma once

#include "plugin/overflow_ends.h"
#include "plugin/struck_keys.h"

#include <cstdint>

namespace velto
{

inline constexpr int32_t kMidiQueueSlots = 128;
inline constexpr int32_t kNoPedal = -1; // the event carries no pedal information

class MidiEventQueue
{
public:
    // Beyond the queue's slots, room for what its overflow keeps: every note off and the pedal, per channel,
    // and a program change.
    static constexpr int32_t kSettledSlots = 2 * OverflowEnds::kChannels + 1;

    /// Count 0, no overflow, no key struck; every note, velocity, offset and channel 0, every pedal -1.
    /// [audio]
    void clear() noexcept;
    /// Drops every queued event and the overflow; the keys struck stay struck. [audio]
    void drop() noexcept
    {
        count = 0;
        readIndex = 0;
        overflow_ = OverflowEnds{};
        overflowDelta_ = 0;
        shedding_ = false;
    }

    /// Writes an event at the count and counts it; false when it is dropped. The first event of the block
    /// that finds the 128 slots taken has the queue give up its note-offs of keys that no channel holds
    /// (StruckKeys), which end nothing, keeping the order of the rest; from then on to the end of the block
    /// such note-offs are dropped as they come, so that a burst of them (a host's panic) leaves room for
    /// the notes and the program change after it. What still finds the slots taken goes to the overflow:
    /// its note-ons are dropped, and its endings and its last program change (standing for all of them) come
    /// after the queued events (settleOverflow), so no note-off or pedal-up that ends a note is lost, nor the
    /// change a part starts with. [audio]
    bool append(int32_t note, int32_t velocity, int32_t deltaFrames, int32_t channel, int32_t pedal,
                int32_t bank = 0) noexcept;

    /// Queues what the overflow kept behind the queued events, falling due with the last event it took: every
    /// note off on each channel that ended notes, then each moved pedal as it was left, then the program
    /// change. [audio]
    void settleOverflow() noexcept;

    int32_t count = 0;     // events queued
    int32_t readIndex = 0; // next event to hand over
    int32_t note[kMidiQueueSlots + kSettledSlots] = {};
    int32_t velocity[kMidiQueueSlots + kSettledSlots] = {};
    int32_t deltaFrames[kMidiQueueSlots + kSettledSlots] = {};
    int32_t channel[kMidiQueueSlots + kSettledSlots] = {};
    int32_t pedal[kMidiQueueSlots + kSettledSlots] = {};
    int32_t bank[kMidiQueueSlots + kSettledSlots] = {};    // a program change's bank select
    int32_t changes[kMidiQueueSlots + kSettledSlots] = {}; // the program changes a program change stands for

private:
    void put(int32_t slot, int32_t note, int32_t velocity, int32_t deltaFrames, int32_t channel,
             int32_t pedal, int32_t bank, int32_t changes) noexcept;
    /// Takes the queued note-offs that end nothing out, the rest keeping their order. [audio]
    void shedIdleEnds() noexcept;

    OverflowEnds overflow_;
    int32_t overflowDelta_ = 0; // the offset of the last event the overflow took
    StruckKeys struck_;
    bool idleEnd_[kMidiQueueSlots + kSettledSlots] = {}; // per slot: a note-off of a key no channel held
    bool shedding_ = false; // the slots were all taken in this block: idle note-offs go
};

} // namespace velto
