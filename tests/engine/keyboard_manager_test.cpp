// Tests of CGestionClaviers (per-voice outputs, user counts, forwarding by keyboard number, the frame order)
// and of the second note controller CGuitare it owns.
#include "engine/keyboard_manager.h"

#include "keyboard_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace velto
{
namespace
{

using test::KeyboardRig;

// Checks every per-voice output of the first and last valid voice: each is a frame-rate signal
// record, and formats gives the expected format for each output index.
TEST(CGestionClaviers, PerVoiceRecordsArePerFrameSignalsWithTheirRanges)
{
    KeyboardRig rig(4);
    const int32_t formats[kVoiceOutputCount] = {1, 1, 1, 0, 0, 2, 2, 2, 2};
    for (int32_t v : {0, 15})
        for (int32_t o = 0; o < kVoiceOutputCount; ++o)
        {
            const stEchangeAudio* r = rig.m.GetStructureEchangeSortie(o, 0, v);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->typeSortie, kTypeSortieSignal);
            EXPECT_EQ(r->cadence, kCadenceTrame);
            EXPECT_EQ(r->format, formats[o]) << o;
            EXPECT_EQ(r->reserve4, -1);
        }
    // Voice 16 and voice -1 are outside the voice range, so the lookup returns null instead of a
    // record.
    EXPECT_EQ(rig.m.GetStructureEchangeSortie(2, 0, 16), nullptr);
    EXPECT_EQ(rig.m.GetStructureEchangeSortie(0, 0, -1), nullptr);
}

TEST(CGestionClaviers, AftertouchUsersCountAndNeverGoBelowZero)
{
    KeyboardRig rig;
    // Output 0 counts its users per voice: two gets followed by one release leave 1.
    rig.m.GetStructureEchangeSortie(0, 0, 5);
    rig.m.GetStructureEchangeSortie(0, 0, 5);
    rig.m.LibereStructureEchangeSortie(0, 0, 5);
    EXPECT_EQ(rig.m.afterTouchUsers(5), 1);
    rig.m.LibereStructureEchangeSortie(0, 0, 5);
    // Releases beyond the number of gets clamp the count at zero instead of taking it negative.
    rig.m.LibereStructureEchangeSortie(0, 0, 5);
    EXPECT_EQ(rig.m.afterTouchUsers(5), 0);
    rig.m.GetStructureEchangeSortie(4, 0, 5); // only output 0 counts
    EXPECT_EQ(rig.m.afterTouchUsers(5), 0);
}

TEST(CGestionClaviers, OtherTypesAreTheKeyboardsOwnOutputsWhateverTheKeyboardNumber)
{
    KeyboardRig rig;
    // Types past the per-voice outputs forward to the keyboard's own records; the keyboard number
    // and the voice are ignored, so all three calls return the same pointer.
    for (int32_t kbd : {-1, 0, 5})
        EXPECT_EQ(rig.m.GetStructureEchangeSortie(CClavier::kSortieBend, kbd, 3),
                  rig.k().GetStructureEchangeSortie(CClavier::kSortieBend));
    EXPECT_EQ(rig.m.GetStructureEchangeSortie(16, 0, 0), nullptr); // an input, not an output
    EXPECT_EQ(rig.m.GetStructureEchangeSortie(40, 0, 0), nullptr);
}

TEST(CGestionClaviers, GlideSettingsReachTheControllersTheKeyboardNumberSelects)
{
    struct Case
    {
        int32_t kbd;
        bool keyboard;
        bool second;
    };
    // Keyboard number -1 reaches both controllers, 0 reaches only the keyboard and 1 reaches only
    // the second controller.
    const Case cases[] = {{-1, true, true}, {0, true, false}, {1, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kbd);
        // At 1000 Hz with frames of 4, a time of 12.7 gives voice 2 a rate of 4, which differs
        // from the default rate of 1. A changed rate therefore shows which controller received the
        // setting.
        KeyboardRig rig(4, 1000.0f, 4);
        const float keyboardBefore = rig.k().glideRateOf(2);
        const float secondBefore = rig.m.secondController().glideRateOf(2);
        rig.m.SetPortamentoTime(12.7f, c.kbd, 2);
        rig.m.SetPortamentoOnOff(1, c.kbd, 2);
        EXPECT_EQ(rig.k().glideRateOf(2) != keyboardBefore, c.keyboard);
        EXPECT_EQ(rig.m.secondController().glideRateOf(2) != secondBefore, c.second);
        // The on/off switch is checked on the second controller only; its rate change above
        // already shows whether the time reached it.
        EXPECT_EQ(rig.m.secondController().portamentoOf(2), c.second ? 1 : 0);
    }
}

TEST(CGestionClaviers, GlideSwitchesReachTheControllersTheKeyboardNumberSelects)
{
    // The keyboard plays voice 0 alone (last-note priority), the second controller voice 9 on channel 0;
    // after 60 then 72 a voice that glides is still far from 72.
    struct Operation
    {
        const char* name;
        void (*apply)(CGestionClaviers& m, int32_t kbd);
    };
    const Operation operations[] = {
        {"SetPortamentoOnOff", [](CGestionClaviers& m, int32_t kbd) { m.SetPortamentoOnOff(1, kbd, -1); }},
        {"SetGlide", [](CGestionClaviers& m, int32_t kbd) { m.SetGlide(100.0f, 1, 0, 0, 0, kbd, -1); }},
        {"SetGlideAmount", [](CGestionClaviers& m, int32_t kbd) { m.SetGlideAmount(1, 0.5f, kbd, -1); }},
    };
    struct Target
    {
        int32_t kbd;
        bool keyboard;
        bool second;
    };
    const Target targets[] = {{-1, true, true}, {0, true, false}, {1, false, true}};
    for (const Operation& op : operations)
        for (const Target& t : targets)
        {
            SCOPED_TRACE(testing::Message() << op.name << " keyboard " << t.kbd);
            // Type 6 with one voice gives last-note priority on voice 0. Voice 9 goes to the
            // second controller, and a glide time is set on both controllers for every voice, so
            // only the switch under test decides whether a controller glides.
            KeyboardRig rig(1);
            rig.m.TypeClavier(0, 6, 1);
            rig.m.SetPortamentoTime(100.0f, -1, -1);
            rig.m.AffectationSEMGuitare(9, 0);
            op.apply(rig.m, t.kbd);
            rig.on(60);
            rig.frame();
            rig.on(72);
            rig.frame();
            // A controller that glides is still more than half a semitone away from 72 one frame
            // after that note, while one that does not glide has jumped to it.
            EXPECT_EQ(std::fabs(rig.k().pitchOf(0) - 72.0f) > 0.5f, t.keyboard);
            EXPECT_EQ(std::fabs(rig.m.secondController().pitchOf(9) - 72.0f) > 0.5f, t.second);
        }
}

TEST(CGestionClaviers, KeyboardNumbersAboveZeroReachNoKeyboard)
{
    KeyboardRig rig(4);
    // Legato, the foot switch and voice 9 are all sent to keyboard 1, so none of them affects
    // keyboard 0.
    rig.m.SetLegato(1, 1);
    rig.m.TypeClavier(0, 4, 1);
    rig.m.SetFootSwitch(1, -1, 1);
    rig.m.AffectationSEM(1, 9);
    rig.on(60);
    rig.frame();
    // Type 4 gives the lower key voice 0. The trigger fires, which shows that legato did not apply
    // on keyboard 0.
    rig.on(64 - 8); // lower key: attacks again, legato is still off
    EXPECT_EQ(rig.trigger(0), 1.0f);
    rig.off(56);
    rig.off(60);
    EXPECT_TRUE(rig.sounding().empty()); // the pedal did not hold
    EXPECT_EQ(rig.m.IsAlreadyAffected(0, 9), 0);
    EXPECT_EQ(rig.m.IsAlreadyAffected(1, 0), 0);
    // Keyboard 1 holds no keys, so note 60 does not show as active there.
    EXPECT_EQ(rig.m.IsNoteMIDIActive(60, 1), 0);
}

TEST(CGestionClaviers, TriggerLastsOneFrameAndOutputOneStaysZero)
{
    KeyboardRig rig(4);
    // Type 0 with a fresh pool gives the first note voice 1, and velocity 127 reads 1.0 on the
    // velocity output.
    rig.on(60, 127);
    EXPECT_EQ(rig.m.IsSemTRiggered(1), 1);
    EXPECT_EQ(rig.m.IsSemNewNote(1), 60);
    EXPECT_EQ(rig.m.IsNoteMIDIActive(60, 0), 1);
    // One frame clears the trigger and new-note flags of every voice. The null output stays zero
    // over the whole frame, while the gate stays at 1 to the last sample.
    rig.frame();
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        EXPECT_EQ(rig.m.IsSemTRiggered(v), 0);
        EXPECT_EQ(rig.m.IsSemNewNote(v), -1);
        for (int32_t i = 0; i < kFrameLength; ++i)
            EXPECT_EQ(rig.m.signal(CGestionClaviers::kSortieNulle, v)[i], 0.0f);
    }
    const float* gate = rig.m.signal(CGestionClaviers::kSortieGate, 1);
    EXPECT_EQ(gate[0], 1.0f);
    EXPECT_EQ(gate[kFrameLength - 1], 1.0f);
    EXPECT_EQ(rig.velocity(1), 1.0f);
    rig.m.ReInitSuivi(0);
    rig.off(60);
    // The gate pointer fetched before the note-off shows the change, so the record keeps the same
    // buffer across calls.
    EXPECT_EQ(gate[kFrameLength - 1], 0.0f);
}

// Plays a fixed session and returns every per-voice and keyboard output value of every frame.
std::vector<float> session(CGestionClaviers& m)
{
    std::vector<float> out;
    m.SetPortamentoOnOff(1, 0, -1);
    m.SetPortamentoTime(30.0f, 0, -1);
    m.SetArpeggiatorRate(0, 0, 25.0, 0.0, 0.0, 0.2f, 0.6f);
    // These gets give users to voice 1's output 0 and to the keyboard's bipolar wheel, so those
    // outputs are actually computed during the session.
    m.GetStructureEchangeSortie(0, 0, 1);
    m.GetStructureEchangeSortie(CClavier::kSortieMoletteBipolaire, 0, 0);
    m.SetMolette(0.6f, 0);
    m.SetAfterTouch(0.5f, -1, 0);
    for (int32_t f = 0; f < 120; ++f)
    {
        if (f % 7 == 0)
            m.TraitementNote(stNote{48 + f % 24, 1, 90, 0});
        if (f % 11 == 0)
            m.TraitementNote(stNote{48 + (f + 5) % 24, 0, 0, 0});
        if (f == 40)
            m.SetArpeggiator(0, 1, 0, 0, 0, 2, 2, 0, 5);
        if (f == 90)
            m.SetArpeggiator(0, 0, 0, 0, 0, 2, 2, 0, 5);
        m.SetArpegiatorAutonome(1);
        m.LissageControles(0, 1);
        for (int32_t v = 0; v < kVoiceCount; ++v)
            for (int32_t o = 0; o < kVoiceOutputCount; ++o)
                out.push_back(m.signal(o, v)[kFrameLength - 1] + m.signal(o, v)[0]);
        for (int32_t type : {10, 11, 19, 20, 21, 22})
            out.push_back(m.keyboard().output(type)[0]);
        // ReInitTrigg runs after the outputs are read, so the triggers fired in a frame are
        // captured before they are cleared.
        m.ReInitTrigg();
    }
    return out;
}

TEST(CGestionClaviers, InitAfterUseGivesAFreshManagersOutputBitForBit)
{
    KeyboardRig fresh(6);
    const std::vector<float> expected = session(fresh.m);

    // Before the Fin/Init cycle, this manager runs with a different play type, the pedal down, a
    // voice order, a pitch bend and a chord sequence. Init must undo all of that.
    KeyboardRig used(6);
    used.m.TypeClavier(0, 6, 2);
    used.m.SetFootSwitch(1, -1, 0);
    used.m.SetOrdreSEM(0, "654");
    used.m.SetPitchBend(0.7f, 0);
    used.m.SetArpeggiatorChordSequence(0, "0c");
    session(used.m);
    used.m.Fin();
    // Repeats the rig constructor's calls, so both managers start from the same setup.
    used.m.Init(44100.0f, kFrameLength, &used.activity, nullptr, 0);
    used.m.ProgrammationClavier(0, 1, 127, -1);
    used.m.TypeClavier(0, 0, 1);
    used.m.SetVersion(1);
    for (int32_t v = 0; v < 6; ++v)
        used.m.AffectationSEM(0, v);
    const std::vector<float> again = session(used.m);
    ASSERT_EQ(again.size(), expected.size());
    // memcmp compares the bits, so even a sign difference in a zero counts as a mismatch.
    EXPECT_EQ(0, std::memcmp(again.data(), expected.data(), again.size() * sizeof(float)));
}

// Every play type and arpeggio setting over a pseudo-random stream of events: nothing may read or write
// outside its tables (run under the sanitizers).
TEST(CGestionClaviers, SmokeLoopOverEveryModeStaysInsideItsTables)
{
    // A fixed seed makes the event stream identical on every run. next(n) takes a linear
    // congruential step and returns the bits above the lowest 8, modulo n, so the result lies in
    // 0..n-1.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n)
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % n);
    };
    for (int32_t type = 0; type < 8; ++type)
        for (int32_t arpMode = 0; arpMode < 4; ++arpMode)
        {
            KeyboardRig rig(1 + next(16));
            rig.m.TypeClavier(0, type, 1 + next(6));
            rig.m.SetLegato(next(2), 0);
            rig.m.SetArpeggiatorChordSequence(0, next(2) ? "0c47" : "");
            rig.m.SetArpeggiatorRate(0, 0, 5.0 + next(80), 0.0, 0.0, 0.1f * static_cast<float>(next(5)),
                                     0.3f);
            rig.m.SetGlide(static_cast<float>(next(50)), next(2), 0, next(2), 0, 0, -1);
            rig.m.SetGlideAmount(next(2), 0.5f, 0, -1);
            rig.k().SetNewPortamentoLogarithm(-1, next(2));
            rig.k().SetVersion(1 + next(2));
            for (int32_t f = 0; f < 200; ++f)
            {
                const int32_t e = next(10);
                // e from 0 to 2 plays a key 0..127 with velocity 1..127 on channel -1..1. e from 3
                // to 5 releases a key from -1 to 127, where -1 is all-notes-off. e of 6, 7 and 8
                // change the pedal, the arpeggiator or the pool, and e of 9 only runs the frame.
                if (e < 3)
                    rig.on(next(128), 1 + next(127), next(3) - 1);
                else if (e < 6)
                    rig.off(next(129) - 1);
                else if (e == 6)
                    rig.m.SetFootSwitch(next(2), -1, 0);
                else if (e == 7)
                    rig.m.SetArpeggiator(0, next(2), next(2), next(2), next(4), arpMode, 1 + next(3), next(3),
                                         4 + next(3));
                else if (e == 8 && next(4) == 0)
                    rig.m.LiberationSEM(0, next(16));
                else if (e == 8)
                    rig.m.AffectationSEM(0, next(16));
                rig.frame();
            }
        }
}

// ---- The second note controller ----

struct SecondRig
{
    CGestionClaviers m;
    // m is declared first, so it is already constructed when this reference binds to its
    // controller.
    CGuitare& g = m.secondController();
    SecondRig() { m.Init(44100.0f, kFrameLength, nullptr, nullptr, 0); }
    ~SecondRig() { m.Fin(); }
    // Each call fetches the record and so registers another user.
    float out(int32_t type) { return g.GetStructureEchangeSortie(type)->signal[0]; }
};

TEST(CGuitare, WithoutUsersNotesLeaveTheOutputsUntouched)
{
    // No output has been fetched, so the controller has no users and ignores the note: lastNote
    // stays -1.
    SecondRig rig;
    rig.m.TraitementNote(stNote{64, 1, 127, 0});
    EXPECT_EQ(rig.g.lastNote(), -1);
    // These reads come after the note, so the users they add cannot change what the note did.
    EXPECT_EQ(rig.out(26), 0.0f);
    EXPECT_EQ(rig.out(27), 0.0f);
}

TEST(CGuitare, LastNoteOutputsFollowNoteOnsAndTheirOwnNoteOff)
{
    SecondRig rig;
    stEchangeAudio* trig = rig.g.GetStructureEchangeSortie(26);
    stEchangeAudio* follow = rig.g.GetStructureEchangeSortie(27);
    stEchangeAudio* velocity = rig.g.GetStructureEchangeSortie(28);
    rig.m.TraitementNote(stNote{64, 1, 127, 3});
    EXPECT_EQ(trig->signal[0], 1.0f);
    // Note 64 gives a follow of 0.25 x 4 / 12, the same key-follow scale that the keyboard uses.
    EXPECT_FLOAT_EQ(follow->signal[0], 0.25f * 4.0f * 0.083333336f);
    EXPECT_EQ(velocity->signal[0], 2.0f);
    // ReInitTrigg clears only the trigger; follow and velocity keep their values.
    rig.m.ReInitTrigg();
    EXPECT_EQ(trig->signal[0], 0.0f);
    EXPECT_FLOAT_EQ(follow->signal[0], 0.25f * 4.0f * 0.083333336f);
    EXPECT_EQ(velocity->signal[0], 2.0f);

    rig.m.TraitementNote(stNote{64, 1, 100, 0});
    rig.m.TraitementNote(stNote{67, 1, 100, 0});
    // Releasing 64, which is no longer the last note, leaves 67 and its trigger in place;
    // releasing 67 itself empties the last note.
    rig.m.TraitementNote(stNote{64, 0, 0, 0});
    EXPECT_EQ(rig.g.lastNote(), 67);
    EXPECT_EQ(trig->signal[0], 1.0f);
    rig.m.TraitementNote(stNote{67, 0, 0, 0});
    EXPECT_EQ(rig.g.lastNote(), -1);
    EXPECT_EQ(trig->signal[0], 0.0f);
}

TEST(CGuitare, OutputsCountTheirUsersTogether)
{
    SecondRig rig;
    for (int32_t type : {26, 27, 28})
        EXPECT_NE(rig.g.GetStructureEchangeSortie(type), nullptr);
    // The three outputs share one count: three gets give 3, and type 25 is refused without
    // counting.
    EXPECT_EQ(rig.g.users(), 3);
    EXPECT_EQ(rig.g.GetStructureEchangeSortie(25), nullptr);
    EXPECT_EQ(rig.g.users(), 3);
    for (int32_t i = 0; i < 4; ++i)
        rig.g.LibereStructureEchangeSortie(26 + i % 3, 0);
    // Four releases against three users leave zero, not -1.
    EXPECT_EQ(rig.g.users(), 0);
}

TEST(CGuitare, VariationAndRangesAreStored)
{
    SecondRig rig;
    rig.m.SetReglage(2, 0.5f);
    EXPECT_FLOAT_EQ(rig.g.variation(), 1.05f);
    stEchangeAudio* velocity = rig.g.GetStructureEchangeSortie(28);
    rig.m.SetControllerRange(1.0f, 0.5f, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f);
    rig.m.TraitementNote(stNote{60, 1, 127, 0});
    // With these ranges set, velocity 127 gives 0.5 on the velocity output, against the 2.0 seen
    // with the defaults above.
    EXPECT_EQ(velocity->signal[0], 0.5f);
}

} // namespace
} // namespace velto
