/*
 * Implements the out-of-line parts of WaitingEvents: queuing into the fixed ring or its overflow,
 * the spaced-run bookkeeping that releaseRing drives, and the timing of program changes around
 * notes that started late. Events enter through push at the tail and leave from head_. The
 * header's releaseRing calls startSpacedRun, changeOverdue, freshEventDue, runConcerns and
 * dropAfterRun, all of which read or change held_, waited_ and delay_. mayGo relies on changeDue,
 * which reads lateNotes_ as deliver fills it.
 */
#include "plugin/waiting_events.h"

#include <algorithm>

namespace velto
{

bool WaitingEvents::push(const WaitingEvent& event) noexcept
{
    const bool noteOn = event.note >= 0 && event.velocity > 0;
    // Once the overflow holds anything, later events join it even when the ring has room, so their
    // order is kept; a note-on taken this way reports false.
    if (count_ == kSlots || !overflow_.empty())
    {
        overflow_.absorb(event.note, event.velocity, event.channel, event.pedal, event.bank, event.changes);
        return !noteOn;
    }
    // With 1024 slots and 128 reserved, a note-on is refused from a count of 896, while endings
    // may still fill the last 128 slots.
    if (noteOn && count_ >= kSlots - kEndReserve)
        return false;
    // The tail wraps: with head_ 1020 and count_ 10 the event lands in slot 6.
    ring_[static_cast<std::size_t>((head_ + count_) % kSlots)] = event;
    ++count_;
    return true;
}

void WaitingEvents::startSpacedRun(int64_t now) noexcept
{
    held_ = false;
    delay_ = std::max<int64_t>(now - at(0).time, 0);
    waited_ = 0;
    // waited_ counts the head events already due at now; they form the spaced run.
    while (waited_ < count_ && at(waited_).time <= now)
        ++waited_;
}

int64_t WaitingEvents::changeDue(const WaitingEvent& change) const noexcept
{
    int64_t due = change.time;
    // Example: struck 1000, by 500, change due at 1100, shortNote_ 2000: held 100, so due becomes
    // max(1100, 1600) = 1600, under the cap of 3100.
    for (const LateNote& note : lateNotes_)
        if (note.by > 0)
            due = std::max(due, note.struck + note.by +
                                    std::clamp<int64_t>(change.time - note.struck, 0, shortNote_));
    return std::min(due, change.time + shortNote_);
}

bool WaitingEvents::changeOverdue(int64_t now) const noexcept
{
    // Only the first program change of the run decides.
    for (int32_t i = 0; i < waited_; ++i)
        if (at(i).isProgramChange())
            return at(i).time + shortNote_ <= now;
    return false;
}

bool WaitingEvents::joinWaitingChange(const WaitingEvent& change, int64_t window) noexcept
{
    if (overflow_.holdsChange())
    {
        overflow_.absorb(change.note, change.velocity, change.channel, change.pedal, change.bank,
                         change.changes);
        return true;
    }
    // Searching from the tail finds the last waiting change; with window 480 and that change at
    // 1000, a change at 1400 joins it, while one at 1600 does not.
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (at(i).isProgramChange())
        {
            if (change.time - at(i).time > window)
                return false;
            at(i).join(change);
            return true;
        }
    return false;
}

bool WaitingEvents::freshEventDue(bool underWay, int64_t now) const noexcept
{
    if (waited_ >= count_)
        return false;
    // Nothing overtakes a program change that waits: what comes after it goes after it.
    for (int32_t i = 0; i < waited_; ++i)
        if (at(i).isProgramChange())
            return false;
    const WaitingEvent& fresh = at(waited_);
    return fresh.time <= now && mayGo(fresh, underWay, now);
}

bool WaitingEvents::runConcerns(const WaitingEvent& event) const noexcept
{
    for (int32_t i = 0; i < waited_; ++i)
    {
        const WaitingEvent& earlier = at(i);
        // Any negative note on either side, or the same key on the same channel, counts.
        if (earlier.note < 0 || event.note < 0 ||
            (earlier.note == event.note && earlier.channel == event.channel))
            return true;
    }
    return false;
}

void WaitingEvents::forgetLateNotes(int32_t channel) noexcept
{
    const auto first = static_cast<std::ptrdiff_t>((channel & (kChannels - 1)) * kKeys);
    std::fill_n(lateNotes_.begin() + first, kKeys, LateNote{});
}

void WaitingEvents::dropAfterRun() noexcept
{
    // Each run event moves one slot later, covering the fresh event's slot; pop then drops the old
    // head. With waited_ 2, at(2) takes at(1) and at(1) takes at(0).
    for (int32_t i = waited_; i > 0; --i)
        ring_[static_cast<std::size_t>((head_ + i) % kSlots)] = at(i - 1);
    pop();
}

} // namespace velto
