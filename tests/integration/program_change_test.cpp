// Parts that change the program with bank select and a program change, as a host's clip does, rendered by
// velto-host through the built plug-in, as a host that drives the timer plays them and as a host's export
// renders them (the timer left to the plug-in): a command-line export, which says that it renders offline,
// and a DAW's export, which processes on an audio thread of its own and says nothing, so that the plug-in
// knows it only by its pace. The notes sent with a change sound with the new program as the same notes do
// once the program was picked before, whatever came before the change, and start within a block of their
// keys.
#include "integration/timed_part.h"

#include "support/case_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

constexpr double kBar = 2.0; // seconds at 120 BPM

/// How a host plays a part: driving the timer, or as an export at a pace the test sets (as fast as it goes,
/// slower or faster than real time, or right after a second of real-time play without pre-roll). The
/// command-line export says that it renders offline, and the plug-in waits for its timer's work wherever it
/// falls due. A DAW's export says nothing: the plug-in tells it by its pace, and takes it for an export only
/// while it runs ahead of the clock, once it has gained a quarter of a second on it (after about 0.33 s of
/// audio at 4 x). Until then, in one slower than real time throughout, and after a stall until it runs ahead
/// again, a change gets a live host's short wait and lands where the timer's thread ends its work, which
/// depends on the machine; otherwise it lands where it falls due. So a DAW's export plays a part after a bar
/// of silence (whole bars: a sequence's gate keeps to its grid), and every change of the part comes once the
/// plug-in can know it.
struct HostPace
{
    const char* name;
    bool exportLike;
    bool daw;              // a DAW's export, on an audio thread of its own (else the command-line one)
    double pace;           // seconds of audio per second of the clock; 0: as fast as the blocks come
    double realTimeBefore; // seconds of real-time play before the export
    double silenceBefore;  // seconds of silence that the test puts before the part
};
constexpr HostPace kDriven{"driven", false, false, 0.0, 0.0, 0.0};
constexpr HostPace kExport{"export", true, false, 0.0, 0.0, 0.0};
constexpr HostPace kSlowCommandLineExport{"slow command-line export", true, false, 0.6, 0.0, 0.0};
constexpr HostPace kSlowExport{"slow export", true, true, 0.6, 0.0, kBar};
// The faster DAW's exports keep a pace the test sets, 4 x, rather than going as fast as they can: well beyond
// the 1.15 x from which the plug-in takes a host for faster than real time (it tells after about 0.37 s of
// audio, from a start or from real-time play), and kept from run to run (the release build renders these
// parts many times faster, even on a machine that other work keeps busy), so that the point where the
// plug-in tells does not move with the machine's load.
constexpr HostPace kFastExport{"fast export", true, true, 4.0, 0.0, kBar};
constexpr HostPace kExportAfterRealTime{"export right after real-time play", true, true, 4.0, 1.0, kBar};

// What a DAW's export that says nothing of its process level is promised, by the times its blocks started on
// this machine: one that ran ahead of the clock as the plug-in tells an export (ranAheadThrough) from each
// change until its work is done (the fade-out over sounding notes, and the reprogramming after it) has its
// changes land where they fall due, and renders the same samples every time. A slower export cannot be told
// from a live host that a busy machine makes late, nor the blocks after a stall, or after a full wait of the
// plug-in's that outlasted the export's lead, from a live host catching up: the plug-in then takes it for
// live, and its changes come where the timer's work ends (the notes still sound, with the program asked
// for). Every other host keeps its promise at any pace. Prints the pace reached.
struct ChangeSpan
{
    double from;  // the change, or the notes sent before it
    double until; // the notes sent with or after it
};
bool keepsItsPromise(const HostPace& host, const test::PlayedPart& played,
                     const std::vector<ChangeSpan>& changes)
{
    if (!host.daw)
        return true;
    // Over sounding notes the reprogramming comes after the fade-out, in the block that ends it or the next.
    const double work = static_cast<double>(kFade + 2 * kBlock) / 44100.0;
    bool ahead = true;
    for (const ChangeSpan& change : changes)
        ahead = ahead && test::ranAheadThrough(played, kBlock, 44100.0, change.from, change.until + work);
    const test::PaceReached reached = test::paceReached(played, kBlock, 44100.0, changes.front().from);
    std::printf("%s: %.2f x real time before its first change, %.2f x over the second nearest real time%s\n",
                host.name, reached.before, reached.nearestOne,
                ahead ? "" : ": taken for live in part, its changes follow the timer");
    return ahead;
}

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
// goes; a DAW's export slower than real time, or at 4 x right after real-time play); whatever program came
// before (an arpeggio, a sequence, a plain one), with the pedal held across the change or not, and whether
// the change comes over silence or over notes still sounding. Their first sound, their level while held (and
// while the pedal holds them), and where their sound ends. A DAW's export plays the part after a bar of
// silence: a first change at its start would come before the plug-in knows the export's pace and land where
// the timer's thread ends its work, and the notes still sounding at the second change, which the new notes
// follow after a silence, would not be the same from one machine to another (after real-time play, a first
// program that came 0.25 s late left no silence there).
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

    for (const HostPace& host : {kDriven, kExport, kSlowExport, kExportAfterRealTime})
        for (const Previous& before : previous)
            for (const After& a : after)
                for (const bool pedal : {false, true})
                    for (const bool overSound : {false, true})
                    {
                        if (!before.everyRow &&
                            (pedal || overSound || (a.seconds != 0.0 && a.seconds != 0.05)))
                            continue;
                        // The slow exports and those right after real-time play take the notes with the
                        // change only: over silence without the pedal, and over sounding notes with it held.
                        const bool paced = host.pace > 0.0 || host.realTimeBefore > 0.0;
                        if (paced && (a.seconds != 0.0 || !before.everyRow || pedal != overSound))
                            continue;
#ifndef VELTO_FACTORY_SOUND_CHECK
                        // The sanitizer tree plays one row per program before, where the plug-in is slow: a
                        // host that drives the timer and the slow export (slower than real time, a pace no
                        // machine can outrun, where a slow plug-in may not reach a faster one), the notes
                        // with the change, and over sounding notes with the pedal held where a program plays
                        // every row.
                        if ((host.exportLike && !(host.pace > 0.0 && host.pace < 1.0)) || a.seconds != 0.0 ||
                            pedal != before.everyRow || overSound != before.everyRow)
                            continue;
#endif
                        SCOPED_TRACE(std::string(host.name) + ", after " + before.program.name + " (" +
                                     before.kind + "), notes " + a.what +
                                     (pedal ? ", pedal held" : ", no pedal") +
                                     (overSound ? ", over sounding notes" : ", over silence"));
                        const Program& p = before.program;
                        const double start = host.silenceBefore;
                        const double changeAt = start + kChangeAt;
                        const double notesAt = changeAt + a.seconds;
                        TimedPart part = bankAndProgram(start, p.msb, p.lsb, p.number) +
                                         bankAndProgram(changeAt, brass.msb, brass.lsb, brass.number) +
                                         notes(notesAt, pedal);
                        if (overSound)
                            part = part + keysHeld(start + 0.3, kChangeAt, {50, 53, 57});
                        if (pedal)
                            part.push_back(pedalAt(changeAt - 0.1, true));
                        host::RenderSettings settings = settingsOf(kRate, host);
                        settings.tailSeconds = 1.0;
                        const test::PlayedPart changed = playPart(part, settings);
                        EXPECT_EQ(changed.programName, brass.name);
                        if (!keepsItsPromise(host, changed, {{start, start}, {changeAt, notesAt}}))
                        {
                            EXPECT_GE(soundAfter(changed.audio, notesAt), 0) << "the notes never sound";
                            continue;
                        }
                        const test::PlayedPart& reference = picked[pedal];

                        const long notesSample = std::lround(notesAt * kRate);
                        const long pickedSample = std::lround(kPickedAt * kRate);
                        // Over notes still sounding, the new ones follow their fade-out: their first sound is
                        // the last one after a silence until the latest they may start.
                        const long fadeLeft =
                            overSound ? std::max(0L, kFade - std::lround(a.seconds * kRate)) : 0;
                        const double latest =
                            notesAt + static_cast<double>(fadeLeft + 2 * kBlock + 2 * kFrame) / kRate;
                        const long onset = overSound ? test::lastSoundAfter(changed.audio, changeAt, latest)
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

// A phrase file of eight changes, each with the chord that follows it (the first the Trance Gate Sequence,
// whose gate follows the transport), exported by the command-line export six times in a row as fast as it
// goes and twice slower than real time, and by a DAW's export three times at 4 x: every time the same
// samples, and every chord starts within a block of its keys and plays as the same chord does once its
// program was picked. A DAW's export plays the file after a bar of silence, by which the plug-in knows its
// pace: at the start, the first change would land where the timer's thread ends its work. Where a busy
// machine held a DAW's export back at a change, its render keeps the promise of a live host's only.
TEST(ProgramChange, AnExportPlaysEveryChangeAsAPickEveryTime)
{
    constexpr int32_t kRate = 44100;
    constexpr double kSpan = kBar; // from one change to the next
    constexpr double kHeld = 1.56; // keys let go between two steps of a sequence
#ifdef VELTO_FACTORY_SOUND_CHECK
    const std::pair<HostPace, int> renders[] = {{kExport, 6}, {kSlowCommandLineExport, 2}, {kFastExport, 3}};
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
    // fast as it goes and slower than real time, and by a DAW's export slower than real time (a pace that a
    // slow plug-in cannot miss), which is taken for live: its chords sound.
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
    for (const auto& [host, count] : renders)
    {
        TimedPart file;
        for (std::size_t i = 0; i < phrases.size(); ++i)
        {
            const Program& p = phrases[i];
            const double at = host.silenceBefore + kSpan * static_cast<double>(i);
            file = file + bankAndProgram(at, p.msb, p.lsb, p.number) + keysHeld(at, kHeld, {48, 55, 60, 64});
        }
        factory::Stereo first;
        for (int render = 0; render < count; ++render)
        {
            SCOPED_TRACE(std::string(host.name) + ", render " + std::to_string(render));
            const test::PlayedPart played = playPart(file, settingsOf(kRate, host, 0.5));
            EXPECT_EQ(played.programName, phrases.back().name);
            std::vector<ChangeSpan> changes;
            for (std::size_t i = 0; i < phrases.size(); ++i)
            {
                const double at = host.silenceBefore + kSpan * static_cast<double>(i);
                changes.push_back({at, at});
            }
            if (!keepsItsPromise(host, played, changes))
            {
                for (std::size_t i = 0; i < phrases.size(); ++i)
                    EXPECT_GE(soundAfter(played.audio, host.silenceBefore + kSpan * static_cast<double>(i)),
                              0)
                        << "the chord with " << phrases[i].name << " never sounds";
                continue;
            }
            if (first.left.empty())
                first = played.audio;
            else
                EXPECT_TRUE(played.audio.left == first.left && played.audio.right == first.right)
                    << "the same samples as the first render that kept its promise";
            for (std::size_t i = 0; i < phrases.size(); ++i)
            {
                SCOPED_TRACE(phrases[i].name);
                const double at = host.silenceBefore + kSpan * static_cast<double>(i);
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
}

} // namespace
} // namespace velto
