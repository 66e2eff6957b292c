// Tests of the second note controller's bound voices: voices bound to a MIDI channel play the notes of that
// channel, signal-driven voices play from their gate, velocity and pitch inputs, and both glide and write
// their outputs in the keyboard manager.
#include "engine/keyboard_manager.h"

#include "keyboard_fixture.h"
#include "support/exchange_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace velto
{
namespace
{

using test::ExchangeSource;
using test::KeyboardRig;

// One twelfth turns a distance in semitones into octaves for followOf.
constexpr float kTwelfth = 1.0f / 12.0f;

/// A manager whose keyboard has no voice, so every output the test reads was written by the second
/// controller.
struct BoundRig : KeyboardRig
{
    // The 0 is the keyboard's voice count; it is what leaves the keyboard voiceless.
    BoundRig() : KeyboardRig(0) {}
    CGuitare& g() { return m.secondController(); }
    void note(int32_t note, int32_t on, int32_t velocity, int32_t channel)
    {
        // The note goes straight to TraitementNote with no frame run, so gate and note can be read
        // right after the call.
        m.TraitementNote(stNote{note, on, velocity, channel});
    }
    /// Key follow 1 for a pitch, with the default range of 0.25 and reference note 60.
    static float followOf(float pitch) { return 0.25f * (pitch - 60.0f) * kTwelfth; }
};

TEST(CGuitare, BoundVoicePlaysTheNotesOfItsChannelOnly)
{
    struct Event
    {
        int32_t note, on, velocity, channel;
        float gate;       // voice 3's gate after the event
        int32_t expected; // voice 3's note
    };
    // A voice that is not playing reports minus its last note, so before any note it reads -60,
    // the rest note, and after 67 ends it reads -67.
    const Event events[] = {
        {64, 1, 127, 1, 0.0f, -60},                            // another channel
        {64, 1, 127, 2, 1.0f, 64},  {67, 1, 100, 2, 1.0f, 67}, // a new note replaces the old one
        {64, 0, 0, 2, 1.0f, 67},                               // the old note's off changes nothing
        {67, 0, 0, 1, 1.0f, 67},                               // nor an off on another channel
        {67, 0, 0, 2, 0.0f, -67},
    };
    BoundRig rig;
    // Voice 3 is bound to channel 2, so only channel 2 events move it.
    rig.m.AffectationSEMGuitare(3, 2);
    EXPECT_EQ(rig.m.IsAlreadyAffectedByGuitare(3), 1);
    EXPECT_EQ(rig.m.IsAlreadyAffectedByGuitare(4), 0);
    for (const Event& e : events)
    {
        SCOPED_TRACE(testing::Message() << "note " << e.note << " on " << e.on << " channel " << e.channel);
        // The gate and note are checked before the frame, so the event alone sets them; the frame
        // between events lets a failure show which step broke.
        rig.note(e.note, e.on, e.velocity, e.channel);
        EXPECT_EQ(rig.gate(3), e.gate);
        EXPECT_EQ(rig.g().noteOf(3), e.expected);
        rig.frame();
    }
}

TEST(CGuitare, NoteOnTriggersForOneFrameAndWritesPitchAndVelocity)
{
    BoundRig rig;
    rig.m.AffectationSEMGuitare(3, 2);
    rig.note(64, 1, 127, 2);
    EXPECT_EQ(rig.trigger(3), 1.0f);
    EXPECT_EQ(rig.m.IsSemNewNote(3), 64);
    // Key follow and velocity are written by the smoothing pass, not by the note itself, so they
    // are read only after LissageControles.
    rig.m.LissageControles(0, 1);
    EXPECT_FLOAT_EQ(rig.follow(3), BoundRig::followOf(64.0f));
    EXPECT_FLOAT_EQ(rig.velocity(3), 2.0f); // velocity range 2 x 127 / 127
    // ReInitTrigg clears only the trigger; the gate stays up while the note holds.
    rig.m.ReInitTrigg();
    EXPECT_EQ(rig.trigger(3), 0.0f);
    EXPECT_EQ(rig.gate(3), 1.0f);
}

TEST(CGuitare, EveryNoteOffEndsTheBoundVoicesOfEveryChannel)
{
    BoundRig rig;
    rig.m.AffectationSEMGuitare(3, 2);
    rig.m.AffectationSEMGuitare(5, 7);
    rig.note(60, 1, 100, 2);
    rig.note(62, 1, 100, 7);
    EXPECT_EQ(rig.sounding(), (std::vector<int32_t>{3, 5}));
    // Note -1 with on 0 on channel 0 stands for every note off, and it ends the voices on channels
    // 2 and 7 alike.
    rig.note(-1, 0, 0, 0);
    EXPECT_TRUE(rig.sounding().empty());
}

TEST(CGuitare, RebindingOrReleasingASoundingVoiceGatesItOff)
{
    for (const bool release : {false, true})
    {
        SCOPED_TRACE(release ? "released" : "rebound");
        BoundRig rig;
        rig.m.AffectationSEMGuitare(3, 2);
        rig.note(72, 1, 100, 2);
        // A frame first, so the voice is sounding when it is released or rebound.
        rig.frame();
        if (release)
            rig.m.LiberationSEMGuitare(3);
        else
            rig.m.AffectationSEMGuitare(3, 4);
        EXPECT_EQ(rig.gate(3), 0.0f);
        EXPECT_EQ(rig.g().noteOf(3), -72);
        // Gating off also resets the pitch to the rest note 60.
        EXPECT_EQ(rig.g().pitchOf(3), 60.0f);
        EXPECT_EQ(rig.m.IsAlreadyAffectedByGuitare(3), release ? 0 : 1);
        if (release)
        {
            EXPECT_EQ(rig.follow(3), 0.0f) << "the key follow rests at note 60";
        }
        rig.note(72, 1, 100, 4); // the new channel plays, the old one no longer does
        // After a rebind, the gate expected below comes from the channel 4 note; channel 2 no
        // longer reaches voice 3.
        rig.note(73, 1, 100, 2);
        EXPECT_EQ(rig.gate(3), release ? 0.0f : 1.0f);
    }
}

TEST(CGuitare, SignalDrivenVoicePlaysFromItsGateVelocityAndPitchInputs)
{
    BoundRig rig;
    ExchangeSource gate, velocity, pitch;
    // A signal-driven binding is kept apart from a channel binding, as the two checks below show.
    rig.m.AffectationSEMSeq(6, 0);
    EXPECT_EQ(rig.m.IsAlreadyAffectedBySeq(6), 1);
    EXPECT_EQ(rig.m.IsAlreadyAffectedByGuitare(6), 0);
    // Each input gets its own connection id (1, 2, 3) on voice 6; a disconnect must name the same
    // id.
    rig.m.ConnectionEntree(CGuitare::kEntreeGate, &gate.record, 1, 6, 0, 0);
    rig.m.ConnectionEntree(CGuitare::kEntreeVelocite, &velocity.record, 2, 6, 0, 0);
    rig.m.ConnectionEntree(CGuitare::kEntreeHauteur, &pitch.record, 3, 6, 0, 0);

    gate.ramp(0.0f, 0.05f); // crosses 0.5 after sample 10
    velocity.set(0.5f);
    pitch.set(0.25f); // note 60.5 + 12, truncated: 72
    rig.m.LissageControles(0, 1);
    EXPECT_EQ(rig.gate(6), 1.0f);
    EXPECT_EQ(rig.trigger(6), 1.0f);
    EXPECT_EQ(rig.g().noteOf(6), 72);
    // Velocity input 0.5 comes out as 64 of 127, times the velocity range 2.
    EXPECT_FLOAT_EQ(rig.velocity(6), 2.0f * 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(rig.follow(6), BoundRig::followOf(72.0f));
    rig.m.ReInitTrigg();

    gate.set(1.0f);
    pitch.set(-0.25f); // the held voice follows its pitch input: 48.5, truncated
    rig.m.LissageControles(0, 1);
    // The gate is already up from the ramp, so only a rise through 0.5 starts an attack.
    EXPECT_EQ(rig.trigger(6), 0.0f) << "no new attack while the gate stays up";
    EXPECT_EQ(rig.g().noteOf(6), 48);
    EXPECT_FLOAT_EQ(rig.follow(6), BoundRig::followOf(48.0f));

    pitch.set(std::numeric_limits<float>::quiet_NaN());
    rig.m.LissageControles(0, 1);
    EXPECT_EQ(rig.g().noteOf(6), 48) << "a pitch that is no number keeps the note";

    // 0.2 is below the 0.5 threshold, so the note ends and is reported as -48.
    gate.set(0.2f);
    rig.m.LissageControles(0, 1);
    EXPECT_EQ(rig.gate(6), 0.0f);
    EXPECT_EQ(rig.g().noteOf(6), -48);

    // Connection id 1 is the one the gate was connected with.
    rig.m.DeconnectionEntree(CGuitare::kEntreeGate, 1, 6);
    gate.set(1.0f);
    rig.m.LissageControles(0, 1);
    EXPECT_EQ(rig.gate(6), 0.0f) << "a disconnected gate reads silence";
    rig.m.LiberationSEMSeq(6);
    EXPECT_EQ(rig.m.IsAlreadyAffectedBySeq(6), 0);
}

TEST(CGuitare, GlideMovesThePitchTowardTheNoteByAShareOfTheDistance)
{
    BoundRig rig;
    rig.m.AffectationSEMGuitare(2, 0);
    rig.m.SetPortamentoTime(20.0f, 1, 2); // second controller only
    rig.m.SetPortamentoOnOff(1, 1, 2);
    // The frame after the first note settles the pitch at 60 before the glide to 72 starts.
    rig.note(60, 1, 100, 0);
    rig.frame();
    rig.note(72, 1, 100, 0);
    std::vector<float> pitches;
    for (int32_t f = 0; f < 400; ++f)
    {
        rig.frame();
        pitches.push_back(rig.g().pitchOf(2));
    }
    // Each frame moves the pitch by this share of what is left to go, so the first frame lands at
    // 60 + 12 × share.
    const float share = rig.g().glideRateOf(2) * 0.1f;
    EXPECT_NEAR(pitches[0], 60.0f + 12.0f * share, 1e-4);
    for (size_t i = 1; i < pitches.size(); ++i)
        ASSERT_GE(pitches[i], pitches[i - 1]);
    // Exact equality: the glide ends on the note itself, not just near it.
    EXPECT_EQ(pitches.back(), 72.0f) << "the glide lands on the note";
    EXPECT_FLOAT_EQ(rig.follow(2), BoundRig::followOf(72.0f));
}

TEST(CGuitare, PitchModulationAndGlideTimeInputsReachTheBoundVoice)
{
    BoundRig rig;
    ExchangeSource modulation(kCadenceTrame), glideGate(kCadenceTrame);
    rig.m.AffectationSEMGuitare(2, 0);
    CGuitare& g = rig.g();
    g.ConnectionEntree(CGuitare::kEntreeModulationHauteur, &modulation.record, 4, 2, 0, 0);
    // Amount 12 on connection 4 scales the input 0.5 to 6 semitones, so note 60 sounds as 66.
    g.AmountConnectionEntree(4, CGuitare::kEntreeModulationHauteur, 0, 12.0f, 2);
    modulation.set(0.5f);
    rig.note(60, 1, 100, 0);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.follow(2), BoundRig::followOf(66.0f)) << "six semitones of modulation";
    // Disconnected so the modulation does not shift the glide checks that follow.
    g.DeconnectionEntree(CGuitare::kEntreeModulationHauteur, 4, 2);

    // The glide input makes every bound voice glide while it is up.
    rig.m.SetPortamentoTime(100.0f, 1, 2);
    g.ConnectionEntree(CGuitare::kEntreeGlide, &glideGate.record, 5, 0, 0, 0);
    rig.note(72, 1, 100, 0);
    rig.frame();
    EXPECT_EQ(g.pitchOf(2), 72.0f) << "no glide while the input is down";
    glideGate.set(1.0f);
    rig.note(60, 1, 100, 0);
    rig.frame();
    // With the glide gate up, the move from 72 down to 60 is spread over frames, so one frame
    // leaves the pitch still above 60.5.
    EXPECT_GT(g.pitchOf(2), 60.5f);
}

TEST(CGuitare, AftertouchReachesTheMatchingBoundVoices)
{
    BoundRig rig;
    rig.m.AffectationSEMGuitare(2, 0);
    rig.m.AffectationSEMGuitare(3, 1);
    // Voice 2's aftertouch output is taken here, because the signal checked after the 400 frames
    // is read from it.
    rig.m.GetStructureEchangeSortie(CGestionClaviers::kSortieAfterTouch, 0, 2);
    rig.note(60, 1, 100, 0);
    rig.note(62, 1, 100, 1);
    // Aftertouch on note 60, channel 0, reaches only voice 2; note -1 below matches any note on
    // channel 1.
    rig.m.SetAfterTouch(0.8f, 60, 0);
    EXPECT_EQ(rig.m.afterTouchTarget(2), 0.8f);
    EXPECT_EQ(rig.m.afterTouchTarget(3), 0.0f) << "another channel and note";
    rig.m.SetAfterTouch(0.4f, -1, 1);
    EXPECT_EQ(rig.m.afterTouchTarget(3), 0.4f);
    // 400 frames give the smoothed output time to come within 1e-3 of the 0.8 target.
    for (int32_t f = 0; f < 400; ++f)
        rig.frame();
    EXPECT_NEAR(rig.m.signal(CGestionClaviers::kSortieAfterTouch, 2)[0], 0.8f, 1e-3);
    rig.note(60, 0, 0, 0);
    EXPECT_EQ(rig.m.afterTouchTarget(2), 0.0f) << "cleared with the gate";
}

} // namespace
} // namespace velto
