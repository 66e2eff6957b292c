// InstanceCounter and SharedRandomState: the counting rule, and no lost update when many threads count or
// advance at once.
#include "dsp/shared_state.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velto
{
namespace
{

constexpr int kThreads = 4;
constexpr int kStepsPerThread = 20000;

template <typename Body> void onThreads(Body body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(body);
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
}

TEST(InstanceCounter, CountsUpAndDownAndNeverBelowZero)
{
    InstanceCounter counter;
    counter.increment();
    counter.increment();
    counter.decrement();
    EXPECT_EQ(counter.value(), 1);
    counter.decrement();
    counter.decrement(); // more destructions than constructions: back to 0
    EXPECT_EQ(counter.value(), 0);
    counter.increment();
    EXPECT_EQ(counter.value(), 1);
}

TEST(InstanceCounter, LosesNoCountAcrossThreads)
{
    InstanceCounter counter;
    onThreads(
        [&counter]
        {
            for (int i = 0; i < kStepsPerThread; ++i)
            {
                counter.increment();
            }
        });
    EXPECT_EQ(counter.value(), int64_t{kThreads} * kStepsPerThread);
    onThreads(
        [&counter]
        {
            for (int i = 0; i < kStepsPerThread; ++i)
            {
                counter.decrement();
            }
        });
    EXPECT_EQ(counter.value(), 0);
}

TEST(SharedRandomState, EveryAdvanceStartsFromThePreviousResult)
{
    // With a counting step, the final value equals the number of advances only if none was lost.
    SharedRandomState state(0.0);
    onThreads(
        [&state]
        {
            for (int i = 0; i < kStepsPerThread; ++i)
            {
                state.advance([](double v) { return v + 1.0; });
            }
        });
    EXPECT_EQ(state.value(), static_cast<double>(kThreads) * kStepsPerThread);
}

TEST(SharedRandomState, AdvanceReturnsTheNewValue)
{
    SharedRandomState state(0.2);
    const double next = state.advance([](double v) { return 4.0 * v * (1.0 - v); });
    EXPECT_DOUBLE_EQ(next, 0.64);
    EXPECT_EQ(state.value(), next);
}

} // namespace
} // namespace velto
