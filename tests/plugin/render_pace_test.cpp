// The pace of a host's processing against the plug-in's own clock (in real time, faster or slower), and what
// the host says and shows of it: how long the audio thread may wait for the timer.
#include "plugin/render_pace.h"
#include "plugin/timer_wait.h"

#include "platform/vst2/abi.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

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
        {"paused_after_an_export", 512, 1, 10.0, 1.0, 0.99, 0, V::RealTime},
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
