/*
 * BackgroundWork::post queues jobs that take a std::stop_token and run on a worker thread, but
 * only while at least one BackgroundWork::User exists; finishPosted waits until every job posted
 * before it has run or been dropped. The three tests check that jobs run in posting order off the
 * posting thread, that post refuses jobs when no user exists, and that ending the last user stops
 * the running job and drops queued ones. They also check that a later user starts the worker
 * again.
 */
#include "platform/system/background_work.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/hang_guard.h"

#include <gtest/gtest.h>

namespace
{

using velto::platform::BackgroundWork;
using namespace std::chrono_literals;

TEST(BackgroundWork, RunsJobsInOrderOffThePostingThreadAndTellsWhenTheyHaveRun)
{
    // Held for the whole test; without a user, post returns false, as the next test shows.
    const BackgroundWork::User user;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> onPoster{false};
    const std::thread::id poster = std::this_thread::get_id();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(BackgroundWork::post(
            [&, i](std::stop_token)
            {
                // Every fifth job sleeps, so the order check cannot pass merely because the jobs
                // take equal time.
                std::this_thread::sleep_for(i % 5 == 0 ? 2ms : 0ms);
                // Once any job runs on the posting thread, onPoster stays true.
                onPoster = onPoster || std::this_thread::get_id() == poster;
                const std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            }));
    BackgroundWork::finishPosted();
    EXPECT_FALSE(onPoster.load());
    // The vector is written on the worker thread, so it is read under the same mutex.
    const std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(order.size(), 20u) << "every job posted before the wait has run when it returns";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(BackgroundWork, NothingRunsWithoutAUser)
{
    EXPECT_FALSE(BackgroundWork::post([](std::stop_token) {}));
    BackgroundWork::finishPosted(); // returns at once
}

TEST(BackgroundWork, TheLastUserStopsTheJobUnderWayAndDropsTheRest)
{
    std::promise<void> started;
    std::atomic<bool> stopSeen{false};
    std::atomic<int> laterRuns{0};
    // Held in an optional so the last user can be ended mid-test with reset.
    std::optional<BackgroundWork::User> user(std::in_place);
    ASSERT_TRUE(BackgroundWork::post(
        [&](std::stop_token stop)
        {
            started.set_value();
            // The job gives up after kHangGuard, so a stop that never arrives shows as stopSeen
            // false instead of a hung test.
            const auto giveUp = std::chrono::steady_clock::now() + velto::test::kHangGuard;
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(1ms);
            stopSeen = stop.stop_requested();
        }));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(BackgroundWork::post([&](std::stop_token) { ++laterRuns; }));
    // Waiting for started makes the reset land while the first job is running, with the other
    // three still queued.
    started.get_future().wait();
    user.reset(); // joins the thread: the job under way has ended when it returns
    EXPECT_TRUE(stopSeen.load());
    EXPECT_EQ(laterRuns.load(), 0);
    BackgroundWork::finishPosted(); // the dropped jobs count as finished

    // A later user starts the thread again.
    const BackgroundWork::User again;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(BackgroundWork::post([&](std::stop_token) { ran = true; }));
    BackgroundWork::finishPosted();
    EXPECT_TRUE(ran.load());
}

} // namespace
