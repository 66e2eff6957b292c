// Program changes close together. A chord comes with a program change over silence (or over a chord still
// sounding), and a second change follows it 0 frames to 1/16 s later, to another program or to the same one
// again. A change that falls due before the change before it is heard joins it: the chord sounds whole with
// the program of the last; one that comes later is a change of its own, and the chord sounds with the first
// program until the second change's fade-out. Never is the chord lost, offline or live, in blocks of 64 or
// 512. Changes that fall due further apart than a change's fade-out and steps each play their own chord with
// their own program, however long the first of them waited (for the notes before it, or for a busy store).
// And a change at the end of an event list longer than every queue is still taken.
#include "plugin/host_rig.h"

#include "plugin/velto.h"
#include "support/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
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
using test::Session;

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

// Each chord with its own change's program: a part of changes, each with a chord or alone, rendered offline
// and live in blocks of 64 and 512. Every chord must sound with the program of the change sent with it, told
// by the shape of its spectrum as it starts against the same keys played after a pick of each program of the
// part (its level there depends on the fade-in and on where its program's slow modulations stand); live
// renders the export's samples.
struct Chord
{
    int program; // index into the part's programs
    int64_t on, off;
    std::vector<int> keys;
};

struct ChangesPart
{
    const char* name;
    std::vector<Program> programs;                // the first is picked at frame 0
    std::vector<std::pair<int64_t, int>> changes; // when, which program
    std::vector<Chord> chords;
    std::array<int64_t, 2> storeHeld{-1, -1}; // a host thread holds the store from one block to another
    int64_t frames = 0;
};

const Program kOrgan{"Organ Drawbar Keys", 5, 1, 2};

std::vector<ChangesPart> changesParts()
{
    return {
        // Over a chord still sounding, three changes 0.1 s apart: the second waits for the first's chord to
        // sound as long as it was held before it; the third falls due in the second's fade-out but after
        // its window, and waits for the second's chord in turn.
        {"three changes 0.1 s apart over sounding notes",
         {kOther, kFirst, kOrgan, kStart},
         {{frameAt(2.0), 1}, {frameAt(2.1), 2}, {frameAt(2.2), 3}},
         {{0, frameAt(1.5), frameAt(2.25), {43, 47, 50}},
          {1, frameAt(2.0), frameAt(2.3), {48, 55, 60, 64}},
          {2, frameAt(2.1), frameAt(2.4), {45, 52, 57, 61}}},
         {-1, -1},
         frameAt(3.0)},
        // A host thread holds the store from before the first change to after the second, 0.5 s later: both
        // wait for it, and the chord of each sounds with its own program.
        {"the store held across two changes 0.5 s apart",
         {kOther, kFirst, kOrgan},
         {{frameAt(2.0), 1}, {frameAt(2.5), 2}},
         {{1, frameAt(2.0), frameAt(2.4), {48, 55, 60, 64}},
          {2, frameAt(2.5), frameAt(2.9), {45, 52, 57, 61}}},
         {frameAt(1.9), frameAt(2.6)},
         frameAt(3.8)},
    };
}

Session sessionOf(const ChangesPart& p, const test::HostKind& host, int32_t block, int omitted = -1)
{
    Session s;
    s.host = host;
    s.block = block;
    s.frames = p.frames;
    s.storeHeld = p.storeHeld;
    s.part = programAt(0, p.programs[0]);
    for (const auto& [at, program] : p.changes)
        s.part = s.part + programAt(at, p.programs[static_cast<std::size_t>(program)]);
    for (std::size_t c = 0; c < p.chords.size(); ++c)
        if (static_cast<int>(c) != omitted)
            s.part = s.part + test::keysAt(p.chords[c].on, p.chords[c].off, p.chords[c].keys);
    return s;
}

constexpr int64_t kHeard = 3528; // 80 ms of a chord: what it sounds before a later change fades it out
constexpr int64_t kReferenceAt = frameAt(0.5);

/// The keys of a chord played after a pick of a program.
Session referenceOf(const Program& program, const Chord& chord, int32_t block)
{
    Session s;
    s.host = kOffline;
    s.block = block;
    s.frames = kReferenceAt + frameAt(0.6);
    s.part = programAt(0, program) + test::keysAt(kReferenceAt, kReferenceAt + frameAt(0.4), chord.keys);
    return s;
}

/// Third-octave band levels (dB) of both channels' frames [from, from + kHeard), from 100 Hz to 10 kHz.
std::vector<double> bandLevels(const Rendered& r, int64_t from)
{
    constexpr std::size_t kSize = 4096;
    std::vector<double> power(kSize / 2, 0.0);
    for (const auto channel : {&Rendered::left, &Rendered::right})
    {
        std::vector<std::complex<double>> x(kSize);
        for (int64_t i = 0; i < kHeard; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kHeard);
            x[static_cast<std::size_t>(i)] = hann * (r.*channel)[static_cast<std::size_t>(from + i)];
        }
        test::fft(x);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(x[k]);
    }
    std::vector<double> bands;
    for (double low = 100.0; low < 10000.0; low *= std::cbrt(2.0))
    {
        const auto first = static_cast<std::size_t>(low * kSize / test::kHostRate);
        const auto last = static_cast<std::size_t>(low * std::cbrt(2.0) * kSize / test::kHostRate);
        double sum = 1e-12;
        for (std::size_t k = first; k <= last && k < power.size(); ++k)
            sum += power[k];
        bands.push_back(10.0 * std::log10(sum));
    }
    return bands;
}

/// How far apart two spectra's shapes are: the mean difference of their band levels, each taken from its own
/// mean, so that a fade-in or a gain does not count.
double bandDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    double offset = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        offset += a[i] - b[i];
    offset /= static_cast<double>(a.size());
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d += std::fabs(a[i] - b[i] - offset);
    return d / static_cast<double>(a.size());
}

TEST(CloseChanges, EveryChordSoundsWithItsOwnChangesProgram)
{
    if (test::renderIfAsked())
        return; // a process of the renders below
    struct Row
    {
        std::size_t part;
        int32_t block;
        bool live;
    };
    const std::vector<ChangesPart> parts = changesParts();
    std::vector<Row> rows;
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (const int32_t block : {64, 512})
#ifdef VELTO_PLAYS_AT_SPEED
            for (const bool live : {false, true})
                rows.push_back({p, block, live});
#else
            rows.push_back({p, block, false});
#endif

    // Each row; then, offline, each part without each of its chords (where the chord starts) and each chord
    // after a pick of each program of its part.
    std::vector<Session> sessions;
    for (const Row& r : rows)
        sessions.push_back(sessionOf(parts[r.part], r.live ? kLive : kOffline, r.block));
    std::map<std::tuple<std::size_t, int32_t, std::size_t>, std::size_t> without;
    std::map<std::tuple<std::size_t, int32_t, std::size_t, std::size_t>, std::size_t> references;
    for (const Row& r : rows)
    {
        const ChangesPart& p = parts[r.part];
        for (std::size_t c = 0; c < p.chords.size(); ++c)
        {
            if (without.emplace(std::make_tuple(r.part, r.block, c), sessions.size()).second)
                sessions.push_back(sessionOf(p, kOffline, r.block, static_cast<int>(c)));
            for (std::size_t program = 0; program < p.programs.size(); ++program)
                if (references.emplace(std::make_tuple(r.part, r.block, c, program), sessions.size()).second)
                    sessions.push_back(referenceOf(p.programs[program], p.chords[c], r.block));
        }
    }
    const std::vector<Rendered> rendered = test::renderAll(sessions, test::kRendersAtOnce);
    for (const Rendered& r : rendered)
        ASSERT_TRUE(r.ok) << "a render did not end";

    std::map<std::pair<std::size_t, int32_t>, const Rendered*> offline;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        const ChangesPart& p = parts[r.part];
        SCOPED_TRACE(std::string(p.name) + ", blocks of " + std::to_string(r.block) +
                     (r.live ? ", live" : ", offline"));
        const Rendered& played = rendered[i];
        for (std::size_t c = 0; c < p.chords.size(); ++c)
        {
            const Chord& chord = p.chords[c];
            const Program& expected = p.programs[static_cast<std::size_t>(chord.program)];
            SCOPED_TRACE("the chord at " + std::to_string(chord.on) + ", sent with " + expected.name);
            const int64_t onset =
                test::departure(played, rendered[without.at({r.part, r.block, c})], chord.on - kEngineFrame);
            ASSERT_GE(onset, 0) << "it never sounds";
            EXPECT_GT(levelDb(played, onset, onset + kHeard), -40.0) << "dBFS as it starts";
            // Told by its spectrum: the closest of the part's programs playing the same keys after a pick.
            const std::vector<double> bands = bandLevels(played, onset);
            double best = std::numeric_limits<double>::max();
            std::size_t closest = 0;
            for (std::size_t program = 0; program < p.programs.size(); ++program)
            {
                const Rendered& reference = rendered[references.at({r.part, r.block, c, program})];
                const Rendered silence{true, std::vector<float>(reference.left.size()),
                                       std::vector<float>(reference.right.size())};
                const int64_t referenceOnset =
                    test::departure(reference, silence, kReferenceAt - kEngineFrame);
                ASSERT_GE(referenceOnset, 0);
                const double distance = bandDistance(bands, bandLevels(reference, referenceOnset));
                if (distance < best)
                {
                    best = distance;
                    closest = program;
                }
            }
            EXPECT_EQ(p.programs[closest].name, std::string(expected.name)) << "the program it sounds with";
        }
        EXPECT_EQ(played.changesHeard, played.changesReceived);
        EXPECT_EQ(played.waitingEvents, 0);
        if (!r.live)
            offline[{r.part, r.block}] = &played;
        else if (const Rendered* exported = offline[{r.part, r.block}])
        {
            EXPECT_TRUE(exported->left == played.left && exported->right == played.right)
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
