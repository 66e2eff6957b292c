// Tests of CClavier's note side: key table, hold pedal, assignment by play type, releases, the voice pool and
// its priority order.
#include "engine/keyboard.h"

#include "keyboard_fixture.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::KeyboardRig;
using Notes = std::vector<int32_t>;

TEST(CClavier, SecondNoteOnOfADownKeyTakesNoSecondVoice)
{
    KeyboardRig rig(4);
    rig.on(60);
    rig.frame();
    // Striking a key that is already down takes no new voice, and the key and note counts stay at
    // 1.
    rig.on(60);
    EXPECT_EQ(rig.sounding().size(), 1u);
    EXPECT_EQ(rig.k().notesSounding(), 1);
    EXPECT_EQ(rig.k().keysDown(), 1);
}

// On 60, on 62, off 60, on 64, on 60 with four voices: the voice each note-on takes, worked by hand from the
// search rules (the circular pointer starts at 0, the random generator at 0.1; every voice starts as the
// released note 60, so the assign type gives the first 60 to voice 0).
struct TypeCase
{
    const char* name;
    int32_t type;
    std::array<int32_t, 4> voices; // voices of 60, 62, 64, 60
};
const TypeCase kTypeCases[] = {
    {"circular1", 0, {1, 2, 3, 0}}, {"circular2", 1, {1, 2, 1, 3}}, {"reset", 2, {0, 1, 0, 2}},
    {"assign", 3, {0, 1, 2, 0}},    {"random", 7, {1, 3, 0, 2}},
};

TEST(CClavier, PolyphonicTypesPickTheVoicesTheirRulesGive)
{
    for (const auto& c : kTypeCases)
    {
        SCOPED_TRACE(c.name);
        KeyboardRig rig(4);
        rig.m.TypeClavier(0, c.type, 1);
        std::vector<int32_t> taken;
        // Records the voices whose trigger fired on this note, then runs a frame so the triggers
        // are cleared before the next note.
        auto play = [&](int32_t note)
        {
            rig.on(note);
            for (int32_t v = 0; v < kVoiceCount; ++v)
                if (rig.trigger(v) == 1.0f)
                    taken.push_back(v);
            rig.frame();
        };
        play(60);
        play(62);
        // Releasing 60 between 62 and 64 leaves a released voice that each play type may reuse or
        // skip.
        rig.off(60);
        rig.frame();
        play(64);
        play(60);
        EXPECT_EQ(taken, std::vector<int32_t>(c.voices.begin(), c.voices.end()));
    }
}

TEST(CClavier, CircularStealsTheEarliestKeyAndAReleaseMovesItsVoiceWithoutAttack)
{
    KeyboardRig rig;
    for (int32_t key = 40; key < 56; ++key)
        rig.on(key);
    rig.frame();
    EXPECT_EQ(rig.sounding().size(), 16u);
    // With 16 keys on 16 voices, key 40 sits on voice 1 and key 50 on voice 11. Key 56 takes voice
    // 1, and key 40 stays down without a voice.
    rig.on(56); // no free voice: takes the voice of key 40, which stays down
    EXPECT_EQ(rig.k().noteOf(1), 56);
    EXPECT_EQ(rig.trigger(1), 1.0f);
    EXPECT_TRUE(rig.k().IsNoteMIDIActive(40));
    EXPECT_EQ(rig.k().notesSounding(), 16);
    rig.frame();

    // The voice that 50 frees moves to the silent key 40 with its gate on but no trigger; the move
    // is reported only for that voice.
    rig.off(50); // voice 11 moves to the silent key 40
    EXPECT_EQ(rig.k().noteOf(11), 40);
    EXPECT_EQ(rig.gate(11), 1.0f);
    EXPECT_EQ(rig.trigger(11), 0.0f);
    EXPECT_EQ(rig.m.IsSemMonoChangeNote(11), 40);
    EXPECT_EQ(rig.m.IsSemMonoChangeNote(0), -1);
}

TEST(CClavier, TwoVoicesPerNoteTakeOverBothVoicesOfTheFirstKey)
{
    KeyboardRig rig(4);
    rig.m.TypeClavier(0, 0, 2);
    rig.on(60);
    rig.on(62);
    // Each note takes two voices: 60 gets voices 1 and 2, and 62 gets voices 3 and 0. Note 64 then
    // takes both voices of 60, the earliest key.
    EXPECT_EQ(rig.soundingNotes(), (Notes{62, 60, 60, 62}));
    rig.on(64);
    EXPECT_EQ(rig.soundingNotes(), (Notes{62, 64, 64, 62}));
    EXPECT_EQ(rig.k().notesSounding(), 2);
}

TEST(CClavier, LowPriorityFollowsTheLowestKeyAndReturnsWithoutAttack)
{
    KeyboardRig rig(4);
    rig.m.TypeClavier(0, 4, 1);
    // Type 4 makes voice 0 permanently active, and only voice 0.
    EXPECT_EQ(rig.permanent, (std::array<int32_t, kVoiceCount>{1}));
    rig.on(60);
    rig.frame();
    // The lower key 55 retriggers voice 0. Releasing it returns the voice to 60 without a trigger,
    // and the higher key 65 changes nothing.
    rig.on(55);
    EXPECT_EQ(rig.k().noteOf(0), 55);
    EXPECT_EQ(rig.trigger(0), 1.0f);
    rig.frame();
    rig.off(55);
    EXPECT_EQ(rig.k().noteOf(0), 60);
    EXPECT_EQ(rig.trigger(0), 0.0f);
    EXPECT_EQ(rig.gate(0), 1.0f);
    rig.on(65); // higher: nothing changes
    EXPECT_EQ(rig.k().noteOf(0), 60);
    EXPECT_EQ(rig.trigger(0), 0.0f);
    EXPECT_EQ(rig.sounding(), (Notes{0}));
}

TEST(CClavier, LastPriorityReturnsToTheEarliestPressedKey)
{
    KeyboardRig rig(4);
    rig.m.TypeClavier(0, 6, 1);
    rig.on(64);
    rig.on(60);
    rig.on(67);
    EXPECT_EQ(rig.k().noteOf(0), 67);
    // Releasing 67 returns the voice to 64, the earliest pressed of the keys still down, not to
    // 60.
    rig.off(67);
    EXPECT_EQ(rig.k().noteOf(0), 64);
    EXPECT_EQ(rig.gate(0), 1.0f);
}

TEST(CClavier, LegatoAttacksOnlyTheFirstNoteOfAPhrase)
{
    for (int32_t type : {4, 5, 6})
    {
        SCOPED_TRACE(type);
        KeyboardRig rig(4);
        rig.m.TypeClavier(0, type, 1);
        rig.m.SetLegato(1, 0);
        // The second note has to win the voice: 57 is lower for types 4 and 6, and 64 is higher
        // for type 5.
        const int32_t second = type == 5 ? 64 : 57;
        rig.on(60);
        EXPECT_EQ(rig.trigger(0), 1.0f);
        EXPECT_EQ(rig.k().pitchOf(0), 60.0f);
        rig.frame();
        rig.on(second);
        EXPECT_EQ(rig.k().noteOf(0), second);
        EXPECT_EQ(rig.trigger(0), 0.0f);
        rig.off(second);
        rig.off(60);
        // Once all keys are released and a frame has run, the next note starts a new phrase and
        // attacks again.
        EXPECT_EQ(rig.gate(0), 0.0f);
        rig.frame();
        rig.on(62);
        EXPECT_EQ(rig.trigger(0), 1.0f);
    }
}

TEST(CClavier, PedalHoldsReleasesAndReplaysThemInOrder)
{
    KeyboardRig rig(4);
    rig.m.SetFootSwitch(1, -1, 0);
    for (int32_t key : {60, 62, 64})
        rig.on(key);
    for (int32_t key : {62, 60, 64})
        rig.off(key);
    // The pedal keeps the released keys counted as down and their voices gated; lifting it
    // releases all three.
    EXPECT_EQ(rig.sounding().size(), 3u);
    EXPECT_EQ(rig.k().keysDown(), 3);
    rig.m.SetFootSwitch(0, -1, 0);
    EXPECT_TRUE(rig.sounding().empty());
    EXPECT_EQ(rig.k().keysDown(), 0);
    EXPECT_EQ(rig.k().notesSounding(), 0);
}

TEST(CClavier, KeyStruckAgainUnderThePedalRestartsItsOwnVoice)
{
    KeyboardRig rig(4);
    rig.m.SetFootSwitch(1, -1, 0);
    rig.on(60);
    rig.frame();
    rig.off(60);
    // The key struck again reuses its own voice 1, retriggers it and takes the new velocity of 90.
    rig.on(60, 90);
    EXPECT_EQ(rig.sounding(), (Notes{1}));
    EXPECT_EQ(rig.trigger(1), 1.0f);
    EXPECT_EQ(rig.k().velocityOf(1), 90);
    rig.m.SetFootSwitch(0, -1, 0); // its release was withdrawn: the key stays down
    EXPECT_EQ(rig.sounding(), (Notes{1}));
}

// A release kept by the pedal for a key that an all-notes-off has already lifted must not count another key
// up when the pedal is released.
TEST(CClavier, PedalReleaseAfterAllNotesOffLeavesNewKeysSounding)
{
    KeyboardRig rig(4);
    rig.m.SetFootSwitch(1, -1, 0);
    rig.on(60);
    rig.off(60);
    // off(-1) is all-notes-off: it lifts key 60 while the pedal still keeps its release.
    rig.off(-1);
    rig.on(64);
    rig.m.SetFootSwitch(0, -1, 0);
    EXPECT_EQ(rig.k().keysDown(), 1);
    EXPECT_EQ(rig.soundingNotes(), (Notes{64}));
    rig.off(64);
    EXPECT_TRUE(rig.sounding().empty());
}

TEST(CClavier, EventsOutsideTheFilterChangeNothingButTheReference)
{
    KeyboardRig rig(4);
    // Keys 40..80 on channel 2 only. Key 30 is out of range, 50 comes on channel 3 and 200 falls
    // outside the key table, so no key goes down.
    rig.m.ProgrammationClavier(0, 40, 80, 2);
    rig.on(30, 100, 2);
    rig.on(50, 100, 3);
    rig.on(200, 100, 2); // outside the key table
    EXPECT_EQ(rig.k().keysDown(), 0);
    rig.on(50, 100, 2);
    rig.on(70, 100, -1); // any-channel events pass
    EXPECT_EQ(rig.k().referenceNote(), 50);
    rig.m.TypeClavier(0, 5, 1); // silences the voices; the key table stays
    EXPECT_TRUE(rig.sounding().empty());
    EXPECT_EQ(rig.k().referenceNote(), 50);
    // The key is rejected, yet the reference note is recomputed for the new play type and becomes
    // 70.
    rig.on(30, 100, 2); // rejected, but the reference follows the new type
    EXPECT_EQ(rig.k().referenceNote(), 70);
    EXPECT_FLOAT_EQ(rig.k().GetModuleNoteBasse(), 0.25f * 10.0f / 24.0f);
}

TEST(CClavier, ProgrammingTheRangeKeepsItInsideTheKeyTable)
{
    KeyboardRig rig(4);
    // A range beyond the table is clamped, so both ends, 0 and 127, are still accepted.
    rig.m.ProgrammationClavier(0, -20, 400, -1);
    rig.on(127);
    rig.on(0);
    EXPECT_EQ(rig.k().keysDown(), 2);
}

TEST(CClavier, StampCounterRestartsAfter129NoteOns)
{
    KeyboardRig rig(2);
    rig.on(1);
    for (int32_t i = 0; i < 127; ++i)
    {
        rig.on(2);
        rig.off(2);
    }
    // The first note-on plus 127 more make 128 note-ons; the 129th wraps the counter to 0, and key
    // 1 still counts as the oldest note.
    EXPECT_EQ(rig.k().ageCounter(), 128);
    rig.on(2);
    EXPECT_EQ(rig.k().ageCounter(), 0);
    EXPECT_EQ(rig.k().ReturnOlderNote(), 1);
}

TEST(CClavier, AllNotesOffReleasesKeyByKeyAndATypeChangeResetsThePitch)
{
    KeyboardRig rig(4);
    rig.on(70);
    rig.on(72);
    rig.frame();
    rig.off(-1);
    EXPECT_TRUE(rig.sounding().empty());
    EXPECT_EQ(rig.k().keysDown(), 0);
    // A released voice stores its note as negative: -70 for key 70.
    EXPECT_EQ(rig.k().noteOf(1), -70);
    EXPECT_EQ(rig.k().pitchOf(1), 70.0f); // a released voice keeps its pitch

    rig.on(70);
    rig.frame();
    rig.m.TypeClavier(0, 2, 1);
    EXPECT_TRUE(rig.sounding().empty());
    EXPECT_TRUE(rig.k().IsNoteMIDIActive(70)); // the key table stays
    // The type change resets pitch to 60, follow to 0 and the age counter to 0, but it leaves the
    // key table alone.
    EXPECT_EQ(rig.k().pitchOf(3), 60.0f);
    EXPECT_EQ(rig.follow(3), 0.0f);
    EXPECT_EQ(rig.k().ageCounter(), 0);
}

TEST(CClavier, EmptyPoolOnlyRaisesAndClearsTheKeyOutputs)
{
    // With no voices, the keyboard still raises the trigger and key outputs on a note and clears
    // the key output on release.
    KeyboardRig rig(0);
    rig.on(60);
    EXPECT_EQ(rig.k().output(CClavier::kSortieTrigg)[0], 1.0f);
    EXPECT_EQ(rig.k().output(CClavier::kSortieTouche)[0], 1.0f);
    rig.off(60);
    EXPECT_EQ(rig.k().output(CClavier::kSortieTouche)[0], 0.0f);
    EXPECT_TRUE(rig.sounding().empty());
}

// ---- Pool ----

TEST(CClavier, ShrinkingThePoolGatesOffTheLeavingVoicesAtNote60)
{
    KeyboardRig rig(4);
    // Type 2 on a fresh pool puts keys 62..68 on voices 0..3.
    rig.m.TypeClavier(0, 2, 1);
    for (int32_t key : {62, 64, 66, 68})
        rig.on(key);
    rig.frame();
    for (int32_t v : {3, 2})
    {
        // A voice leaving the pool is gated off and reset to note and pitch 60, with its follow at
        // 0.
        rig.m.LiberationSEM(0, v);
        EXPECT_EQ(rig.gate(v), 0.0f);
        EXPECT_EQ(rig.k().noteOf(v), 60);
        EXPECT_EQ(rig.k().pitchOf(v), 60.0f);
        EXPECT_EQ(rig.follow(v), 0.0f);
    }
    EXPECT_EQ(rig.k().voiceCount(), 2);
    EXPECT_EQ(rig.m.IsAlreadyAffected(0, 2), 0);
    EXPECT_EQ(rig.m.IsAlreadyAffected(0, 1), 1);
    for (int32_t v = 0; v < 17; ++v)
        rig.m.AffectationSEM(0, v % 16);
    EXPECT_EQ(rig.k().voiceCount(), 16); // the table takes no more than sixteen
}

struct OrderCase
{
    const char* text;
    int32_t affected;
    std::vector<int32_t> order;
};

TEST(CClavier, PriorityTextOrdersThePool)
{
    const OrderCase cases[] = {
        {"21", 16, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"g1", 16, {15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"11", 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14}},
        {"x3", 4, {2, 0, 1, 3}},
        {"12345678912345678", 3, {0, 1, 2}}, // longer than 16: ignored
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        KeyboardRig rig(0);
        // The text is set before the voices are assigned. Each expected order is the one the pool
        // reports after assigning voices 0 to affected-1.
        rig.m.SetOrdreSEM(0, c.text);
        for (int32_t v = 0; v < c.affected; ++v)
            rig.m.AffectationSEM(0, v);
        std::vector<int32_t> order;
        for (int32_t p = 0; p < rig.k().voiceCount(); ++p)
            order.push_back(rig.k().voiceAt(p));
        EXPECT_EQ(order, c.order);
    }
    KeyboardRig rig(0);
    rig.m.SetOrdreSEM(0, "11");
    EXPECT_EQ(rig.k().priorityAt(15), 15);
    EXPECT_EQ(rig.k().priorityAt(14), 13);
}

TEST(CClavier, VariationSentForOneVoiceReachesEveryVoiceAtTheNextRateChange)
{
    KeyboardRig rig(4, 1000.0f, 4);
    rig.m.SetPortamentoTime(12.7f, 0, -1);
    EXPECT_FLOAT_EQ(rig.k().glideRateOf(0), 4.0f);
    rig.m.SetReglage(3, 1.0f);
    // Setting the variation leaves the stored rates unchanged until ChgtFreq recomputes them.
    // After that, every voice gets 4 / 1.1, including voice 15, which is outside the pool.
    EXPECT_FLOAT_EQ(rig.k().glideRateOf(0), 4.0f);
    rig.m.ChgtFreq(1000.0f);
    for (int32_t v : {0, 3, 15})
        EXPECT_FLOAT_EQ(rig.k().glideRateOf(v), 4.0f / 1.1f);
}

// ---- Play type, direct mode, real time ----

TEST(CClavier, MonophonicGroupsAreMadePermanentlyActive)
{
    KeyboardRig rig(8);
    // Type 5 with three voices per note makes voices 0 to 2 permanent, and one note then sounds
    // all three of them.
    rig.m.TypeClavier(0, 5, 3);
    EXPECT_EQ(rig.permanent, (std::array<int32_t, kVoiceCount>{1, 1, 1}));
    rig.on(60);
    EXPECT_EQ(rig.sounding(), (Notes{0, 1, 2}));
    rig.m.TypeClavier(0, 5, 1); // fewer voices: the others stop and lose permanence
    EXPECT_EQ(rig.sounding(), (Notes{0}));
    EXPECT_EQ(rig.permanent, (std::array<int32_t, kVoiceCount>{1}));
    rig.m.TypeClavier(0, 0, 1);
    EXPECT_EQ(rig.permanent, (std::array<int32_t, kVoiceCount>{}));
    EXPECT_TRUE(rig.sounding().empty());
}

TEST(CClavier, DirectKeyModeDrivesVoicesFromKeys36To51)
{
    CGestionClaviers direct;
    // Direct mode maps keys 36..51 onto voices 0..15, so key 40 drives voice 4.
    direct.Init(44100.0f, kFrameLength, nullptr, nullptr, 1);
    direct.ProgrammationClavier(0, 0, 127, -1);
    CClavier& k = direct.keyboard();
    direct.TraitementNote(stNote{40, 1, 127, 0});
    direct.TraitementNote(stNote{20, 1, 100, 0}); // no voice, but counted
    EXPECT_EQ(direct.signal(CGestionClaviers::kSortieGate, 4)[0], 1.0f);
    EXPECT_EQ(k.notesSounding(), 2);
    // The follow output of direct mode is written only by GestionSuiviTOD.
    k.GestionSuiviTOD();
    EXPECT_FLOAT_EQ(direct.signal(CGestionClaviers::kSortieSuivi1, 4)[0], 0.25f * (40.0f - 60.0f) / 12.0f);
    EXPECT_EQ(direct.signal(CGestionClaviers::kSortieVelocite, 4)[0], 1.0f);

    direct.SetFootSwitch(1, -1, 0);
    direct.TraitementNote(stNote{40, 0, 0, 0});
    direct.TraitementNote(stNote{40, 1, 90, 0}); // struck again under the pedal
    int32_t again = 0;
    // IsNoteSansSEMActive returns the velocity of the new strike and raises the struck-again flag;
    // the next read clears that flag.
    EXPECT_EQ(direct.IsNoteSansSEMActive(40, 0, &again), 90);
    EXPECT_EQ(again, 1);
    direct.IsNoteSansSEMActive(40, 0, &again);
    EXPECT_EQ(again, 0);
    direct.SetFootSwitch(0, -1, 0); // its release was withdrawn by the new strike
    EXPECT_EQ(direct.signal(CGestionClaviers::kSortieGate, 4)[0], 1.0f);
    direct.TraitementNote(stNote{40, 0, 0, 0});
    EXPECT_EQ(direct.signal(CGestionClaviers::kSortieGate, 4)[0], 0.0f);
    EXPECT_EQ(direct.IsNoteSansSEMActive(40, 0, &again), 0);
    direct.TraitementNote(stNote{-1, 0, 0, 0});
    EXPECT_EQ(k.notesSounding(), 0);
    direct.Fin();
}

TEST(CClavier, FramesAndNotesAllocateNothing)
{
    KeyboardRig rig;
    rig.m.SetArpeggiatorRate(0, 0, 20.0, 0.0, 0.0, 0.3f, 0.5f);
    // The guard is created after the rig, so only allocations during notes, frames, type changes
    // and arpeggiator changes count.
    test::AllocationCounter guard;
    for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7})
    {
        rig.m.TypeClavier(0, type, 2);
        for (int32_t key = 50; key < 70; key += 3)
            rig.on(key);
        rig.frame();
        rig.m.SetArpeggiator(0, 1, type & 1, 0, 0, type & 3, 2, 0, 5);
        for (int32_t f = 0; f < 30; ++f)
            rig.frame();
        rig.m.SetArpeggiator(0, 0, 0, 0, 0, 0, 1, 0, 5);
        rig.frame();
        rig.off(-1);
        rig.frame();
    }
    EXPECT_EQ(guard.count(), 0u);
}

} // namespace
} // namespace velto
