// Ticks on the sample timeline, and the musical position of a sample, through tempo and metre changes.
#include "host/midi_bytes.h"

#include "velto-host/tempo_map.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace
{

using namespace velto::test;
using velto::host::MidiFile;
using velto::host::TempoMap;

MidiFile parsed(const Bytes& bytes)
{
    MidiFile midi;
    std::string error;
    EXPECT_TRUE(midi.parse(bytes.data(), bytes.size(), error)) << error;
    return midi;
}

// 480 ticks per quarter; 120 BPM for the first two quarters, then 60 BPM; 4/4 until tick 1920 (quarter 4),
// 3/4 from there.
const Bytes kChangingFile = midiFile(
    1, 480,
    {concat({tempoEvent(960, 1000000), event(960, {0xff, 0x58, 0x04, 3, 2, 24, 8}), endOfTrack(2000)})});

TEST(TempoMap, TicksFollowEachTempoSegment)
{
    const MidiFile midi = parsed(kChangingFile);
    const TempoMap map(midi, 44100.0, 120.0);
    const struct
    {
        int64_t tick;
        int64_t frame;
    } cases[] = {
        {0, 0},        {480, 22050}, // one quarter at 120 BPM: 0.5 s
        {960, 44100},                // the change to 60 BPM
        {1440, 88200},               // one quarter at 60 BPM: 1 s more
        {1, 46},                     // 45.9375 rounds to the nearest frame
        {961, 44192},                // 44100 + 91.875
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(map.frameOf(c.tick), c.frame) << "tick " << c.tick;
    }
}

TEST(TempoMap, DefaultTempoHoldsUntilTheFilesFirstChange)
{
    const MidiFile midi = parsed(kChangingFile);
    const TempoMap slow(midi, 48000.0, 90.0);
    EXPECT_EQ(slow.frameOf(480), 32000); // 2/3 s at 90 BPM
    EXPECT_DOUBLE_EQ(slow.positionAt(0.0).tempo, 90.0);
    EXPECT_DOUBLE_EQ(slow.positionAt(70000.0).tempo, 60.0);
}

TEST(TempoMap, PositionGivesQuarterNotesTempoAndBarStart)
{
    const MidiFile midi = parsed(kChangingFile);
    const TempoMap map(midi, 44100.0, 120.0);
    const struct
    {
        double sample;
        double ppq;
        double tempo;
        double barStart;
        int32_t numerator;
    } cases[] = {
        {0.0, 0.0, 120.0, 0.0, 4},     {33075.0, 1.5, 120.0, 0.0, 4}, {66150.0, 2.5, 60.0, 0.0, 4},
        {132300.0, 4.0, 60.0, 4.0, 3}, // the 3/4 signature starts a bar at quarter 4
        {220500.0, 6.0, 60.0, 4.0, 3}, {264600.0, 7.0, 60.0, 7.0, 3}, // exactly on the next bar line
        {308700.0, 8.0, 60.0, 7.0, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sample);
        const auto p = map.positionAt(c.sample);
        EXPECT_NEAR(p.ppq, c.ppq, 1e-12);
        EXPECT_DOUBLE_EQ(p.tempo, c.tempo);
        EXPECT_NEAR(p.barStartPpq, c.barStart, 1e-12);
        EXPECT_EQ(p.numerator, c.numerator);
        EXPECT_EQ(p.denominator, 4);
    }
}

TEST(TempoMap, LastOfSeveralChangesAtOneTickHolds)
{
    const MidiFile midi =
        parsed(midiFile(0, 96, {concat({tempoEvent(0, 250000), tempoEvent(0, 1000000), endOfTrack(96)})}));
    const TempoMap map(midi, 1000.0, 120.0);
    EXPECT_EQ(map.frameOf(96), 1000); // one quarter at 60 BPM
}

} // namespace
