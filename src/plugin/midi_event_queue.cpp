/*
 * Queues events one per slot at count, in parallel arrays. append passes every event through
 * struck_, and the first time all 128 slots are taken it compacts away idle note-offs and turns on
 * shedding. Events that still find no room go into overflow_, which settleOverflow writes past
 * slot 127 into the settled slots. clear also forgets the struck keys, which drop keeps.
 */
#include "plugin/midi_event_queue.h"

#include <algorithm>
#include <iterator>

namespace velto
{

void MidiEventQueue::clear() noexcept
{
    count = 0;
    readIndex = 0;
    overflow_ = OverflowEnds{};
    overflowDelta_ = 0;
    struck_ = StruckKeys{};
    shedding_ = false;
    std::fill(std::begin(idleEnd_), std::end(idleEnd_), false);
    std::fill(std::begin(note), std::end(note), 0);
    std::fill(std::begin(velocity), std::end(velocity), 0);
    std::fill(std::begin(deltaFrames), std::end(deltaFrames), 0);
    std::fill(std::begin(channel), std::end(channel), 0);
    std::fill(std::begin(pedal), std::end(pedal), kNoPedal);
    std::fill(std::begin(bank), std::end(bank), 0);
    std::fill(std::begin(changes), std::end(changes), 0);
}

void MidiEventQueue::put(int32_t slot, int32_t eventNote, int32_t eventVelocity, int32_t eventDelta,
                         int32_t eventChannel, int32_t eventPedal, int32_t eventBank,
                         int32_t eventChanges) noexcept
{
    note[slot] = eventNote;
    velocity[slot] = eventVelocity;
    deltaFrames[slot] = eventDelta;
    channel[slot] = eventChannel;
    pedal[slot] = eventPedal;
    bank[slot] = eventBank;
    changes[slot] = eventChanges;
}

bool MidiEventQueue::append(int32_t eventNote, int32_t eventVelocity, int32_t eventDelta,
                            int32_t eventChannel, int32_t eventPedal, int32_t eventBank) noexcept
{
    const bool change = eventNote == kProgramChangeNote;
    // follow runs before any return, so every event updates the held keys, including one that is
    // then dropped.
    const bool idle = !struck_.follow(eventNote, eventVelocity, eventChannel, eventPedal);
    // shedding_ stays set until drop or clear, so the compaction runs once however many events
    // follow.
    if (count >= kMidiQueueSlots && !shedding_)
    {
        shedding_ = true;
        shedIdleEnds();
    }
    if (idle && shedding_)
        return false;
    if (count >= kMidiQueueSlots)
    {
        overflow_.absorb(eventNote, eventVelocity, eventChannel, eventPedal, eventBank);
        overflowDelta_ = std::max(overflowDelta_, eventDelta);
        // True means the event's effect survives in the overflow: a program change, a note-off or
        // a negative note; a note-on returns false.
        return change || eventVelocity == 0 || eventNote < 0;
    }
    const int32_t slot = std::max(count, 0);
    put(slot, eventNote, eventVelocity, eventDelta, eventChannel, eventPedal, eventBank, change ? 1 : 0);
    idleEnd_[slot] = idle;
    count = slot + 1;
    return true;
}

void MidiEventQueue::shedIdleEnds() noexcept
{
    int32_t kept = 0;
    // Compacts in place: kept never passes slot, so each slot is read before anything can
    // overwrite it.
    for (int32_t slot = 0; slot < count; ++slot)
    {
        if (idleEnd_[slot])
            continue;
        put(kept, note[slot], velocity[slot], deltaFrames[slot], channel[slot], pedal[slot], bank[slot],
            changes[slot]);
        idleEnd_[kept++] = false;
    }
    count = kept;
}

void MidiEventQueue::settleOverflow() noexcept
{
    if (overflow_.empty() || count < kMidiQueueSlots)
        return;
    overflow_.playOut(
        [this](int32_t endNote, int32_t endVelocity, int32_t endChannel, int32_t endPedal, int32_t endBank,
               int32_t endChanges)
        {
            // Each ending takes the offset of the last overflowed event; at most 16 note-offs, 16
            // pedals and one change arrive, which is 33, the settled room.
            put(count, endNote, endVelocity, overflowDelta_, endChannel, endPedal, endBank, endChanges);
            ++count;
        });
}

} // namespace velto
