// driveSubBlocks — how processing cuts a host block into sub-blocks of at most one engine frame and hands
// the queued MIDI events over at sub-block boundaries.
#pragma once

#include "plugin/midi_event_queue.h"

#include <algorithm>
#include <cstdint>

namespace velto
{

/// Runs the sub-blocks of a block of n samples, frame samples at most each. Before each sub-block,
/// handEvent(slot) receives the queued events whose offset, clamped into the block, is at most the
/// sub-block's start, the endings and the program change that the queue's overflow kept following the queue's
/// own events, with the last event it took; before the last one it receives every remaining event.
/// renderSubBlock(position, length) then fills the sub-block. The queue is empty afterwards, even for n <= 0
/// (its events are dropped). [audio]
template <typename HandEvent, typename RenderSubBlock>
void driveSubBlocks(MidiEventQueue& queue, int32_t n, int32_t frame, HandEvent&& handEvent,
                    RenderSubBlock&& renderSubBlock)
{
    queue.readIndex = 0;
    queue.settleOverflow();
    int32_t position = 0;
    int32_t rest = n;
    while (rest > 0)
    {
        while (queue.readIndex < queue.count &&
               std::clamp(queue.deltaFrames[queue.readIndex], 0, n - 1) <= position)
            handEvent(queue.readIndex++);
        int32_t length = frame;
        if (rest <= frame)
        {
            while (queue.readIndex < queue.count)
                handEvent(queue.readIndex++);
            length = rest;
        }
        renderSubBlock(position, length);
        position += length;
        rest -= length;
    }
    queue.drop();
}

} // namespace velto
