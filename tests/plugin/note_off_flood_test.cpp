// A flood of note-offs of keys that do not sound (a host's panic), then a program change and a chord, all in
// one event list: more events than the plug-in's queue holds. The note-offs that end nothing give way, so the
// chord sounds with the change's program, as it does without the flood; those that end a chord still sounding
// still end it.
#include "plugin/host_rig.h"

#include "plugin/velto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::frameAt;
using test::HostKind;
using test::Part;
using test::Rendered;
using test::Session;

constexpr int64_t kPreludeOn = frameAt(0.3);  // a chord still sounding when the flood comes, in some rows
constexpr int64_t kFlood = frameAt(0.6) + 68; // the flood, the change and the chord: one block's events
constexpr int64_t kKeysUp = frameAt(1.1);
constexpr int64_t kEnd = frameAt(1.4);
constexpr int kChannels = 16;
constexpr int kKeys = 128;
constexpr HostKind kOffline{"offline", vst2::kProcessLevelOffline, test::Pace::AsFastAsItGoes, false};

const std::vector<int> kPrelude{43, 47, 50};
const std::vector<int> kChord{48, 55, 60, 64};

/// Notes at a frame on a channel: note-ons at velocity 100, or note-offs.
Part notesAt(int64_t frame, int channel, const std::vector<int>& keys, bool on)
{
    Part part;
    for (int key : keys)
        part.push_back({frame,
                        {static_cast<unsigned char>((on ? 0x90 : 0x80) | channel),
                         static_cast<unsigned char>(key), static_cast<unsigned char>(on ? 100 : 0)}});
    return part;
}

/// The first `count` note-offs of every key of every channel, channel by channel.
Part floodOf(int count)
{
    Part part;
    for (int i = 0; i < count; ++i)
        part.push_back(
            {kFlood,
             {static_cast<unsigned char>(0x80 | i / kKeys), static_cast<unsigned char>(i % kKeys), 0}});
    return part;
}

struct Row
{
    const char* name;
    int flood;           // note-offs
    int soundingChannel; // the channel of a chord struck before the flood and still sounding; -1 for none
};

/// The part with the flood, or without it: then only the note-offs of the chord that sounds come with the
/// change.
Session sessionOf(const Row& r, bool flooded)
{
    Session s;
    s.host = kOffline;
    s.frames = kEnd;
    s.part = test::bankAndProgramAt(0, 5, 2, 0);
    if (r.soundingChannel >= 0)
        s.part = s.part + notesAt(kPreludeOn, r.soundingChannel, kPrelude, true);
    if (flooded)
        s.part = s.part + floodOf(r.flood);
    else if (r.soundingChannel >= 0)
        s.part = s.part + notesAt(kFlood, r.soundingChannel, kPrelude, false);
    s.part = s.part + test::bankAndProgramAt(kFlood, 5, 1, 1) + test::keysAt(kFlood, kKeysUp, kChord);
    return s;
}

double levelDb(const Rendered& r, int64_t from, int64_t to)
{
    return std::max(test::rmsDb(r.left, from, to), test::rmsDb(r.right, from, to));
}

TEST(NoteOffFloods, AChordAfterNoteOffsOfKeysNotSoundingSoundsWithTheChangesProgram)
{
    if (test::renderIfAsked())
        return; // a process of the renders below
    const Row rows[] = {
        {"127 note-offs", 127, -1},
        {"200 note-offs", 200, -1},
        {"every key of every channel let go", kChannels * kKeys, -1},
        {"every key let go over a chord on channel 0", kChannels * kKeys, 0},
        {"every key let go over a chord on channel 9", kChannels * kKeys, 9},
    };
    std::vector<Session> sessions;
    for (const Row& r : rows)
    {
        sessions.push_back(sessionOf(r, true));
        sessions.push_back(sessionOf(r, false));
    }
    const std::vector<Rendered> rendered = test::renderAll(sessions, test::kRendersAtOnce);
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        const Rendered& flooded = rendered[2 * i];
        const Rendered& calm = rendered[2 * i + 1];
        ASSERT_TRUE(flooded.ok && calm.ok) << "a render did not end";
        EXPECT_EQ(flooded.changesReceived, 2u);
        EXPECT_EQ(flooded.changesHeard, flooded.changesReceived);
        EXPECT_GT(levelDb(flooded, kFlood, kKeysUp), -40.0) << "dBFS: the chord sounds";
        EXPECT_TRUE(flooded.left == calm.left && flooded.right == calm.right)
            << "the render departs from the part's without the flood at frame "
            << test::departure(flooded, calm, 0);
    }
}

} // namespace
} // namespace velto
