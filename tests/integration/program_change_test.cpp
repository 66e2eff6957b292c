// A part that starts with bank select, a program change and a chord on its downbeat, as a host's clip does,
// rendered by velto-host through the built plug-in: the chord sounds with the new program for as long as it
// is held, as the same chord does when the program was picked before, and starts within a block of its keys.
#include "factory-bank/program_measures.h"
#include "velto-host/midi_file.h"

#include "integration/part_render.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr int32_t kBlock = 512;
constexpr uint32_t kTicksPerQuarter = 480; // 120 BPM: a quarter is half a second
constexpr double kHeldSeconds = 4.0;
constexpr double kWindowSeconds = 0.25;

struct Case
{
    const char* program;
    int msb, lsb, number;
    double chordAfter; // seconds from the change to the chord
    int channel;
    int32_t rate;
};

void putVariable(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t bytes[5];
    int n = 0;
    do
    {
        bytes[n++] = static_cast<uint8_t>(v & 0x7f);
        v >>= 7;
    } while (v != 0);
    while (n > 0)
    {
        --n;
        out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
    }
}

/// The file: bank select and program change at tick 0 (when withChange), then C3, G3, C4 and E4 struck
/// chordAfter seconds later and held kHeldSeconds.
host::MidiFile partOf(const Case& c, bool withChange)
{
    const auto channel = static_cast<uint8_t>(c.channel);
    std::vector<uint8_t> track;
    if (withChange)
        for (const std::vector<uint8_t>& message :
             {std::vector<uint8_t>{static_cast<uint8_t>(0xB0 | channel), 0, static_cast<uint8_t>(c.msb)},
              std::vector<uint8_t>{static_cast<uint8_t>(0xB0 | channel), 32, static_cast<uint8_t>(c.lsb)},
              std::vector<uint8_t>{static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(c.number)}})
        {
            putVariable(track, 0);
            track.insert(track.end(), message.begin(), message.end());
        }
    const auto chordTick = static_cast<uint32_t>(std::lround(c.chordAfter * 2.0 * kTicksPerQuarter));
    const auto heldTicks = static_cast<uint32_t>(kHeldSeconds * 2.0 * kTicksPerQuarter);
    const uint8_t keys[] = {48, 55, 60, 64};
    for (std::size_t i = 0; i < std::size(keys); ++i)
    {
        putVariable(track, i == 0 ? chordTick : 0);
        track.insert(track.end(), {static_cast<uint8_t>(0x90 | channel), keys[i], 100});
    }
    for (std::size_t i = 0; i < std::size(keys); ++i)
    {
        putVariable(track, i == 0 ? heldTicks : 0);
        track.insert(track.end(), {static_cast<uint8_t>(0x80 | channel), keys[i], 0});
    }
    track.insert(track.end(), {0x00, 0xff, 0x2f, 0x00});
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(track.size() >> shift));
    bytes.insert(bytes.end(), track.begin(), track.end());
    host::MidiFile midi;
    std::string error;
    EXPECT_TRUE(midi.parse(bytes.data(), bytes.size(), error)) << error;
    return midi;
}

/// The part through a fresh copy of the module: with its own change, or with the program picked before.
factory::Stereo render(const Case& c, bool withChange, std::string& programName)
{
    const test::ProgramPick pick =
        withChange ? test::ProgramPick{} : test::ProgramPick{c.msb, c.lsb, c.number};
    return test::renderPart(partOf(c, withChange), c.rate, kBlock, pick, programName);
}

/// One channel of a stereo render, as a stereo render of it alone.
factory::Stereo channelOf(const factory::Stereo& s, bool left)
{
    factory::Stereo one = s;
    one.right = left ? s.left : s.right;
    one.left = one.right;
    return one;
}

TEST(ProgramChange, AChordWithTheChangeSoundsWithTheNewProgramWhileHeld)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const Case cases[] = {
        {"Electric Tine Keys", 5, 1, 1, 0.0, 0, 44100},
#ifdef VELTO_FACTORY_SOUND_CHECK // where the plug-in plays at speed
        {"Soft Sine Lead", 6, 0, 0, 0.0, 9, 48000},
        {"Round Sub Bass", 1, 0, 1, 0.2, 0, 44100}, // a little after the change
        {"Electric Tine Keys", 5, 1, 1, 0.3, 15, 48000},
#endif
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        SCOPED_TRACE(c.program);
        std::string changedName, pickedName;
        const factory::Stereo changed = render(c, true, changedName);
        const factory::Stereo picked = render(c, false, pickedName);
        EXPECT_EQ(changedName, c.program);
        ASSERT_EQ(pickedName, c.program);

        const double start = c.chordAfter + 0.05;
        const double end = c.chordAfter + kHeldSeconds;
        for (const bool left : {true, false})
        {
            SCOPED_TRACE(left ? "left" : "right");
            const factory::Stereo a = channelOf(changed, left);
            const factory::Stereo b = channelOf(picked, left);
            for (double from = start; from + kWindowSeconds <= end; from += kWindowSeconds)
                EXPECT_GT(factory::rmsDb(a, from, from + kWindowSeconds), -40.0)
                    << "silent from " << from << " s";
            EXPECT_NEAR(factory::rmsDb(a, start, end), factory::rmsDb(b, start, end), 1.0)
                << "the held chord's level, dBFS";
        }
        // The two start at different places of the engine's 44-sample frames: up to a frame apart either way.
        const long delay = test::onsetOf(changed) - test::onsetOf(picked);
        EXPECT_GE(delay, -44);
        EXPECT_LE(delay, kBlock + 44) << "samples; within a block (and its engine frame)";
    }
}

} // namespace
} // namespace velto
