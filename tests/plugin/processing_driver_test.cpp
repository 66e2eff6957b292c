#include "plugin/processing_driver.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velto
{
namespace
{

// What the driver did, in order: "e<slot>" for an event handed over, "r<position>+<length>" for a sub-block.
std::vector<std::string> drive(MidiEventQueue& queue, int32_t n, int32_t frame = 44)
{
    std::vector<std::string> log;
    // Appending to a named text keeps GCC 12's false -Wrestrict on "literal" + std::string quiet.
    driveSubBlocks(
        queue, n, frame,
        [&](int32_t slot)
        {
            std::string entry = "e";
            log.push_back(entry += std::to_string(slot));
        },
        [&](int32_t position, int32_t length)
        {
            std::string entry = "r";
            entry += std::to_string(position);
            entry += "+";
            log.push_back(entry += std::to_string(length));
        });
    return log;
}

MidiEventQueue queueWithOffsets(std::initializer_list<int32_t> offsets)
{
    MidiEventQueue queue;
    queue.clear();
    for (int32_t d : offsets)
        queue.append(60, 100, d, 0, kNoPedal);
    return queue;
}

TEST(ProcessingDriver, HandsEventsOverAtTheSubBlockWhereTheyFallDue)
{
    struct Case
    {
        const char* what;
        std::initializer_list<int32_t> offsets;
        int32_t n;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"100 samples run 44, 44, 12; offsets 50 and 99 wait for the third",
         {0, 50, 99},
         100,
         {"e0", "r0+44", "r44+44", "e1", "e2", "r88+12"}},
        {"an offset equal to a sub-block start is handed before it",
         {44, 45},
         100,
         {"r0+44", "e0", "r44+44", "e1", "r88+12"}},
        {"a block shorter than a frame hands everything before its only sub-block",
         {3, 20},
         30,
         {"e0", "e1", "r0+30"}},
        {"offsets beyond the block arrive before the last sub-block", {500}, 88, {"r0+44", "e0", "r44+44"}},
        {"events keep queue order even when offsets are not sorted",
         {40, 10},
         100,
         {"r0+44", "e0", "e1", "r44+44", "r88+12"}},
        {"a block of exactly one frame", {43}, 44, {"e0", "r0+44"}},
        {"offsets before the block count as its start",
         {-5, std::numeric_limits<int32_t>::min(), 10},
         100,
         {"e0", "e1", "r0+44", "e2", "r44+44", "r88+12"}},
        {"an offset at the block's length counts as its last sample",
         {100, std::numeric_limits<int32_t>::max()},
         100,
         {"r0+44", "r44+44", "e0", "e1", "r88+12"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        MidiEventQueue queue = queueWithOffsets(c.offsets);
        EXPECT_EQ(drive(queue, c.n), c.expected) << c.what;
        EXPECT_EQ(queue.count, 0) << c.what;
    }
}

TEST(ProcessingDriver, AnEmptyBlockRendersNothingAndDropsTheEvents)
{
    MidiEventQueue queue = queueWithOffsets({0, 1});
    EXPECT_TRUE(drive(queue, 0).empty());
    EXPECT_EQ(queue.count, 0);
}

TEST(ProcessingDriver, SubBlocksTileTheBlockWhateverItsLength)
{
    for (int32_t n : {1, 7, 43, 44, 45, 88, 89, 512, 4096})
    {
        MidiEventQueue queue = queueWithOffsets({});
        int32_t covered = 0;
        driveSubBlocks(
            queue, n, 44, [](int32_t) {},
            [&](int32_t position, int32_t length)
            {
                EXPECT_EQ(position, covered);
                EXPECT_GT(length, 0);
                EXPECT_LE(length, 44);
                covered += length;
            });
        EXPECT_EQ(covered, n);
    }
}

TEST(MidiEventQueue, AFullQueueKeepsItsEventsAndEveryEndingOfTheRest)
{
    MidiEventQueue queue;
    queue.clear();
    EXPECT_EQ(queue.pedal[5], kNoPedal);
    for (int i = 0; i < kMidiQueueSlots; ++i)
        queue.append(i, 1, i, 2, kNoPedal);
    // A host's panic that finds no room: note-offs and pedal-ups on two channels, and a note-on.
    for (int channel : {4, 11})
    {
        queue.append(30, 0, 200, channel, kNoPedal);
        queue.append(-1, 0, 201, channel, 1);
        queue.append(-1, 0, 202, channel, 0);
    }
    queue.append(50, 100, 203, 6, kNoPedal);
    // Program changes find no room either: the last stands for both, after the endings.
    queue.append(kProgramChangeNote, 5, 203, 0, kNoPedal, 130);
    queue.append(kProgramChangeNote, 6, 203, 0, kNoPedal, 131);
    EXPECT_EQ(queue.count, kMidiQueueSlots);
    std::vector<std::string> handed;
    driveSubBlocks(
        queue, 44, 44,
        [&](int32_t slot)
        {
            std::string entry = std::to_string(queue.note[slot]);
            entry += "/";
            entry += std::to_string(queue.channel[slot]);
            entry += "/";
            entry += std::to_string(queue.pedal[slot]);
            if (queue.note[slot] == kProgramChangeNote)
                entry += " program " + std::to_string(queue.velocity[slot]) + " bank " +
                         std::to_string(queue.bank[slot]) + " x" + std::to_string(queue.changes[slot]);
            handed.push_back(entry);
        },
        [](int32_t, int32_t) {});
    ASSERT_EQ(handed.size(), static_cast<std::size_t>(kMidiQueueSlots) + 5);
    EXPECT_EQ(handed[kMidiQueueSlots - 1], "127/2/-1") << "the queue's own events first, all of them";
    const std::vector<std::string> endings(handed.end() - 5, handed.end());
    EXPECT_EQ(endings, (std::vector<std::string>{"-1/4/-1", "-1/11/-1", "-1/4/0", "-1/11/0",
                                                 "-3/0/-1 program 6 bank 131 x2"}))
        << "every note off on the channels that ended notes, then their pedals as left, then the last change";
    EXPECT_EQ(queue.count, 0);

    queue.append(60, 100, 0, 0, kNoPedal);
    driveSubBlocks(
        queue, 44, 44, [&](int32_t slot) { handed.push_back(std::to_string(queue.note[slot])); },
        [](int32_t, int32_t) {});
    EXPECT_EQ(handed.back(), "60") << "the next block starts empty, with no overflow left";
    EXPECT_EQ(handed.size(), static_cast<std::size_t>(kMidiQueueSlots) + 6);
}

} // namespace
} // namespace velto
