// Program changes close together. A chord comes with a program change over silence (or over a chord still
// sounding), and a second change follows it 0 frames to 1/16 s later, to another program or to the same one
// again. A change that falls due before the change before it is heard joins it: the chord sounds whole with
// the program of the last; one that comes later is a change of its own, and the chord sounds with the first
// program until the second change's fade-out. Never is the chord lost, offline or live, in blocks of 64 or
// 512; and a change at the end of an event list longer than every queue is still taken.
#include "plugin/host_rig.h"

#include "plugin/velto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::HostKind;
using test::Pace;
using test::Part;
using test::Rendered;
using test::Session;

constexpr int64_t frameAt(double seconds)
{
    return static_cast<int64_t>(seconds * test::kHostRate + 0.5);
}

struct Program
{
    const char* name;
    int msb, lsb, number;
};
constexpr Program kStart{"Bright Poly Keys", 5, 2, 0};
constexpr Program kFirst{"Electric Tine Keys", 5, 1, 1};
constexpr Program kOther{"Soft Sine Lead", 6, 0, 0};

constexpr int64_t kPreludeOn = frameAt(1.5); // a chord still sounding at the change, in the rows over sound
constexpr int64_t kPreludeOff = frameAt(2.2);
constexpr int64_t kChange = frameAt(2.0); // the first change and its chord
constexpr int64_t kKeysUp = frameAt(3.0);
constexpr int64_t kEnd = frameAt(3.4);
constexpr int64_t kFade = 2756;            // a fade-out over sound: 1/16 s
constexpr int64_t kEngineFrame = 44;       // a sub-block at most
constexpr int64_t kWindow = frameAt(0.25); // the chord's level is compared window by window
std::vector<int> chordKeys()
{
    return {48, 55, 60, 64};
}

constexpr HostKind kOffline{"offline", vst2::kProcessLevelOffline, Pace::AsFastAsItGoes, false};
constexpr HostKind kLive{"live at the clock", vst2::kProcessLevelRealtime, Pace::AtTheClock, true};

struct Row
{
    int64_t apart; // frames from the first change to the second
    bool same;     // the second change asks for the first's program again
    int32_t block;
    bool overSound;
    bool live;
};

const Program& lastOf(const Row& r)
{
    return r.same ? kFirst : kOther;
}

std::string nameOf(const Row& r)
{
    std::ostringstream name;
    name << "second change " << r.apart << " frames later, "
         << (r.same ? "the same program" : "another program") << ", blocks of " << r.block
         << (r.overSound ? ", over sound" : "") << (r.live ? ", live" : ", offline");
    return name.str();
}

std::vector<Row> table()
{
    std::vector<Row> rows;
#ifdef VELTO_PLAYS_AT_SPEED
    for (const bool live : {false, true})
        for (const int32_t block : {64, 512})
            for (const bool same : {false, true})
                for (const int64_t apart : {0, 1, 22, 44, 220, 441, 2756})
                    rows.push_back({apart, same, block, false, live});
    for (const int64_t apart : {0, 220, 441, 2000})
        rows.push_back({apart, false, 512, true, false});
#else
    // Where the plug-in is slow (the sanitizer trees): the closest and a far pair, offline.
    for (const int32_t block : {64, 512})
        for (const int64_t apart : {0, 22, 2756})
            rows.push_back({apart, false, block, false, false});
#endif
    return rows;
}

Part programAt(int64_t frame, const Program& p)
{
    return test::bankAndProgramAt(frame, p.msb, p.lsb, p.number);
}

Session sessionOf(const Row& r, bool withChord)
{
    Session s;
    s.host = r.live ? kLive : kOffline;
    s.block = r.block;
    s.frames = kEnd;
    s.part = programAt(0, kStart) + programAt(kChange, kFirst) + programAt(kChange + r.apart, lastOf(r));
    if (withChord)
        s.part = s.part + test::keysAt(kChange, kKeysUp, chordKeys());
    if (r.overSound)
        s.part = s.part + test::keysAt(kPreludeOn, kPreludeOff, {43, 47, 50});
    return s;
}

/// The chord played by a fresh plug-in once a program was picked, at the same frames.
Session referenceOf(const Program& p, int32_t block)
{
    Session s;
    s.host = kOffline;
    s.block = block;
    s.frames = kEnd;
    s.part = programAt(0, p) + test::keysAt(kChange, kKeysUp, chordKeys());
    return s;
}

double levelDb(const Rendered& r, int64_t from, int64_t to)
{
    return std::max(test::rmsDb(r.left, from, to), test::rmsDb(r.right, from, to));
}

/// The chord's windows from its onset, against the reference's from its own onset, until `until`.
void expectLevels(const Rendered& played, int64_t onset, const Rendered& reference, int64_t referenceOnset,
                  int64_t until, const char* what)
{
    test::expectWindowLevels(played, onset, reference, referenceOnset, (until - onset) / kWindow, kWindow,
                             std::string("the chord, ") + what);
}

TEST(CloseChanges, TheChordWithAChangeSoundsHoweverCloseTheNextChangeComes)
{
    if (test::renderIfAsked())
        return; // a process of the renders below
    const std::vector<Row> rows = table();
    std::vector<Session> sessions;
    for (const Row& r : rows)
    {
        sessions.push_back(sessionOf(r, true));
        sessions.push_back(sessionOf(r, false));
    }
    std::map<std::pair<const Program*, int32_t>, std::size_t> references;
    for (const Row& r : rows)
        for (const Program* p : {&kFirst, &lastOf(r)})
            if (references.emplace(std::make_pair(p, r.block), sessions.size()).second)
                sessions.push_back(referenceOf(*p, r.block));
    const std::vector<Rendered> rendered = test::renderAll(sessions, test::kRendersAtOnce);

    std::map<std::string, const Rendered*> offline; // by row without the host, to compare live with
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        SCOPED_TRACE(nameOf(r));
        const Rendered& played = rendered[2 * i];
        const Rendered& without = rendered[2 * i + 1];
        ASSERT_TRUE(played.ok && without.ok) << "a render did not end";
        const Rendered& first = rendered[references.at({&kFirst, r.block})];
        const Rendered& last = rendered[references.at({&lastOf(r), r.block})];
        const Rendered silence{true, std::vector<float>(first.left.size()),
                               std::vector<float>(first.right.size())};
        const int64_t firstOnset = test::departure(first, silence, kChange - kEngineFrame);
        const int64_t lastOnset = test::departure(last, silence, kChange - kEngineFrame);
        ASSERT_GE(firstOnset, 0);
        ASSERT_GE(lastOnset, 0);

        // Never lost: the chord starts, within the fade-out (over sound), a block and the steps of the
        // reprogramming twice over.
        const int64_t onset = test::departure(played, without, kChange - kEngineFrame);
        if (onset < 0)
        {
            ADD_FAILURE() << "the chord never sounds";
            continue;
        }
        EXPECT_LE(onset - kChange, (r.overSound ? kFade : 0) + r.block +
                                       (2 * CVelto::kReprogramSteps + 3) * kEngineFrame +
                                       (firstOnset - kChange))
            << "frames late";
        EXPECT_GT(levelDb(played, onset, onset + frameAt(0.1)), -60.0) << "dBFS as the chord starts";

        // The two changes act as one (the chord goes on with the last program to its end), or the second
        // ends the chord with its fade-out, keeping its spacing from the chord that waited.
        const int64_t secondStart = std::max(kChange, onset) + r.apart;
        const int64_t secondHeard =
            secondStart + kFade + r.block + (CVelto::kReprogramSteps + 3) * kEngineFrame;
        const bool asOne = levelDb(played, std::max(secondHeard, kChange + frameAt(0.5)), kKeysUp) > -40.0;
        const bool mustJoin = r.apart <= kEngineFrame || (r.overSound && r.apart <= kFade - 3 * kEngineFrame);
        const bool mustNot = !r.overSound && r.apart >= kFade;
        if (mustJoin)
        {
            EXPECT_TRUE(asOne) << "a change before the one before it is heard joins it";
        }
        if (mustNot)
        {
            EXPECT_FALSE(asOne) << "a change after the one before it is heard is a change of its own";
        }
        if (asOne)
            expectLevels(played, onset, last, lastOnset, kKeysUp, lastOf(r).name);
        else
        {
            // Until the second change, the first's program; after its fade-out, silence.
            expectLevels(played, onset, first, firstOnset, secondStart, kFirst.name);
            // What the engine's restart lets ring on of the chord's release is far below it.
            EXPECT_LT(levelDb(played, secondHeard, kEnd), levelDb(played, onset, secondStart) - 40.0)
                << "dBFS once the second change is heard, against the chord before it";
        }
        EXPECT_EQ(played.changesHeard, played.changesReceived);
        EXPECT_EQ(played.waitingEvents, 0);

        // A live host renders what the offline export renders.
        std::ostringstream key;
        key << r.apart << '/' << r.same << '/' << r.block << '/' << r.overSound;
        if (!r.live)
            offline[key.str()] = &played;
        else if (offline.count(key.str()) != 0)
        {
            const Rendered& exported = *offline.at(key.str());
            EXPECT_TRUE(exported.left == played.left && exported.right == played.right)
                << "the live render departs from the offline export";
        }
    }
}

// A host's panic (a note-off for every key of every channel) before a part's first change overflows every
// queue the events go through: the change is taken all the same, where it falls due, and the part renders
// as it does without the panic (no key sounded for it to end).
TEST(CloseChanges, AChangeAfterMoreEventsThanAQueueHoldsIsTaken)
{
    if (test::renderIfAsked())
        return;
    constexpr int64_t kPanic = frameAt(1.0) + 68;
    Part panic;
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            panic.push_back(
                {kPanic, {static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(key), 0}});
    ASSERT_EQ(panic.size(), 2048u);
    const Part rest = programAt(kPanic, kFirst) + test::keysAt(kPanic + 600, kKeysUp, chordKeys());
    Session played;
    played.host = kOffline;
    played.frames = kEnd;
    played.part = programAt(0, kStart) + panic + rest;
    Session calm = played;
    calm.part = programAt(0, kStart) + rest;
    const std::vector<Rendered> rendered = test::renderAll({played, calm}, 2);
    ASSERT_TRUE(rendered[0].ok && rendered[1].ok);
    EXPECT_EQ(rendered[0].changesHeard, rendered[0].changesReceived);
    EXPECT_EQ(rendered[0].changesReceived, 2u);
    EXPECT_GT(levelDb(rendered[0], kPanic + 600, kKeysUp), -40.0) << "the chord sounds";
    EXPECT_TRUE(rendered[0].left == rendered[1].left && rendered[0].right == rendered[1].right)
        << "the change and the chord after it as without the panic";
}

} // namespace
} // namespace velto
