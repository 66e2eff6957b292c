// WaitingEvents — the notes (with the pedal and all-notes-off events among them) that come after a MIDI
// program change, kept on the audio thread until the engine plays the new program, then handed over in their
// order and with their spacing. A fixed ring: nothing is allocated, and a full ring leaves no note hanging.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace velto
{

struct WaitingEvent
{
    int32_t note = 0;     // -1 for the pedal or every note off
    int32_t velocity = 0; // 0 for a note-off
    int32_t channel = 0;
    int32_t pedal = -1;          // -1 none, else the pedal as sent (0 up, 1 down)
    uint32_t programChanges = 0; // the MIDI program changes received before the event
    int64_t time = 0;            // when it fell due, in samples of the plug-in's processing
};

class WaitingEvents
{
public:
    // Room for some seconds of dense playing; a load takes a block or two, a fade-out 1/16 s.
    static constexpr int32_t kSlots = 1024;
    // Slots kept for events that end notes: note-ons find no room once only these are free.
    static constexpr int32_t kEndReserve = 128;

    bool empty() const noexcept { return count_ == 0; }
    int32_t size() const noexcept { return count_; }

    /// Queues an event behind the others. A note-on is dropped once only kEndReserve slots are free; any
    /// other event that finds the ring full turns the newest one into every note off, so that no note is
    /// left hanging. [audio]
    void push(const WaitingEvent& event) noexcept;

    /// Hands to play, in order, the events whose program change has been answered (the answered count
    /// covers theirs) or that waited limit samples, now being the time of the coming sub-block. The first one
    /// after a wait goes at once, and the others keep their distance to it until the ring is empty. [audio]
    template <typename Play> void release(uint32_t answered, int64_t now, int64_t limit, Play&& play)
    {
        while (count_ > 0)
        {
            const WaitingEvent& event = ring_[static_cast<std::size_t>(head_)];
            const bool answeredHere = static_cast<int32_t>(event.programChanges - answered) <= 0;
            if (!answeredHere && now - event.time < limit)
            {
                waited_ = true;
                return;
            }
            if (waited_)
            {
                delay_ = std::max(delay_, now - event.time);
                waited_ = false;
            }
            if (event.time + delay_ > now)
                return;
            play(event);
            head_ = (head_ + 1) % kSlots;
            --count_;
        }
        delay_ = 0;
        waited_ = false;
    }

private:
    std::array<WaitingEvent, kSlots> ring_{};
    int32_t head_ = 0;
    int32_t count_ = 0;
    int64_t delay_ = 0;   // how much later than their time the events are handed over
    bool waited_ = false; // the first event waits for its program change: its delay is taken when it goes
};

} // namespace velto
