// WaitingEvents — the MIDI events of the audio thread that cannot go yet: a program change and everything
// after it wait, in their order, while an earlier change is still under way (its fade-out, and the
// reprogramming after it, run in audio time), then go keeping their spacing. A fixed ring: nothing is
// allocated, and a full ring keeps every ending, so no note is left hanging.
#pragma once

#include "plugin/overflow_ends.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace velto
{

struct WaitingEvent
{
    int32_t note = 0;     // -1 for the pedal or every note off; kProgramChangeNote for a program change
    int32_t velocity = 0; // 0 for a note-off; the program number of a program change
    int32_t channel = 0;
    int32_t pedal = -1;  // -1 none, else the pedal as sent (0 up, 1 down)
    int64_t time = 0;    // when it falls due, in samples of the plug-in's processing
    int32_t bank = 0;    // a program change's bank select
    int32_t changes = 0; // the MIDI program changes a program change stands for (those that joined it)

    bool isProgramChange() const noexcept { return note == kProgramChangeNote; }
    /// This change takes the program of a later one that joined it, and stands for both. [audio]
    void join(const WaitingEvent& later) noexcept
    {
        velocity = later.velocity;
        channel = later.channel;
        bank = later.bank;
        changes += later.changes;
    }
};

class WaitingEvents
{
public:
    // Room for some seconds of dense playing; a change waits for a fade-out of 1/16 s.
    static constexpr int32_t kSlots = 1024;
    // Slots kept for events that end notes: note-ons find no room once only these are free.
    static constexpr int32_t kEndReserve = 128;

    /// Nothing waits: neither in the ring, nor in its overflow, nor among the late notes' note-offs. [audio]
    bool empty() const noexcept { return count_ == 0 && overflow_.empty() && lateEndCount_ == 0; }
    int32_t size() const noexcept { return count_; }

    /// Queues an event behind the others; false when it is dropped. A note-on is dropped once only
    /// kEndReserve slots are free. From the event that finds the ring full until it has played out, every
    /// event goes to the overflow, which drops note-ons and keeps endings and the last program change
    /// (OverflowEnds); they play after the ring. [audio]
    bool push(const WaitingEvent& event) noexcept;

    /// The last program change that waits takes the program of change and stands for it too, when change
    /// falls due at most window samples after it (the changes act as one); a change that the overflow keeps
    /// stands for every change that comes, however late. False when change waits its own turn. [audio]
    bool joinWaitingChange(const WaitingEvent& change, int64_t window) noexcept;

    /// Hands over, in order, the events that may go at now, the time of the coming sub-block: every event
    /// while no program change is under way (underWay, which the start of a change may set). A program change
    /// goes to start, which answers false when it cannot be taken yet (it stays first, and is tried again at
    /// the next call); every other event goes to play. The events that waited go from now on, keeping their
    /// spacing. An event that did not wait goes at its own time, ahead of the waited ones still to come
    /// unless one of them concerns it (the same key on the same channel, the pedal, every note off or a
    /// program change): those go first, with it. What the overflow kept goes once the ring is empty, its
    /// program change last, through the ring. [audio]
    template <typename Play, typename Start>
    void release(const bool& underWay, int64_t now, Play&& play, Start&& start)
    {
        playLateEnds([now](const WaitingEvent& end) { return end.time <= now; }, play);
        for (;;)
        {
            releaseRing(underWay, now, play, start);
            if (count_ > 0 || overflow_.empty())
                return;
            playLateEnds([](const WaitingEvent&) { return true; }, play);
            overflow_.playOut(
                [&](int32_t note, int32_t velocity, int32_t channel, int32_t pedal, int32_t bank,
                    int32_t changes)
                {
                    const WaitingEvent event{note, velocity, channel, pedal, now, bank, changes};
                    if (event.isProgramChange())
                        push(event);
                    else
                        play(event);
                });
        }
    }

    /// How long a note held that long or less keeps sounding when it starts late, in samples. [audio]
    void keepShortNotes(int64_t samples) noexcept { shortNote_ = samples; }

    /// Hands an event (no program change) over to play now, late (after the wait, keeping its spacing) or at
    /// its own time. A note that starts late and is held briefly keeps its length: its note-off, when it
    /// comes at its own time, goes later, so that the note sounds as long as it was held, up to a short
    /// note's length (keepShortNotes). Such a note-off still to come goes before an event that concerns it
    /// (its key again, the pedal or every note off on its channel). [audio]
    template <typename Play> void deliver(const WaitingEvent& event, bool late, Play&& play)
    {
        if (event.note < 0)
        {
            playLateEnds([&](const WaitingEvent& end) { return end.channel == event.channel; }, play);
            if (event.pedal < 0)
                forgetLateNotes(event.channel);
            play(event);
            return;
        }
        LateNote& note = lateNotes_[keyIndex(event)];
        if (!late && event.velocity == 0 && note.by > 0)
        {
            const int64_t held = std::min(std::max<int64_t>(event.time - note.struck, 0), shortNote_);
            const int64_t due = std::max(event.time, note.struck + note.by + held);
            note = {};
            if (due > event.time && lateEndCount_ < kLateEndSlots)
            {
                WaitingEvent end = event;
                end.time = due;
                lateEnds_[static_cast<std::size_t>(lateEndCount_++)] = end;
                return;
            }
        }
        playLateEnds([&](const WaitingEvent& end) { return keyIndex(end) == keyIndex(event); }, play);
        note = late && event.velocity > 0 ? LateNote{event.time, delay_} : LateNote{};
        play(event);
    }

private:
    static constexpr int32_t kChannels = 16;
    static constexpr int32_t kKeys = 128;
    static constexpr int32_t kLateEndSlots = 128;

    struct LateNote
    {
        int64_t struck = 0; // the note-on's own time
        int64_t by = 0;     // how much later it started; 0 for a note that is not late
    };

    /// The ring's part of release. [audio]
    template <typename Play, typename Start>
    void releaseRing(const bool& underWay, int64_t now, Play&& play, Start&& start)
    {
        while (count_ > 0)
        {
            const WaitingEvent event = at(0);
            if (!mayGo(event, underWay, now))
            {
                // Held: those that go later take the delay of the time they go at.
                held_ = true;
                waited_ = 0;
                return;
            }
            if (held_)
                startSpacedRun(now);
            bool late = false;
            if (waited_ > 0)
            {
                if (event.time + delay_ > now && !changeOverdue(now))
                {
                    if (!freshEventDue(underWay, now))
                        return;
                    if (!runConcerns(at(waited_)))
                    {
                        const WaitingEvent fresh = at(waited_);
                        dropAfterRun();
                        deliver(fresh, false, play);
                        continue;
                    }
                }
                late = delay_ > 0;
            }
            else if (event.time > now)
                return;
            if (event.isProgramChange())
            {
                // The change ends every note: the note-offs that the late notes still owe go first.
                playLateEnds([](const WaitingEvent&) { return true; }, play);
                lateNotes_.fill(LateNote{});
                if (!start(event))
                {
                    held_ = true;
                    waited_ = 0;
                    return;
                }
            }
            if (waited_ > 0)
                --waited_;
            pop();
            if (!event.isProgramChange())
                deliver(event, late, play);
        }
        held_ = false;
        waited_ = 0;
    }

    static std::size_t keyIndex(const WaitingEvent& event) noexcept
    {
        return static_cast<std::size_t>((event.channel & (kChannels - 1)) * kKeys +
                                        (event.note & (kKeys - 1)));
    }
    /// Plays, in their order, the late notes' note-offs that `which` picks, and forgets them. [audio]
    template <typename Which, typename Play> void playLateEnds(Which&& which, Play&& play)
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < lateEndCount_; ++i)
        {
            const WaitingEvent end = lateEnds_[static_cast<std::size_t>(i)];
            if (which(end))
                play(end);
            else
                lateEnds_[static_cast<std::size_t>(kept++)] = end;
        }
        lateEndCount_ = kept;
    }
    /// Every note of the channel has ended: none of them is late any more. [audio]
    void forgetLateNotes(int32_t channel) noexcept;

    /// Nothing goes while a change is under way; then a program change goes once the notes that started late
    /// have sounded as long as they were held before it (changeDue), any other event at once.
    bool mayGo(const WaitingEvent& event, bool underWay, int64_t now) const noexcept
    {
        return !underWay && (!event.isProgramChange() || now >= changeDue(event));
    }
    /// A program change ends every note: a note that started late (waiting for the change before) is ended
    /// no sooner than it has sounded as long as it was held before this change, up to a short note's length,
    /// as its own note-off would; but the change itself is never later than a short note's length after it
    /// falls due, so that a part whose changes come faster than a change takes never falls further behind.
    /// [audio]
    int64_t changeDue(const WaitingEvent& change) const noexcept;
    /// A program change of the spaced run is later than a short note's length: it goes now, and the events
    /// before it with it. [audio]
    bool changeOverdue(int64_t now) const noexcept;
    const WaitingEvent& at(int32_t i) const noexcept
    {
        return ring_[static_cast<std::size_t>((head_ + i) % kSlots)];
    }
    WaitingEvent& at(int32_t i) noexcept { return ring_[static_cast<std::size_t>((head_ + i) % kSlots)]; }
    void pop() noexcept
    {
        head_ = (head_ + 1) % kSlots;
        --count_;
    }
    /// The events at the head that fell due while held keep their spacing from now on. [audio]
    void startSpacedRun(int64_t now) noexcept;
    /// The first event after the spaced run did not wait, may go, falls due by now, and no program change of
    /// the run stands before it. [audio]
    bool freshEventDue(bool underWay, int64_t now) const noexcept;
    /// An event of the spaced run concerns this one, so it must go first. [audio]
    bool runConcerns(const WaitingEvent& event) const noexcept;
    /// Takes the first event after the spaced run out of the ring; the run keeps its order. [audio]
    void dropAfterRun() noexcept;

    std::array<WaitingEvent, kSlots> ring_{};
    int32_t head_ = 0;
    int32_t count_ = 0;
    bool held_ = false;     // the first event was held back for a program change
    int32_t waited_ = 0;    // events at the head that waited: they keep their spacing, delay_ late
    int64_t delay_ = 0;     // how much later than their time the events that waited go
    OverflowEnds overflow_; // what came once the ring was full, until it plays out
    // The notes that started late (per channel and key), and the note-offs of such notes that wait to keep
    // their length, each at its time.
    std::array<LateNote, kChannels * kKeys> lateNotes_{};
    std::array<WaitingEvent, kLateEndSlots> lateEnds_{};
    int32_t lateEndCount_ = 0;
    int64_t shortNote_ = 0;
};

} // namespace velto
