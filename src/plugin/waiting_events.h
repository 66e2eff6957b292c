// WaitingEvents — the notes (with the pedal and all-notes-off events among them) that come after a MIDI
// program change, kept on the audio thread until the engine plays the new program, then handed over in their
// order. A fixed ring: nothing is allocated, and a full ring keeps every ending, so no note is left hanging.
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

    /// Nothing waits: neither in the ring, nor in its overflow, nor among the late notes' note-offs. [audio]
    bool empty() const noexcept { return count_ == 0 && overflow_.empty() && lateEndCount_ == 0; }
    int32_t size() const noexcept { return count_; }

    /// Queues an event behind the others. A note-on is dropped once only kEndReserve slots are free. From
    /// the event that finds the ring full until the ring has played out, every event goes to the overflow,
    /// which drops note-ons and keeps endings (OverflowEnds); they play after the ring. [audio]
    void push(const WaitingEvent& event) noexcept;

    /// The first event waits for a program change that the answered count does not cover. [audio]
    bool firstWaitsForProgram(uint32_t answered) const noexcept
    {
        return count_ > 0 && !covered(at(0), answered);
    }
    /// The first event's time; the ring must not be empty. [audio]
    int64_t firstTime() const noexcept { return at(0).time; }

    /// Hands to play, in order, the events whose program change has been answered (the answered count covers
    /// theirs), and those that waited limit samples for a change whose program has not been loaded yet (the
    /// loaded count does not cover theirs), now being the time of the coming sub-block. Once the program is
    /// loaded, its events wait for the answer however long it takes: its fade keeps the output silent until
    /// the engine plays that program, and taking it ends every note played before. The events that waited go
    /// from now on, keeping their spacing. An event that did not wait goes at its own time, ahead of the
    /// waited ones still to come, unless one of them concerns it (the same key on the same channel, the pedal
    /// or every note off): those go first, with it. What the overflow kept goes once the ring is empty.
    /// [audio]
    template <typename Play>
    void release(uint32_t answered, uint32_t loaded, int64_t now, int64_t limit, Play&& play)
    {
        playLateEnds([now](const WaitingEvent& end) { return end.time <= now; }, play);
        while (count_ > 0)
        {
            const WaitingEvent event = at(0);
            if (!mayGo(event, answered, loaded, now, limit))
            {
                // Held: those that go later take the delay of the time they go at.
                held_ = true;
                waited_ = 0;
                return;
            }
            if (held_ && staleAfter_ > 0 && event.time < now - staleAfter_)
            {
                playStale(answered, loaded, now, limit, play);
                continue;
            }
            if (held_)
                startSpacedRun(now);
            bool late = false;
            if (waited_ > 0)
            {
                if (event.time + delay_ > now)
                {
                    if (!freshEventDue(answered, loaded, now, limit))
                        return;
                    if (!runConcerns(at(waited_)))
                    {
                        const WaitingEvent fresh = at(waited_);
                        dropAfterRun();
                        deliver(fresh, false, play);
                        continue;
                    }
                }
                --waited_;
                late = delay_ > 0;
            }
            else if (event.time > now)
                return;
            pop();
            deliver(event, late, play);
        }
        held_ = false;
        waited_ = 0;
        if (!overflow_.empty())
        {
            playLateEnds([](const WaitingEvent&) { return true; }, play);
            overflow_.playOut(
                [&](int32_t note, int32_t velocity, int32_t channel, int32_t pedal) {
                    play(WaitingEvent{note, velocity, channel, pedal, answered, now});
                });
        }
    }

    /// How long a note held that long or less keeps sounding when it starts late, in samples. [audio]
    void keepShortNotes(int64_t samples) noexcept { shortNote_ = samples; }
    /// What waited longer than this, in samples, is not played again late (0: everything is, as an export
    /// plays every note): when the wait ends, its endings and pedal go at once, and of its note-ons only
    /// those that would still sound after every event that waited, their key held or the pedal holding them.
    /// A host that plays live then hears the notes held now, not a phrase played long ago. [audio]
    void dropStaleAfter(int64_t samples) noexcept { staleAfter_ = samples; }
    /// The pedal option in use: inverted, a pedal sent as 0 holds the notes. [audio]
    void takePedalAsInverted(bool inverted) noexcept { pedalInverted_ = inverted; }

    /// Hands an event over to play now, late (after the wait, keeping its spacing) or at its own time. A note
    /// that starts late and is held briefly keeps its length: its note-off, when it comes at its own time,
    /// goes later, so that the note sounds as long as it was held, up to a short note's length
    /// (keepShortNotes). Such a note-off still to come goes before an event that concerns it (its key again,
    /// the pedal or every note off on its channel). [audio]
    template <typename Play> void deliver(const WaitingEvent& event, bool late, Play&& play)
    {
        if (event.note < 0)
        {
            if (event.pedal >= 0)
                pedalDown_[channelOf(event)] = pedalHolds(event);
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
    static constexpr int32_t kEndedNote = -2; // a stale note-on that no longer sounds: it is not played

    struct LateNote
    {
        int64_t struck = 0; // the note-on's own time
        int64_t by = 0;     // how much later it started; 0 for a note that is not late
    };

    static std::size_t channelOf(const WaitingEvent& event) noexcept
    {
        return static_cast<std::size_t>(event.channel & (kChannels - 1));
    }
    /// The pedal event holds the notes: down, or up with the inverted pedal option.
    bool pedalHolds(const WaitingEvent& event) const noexcept
    {
        return pedalInverted_ ? event.pedal != 1 : event.pedal != 0;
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

    /// The changes counted (answered, or loaded) take in those before the event.
    static bool covered(const WaitingEvent& event, uint32_t changes) noexcept
    {
        return static_cast<int32_t>(event.programChanges - changes) <= 0;
    }
    static bool mayGo(const WaitingEvent& event, uint32_t answered, uint32_t loaded, int64_t now,
                      int64_t limit) noexcept
    {
        return covered(event, answered) || (!covered(event, loaded) && now - event.time >= limit);
    }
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
    /// Plays at once what waited longer than staleAfter_ and may go, as dropStaleAfter says. [audio]
    template <typename Play>
    void playStale(uint32_t answered, uint32_t loaded, int64_t now, int64_t limit, Play&& play)
    {
        int32_t stale = 0;
        while (stale < count_ && at(stale).time < now - staleAfter_ &&
               mayGo(at(stale), answered, loaded, now, limit))
            ++stale;
        markSilencedNotes(stale);
        for (int32_t i = 0; i < stale; ++i)
        {
            const WaitingEvent event = at(0);
            pop();
            if (event.note != kEndedNote)
                deliver(event, false, play);
        }
    }
    /// Marks the note-ons among the first stale events that would not sound once every event in the ring has
    /// played: their key let go with no pedal holding it, every note off, or the key struck again. [audio]
    void markSilencedNotes(int32_t stale) noexcept;
    /// The first event after the spaced run did not wait, may go and falls due by now. [audio]
    bool freshEventDue(uint32_t answered, uint32_t loaded, int64_t now, int64_t limit) const noexcept;
    /// An event of the spaced run concerns this one, so it must go first. [audio]
    bool runConcerns(const WaitingEvent& event) const noexcept;
    /// Takes the first event after the spaced run out of the ring; the run keeps its order. [audio]
    void dropAfterRun() noexcept;

    std::array<WaitingEvent, kSlots> ring_{};
    int32_t head_ = 0;
    int32_t count_ = 0;
    bool held_ = false;     // the first event was held back for its program change
    int32_t waited_ = 0;    // events at the head that waited: they keep their spacing, delay_ late
    int64_t delay_ = 0;     // how much later than their time the events that waited go
    OverflowEnds overflow_; // what came once the ring was full, until it plays out
    // The notes that started late (per channel and key), and the note-offs of such notes that wait to keep
    // their length, each at its time.
    std::array<LateNote, kChannels * kKeys> lateNotes_{};
    std::array<WaitingEvent, kLateEndSlots> lateEnds_{};
    int32_t lateEndCount_ = 0;
    int64_t shortNote_ = 0;
    int64_t staleAfter_ = 0;
    std::array<bool, kChannels> pedalDown_{}; // the pedal as last played, per channel
    bool pedalInverted_ = false;
    // markSilencedNotes' own: per channel and key, the note-on that struck it last, whether the key is down
    // and whether that note sounds.
    std::array<int32_t, kChannels * kKeys> struckBy_{};
    std::array<bool, kChannels * kKeys> keyDown_{};
    std::array<bool, kChannels * kKeys> sounding_{};
};

} // namespace velto
