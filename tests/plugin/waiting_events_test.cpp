// The events that wait for a MIDI program change under way: they go in their order once it is taken, a later
// change among them only once every event before it has gone; those that waited keep their spacing, and an
// event that did not wait goes at its own time, after the waited ones that concern it, but a note that
// started late keeps its length; and a full ring never loses an ending.
#include "plugin/waiting_events.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr int64_t kShortNote = 11025; // a quarter of a second

WaitingEvent note(int32_t key, int64_t time, int32_t channel = 0, int32_t velocity = 100)
{
    return {key, velocity, channel, -1, time};
}
WaitingEvent noteOff(int32_t key, int64_t time, int32_t channel = 0)
{
    return note(key, time, channel, 0);
}
WaitingEvent pedal(bool down, int64_t time, int32_t channel = 0)
{
    return {-1, 0, channel, down ? 1 : 0, time};
}
WaitingEvent programChange(int32_t program, int64_t time)
{
    return {kProgramChangeNote, program, 0, -1, time, 0, 1};
}

/// What went, in order: "key@when" for a note (a negative key for a note-off), "off/ch" for every note off,
/// "pedal=v/ch" for the pedal, "change=p@when" for a program change that started.
struct Log
{
    std::vector<std::string> entries;
    /// Answers for each program change that reaches the start: taken at once (it changed nothing), under way
    /// (what follows waits until heard()), or not yet (a busy store).
    enum class Start
    {
        Taken,
        UnderWay,
        NotYet
    };
    std::function<Start(const WaitingEvent&)> starting = [](const WaitingEvent&) { return Start::UnderWay; };
    bool underWay = false;

    /// The change under way is heard: what follows it may go.
    void heard() { underWay = false; }
    void release(WaitingEvents& events, int64_t now)
    {
        events.release(
            underWay, now,
            [&](const WaitingEvent& e)
            {
                if (e.pedal >= 0)
                    entries.push_back("pedal=" + std::to_string(e.pedal) + "/" + std::to_string(e.channel));
                else if (e.note < 0)
                    entries.push_back("off/" + std::to_string(e.channel));
                else
                    entries.push_back(std::to_string(e.velocity > 0 ? e.note : -e.note) + "@" +
                                      std::to_string(now));
            },
            [&](const WaitingEvent& change)
            {
                const Start start = starting(change);
                if (start == Start::NotYet)
                    return false;
                entries.push_back("change=" + std::to_string(change.velocity) + "@" + std::to_string(now) +
                                  (change.changes > 1 ? "x" + std::to_string(change.changes) : ""));
                underWay = underWay || start == Start::UnderWay;
                return true;
            });
    }
};

TEST(WaitingEvents, WaitedEventsKeepTheirSpacingAndLaterEventsTheirTimes)
{
    struct Case
    {
        const char* name;
        std::vector<WaitingEvent> waited; // pushed while a change is under way
        std::vector<WaitingEvent> later;  // pushed after it is heard
        std::vector<int64_t> times;       // the sub-blocks released, the change heard at the first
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
         {note(67, 2100)},
         {2000, 2100, 2200, 2290, 2390},
         {"60@2000", "67@2100", "-60@2290", "64@2390"}},
        {"a later event on a waited key takes the waited ones up to that key with it",
         {note(60, 10), note(64, 20), noteOff(64, 300), noteOff(60, 310), note(67, 400)},
         {note(64, 2100)},
         {2000, 2100, 2200, 2300, 2390},
         {"60@2000", "64@2100", "-64@2100", "64@2100", "-60@2300", "67@2390"}},
        {"a later pedal takes every waited event before it with it",
         {note(60, 10), noteOff(60, 300), note(64, 400)},
         {pedal(false, 2100)},
         {2000, 2100, 2200},
         {"60@2000", "-60@2100", "64@2100", "pedal=0/0"}},
        {"a note that started late keeps its length when its note-off comes at its own time",
         {note(72, 1000)},
         {noteOff(72, 2100), note(74, 2125)},
         {2000, 2100, 2125, 3000, 3100},
         {"72@2000", "74@2125", "-72@3100"}},
        {"a note that started late and is held long ends at its own time",
         {note(60, 1000)},
         {noteOff(60, 22000)},
         {2000, 13025, 22000},
         {"60@2000", "-60@22000"}},
        {"the same key struck again ends the late note first",
         {note(60, 1000)},
         {noteOff(60, 2050), note(60, 2100)},
         {2000, 2050, 2100},
         {"60@2000", "-60@2100", "60@2100"}},
        {"the pedal after a late note's note-off comes after it",
         {note(60, 1000)},
         {noteOff(60, 2050), pedal(false, 2100)},
         {2000, 2050, 2100},
         {"60@2000", "-60@2100", "pedal=0/0"}},
        {"later events go at their own time once the waited ones are gone, a late note's end 10 later",
         {note(60, 1990)},
         {noteOff(60, 2062), note(55, 2125), noteOff(55, 2187)},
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
        log.underWay = true;
        log.release(events, 1000); // the change is not heard yet: everything is held
        EXPECT_TRUE(log.entries.empty());
        EXPECT_EQ(events.size(), static_cast<int32_t>(c.waited.size()));
        log.heard();
        std::size_t next = 0;
        for (int64_t now : c.times)
        {
            for (; next < c.later.size() && c.later[next].time <= now; ++next)
                events.push(c.later[next]);
            log.release(events, now);
        }
        EXPECT_EQ(log.entries, c.expected);
        EXPECT_TRUE(events.empty());
    }
}

// A program change goes in its order: after every event before it, and the events after it wait until it is
// heard, a busy store making it wait where it stands. A change right behind the one under way, with no event
// between, takes its place at once. Once heard, what waited keeps its spacing.
TEST(WaitingEvents, AChangeGoesInItsOrderAndHoldsWhatFollowsUntilItIsHeard)
{
    using Start = Log::Start;
    struct Call
    {
        int64_t now;
        bool heardBefore; // the change under way is heard before this call
    };
    struct Case
    {
        const char* name;
        std::vector<Start> answers; // the start's answers, one a call that reaches it
        std::vector<WaitingEvent> events;
        std::vector<Call> calls;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a change that changes nothing lets what follows go at once",
         {Start::Taken},
         {note(60, 0), programChange(5, 10), note(62, 10)},
         {{10, false}},
         {"60@10", "change=5@10", "62@10"}},
        {"a change under way holds what follows until it is heard",
         {Start::UnderWay},
         {programChange(5, 10), note(62, 10), noteOff(62, 50)},
         {{10, false}, {100, false}, {3000, true}, {3040, false}},
         {"change=5@10", "62@3000", "-62@3040"}},
        {"a busy store holds the change where it stands, and everything after it",
         {Start::NotYet, Start::NotYet, Start::Taken},
         {programChange(5, 10), note(62, 10)},
         {{10, false}, {54, false}, {98, false}},
         {"change=5@98", "62@98"}},
        {"a second change waits for the first to be heard and for the notes between them",
         {Start::UnderWay, Start::UnderWay},
         {programChange(5, 0), note(60, 0), noteOff(60, 100), programChange(6, 200), note(64, 200)},
         {{0, false}, {1000, true}, {1100, false}, {1200, false}, {2000, true}},
         {"change=5@0", "60@1000", "-60@1100", "change=6@1200", "64@2000"}},
        {"a change right behind another waits for it to be heard",
         {Start::UnderWay, Start::UnderWay},
         {programChange(5, 0), programChange(6, 4000), note(64, 4000)},
         {{0, false}, {4000, false}, {5000, true}, {5100, false}, {8000, true}},
         {"change=5@0", "change=6@5000", "64@8000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        WaitingEvents events;
        events.keepShortNotes(kShortNote);
        Log log;
        std::size_t answer = 0;
        log.starting = [&](const WaitingEvent&)
        { return answer < c.answers.size() ? c.answers[answer++] : Start::NotYet; };
        for (const WaitingEvent& e : c.events)
            events.push(e);
        for (const Call& call : c.calls)
        {
            if (call.heardBefore)
                log.heard();
            log.release(events, call.now);
        }
        EXPECT_EQ(log.entries, c.expected);
    }
}

// A change that falls due within a change's fade-out and steps of a change that waits joins it: the waiting
// one, where it stands, takes the last's program and stands for both, however long it has waited. A later
// change waits behind it for its own turn. A change in the overflow stands for every change that comes.
TEST(WaitingEvents, AChangeJoinsTheChangeThatWaitsWhenItFallsDueCloseToIt)
{
    constexpr int64_t kWindow = 2932; // a fade-out and four steps of 44 frames at 44.1 kHz
    struct Case
    {
        const char* name;
        std::vector<WaitingEvent> before; // pushed first
        int64_t at;                       // when the change comes
        bool joins;
        std::vector<std::string> expected; // released once nothing is under way
    };
    const int32_t full = WaitingEvents::kSlots - WaitingEvents::kEndReserve;
    const Case cases[] = {
        {"no change waits",
         {note(60, 0), noteOff(60, 10)},
         50,
         false,
         {"60@9000", "-60@9000", "change=9@9000"}},
        {"the last change in the ring, the notes after it still behind it",
         {programChange(5, 0), note(60, 0), programChange(6, 5), note(62, 5)},
         50,
         true,
         {"change=5@9000", "60@9000", "change=9@9000x2", "62@9000"}},
        {"a change waiting behind notes",
         {note(60, 0), programChange(5, 5), note(62, 6)},
         50,
         true,
         {"60@9000", "change=9@9000x2", "62@9000"}},
        {"at the end of the waiting change's window",
         {programChange(5, 100), note(62, 100)},
         100 + kWindow,
         true,
         {"change=9@9000x2", "62@9000"}},
        {"past it: its own turn, after the notes of the one before",
         {programChange(5, 100), note(62, 100)},
         101 + kWindow,
         false,
         {"change=5@9000", "62@9000", "change=9@9000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        WaitingEvents events;
        for (const WaitingEvent& e : c.before)
            events.push(e);
        const WaitingEvent later = programChange(9, c.at);
        const bool joined = events.joinWaitingChange(later, kWindow);
        EXPECT_EQ(joined, c.joins);
        if (!joined)
            events.push(later);
        Log log;
        log.starting = [](const WaitingEvent&) { return Log::Start::Taken; };
        log.release(events, 9000);
        EXPECT_EQ(log.entries, c.expected);
    }

    // A full ring: the overflow's change is the one that waits last, and stands for any later one.
    WaitingEvents events;
    for (int32_t i = 0; i < full; ++i)
        events.push(note(i % 128, i));
    events.push(programChange(5, full));
    for (int32_t i = 0; events.size() < WaitingEvents::kSlots; ++i)
        events.push(noteOff(i % 128, full + 1 + i));
    events.push(programChange(6, 5000)); // to the overflow
    EXPECT_TRUE(events.joinWaitingChange(programChange(7, 50000), kWindow));
    Log log;
    log.starting = [](const WaitingEvent&) { return Log::Start::Taken; };
    log.release(events, 60000);
    EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "change=5@60000"), 1);
    EXPECT_EQ(log.entries.back(), "change=7@60000x2") << "the overflow's change took the later one's program";
}

// A change at the head of the ring waits while a change is under way, with everything after it, and goes
// once that one is heard.
TEST(WaitingEvents, AChangeAtTheHeadWaitsForTheChangeUnderWay)
{
    WaitingEvents events;
    Log log;
    log.underWay = true;
    events.push(programChange(6, 10));
    events.push(note(62, 10));
    log.release(events, 20);
    EXPECT_TRUE(log.entries.empty());
    log.heard();
    log.release(events, 3000);
    EXPECT_EQ(log.entries, std::vector<std::string>{"change=6@3000"}) << "and the note waits for it";
    log.heard();
    log.release(events, 3100);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"change=6@3000", "62@3100"}));
}

// A change that comes while notes of an earlier change still keep their spacing takes them with it: it never
// goes ahead of them, and no later note goes ahead of it.
TEST(WaitingEvents, ALaterChangeNeverOvertakesTheNotesBeforeIt)
{
    WaitingEvents events;
    Log log;
    events.push(programChange(5, 0));
    events.push(note(60, 0));
    events.push(noteOff(60, 500));
    log.release(events, 0); // change 5 under way
    log.heard();
    log.release(events, 2000); // 60 goes; its note-off keeps the spacing (2500)
    events.push(programChange(6, 2100));
    events.push(note(64, 2100));
    log.release(events, 2100);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"change=5@0", "60@2000", "-60@2100", "change=6@2100"}))
        << "the change takes the note-off before it along, and the note after it waits";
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
        events.push(noteOff(40, time++, channel));
        events.push(note(41, time++, channel));
        events.push(pedal(true, time++, channel));
        events.push(pedal(false, time++, channel));
    }
    events.push(pedal(true, time++, 5)); // a pedal pressed, and never let go among the lost events
    events.push(note(70, time++, 7));    // a note-on alone is dropped
    EXPECT_EQ(events.size(), WaitingEvents::kSlots);

    // Program changes find no room either: the last stands for all of them, after the endings.
    EXPECT_TRUE(events.push(programChange(3, time++)));
    EXPECT_TRUE(events.push(programChange(4, time++)));
    Log log;
    log.starting = [](const WaitingEvent&) { return Log::Start::Taken; };
    log.release(events, time);
    ASSERT_EQ(log.entries.size(), static_cast<std::size_t>(WaitingEvents::kSlots) + 8);
    const std::vector<std::string> tail(log.entries.end() - 8, log.entries.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"off/3", "off/9", "off/15", "pedal=0/3", "pedal=1/5", "pedal=0/9",
                                        "pedal=0/15", "change=4@" + std::to_string(time) + "x2"}));
    EXPECT_TRUE(events.empty());

    // Once played out, the ring takes events again.
    events.push(note(60, time));
    EXPECT_EQ(events.size(), 1);
}

TEST(WaitingEvents, EventsThatComeWhileTheOverflowWaitsGoBehindIt)
{
    WaitingEvents events;
    for (int32_t i = 0; i < WaitingEvents::kSlots; ++i)
        events.push(noteOff(i % 128, i));
    events.push(noteOff(10, 2000, 2)); // overflows
    events.push(pedal(false, 2001, 2));
    events.push(note(60, 2002, 2)); // behind an overflow: dropped, so it cannot start before the endings
    EXPECT_FALSE(events.empty());
    Log log;
    log.release(events, 3000);
    const std::vector<std::string> tail(log.entries.end() - 2, log.entries.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"off/2", "pedal=0/2"}));
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace velto
