// The pace of a host's processing against the plug-in's own clock (in real time, faster or slower), and what
// the host says and shows of it: how long the audio thread may wait for the timer.
#include "plugin/render_pace.h"
#include "plugin/timer_wait.h"

#include "platform/vst2/abi.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace velto
{
namespace
{

using Clock = RenderPace::Clock;

constexpr float kRate = 44100.0f;

std::chrono::nanoseconds seconds(double s)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

TEST(RenderPace, TellsAHostThatKeepsToTheClockFromOneThatRunsAheadOrFallsBehind)
{
    using V = RenderPace::Verdict;
    struct Case
    {
        const char* name;
        int32_t frames;      // per block
        int32_t burst;       // blocks that come back to back before each pause
        double speed;        // audio seconds rendered per second of the clock
        double audioSeconds; // rendered in all
        double pauseAfter;   // a pause of 5 s once this much audio is rendered (never when 0)
        int32_t lateEvery; // every this many blocks one comes 20 ms late and the next as much early (0: none)
        V verdict;
    };
    const Case cases[] = {
        {"real_time_blocks", 512, 1, 1.0, 60.0, 0.0, 0, V::RealTime},
        {"device_period_in_small_blocks", 64, 128, 1.0, 60.0, 0.0, 0, V::RealTime},
        {"largest_device_period", 8192, 1, 1.0, 60.0, 0.0, 0, V::RealTime},
        {"device_clock_200_ppm_fast_for_hours", 4096, 1, 1.0002, 3.0 * 3600.0, 0.0, 0, V::RealTime},
        {"device_clock_200_ppm_slow_for_hours", 4096, 1, 0.9998, 3.0 * 3600.0, 0.0, 0, V::RealTime},
        {"periods_late_now_and_then", 256, 1, 1.0, 60.0, 0.0, 7, V::RealTime},
        {"real_time_after_the_host_stopped_calling", 512, 1, 1.0, 3.0, 1.0, 0, V::RealTime},
        {"a_little_fast", 512, 1, 1.05, 60.0, 0.0, 0, V::RealTime},
        {"a_little_slow", 512, 1, 0.95, 60.0, 0.0, 0, V::RealTime},
        {"export", 512, 1, 10.0, 2.0, 0.0, 0, V::Ahead},
        {"export_in_large_blocks", 4096, 1, 50.0, 2.0, 0.0, 0, V::Ahead},
        {"export_after_a_pause", 512, 1, 10.0, 3.0, 1.0, 0, V::Ahead},
        // An export that has shown itself stays one through a pause: only blocks on the clock tell otherwise.
        {"paused_after_an_export", 512, 1, 10.0, 1.0, 0.99, 0, V::Ahead},
        {"slow_export", 512, 1, 0.6, 2.0, 0.0, 0, V::Behind},
        {"slow_export_in_small_blocks", 64, 1, 0.6, 2.0, 0.0, 0, V::Behind},
        {"very_slow_export", 512, 1, 0.1, 2.0, 0.0, 0, V::Behind},
        {"too_little_to_tell", 512, 1, 1.0, 0.3, 0.0, 0, V::Unknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        RenderPace pace;
        EXPECT_EQ(pace.verdict(), V::Unknown);
        Clock::time_point now{};
        const double block = c.frames / static_cast<double>(kRate);
        const auto blocks = static_cast<int64_t>(c.audioSeconds / block);
        bool paused = false;
        double lead = 0.0;
        double lag = 0.0;
        for (int64_t i = 0; i < blocks; ++i)
        {
            pace.blockStarts(now, c.frames, kRate);
            if (i > 0)
            {
                lead = std::max(lead, pace.lead());
                lag = std::max(lag, pace.lag());
            }
            // A burst takes no time; the pause after it brings the clock back to the pace.
            if ((i + 1) % c.burst == 0)
                now += seconds(c.burst * block / c.speed);
            if (c.lateEvery > 0 && i % c.lateEvery == 0)
                now += seconds(0.02);
            if (c.lateEvery > 0 && i % c.lateEvery == 1)
                now -= seconds(0.02);
            if (c.pauseAfter > 0.0 && !paused && (i + 1) * block >= c.pauseAfter)
            {
                now += seconds(5.0);
                paused = true;
            }
        }
        pace.blockStarts(now, c.frames, kRate);
        EXPECT_EQ(pace.verdict(), c.verdict) << "lead " << pace.lead() << " s, lag " << pace.lag() << " s";
        if (c.verdict == V::RealTime && c.pauseAfter == 0.0)
        {
            EXPECT_LT(lead, RenderPace::kRealtimeLeadSeconds) << "never, all along";
            EXPECT_LT(lag, RenderPace::kRealtimeLeadSeconds) << "never, all along";
        }
    }
}

/// Where each block of a host starts, in seconds of the clock, and the frames of its blocks.
struct Timeline
{
    int32_t frames = 512;
    std::vector<double> starts;

    double block() const { return frames / static_cast<double>(kRate); }
};

/// A renderer that keeps a schedule of speed times real time (as a command-line renderer told its pace does),
/// stopped at random for 20 to 300 ms after runs of as long (a machine whose load comes and goes): after each
/// stop it renders back to back until it is on its schedule again. On a machine busier still, each block also
/// comes up to lateBlocks blocks late at random, the next as soon as it can.
Timeline stoppedAndContinued(int32_t frames, double speed, double audioSeconds, unsigned seed,
                             double lateBlocks = 0.0)
{
    Timeline t{frames, {}};
    std::minstd_rand random(seed);
    std::uniform_real_distribution<double> length(0.02, 0.3);
    std::uniform_real_distribution<double> lateness(0.0, lateBlocks * t.block());
    double now = 0.0;
    double runUntil = length(random);
    for (double audio = 0.0; audio < audioSeconds; audio += t.block())
    {
        now = std::max(now, audio / speed + lateness(random));
        if (now >= runUntil)
        {
            now += length(random);
            runUntil = now + length(random);
        }
        t.starts.push_back(now);
    }
    return t;
}

/// A renderer as fast as it goes (speed times real time) on a machine that stops it now and then for up to
/// 50 ms.
Timeline fastWithStalls(int32_t frames, double speed, double audioSeconds, unsigned seed)
{
    Timeline t{frames, {}};
    std::minstd_rand random(seed);
    std::uniform_real_distribution<double> stall(0.0, 0.05);
    double now = 0.0;
    for (double audio = 0.0; audio < audioSeconds; audio += t.block())
    {
        t.starts.push_back(now);
        now += t.block() / speed + (random() % 20 == 0 ? stall(random) : 0.0);
    }
    return t;
}

/// A device that plays in real time but drops one period in dropEvery: no block for it, the next on the
/// clock.
Timeline dropsPeriods(int32_t frames, int dropEvery, double audioSeconds)
{
    Timeline t{frames, {}};
    double period = 0.0;
    for (double audio = 0.0; audio < audioSeconds; audio += t.block(), period += 1.0)
    {
        if (static_cast<int64_t>(period) % dropEvery == dropEvery - 1)
            period += 1.0;
        t.starts.push_back(period * t.block());
    }
    return t;
}

/// A device thread that sleeps until each block is due and is woken late at random by a busy machine, up to
/// latest seconds, in one sleep of lateEvery: late by less than a period it keeps to its schedule; later than
/// that it starts again from where it woke, the block after at once (no sleep), as a device that dropped what
/// it missed.
Timeline wokenLate(int32_t frames, double latest, int lateEvery, double audioSeconds, unsigned seed)
{
    Timeline t{frames, {}};
    std::minstd_rand random(seed);
    std::uniform_real_distribution<double> lateness(0.0, latest);
    double due = 0.0;
    for (double audio = 0.0; audio < audioSeconds; audio += t.block())
    {
        const bool sleeps = t.starts.empty() || due > t.starts.back();
        const double woke = due + (sleeps && random() % lateEvery == 0 ? lateness(random) : 0.0);
        t.starts.push_back(woke);
        due = std::max(due + t.block(), woke);
    }
    return t;
}

/// Blocks on the clock, from the end of another timeline on.
Timeline thenRealTime(Timeline t, double audioSeconds)
{
    const double from = t.starts.empty() ? 0.0 : t.starts.back() + t.block();
    for (double audio = 0.0; audio < audioSeconds; audio += t.block())
        t.starts.push_back(from + audio);
    return t;
}

/// Each block's verdict, as the block after it would read it.
std::vector<RenderPace::Verdict> verdicts(const Timeline& t, double* mostLead = nullptr,
                                          double* mostLag = nullptr)
{
    RenderPace pace;
    std::vector<RenderPace::Verdict> out;
    for (double start : t.starts)
    {
        pace.blockStarts(Clock::time_point(seconds(start)), t.frames, kRate);
        out.push_back(pace.verdict());
        if (mostLead)
            *mostLead = std::max(*mostLead, pace.lead());
        if (mostLag)
            *mostLag = std::max(*mostLag, pace.lag());
    }
    return out;
}

/// A host at speed times real time, each block when its schedule says.
Timeline paced(int32_t frames, double speed, double audioSeconds)
{
    Timeline t{frames, {}};
    for (double audio = 0.0; audio < audioSeconds; audio += t.block())
        t.starts.push_back(audio / speed);
    return t;
}

// An export that has shown itself faster or slower than real time stays one however its pace comes and goes:
// stopped and continued at random, slowed down by a busy machine now and then, or a whole period late at
// every block.
TEST(RenderPace, AnExportStaysAnExportWhileItsPaceComesAndGoes)
{
    using V = RenderPace::Verdict;
    struct Case
    {
        const char* name;
        Timeline timeline;
        V verdict;
        double shownBy; // seconds of audio from which on the verdict holds at every block
    };
    // A stop takes the lateness of the block it falls in with it: in large blocks, where a run of a few
    // blocks comes between two stops, the export takes longer to tell.
    const Case cases[] = {
        {"slow_export_stopped_and_continued", stoppedAndContinued(512, 0.6, 20.0, 1), V::Behind, 1.5},
        {"slow_export_stopped_and_continued_in_small_blocks", stoppedAndContinued(64, 0.6, 20.0, 2),
         V::Behind, 1.5},
        {"slow_export_stopped_and_continued_in_large_blocks", stoppedAndContinued(2048, 0.6, 20.0, 3),
         V::Behind, 3.0},
        {"fast_export_stopped_and_continued", stoppedAndContinued(512, 4.0, 20.0, 4), V::Ahead, 1.0},
        {"fast_export_stopped_and_continued_in_small_blocks", stoppedAndContinued(64, 4.0, 20.0, 5), V::Ahead,
         1.0},
        {"export_slowed_by_a_busy_machine_now_and_then", fastWithStalls(512, 3.0, 20.0, 6), V::Ahead, 1.0},
        {"slow_export_stopped_and_continued_on_a_very_busy_machine",
         stoppedAndContinued(512, 0.6, 20.0, 12, 2.0), V::Behind, 1.5},
        {"slow_export_stopped_and_continued_on_a_very_busy_machine_in_small_blocks",
         stoppedAndContinued(64, 0.6, 20.0, 13, 8.0), V::Behind, 1.5},
        {"half_real_time", paced(512, 0.5, 20.0), V::Behind, 1.0},
        {"half_real_time_in_small_blocks", paced(64, 0.5, 20.0), V::Behind, 1.0},
        {"a_third_of_real_time", paced(512, 1.0 / 3.0, 20.0), V::Behind, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const std::vector<V> seen = verdicts(c.timeline);
        const auto from = static_cast<std::size_t>(c.shownBy / c.timeline.block());
        ASSERT_LT(from, seen.size());
        std::size_t off = 0;
        for (std::size_t i = from; i < seen.size(); ++i)
            off += seen[i] != c.verdict;
        EXPECT_EQ(off, 0u) << "blocks not taken for the export they are, after " << c.shownBy
                           << " s of audio";
    }
}

// A device that plays in real time keeps to the clock however many periods it drops and however late a busy
// machine wakes its thread: neither runs it ahead of the clock nor behind it, so it is never waited for as an
// export.
TEST(RenderPace, ALiveHostThatDropsPeriodsOrWakesLateKeepsToTheClock)
{
    const Timeline cases[] = {
        dropsPeriods(512, 3, 60.0),        dropsPeriods(64, 3, 60.0),         dropsPeriods(2048, 4, 60.0),
        wokenLate(512, 0.011, 2, 60.0, 7), // within its period, every other block
        wokenLate(512, 0.05, 8, 60.0, 8),  // beyond its period: it starts again from there
        wokenLate(64, 0.01, 8, 60.0, 9),   wokenLate(2048, 0.2, 8, 60.0, 10),
    };
    for (const Timeline& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << "row " << (&t - cases) << ", blocks of " << t.frames);
        double lead = 0.0;
        double lag = 0.0;
        const std::vector<RenderPace::Verdict> seen = verdicts(t, &lead, &lag);
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (seen[i] != RenderPace::Verdict::RealTime && seen[i] != RenderPace::Verdict::Unknown)
            {
                ADD_FAILURE() << "taken for an export at block " << i;
                break;
            }
        EXPECT_EQ(seen.back(), RenderPace::Verdict::RealTime);
        EXPECT_LT(lead, RenderPace::kRealtimeLeadSeconds);
        EXPECT_LT(lag, RenderPace::kRealtimeLeadSeconds);
    }
}

// A host that plays in real time again after an export (a DAW after its export, without a suspend) is taken
// for real time once its blocks have kept to the clock for about a second, in whatever blocks, even where
// it drops periods; until then it is still the export it was.
TEST(RenderPace, ALiveHostAfterAnExportIsTakenForRealTimeWithinAboutASecond)
{
    using V = RenderPace::Verdict;
    struct Case
    {
        const char* name;
        Timeline exported; // then five seconds of real-time play
    };
    const Case cases[] = {
        {"fast_export", paced(512, 10.0, 10.0)},
        {"fast_export_in_small_blocks", paced(64, 10.0, 10.0)},
        {"fast_export_in_large_blocks", paced(2048, 4.0, 10.0)},
        {"slow_export", paced(512, 0.6, 5.0)},
        {"slow_export_stopped_and_continued", stoppedAndContinued(512, 0.6, 5.0, 11)},
    };
    constexpr double kWithin = 1.3; // seconds of real-time play
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const std::size_t exportBlocks = c.exported.starts.size();
        const Timeline t = thenRealTime(c.exported, 5.0);
        const std::vector<V> seen = verdicts(t);
        ASSERT_NE(seen[exportBlocks - 1], V::RealTime) << "the export was known";
        EXPECT_NE(seen[exportBlocks + 1], V::RealTime) << "at once after the export";
        for (auto i = exportBlocks + static_cast<std::size_t>(kWithin / t.block()); i < seen.size(); ++i)
            if (seen[i] != V::RealTime)
            {
                ADD_FAILURE() << "still taken for an export "
                              << static_cast<double>(i - exportBlocks) * t.block()
                              << " s into real-time play";
                break;
            }
    }
}

TEST(TimerWait, OnlyAHostThatMayPlayInRealTimeWaitsAShareOfItsBlock)
{
    using V = RenderPace::Verdict;
    using W = TimerWait;
    struct Case
    {
        const char* name;
        bool driven;
        int32_t level;
        V pace;
        W wait;
    };
    // Which thread processes tells nothing: a thread's id comes back once that thread has ended.
    const Case cases[] = {
        {"driven", true, vst2::kProcessLevelOffline, V::Ahead, W::None},
        {"says_offline", false, vst2::kProcessLevelOffline, V::RealTime, W::Full},
        {"says_offline_not_known_yet", false, vst2::kProcessLevelOffline, V::Unknown, W::Full},
        {"says_real_time", false, vst2::kProcessLevelRealtime, V::Ahead, W::Share},
        {"says_nothing_keeps_time", false, vst2::kProcessLevelUnknown, V::RealTime, W::Share},
        {"says_nothing_ahead", false, vst2::kProcessLevelUnknown, V::Ahead, W::Full},
        {"says_nothing_behind", false, vst2::kProcessLevelUnknown, V::Behind, W::Full},
        {"prefetch_ahead", false, vst2::kProcessLevelPrefetch, V::Ahead, W::Full},
        {"says_nothing_not_known_yet", false, vst2::kProcessLevelUnknown, V::Unknown, W::Share},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(timerWaitFor(c.driven, c.level, c.pace), c.wait);
    }
}

} // namespace
} // namespace velto
