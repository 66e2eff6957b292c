#include "plugin/midi_event_queue.h"

#include <algorithm>
#include <iterator>

namespace velto
{

void MidiEventQueue::clear() noexcept
{
    count = 0;
    readIndex = 0;
    std::fill(std::begin(note), std::end(note), 0);
    std::fill(std::begin(velocity), std::end(velocity), 0);
    std::fill(std::begin(deltaFrames), std::end(deltaFrames), 0);
    std::fill(std::begin(channel), std::end(channel), 0);
    std::fill(std::begin(pedal), std::end(pedal), kNoPedal);
    std::fill(std::begin(programChanges), std::end(programChanges), 0u);
}

void MidiEventQueue::append(int32_t eventNote, int32_t eventVelocity, int32_t eventDelta,
                            int32_t eventChannel, int32_t eventPedal, uint32_t eventProgramChanges) noexcept
{
    const int32_t slot = std::clamp(count, 0, kMidiQueueSlots - 1);
    note[slot] = eventNote;
    velocity[slot] = eventVelocity;
    deltaFrames[slot] = eventDelta;
    channel[slot] = eventChannel;
    pedal[slot] = eventPedal;
    programChanges[slot] = eventProgramChanges;
    count = slot + 1;
    if (count == kMidiQueueSlots)
        count = kMidiQueueSlots - 1;
}

} // namespace velto
