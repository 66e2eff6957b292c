// Parts that change the program with bank select and a program change, as a host's clip does, rendered by
// velto-host through the built plug-in: as a host that drives the timer plays them, and as a host's export
// renders them with the timer left to the plug-in (a command-line export, which says that it renders
// offline, and a DAW's export, which processes on an audio thread of its own and says nothing of it), as fast
// as it goes, slower or faster than real time, or right after real-time play. The plug-in takes a change
// where it falls due in its audio, whatever the host and its pace, so every host keeps one promise: the notes
// sent with a change sound with the new program as the same notes do once the program was picked before,
// whatever came before the change, and start within a block of their keys; and a part renders the same
// samples every time, whichever host plays it.
#include "integration/timed_part.h"

#include "support/case_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

using test::bankAndProgram;
using test::keysHeld;
using test::lastSound;
using test::pedalAt;
using test::playPart;
using test::soundAfter;
using test::TimedPart;

constexpr int32_t kBlock = 512;
constexpr long kFrame = 44;
constexpr long kFade = 2756; // the program-change fade-out at 44.1 kHz
constexpr double kWindowSeconds = 0.25;
constexpr float kHeard = 1e-4f; // -80 dBFS

struct Program
{
    const char* name;
    int msb, lsb, number;
};

/// One channel of a stereo render, as a stereo render of it alone.
factory::Stereo channelOf(const factory::Stereo& s, bool left)
{
    factory::Stereo one = s;
    one.right = left ? s.left : s.right;
    one.left = one.right;
    return one;
}

/// The first sample, in seconds, where two renders differ; -1 when they hold the same samples.
double firstDifference(const factory::Stereo& a, const factory::Stereo& b)
{
    const std::size_t n = std::min(a.left.size(), b.left.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return static_cast<double>(i) / a.rate;
    return a.left.size() == b.left.size() ? -1.0 : static_cast<double>(n) / a.rate;
}

/// How a host plays a part: driving the timer, or as an export at a pace the test sets (as fast as it goes,
/// slower or faster than real time, or right after a second of real-time play without pre-roll). None of it
/// reaches the sound, which follows the events and the blocks alone; real-time play before an export is a
/// second of blocks more, through which the plug-in runs on, so such a render is held to the samples of
/// another played after the same.
struct HostPace
{
    const char* name;
    bool exportLike;
    bool daw;              // a DAW's export, on an audio thread of its own (else the command-line one)
    double pace;           // seconds of audio per second of the clock; 0: as fast as the blocks come
    double realTimeBefore; // seconds of real-time play before the export
};
constexpr HostPace kDriven{"driven", false, false, 0.0, 0.0};
constexpr HostPace kExport{"command-line export", true, false, 0.0, 0.0};
constexpr HostPace kSlowCommandLineExport{"slow command-line export", true, false, 0.6, 0.0};
constexpr HostPace kSlowExport{"slow DAW export", true, true, 0.6, 0.0};
constexpr HostPace kFastExport{"fast DAW export", true, true, 4.0, 0.0};
constexpr HostPace kCommandLineAfterRealTime{"command-line export right after real-time play", true, false,
                                             0.0, 1.0};
constexpr HostPace kExportAfterRealTime{"DAW export right after real-time play", true, true, 4.0, 1.0};

/// The first render of a part by each kind of start (with or without real-time play before), which every
/// later render of it must repeat sample for sample.
class SameSamples
{
public:
    void expectSameAs(const HostPace& host, const factory::Stereo& audio)
    {
        for (const Render& first : renders_)
            if (first.realTimeBefore == host.realTimeBefore)
            {
                EXPECT_EQ(firstDifference(audio, first.audio), -1.0)
                    << "seconds: where the render first differs from the " << first.host << "'s";
                return;
            }
        renders_.push_back({host.name, host.realTimeBefore, audio});
    }

private:
    struct Render
    {
        const char* host;
        double realTimeBefore;
        factory::Stereo audio;
    };
    std::vector<Render> renders_;
};

host::RenderSettings settingsOf(int32_t rate, const HostPace& host, double tail = 0.0)
{
    host::RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = kBlock;
    settings.tailSeconds = tail;
    settings.exportLike = host.exportLike;
    settings.daw = host.daw;
    settings.exportPace = host.pace;
    settings.realTimeBefore = host.realTimeBefore;
    return settings;
}

host::RenderSettings pickedFirst(const Program& program, int32_t rate, double tail = 0.0)
{
    host::RenderSettings settings = settingsOf(rate, kDriven, tail);
    settings.program = program.number;
    settings.bankMsb = program.msb;
    settings.bankLsb = program.lsb;
    return settings;
}

TEST(ProgramChange, AChordWithTheChangeSoundsWithTheNewProgramWhileHeld)
{
    struct Case
    {
        Program program;
        double chordAfter; // seconds from the change to the chord
        int channel;
        int32_t rate;
    };
    constexpr double kHeldSeconds = 4.0;
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const Case cases[] = {
        {{"Electric Tine Keys", 5, 1, 1}, 0.0, 0, 44100},
#ifdef VELTO_FACTORY_SOUND_CHECK // where the plug-in plays at speed
        {{"Soft Sine Lead", 6, 0, 0}, 0.0, 9, 48000},
        {{"Round Sub Bass", 1, 0, 1}, 0.2, 0, 44100}, // a little after the change
        {{"Electric Tine Keys", 5, 1, 1}, 0.3, 15, 48000},
#endif
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        SCOPED_TRACE(c.program.name);
        const TimedPart chord = keysHeld(c.chordAfter, kHeldSeconds, {48, 55, 60, 64}, c.channel);
        const Program& p = c.program;
        const test::PlayedPart changed = playPart(
            bankAndProgram(0.0, p.msb, p.lsb, p.number, c.channel) + chord, settingsOf(c.rate, kDriven));
        const test::PlayedPart picked = playPart(chord, pickedFirst(p, c.rate));
        EXPECT_EQ(changed.programName, p.name);
        ASSERT_EQ(picked.programName, p.name);

        const double start = c.chordAfter + 0.05;
        const double end = c.chordAfter + kHeldSeconds;
        for (const bool left : {true, false})
        {
            SCOPED_TRACE(left ? "left" : "right");
            const factory::Stereo a = channelOf(changed.audio, left);
            const factory::Stereo b = channelOf(picked.audio, left);
            for (double from = start; from + kWindowSeconds <= end; from += kWindowSeconds)
                EXPECT_GT(factory::rmsDb(a, from, from + kWindowSeconds), -40.0)
                    << "silent from " << from << " s";
            EXPECT_NEAR(factory::rmsDb(a, start, end), factory::rmsDb(b, start, end), 1.0)
                << "the held chord's level, dBFS";
        }
        // The two start at different places of the engine's 44-sample frames: up to a frame apart either way.
        const long delay = soundAfter(changed.audio, 0.0) - soundAfter(picked.audio, 0.0);
        EXPECT_GE(delay, -kFrame);
        EXPECT_LE(delay, kBlock + kFrame) << "samples; within a block (and its engine frame)";
    }
}

// Notes sent with a change, or a little after it, against the same notes once the program was picked: as a
// host that drives the timer plays them and as an export renders them (the command-line export as fast as it
// goes; a DAW's export slower than real time, or at 4 x right after real-time play, against the command-line
// export after the same play); whatever program came before (an arpeggio, a sequence, a plain one), with the
// pedal held across the change or not, and whether the change comes over silence or over notes still
// sounding. Their first sound, their level while held (and while the pedal holds them), and where their sound
// ends; and every host renders the part's samples as the first did.
TEST(ProgramChange, NotesWithAChangeSoundAsAfterAPickWhateverCameBefore)
{
    constexpr int32_t kRate = 44100;
    constexpr double kChangeAt = 1.3;
    constexpr double kHeld = 1.06;      // keys let go between two steps of a sequence
    constexpr double kPedalHeld = 2.06; // the pedal let go that long after the notes
    constexpr double kPickedAt = 0.1;
    const Program brass{"Analog Brass Section", 2, 2, 0};
    struct Previous
    {
        const char* kind;
        Program program;
        bool everyRow; // or only the notes with the change and 0.05 s after, without the pedal, over silence
    };
    const Previous previous[] = {
        {"arpeggio", {"Up Eighths Arp", 0, 1, 2}, true},
        {"sequence", {"Trance Gate Sequence", 8, 3, 2}, true},
        {"plain", {"Bright Poly Keys", 5, 2, 0}, true},
        {"arpeggio", {"Random Arp", 0, 3, 0}, false}, // its lists follow the keys only at its pattern's end
#ifdef VELTO_FACTORY_SOUND_CHECK // where the plug-in plays at speed: every arpeggio program of the library
        {"arpeggio", {"Down Sixteenths Arp", 0, 2, 1}, false},
        {"arpeggio", {"Two Octave Arp", 0, 1, 1}, false},
        {"arpeggio", {"Up Down Pluck Arp", 0, 0, 1}, false},
        {"arpeggio", {"Swing Arp", 0, 1, 0}, false},
        {"arpeggio", {"Acid Line Arp", 0, 2, 0}, false},
        {"arpeggio", {"Gated Arp Shimmer", 0, 0, 0}, false},
#endif
    };
    struct After
    {
        const char* what;
        double seconds;
    };
    const After after[] = {{"with it", 0.0},
                           {"1 ms after", 0.001},
                           {"a block after", kBlock / static_cast<double>(kRate)},
                           {"0.05 s after", 0.05}};
#ifdef VELTO_FACTORY_SOUND_CHECK
    const HostPace hosts[] = {kDriven, kExport, kSlowExport, kCommandLineAfterRealTime, kExportAfterRealTime};
#else
    // The sanitizer tree, where the plug-in is slow: a host that drives the timer and the slow DAW export.
    const HostPace hosts[] = {kDriven, kSlowExport};
#endif
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);

    const auto notes = [&](double at, bool pedal)
    {
        TimedPart part = keysHeld(at, kHeld, {48, 55, 60, 64});
        if (pedal)
            part.push_back(pedalAt(at + kPedalHeld, false));
        return part;
    };
    test::PlayedPart picked[2];
    for (const bool pedal : {false, true})
        picked[pedal] =
            playPart((pedal ? TimedPart{pedalAt(0.0, true)} : TimedPart{}) + notes(kPickedAt, pedal),
                     pickedFirst(brass, kRate, 1.0));

    for (const Previous& before : previous)
        for (const After& a : after)
            for (const bool pedal : {false, true})
                for (const bool overSound : {false, true})
                {
                    if (!before.everyRow && (pedal || overSound || (a.seconds != 0.0 && a.seconds != 0.05)))
                        continue;
#ifndef VELTO_FACTORY_SOUND_CHECK
                    // The sanitizer tree plays one row per program before: the notes with the change, and
                    // over sounding notes with the pedal held where a program plays every row.
                    if (a.seconds != 0.0 || pedal != before.everyRow || overSound != before.everyRow)
                        continue;
#endif
                    SCOPED_TRACE(std::string("after ") + before.program.name + " (" + before.kind +
                                 "), notes " + a.what + (pedal ? ", pedal held" : ", no pedal") +
                                 (overSound ? ", over sounding notes" : ", over silence"));
                    const Program& p = before.program;
                    const double notesAt = kChangeAt + a.seconds;
                    TimedPart part = bankAndProgram(0.0, p.msb, p.lsb, p.number) +
                                     bankAndProgram(kChangeAt, brass.msb, brass.lsb, brass.number) +
                                     notes(notesAt, pedal);
                    if (overSound)
                        part = part + keysHeld(0.3, kChangeAt, {50, 53, 57});
                    if (pedal)
                        part.push_back(pedalAt(kChangeAt - 0.1, true));
                    SameSamples same;
                    for (const HostPace& host : hosts)
                    {
                        // The slow exports and those after real-time play, which take the clock's time, take
                        // the notes with the change only: over silence without the pedal, and over sounding
                        // notes with it held.
                        const bool paced = host.pace > 0.0 || host.realTimeBefore > 0.0;
                        if (paced && (a.seconds != 0.0 || !before.everyRow || pedal != overSound))
                            continue;
                        SCOPED_TRACE(host.name);
                        host::RenderSettings settings = settingsOf(kRate, host);
                        settings.tailSeconds = 1.0;
                        const test::PlayedPart changed = playPart(part, settings);
                        EXPECT_EQ(changed.programName, brass.name);
                        same.expectSameAs(host, changed.audio);
                        const test::PlayedPart& reference = picked[pedal];

                        const long notesSample = std::lround(notesAt * kRate);
                        const long pickedSample = std::lround(kPickedAt * kRate);
                        // Over notes still sounding, the new ones follow their fade-out: their first sound is
                        // the last one after a silence until the latest they may start.
                        const long fadeLeft =
                            overSound ? std::max(0L, kFade - std::lround(a.seconds * kRate)) : 0;
                        const double latest =
                            notesAt + static_cast<double>(fadeLeft + 2 * kBlock + 2 * kFrame) / kRate;
                        const long onset = overSound ? test::lastSoundAfter(changed.audio, kChangeAt, latest)
                                                     : soundAfter(changed.audio, notesAt);
                        const long pickedOnset = soundAfter(reference.audio, kPickedAt);
                        if (onset < 0)
                        {
                            ADD_FAILURE() << "the notes never sound";
                            continue;
                        }
                        const long late = (onset - notesSample) - (pickedOnset - pickedSample);
                        // Over notes still sounding, the new program waits for their fade-out.
                        // Events reach the engine at the boundaries of its frames: up to one early, one late.
                        EXPECT_GE(late, -2 * kFrame);
                        EXPECT_LE(late, fadeLeft + (overSound ? 2 : 1) * kBlock + kFrame)
                            << "samples late against the picked notes";

                        // While the keys are held, and while the pedal holds them after the keys are let go.
                        const double lateSeconds = static_cast<double>(std::max(late, 0L)) / kRate;
                        const double heldFor = (pedal ? kPedalHeld : kHeld) - lateSeconds - 0.05;
                        const double from = static_cast<double>(onset) / kRate;
                        const double pickedFrom = static_cast<double>(pickedOnset) / kRate;
                        for (double w = 0.05; w + 0.5 <= heldFor; w += 0.5)
                            EXPECT_NEAR(factory::rmsDb(changed.audio, from + w, from + w + 0.5),
                                        factory::rmsDb(reference.audio, pickedFrom + w, pickedFrom + w + 0.5),
                                        1.5)
                                << "the level " << w << " s into the notes, dBFS";
                        const long end = lastSound(changed.audio) - notesSample;
                        const long pickedEnd = lastSound(reference.audio) - pickedSample;
                        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(pickedEnd),
                                    kBlock + 2 * kFrame)
                            << "samples: the sound ends as after the pick, at the keys' or the pedal's "
                               "release";
                    }
                }
}

// A phrase file of eight changes, each with the chord that follows it (the first the Trance Gate Sequence,
// whose gate follows the transport), rendered by a host that drives the timer, and exported by the
// command-line export six times in a row as fast as it goes and twice slower than real time, and by a DAW's
// export three times at 4 x: every time the same samples, and every chord starts within a block of its keys
// and plays as the same chord does once its program was picked.
TEST(ProgramChange, AnExportPlaysEveryChangeAsAPickEveryTime)
{
    constexpr int32_t kRate = 44100;
    constexpr double kSpan = 2.0;  // from one change to the next: a bar at 120 BPM
    constexpr double kHeld = 1.56; // keys let go between two steps of a sequence
#ifdef VELTO_FACTORY_SOUND_CHECK
    const std::pair<HostPace, int> renders[] = {
        {kDriven, 1}, {kExport, 6}, {kSlowCommandLineExport, 2}, {kFastExport, 3}};
    // A pattern program after one whose release still sounds would wait for its fade-out, and its pattern
    // with it: the offbeat sequence follows a bass whose release is over by its change.
    const std::vector<Program> phrases = {
        {"Trance Gate Sequence", 8, 3, 2},   {"Electric Tine Keys", 5, 1, 1},
        {"Analog Brass Section", 2, 2, 0},   {"Up Eighths Arp", 0, 1, 2},
        {"Warm Analog Pad", 7, 2, 1},        {"Round Sub Bass", 1, 0, 1},
        {"Offbeat Chord Sequence", 8, 3, 1}, {"Glass Bell Keys", 5, 0, 0},
    };
#else
    // Where the plug-in is slow (the sanitizer tree): twice the first phrase, by the command-line export as
    // fast as it goes and slower than real time, and by a DAW's export slower than real time.
    const std::pair<HostPace, int> renders[] = {{kExport, 2}, {kSlowCommandLineExport, 2}, {kSlowExport, 2}};
    const std::vector<Program> phrases = {{"Trance Gate Sequence", 8, 3, 2}};
#endif
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    std::vector<test::PlayedPart> picked;
    for (const Program& p : phrases)
    {
        picked.push_back(playPart(keysHeld(0.0, kHeld, {48, 55, 60, 64}), pickedFirst(p, kRate)));
        ASSERT_EQ(picked.back().programName, p.name);
    }
    TimedPart file;
    for (std::size_t i = 0; i < phrases.size(); ++i)
    {
        const Program& p = phrases[i];
        const double at = kSpan * static_cast<double>(i);
        file = file + bankAndProgram(at, p.msb, p.lsb, p.number) + keysHeld(at, kHeld, {48, 55, 60, 64});
    }
    SameSamples same;
    for (const auto& [host, count] : renders)
        for (int render = 0; render < count; ++render)
        {
            SCOPED_TRACE(std::string(host.name) + ", render " + std::to_string(render));
            const test::PlayedPart played = playPart(file, settingsOf(kRate, host, 0.5));
            EXPECT_EQ(played.programName, phrases.back().name);
            same.expectSameAs(host, played.audio);
            for (std::size_t i = 0; i < phrases.size(); ++i)
            {
                SCOPED_TRACE(phrases[i].name);
                const double at = kSpan * static_cast<double>(i);
                // Over the release of the chord before, the new program waits for its fade-out: the chord's
                // first sound is looked for from the end of that fade on.
                const bool overSound = factory::peakDb(played.audio, at - 0.01, at) > -80.0;
                const double fadeEnd = overSound ? at + static_cast<double>(kFade) / kRate : at;
                const long onset = test::firstAbove(played.audio, fadeEnd, kHeard);
                const long pickedOnset = test::firstAbove(picked[i].audio, 0.0, kHeard);
                const long late = onset - std::lround(at * kRate) - pickedOnset;
                EXPECT_GE(late, -2 * kFrame);
                EXPECT_LE(late, (overSound ? kFade : 0) + kBlock + kFrame)
                    << "samples late against the picked chord";
                const double from = static_cast<double>(onset) / kRate;
                const double pickedFrom = static_cast<double>(pickedOnset) / kRate;
                for (double w = 0.05; w + 0.5 <= kHeld - 0.1; w += 0.5)
                    EXPECT_NEAR(factory::rmsDb(played.audio, from + w, from + w + 0.5),
                                factory::rmsDb(picked[i].audio, pickedFrom + w, pickedFrom + w + 0.5), 1.5)
                        << "the level " << w << " s into the chord, dBFS";
            }
        }
}

} // namespace
} // namespace velto
