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

void WaitingEvents::markSilencedNotes(int32_t stale) noexcept
{
    // Every event in the ring played in its order, from the pedal as last played.
    struckBy_.fill(-1);
    keyDown_.fill(false);
    sounding_.fill(false);
    std::array<bool, kChannels> pedal = pedalDown_;
    for (int32_t i = 0; i < count_; ++i)
    {
        const WaitingEvent& event = at(i);
        const std::size_t channel = channelOf(event);
        const std::size_t firstKey = channel * kKeys;
        if (event.note >= 0)
        {
            const std::size_t key = keyIndex(event);
            keyDown_[key] = event.velocity > 0;
            if (event.velocity > 0)
            {
                struckBy_[key] = i;
                sounding_[key] = true;
            }
            else if (!pedal[channel])
                sounding_[key] = false;
        }
        else if (event.pedal >= 0)
        {
            pedal[channel] = pedalHolds(event);
            if (!pedal[channel])
                for (std::size_t key = firstKey; key < firstKey + kKeys; ++key)
                    sounding_[key] = sounding_[key] && keyDown_[key];
        }
        else
        {
            for (std::size_t key = firstKey; key < firstKey + kKeys; ++key)
                sounding_[key] = keyDown_[key] = false;
        }
    }
    for (int32_t i = 0; i < stale; ++i)
    {
        WaitingEvent& event = at(i);
        if (event.note >= 0 && event.velocity > 0 &&
            (struckBy_[keyIndex(event)] != i || !sounding_[keyIndex(event)]))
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
