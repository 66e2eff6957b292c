// Exports at the paces hosts render them (fast, slower than real time, right after playing in real time, on
// the thread that created the plug-in or on one of their own), each pace set by the test's host rather than
// by the speed of the machine: where no deadline can be missed the audio thread waits for the timer's work,
// so an export renders the same samples whatever the timer's thread does meanwhile (and whenever the host
// pauses between its calls), and every change plays as after a pick; a host that may play in real time waits
// a share of its block at most, and takes no lock by waiting, whichever thread made the plug-in; a timer kept
// away costs an export one bound, not one a block.
#include "plugin/export_host.h"

#include "support/case_names.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace velto
{
namespace
{

using test::ExportHost;
using test::ExportPace;
using test::Part;
using test::Timing;

constexpr double kRate = ExportHost::kRate;
// Blocks of a device's size, and small ones, where a host's calls come often and the timer's thread finds
// the audio thread between two of them most often.
constexpr int32_t kBlock = 512;
constexpr int32_t kSmallBlock = 64;
constexpr long kFrame = 44;
constexpr double kFadeSeconds = 0.0625;
const std::vector<int> kChord = {48, 55, 60, 64};

struct Program
{
    const char* name;
    int msb, lsb, number;
};
constexpr Program kBrightPolyKeys{"Bright Poly Keys", 5, 2, 0};
constexpr Program kBrass{"Analog Brass Section", 2, 2, 0};
constexpr Program kSoftFeltKeys{"Soft Felt Keys", 5, 0, 1};
constexpr Program kFormantTalkBass{"Formant Talk Bass", 1, 2, 0};
constexpr Program kClassicSawLead{"Classic Saw Lead", 6, 1, 0};
constexpr Program kTranceGate{"Trance Gate Sequence", 8, 3, 2};

Part programAt(double seconds, const Program& p)
{
    return test::bankAndProgramAt(seconds, p.msb, p.lsb, p.number, kRate);
}

/// Notes that a change brought, checked against the same notes once the program was picked as long before.
struct Check
{
    Program program;
    double changeAt;
    double notesAt;
    std::vector<int> keys;
    double heldFor;
    bool overSound; // the change came over notes still sounding: the new ones follow their fade-out
};

struct Script
{
    const char* name;
    Part part;
    double seconds;
    std::vector<Check> checks;
};

/// The parts of the reports: a change with a chord after it, then one with its chord; a change over notes
/// still sounding, with the pedal down, or with a panic and the chord again; a bass whose voice its mono play
/// keeps active; a sequence whose gate steps on its own.
std::vector<Script> scripts()
{
    const auto keys = [](double from, double to, std::vector<int> k)
    { return test::keysAt(from, to, k, kRate); };
    const auto cc = [](double at, int controller, int value)
    { return test::controllerAt(at, controller, value, kRate); };
    std::vector<Script> all = {
        {"a_chord_after_the_change_then_one_with_it",
         programAt(0.0, kBrightPolyKeys) + keys(0.1, 0.9, kChord) + programAt(2.0, kBrass) +
             keys(2.0, 3.5, kChord),
         4.0,
         {{kBrightPolyKeys, 0.0, 0.1, kChord, 0.8, false}, {kBrass, 2.0, 2.0, kChord, 1.5, false}}},
        {"over_sounding_notes_with_the_pedal_down",
         programAt(0.0, kSoftFeltKeys) + keys(0.5, 2.3, {50, 53, 57}) + cc(1.9, 64, 127) +
             programAt(2.0, kBrightPolyKeys) + keys(2.0, 2.5, kChord) + cc(2.04, 120, 0) + cc(4.0, 64, 0),
         4.5,
         {{kSoftFeltKeys, 0.0, 0.5, {50, 53, 57}, 1.4, false}}},
        {"over_sounding_notes_a_panic_and_the_chord_again",
         programAt(0.0, kSoftFeltKeys) + keys(0.5, 2.3, {50, 53, 57}) + programAt(2.0, kBrightPolyKeys) +
             keys(2.0, 2.5, kChord) + cc(2.01, 123, 0) + keys(2.03, 2.6, kChord),
         3.5,
         {{kSoftFeltKeys, 0.0, 0.5, {50, 53, 57}, 1.4, false},
          {kBrightPolyKeys, 2.0, 2.03, kChord, 0.5, true}}},
        {"a_bass_its_mono_play_keeps_active_then_a_lead",
         programAt(0.0, kFormantTalkBass) + keys(0.3, 1.3, {36, 43}) + programAt(2.0, kClassicSawLead) +
             keys(2.0, 2.8, {60, 64}),
         3.3,
         {{kFormantTalkBass, 0.0, 0.3, {36, 43}, 1.0, false},
          {kClassicSawLead, 2.0, 2.0, {60, 64}, 0.8, false}}},
        {"a_gated_sequence",
         programAt(0.0, kTranceGate) + keys(0.3, 1.3, kChord),
         1.8,
         {{kTranceGate, 0.0, 0.3, kChord, 1.0, false}}},
    };
    return all;
}

Part later(Part part, double seconds)
{
    for (test::PartEvent& e : part)
        e.frame += std::lround(seconds * kRate);
    return part;
}

/// The keys of a check played by a fresh plug-in once their program was picked as long before as the change
/// came before them: modulation that runs freely from a program's start (a tremolo, a chorus) then stands
/// where it stands under the checked notes.
const std::vector<float>& picked(const Check& c)
{
    static std::map<std::tuple<int, int, int, std::vector<int>, double, double>, std::vector<float>> cache;
    const double pickedAt = c.notesAt - c.changeAt;
    const auto key =
        std::make_tuple(c.program.msb, c.program.lsb, c.program.number, c.keys, c.heldFor, pickedAt);
    auto found = cache.find(key);
    if (found == cache.end())
    {
        const ExportPace offline{"offline", vst2::kProcessLevelOffline, 0.0, 1.0, false};
        found =
            cache
                .emplace(key,
                         test::renderApart(programAt(0.0, c.program) +
                                               test::keysAt(pickedAt, pickedAt + c.heldFor, c.keys, kRate),
                                           pickedAt + c.heldFor + 0.5, offline, false)
                             .stereo)
                .first;
    }
    return found->second;
}

/// The notes of a check sound as after a pick: they start within a block of their time (after the fade-out of
/// notes still sounding) and play at the picked level, window by window.
void expectAsPicked(const std::vector<float>& played, const Check& c, double shift, long block)
{
    SCOPED_TRACE(std::string("the notes of ") + c.program.name);
    const std::vector<float>& reference = picked(c);
    const double at = c.notesAt + shift;
    const long onset = test::onsetAfter(played, c.overSound ? at + kFadeSeconds - 0.001 : at - 0.001);
    const double pickedAt = c.notesAt - c.changeAt;
    const long pickedOnset = test::onsetAfter(reference, std::max(pickedAt - 0.001, 0.0));
    ASSERT_GE(onset, 0) << "they never sound";
    ASSERT_GE(pickedOnset, 0);
    const long late = (onset - std::lround(at * kRate)) - (pickedOnset - std::lround(pickedAt * kRate));
    // Events reach the engine at the boundaries of its frames: either onset may be up to a frame early.
    EXPECT_GE(late, -2 * kFrame);
    EXPECT_LE(late, (c.overSound ? std::lround(kFadeSeconds * kRate) : 0) + block + 2 * kFrame)
        << "samples late against the picked notes";
    const double from = static_cast<double>(onset) / kRate;
    const double pickedFrom = static_cast<double>(pickedOnset) / kRate;
    // Every plug-in built in a process starts its LFOs at the next points of one logistic map: only renders
    // that start from the same state (in copies of the process) play the same modulation. Within 1.5 dB: each
    // load also draws every voice's variation anew.
    if (!test::kRendersApart)
        return;
    for (double w = 0.0; w + 0.5 <= c.heldFor - 0.1; w += 0.5)
        EXPECT_NEAR(test::rmsDb(played, from + w, from + w + 0.5),
                    test::rmsDb(reference, pickedFrom + w, pickedFrom + w + 0.5), 1.5)
            << "dBFS, " << w << " s into the notes";
}

/// The first frame where two renders differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i / 2);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()) / 2);
}

TEST(ExportPace, AnExportRendersTheSameSamplesWhateverItsTimersThreadDoes)
{
    // Fast: fifty times real time; stopped at random and continued at 4 times (its changes fall where it
    // keeps to its schedule, not in the blocks that make up for a stop, which a live host's backlog after a
    // stall cannot be told from). A host that says nothing of its process level is known by its pace only
    // once it has run ahead of the clock, on whichever thread it processes: its part starts a second in (a
    // pre-roll), two where stops hide its pace. A host that says it renders offline is waited for at any
    // pace, from its first block.
    const ExportPace paces[] = {
        {"fast", vst2::kProcessLevelUnknown, 0.0, 50.0, false},
        {"fast_on_its_own_thread", vst2::kProcessLevelUnknown, 0.0, 50.0, true},
        {"right_after_real_time_play", vst2::kProcessLevelUnknown, 1.0, 50.0, true},
        {"fast_stopped_and_continued", vst2::kProcessLevelUnknown, 0.0, 4.0, true,
         Timing::StoppedAndContinued},
        {"says_offline_at_real_time_pace", vst2::kProcessLevelOffline, 0.0, 1.0, true},
        {"says_offline_slowly", vst2::kProcessLevelOffline, 0.0, 0.6, true, Timing::StoppedAndContinued},
        {"says_offline_on_the_creating_thread", vst2::kProcessLevelOffline, 0.0, 50.0, false},
    };
#ifdef VELTO_PLAYS_AT_SPEED
    const std::vector<Script> all = scripts();
#else
    // Where the plug-in is slow (the sanitizer trees): the script of most changes.
    const std::vector<Script> all = {scripts().front()};
#endif
    for (const ExportPace& pace : paces)
        for (const Script& script : all)
        {
            SCOPED_TRACE(std::string(pace.name) + ", " + script.name);
            const bool preRoll = pace.processLevel != vst2::kProcessLevelOffline;
            const double shift = !preRoll ? 0.0 : pace.timing == Timing::StoppedAndContinued ? 2.0 : 1.0;
            const Part part = later(script.part, shift);
            const double seconds = script.seconds + shift;
            // The same export in two copies of the process, one with a busy host beside it that pauses
            // between its calls; each starts from the same process-wide state, as the picked notes do.
            const test::Rendered quiet =
                test::renderApart(part, seconds, pace, false, {.block = kSmallBlock});
            const test::Rendered busy = test::renderApart(part, seconds, pace, true, {.block = kSmallBlock});
            ASSERT_FALSE(quiet.stereo.empty());
            for (TimerWait rule : quiet.rulesAtChanges)
                EXPECT_EQ(rule, TimerWait::Full) << "at a change";
            if (test::kRendersApart)
            {
                EXPECT_EQ(firstDifference(quiet.stereo, busy.stereo), -1)
                    << "the first frame that differs with a busy host";
            }
            for (const Check& c : script.checks)
                expectAsPicked(quiet.stereo, c, shift, kSmallBlock);
        }
}

TEST(ExportPace, AHostThatMayPlayInRealTimeWaitsAShareOfItsBlockAtMost)
{
    struct Case
    {
        const char* name;
        ExportPace pace;
        bool madeOnAnEndedThread;
        TimerWait first;  // at a change at the part's start
        TimerWait second; // at a change 1.5 s later
    };
    const Case cases[] = {
        {"real_time_on_a_device_thread",
         {"", vst2::kProcessLevelUnknown, 1.0, 1.0, true},
         false,
         TimerWait::Share,
         TimerWait::Share},
        // Made on a thread that ended: the device thread may have come with that thread's id.
        {"made_on_a_thread_that_ended",
         {"", vst2::kProcessLevelUnknown, 1.0, 1.0, true},
         true,
         TimerWait::Share,
         TimerWait::Share},
        {"says_real_time",
         {"", vst2::kProcessLevelRealtime, 0.0, 50.0, false},
         false,
         TimerWait::Share,
         TimerWait::Share},
        {"just_resumed_on_a_device_thread",
         {"", vst2::kProcessLevelUnknown, 0.0, 1.0, true},
         false,
         TimerWait::Share,
         TimerWait::Share},
        // A device that drops periods falls behind the clock by them, and keeps to it otherwise.
        {"drops_a_period_in_three_on_a_device_thread",
         {"", vst2::kProcessLevelUnknown, 1.0, 1.0, true, Timing::DropsOneInThree},
         false,
         TimerWait::Share,
         TimerWait::Share},
        // An export slower than real time cannot be told from a live host that a busy machine makes late.
        {"slow_export",
         {"", vst2::kProcessLevelUnknown, 0.0, 0.6, true},
         false,
         TimerWait::Share,
         TimerWait::Share},
        {"slow_export_stopped_and_continued",
         {"", vst2::kProcessLevelUnknown, 0.0, 0.6, true, Timing::StoppedAndContinued},
         false,
         TimerWait::Share,
         TimerWait::Share},
        // An export that starts right after real-time play is taken for real time until its lead tells.
        {"export_right_after_real_time_play",
         {"", vst2::kProcessLevelUnknown, 1.0, 50.0, true},
         false,
         TimerWait::Share,
         TimerWait::Full},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const Part part = programAt(0.0, kBrightPolyKeys) + test::keysAt(0.0, 1.0, kChord, kRate) +
                          programAt(1.5, kBrass) + test::keysAt(1.5, 2.5, kChord, kRate);
        ExportHost host({.madeOnAnEndedThread = c.madeOnAnEndedThread});
        const std::vector<float> played = host.render(part, 3.0, c.pace, true);
        ASSERT_EQ(host.rulesAtChanges().size(), 2u);
        EXPECT_EQ(host.rulesAtChanges()[0], c.first);
        EXPECT_EQ(host.rulesAtChanges()[1], c.second);
        // Whatever the timer's thread does, the chords come with their programs: the first at the latest once
        // the timer has done the work, the second at once where the host is waited for.
        EXPECT_GE(test::onsetAfter(played, 0.0), 0);
        if (c.second == TimerWait::Full)
            expectAsPicked(played, {kBrass, 1.5, 1.5, kChord, 1.0, false}, 0.0, kBlock);
        // The timer's thread may still be loading the last change when the part ends.
        const auto giveUp = std::chrono::steady_clock::now() + test::kHangGuard;
        std::string name;
        do
        {
            char text[vst2::kMaxProgramNameChars + 1] = {};
            test::dispatch(host.plugin(), vst2::effGetProgramName, 0, 0, text);
            name = text;
        } while (name != kBrass.name && std::chrono::steady_clock::now() < giveUp &&
                 (std::this_thread::sleep_for(std::chrono::milliseconds(1)), true));
        EXPECT_EQ(name, kBrass.name);
    }
}

/// A program change in every block of a part of seconds, between two programs, with a chord now and then.
/// Each falls in the middle of its block: the sub-blocks before it owe nothing new while the changes before
/// it may still be owed.
Part aChangeInEveryBlock(double seconds)
{
    Part part;
    int i = 0;
    for (double at = 300.0 / kRate; at < seconds; at += static_cast<double>(kBlock) / kRate, ++i)
    {
        part = part + programAt(at, i % 2 ? kBrass : kBrightPolyKeys);
        if (i % 8 == 0)
            part = part + test::keysAt(at, at + 0.1, kChord, kRate);
    }
    return part;
}

// With the timer kept away for the whole part and a change in every block, each block of a host that may
// play in real time waits its share at most, as the plug-in measures its own wait, and its audio thread
// takes no lock by waiting while a control thread takes the store in bursts, whatever thread made the
// plug-in. A block of 512 frames at 44.1 kHz may wait 2.9 ms; the test allows one late wake-up of a loaded
// machine beside it. A full wait would take the outage's bound (10 s).
TEST(ExportPace, ARealTimeHostWaitsItsShareAtMostAndTakesNoLockByWaiting)
{
    struct Case
    {
        const char* name;
        ExportPace pace;
        bool madeOnAnEndedThread;
        double seconds; // of the part
    };
    const Case cases[] = {
        {"real_time_on_a_device_thread", {"", vst2::kProcessLevelUnknown, 1.0, 1.0, true}, false, 1.0},
        {"made_on_a_thread_that_ended", {"", vst2::kProcessLevelUnknown, 1.0, 1.0, true}, true, 1.0},
        {"says_real_time", {"", vst2::kProcessLevelRealtime, 0.0, 50.0, false}, false, 1.0},
        {"just_resumed_on_a_device_thread", {"", vst2::kProcessLevelUnknown, 0.0, 1.0, true}, false, 1.0},
        {"drops_a_period_in_three_on_a_device_thread",
         {"", vst2::kProcessLevelUnknown, 1.0, 1.0, true, Timing::DropsOneInThree},
         false,
         1.0},
        {"slow_export", {"", vst2::kProcessLevelUnknown, 0.0, 0.6, true}, false, 1.0},
        // Live devices on the clock itself, whose blocks the plug-in's own waits can make late: saying
        // nothing they take no more locks by waiting than saying that they play in real time.
        {"live_device_says_nothing",
         {"", vst2::kProcessLevelUnknown, 0.0, 1.0, true, Timing::LiveDevice},
         false,
         2.0},
        {"live_device_says_real_time",
         {"", vst2::kProcessLevelRealtime, 0.0, 1.0, true, Timing::LiveDevice},
         false,
         2.0},
        {"live_device_stalled_once_says_nothing",
         {"", vst2::kProcessLevelUnknown, 0.0, 1.0, true, Timing::LiveDeviceStalledOnce},
         false,
         2.0},
        {"live_device_stalled_once_says_real_time",
         {"", vst2::kProcessLevelRealtime, 0.0, 1.0, true, Timing::LiveDeviceStalledOnce},
         false,
         2.0},
    };
    constexpr double kShare = kRealtimeWaitShare * kBlock / kRate;
    // A loaded machine can keep a thread whose share is over from running for tens of milliseconds
    // (33 ms were seen under the thread checker beside 16 busy processes); a full wait would take
    // the outage's bound.
    constexpr double kLateWake = 0.25;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        ExportHost host({.madeOnAnEndedThread = c.madeOnAnEndedThread});
        {
            // A host request that does not return: the timer's thread cannot tick meanwhile. Another control
            // thread takes the store in bursts, as the host's parameter requests do: an audio thread that
            // took it by waiting would wait for it.
            const std::lock_guard<platform::ControlLock> away(host.plugin().controlLock());
            std::atomic<bool> rendered{false};
            std::thread store(
                [&]
                {
                    while (!rendered.load())
                    {
                        {
                            const std::lock_guard<platform::WaitCountingMutex> held(
                                host.plugin().storeLock());
                            std::this_thread::sleep_for(std::chrono::microseconds(500));
                        }
                        std::this_thread::sleep_for(std::chrono::microseconds(500));
                    }
                });
            host.render(aChangeInEveryBlock(c.seconds), c.seconds, c.pace, false);
            rendered.store(true);
            store.join();
        }
        ASSERT_FALSE(host.rulesAtChanges().empty());
        for (TimerWait rule : host.rulesAtChanges())
            EXPECT_EQ(rule, TimerWait::Share) << "at a change";
        EXPECT_GT(host.plugin().timerWaits(), 0u);
        EXPECT_LE(host.plugin().longestBlockWait(), kShare + kLateWake) << "seconds waited in one block";
        EXPECT_EQ(host.lockWaits(), 0u) << "locks waited for on the audio thread";
    }
}

// A host that plays in real time right after an export, without a suspend between (a DAW after its export),
// is taken for live from its first blocks on: a change there waits a share of its block at most, and the
// chords sound.
TEST(ExportPace, AHostThatPlaysInRealTimeAfterAnExportIsWaitedForAsLive)
{
    const ExportPace exported{"", vst2::kProcessLevelUnknown, 0.0, 50.0, true};
    const ExportPace live{"", vst2::kProcessLevelUnknown, 0.0, 1.0, true};
    ExportHost host;
    host.render(programAt(1.0, kBrass) + test::keysAt(1.0, 1.5, kChord, kRate), 2.0, exported, false);
    ASSERT_EQ(host.rulesAtChanges(), std::vector<TimerWait>{TimerWait::Full});
    const std::vector<float> played =
        host.render(programAt(0.05, kBrightPolyKeys) + test::keysAt(0.05, 0.7, kChord, kRate) +
                        programAt(2.0, kBrass) + test::keysAt(2.0, 2.5, kChord, kRate),
                    3.0, live, false);
    EXPECT_EQ(host.rulesAtChanges(), (std::vector<TimerWait>{TimerWait::Share, TimerWait::Share}));
    EXPECT_GE(test::onsetAfter(played, 0.05), 0);
    EXPECT_GE(test::onsetAfter(played, 2.0), 0);
}

// A control call that does not return keeps the timer away: an offline export with a change in every block
// waits the outage's bound once, then plays on (the notes after a change play on the program in use once
// they have waited a second of audio); once the timer is back, a change is waited for again.
TEST(ExportPace, ATimerKeptAwayCostsAnExportOneBoundNotOneABlock)
{
    const ExportPace offline{"offline", vst2::kProcessLevelOffline, 0.0, 50.0, false};
    ExportHost host;
    host.plugin().setTimerOutageBound(0.2);
    {
        const std::lock_guard<platform::ControlLock> away(host.plugin().controlLock());
        host.render(aChangeInEveryBlock(0.5), 0.5, offline, false);
        EXPECT_EQ(host.plugin().timerWaits(), 1u) << "waits begun while the timer stayed away";
    }
    // The timer is back once a tick of it has ended: the tick that the outage held up.
    const uint32_t ticks = host.plugin().timerTicks();
    const auto giveUp = std::chrono::steady_clock::now() + test::kHangGuard;
    while (host.plugin().timerTicks() == ticks && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint32_t waitsBefore = host.plugin().timerWaits();
    const std::vector<float> played =
        host.render(programAt(0.1, kBrass) + test::keysAt(0.1, 0.6, kChord, kRate), 1.0, offline, false);
    EXPECT_GT(host.plugin().timerWaits(), waitsBefore) << "the change after the outage is waited for";
    EXPECT_GE(test::onsetAfter(played, 0.1), 0) << "the chord after the outage";
    char name[vst2::kMaxProgramNameChars + 1] = {};
    test::dispatch(host.plugin(), vst2::effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, kBrass.name);
}

} // namespace
} // namespace velto
