// StruckKeys — the keys that the host's MIDI stream has struck and not let go yet: per key, the channels that
// struck it. A note-off of a key that no channel holds ends nothing (a key let go under the sustain pedal
// counts as let go: the pedal's release ends it), so a full event queue may give such note-offs up. The
// keyboard may take a note-off on any channel for its key, so a key held on one channel keeps the note-offs
// of every channel. The stream is followed as it is queued, whatever happens to its notes later: a note that
// waits for a program change, or one refused for want of room, keeps its note-off, and so does a note that a
// program change ended. The editor's keyboard is no part of the stream: its notes end with its own releases.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velto
{

class StruckKeys
{
public:
    static constexpr int32_t kKeys = 128;
    static constexpr int32_t kChannels = 16;

    /// Follows an event of the stream as the event queue takes it (note -1 without pedal is every note off
    /// on its channel; a velocity of 0 lets its key go) and answers whether it may start or end a note: false
    /// only for a note-off of a key that no channel holds. [audio]
    bool follow(int32_t note, int32_t velocity, int32_t channel, int32_t pedal) noexcept
    {
        const auto bit = static_cast<uint16_t>(1u << (static_cast<uint32_t>(channel) & (kChannels - 1)));
        if (note == -1 && pedal < 0)
        {
            for (uint16_t& holders : channels_)
                holders = static_cast<uint16_t>(holders & ~bit);
            return true;
        }
        if (note < 0 || note >= kKeys)
            return true;
        uint16_t& holders = channels_[static_cast<std::size_t>(note)];
        if (velocity > 0)
        {
            holders = static_cast<uint16_t>(holders | bit);
            return true;
        }
        const bool held = holders != 0;
        holders = static_cast<uint16_t>(holders & ~bit);
        return held;
    }

private:
    std::array<uint16_t, kKeys> channels_{}; // a bit per channel that holds the key
};

} // namespace velto
