// A part that plays one program, then changes to another with bank select and a program change and strikes a
// chord with the change or a little after it, rendered by velto-host through the built plug-in: the chord
// sounds as it does after the program was picked, whatever program played before, the arpeggio programs of
// the factory library (whose arpeggiator the change switches off) included.
#include "factory-bank/program_measures.h"
#include "host/midi_bytes.h"
#include "velto-host/midi_file.h"

#include "integration/part_render.h"
#include "support/case_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

constexpr int32_t kBlock = 512;
constexpr uint16_t kTicksPerQuarter = 480; // 120 BPM: 960 ticks a second
constexpr double kTicksPerSecond = 2.0 * kTicksPerQuarter;
constexpr double kChangeAt = 0.5; // seconds; the previous program is chosen at 0
constexpr double kHeldSeconds = 1.5;
constexpr double kWindowSeconds = 0.5;
constexpr double kLevelToleranceDb = 1.0;

// The program changed to: one whose sound depends neither on when its notes come nor on the program before it
// (free-running modulation would make the windows differ whatever the change did).
constexpr const char* kTargetName = "Stab Brass";
constexpr test::ProgramPick kTarget{2, 3, 1};

struct Previous
{
    const char* name;
    test::ProgramPick pick;
    int32_t rate;
};

uint32_t ticksOf(double seconds)
{
    return static_cast<uint32_t>(std::lround(seconds * kTicksPerSecond));
}

test::Bytes changeTo(uint32_t delta, const test::ProgramPick& p)
{
    return test::concat({test::event(delta, {0xB0, 0, static_cast<uint8_t>(p.msb)}),
                         test::event(0, {0xB0, 32, static_cast<uint8_t>(p.lsb)}),
                         test::event(0, {0xC0, static_cast<uint8_t>(p.number)})});
}

/// The part: when previous is given, that program at 0 and the change to the target at kChangeAt; then C3,
/// G3, C4 and E4 struck `after` seconds past kChangeAt and held kHeldSeconds.
host::MidiFile partOf(const Previous* previous, double after)
{
    test::Bytes track;
    uint32_t now = 0;
    if (previous)
    {
        track = test::concat({changeTo(0, previous->pick), changeTo(ticksOf(kChangeAt), kTarget)});
        now = ticksOf(kChangeAt);
    }
    const uint32_t chordAt = ticksOf(kChangeAt + after);
    const uint8_t keys[] = {48, 55, 60, 64};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        track = test::concat({track, test::event(i == 0 ? chordAt - now : 0, {0x90, keys[i], 100})});
    for (std::size_t i = 0; i < std::size(keys); ++i)
        track = test::concat({track, test::event(i == 0 ? ticksOf(kHeldSeconds) : 0, {0x80, keys[i], 0})});
    track = test::concat({track, test::endOfTrack()});
    const test::Bytes bytes = test::midiFile(0, kTicksPerQuarter, {track});
    host::MidiFile midi;
    std::string error;
    EXPECT_TRUE(midi.parse(bytes.data(), bytes.size(), error)) << error;
    return midi;
}

TEST(ProgramChange, NotesAfterAChangeFromAnyProgramSoundAsAfterAPick)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const Previous previousPrograms[] = {
        {"Up Eighths Arp", {0, 1, 2}, 44100},
        {"Random Arp", {0, 3, 0}, 44100}, // its lists follow the keys only at the end of its pattern
        {"Bright Poly Keys", {5, 2, 0}, 44100},
#ifdef VELTO_FACTORY_SOUND_CHECK // where the plug-in plays at speed: every arpeggio program of the library
        {"Down Sixteenths Arp", {0, 2, 1}, 48000},
        {"Two Octave Arp", {0, 1, 1}, 44100},
        {"Up Down Pluck Arp", {0, 0, 1}, 48000},
        {"Swing Arp", {0, 1, 0}, 44100},
        {"Acid Line Arp", {0, 2, 0}, 48000},
        {"Gated Arp Shimmer", {0, 0, 0}, 44100},
#endif
    };
    const double afters[] = {0.0, 0.05}; // the chord with the change, or while the change still loads

    std::map<std::pair<int32_t, double>, factory::Stereo> picked; // by rate and chord time
    for (const Previous& previous : previousPrograms)
        for (const double after : afters)
        {
            SCOPED_TRACE(test::rowTrace(previousPrograms, previous));
            SCOPED_TRACE(testing::Message()
                         << "chord " << std::lround(after * 1000.0) << " ms after the change");
            const auto key = std::make_pair(previous.rate, after);
            if (!picked.count(key))
            {
                std::string pickedName;
                picked[key] =
                    test::renderPart(partOf(nullptr, after), previous.rate, kBlock, kTarget, pickedName);
                ASSERT_EQ(pickedName, kTargetName);
            }
            const factory::Stereo& pick = picked[key];
            std::string changedName;
            const factory::Stereo changed = test::renderPart(partOf(&previous, after), previous.rate, kBlock,
                                                             test::ProgramPick{}, changedName);
            EXPECT_EQ(changedName, kTargetName);

            const double chord = kChangeAt + after;
            for (double from = chord; from + kWindowSeconds <= chord + kHeldSeconds + 1e-9;
                 from += kWindowSeconds)
                EXPECT_NEAR(factory::rmsDb(changed, from, from + kWindowSeconds),
                            factory::rmsDb(pick, from, from + kWindowSeconds), kLevelToleranceDb)
                    << "dBFS from " << from - chord << " s into the chord";
            // The two start at different places of the engine's 44-sample frames: up to a frame apart either
            // way.
            const long changedOnset = test::onsetOf(changed);
            if (changedOnset < 0)
            {
                ADD_FAILURE() << "silent";
                continue;
            }
            const long delay = changedOnset - test::onsetOf(pick);
            EXPECT_GE(delay, -44);
            EXPECT_LE(delay, kBlock + 44) << "samples; within a block (and its engine frame)";
        }
}

} // namespace
} // namespace velto
