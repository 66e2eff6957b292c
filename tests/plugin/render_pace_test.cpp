// Whether a host's processing runs ahead of the plug-in's own clock, as only an export does, and what the
// host says and shows of it: how long the audio thread may wait for the timer. A host that plays live is
// never taken for an export, however its blocks come; in doubt a host is taken for one that plays live.
#include "plugin/render_pace.h"
#include "plugin/timer_wait.h"

#include "platform/vst2/abi.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <random>
#include <vector>

namespace velto
{
namespace
{

using Clock = RenderPace::Clock;

constexpr double kRate = 44100.0;

std::chrono::nanoseconds seconds(double s)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

double audioOf(int32_t frames)
{
    return frames / kRate;
}

/// Where each block of a host starts, in seconds of the clock, and its frames; for an export, whether the
/// block keeps to the export's own schedule (not one of the blocks that make up for a stop).
struct Block
{
    double start;
    int32_t frames;
    bool onSchedule = true;
};
using Timeline = std::vector<Block>;

/// Each block's verdict, as the block after it would read it, and the most ground gained meanwhile.
std::vector<bool> aheadAt(const Timeline& t, double* mostGround = nullptr)
{
    RenderPace pace;
    std::vector<bool> out;
    for (const Block& b : t)
    {
        pace.blockStarts(Clock::time_point(seconds(b.start)), b.frames, static_cast<float>(kRate));
        out.push_back(pace.ahead());
        if (mostGround)
            *mostGround = std::max(*mostGround, pace.ground());
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Hosts that play live: a device thread that renders each period when the device asks for it.

/// Blocks of frames on the clock, a period each, after a start that fills the device's buffer of prefill
/// blocks back to back.
Timeline steady(int32_t frames, double audio, int prefill = 1)
{
    Timeline t;
    const double block = audioOf(frames);
    for (double at = 0.0; at < audio; at += block)
        t.push_back({std::max(0.0, at - (prefill - 1) * block), frames});
    return t;
}

/// A device clock a little faster or slower than the plug-in's: blocks of frames every period / speed.
Timeline clockedAt(int32_t frames, double speed, double audio)
{
    Timeline t;
    const double block = audioOf(frames);
    for (double at = 0.0; at < audio; at += block)
        t.push_back({at / speed, frames});
    return t;
}

/// A device period of periodFrames rendered as blocks of frames, back to back at the start of each period.
Timeline periodInBlocks(int32_t periodFrames, std::vector<int32_t> split, double audio)
{
    Timeline t;
    const double period = audioOf(periodFrames);
    for (double at = 0.0; at < audio; at += period)
    {
        // Back to back: each block right after the one before it, which takes no time of the clock here.
        for (int32_t frames : split)
            t.push_back({at, frames});
    }
    return t;
}

/// A period late now and then: every lateEvery-th block comes 20 ms late, the next on the clock.
Timeline lateNowAndThen(int32_t frames, int lateEvery, double audio)
{
    Timeline t = steady(frames, audio);
    for (auto i = static_cast<std::size_t>(lateEvery); i < t.size(); i += static_cast<std::size_t>(lateEvery))
        t[i].start += 0.02;
    return t;
}

/// A device that drops one period in dropEvery: no block for it, the next on the clock.
Timeline dropsPeriods(int32_t frames, int dropEvery, double audio)
{
    Timeline t;
    const double block = audioOf(frames);
    double period = 0.0;
    for (double at = 0.0; at < audio; at += block, period += 1.0)
    {
        if (static_cast<int64_t>(period) % dropEvery == dropEvery - 1)
            period += 1.0;
        t.push_back({period * block, frames});
    }
    return t;
}

/// A device thread that sleeps until each block is due and is woken late at random by a busy machine, up to
/// latest seconds, in one sleep of lateEvery: late by less than a period it keeps to its schedule; later than
/// that it drops what it missed and starts again from where it woke, rendering refill blocks back to back to
/// fill its buffer again (one: the next block a period later; two: a restarted device that buffers two).
Timeline wokenLate(int32_t frames, double latest, int lateEvery, double audio, unsigned seed, int refill = 1)
{
    Timeline t;
    std::minstd_rand random(seed);
    std::uniform_real_distribution<double> lateness(0.0, latest);
    const double block = audioOf(frames);
    double due = 0.0;
    for (double done = 0.0; done < audio;)
    {
        const double woke = due + (random() % static_cast<unsigned>(lateEvery) == 0 ? lateness(random) : 0.0);
        const int blocks = woke - due > block ? refill : 1;
        for (int i = 0; i < blocks; ++i, done += block)
            t.push_back({woke, frames});
        due = blocks > 1 ? woke + block : std::max(due + block, woke);
    }
    return t;
}

/// A device thread on the clock that stops for stall seconds once at stallAt (a real-time thread held up, the
/// process stopped and continued) and then renders the periods it owes back to back until it is on the clock
/// again.
Timeline backlogAfterAStall(int32_t frames, double stallAt, double stall, double audio)
{
    Timeline t;
    const double block = audioOf(frames);
    for (double at = 0.0; at < audio; at += block)
        t.push_back({at >= stallAt && at < stallAt + stall ? stallAt + stall : at, frames});
    return t;
}

/// A device on the clock whose block after each waitEvery-th comes late by what the plug-in waited in it,
/// wait seconds; the device then starts again from there, or (catchesUp) renders what it owes back to back.
Timeline lateByThePluginsWait(int32_t frames, int waitEvery, double wait, bool catchesUp, double audio)
{
    Timeline t;
    const double block = audioOf(frames);
    double due = 0.0;
    int64_t i = 0;
    for (double done = 0.0; done < audio; done += block, ++i)
    {
        const bool afterAWait = i > 0 && i % waitEvery == 0;
        const double start = afterAWait ? std::max(due, t.back().start + wait) : due;
        t.push_back({start, frames});
        due = catchesUp ? due + block : start + block;
    }
    return t;
}

/// A live host that starts right where an export ended, without a suspend between: its first block as soon as
/// the export's last call returned, the rest as its own timeline has them.
Timeline liveAfter(Timeline exported, const Timeline& live)
{
    const double from = exported.back().start + 0.001;
    for (const Block& b : live)
        exported.push_back({from + b.start, b.frames});
    return exported;
}

struct LiveHost
{
    const char* name;
    Timeline timeline;
    // What the device renders at its start before it keeps to its clock: its buffer, and a block it renders
    // at once after a first period that came late.
    int32_t firstPeriodFrames;
};

std::vector<LiveHost> liveHosts()
{
    return {
        {"real_time_blocks", steady(512, 60.0), 512},
        {"largest_device_period", steady(8192, 60.0), 8192},
        {"device_buffer_filled_at_its_start", steady(2048, 60.0, 3), 3 * 2048},
        {"device_period_in_small_blocks", periodInBlocks(8192, std::vector<int32_t>(128, 64), 60.0), 8192},
        {"period_split_768_and_256", periodInBlocks(1024, {768, 256}, 60.0), 1024},
        {"two_blocks_of_512_per_period_of_1024", periodInBlocks(1024, {512, 512}, 60.0), 1024},
        {"device_clock_200_ppm_fast_for_hours", clockedAt(4096, 1.0002, 3.0 * 3600.0), 4096},
        {"device_clock_200_ppm_slow_for_hours", clockedAt(4096, 0.9998, 3.0 * 3600.0), 4096},
        {"periods_late_now_and_then", lateNowAndThen(256, 7, 60.0), 256},
        {"drops_one_period_in_three", dropsPeriods(512, 3, 60.0), 512},
        {"drops_one_period_in_fifty", dropsPeriods(512, 50, 60.0), 512},
        {"drops_one_period_in_three_in_small_blocks", dropsPeriods(64, 3, 60.0), 64},
        {"drops_one_period_in_four_in_large_blocks", dropsPeriods(2048, 4, 60.0), 2048},
        {"woken_late_within_its_period", wokenLate(512, 0.011, 2, 60.0, 7), 2 * 512},
        {"woken_late_beyond_its_period_starts_again", wokenLate(512, 0.05, 8, 60.0, 8), 2 * 512},
        {"woken_late_in_small_blocks", wokenLate(64, 0.01, 8, 60.0, 9), 2 * 64},
        {"woken_late_in_large_blocks", wokenLate(2048, 0.2, 8, 60.0, 10), 2 * 2048},
        {"refills_two_blocks_after_a_late_period", wokenLate(512, 0.05, 4, 60.0, 11, 2), 2 * 512},
        {"refills_two_blocks_on_a_very_busy_machine", wokenLate(512, 0.3, 2, 60.0, 12, 2), 2 * 512},
        {"backlog_after_a_half_second_stall", backlogAfterAStall(512, 3.0, 0.5, 20.0), 512},
        {"backlog_after_the_process_stopped_two_seconds", backlogAfterAStall(512, 3.0, 2.0, 20.0), 512},
        {"backlog_in_small_blocks", backlogAfterAStall(64, 3.0, 2.0, 20.0), 64},
        {"late_by_the_plugins_wait_then_starts_again", lateByThePluginsWait(512, 3, 0.3, false, 30.0), 512},
        {"late_by_the_plugins_wait_then_catches_up", lateByThePluginsWait(512, 3, 0.3, true, 30.0), 512},
        {"late_by_short_waits_in_every_block", lateByThePluginsWait(64, 1, 0.002, true, 30.0), 64},
    };
}

// A host that plays live stands ahead of the clock by its device's buffer at most, however its blocks come:
// it is never taken for an export, and never gains a buffer's worth of ground.
TEST(RenderPace, AHostThatPlaysLiveIsNeverTakenForAnExport)
{
    const std::vector<LiveHost> hosts = liveHosts();
    for (const LiveHost& h : hosts)
    {
        SCOPED_TRACE(velto::test::rowTrace(hosts, h));
        double ground = 0.0;
        const std::vector<bool> ahead = aheadAt(h.timeline, &ground);
        const auto first = std::find(ahead.begin(), ahead.end(), true);
        EXPECT_EQ(first, ahead.end()) << "taken for an export at block " << first - ahead.begin();
        EXPECT_LT(ground, RenderPace::kRealtimeLeadSeconds) << "seconds of ground gained";
    }
}

// A host that plays live right after an export, without a suspend between (a DAW after its export), is taken
// for live from the first block that does not run on ahead. Where it starts at once after the export's last
// call, the blocks that fill its buffer cannot be told from the export going on; none after them is an
// export's, whatever the plug-in waited in them.
TEST(RenderPace, AHostThatPlaysLiveAfterAnExportIsTakenForLiveFromItsFirstPeriod)
{
    const Timeline exports[] = {clockedAt(512, 10.0, 10.0), clockedAt(64, 50.0, 10.0),
                                clockedAt(2048, 4.0, 10.0)};
    std::vector<LiveHost> hosts = liveHosts();
    hosts.push_back({"waited_for_in_its_first_block", lateByThePluginsWait(512, 1, 0.3, false, 10.0), 512});
    for (const Timeline& exported : exports)
        for (const LiveHost& h : hosts)
        {
            SCOPED_TRACE(velto::test::rowTrace(hosts, h));
            SCOPED_TRACE(testing::Message() << "after an export in blocks of " << exported.front().frames);
            // Ten seconds of each: enough to show every pattern, and of the export to stand far ahead.
            Timeline live;
            for (const Block& b : h.timeline)
                if (b.start < 10.0)
                    live.push_back(b);
            const std::vector<bool> ahead = aheadAt(liveAfter(exported, live));
            ASSERT_TRUE(ahead[exported.size() - 1]) << "the export was known";
            int32_t frames = 0;
            for (std::size_t i = exported.size(); i < ahead.size();
                 frames += live[i - exported.size()].frames, ++i)
                if (frames >= h.firstPeriodFrames && ahead[i])
                {
                    ADD_FAILURE() << "taken for an export " << audioOf(frames) << " s into live play";
                    break;
                }
        }
}

// The plug-in's full waits and the host's blocks, played against each other as they come: each block that the
// plug-in takes for an export's waits wait seconds in full (a change owed in every block, the timer slow),
// and the host's next block comes when its clock says or once that call has returned, whichever is later.
struct Played
{
    std::vector<bool> ahead;
    std::size_t firstLive = 0; // the first block after the export
};

/// An export at speed, then live play with a change in every block on a device of period frames that starts
/// at once after the export's last call; a block later than a period makes it start again from there unless
/// it catchesUp (then it renders what it owes back to back).
Played exportThenLive(int32_t frames, double speed, double wait, bool catchesUp)
{
    constexpr double kRender = 0.0005; // a block's own work
    const double block = audioOf(frames);
    RenderPace pace;
    Played played;
    double start = 0.0;
    double waited = 0.0;
    // Changes come in live play only: the export is known when it ends.
    const auto call = [&](double at, bool changes)
    {
        pace.blockStarts(Clock::time_point(seconds(at)), frames, static_cast<float>(kRate), waited);
        played.ahead.push_back(pace.ahead());
        waited = changes && pace.ahead() ? wait : 0.0;
        return at + kRender + waited; // when the call returns
    };
    double returned = 0.0;
    for (double audio = 0.0; audio < 5.0; audio += block)
    {
        start = std::max(audio / speed, returned);
        returned = call(start, false);
    }
    played.firstLive = played.ahead.size();
    double due = returned;
    for (double audio = 0.0; audio < 5.0; audio += block)
    {
        start = std::max(due, returned);
        returned = call(start, true);
        due = catchesUp || start - due <= block ? due + block : start + block;
    }
    return played;
}

// What the plug-in waits in full makes the host's next block late. Only the block right after one that ran
// ahead is excused for it, as an export going on: a live host after an export that the waits make late is
// taken for live at the block after, whether it starts again from there or catches up.
TEST(RenderPace, ALiveHostThatThePluginsWaitsMakeLateIsTakenForLiveAtTheNextBlock)
{
    struct Case
    {
        const char* name;
        int32_t frames;
        double wait;
        bool catchesUp;
    };
    const Case cases[] = {
        {"waits_of_a_busy_machine_then_starts_again", 512, 0.3, false},
        {"waits_of_a_busy_machine_then_catches_up", 512, 0.3, true},
        {"waits_beyond_its_period_in_small_blocks", 64, 0.003, false},
        {"waits_beyond_its_period_in_small_blocks_then_catches_up", 64, 0.003, true},
        {"waits_within_its_period", 512, 0.002, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const Played played = exportThenLive(c.frames, 10.0, c.wait, c.catchesUp);
        ASSERT_TRUE(played.ahead[played.firstLive - 1]) << "the export was known";
        std::size_t ahead = 0;
        for (std::size_t i = played.firstLive; i < played.ahead.size(); ++i)
            ahead += played.ahead[i];
        EXPECT_LE(ahead, 2u) << "live blocks waited for in full";
    }
}

// An export whose blocks the plug-in's full waits make late, one in every forty (the load of a change, and
// the reprogramming after it) goes on being waited for as the export it is at the block after each wait, in
// small blocks where a wait outlasts the export's lead over its block, and beside a busy machine's waits.
TEST(RenderPace, AnExportThatThePluginsWaitsMakeLateIsStillTakenForOneAtTheBlockAfter)
{
    struct Case
    {
        const char* name;
        int32_t frames;
        double speed;
        double wait;
    };
    const Case cases[] = {
        {"small_blocks", 64, 4.0, 0.0026},
        {"small_blocks_fast", 64, 50.0, 0.0026},
        {"busy_machine", 512, 10.0, 0.05},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const double block = audioOf(c.frames);
        RenderPace pace;
        double at = 0.0;
        double waited = 0.0;
        std::size_t afterAWait = 0;
        std::size_t aheadAfterAWait = 0;
        for (int64_t i = 0; static_cast<double>(i) * block < 10.0; ++i)
        {
            pace.blockStarts(Clock::time_point(seconds(at)), c.frames, static_cast<float>(kRate), waited);
            if (waited > 0.0)
            {
                ++afterAWait;
                aheadAfterAWait += pace.ahead();
            }
            // The export's changes come once it is known: from the second second on.
            waited = pace.ahead() && i % 40 == 0 && static_cast<double>(i) * block > 1.0 ? c.wait : 0.0;
            at += block / c.speed + waited;
        }
        ASSERT_GT(afterAWait, 10u);
        EXPECT_EQ(aheadAfterAWait, afterAWait) << "blocks after a wait taken for the export";
    }
}

// ---------------------------------------------------------------------------------------------------------
// Exports: a renderer that keeps a schedule of its own.

/// speed times real time, each block when the schedule says, the first at the clock's start.
Timeline paced(int32_t frames, double speed, double audio)
{
    return clockedAt(frames, speed, audio);
}

/// A renderer that keeps a schedule of speed times real time, stopped at random for 20 to 300 ms after runs
/// of as long (a machine whose load comes and goes): after each stop it renders back to back until it is on
/// its schedule again.
Timeline stoppedAndContinued(int32_t frames, double speed, double audio, unsigned seed)
{
    Timeline t;
    std::minstd_rand random(seed);
    std::uniform_real_distribution<double> length(0.02, 0.3);
    const double block = audioOf(frames);
    double now = 0.0;
    double runUntil = length(random);
    for (double done = 0.0; done < audio; done += block)
    {
        const double scheduled = done / speed;
        now = std::max(now, scheduled);
        if (now >= runUntil)
        {
            now += length(random);
            runUntil = now + length(random);
        }
        t.push_back({now, frames, now == scheduled});
    }
    return t;
}

// An export runs ahead of the clock as fast as it goes or faster than 1.15 times real time, and is taken for
// one once it has gained a device's buffer on the clock; after a stop, at every block that keeps to its
// schedule again. One that is slower than real time, or near it, cannot be told from a live host that a busy
// machine makes late: it is taken for live.
TEST(RenderPace, AnExportIsTakenForOneWhileItRunsAheadOfTheClock)
{
    struct Case
    {
        const char* name;
        Timeline timeline;
        bool ahead;
        double shownBy; // seconds of audio from which on every block on its schedule is taken for what it is
    };
    const Case cases[] = {
        {"export", paced(512, 10.0, 5.0), true, 0.3},
        {"export_in_small_blocks", paced(64, 4.0, 5.0), true, 0.4},
        {"export_in_large_blocks", paced(4096, 50.0, 5.0), true, 0.4},
        {"export_at_one_and_a_fifth_real_time", paced(512, 1.2, 30.0), true, 5.0},
        {"fast_export_stopped_and_continued", stoppedAndContinued(512, 4.0, 20.0, 4), true, 1.0},
        {"fast_export_stopped_and_continued_in_small_blocks", stoppedAndContinued(64, 4.0, 20.0, 5), true,
         1.0},
        {"near_real_time", paced(512, 1.05, 60.0), false, 0.0},
        {"slow_export", paced(512, 0.6, 20.0), false, 0.0},
        {"slow_export_in_small_blocks", paced(64, 0.6, 20.0), false, 0.0},
        {"slow_export_stopped_and_continued", stoppedAndContinued(512, 0.6, 20.0, 1), false, 0.0},
        {"a_third_of_real_time", paced(512, 1.0 / 3.0, 20.0), false, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const std::vector<bool> ahead = aheadAt(c.timeline);
        double audio = 0.0;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < ahead.size(); audio += audioOf(c.timeline[i].frames), ++i)
            if (audio >= c.shownBy && (c.timeline[i].onSchedule || !c.ahead))
                wrong += ahead[i] != c.ahead;
        EXPECT_EQ(wrong, 0u) << "blocks not taken for what they are";
    }
}

// A renderer's first blocks, and those that make up for a stop, are taken for live until it has shown itself
// an export: a live host that starts, or that renders its backlog after a stall, comes the same way.
TEST(RenderPace, AnExportIsTakenForLiveUntilItHasGainedADevicesBuffer)
{
    const Timeline exported = paced(512, 10.0, 1.0);
    const std::vector<bool> ahead = aheadAt(liveAfter(steady(512, 2.0), exported));
    const std::size_t from = ahead.size() - exported.size();
    // 0.25 s of ground at ten times real time take 0.28 s of audio, a little more as the ground forgets.
    for (std::size_t i = from; i < ahead.size(); ++i)
    {
        const double gained = audioOf(512) * static_cast<double>(i - from) * 0.9;
        if (gained <= RenderPace::kRealtimeLeadSeconds)
        {
            EXPECT_FALSE(ahead[i]) << gained << " s gained";
        }
        if (gained > 1.1 * RenderPace::kRealtimeLeadSeconds)
        {
            EXPECT_TRUE(ahead[i]) << gained << " s gained";
        }
    }
}

TEST(TimerWait, OnlyAHostThatCannotMissADeadlineIsWaitedForInFull)
{
    using W = TimerWait;
    struct Case
    {
        const char* name;
        bool driven;
        int32_t level;
        bool runsAhead;
        W wait;
    };
    // Which thread processes tells nothing: a thread's id comes back once that thread has ended.
    const Case cases[] = {
        {"driven", true, vst2::kProcessLevelOffline, true, W::None},
        {"says_offline", false, vst2::kProcessLevelOffline, false, W::Full},
        {"says_real_time", false, vst2::kProcessLevelRealtime, true, W::Share},
        {"says_nothing_keeps_to_the_clock", false, vst2::kProcessLevelUnknown, false, W::Share},
        {"says_nothing_runs_ahead", false, vst2::kProcessLevelUnknown, true, W::Full},
        {"prefetch_runs_ahead", false, vst2::kProcessLevelPrefetch, true, W::Full},
        {"user_thread_keeps_to_the_clock", false, vst2::kProcessLevelUser, false, W::Share},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(timerWaitFor(c.driven, c.level, c.runsAhead), c.wait);
    }
}

} // namespace
} // namespace velto
