#include "plugin/waiting_events.h"

namespace velto
{

void WaitingEvents::push(const WaitingEvent& event) noexcept
{
    const bool noteOn = event.note >= 0 && event.velocity > 0;
    if (noteOn && count_ >= kSlots - kEndReserve)
        return;
    if (count_ == kSlots)
    {
        WaitingEvent& newest = ring_[static_cast<std::size_t>((head_ + count_ - 1) % kSlots)];
        newest.note = -1;
        newest.velocity = 0;
        newest.pedal = -1;
        newest.channel = event.channel;
        return;
    }
    ring_[static_cast<std::size_t>((head_ + count_) % kSlots)] = event;
    ++count_;
}

} // namespace velto
