// Program changes as hosts play them. A part: a factory program picked by bank select and program change with
// a chord (over silence, or over a chord still sounding), later another change with a chord, the notes let go
// and the pedal down and up once. Every kind of host plays it (offline on the thread that made the plug-in;
// at process level 0 or 2 on an audio thread of its own at the clock, as fast as it goes, slowly, stopped at
// random, after a second of real-time play, or with a long pause), with a request in its next call after the
// first change (a second change, a restored state, a pick, a suspend and resume), while a thread of the test
// keeps the plug-in's timer away from the change on for 0, 1 or 5 s. For every row: every note sounds with
// the program its change asked for, every ending ends, and the samples are those of the offline export of the
// same part, bit for bit.
#include "plugin/host_rig.h"

#include "plugin/velto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

using test::frameAt;
using test::HostKind;
using test::Pace;
using test::Part;
using test::Rendered;
using test::Request;
using test::Session;

// The part, in frames at 44.1 kHz. Its first second is silent: a host after real-time play plays it at the
// clock before it renders as fast as it goes, and every other host plays the same blocks.
constexpr int64_t kPrelude = frameAt(1.0);   // the chord still sounding at the first change, in some rows
constexpr int64_t kChange = frameAt(1.2);    // the first change with its chord, in the middle of a block
constexpr int64_t kPreludeUp = frameAt(1.3); // let go once the change has ended it
constexpr int64_t kPedalDown = frameAt(1.8);
constexpr int64_t kKeysUp = frameAt(1.85); // the chords after the first change, let go under the pedal
constexpr int64_t kLater = frameAt(1.9);   // the later change with its chord
constexpr int64_t kLaterUp = frameAt(2.5);
constexpr int64_t kPedalUp = frameAt(2.65);
constexpr int64_t kReleasesOver = frameAt(2.9); // nothing sounds from here on
constexpr int64_t kEnd = frameAt(3.05);

constexpr int64_t kFade = 2756; // a program change's fade-out over sound: 1/16 s
constexpr int64_t kEngineFrame = 44;
constexpr int64_t kWindow = frameAt(0.5); // the level is compared window by window

struct Program
{
    const char* name;
    int msb, lsb, number;
};
constexpr Program kFirst{"Bright Poly Keys", 5, 2, 0};
constexpr Program kSecond{"Soft Sine Lead", 6, 0, 0};       // the second change's
constexpr Program kRestored{"Electric Tine Keys", 5, 1, 1}; // the restored state's
constexpr Program kPicked{"Soft Felt Keys", 5, 0, 1};       // the pick's
constexpr Program kLaterProgram{"Analog Brass Section", 2, 2, 0};

// The kinds of host.
constexpr HostKind kOffline{"offline", vst2::kProcessLevelOffline, Pace::AsFastAsItGoes, false};
constexpr HostKind kHostKinds[] = {
    kOffline,
    {"level0_at_the_clock", vst2::kProcessLevelUnknown, Pace::AtTheClock, true},
    {"level0_as_fast_as_it_goes", vst2::kProcessLevelUnknown, Pace::AsFastAsItGoes, true},
    {"level0_slow", vst2::kProcessLevelUnknown, Pace::Slow, true},
    {"level0_stopped_at_random", vst2::kProcessLevelUnknown, Pace::StoppedAtRandom, true},
    {"level0_after_real_time_play", vst2::kProcessLevelUnknown, Pace::AfterRealTimePlay, true},
    {"level0_after_a_long_pause", vst2::kProcessLevelUnknown, Pace::LongPause, true},
    {"level2_at_the_clock", vst2::kProcessLevelRealtime, Pace::AtTheClock, true},
    {"level2_as_fast_as_it_goes", vst2::kProcessLevelRealtime, Pace::AsFastAsItGoes, true},
    {"level2_slow", vst2::kProcessLevelRealtime, Pace::Slow, true},
    {"level2_stopped_at_random", vst2::kProcessLevelRealtime, Pace::StoppedAtRandom, true},
    {"level2_after_real_time_play", vst2::kProcessLevelRealtime, Pace::AfterRealTimePlay, true},
    {"level2_after_a_long_pause", vst2::kProcessLevelRealtime, Pace::LongPause, true},
};

struct Row
{
    HostKind host;
    Request request;
    double timerAway; // seconds the control lock is held from the change on
    bool overSound;   // the first change comes over a chord still sounding
    int32_t block;
};

constexpr Request kRequests[] = {Request::None, Request::SecondChange, Request::Restore, Request::Pick,
                                 Request::SuspendResume};

#ifdef VELTO_PLAYS_AT_SPEED
/// Every host kind with every request and timer outage over silence; four host kinds with every request over
/// sound; four rows in blocks of 64, where the request comes between the steps of the change's reprogramming.
std::vector<Row> table()
{
    std::vector<Row> rows;
    for (const Request request : kRequests)
        for (const double away : {0.0, 1.0, 5.0})
            for (const HostKind& host : kHostKinds)
                rows.push_back({host, request, away, false, 512});
    for (const Request request : kRequests)
        for (const std::size_t host : {0, 4, 7, 12})
            rows.push_back({kHostKinds[host], request, 1.0, true, 512});
    rows.push_back({kOffline, Request::Pick, 0.0, false, 64});
    rows.push_back({kOffline, Request::SecondChange, 0.0, false, 64});
    rows.push_back({kOffline, Request::Restore, 0.0, false, 64});
    rows.push_back({kHostKinds[10], Request::Pick, 1.0, false, 64});
    return rows;
}
#else
/// Where the plug-in is slow (the sanitizer trees): every host kind once, with requests none and restore and
/// the timer away 0 or 1 s in turn, and the offline export with each request.
std::vector<Row> table()
{
    std::vector<Row> rows = {{kOffline, Request::None, 0.0, false, 512},
                             {kOffline, Request::Restore, 0.0, false, 512}};
    for (std::size_t i = 1; i < std::size(kHostKinds); ++i)
        rows.push_back(
            {kHostKinds[i], i % 2 ? Request::None : Request::Restore, i % 4 < 2 ? 1.0 : 0.0, false, 512});
    return rows;
}
#endif

const char* requestName(Request r)
{
    switch (r)
    {
    case Request::None:
        return "none";
    case Request::SecondChange:
        return "second change";
    case Request::Restore:
        return "restore";
    case Request::Pick:
        return "pick";
    case Request::SuspendResume:
        return "suspend and resume";
    }
    return "?";
}

std::string nameOf(const Row& r)
{
    std::ostringstream name;
    name << r.host.name << ", request " << requestName(r.request) << ", timer away " << r.timerAway << " s"
         << (r.overSound ? ", over sound" : "") << ", blocks of " << r.block;
    return name.str();
}

Part programAt(int64_t frame, const Program& p)
{
    return test::bankAndProgramAt(frame, p.msb, p.lsb, p.number);
}

/// The host's next call after the change's.
int64_t requestFrame(int32_t block)
{
    return (kChange / block + 1) * block;
}

/// The chords of the part, each a bit of a mask.
enum Chord : unsigned
{
    kPreludeChord = 1,  // sounding at the first change, in the rows over sound
    kFirstChord = 2,    // with the first change
    kRequestsChord = 4, // with the request (a second change, a restored state, a pick)
    kLaterChord = 8,    // with the later change
};

struct Keys
{
    int64_t on, off;
    std::vector<int> keys;
};

std::vector<std::pair<Chord, Keys>> chordsOf(const Row& r)
{
    std::vector<std::pair<Chord, Keys>> chords;
    if (r.overSound)
        chords.push_back({kPreludeChord, {kPrelude, kPreludeUp, {43, 47, 50}}});
    chords.push_back({kFirstChord, {kChange, kKeysUp, {48, 55, 60, 64}}});
    if (r.request == Request::SecondChange || r.request == Request::Restore || r.request == Request::Pick)
        chords.push_back({kRequestsChord, {requestFrame(r.block), kKeysUp, {52, 59, 62, 67}}});
    chords.push_back({kLaterChord, {kLater, kLaterUp, {45, 57, 61, 64}}});
    return chords;
}

/// The row's part, without the chords of `omitted`.
Part partOf(const Row& r, unsigned omitted = 0)
{
    Part part = programAt(kChange, kFirst) + test::pedalAt(kPedalDown, true) +
                programAt(kLater, kLaterProgram) + test::pedalAt(kPedalUp, false);
    if (r.request == Request::SecondChange)
        part = part + programAt(requestFrame(r.block), kSecond);
    for (const auto& [chord, k] : chordsOf(r))
        if ((omitted & chord) == 0)
            part = part + test::keysAt(k.on, k.off, k.keys);
    return part;
}

/// Chords that must sound with a program: measured from their first keys, they start no later than the same
/// notes once their program was picked, plus the fade-out (over sound), a block and an engine frame; and
/// (where level is set) they play at the level of those notes, window by window while they are held. They
/// start where the part departs from the same part without them: the first sample their keys change.
struct Check
{
    std::string what;
    Program program;
    unsigned chords;
    bool overSound;
    bool level;
    int64_t waited = 0; // frames a change of its own waits for the notes before it to sound
};

std::vector<Check> checksOf(const Row& r)
{
    std::vector<Check> checks;
    switch (r.request)
    {
    case Request::None:
    case Request::SuspendResume:
        checks.push_back({"the chord with the change", kFirst, kFirstChord, r.overSound, true});
        break;
    case Request::SecondChange:
    case Request::Restore:
    case Request::Pick:
    {
        const Program& program = r.request == Request::SecondChange ? kSecond
                                 : r.request == Request::Restore    ? kRestored
                                                                    : kPicked;
        if (r.overSound || requestFrame(r.block) - kChange <= 2 * kEngineFrame)
        {
            // The first change is still under way at the request (its fade-out over sound; in blocks of 64,
            // its reprogramming at the next sub-block): its chord waits, and sounds with what the request
            // set, beside the request's chord.
            checks.push_back({"the chords with the change and the request", program,
                              kFirstChord | kRequestsChord, r.overSound, true});
        }
        else
        {
            // The first change is heard at once, over silence; its chord sounds until the request ends it,
            // and the request's chord follows. A second change waits a fade's length after the first was
            // heard with its chord, then fades the chord out.
            checks.push_back({"the chord with the change", kFirst, kFirstChord, false, false});
            checks.push_back({"the chord with the request", program, kRequestsChord, true, true,
                              r.request == Request::SecondChange ? kFade : 0});
        }
        break;
    }
    }
    checks.push_back({"the chord with the later change", kLaterProgram, kLaterChord, true, true});
    return checks;
}

/// The first keys of a check's chords.
int64_t keysOf(const Row& r, const Check& c)
{
    int64_t first = INT64_MAX;
    for (const auto& [chord, k] : chordsOf(r))
        if ((c.chords & chord) != 0)
            first = std::min(first, k.on);
    return first;
}

/// The first keys let go of a check's chords.
int64_t keysUpOf(const Row& r, const Check& c)
{
    int64_t first = INT64_MAX;
    for (const auto& [chord, k] : chordsOf(r))
        if ((c.chords & chord) != 0)
            first = std::min(first, k.off);
    return first;
}

constexpr int64_t kReferenceAt = frameAt(0.5); // the notes of a reference, after its program's change

/// The notes of a check played by a fresh plug-in, offline, once their program was picked.
Session referenceOf(const Row& r, const Check& c)
{
    Session s;
    s.host = kOffline;
    s.part = programAt(0, c.program);
    const int64_t shift = kReferenceAt - keysOf(r, c);
    for (const auto& [chord, k] : chordsOf(r))
        if ((c.chords & chord) != 0)
            s.part = s.part + test::keysAt(k.on + shift, k.off + shift, k.keys);
    s.frames = keysUpOf(r, c) + shift + frameAt(0.3);
    return s;
}

/// The row as its host plays it; without `omitted` chords.
Session sessionOf(const Row& r, const std::vector<unsigned char>& state, unsigned omitted = 0)
{
    Session s;
    s.part = partOf(r, omitted);
    s.frames = kEnd;
    s.block = r.block;
    s.host = r.host;
    s.request = r.request;
    s.changeFrame = kChange;
    s.state = state;
    s.pick = {kPicked.lsb, kPicked.msb, kPicked.number};
    s.timerAway = r.timerAway;
    s.seed = 1 + 10 * static_cast<unsigned>(r.request) + static_cast<unsigned>(r.timerAway);
    return s;
}

/// The row as the offline export plays it, without `omitted` chords.
Session exportOf(const Row& r, const std::vector<unsigned char>& state, unsigned omitted = 0)
{
    Row exported = r;
    exported.host = kOffline;
    exported.timerAway = 0.0;
    return sessionOf(exported, state, omitted);
}

/// What tells one offline render from another: the part, the blocks and the request.
std::string keyOf(const Session& s)
{
    std::ostringstream key;
    key << s.frames << '/' << s.block << '/' << static_cast<int>(s.request);
    for (const test::PartEvent& e : test::inTimeOrder(s.part))
        key << ' ' << e.frame << ':' << int{e.bytes[0]} << '.' << int{e.bytes[1]} << '.' << int{e.bytes[2]};
    return key.str();
}

/// The first frame where two renders differ in a bit, or -1.
int64_t firstDifference(const Rendered& a, const Rendered& b)
{
    if (a.left.size() != b.left.size())
        return 0;
    for (std::size_t i = 0; i < a.left.size(); ++i)
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(float)) != 0 ||
            std::memcmp(&a.right[i], &b.right[i], sizeof(float)) != 0)
            return static_cast<int64_t>(i);
    return -1;
}

/// (a) The chords of a check sound with its program, against the reference of their notes.
void expectAsPicked(const Rendered& played, const Rendered& without, const Rendered& reference, const Row& r,
                    const Check& c)
{
    SCOPED_TRACE(c.what + " (" + c.program.name + ")");
    const Rendered silence{true, std::vector<float>(reference.left.size()),
                           std::vector<float>(reference.right.size())};
    const int64_t keys = keysOf(r, c);
    const int64_t onset = test::departure(played, without, keys - kEngineFrame);
    const int64_t pickedOnset = test::departure(reference, silence, kReferenceAt - kEngineFrame);
    ASSERT_GE(pickedOnset, 0) << "the reference never sounds";
    ASSERT_GE(onset, 0) << "they never sound";
    // Over sound, the fade-out; a block for a request that takes the change's place; a frame each for the
    // fade's end over silence, the steps of the reprogramming and the restart.
    const int64_t late = (onset - keys) - (pickedOnset - kReferenceAt);
    EXPECT_LE(late,
              c.waited + (c.overSound ? kFade : 0) + r.block + (CVelto::kReprogramSteps + 2) * kEngineFrame)
        << "samples later than the picked notes after their keys";
    if (!c.level)
        return;
    const int64_t windows = (keysUpOf(r, c) - onset) / kWindow;
    ASSERT_GE(windows, 1) << "the notes are held for less than a window";
    test::expectWindowLevels(played, onset, reference, pickedOnset, windows, kWindow, "the notes");
}

TEST(ProgramChangeHosts, EveryHostHearsEveryChangeWithItsProgramAsTheOfflineExportDoes)
{
    if (test::renderIfAsked())
        return; // a process of the renders below
    const auto started = std::chrono::steady_clock::now();
    const std::vector<Row> rows = table();
    const std::vector<unsigned char> state =
        test::stateWithProgram(kRestored.msb, kRestored.lsb, kRestored.number);
    ASSERT_FALSE(state.empty());

    // Every row as its host plays it; then the offline export of each part, of each part without the chords
    // of each check, and a reference for each check. Each renders in a process of its own, from the same
    // process-wide state as every other (the random sequences that the plug-in's voices, oscillators, LFOs
    // and delay lines share across a process).
    // An offline row without an outage is its part's export, rendered once.
    std::vector<Session> sessions;
    std::map<std::string, std::size_t> offline;
    std::map<std::string, std::size_t> references;
    const auto add = [&sessions](std::map<std::string, std::size_t>& index, const Session& s)
    {
        if (index.emplace(keyOf(s), sessions.size()).second)
            sessions.push_back(s);
        return index.at(keyOf(s));
    };
    std::vector<std::size_t> playedAt;
    for (const Row& r : rows)
    {
        const bool isExport = !r.host.ownThread && r.host.processLevel == kOffline.processLevel &&
                              r.host.pace == Pace::AsFastAsItGoes && r.timerAway == 0.0;
        playedAt.push_back(isExport ? add(offline, exportOf(r, state)) : sessions.size());
        if (!isExport)
            sessions.push_back(sessionOf(r, state));
    }
    for (const Row& r : rows)
    {
        add(offline, exportOf(r, state));
        for (const Check& c : checksOf(r))
        {
            add(offline, exportOf(r, state, c.chords));
            add(references, referenceOf(r, c));
        }
    }
    const std::vector<Rendered> rendered = test::renderAll(sessions, test::kRendersAtOnce);
    const auto renderOf = [&](const std::map<std::string, std::size_t>& index,
                              const Session& s) -> const Rendered& { return rendered[index.at(keyOf(s))]; };

    // By part (request, over sound, blocks): how many renders departed from the offline export, and where.
    std::map<std::tuple<Request, bool, int32_t>, std::map<int64_t, int>> departures;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        const Rendered& played = rendered[playedAt[i]];
        SCOPED_TRACE("row " + std::to_string(i) + " (" + nameOf(r) + ")");
        ASSERT_TRUE(played.ok) << "the render did not end";
        // (a) Every note sounds with the program its change asked for.
        for (const Check& c : checksOf(r))
        {
            const Rendered& without = renderOf(offline, exportOf(r, state, c.chords));
            const Rendered& reference = renderOf(references, referenceOf(r, c));
            ASSERT_TRUE(without.ok && reference.ok) << "a render to compare with did not end";
            expectAsPicked(played, without, reference, r, c);
        }
        // (b) Every ending ends.
        for (const auto channel : {&Rendered::left, &Rendered::right})
            EXPECT_LT(test::rmsDb(played.*channel, kReleasesOver, kEnd), -80.0)
                << "dBFS once the releases are over, " << (channel == &Rendered::left ? "left" : "right");
        EXPECT_EQ(played.waitingEvents, 0);
        EXPECT_EQ(played.changesHeard, played.changesReceived);
        // (c) The samples of the offline export of the same part.
        const Rendered& exported = renderOf(offline, exportOf(r, state));
        ASSERT_TRUE(exported.ok) << "the offline export did not end";
        const int64_t differs = firstDifference(played, exported);
        EXPECT_EQ(differs, -1) << "the first frame that differs from the offline export";
        ++departures[std::make_tuple(r.request, r.overSound, r.block)][differs];
    }
    for (const auto& [part, firsts] : departures)
    {
        std::ostringstream text;
        for (const auto& [first, count] : firsts)
            text << ' ' << count
                 << (first < 0 ? " as the offline export" : " departing at " + std::to_string(first));
        std::printf("request %s%s in blocks of %d:%s\n", requestName(std::get<0>(part)),
                    std::get<1>(part) ? " over sound" : "", std::get<2>(part), text.str().c_str());
    }
    std::printf("%zu rows, %zu offline exports and %zu references: %zu renders in %.1f s\n", rows.size(),
                offline.size(), references.size(), sessions.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

} // namespace
} // namespace velto
