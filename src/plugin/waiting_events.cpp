#include "plugin/waiting_events.h"

#include <algorithm>

namespace velto
{

void WaitingEvents::push(const WaitingEvent& event) noexcept
{
    if (count_ == kSlots || !overflow_.empty())
    {
        overflow_.absorb(event.note, event.velocity, event.channel, event.pedal);
        return;
    }
    const bool noteOn = event.note >= 0 && event.velocity > 0;
    if (noteOn && count_ >= kSlots - kEndReserve)
        return;
    ring_[static_cast<std::size_t>((head_ + count_) % kSlots)] = event;
    ++count_;
}

void WaitingEvents::startSpacedRun(int64_t now) noexcept
{
    held_ = false;
    delay_ = std::max<int64_t>(now - at(0).time, 0);
    waited_ = 0;
    while (waited_ < count_ && at(waited_).time <= now)
        ++waited_;
}

bool WaitingEvents::freshEventDue(uint32_t answered, uint32_t loaded, int64_t now,
                                  int64_t limit) const noexcept
{
    if (waited_ >= count_)
        return false;
    const WaitingEvent& fresh = at(waited_);
    return fresh.time <= now && mayGo(fresh, answered, loaded, now, limit);
}

bool WaitingEvents::runConcerns(const WaitingEvent& event) const noexcept
{
    for (int32_t i = 0; i < waited_; ++i)
    {
        const WaitingEvent& earlier = at(i);
        if (earlier.note < 0 || event.note < 0 ||
            (earlier.note == event.note && earlier.channel == event.channel))
            return true;
    }
    return false;
}

void WaitingEvents::markEndedNotes(int32_t stale) noexcept
{
    // From the last event back to the first: each key ended by an event seen so far, that is after the one
    // looked at.
    endedAfter_.fill(false);
    for (int32_t i = count_ - 1; i >= 0; --i)
    {
        WaitingEvent& event = at(i);
        if (event.note >= 0 && event.velocity == 0)
            endedAfter_[keyIndex(event)] = true;
        else if (event.note < 0 && event.pedal < 0)
        {
            const auto first = static_cast<std::ptrdiff_t>((event.channel & (kChannels - 1)) * kKeys);
            std::fill_n(endedAfter_.begin() + first, kKeys, true);
        }
        else if (event.note >= 0 && i < stale && endedAfter_[keyIndex(event)])
            event.note = kEndedNote;
    }
}

void WaitingEvents::forgetLateNotes(int32_t channel) noexcept
{
    const auto first = static_cast<std::ptrdiff_t>((channel & (kChannels - 1)) * kKeys);
    std::fill_n(lateNotes_.begin() + first, kKeys, LateNote{});
}

void WaitingEvents::dropAfterRun() noexcept
{
    for (int32_t i = waited_; i > 0; --i)
        ring_[static_cast<std::size_t>((head_ + i) % kSlots)] = at(i - 1);
    pop();
}

} // namespace velto
