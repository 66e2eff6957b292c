/*
 * Tests a bounded single-producer, single-consumer queue in two ways. On one thread it checks that
 * values pop in push order, that a push fails when the queue is full and that a pop fails when it
 * is empty. On two threads it checks that 100000 values pass through 64 slots complete and in
 * order.
 */
#include "platform/system/spsc_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace velto
{
namespace
{

TEST(SpscQueue, KeepsOrderAndRefusesWhenFull)
{
    // Four slots keep the case short: three pushes fill the queue, so the push after one pop must
    // wrap round to the first slot.
    SpscQueue<int32_t, 4> queue;
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.push(1));
    EXPECT_TRUE(queue.push(2));
    EXPECT_TRUE(queue.push(3));
    EXPECT_FALSE(queue.push(4)); // one slot always stays free
    int32_t value = 0;
    ASSERT_TRUE(queue.pop(value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(queue.push(4)); // the freed slot is used again, across the wrap
    for (int32_t expected : {2, 3, 4})
    {
        ASSERT_TRUE(queue.pop(value));
        EXPECT_EQ(value, expected);
    }
    EXPECT_FALSE(queue.pop(value));
    EXPECT_TRUE(queue.empty());
}

TEST(SpscQueue, AProducerAndAConsumerThreadPassEveryValueInOrder)
{
    constexpr int32_t kValues = 100000;
    SpscQueue<int32_t, 64> queue;
    std::thread producer(
        [&]
        {
            // A full queue makes the producer yield and retry the same i instead of skipping it.
            // Only this thread pushes and only the main thread pops.
            for (int32_t i = 0; i < kValues;)
                if (queue.push(i))
                    ++i;
                else
                    std::this_thread::yield();
        });
    std::vector<int32_t> received;
    received.reserve(kValues);
    while (static_cast<int32_t>(received.size()) < kValues)
    {
        int32_t value = 0;
        if (queue.pop(value))
            received.push_back(value);
        else
            std::this_thread::yield();
    }
    producer.join();
    // Each value must equal its index, so a lost, repeated or reordered value shows as a mismatch
    // at the first place it occurs.
    for (int32_t i = 0; i < kValues; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
}

} // namespace
} // namespace velto
