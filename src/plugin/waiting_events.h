// WaitingEvents — the notes (with the pedal and all-notes-off events among them) that come after a MIDI
// program change, kept on the audio thread until the engine plays the new program, then handed over in their
// order. A fixed ring: nothing is allocated, and a full ring keeps every ending, so no note is left hanging.
#pragma once

#include "plugin/overflow_ends.h"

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

    /// Nothing waits: neither in the ring nor in its overflow. [audio]
    bool empty() const noexcept { return count_ == 0 && overflow_.empty(); }
    int32_t size() const noexcept { return count_; }

    /// Queues an event behind the others. A note-on is dropped once only kEndReserve slots are free. From
    /// the event that finds the ring full until the ring has played out, every event goes to the overflow,
    /// which drops note-ons and keeps endings (OverflowEnds); they play after the ring. [audio]
    void push(const WaitingEvent& event) noexcept;

    /// The first event waits for a program change that the answered count does not cover. [audio]
    bool firstWaitsForProgram(uint32_t answered) const noexcept
    {
        return count_ > 0 && !isAnswered(at(0), answered);
    }
    /// The first event's time; the ring must not be empty. [audio]
    int64_t firstTime() const noexcept { return at(0).time; }

    /// Hands to play, in order, the events whose program change has been answered (the answered count covers
    /// theirs) or that waited limit samples, now being the time of the coming sub-block. The events that
    /// waited go from now on, keeping their spacing, until an event that did not wait falls due: that one
    /// goes at its own time, and whatever waited before it goes with it. What the overflow kept goes once
    /// the ring is empty. [audio]
    template <typename Play> void release(uint32_t answered, int64_t now, int64_t limit, Play&& play)
    {
        while (count_ > 0)
        {
            const WaitingEvent event = at(0);
            if (!mayGo(event, answered, now, limit))
            {
                // Held: those that go later take the delay of the time they go at.
                held_ = true;
                waited_ = 0;
                return;
            }
            if (held_)
                startSpacedRun(now);
            if (waited_ > 0)
            {
                if (event.time + delay_ > now && !freshEventDue(answered, now, limit))
                    return;
                --waited_;
            }
            else if (event.time > now)
                return;
            play(event);
            pop();
        }
        held_ = false;
        waited_ = 0;
        if (!overflow_.empty())
            overflow_.playOut(
                [&](int32_t note, int32_t velocity, int32_t channel, int32_t pedal) {
                    play(WaitingEvent{note, velocity, channel, pedal, answered, now});
                });
    }

private:
    static bool isAnswered(const WaitingEvent& event, uint32_t answered) noexcept
    {
        return static_cast<int32_t>(event.programChanges - answered) <= 0;
    }
    static bool mayGo(const WaitingEvent& event, uint32_t answered, int64_t now, int64_t limit) noexcept
    {
        return isAnswered(event, answered) || now - event.time >= limit;
    }
    const WaitingEvent& at(int32_t i) const noexcept
    {
        return ring_[static_cast<std::size_t>((head_ + i) % kSlots)];
    }
    void pop() noexcept
    {
        head_ = (head_ + 1) % kSlots;
        --count_;
    }
    /// The events at the head that fell due while held keep their spacing from now on. [audio]
    void startSpacedRun(int64_t now) noexcept;
    /// The first event after the spaced run did not wait, may go and falls due by now. [audio]
    bool freshEventDue(uint32_t answered, int64_t now, int64_t limit) const noexcept;

    std::array<WaitingEvent, kSlots> ring_{};
    int32_t head_ = 0;
    int32_t count_ = 0;
    bool held_ = false;     // the first event was held back for its program change
    int32_t waited_ = 0;    // events at the head that waited: they keep their spacing, delay_ late
    int64_t delay_ = 0;     // how much later than their time the events that waited go
    OverflowEnds overflow_; // what came once the ring was full, until it plays out
};

} // namespace velto
