// The events that wait for a MIDI program change: they go in their order once it is answered; those that
// waited keep their spacing, and an event that did not wait goes at its own time, after the waited ones that
// concern it, but a note that started late keeps its length; and a full ring never loses an ending.
#include "plugin/waiting_events.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr int64_t kLimit = 44100;     // a second at 44.1 kHz
constexpr int64_t kShortNote = 11025; // a quarter of a second

WaitingEvent note(int32_t key, int64_t time, uint32_t changes = 1, int32_t channel = 0,
                  int32_t velocity = 100)
{
    return {key, velocity, channel, -1, changes, time};
}
WaitingEvent noteOff(int32_t key, int64_t time, uint32_t changes = 1, int32_t channel = 0)
{
    return note(key, time, changes, channel, 0);
}
WaitingEvent pedal(bool down, int64_t time, uint32_t changes = 1, int32_t channel = 0)
{
    return {-1, 0, channel, down ? 1 : 0, changes, time};
}

/// What went, in order: "key@when" for a note (a negative key for a note-off), "off/ch" for every note off,
/// "pedal=v/ch" for the pedal.
struct Log
{
    std::vector<std::string> entries;

    /// With no loaded count, the changes loaded are those answered.
    void release(WaitingEvents& events, uint32_t answered, int64_t now, std::optional<uint32_t> loaded = {})
    {
        events.release(answered, loaded.value_or(answered), now, kLimit,
                       [&](const WaitingEvent& e)
                       {
                           if (e.pedal >= 0)
                               entries.push_back("pedal=" + std::to_string(e.pedal) + "/" +
                                                 std::to_string(e.channel));
                           else if (e.note < 0)
                               entries.push_back("off/" + std::to_string(e.channel));
                           else
                               entries.push_back(std::to_string(e.velocity > 0 ? e.note : -e.note) + "@" +
                                                 std::to_string(now));
                       });
    }
};

TEST(WaitingEvents, WaitedEventsKeepTheirSpacingAndLaterEventsTheirTimes)
{
    struct Case
    {
        const char* name;
        std::vector<WaitingEvent> waited; // pushed before the answer, all for change 1
        std::vector<WaitingEvent> later;  // pushed after the answer, answered already
        std::vector<int64_t> times;       // the sub-blocks released, the answer at the first
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"spacing kept while nothing else comes",
         {note(60, 10), noteOff(60, 300), note(64, 400)},
         {},
         {2000, 2100, 2290, 2390},
         {"60@2000", "-60@2290", "64@2390"}},
        {"a later event goes at its own time ahead of the waited ones still to come",
         {note(60, 10), noteOff(60, 300), note(64, 400)},
         {note(67, 2100, 0)},
         {2000, 2100, 2200, 2290, 2390},
         {"60@2000", "67@2100", "-60@2290", "64@2390"}},
        {"a later event on a waited key takes the waited ones up to that key with it",
         {note(60, 10), note(64, 20), noteOff(64, 300), noteOff(60, 310), note(67, 400)},
         {note(64, 2100, 0)},
         {2000, 2100, 2200, 2300, 2390},
         {"60@2000", "64@2100", "-64@2100", "64@2100", "-60@2300", "67@2390"}},
        {"a later pedal takes every waited event before it with it",
         {note(60, 10), noteOff(60, 300), note(64, 400)},
         {pedal(false, 2100, 0)},
         {2000, 2100, 2200},
         {"60@2000", "-60@2100", "64@2100", "pedal=0/0"}},
        {"a note that started late keeps its length when its note-off comes at its own time",
         {note(72, 1000)},
         {noteOff(72, 2100, 0), note(74, 2125, 0)},
         {2000, 2100, 2125, 3000, 3100},
         {"72@2000", "74@2125", "-72@3100"}},
        {"a note that started late and is held long ends at its own time",
         {note(60, 1000)},
         {noteOff(60, 22000, 0)},
         {2000, 13025, 22000},
         {"60@2000", "-60@22000"}},
        {"the same key struck again ends the late note first",
         {note(60, 1000)},
         {noteOff(60, 2050, 0), note(60, 2100, 0)},
         {2000, 2050, 2100},
         {"60@2000", "-60@2100", "60@2100"}},
        {"the pedal after a late note's note-off comes after it",
         {note(60, 1000)},
         {noteOff(60, 2050, 0), pedal(false, 2100, 0)},
         {2000, 2050, 2100},
         {"60@2000", "-60@2100", "pedal=0/0"}},
        {"later events go at their own time once the waited ones are gone, a late note's end 10 later",
         {note(60, 1990)},
         {noteOff(60, 2062, 0), note(55, 2125, 0), noteOff(55, 2187, 0)},
         {2000, 2062, 2072, 2125, 2187},
         {"60@2000", "-60@2072", "55@2125", "-55@2187"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        WaitingEvents events;
        events.keepShortNotes(kShortNote);
        Log log;
        for (const WaitingEvent& e : c.waited)
            events.push(e);
        log.release(events, 0, 1000); // the change is not answered yet: everything is held
        EXPECT_TRUE(log.entries.empty());
        EXPECT_TRUE(events.firstWaitsForProgram(0));
        std::size_t next = 0;
        for (int64_t now : c.times)
        {
            for (; next < c.later.size() && c.later[next].time <= now; ++next)
                events.push(c.later[next]);
            log.release(events, 1, now);
        }
        EXPECT_EQ(log.entries, c.expected);
        EXPECT_TRUE(events.empty());
    }
}

TEST(WaitingEvents, EventsOfALaterChangeWaitForItAndAFirstThatNeverComesForTheLimit)
{
    WaitingEvents events;
    Log log;
    events.push(note(60, 0, 1));
    events.push(note(62, 10, 2));
    log.release(events, 1, 100);
    EXPECT_EQ(log.entries, std::vector<std::string>{"60@100"}) << "the second waits for change 2";
    EXPECT_TRUE(events.firstWaitsForProgram(1));
    log.release(events, 1, 10 + kLimit - 1);
    EXPECT_EQ(log.entries.size(), 1u);
    log.release(events, 1, 10 + kLimit);
    EXPECT_EQ(log.entries.back(), "62@" + std::to_string(10 + kLimit)) << "after waiting the limit";
}

// The limit is for a load that never comes. Once the program is loaded the events wait for the answer,
// however late: had they gone at the limit, the engine would end them as it takes the program.
TEST(WaitingEvents, OnceTheirProgramIsLoadedEventsWaitForTheAnswerPastTheLimit)
{
    struct Case
    {
        const char* name;
        uint32_t loaded;
        int64_t answerAt; // -1: no answer
        std::vector<int64_t> times;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"not loaded: they go at the limit",
         0,
         -1,
         {10 + kLimit - 1, 10 + kLimit, 300 + kLimit},
         {"60@44110", "-60@44400"}},
        {"loaded: held past the limit", 1, -1, {10 + kLimit, 300 + kLimit, 10 + 3 * kLimit}, {}},
        {"loaded and answered late: they go at the answer, keeping their spacing",
         1,
         2 * kLimit,
         {10 + kLimit, 2 * kLimit, 2 * kLimit + 290},
         {"60@88200", "-60@88490"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        WaitingEvents events;
        Log log;
        events.push(note(60, 10));
        events.push(noteOff(60, 300));
        for (int64_t now : c.times)
            log.release(events, c.answerAt >= 0 && now >= c.answerAt ? 1 : 0, now, c.loaded);
        EXPECT_EQ(log.entries, c.expected);
    }
}

// A host that plays live does not hear again what waited longer than it may: when the wait ends, the endings
// and the pedal of what waited that long go at once, and of its notes only the keys still held; what came
// later keeps its spacing. An export (no stale bound) hears every note as it was played.
TEST(WaitingEvents, WhatWaitedTooLongForALiveHostIsNotPlayedAgainButHeldKeysSound)
{
    constexpr int64_t kStale = 22050; // half a second
    struct Case
    {
        const char* name;
        int64_t staleAfter;
        std::vector<WaitingEvent> waited; // all for change 1, answered at the first time
        std::vector<int64_t> times;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a phrase played long ago is not replayed",
         kStale,
         {note(60, 0), noteOff(60, 1000), note(62, 2000), noteOff(62, 3000)},
         {100000},
         {"-60@100000", "-62@100000"}},
        {"a key still held sounds at once",
         kStale,
         {note(60, 0), note(64, 10), noteOff(64, 1000)},
         {100000},
         {"60@100000", "-64@100000"}},
        {"every note off ends the keys struck before it",
         kStale,
         {note(60, 0), note(64, 10), {-1, 0, 0, -1, 1, 20}, note(67, 30)},
         {100000},
         {"off/0", "67@100000"}},
        {"a key let go on another channel is still held on this one",
         kStale,
         {note(60, 0, 1, 0), note(60, 10, 1, 1), noteOff(60, 20, 1, 1)},
         {100000},
         {"60@100000", "-60@100000"}},
        {"the pedal goes as it was played, and a key let go under it no longer sounds once it is up",
         kStale,
         {pedal(true, 0), note(60, 10), noteOff(60, 20), pedal(false, 30)},
         {100000},
         {"pedal=1/0", "-60@100000", "pedal=0/0"}},
        {"a key let go while the pedal holds it still sounds",
         kStale,
         {pedal(true, 0), note(60, 10), noteOff(60, 20), note(64, 30), noteOff(64, 40, 1, 1)},
         {100000},
         {"pedal=1/0", "60@100000", "-60@100000", "64@100000", "-64@100000"}},
        {"a key struck again sounds once",
         kStale,
         {note(60, 0), noteOff(60, 10), note(60, 20)},
         {100000},
         {"-60@100000", "60@100000"}},
        {"what came within the bound keeps its spacing after the stale part",
         kStale,
         {note(60, 0), noteOff(60, 1000), note(62, 90000), noteOff(62, 90300)},
         {100000, 100300},
         {"-60@100000", "62@100000", "-62@100300"}},
        {"an export hears every note late by the wait",
         0,
         {note(60, 0), noteOff(60, 1000), note(62, 2000)},
         {100000, 101000, 102000},
         {"60@100000", "-60@101000", "62@102000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        WaitingEvents events;
        events.dropStaleAfter(c.staleAfter);
        for (const WaitingEvent& e : c.waited)
            events.push(e);
        Log log;
        log.release(events, 0, c.times.front() - 1, 1u); // held: loaded, not answered yet
        for (int64_t now : c.times)
            log.release(events, 1, now);
        EXPECT_EQ(log.entries, c.expected);
        EXPECT_TRUE(events.empty());
    }
}

TEST(WaitingEvents, AFullRingDropsNoteOnsButKeepsEveryEndingForAfterIt)
{
    WaitingEvents events;
    int64_t time = 0;
    for (int32_t i = 0; i < WaitingEvents::kSlots; ++i)
        events.push(note(i % 128, time++));
    EXPECT_EQ(events.size(), WaitingEvents::kSlots - WaitingEvents::kEndReserve)
        << "note-ons leave the reserve";
    for (int32_t i = 0; events.size() < WaitingEvents::kSlots; ++i)
        events.push(noteOff(i % 128, time++));
    // A panic on three channels once the ring is full: its note-offs and pedal-ups find no room.
    for (int32_t channel : {3, 9, 15})
    {
        events.push(noteOff(40, time++, 1, channel));
        events.push(note(41, time++, 1, channel));
        events.push(pedal(true, time++, 1, channel));
        events.push(pedal(false, time++, 1, channel));
    }
    events.push(pedal(true, time++, 1, 5)); // a pedal pressed, and never let go among the lost events
    events.push(note(70, time++, 1, 7));    // a note-on alone is dropped
    EXPECT_EQ(events.size(), WaitingEvents::kSlots);

    Log log;
    log.release(events, 1, time);
    ASSERT_EQ(log.entries.size(), static_cast<std::size_t>(WaitingEvents::kSlots) + 7);
    const std::vector<std::string> tail(log.entries.end() - 7, log.entries.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"off/3", "off/9", "off/15", "pedal=0/3", "pedal=1/5",
                                              "pedal=0/9", "pedal=0/15"}));
    EXPECT_TRUE(events.empty());

    // Once played out, the ring takes events again.
    events.push(note(60, time, 1));
    EXPECT_EQ(events.size(), 1);
}

TEST(WaitingEvents, EventsThatComeWhileTheOverflowWaitsGoBehindIt)
{
    WaitingEvents events;
    for (int32_t i = 0; i < WaitingEvents::kSlots; ++i)
        events.push(noteOff(i % 128, i));
    events.push(noteOff(10, 2000, 1, 2)); // overflows
    events.push(pedal(false, 2001, 1, 2));
    events.push(note(60, 2002, 1, 2)); // behind an overflow: dropped, so it cannot start before the endings
    EXPECT_FALSE(events.empty());
    Log log;
    log.release(events, 1, 3000);
    const std::vector<std::string> tail(log.entries.end() - 2, log.entries.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"off/2", "pedal=0/2"}));
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace velto
