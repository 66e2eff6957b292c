// Reading standard MIDI files: formats 0 and 1, running status, meta events, and damaged files.
#include "host/midi_bytes.h"

#include "support/build_paths.h"
#include "velto-host/midi_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{

using namespace velto::test;
using velto::host::MidiFile;
using velto::host::MidiMessage;

// A note on middle C for one quarter, then the note off written with running status (note on, velocity 0).
const Bytes kOneNoteTrack = concat({event(0, {0x90, 60, 100}), event(480, {60, 0}), endOfTrack(480)});

// The note off written with running status keeps status 0x90 with velocity 0; it is not turned
// into 0x80. endTick is 480 plus the end-of-track delta of 480, which is 960.
TEST(MidiFile, ReadsAFormat0FileWithRunningStatus)
{
    const Bytes file = midiFile(0, 480, {kOneNoteTrack});
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(midi.parse(file.data(), file.size(), error)) << error;
    EXPECT_EQ(midi.format(), 0);
    EXPECT_EQ(midi.trackCount(), 1);
    EXPECT_EQ(midi.ticksPerQuarter(), 480);
    ASSERT_EQ(midi.messages().size(), 2u);
    EXPECT_EQ(midi.messages()[0].tick, 0);
    EXPECT_EQ(midi.messages()[0].bytes, (std::array<uint8_t, 3>{0x90, 60, 100}));
    EXPECT_EQ(midi.messages()[1].tick, 480);
    EXPECT_EQ(midi.messages()[1].bytes, (std::array<uint8_t, 3>{0x90, 60, 0}));
    EXPECT_EQ(midi.endTick(), 960);
    EXPECT_TRUE(midi.tempoChanges().empty());
}

// Messages are merged by tick, and at equal ticks by track index (chunk order from 0). The
// conductor's meta events show up only as tempo changes and time signatures.
TEST(MidiFile, MergesTheTracksOfAFormat1FileInTimeOrder)
{
    const Bytes conductor = concat({tempoEvent(0, 500000), event(0, {0xff, 0x58, 0x04, 3, 2, 24, 8}),
                                    tempoEvent(960, 1000000), endOfTrack()});
    // The running-status events {52, 80} and {52, 0} come out with the status of the event before
    // them.
    const Bytes chords = concat({event(0, {0xc0, 5}), event(0, {0x90, 48, 80}), event(0, {52, 80}),
                                 event(960, {0x80, 48, 0}), event(0, {52, 0}), endOfTrack()});
    const Bytes melody = concat({event(0, {0x91, 72, 90}), event(480, {0xe1, 0x00, 0x40}),
                                 event(480, {0x81, 72, 0}), endOfTrack(100)});
    const Bytes file = midiFile(1, 480, {conductor, chords, melody});
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(midi.parse(file.data(), file.size(), error)) << error;
    EXPECT_EQ(midi.format(), 1);
    EXPECT_EQ(midi.trackCount(), 3);

    const struct
    {
        int64_t tick;
        int32_t track;
        uint8_t status;
        uint8_t data1;
        int32_t size;
    } expected[] = {{0, 1, 0xc0, 5, 2},    {0, 1, 0x90, 48, 3},  {0, 1, 0x90, 52, 3},
                    {0, 2, 0x91, 72, 3},   {480, 2, 0xe1, 0, 3}, {960, 1, 0x80, 48, 3},
                    {960, 1, 0x80, 52, 3}, {960, 2, 0x81, 72, 3}};
    ASSERT_EQ(midi.messages().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const MidiMessage& m = midi.messages()[i];
        EXPECT_EQ(m.tick, expected[i].tick);
        EXPECT_EQ(m.track, expected[i].track);
        EXPECT_EQ(m.bytes[0], expected[i].status);
        EXPECT_EQ(m.bytes[1], expected[i].data1);
        EXPECT_EQ(m.size, expected[i].size);
    }
    ASSERT_EQ(midi.tempoChanges().size(), 2u);
    EXPECT_EQ(midi.tempoChanges()[1].tick, 960);
    EXPECT_EQ(midi.tempoChanges()[1].microsecondsPerQuarter, 1000000);
    ASSERT_EQ(midi.timeSignatures().size(), 1u);
    // The time signature's second byte is a power of two: 2 gives denominator 4.
    EXPECT_EQ(midi.timeSignatures()[0].numerator, 3);
    EXPECT_EQ(midi.timeSignatures()[0].denominator, 4);
    // The melody ends last: 480 + 480 + 100 = 1060.
    EXPECT_EQ(midi.endTick(), 1060);
}

TEST(MidiFile, SkipsSystemExclusiveAndUnknownChunks)
{
    // The system exclusive event (F0, length 3, three bytes) is skipped, as is the XFIH chunk by
    // its length. Only the note at tick 10 remains.
    const Bytes track =
        concat({event(0, {0xf0, 0x03, 0x7e, 0x01, 0xf7}), event(10, {0x90, 64, 1}), endOfTrack()});
    Bytes file = header(1, 1, 96);
    const Bytes vendorChunk = chunk("XFIH", {1, 2, 3});
    file.insert(file.end(), vendorChunk.begin(), vendorChunk.end());
    const Bytes trackChunk = chunk("MTrk", track);
    file.insert(file.end(), trackChunk.begin(), trackChunk.end());
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(midi.parse(file.data(), file.size(), error)) << error;
    ASSERT_EQ(midi.messages().size(), 1u);
    EXPECT_EQ(midi.messages()[0].tick, 10);
}

struct DamagedCase
{
    const char* name;
    Bytes file;
};

// Each case is parsed by a MidiFile that already holds the two messages of the good file. A failed
// parse must give a reason and leave those messages in place.
TEST(MidiFile, DamagedFilesFailWithAReasonAndKeepThePreviousContent)
{
    const DamagedCase cases[] = {
        {"empty", {}},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}},
        {"header shorter than six bytes", chunk("MThd", {0, 0, 0, 1})},
        {"format 2", midiFile(2, 480, {kOneNoteTrack})},
        {"format 0 with two tracks", midiFile(0, 480, {kOneNoteTrack, kOneNoteTrack})},
        {"no tracks", header(1, 0, 480)},
        {"SMPTE division", midiFile(0, 0xe728, {kOneNoteTrack})},
        {"division of zero", midiFile(0, 0, {kOneNoteTrack})},
        {"fewer tracks than announced", header(1, 2, 480)},
        {"track chunk longer than the file",
         concat({header(0, 1, 480), {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00}})},
        {"delta time of five bytes",
         midiFile(0, 480, {concat({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}, endOfTrack()})})},
        {"data byte before any status", midiFile(0, 480, {concat({event(0, {60, 100}), endOfTrack()})})},
        {"running status cancelled by a meta event",
         midiFile(0, 480,
                  {concat({event(0, {0x90, 60, 100}), event(0, {0xff, 0x01, 0x01, 'x'}), event(0, {60, 0}),
                           endOfTrack()})})},
        {"channel message cut short", midiFile(0, 480, {event(0, {0x90, 60})})},
        {"status byte in place of a data byte",
         midiFile(0, 480, {concat({event(0, {0x90, 60, 0x90}), endOfTrack()})})},
        {"meta event longer than the track", midiFile(0, 480, {event(0, {0xff, 0x01, 0x20, 'a'})})},
        {"tempo of the wrong length",
         midiFile(0, 480, {concat({event(0, {0xff, 0x51, 0x02, 1, 2}), endOfTrack()})})},
        {"tempo of zero", midiFile(0, 480, {concat({tempoEvent(0, 0), endOfTrack()})})},
        {"time signature denominator too small",
         midiFile(0, 480, {concat({event(0, {0xff, 0x58, 0x04, 4, 9, 24, 8}), endOfTrack()})})},
        {"system exclusive longer than the track", midiFile(0, 480, {event(0, {0xf0, 0x10, 0x01})})},
        {"real-time byte in a file", midiFile(0, 480, {concat({event(0, {0xf8}), endOfTrack()})})},
    };
    const Bytes good = midiFile(0, 480, {kOneNoteTrack});
    for (const DamagedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MidiFile midi;
        std::string error;
        ASSERT_TRUE(midi.parse(good.data(), good.size(), error));
        error.clear();
        EXPECT_FALSE(midi.parse(c.file.data(), c.file.size(), error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(midi.messages().size(), 2u); // the earlier file's content stays
    }
}

// Every prefix from zero bytes up to one byte short of the whole file must be refused.
TEST(MidiFile, EveryTruncationOfAFileFailsCleanly)
{
    const Bytes file = midiFile(1, 480, {concat({tempoEvent(0, 600000), endOfTrack()}), kOneNoteTrack});
    for (std::size_t size = 0; size < file.size(); ++size)
    {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        MidiFile midi;
        std::string error;
        EXPECT_FALSE(midi.parse(cut.data(), cut.size(), error)) << "cut at " << size;
    }
}

// Random damage must never read out of bounds (the sanitizers watch) nor hang.
TEST(MidiFile, CorruptedBytesNeverReadPastTheData)
{
    const Bytes file = midiFile(1, 480, {concat({tempoEvent(0, 600000), endOfTrack()}), kOneNoteTrack});
    // A fixed seed makes every run damage the same bytes.
    std::mt19937 random(20241212);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes damaged = file;
        // One to four bytes are overwritten with random values in each round.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        MidiFile midi;
        std::string error;
        // A damaged file may still parse. Only a refusal is checked, and it must come with a
        // reason.
        if (!midi.parse(damaged.data(), damaged.size(), error))
        {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(MidiFile, MissingFileFailsWithItsName)
{
    MidiFile midi;
    std::string error;
    EXPECT_FALSE(midi.load("/nonexistent/velto/none.mid", error));
    // The error text names the file that could not be opened.
    EXPECT_NE(error.find("none.mid"), std::string::npos);
}

TEST(MidiFile, TheDemoPhraseIsAFormat1FileOfEightBarsAt120)
{
    MidiFile midi;
    std::string error;
    ASSERT_TRUE(midi.load(std::string(velto::build::kSourceDir) + "/resources/demo.mid", error)) << error;
    EXPECT_EQ(midi.format(), 1);
    EXPECT_EQ(midi.trackCount(), 2);
    ASSERT_EQ(midi.tempoChanges().size(), 1u);
    // 500000 microseconds per quarter is 120 BPM.
    EXPECT_EQ(midi.tempoChanges()[0].microsecondsPerQuarter, 500000);
    ASSERT_EQ(midi.timeSignatures().size(), 1u);
    EXPECT_EQ(midi.timeSignatures()[0].numerator, 4);
    const int64_t bar = 4 * midi.ticksPerQuarter();
    // The file ends inside the eighth bar: after 7 bars and no later than 8 bars of 4 quarters.
    EXPECT_GT(midi.endTick(), 7 * bar);
    EXPECT_LE(midi.endTick(), 8 * bar);
    bool chords = false;
    bool melody = false;
    for (const MidiMessage& m : midi.messages())
    {
        // Chords are note ons on channel 1 in track 0, and the melody is note ons on channel 2 in
        // track 1.
        chords |= m.bytes[0] == 0x90 && m.track == 0;
        melody |= m.bytes[0] == 0x91 && m.track == 1;
    }
    EXPECT_TRUE(chords);
    EXPECT_TRUE(melody);
}

} // namespace
