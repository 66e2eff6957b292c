// OverflowEnds — what a full event queue keeps of the events it has no room for. No note starts from them,
// but no ending is lost: per MIDI channel, whether a note-off or an every-note-off came, and where the
// sustain pedal was left. Played after the events queued before them, these end every note that the lost
// events would have ended, so a burst that overflows a queue (a host's panic) never leaves a note sounding.
#pragma once

#include <cstdint>

namespace velto
{

// The note of a MIDI program change among the queued events: its velocity is the program, its bank the bank
// select (MSB x 128 + LSB) that goes with it.
inline constexpr int32_t kProgramChangeNote = -3;

class OverflowEnds
{
public:
    static constexpr int32_t kChannels = 16;

    bool empty() const noexcept { return (notesEnded_ | pedalMoved_) == 0; }

    /// Keeps what an event that found no room ends: a note-on (velocity above 0) is dropped, and so is any
    /// other event of a note below -1 (a program change); a note-off or note -1 ends every note of its
    /// channel; a pedal value (pedal 0 or 1) is the channel's pedal from now on. [audio]
    void absorb(int32_t note, int32_t velocity, int32_t channel, int32_t pedal) noexcept
    {
        const auto bit = static_cast<uint16_t>(1u << (static_cast<uint32_t>(channel) & (kChannels - 1)));
        if (pedal == 0 || pedal == 1)
        {
            pedalMoved_ |= bit;
            pedalDown_ = static_cast<uint16_t>(pedal == 1 ? pedalDown_ | bit : pedalDown_ & ~bit);
            return;
        }
        if (note == -1 || (note >= 0 && velocity == 0))
            notesEnded_ |= bit;
    }

    /// Hands what was kept to play(note, velocity, channel, pedal), then forgets it: every note off on each
    /// channel that ended notes, then each moved pedal as it was left. The notes end first, so that a pedal
    /// pressed among the lost events holds nothing that was let go before it, and a pedal let go releases
    /// what it held. [audio]
    template <typename Play> void playOut(Play&& play)
    {
        for (int32_t channel = 0; channel < kChannels; ++channel)
            if (notesEnded_ & (1u << channel))
                play(-1, 0, channel, -1);
        for (int32_t channel = 0; channel < kChannels; ++channel)
            if (pedalMoved_ & (1u << channel))
                play(-1, 0, channel, (pedalDown_ >> channel) & 1);
        notesEnded_ = pedalMoved_ = pedalDown_ = 0;
    }

private:
    uint16_t notesEnded_ = 0; // a bit per channel
    uint16_t pedalMoved_ = 0;
    uint16_t pedalDown_ = 0; // where each moved pedal was left: 1 down
};

} // namespace velto
