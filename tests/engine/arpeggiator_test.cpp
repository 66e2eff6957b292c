// Tests of the keyboard's arpeggiator: patterns, chord sequences, clock and swing, gate lengths, list updates
// and switching. The rig runs at 1000 Hz with frames of 4 samples (4 ms per frame).
#include "engine/keyboard.h"

#include "keyboard_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::KeyboardRig;
using Notes = std::vector<int32_t>;

constexpr float kLowRate = 1000.0f;
constexpr int32_t kShortFrame = 4;
constexpr int32_t kModeUp = 0, kModeDown = 1, kModeUpDown = 2;

struct ArpRig : KeyboardRig
{
    explicit ArpRig(int32_t voices = kVoiceCount) : KeyboardRig(voices, kLowRate, kShortFrame)
    {
        m.SetArpeggiatorRate(0, 0, 50.0, 0.0, 0.0, 0.0f, 0.5f); // 20 ms steps
    }
    /// Runs one frame first, as the engine always does, so that keys pressed before sound and the stopped
    /// clock is set up.
    void arp(int32_t mode, int32_t octaves, int32_t poly = 0, int32_t update = 5, int32_t on = 1)
    {
        frame();
        m.SetArpeggiator(0, on, poly, 0, 0, mode, octaves, 0, update);
    }
    /// Runs frames until `steps` steps have attacked; returns each step's notes, sorted.
    std::vector<Notes> steps(int32_t steps, int32_t maxFrames = 2000)
    {
        std::vector<Notes> played;
        for (int32_t f = 0; f < maxFrames && static_cast<int32_t>(played.size()) < steps; ++f)
        {
            Notes notes = frameAttacks();
            std::sort(notes.begin(), notes.end());
            if (!notes.empty())
                played.push_back(notes);
        }
        return played;
    }
    Notes monoSteps(int32_t count)
    {
        Notes notes;
        for (const auto& step : steps(count))
            notes.push_back(step.front());
        return notes;
    }
};

struct PatternCase
{
    const char* name;
    int32_t mode;
    Notes expected;
};

TEST(CClavierArp, MonoPatternsWalkTheKeysAndOctaves)
{
    const PatternCase cases[] = {
        {"up", kModeUp, {60, 64, 67, 72, 76, 79, 60, 64, 67}},
        {"down", kModeDown, {67, 64, 60, 79, 76, 72, 67, 64, 60}},
        {"up and down", kModeUpDown, {60, 64, 67, 64, 72, 76, 79, 76, 60}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArpRig rig;
        for (int32_t key : {67, 60, 64})
            rig.on(key);
        rig.frame();
        rig.arp(c.mode, 2);
        EXPECT_EQ(rig.monoSteps(9), c.expected);
    }
}

TEST(CClavierArp, RandomPatternStaysOnTheHeldKeysAndOctaves)
{
    ArpRig rig;
    for (int32_t key : {60, 64, 67})
        rig.on(key);
    rig.arp(3, 2);
    for (int32_t note : rig.monoSteps(40))
    {
        const int32_t key = note % 12 == 0 ? 60 : note - (note >= 72 ? 12 : 0);
        EXPECT_TRUE(key == 60 || key == 64 || key == 67) << note;
        EXPECT_LE(note, 79);
    }
}

TEST(CClavierArp, PolyArpeggioTransposesTheChordBySequence)
{
    ArpRig rig;
    rig.m.SetArpeggiatorChordSequence(0, "047");
    rig.on(60);
    rig.on(64);
    rig.arp(kModeUp, 1, 1);
    const std::vector<Notes> expected = {{60, 64}, {64, 68}, {67, 71}, {60, 64}};
    EXPECT_EQ(rig.steps(4), expected);
}

TEST(CClavierArp, PolyArpeggioPlaysOnlyAsManyKeysAsVoicesAllow)
{
    KeyboardRig rig(4, kLowRate, kShortFrame);
    rig.m.TypeClavier(0, 0, 2);
    rig.m.SetArpeggiatorChordSequence(0, "0");
    for (int32_t key : {60, 62, 64, 65})
        rig.on(key);
    rig.frame();
    rig.m.SetArpeggiator(0, 1, 1, 0, 0, kModeUp, 1, 0, 5);
    Notes notes;
    for (int32_t f = 0; f < 3 && notes.empty(); ++f)
        notes = rig.frameAttacks();
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (Notes{60, 60, 62, 62})); // 4 voices / 2 per note: the two lowest keys
}

TEST(CClavierArp, SwingAlternatesLongAndShortSteps)
{
    ArpRig rig;
    rig.m.SetArpeggiatorRate(0, 1, 3.0, 2.0, 120.0, 0.5f, 0.5f);
    EXPECT_DOUBLE_EQ(rig.k().stepShortMs(), 187.5);
    EXPECT_DOUBLE_EQ(rig.k().stepLongMs(), 312.5);
    rig.m.SetArpeggiatorRate(0, 1, 3.0, -2.0, 120.0, 0.0f, 0.5f); // a negative factor divides
    EXPECT_DOUBLE_EQ(rig.k().stepShortMs(), 1000.0);
    rig.m.SetArpeggiatorRate(0, 1, 3.0, 2.0, 0.0, 0.0f, 0.5f); // no tempo: the free rate
    EXPECT_NEAR(rig.k().stepShortMs(), 1000.0 / 3.0, 1e-9);

    rig.m.SetArpeggiatorRate(0, 1, 3.0, 2.0, 120.0, 0.5f, 0.5f);
    rig.on(60);
    rig.arp(kModeUp, 1);
    std::vector<int32_t> stepFrames;
    for (int32_t f = 0; f < 400; ++f)
        if (!rig.frameAttacks().empty())
            stepFrames.push_back(f);
    ASSERT_GE(stepFrames.size(), 5u);
    EXPECT_EQ(stepFrames[0], 0); // the first step falls due in the first running frame
    // 312.5 ms then 187.5 ms in 4 ms frames: 79 and 46 frames.
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(stepFrames[i] - stepFrames[i - 1], i % 2 ? 79 : 46) << i;
}

struct GateCase
{
    float gate;
    float ms; // at a period of 100 ms
    int32_t frames;
};

TEST(CClavierArp, GateIsLimitedAndTheNoteEndsAfterItsFramesPlusOne)
{
    const GateCase cases[] = {{1.0f, 97.0f, 24}, {0.0f, 1.0f, 0}, {0.5f, 50.0f, 12}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gate);
        ArpRig rig;
        rig.m.SetArpeggiatorRate(0, 0, 10.0, 0.0, 0.0, 0.0f, c.gate);
        EXPECT_NEAR(rig.k().gateMs(), c.ms, 1e-4);
        EXPECT_EQ(rig.k().gateFrames(), c.frames);
        rig.on(60);
        rig.arp(kModeUp, 1);
        ASSERT_FALSE(rig.frameAttacks().empty());
        int32_t length = 1;
        while (!rig.sounding().empty() && length < 100)
        {
            rig.frame();
            ++length;
        }
        EXPECT_EQ(length - 1, c.frames + 1); // frames in which it sounded
    }
}

TEST(CClavierArp, ARateChangeKeepsTheRestOfTheSoundingGateInTime)
{
    // A gate of 12 frames of 4 ms at 1 kHz sounds 13 frames after its attack. Five frames in, 32 ms are
    // left: 16 frames of 2 ms at twice the rate, or 4 frames of 8 ms at half of it.
    struct Case
    {
        float rate;
        int32_t framesAfter;
    };
    for (const Case c : {Case{2000.0f, 16}, Case{500.0f, 4}})
    {
        SCOPED_TRACE(c.rate);
        ArpRig rig;
        rig.m.SetArpeggiatorRate(0, 0, 10.0, 0.0, 0.0, 0.0f, 0.5f);
        rig.on(60);
        rig.arp(kModeUp, 1);
        ASSERT_FALSE(rig.frameAttacks().empty());
        for (int32_t f = 0; f < 5; ++f)
            rig.frame();
        rig.m.ChgtFreq(c.rate);
        int32_t length = 0;
        while (!rig.sounding().empty() && length < 100)
        {
            rig.frame();
            ++length;
        }
        EXPECT_EQ(length, c.framesAfter);
    }
}

TEST(CClavierArp, ReleasingEveryKeyEndsTheNoteAndRestartsThePattern)
{
    ArpRig rig;
    rig.on(60);
    rig.on(64);
    rig.arp(kModeUp, 1);
    EXPECT_EQ(rig.monoSteps(1), (Notes{60}));
    EXPECT_FALSE(rig.sounding().empty());
    rig.off(60);
    rig.off(64);
    rig.frame();
    EXPECT_TRUE(rig.sounding().empty());
    for (int32_t f = 0; f < 20; ++f)
        rig.frame();
    rig.on(64);
    rig.on(67);
    EXPECT_EQ(rig.monoSteps(2), (Notes{64, 67}));
}

TEST(CClavierArp, SwitchingOffHandsTheDownKeysToNormalPlay)
{
    ArpRig rig;
    for (int32_t key : {64, 60, 67})
        rig.on(key);
    rig.arp(kModeUp, 1);
    rig.monoSteps(2);
    rig.arp(kModeUp, 1, 0, 5, 0);
    rig.frame();
    EXPECT_EQ(rig.k().arpRunning(), 0);
    Notes notes = rig.soundingNotes();
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (Notes{60, 64, 67}));
}

// A key released while the lists wait for the end of the pattern is not handed back to normal play.
TEST(CClavierArp, SwitchingOffStartsNoKeyThatIsAlreadyUp)
{
    ArpRig rig;
    rig.on(60);
    rig.on(64);
    rig.arp(kModeUp, 1, 0, 6);
    rig.monoSteps(1);
    rig.off(64);
    rig.arp(kModeUp, 1, 0, 6, 0);
    rig.frame();
    EXPECT_EQ(rig.soundingNotes(), (Notes{60}));
}

// Keys down that the arpeggiator's own lists do not hold yet when it is switched off sound through normal
// play in the frame of the switch, as with the arpeggiator off all along: keys struck in that frame (the
// chord sent with a program change away from an arpeggio program, whose reprogramming reaches the engine just
// before the chord), and a key struck while the lists waited for the end of the pattern.
TEST(CClavierArp, SwitchingOffSoundsKeysItsListsDoNotHoldYet)
{
    struct Case
    {
        const char* name;
        int32_t update;
        Notes before; // keys down while the arpeggiator runs
        Notes with;   // keys struck after the switch-off call, before the frame
    };
    const Case cases[] = {
        {"keys in the frame of the switch, nothing held before", 5, {}, {48, 55, 60, 64}},
        {"a key in the frame of the switch, keys held before", 5, {60}, {67}},
        {"a key struck while the lists wait for the pattern's end", 6, {60, 67}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArpRig rig;
        for (const int32_t key : c.before)
            rig.on(key);
        rig.arp(kModeUp, 2, 0, c.update);
        rig.monoSteps(1);
        Notes down = c.before;
        if (c.update == 6)
        {
            rig.on(64);
            rig.frame();
            down.push_back(64);
        }
        rig.m.SetArpeggiator(0, 0, 0, 0, 0, kModeUp, 2, 0, c.update);
        for (const int32_t key : c.with)
        {
            rig.on(key);
            down.push_back(key);
        }
        rig.frame();
        EXPECT_EQ(rig.k().arpRunning(), 0);
        Notes notes = rig.soundingNotes();
        std::sort(notes.begin(), notes.end());
        std::sort(down.begin(), down.end());
        EXPECT_EQ(notes, down);
    }
}

// A key that sounds through normal play when the arpeggiator is switched on, and is let go before the
// arpeggiator's first frame, had its note-off taken by the arpeggiator, which never took its voices over.
// When the arpeggiator is switched off again before a frame (automation, or a program change away and back),
// or every note is ended, those voices end too: only keys still down sound on, each on its own voices.
TEST(CClavierArp, AKeyLetGoAroundAShortSwitchLeavesNoVoiceSounding)
{
    struct Case
    {
        const char* name;
        bool allNotesOff; // a panic before any frame, instead of waiting for the switch-off's frame
        Notes stillDown;
    };
    const Case cases[] = {
        {"the switch-off's frame", false, {}},
        {"all notes off", true, {}},
        {"the switch-off's frame, another key still down", false, {43}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArpRig rig;
        rig.m.TypeClavier(0, 3, 2); // two voices per key
        rig.on(41);
        rig.frame();
        ASSERT_EQ(rig.soundingNotes(), (Notes{41, 41}));
        rig.m.SetArpeggiator(0, 1, 1, 0, 0, kModeUp, 1, 0, 5);
        rig.on(43);
        rig.m.SetArpeggiator(0, 0, 1, 0, 0, kModeUp, 1, 0, 5);
        rig.off(41);
        if (c.stillDown.empty())
            rig.off(43);
        if (c.allNotesOff)
            rig.off(-1);
        for (int32_t f = 0; f < 50; ++f)
            rig.frame();
        EXPECT_EQ(rig.k().arpRunning(), 0);
        Notes expected;
        for (const int32_t key : c.stillDown)
            expected.insert(expected.end(), {key, key});
        EXPECT_EQ(rig.soundingNotes(), expected);
    }
}

// Keys struck in the frame in which the arpeggiator is switched on (as after loading a program that uses it,
// with a note at once) are arpeggiated as keys struck once it runs: none sounds plainly, and the steps come
// at the same frames from the keys on.
TEST(CClavierArp, KeysStruckAsItIsSwitchedOnAreArpeggiatedAtOnce)
{
    const auto play = [](bool alreadyRunning)
    {
        ArpRig rig;
        if (alreadyRunning)
        {
            rig.arp(kModeUp, 1);
            rig.frame();
        }
        else
            rig.m.SetArpeggiator(0, 1, 0, 0, 0, kModeUp, 1, 0, 5);
        rig.on(60);
        rig.on(64);
        std::vector<Notes> frames;
        for (int32_t f = 0; f < 30; ++f)
        {
            Notes notes = rig.frameAttacks();
            std::sort(notes.begin(), notes.end());
            frames.push_back(notes);
        }
        return frames;
    };
    const std::vector<Notes> running = play(true);
    EXPECT_EQ(play(false), running);
    EXPECT_EQ(running.front(), (Notes{60})) << "the first step attacks in the keys' frame";
}

// The first keys of a pattern are arpeggiated from their frame on, as keys struck once the arpeggiator has
// long run idle at its rate are, wherever its clock stood: on from start-up (as after a restored state or
// with the switch set before the first block), or just after its rate changed (as a program load sets it), at
// the rig's rate and at the engine's.
TEST(CClavierArp, FirstKeysStepFromTheirFrameWhereverTheClockStood)
{
    enum class Before
    {
        LongIdle, // the reference
        StartUp,
        RateChange,
    };
    struct Case
    {
        const char* name;
        Before before;
        int32_t idleFrames; // frames run before the keys, all shorter than a step
    };
    const Case cases[] = {
        {"long idle", Before::LongIdle, 400},
        {"on from start-up, keys in the first frame", Before::StartUp, 0},
        {"on from start-up, keys a few frames in", Before::StartUp, 3},
        {"rate changed, keys a few frames after", Before::RateChange, 3},
    };
    struct Setting
    {
        float rate;
        int32_t frame;
        double stepHz;
    };
    for (const Setting setting : {Setting{kLowRate, kShortFrame, 50.0}, Setting{44100.0f, kFrameLength, 8.0}})
    {
        const auto play = [&](const Case& c)
        {
            KeyboardRig rig(kVoiceCount, setting.rate, setting.frame);
            rig.m.SetArpeggiatorRate(0, 0,
                                     c.before == Before::RateChange ? 2.0 * setting.stepHz : setting.stepHz,
                                     0.0, 0.0, 0.0f, 0.5f);
            rig.m.SetArpeggiator(0, 1, 0, 0, 0, kModeUp, 1, 0, 5);
            if (c.before == Before::RateChange)
            {
                for (int32_t f = 0; f < 400; ++f)
                    rig.frame();
                rig.m.SetArpeggiatorRate(0, 0, setting.stepHz, 0.0, 0.0, 0.0f, 0.5f);
            }
            for (int32_t f = 0; f < c.idleFrames; ++f)
                rig.frame();
            rig.on(60);
            rig.on(64);
            std::vector<Notes> frames;
            for (int32_t f = 0; f < 400; ++f) // three steps or more
            {
                Notes notes = rig.frameAttacks();
                std::sort(notes.begin(), notes.end());
                frames.push_back(notes);
            }
            return frames;
        };
        const std::vector<Notes> reference = play(cases[0]);
        ASSERT_EQ(reference.front(), (Notes{60})) << "the first step attacks in the keys' frame";
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << setting.rate << " Hz");
            EXPECT_EQ(play(c), reference);
        }
    }
}

TEST(CClavierArp, RateChangeEndsTheSoundingNotes)
{
    ArpRig rig;
    rig.on(60);
    rig.arp(kModeUp, 1);
    rig.monoSteps(1);
    EXPECT_FALSE(rig.sounding().empty());
    rig.m.SetArpeggiatorRate(0, 0, 40.0, 0.0, 0.0, 0.0f, 0.5f);
    EXPECT_TRUE(rig.sounding().empty());
}

struct UpdateCase
{
    int32_t update;
    Notes expected;
};

TEST(CClavierArp, ListUpdateModeDecidesWhenNewKeysJoin)
{
    const UpdateCase cases[] = {
        {5, {60, 62, 64, 67, 60}},
        {4, {60, 62, 64, 67, 60}},
        {6, {60, 64, 67, 60, 62, 64, 67}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.update);
        ArpRig rig;
        for (int32_t key : {60, 64, 67})
            rig.on(key);
        rig.arp(kModeUp, 1, 0, c.update);
        Notes notes = rig.monoSteps(1);
        rig.on(62);
        for (int32_t n : rig.monoSteps(static_cast<int32_t>(c.expected.size()) - 1))
            notes.push_back(n);
        EXPECT_EQ(notes, c.expected);
    }
}

// Notes the arpeggiator plays end with the keys, however they got their voice. A key struck again while the
// pedal holds its release sounds a note of its own beside the pattern; on the arpeggiator's only voice it
// takes the voice over from the pattern's note, and the next steps take it over in turn. The end of the note
// it took the voice from must not count the voice as free: no note-off, not even an all-notes-off, would end
// the pattern's notes after that.
TEST(CClavierArp, NotesThatTakeOverTheOnlyVoiceEndWithTheKeys)
{
    struct Case
    {
        const char* name;
        bool allNotesOff; // else the keys go up one by one
    };
    const Case cases[] = {{"the keys go up", false}, {"an all-notes-off", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArpRig rig(1);
        rig.on(60);
        rig.arp(kModeUp, 1);
        ASSERT_EQ(rig.monoSteps(1), (Notes{60}));
        rig.m.SetFootSwitch(1, -1, 0);
        rig.on(64);
        rig.off(64); // kept by the pedal
        rig.on(64);  // struck again
        ASSERT_EQ(rig.soundingNotes(), (Notes{64})) << "the note took the only voice over";
        rig.monoSteps(3);
        rig.m.SetFootSwitch(0, -1, 0);
        if (c.allNotesOff)
            rig.off(-1);
        else
        {
            rig.off(60);
            rig.off(64);
        }
        for (int32_t f = 0; f < 20; ++f)
            rig.frame();
        EXPECT_TRUE(rig.sounding().empty()) << "note " << rig.soundingNotes().front();
        EXPECT_TRUE(rig.steps(1, 100).empty()) << "the pattern has stopped";
    }
}

// An all-notes-off ends the arpeggio at once, whatever its play mode: keys that go up while the pattern plays
// to the end of its cycle keep it going until then, a panic does not.
TEST(CClavierArp, AnAllNotesOffEndsThePatternAtOnceInEveryListMode)
{
    for (const int32_t update : {4, 5, 6})
    {
        SCOPED_TRACE(update);
        ArpRig rig;
        for (int32_t key : {60, 64, 67})
            rig.on(key);
        rig.arp(kModeUp, 1, 0, update);
        rig.monoSteps(1);
        rig.off(-1);
        rig.frame();
        EXPECT_TRUE(rig.sounding().empty());
        EXPECT_TRUE(rig.steps(1, 100).empty()) << "no step after the all-notes-off";
    }
}

TEST(CClavierArp, ChordSequenceTextIsKeptInsideItsField)
{
    ArpRig rig;
    const std::string longText(40, '3');
    rig.m.SetArpeggiatorChordSequence(0, longText.c_str());
    EXPECT_EQ(rig.k().chordSequenceLength(), 31);
    rig.m.SetArpeggiatorChordSequence(0, "");
    rig.on(60);
    rig.arp(kModeDown, 2, 1); // an empty sequence counts as 0; down wraps at once to the top octave
    EXPECT_EQ(rig.steps(3), (std::vector<Notes>{{72}, {60}, {72}}));
}

TEST(CClavierArp, StepExtensionPlaysItsValuesAndRests)
{
    ArpRig rig;
    auto* a = rig.m.GetStructureEchangeSortie(CClavier::kSortiePasA, 0, 0);
    const float values[] = {0.25f, 0.5f};
    const float rests[] = {0.0f, 1.0f};
    rig.m.SetStepArp(values, 2, 0, 0);
    rig.m.SetStepArp(rests, 2, 2, 0);
    rig.m.SetNbrStepArp(2, 0);
    rig.on(60);
    rig.arp(kModeUp, 1);
    EXPECT_EQ(rig.frameAttacks(), (Notes{60}));
    EXPECT_EQ(a->signal[3], 0.25f);
    bool attacked = false;
    for (int32_t f = 0; f < 6; ++f) // the second step (6 frames on) is a rest
        attacked = attacked || !rig.frameAttacks().empty();
    EXPECT_FALSE(attacked);
    EXPECT_EQ(a->signal[0], 0.5f);
    EXPECT_EQ(rig.m.GetStepArpCurrent(0), 1);
}

} // namespace
} // namespace velto
