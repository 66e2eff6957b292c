// ChangingPart — the part that the hosts of this suite render offline: a MIDI program change (bank select,
// then the program) in every block, going round three programs, and a chord every quarter second of audio,
// the one before it let go first. The audio thread takes every change where it falls due, from the programs
// kept in memory: it loads the program, fades out and reprograms the engine, the notes after the change
// waiting meanwhile.
#pragma once

#include "host-behaviour/opened_instance.h"

#include "platform/vst2/abi.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace velto::test
{

class ChangingPart
{
public:
    explicit ChangingPart(double rate) : chordEvery_(static_cast<int64_t>(kChordEvery * rate)) {}

    /// The events of the block that starts at position, block being its number; the part goes on from the
    /// last block asked for.
    vst2::EventList* block(int32_t block, int64_t position)
    {
        events_ = {};
        count_ = 0;
        const Program& p = kPrograms[static_cast<std::size_t>(block) % std::size(kPrograms)];
        add(midiEvent(0xB0, 0, p.msb));
        add(midiEvent(0xB0, 32, p.lsb));
        add(midiEvent(0xC0, p.number, 0));
        if (position >= nextChord_)
        {
            if (position > 0)
                for (uint8_t key : kChord)
                    add(midiEvent(0x80, key, 0));
            for (uint8_t key : kChord)
                add(midiEvent(0x90, key, 100));
            nextChord_ += chordEvery_;
        }
        list_ = {};
        for (int i = 0; i < count_; ++i)
            list_.events[list_.numEvents++] =
                reinterpret_cast<vst2::Event*>(&events_[static_cast<std::size_t>(i)]);
        return list_.list();
    }

private:
    static constexpr double kChordEvery = 0.25; // seconds of audio between two chords
    struct Program
    {
        uint8_t msb, lsb, number;
    };
    static constexpr Program kPrograms[] = {{5, 2, 0}, {2, 2, 0}, {1, 2, 0}};
    static constexpr std::array<uint8_t, 4> kChord = {48, 55, 60, 64};
    static constexpr int kMostEvents = 11; // a change and two chords' worth of keys

    void add(const vst2::MidiEvent& event) { events_[static_cast<std::size_t>(count_++)] = event; }

    const int64_t chordEvery_;
    int64_t nextChord_ = 0;
    std::array<vst2::MidiEvent, kMostEvents> events_{};
    int count_ = 0;
    vst2::EventListStorage<kMostEvents> list_;
};

} // namespace velto::test
