// OverflowEnds — what a full event queue keeps of the events it has no room for. No note starts from them,
// but no ending is lost: per MIDI channel, whether a note-off or an every-note-off came, and where the
// sustain pedal was left. Played after the events queued before them, these end every note that the lost
// events would have ended, so a burst that overflows a queue (a host's panic) never leaves a note sounding.
// Nor is a program change lost: the last one kept stands for all of them, as changes closer together than a
// change takes act as one, the last.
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

    bool empty() const noexcept { return (notesEnded_ | pedalMoved_) == 0 && changes_ == 0; }
    /// A program change is kept. [audio]
    bool holdsChange() const noexcept { return changes_ > 0; }

    /// Keeps what an event that found no room ends or asks for: a note-on (velocity above 0) is dropped, and
    /// so is any other event of a note below -1 but a program change; a note-off or note -1 ends every note
    /// of its channel; a pedal value (pedal 0 or 1) is the channel's pedal from now on; a program change (its
    /// program the velocity, with its bank, standing for `changes` changes) takes the place of the one kept,
    /// standing for both. [audio]
    void absorb(int32_t note, int32_t velocity, int32_t channel, int32_t pedal, int32_t bank = 0,
                int32_t changes = 1) noexcept
    {
        if (note == kProgramChangeNote)
        {
            changeProgram_ = velocity;
            changeChannel_ = channel;
            changeBank_ = bank;
            changes_ += changes;
            return;
        }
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

    /// Hands what was kept to play(note, velocity, channel, pedal, bank, changes), then forgets it: every
    /// note off on each channel that ended notes, then each moved pedal as it was left, then the program
    /// change. The notes end first, so that a pedal pressed among the lost events holds nothing that was let
    /// go before it, and a pedal let go releases what it held. [audio]
    template <typename Play> void playOut(Play&& play)
    {
        const OverflowEnds kept = *this;
        *this = OverflowEnds{}; // empty before anything goes: what play queues is not taken for part of it
        for (int32_t channel = 0; channel < kChannels; ++channel)
            if (kept.notesEnded_ & (1u << channel))
                play(-1, 0, channel, -1, 0, 0);
        for (int32_t channel = 0; channel < kChannels; ++channel)
            if (kept.pedalMoved_ & (1u << channel))
                play(-1, 0, channel, (kept.pedalDown_ >> channel) & 1, 0, 0);
        if (kept.changes_ > 0)
            play(kProgramChangeNote, kept.changeProgram_, kept.changeChannel_, -1, kept.changeBank_,
                 kept.changes_);
    }

private:
    uint16_t notesEnded_ = 0; // a bit per channel
    uint16_t pedalMoved_ = 0;
    uint16_t pedalDown_ = 0;    // where each moved pedal was left: 1 down
    int32_t changeProgram_ = 0; // the program change kept, and how many it stands for (0: none)
    int32_t changeChannel_ = 0;
    int32_t changeBank_ = 0;
    int32_t changes_ = 0;
};

} // namespace velto
