// Tests of CClavier's per-frame outputs: glide, key follow, velocity, controllers and aftertouch. Most cases
// run at 1000 Hz with frames of 4 samples, where one millisecond is one sample and a glide time of 12.7 moves
// 4 semitones per frame.
#include "engine/keyboard.h"

#include "keyboard_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velto
{
namespace
{

using test::KeyboardRig;

constexpr float kLowRate = 1000.0f;
constexpr int32_t kShortFrame = 4;

// Expected key-follow value: 0.25 per octave around note 60, so 72 gives 0.25, 48 gives -0.25 and
// 64 gives about 0.083.
float follow(float pitch)
{
    return 0.25f * (pitch - 60.0f) / 12.0f;
}

// A per-frame source for the keyboard's inputs.
struct Source
{
    std::vector<float> buffer = std::vector<float>(kFrameLength, 0.0f);
    // The record holds buffer's data pointer, so a Source must stay alive while the keyboard is
    // connected to it.
    stEchangeAudio record;
    explicit Source(float value)
    {
        initEchange(record, kTypeSortieSignal, kCadenceTrame, kFormatNone, buffer.data());
        buffer[0] = value;
    }
};

TEST(CClavierGlide, WithoutGlideTheNoteIsReachedInItsAttackFrame)
{
    KeyboardRig rig(4, kLowRate, kShortFrame);
    rig.on(72, 127);
    rig.frame();
    // Without glide the pitch is reached in the attack frame. Voice 1 takes the first note, and 48
    // later goes to voice 2.
    EXPECT_EQ(rig.follow(1), 0.25f);
    EXPECT_EQ(rig.velocity(1), 1.0f);
    EXPECT_EQ(rig.k().output(CClavier::kSortieSuivi)[0], 0.25f);
    rig.off(72);
    rig.on(48);
    rig.frame();
    EXPECT_EQ(rig.follow(1), 0.25f); // the released voice keeps its pitch
    EXPECT_EQ(rig.follow(2), -0.25f);
}

TEST(CClavierGlide, GlideMovesAFixedStepPerFrameAndGoesOnAfterTheRelease)
{
    KeyboardRig rig(4, kLowRate, kShortFrame);
    rig.m.SetPortamentoOnOff(1, 0, -1);
    rig.m.SetPortamentoTime(12.7f, 0, -1);
    rig.on(72);
    rig.frame();
    // The rate of 4 semitones per frame takes 60 to 72 in three frames: 64, then 68, then 72. The
    // glide goes on after the release.
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 64.0f);
    EXPECT_FLOAT_EQ(rig.follow(1), follow(64.0f));
    rig.off(72);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 68.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 72.0f);
    EXPECT_FLOAT_EQ(rig.follow(1), 0.25f);
}

TEST(CClavierGlide, GlideTimeFollowsTheRateAndTheFrame)
{
    // 12 semitones take 12 / rate frames, that is 10 x T x 12 / 127 milliseconds.
    KeyboardRig rig(4);
    rig.m.SetPortamentoTime(100.0f, 0, 2);
    const float rate = rig.k().glideRateOf(2);
    // Rate = 127 / (T x 10 x samples per ms / samples per frame). T = 12.7 at 1000 Hz with frames
    // of 4 gives 127 / 31.75 = 4.
    EXPECT_FLOAT_EQ(rate, 127.0f / (100.0f * 10.0f * 44.1f / 44.0f));
    EXPECT_NEAR(12.0 / static_cast<double>(rate) * 44.0 / 44.1, 10.0 * 100.0 * 12.0 / 127.0, 1e-3);
    // Voice 3 was not set and keeps the default rate of 1.
    EXPECT_EQ(rig.k().glideRateOf(3), 1.0f);
}

TEST(CClavierGlide, GlideAmountStartsEachAttackAwayFromTheNote)
{
    KeyboardRig rig(4, kLowRate, kShortFrame);
    rig.m.SetPortamentoTime(12.7f, 0, -1);
    rig.m.SetGlideAmount(1, 0.25f, 0, -1);
    rig.on(60);
    // A glide amount alone makes the voice glide. 0.25 starts note 60 at 68, and a rate of 4
    // brings it to 64 and then to 60.
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 68.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 64.0f);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 60.0f);

    rig.m.SetGlideAmount(1, 4.0f, 0, -1); // kept within 0..128
    rig.on(120);
    // Note 120 plus an offset of 4 x 32 would be well above 128, so the start is clamped to 128.
    EXPECT_FLOAT_EQ(rig.k().pitchOf(2), 128.0f);
}

TEST(CClavierGlide, GlissandoStepsTheOutputsInSemitonesWhileThePitchGlides)
{
    KeyboardRig rig(4, kLowRate, kShortFrame);
    rig.m.SetGlide(5.0f, 1, 0, 1, 0, 0, -1); // glide on, glissando on: 127 / 50 semitones per frame
    rig.on(70);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 62.54f);
    // The pitch is at 62.54, but the follow output shows 62, the whole semitone that the pitch has
    // passed.
    EXPECT_FLOAT_EQ(rig.follow(1), follow(62.0f));
}

TEST(CClavierGlide, OutputsThatFollowTheNoteJumpWhileTheOthersGlide)
{
    KeyboardRig rig(4, kLowRate, kShortFrame);
    rig.m.SetPortamentoOnOff(1, 0, -1);
    rig.m.SetPortamentoTime(12.7f, 0, -1);
    // The four flags make follows 0 and 2 glide while follows 1 and 3 jump straight to the note.
    rig.m.SetSelectPortamento(1, 0, 1, 0, 0, -1);
    rig.on(72);
    rig.frame();
    EXPECT_FLOAT_EQ(rig.follow(1, 0), follow(64.0f));
    EXPECT_FLOAT_EQ(rig.follow(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(rig.follow(1, 2), follow(64.0f));
    EXPECT_FLOAT_EQ(rig.follow(1, 3), 0.25f);
}

struct ShapeCase
{
    const char* name;
    float time;
    int32_t logarithm;
    float pitchAfterOneFrame; // from 60 toward 72
};

TEST(CClavierGlide, SecondVersionGlideShapes)
{
    // In version 2, a time of 101.6 gives 127 / (101.6 x 2.5) = 0.5, and a time of 0 gives a rate
    // of exactly 1.
    const ShapeCase cases[] = {
        {"proportional", 12.7f, 0, 60.0f + 4.0f * 0.1f * 12.0f}, // rate 4: 10 % of the distance x rate
        {"ramp", 101.6f, 1, 60.0f + 0.5f * 0.5f * 0.5f}, // rate 0.5: ramp at 60.5, pitch a quarter of the way
        {"rate one", 0.0f, 0, 72.0f},                    // a rate of exactly 1 jumps
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KeyboardRig rig(4, kLowRate, kShortFrame);
        rig.m.SetVersion(2);
        rig.m.SetPortamentoOnOff(1, 0, -1);
        rig.m.SetPortamentoTime(c.time, 0, -1);
        rig.k().SetNewPortamentoLogarithm(-1, c.logarithm);
        rig.on(72);
        rig.frame();
        EXPECT_NEAR(rig.k().pitchOf(1), c.pitchAfterOneFrame, 1e-5);
    }
}

struct RateCase
{
    float modulation;
    float pitchAfterOneFrame; // from 60 toward 72, glide time 12.7
};

TEST(CClavierGlide, GlideTimeModulationSetsTheRateFromTheTimeAlone)
{
    // Modulation 0 moves 1 semitone instead of the 4 that the time gives. Modulations 1 and 2 both
    // give 0.5, and -0.9 and -3 both give 10, so values past these limits change nothing more.
    const RateCase cases[] = {{0.0f, 61.0f}, {1.0f, 60.5f}, {-0.9f, 70.0f}, {-3.0f, 70.0f}, {2.0f, 60.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.modulation);
        KeyboardRig rig(4, kLowRate, kShortFrame);
        Source source(c.modulation);
        rig.m.SetPortamentoOnOff(1, 0, -1);
        rig.m.SetPortamentoTime(12.7f, 0, -1);
        // The input is connected with a list and then given amount 1, so the modulation is applied
        // at full scale.
        rig.m.ConnectionEntree(CClavier::kEntreeTempsGlide, &source.record, 7, 1, 0, 0);
        rig.m.AmountConnectionEntree(7, CClavier::kEntreeTempsGlide, 0, 1.0f, 1);
        rig.on(72);
        rig.frame();
        EXPECT_NEAR(rig.k().pitchOf(1), c.pitchAfterOneFrame, 1e-5);
    }
}

TEST(CClavierGlide, GlideInputAndPitchModulationReachTheVoices)
{
    KeyboardRig rig(4, kLowRate, kShortFrame);
    Source gate(0.5f);
    Source pitch(2.0f);
    rig.m.SetPortamentoTime(12.7f, 0, -1);
    rig.m.ConnectionEntree(CClavier::kEntreeGlide, &gate.record, 1, 0, 0, 0);
    rig.m.ConnectionEntree(CClavier::kEntreeModulationHauteur, &pitch.record, 2, 1, 0, 0);
    rig.m.AmountConnectionEntree(2, CClavier::kEntreeModulationHauteur, 0, 1.5f, 1);
    rig.on(72);
    rig.frame();
    // The glide input alone makes the voice glide, with no SetPortamentoOnOff call: the pitch goes
    // from 60 to 64 at rate 4.
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 64.0f); // the glide input makes every voice glide
    // A pitch modulation of 2 at amount 1.5 adds 3 semitones to the follow output (64 + 3 = 67)
    // but not to pitchOf.
    EXPECT_FLOAT_EQ(rig.follow(1), follow(67.0f));
    // A second connection on a list of two is not live.
    Source other(10.0f);
    EXPECT_EQ(rig.m.ConnectionEntree(CClavier::kEntreeModulationHauteur, &other.record, 3, 1, 0, 0), 1);
    rig.m.DeconnectionEntree(CClavier::kEntreeGlide, 1, 0);
    rig.frame();
    // Once the glide input is disconnected the voice no longer glides, and it jumps to 72.
    EXPECT_FLOAT_EQ(rig.k().pitchOf(1), 72.0f);
}

TEST(CClavierControllers, KeyTriggerPulsesOnlyUnderTheArpeggiatorWhileKeyHeldFollowsTheKeys)
{
    KeyboardRig rig(4);
    const float* trigger = rig.k().output(CClavier::kSortieTrigg);
    const float* held = rig.k().output(CClavier::kSortieTouche);
    rig.on(60);
    EXPECT_EQ(trigger[0], 1.0f);
    // While the arpeggiator is stopped, LissageControles closes the trigger pulse raised by the
    // note-on; the key-held output stays at 1 until the key is released.
    rig.m.LissageControles(0, 1); // stopped arpeggiator: the pulse is closed
    EXPECT_EQ(trigger[0], 0.0f);
    EXPECT_EQ(held[0], 1.0f);
    rig.m.ReInitTrigg();
    rig.off(60);
    rig.m.LissageControles(0, 1);
    EXPECT_EQ(held[0], 0.0f);
}

TEST(CClavierControllers, WheelOutputsReachTheirTargetAndTheBipolarTwin)
{
    KeyboardRig rig;
    auto* bipolar = rig.m.GetStructureEchangeSortie(CClavier::kSortieMoletteBipolaire, 0, 0);
    ASSERT_NE(bipolar, nullptr);
    const float* wheel = rig.k().output(CClavier::kSortieMolette);
    for (float target : {1.0f, 0.0f})
    {
        rig.m.SetMolette(target, 3);
        // Four hundred frames let the smoothed wheel settle exactly on its target. The bipolar
        // twin reads 2x - 1, so 1 gives 1 and 0 gives -1.
        for (int32_t f = 0; f < 400; ++f)
            rig.frame();
        EXPECT_EQ(wheel[kFrameLength - 1], target);
        EXPECT_EQ(bipolar->signal[kFrameLength - 1], 2.0f * target - 1.0f);
    }
    // Releasing the bipolar output's only user leaves both outputs unwritten, and the wheel's
    // current value jumps straight to its new target.
    rig.m.LibereStructureEchangeSortie(CClavier::kSortieMoletteBipolaire, 0, 0);
    rig.m.SetMolette(0.7f, 0);
    rig.frame();
    EXPECT_EQ(wheel[0], 0.0f);
    EXPECT_EQ(bipolar->signal[0], 0.0f);
    EXPECT_EQ(rig.k().GetMoletteCourante(), 0.7f); // without users the value snaps to its target
}

TEST(CClavierControllers, BendFollowsTheFastCoefficientThenTheSlowOne)
{
    KeyboardRig rig;
    auto* bend = rig.m.GetStructureEchangeSortie(CClavier::kSortieBend, 0, 0);
    const double spm = static_cast<double>(0.0441f * 1000.0f);
    // One-pole coefficients computed the same way the keyboard does, with 10 ms for the fast one
    // and 50 ms for the slow one at 44.1 samples per millisecond. From 0 toward 1, the first
    // sample is therefore exactly fast.
    const float fast = static_cast<float>(1.0 - std::exp(-1.0 / (spm * 10.0)));
    const float slow = static_cast<float>(1.0 - std::exp(-1.0 / (spm * 50.0)));
    rig.m.SetPitchBend(1.0f, 0);
    rig.frame();
    EXPECT_FLOAT_EQ(bend->signal[0], fast);
    float last = bend->signal[kFrameLength - 1];
    // The loop runs frames until the bend is within 0.5 of its target; after that, the next sample
    // must use the slow coefficient.
    while (1.0f - last > 0.5f)
    {
        rig.frame();
        last = bend->signal[kFrameLength - 1];
    }
    rig.frame();
    EXPECT_FLOAT_EQ(bend->signal[0], last - slow * (last - 1.0f));
}

TEST(CClavierControllers, UnusedControllerOutputsStaySilent)
{
    KeyboardRig rig;
    rig.m.SetMolette(1.0f, 0);
    rig.m.SetFootSwitch(1, 0, 0);
    rig.frame();
    for (int32_t type : {9, 10, 11, 12, 13, 14, 15})
        EXPECT_EQ(rig.k().output(type)[0], 0.0f) << type;
    auto* pedal = rig.m.GetStructureEchangeSortie(CClavier::kSortiePedale, 0, 0);
    rig.frame();
    // Once the pedal output has a user, the next frame writes the pedal's value into it.
    EXPECT_EQ(pedal->signal[kFrameLength - 1], 1.0f);
}

TEST(CClavierControllers, AftertouchIsWrittenOnlyForHeldVoicesWithUsers)
{
    KeyboardRig rig(4);
    // A 30 ms one-pole coefficient. The first sample of a held voice is k x 0.8, and the frame
    // keeps rising toward 0.8.
    const float k = static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(44.1f) * 30.0)));
    for (int32_t v : {0, 1, 2})
        rig.m.GetStructureEchangeSortie(CGestionClaviers::kSortieAfterTouch, 0, v);
    rig.on(60); // voice 1
    // Channel aftertouch (key -1) sets the target of every voice, including voices that are not
    // held.
    rig.m.SetAfterTouch(0.8f, -1, 0);
    for (int32_t v = 0; v < 4; ++v)
        EXPECT_EQ(rig.m.afterTouchTarget(v), 0.8f);
    rig.frame();
    const float* held = rig.m.signal(CGestionClaviers::kSortieAfterTouch, 1);
    EXPECT_FLOAT_EQ(held[0], k * 0.8f);
    EXPECT_GT(held[kFrameLength - 1], held[0]);
    // Voice 2 has a user but holds no key, so nothing is written to it.
    EXPECT_EQ(rig.m.signal(CGestionClaviers::kSortieAfterTouch, 2)[0], 0.0f);

    rig.on(64); // voice 2; polyphonic aftertouch reaches only it
    // Polyphonic aftertouch for key 64 changes only voice 2's target; voice 1 keeps 0.8 until its
    // gate closes.
    rig.m.SetAfterTouch(0.3f, 64, 0);
    EXPECT_EQ(rig.m.afterTouchTarget(2), 0.3f);
    EXPECT_EQ(rig.m.afterTouchTarget(1), 0.8f);
    rig.off(60); // gated off: target and state reset
    EXPECT_EQ(rig.m.afterTouchTarget(1), 0.0f);
}

} // namespace
} // namespace velto
