/*
 * Tests how driveSubBlocks splits a block of samples into sub-blocks of at most one frame, and
 * hands each queued MIDI event over just before the sub-block where its offset falls due. It also
 * tests how MidiEventQueue behaves once every slot is taken. Two helpers turn a drive into text:
 * drive logs events and sub-blocks in the order they happen, and handOut formats each event that
 * one 44-sample block hands over. Each queue is cleared before its first append. Each drive is
 * expected to leave its queue empty, so the same queue can be filled again for the next block.
 */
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

// Queues one note-on of key 60 at velocity 100 on channel 0 per offset, in the order given, so
// each "e<slot>" in the log is that offset's position in the list.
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
    // In the first row, sub-blocks start at 0, 44 and 88: offset 0 is due at 0, while 50 and 99
    // both lie past 44, so both wait and are handed just before r88+12.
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
    // The rows expect offsets to be clamped into 0..n-1, and an event that is not yet due to hold
    // back every event after it. In the unsorted row, offset 40 keeps offset 10 waiting until
    // sub-block 44.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        MidiEventQueue queue = queueWithOffsets(c.offsets);
        EXPECT_EQ(drive(queue, c.n), c.expected) << c.what;
        // Every event is expected to be handed by the end of the block, whatever its offset, so
        // the queue empties.
        EXPECT_EQ(queue.count, 0) << c.what;
    }
}

TEST(ProcessingDriver, AnEmptyBlockRendersNothingAndDropsTheEvents)
{
    MidiEventQueue queue = queueWithOffsets({0, 1});
    // With n of 0 no sub-block runs and no event is handed, yet the queue is still expected to be
    // emptied.
    EXPECT_TRUE(drive(queue, 0).empty());
    EXPECT_EQ(queue.count, 0);
}

TEST(ProcessingDriver, SubBlocksTileTheBlockWhateverItsLength)
{
    // These lengths sit around multiples of 44 to exercise the short last sub-block; for example,
    // 89 should run as 44, 44 and 1.
    for (int32_t n : {1, 7, 43, 44, 45, 88, 89, 512, 4096})
    {
        MidiEventQueue queue = queueWithOffsets({});
        int32_t covered = 0;
        driveSubBlocks(
            queue, n, 44, [](int32_t) {},
            [&](int32_t position, int32_t length)
            {
                // Each sub-block must begin where the one before it ended, so together they cover
                // 0..n-1 with no gap and no overlap.
                EXPECT_EQ(position, covered);
                EXPECT_GT(length, 0);
                EXPECT_LE(length, 44);
                covered += length;
            });
        EXPECT_EQ(covered, n);
    }
}

/// The events a block hands over, each as "note/channel/pedal", with " v<velocity>" for a note and
/// " program <p> bank <b> x<changes>" for a program change.
std::vector<std::string> handOut(MidiEventQueue& queue)
{
    std::vector<std::string> handed;
    // A block exactly one frame long has a single sub-block, so every event is handed before it
    // whatever its offset, and the order seen is queue order.
    driveSubBlocks(
        queue, 44, 44,
        [&](int32_t slot)
        {
            std::string entry = std::to_string(queue.note[slot]);
            entry += "/";
            entry += std::to_string(queue.channel[slot]);
            entry += "/";
            entry += std::to_string(queue.pedal[slot]);
            // Only notes from 0 up print a velocity; the negative notes, -1 for pedal and
            // every-notes-off events and the program-change note, do not.
            if (queue.note[slot] >= 0)
                entry.append(" v").append(std::to_string(queue.velocity[slot]));
            // For a program change, the velocity slot carries the program number, bank carries the
            // bank, and changes counts how many changes this one stands for.
            if (queue.note[slot] == kProgramChangeNote)
                entry.append(" program ")
                    .append(std::to_string(queue.velocity[slot]))
                    .append(" bank ")
                    .append(std::to_string(queue.bank[slot]))
                    .append(" x")
                    .append(std::to_string(queue.changes[slot]));
            handed.push_back(entry);
        },
        [](int32_t, int32_t) {});
    return handed;
}

TEST(MidiEventQueue, AFullQueueKeepsItsEventsAndEveryEndingOfTheRest)
{
    MidiEventQueue queue;
    queue.clear();
    // The fill puts note i at offset i on channel 2, so the last own event printing note 127 means
    // the queue has 128 slots.
    EXPECT_EQ(queue.pedal[5], kNoPedal);
    for (int i = 0; i < kMidiQueueSlots; ++i)
        queue.append(i, 1, i, 2, kNoPedal);
    // A host's panic that finds no room: note-offs and pedal-ups on two channels, and a note-on.
    for (int channel : {4, 11})
    {
        // The fill holds key 30 on channel 2, so this note-off ends a held key, and each of these
        // channels gets an every-notes-off in the overflow.
        queue.append(30, 0, 200, channel, kNoPedal);
        // Pedal down, then up: each channel's ending is expected to carry only the value left
        // last, 0.
        queue.append(-1, 0, 201, channel, 1);
        queue.append(-1, 0, 202, channel, 0);
    }
    // A note-on that finds no room is dropped, and leaves nothing among the endings.
    queue.append(50, 100, 203, 6, kNoPedal);
    // Program changes find no room either: the last stands for both, after the endings.
    queue.append(kProgramChangeNote, 5, 203, 0, kNoPedal, 130);
    queue.append(kProgramChangeNote, 6, 203, 0, kNoPedal, 131);
    EXPECT_EQ(queue.count, kMidiQueueSlots);
    std::vector<std::string> handed = handOut(queue);
    // The five extra events are two every-notes-off, two pedal states and one merged program
    // change.
    ASSERT_EQ(handed.size(), static_cast<std::size_t>(kMidiQueueSlots) + 5);
    EXPECT_EQ(handed[kMidiQueueSlots - 1], "127/2/-1 v1") << "the queue's own events first, all of them";
    const std::vector<std::string> endings(handed.end() - 5, handed.end());
    EXPECT_EQ(endings, (std::vector<std::string>{"-1/4/-1", "-1/11/-1", "-1/4/0", "-1/11/0",
                                                 "-3/0/-1 program 6 bank 131 x2"}))
        << "every note off on the channels that ended notes, then their pedals as left, then the last change";
    EXPECT_EQ(queue.count, 0);

    queue.append(60, 100, 0, 0, kNoPedal);
    EXPECT_EQ(handOut(queue), std::vector<std::string>{"60/0/-1 v100"})
        << "the next block starts empty, with no overflow left";
}

// Whether an event that comes when the queue is full of note-offs of keys no channel holds takes a slot:
// what may start or end a note does, while a note-off of a key not held (before the event, in this block or
// an earlier one) ends nothing and is dropped.
TEST(MidiEventQueue, NoteOffsOfKeysNotHeldGiveWayWhenTheQueueIsFull)
{
    struct Event
    {
        int32_t note, velocity, channel, pedal;
    };
    constexpr Event kProbe{60, 0, 0, kNoPedal}; // a note-off of key 60 on channel 0
    struct Case
    {
        const char* name;
        std::vector<Event> before; // in an earlier block
        Event probe;
        bool queued;
    };
    const Case cases[] = {
        {"a key never struck", {}, kProbe, false},
        {"a key struck", {{60, 100, 0, kNoPedal}}, kProbe, true},
        {"a key struck on another channel", {{60, 100, 5, kNoPedal}}, kProbe, true},
        {"a key let go", {{60, 100, 0, kNoPedal}, {60, 0, 0, kNoPedal}}, kProbe, false},
        {"a key let go under the pedal (its release ends it)",
         {{-1, 0, 0, 1}, {60, 100, 0, kNoPedal}, {60, 0, 0, kNoPedal}},
         kProbe,
         false},
        {"a key struck on two channels and let go on one",
         {{60, 100, 0, kNoPedal}, {60, 100, 1, kNoPedal}, {60, 0, 1, kNoPedal}},
         kProbe,
         true},
        {"a key struck again",
         {{60, 100, 0, kNoPedal}, {60, 0, 0, kNoPedal}, {60, 90, 0, kNoPedal}},
         kProbe,
         true},
        {"every note off on its channel", {{60, 100, 0, kNoPedal}, {-1, 0, 0, kNoPedal}}, kProbe, false},
        {"every note off on another channel", {{60, 100, 0, kNoPedal}, {-1, 0, 1, kNoPedal}}, kProbe, true},
        {"a note-on", {}, {60, 100, 0, kNoPedal}, true},
        {"the pedal", {}, {-1, 0, 0, 0}, true},
        {"every note off", {}, {-1, 0, 0, kNoPedal}, true},
        {"a program change", {}, {kProgramChangeNote, 5, 0, kNoPedal}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        MidiEventQueue queue;
        queue.clear();
        // The earlier events all sit at offset 0 and are handed out in a block of their own, so
        // only the keys they leave held carry over into the full queue.
        for (const Event& e : c.before)
            queue.append(e.note, e.velocity, 0, e.channel, e.pedal);
        handOut(queue);
        // Note-offs of key 100 on channel 9, a key that no channel holds, fill every slot.
        for (int i = 0; i < kMidiQueueSlots; ++i)
            queue.append(100, 0, 0, 9, kNoPedal);
        const Event& p = c.probe;
        EXPECT_EQ(queue.append(p.note, p.velocity, 0, p.channel, p.pedal), c.queued);
        // In both cases none of the key-100 note-offs are expected to remain; when the probe is
        // queued, it takes slot 0.
        ASSERT_EQ(queue.count, c.queued ? 1 : 0) << "the note-offs of key 100 make room";
        if (c.queued)
        {
            EXPECT_EQ(queue.note[0], p.note);
        }
        const auto queued = static_cast<std::size_t>(queue.count);
        EXPECT_EQ(handOut(queue).size(), queued) << "no ending follows from the overflow";
    }
}

TEST(MidiEventQueue, WhatMayStartOrEndANoteKeepsItsOrderInAFloodOfNoteOffsOfKeysNotHeld)
{
    MidiEventQueue queue;
    queue.clear();
    queue.append(60, 100, 0, 0, kNoPedal);
    // The layout is 1 note-on, 63 note-offs, the pedal and 63 more note-offs, which makes 128
    // slots, with key 60 held on channel 0.
    for (int i = 0; i < 63; ++i)
        queue.append(64 + i, 0, 1, 1, kNoPedal);
    queue.append(-1, 0, 2, 0, 1);
    for (int i = 0; i < 63; ++i)
        queue.append(64 + i, 0, 3, 1, kNoPedal);
    ASSERT_EQ(queue.count, kMidiQueueSlots);
    // This program change arrives while the queue is full, yet it is expected to keep its place
    // after the pedal event.
    queue.append(kProgramChangeNote, 7, 4, 0, kNoPedal, 3);
    for (int i = 0; i < 2048; ++i) // every key of every channel
        EXPECT_EQ(queue.append(i % 128, 0, 5, i / 128, kNoPedal), i == 60) << i;
    queue.append(64, 100, 6, 0, kNoPedal);
    queue.append(67, 100, 6, 0, kNoPedal);
    // Key 64 counts as held because its note-on came earlier in this same block, so this note-off
    // is kept.
    queue.append(64, 0, 7, 0, kNoPedal);
    EXPECT_EQ(handOut(queue),
              (std::vector<std::string>{"60/0/-1 v100", "-1/0/1", "-3/0/-1 program 7 bank 3 x1", "60/0/-1 v0",
                                        "64/0/-1 v100", "67/0/-1 v100", "64/0/-1 v0"}))
        << "the note-off of key 60 in the flood ends it; the rest of the flood ends nothing";
}

TEST(MidiEventQueue, AQueueFullOfNotesSendsOnlyTheEndingsOfKeysHeldToItsOverflow)
{
    MidiEventQueue queue;
    queue.clear();
    // 128 note-ons of key 5 on channel 2 leave no slot free.
    for (int i = 0; i < kMidiQueueSlots; ++i)
        queue.append(5, 100, 0, 2, kNoPedal);
    EXPECT_FALSE(queue.append(100, 0, 1, 4, kNoPedal)) << "key 100 is held nowhere";
    // The full queue still accepts this note-off because it ends a held key. It is expected to
    // become an every-notes-off on channel 3, handed after the queued events rather than taking a
    // slot.
    EXPECT_TRUE(queue.append(5, 0, 1, 3, kNoPedal)) << "key 5 is held on channel 2";
    const std::vector<std::string> handed = handOut(queue);
    ASSERT_EQ(handed.size(), static_cast<std::size_t>(kMidiQueueSlots) + 1);
    EXPECT_EQ(handed.back(), "-1/3/-1")
        << "every note off on the note-off's channel, after the queued events";
}

} // namespace
} // namespace velto
