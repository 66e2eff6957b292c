// Tests of the voice's tuning: base frequencies by range, the tune factors, the shared random variation and
// the setters that reach the modules.
#include "engine/voice.h"

#include "dsp/static_tables.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velto
{
namespace
{

constexpr double kReference = 261.62;

// A voice initialised at 44.1 kHz with the static tables but with none of the rig's patches or
// settings, so tuning is read from its defaults. The tables are declared before the voice so they
// exist when Init takes pointers into them, and Fin runs in the destructor body before either
// member is destroyed.
struct BareVoice
{
    CTablesStatiques tables;
    CSem voice;
    BareVoice()
    {
        voice.Init(44100.0f, 0.0f, tables.GetPtrTable(kTableSinus), tables.GetPtrTable(kTableAtan),
                   tables.GetPtrTable(kTablePow96), tables.GetPtrTable(kTablePow48));
    }
    ~BareVoice() { voice.Fin(); }
};

// One row: a range code, the fine and coarse tune, and the expected base frequency in Hz.
struct RangeCase
{
    int32_t range;
    float fine;
    float coarse;
    double hz;
};

TEST(CSemTuning, BaseFrequencyFollowsTheRangeCode)
{
    // From range 2 to 14 the base is kReference × fine × coarse × 2^(range − 9); for example range
    // 5, fine 1 and coarse 0.5 give 261.62 × 0.5 / 16 ≈ 8.18 Hz. Range 1 is linear instead: fine 1
    // and coarse 0.2 give 7.718 × 0.2 − 1.8616 = −0.318 Hz.
    const RangeCase cases[] = {
        {0, 2.0f, 3.0f, 6.0},                      // Hz, the reference plays no part
        {1, 1.0f, 0.2f, 7.718 * 0.2 - 1.8616},     // negative, passed on as it is
        {1, 2.0f, 1.5f, 7.718 * 3.0 - 1.8616},     //
        {2, 1.0f, 0.5f, kReference * 0.5 / 128.0}, // 2^(range - 9)
        {5, 1.0f, 0.5f, kReference * 0.5 / 16.0},  //
        {9, 1.0f, 0.5f, 130.81},                   // the engine's default range
        {9, 2.0f, 0.5f, kReference},               //
        {10, 1.0f, 1.0f, kReference * 2.0},        //
        {14, 1.0f, 0.5f, kReference * 0.5 * 32.0}, //
        {15, 1.0f, 0.5f, 130.81},                  // unknown codes behave as range 9
        {-1, 1.0f, 0.5f, 130.81},                  //
        {1000, 1.0f, 2.0f, kReference * 2.0},      //
    };
    BareVoice b;
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // The bound is relative plus a small absolute part, so the small and negative rows still
        // get a usable tolerance.
        EXPECT_NEAR(b.voice.CalculFreqOsc(c.range, c.fine, c.coarse), c.hz, 2e-6 * std::fabs(c.hz) + 2e-6)
            << "range " << c.range;
    }
}

TEST(CSemTuning, OscillatorFrequencyIsBaseTimesVariationMasterAndLayerTune)
{
    BareVoice b;
    CSem& v = b.voice;
    for (int32_t o = 0; o < CSem::kNbrOscillateurs; ++o)
        v.OscillateurRange(o, 9);
    // With range 9 and the default tunings, both oscillators sit at half the reference.
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(0), 130.81f);
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(1), 130.81f);

    // Master tune 2 doubles every oscillator but leaves the reference at 261.62, as the later call
    // with 1 also shows.
    v.TuneGeneral(2.0f, 0.0f);
    EXPECT_EQ(v.referenceFrequency(), 261.62f);
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(0), 261.62f);
    // Traced for the second oscillator: 261.62 × 0.5 coarse × 2 master × 0.25 layer = 65.405; fine
    // 3 makes 196.215 and range 10 doubles that to 392.43. Coarse 1 on the first oscillator
    // doubles its 65.405 to 130.81.
    v.TuneLayer(0.25f);
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(1), 65.405f);
    v.OscillateurCoarseTune(0, 1.0f);
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(0), 130.81f);
    v.OscillateurFineTune(1, 3.0f);
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(1), 196.215f);
    v.OscillateurRange(1, 10);
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(1), 392.43f);
}

TEST(CSemTuning, MasterTuneOffsetMovesTheReference)
{
    BareVoice b;
    CSem& v = b.voice;
    v.OscillateurRange(0, 9);
    v.OscillateurRange(1, 0);
    v.OscillateurCoarseTune(1, 3.0f);
    v.OscillateurFineTune(1, 2.0f);

    // Offsets 0, 220 and 440 give references 261.62, 130.81 and 0 here, so 440 zeroes every range
    // built on the reference while range 0 keeps its 2 × 3 = 6 Hz.
    v.TuneGeneral(1.0f, 440.0f);
    EXPECT_EQ(v.referenceFrequency(), 0.0f);
    EXPECT_EQ(v.GetOscillateurFreq(0), 0.0f) << "every range from 2 up is silenced";
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(1), 6.0f) << "range 0 ignores the reference";

    v.TuneGeneral(1.0f, 220.0f);
    EXPECT_FLOAT_EQ(v.referenceFrequency(), 130.81f);
    v.TuneGeneral(1.0f, 0.0f);
    EXPECT_EQ(v.referenceFrequency(), 261.62f);
    EXPECT_FLOAT_EQ(v.GetOscillateurFreq(0), 130.81f);
}

// The voices share one logistic generator from 0.2: Init draws 0.6399936, the variation then draws
// 0.92159795... for the pitch factor and 0.28901777... for the time, level and rate spread.
TEST(CSemTuning, VariationDrawsFromTheSharedGenerator)
{
    struct Case
    {
        float amount;
        double factor;
    };
    const Case cases[] = {
        {0.0f, 1.0},
        {0.5f, 1.0 - 2.0 * 0.92159795 * 0.001 * 0.5},
        {2.0f, 1.0 - 2.0 * 0.92159795 * 0.001 * 2.0},
        {4.0f, 1.0 - 2.0 * 0.92159795 * 0.001 * 4.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // Resetting before each row makes every BareVoice's Init take the same first draw, so the
        // variation always uses the second one, 0.92159795.
        CSem::resetSharedRandom();
        BareVoice b;
        CSem& v = b.voice;
        v.OscillateurRange(0, 9);
        v.VariationReglageSEM(c.amount);
        // Amount 0.5 gives 1 − 2 × 0.92159795 × 0.001 × 0.5 ≈ 0.99907840; the factor falls
        // linearly with the amount.
        EXPECT_NEAR(v.variationFactor(), c.factor, 1e-7) << "amount " << c.amount;
        // The pitch factor multiplies the oscillator frequency directly.
        EXPECT_FLOAT_EQ(v.GetOscillateurFreq(0), 130.81f * v.variationFactor()) << "amount " << c.amount;
        if (c.amount == 0.0f)
        {
            // Amount 0 must give exactly 1, not only a value within the tolerance.
            EXPECT_EQ(v.variationFactor(), 1.0f);
        }
    }
}

TEST(CSemTuning, EachVoiceInitAndVariationAdvanceTheSharedGenerator)
{
    CSem::resetSharedRandom();
    // Construction order fixes the draw order, so these two voices must stay declared in this
    // order.
    BareVoice first;                        // draw 1
    BareVoice second;                       // draw 2: 0.92159795...
    second.voice.VariationReglageSEM(1.0f); // draws 3 (0.28901777...) and 4
    // 1 − 2 × 0.28901777 × 0.001 ≈ 0.99942196: the second voice's pitch factor comes from the
    // third draw, not from the one its own Init took.
    EXPECT_NEAR(second.voice.variationFactor(), 1.0 - 2.0 * 0.28901777 * 0.001, 1e-7);
    first.voice.VariationReglageSEM(1.0f); // draws 5 and 6: a different factor
    // The first voice now draws later values, so equal factors would mean a voice kept its own
    // sequence instead of sharing one.
    EXPECT_NE(first.voice.variationFactor(), second.voice.variationFactor());
}

// Nothing calls the setters of the modules the voice never initialises; they must still be safe to call on
// those modules (run under the sanitizers), and must not disturb the live ones.
TEST(CSemTuning, SettersOfTheUnusedModulesAreHarmless)
{
    BareVoice b;
    CSem& v = b.voice;
    v.OscillateurRange(0, 9);
    // Captured before the setters so that any write reaching a live oscillator shows up as a
    // changed frequency.
    const float before = v.GetOscillateurFreq(0);
    const float scale[3] = {0.5f, 1.0f, 1.5f};
    int32_t count = 0;
    float u = 0.0f;
    float w = 0.0f;
    v.OscChaosOn(0, 1);
    v.OscChaosParameter(0, 0.5f, 0.0f, 0.0f, 0.5f, 1);
    v.OscChaosType(0, 2);
    v.OscChaosRange(0, 9);
    v.OscChaosCoarseTune(0, 0.5f);
    v.OscChaosFineTune(0, 1.0f);
    v.SampleReaderRange(0, 9);
    v.SampleReaderCoarseTune(0, 0.5f);
    v.SampleReaderFineTune(0, 1.0f);
    v.SampleReaderLevel(0, 0.5f);
    v.SampleReaderPosRevers(0, 0.25f, 1);
    v.getSampleReaderState(0);
    v.getSampleReaderFreqEch(0);
    v.OscFMOn(0, 1);
    v.OscFMParameter(0, 0.5f);
    v.OscFMDeTune(0, 0.5f);
    v.OscFMRange(0, 9);
    v.OscFMFineTune(0, 1.0f);
    v.OscFMCoarseTune(0, 0.5f);
    // Each of the eight operator indices is exercised; the level call pairs each operator with the
    // next, wrapping 7 to 0.
    for (int32_t op = 0; op < 8; ++op)
    {
        v.OscFMResOperator(0, op, 0.5f);
        v.OscFMCutoffRatioOperator(0, op, 2.0f, 1);
        v.OscFMKeybSyncOperator(0, op, 1);
        v.OscFMLevelOperator(0, op, (op + 1) % 8, 0.5f);
        v.OscFMMuteOperator(0, op, 0);
        v.OscFMRatioOperator(0, op, 2.0f);
        v.OscFMOffsetOperator(0, op, 1.0f);
        v.OscFMFreqFixedOperator(0, op, 440.0f);
        v.OscFMDetuneOperator(0, op, 0.1f);
        v.OscFMModeFreqFixedOperator(0, op, 1);
        v.OscFMModVeloOperator(0, op, 0.5f);
        v.OscFMModWheelOperator(0, op, 0.5f);
        v.OscFMModKeybOperator(0, op, 0.5f);
        v.OscFMModExtOperator(0, op, 1, 0.5f);
        v.OscFMEnvAmountOperator(0, op, 0.5f, 1);
        v.OscFMOldKeybScaleOperator(0, op, 0.5f, 0.5f, 60.0f, 1.0f, 0.5f, 0.5f, 1);
        v.OscFMKeybScaleOperator(0, op, 3, scale, 1);
        v.GetKeybScaleOperator(0, op, &count);
        v.OscFMDelayOperator(0, op, 10.0f);
        v.OscFMAttackOperator(0, op, 10.0f);
        v.OscFMInitLevOperator(0, op, 0.5f);
        v.OscFMSustainTimeOperator(0, op, 10.0f);
        v.OscFMDecayOperator(0, op, 10.0f);
        v.OscFMSustainOperator(0, op, 0.5f);
        v.OscFMReleaseOperator(0, op, 10.0f);
    }
    v.OscFMKeyScaleNumMidi(0, 60);
    v.ChaoxFrequenceSynchro(0, 1, 120.0f);
    v.ChaoxFrequence(0, 2.0f, 1.0);
    v.ChaoxDelay(0, 10.0f, 10.0f);
    v.ChaoxType(0, 1, 0.5f, 10.0f, 1.0f);
    v.GetChaox(0, &u, &w);
    v.RythmLfoFrequenceSynchro(0, 1, 120.0f);
    v.RythmLfoFrequence(0, 0.25f, 2.0f, 1.0);
    v.RythmLfoDelay(0, 10.0f, 10.0f);
    v.RythmLfoType(0, 0.5f, 1.0f);
    v.SetVoltageProcessor(0, 10.0f, 10.0f, 1.0f, 1, 0);
    v.SetVoltageProcessorDelay(0, 10.0f);
    v.SetSampleAndHold(0, 2.0f, 1.0, 0, 120.0f, 1.0f);
    v.SetGainRingModPoly(0, 0.5f);
    v.SetRingModPolyDC(0, 1);
    v.SetFiltreStatique(0, 1000.0f, 0.7f, 0.0f, 1);
    v.VCA2Level(0, 0.5f, 0);
    v.VCA4Level(0, 0.5f, 6);
    v.VCA6Level(0, 0.5f, 7);
    v.VCA2Version(0, 1);
    v.VCA4Version(0, 1);
    v.VCA6Version(0, 1);
    // Exact equality: none of these setters may touch the first oscillator's tuning, and none may
    // start an envelope.
    EXPECT_EQ(v.GetOscillateurFreq(0), before);
    EXPECT_EQ(v.TraitementEnveloppes(), 0);
}

TEST(CSemTuning, EnvelopeSettersReachTheirEnvelope)
{
    BareVoice b;
    CSem& v = b.voice;
    // Triggering envelope 3 moves only that envelope into its note-on-off state; envelope 2 beside
    // it stays off.
    v.AdsrTrig(3, 1);
    EXPECT_EQ(v.AdsrGetEtat(3), CEnveloppe::kEtatNoteOnOff);
    EXPECT_EQ(v.AdsrGetEtat(2), CEnveloppe::kEtatOff);
}

} // namespace
} // namespace velto
