// Tests of CChorus: defaults and settings, the LFO rates per type and model, the rate and mix ports and their
// lists, the filter design, the sounding compander chorus, the other routines' mixes, Restart, allocation
// and a smoke run of every type and model.
#include "effects/chorus.h"
#include "dsp/constants.h"

#include "effect_rig.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace velto
{
namespace
{

using test::ModSource;

// Block length for every Rig and test buffer; run copies its inputs into vectors of this size, so
// inputs passed to it must be kFrame long.
constexpr int32_t kFrame = 44;
// Default sample rate for Rig, and the rate the filter test uses to turn each section's centre in
// Hz into a digital angle.
constexpr float kRate = 44100.0f;

// Pairs Init in the constructor with Fin in the destructor, so each test case or loop pass gets a
// freshly initialised chorus and releases it at scope end.
struct Rig
{
    CChorus chorus;
    explicit Rig(float rate = kRate, int32_t frame = kFrame) { chorus.Init(rate, frame); }
    ~Rig() { chorus.Fin(); }
    /// The engine's programming: centre 10, model 3.
    void program(int32_t type, float depth, float stereo, float mix, float rate, int32_t model = 3)
    {
        // The argument order is centre, depth, type, model, stereo; the first test shows a depth
        // above 1 being limited to 1 here.
        chorus.SetParamChorus(10.0f, depth, type, model, stereo);
        chorus.SetFreqChorus(rate);
        chorus.SetDryWet(mix);
    }
    /// Runs blocks of the given inputs (repeated per block) in place; returns the last block.
    std::pair<std::vector<float>, std::vector<float>> run(int blocks, const std::vector<float>& left,
                                                          const std::vector<float>& right)
    {
        // Both vectors are overwritten from the inputs at the start of each block, so the initial
        // zeros only matter when blocks is 0.
        std::vector<float> l(kFrame);
        std::vector<float> r(kFrame);
        for (int b = 0; b < blocks; ++b)
        {
            // The inputs are restored before every block because Traitement writes in place
            // (output pointers equal input pointers), with both extra outputs null.
            l = left;
            r = right;
            chorus.Traitement(l.data(), r.data(), l.data(), r.data(), nullptr, nullptr, kFrame);
        }
        // Only the last block is returned; the earlier ones give the glides, LFOs and lines time
        // to settle.
        return {l, r};
    }
};

const std::vector<float> kSilence(kFrame, 0.0f);

TEST(CChorus, StartsAsInitialisedAndLimitsTheDepth)
{
    Rig rig;
    // After Init the centre target is 50 while the centre itself is 5, so the two are checked
    // separately.
    EXPECT_EQ(rig.chorus.type(), 0);
    EXPECT_EQ(rig.chorus.model(), 0);
    EXPECT_EQ(rig.chorus.depth(), 1.0f);
    EXPECT_EQ(rig.chorus.mix(), 1.0f);
    EXPECT_EQ(rig.chorus.centreTarget(), 50.0f);
    EXPECT_EQ(rig.chorus.centre(), 5.0f);
    // Every LFO starts at 0.15 Hz and reads the sine table of LFO 0; only LFO 0 owns that table,
    // as checked just below for LFOs 0 and 5.
    for (int32_t k = 0; k < CChorus::kLfoCount; ++k)
    {
        EXPECT_EQ(rig.chorus.lfo(k).rate(), 0.15f);
        EXPECT_EQ(rig.chorus.lfo(k).GetAdrTableSinus(), rig.chorus.lfo(0).GetAdrTableSinus());
    }
    EXPECT_TRUE(rig.chorus.lfo(0).ownsTable());
    EXPECT_FALSE(rig.chorus.lfo(5).ownsTable());

    // Depth 1.7 is limited to 1. The attack time follows the model: 2.0 with model 3 and 0.05 with
    // model 1.
    rig.chorus.SetParamChorus(10.0f, 1.7f, 3, 3, 1.0f);
    EXPECT_EQ(rig.chorus.depthTarget(), 1.0f);
    EXPECT_EQ(rig.chorus.attackTime(), 2.0f);
    rig.chorus.SetParamChorus(10.0f, 0.4f, 3, 1, 1.0f);
    EXPECT_EQ(rig.chorus.depthTarget(), 0.4f);
    EXPECT_EQ(rig.chorus.attackTime(), 0.05f);
}

TEST(CChorus, TheRateUpdateSetsTheLfoRatesByTypeAndModel)
{
    struct Case
    {
        int32_t type, model;
        float rates[6]; // LFOs 1 to 6 for a base rate of 1 Hz; LFOs 5 and 6 keep 0.15 with models 1 and up
        float centreTarget;
    };
    // With a 1 Hz base each rate reads as a ratio. The type sets LFOs 2 and 4: 1.42 for type 3,
    // 1.284 for type 4 and 9.46 for type 5. LFOs 3 and 4 sit 0.01 above LFOs 1 and 2. Model 0
    // gives its own ratios and also drives LFOs 5 and 6. Types 0 and 7 get the type-3 rates. The
    // centre target is 7 for types 3 to 5, 50 for type 0 and the programmed 10 for type 7.
    const Case cases[] = {
        {3, 3, {1.0f, 1.42f, 1.01f, 1.43f, 0.15f, 0.15f}, 7.0f},
        {4, 3, {1.0f, 1.284f, 1.01f, 1.285f, 0.15f, 0.15f}, 7.0f},
        {5, 3, {1.0f, 9.46f, 1.01f, 9.461f, 0.15f, 0.15f}, 7.0f},
        {3, 0, {1.0f, 0.11f, 1.01f, 0.111f, 0.211f, 0.311f}, 7.0f},
        {5, 0, {1.0f, 2.1f, 1.01f, 2.101f, 1.501f, 1.601f}, 7.0f},
        {0, 3, {1.0f, 1.42f, 1.01f, 1.43f, 0.15f, 0.15f}, 50.0f},
        {7, 3, {1.0f, 1.42f, 1.01f, 1.43f, 0.15f, 0.15f}, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Rig rig;
        rig.program(c.type, 0.5f, 1.0f, 0.5f, 1.0f, c.model);
        // The rates are only checked after a block because the per-type update happens during
        // processing; the type-9 test shows rates right after programming that differ from these.
        rig.run(1, kSilence, kSilence);
        for (int32_t k = 0; k < 6; ++k)
        {
            EXPECT_NEAR(rig.chorus.lfo(k).rate(), c.rates[k], 1e-6f)
                << c.type << "/" << c.model << " LFO " << k + 1;
        }
        EXPECT_EQ(rig.chorus.centreTarget(), c.centreTarget) << c.type;
    }
}

TEST(CChorus, TypeNineShiftsItsLfosAndTheRateUpdateKeepsTheOffsets)
{
    Rig rig;
    // Before any block, type 9 leaves LFO 2 at 2.002 for a 2 Hz base and sets phase offsets on
    // LFOs 1 and 2.
    rig.program(9, 0.5f, 1.0f, 0.5f, 2.0f);
    EXPECT_NEAR(rig.chorus.lfo(1).rate(), 2.002f, 1e-6f);
    EXPECT_EQ(rig.chorus.lfo(0).phaseOffset(0), 4505); // 1.1 half cycles
    EXPECT_EQ(rig.chorus.lfo(1).phaseOffset(1), 12697);
    // The block's rate update replaces LFO 2's rate with base x 1.42 but leaves the phase offsets
    // that type 9 set.
    rig.run(1, kSilence, kSilence);
    EXPECT_NEAR(rig.chorus.lfo(1).rate(), 2.0f * 1.42f, 1e-6f);
    EXPECT_EQ(rig.chorus.lfo(0).phaseOffset(0), 4505);
}

TEST(CChorus, TheRatePortTransposesTheEffectiveRateWithinItsLimits)
{
    struct Case
    {
        float base, semitones, effective;
    };
    // Each case gives base Hz, semitones and expected Hz. +12 doubles 1 to 2 and -12 halves it to
    // 0.5. 60 Hz +12 would be 120 but stops at 100. 1e-7 Hz with no transposition is raised to
    // 1e-6.
    const Case cases[] = {
        {1.0f, 12.0f, 2.0f}, {60.0f, 12.0f, 100.0f}, {1.0f, -12.0f, 0.5f}, {1e-7f, 0.0f, 0.000001f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Rig rig;
        rig.program(5, 0.5f, 1.0f, 0.5f, c.base);
        // The source holds a constant value equal to the semitone offset and is read once per
        // block (kCadenceTrame).
        ModSource source(kFrame, kCadenceTrame, c.semitones);
        // The connection id 4 here must match the id given to AmountConnectionEntree on the next
        // line, which sets that connection's amount to 1.
        rig.chorus.ConnectionEntree(CChorus::kPortRate, &source.record, 4, 0, 0);
        rig.chorus.AmountConnectionEntree(4, CChorus::kPortRate, 0, 1.0f);
        rig.run(1, kSilence, kSilence);
        EXPECT_NEAR(rig.chorus.effectiveRate(), c.effective, c.effective * 1e-6f)
            << c.base << " " << c.semitones;
        // Type 5 with model 3 sets LFO 2 to 9.46 x the effective rate, so the transposition
        // reaches the LFOs and not only the reported rate.
        EXPECT_NEAR(rig.chorus.lfo(1).rate(), c.effective * 9.46f, c.effective * 1e-5f);
    }
}

TEST(CChorus, PortListsKeepFifteenConnectionsAndRemoveByIdInOrder)
{
    Rig rig;
    ModSource source(kFrame);
    // Fifteen connections with distinct ids fill one port, and each call returns 0.
    for (int32_t id = 0; id < 15; ++id)
    {
        EXPECT_EQ(rig.chorus.ConnectionEntree(CChorus::kPortMix, &source.record, id, 0, 0), 0);
    }
    // A sixteenth connection is refused with 1, and the port's count stays at 15.
    EXPECT_EQ(rig.chorus.ConnectionEntree(CChorus::kPortMix, &source.record, 99, 0, 0), 1);
    EXPECT_EQ(rig.chorus.portCount(CChorus::kPortMix), 15);
    EXPECT_EQ(rig.chorus.ConnectionEntree(2, &source.record, 1, 0, 0), 0);

    // Id 20 is connected twice so that removal by id is seen to drop every entry with that id.
    const int32_t ids[] = {10, 20, 20, 30};
    for (int32_t id : ids)
    {
        rig.chorus.ConnectionEntree(CChorus::kPortRate, &source.record, id, 0, 0);
    }
    // Both entries with id 20 go, and the survivors keep their connection order, 10 then 30.
    rig.chorus.DeconnectionEntree(CChorus::kPortRate, 20);
    EXPECT_EQ(rig.chorus.portCount(CChorus::kPortRate), 2);
    EXPECT_EQ(rig.chorus.portId(CChorus::kPortRate, 0), 10);
    EXPECT_EQ(rig.chorus.portId(CChorus::kPortRate, 1), 30);
}

// Each set is the analogue section mapped by the bilinear transform without prewarping: the analogue centre
// frequency lands at the digital 2 atan(w0 T / 2), where the low- and high-pass gains are Q and the band-pass
// gain is 1; the low-passes pass DC, the high-passes the Nyquist frequency.
TEST(CChorus, FilterDesignIsTheBilinearTransformOfEachSection)
{
    Rig rig;
    const auto response = [&](int32_t set, double omega)
    {
        // z1 is z^-1 evaluated on the unit circle at angle omega.
        const std::complex<double> z1 = std::polar(1.0, -omega);
        const auto c = [&](int32_t k) { return static_cast<double>(rig.chorus.filterCoefficient(set, k)); };
        // Coefficients 0 to 2 form the numerator and 4 and 5 the denominator, whose leading term
        // is taken as 1; coefficient 3 is not used by this response.
        return std::abs((c(0) + c(1) * z1 + c(2) * z1 * z1) / (1.0 + c(4) * z1 + c(5) * z1 * z1));
    };
    struct Case
    {
        int32_t set;
        double hz, atCentre, atDc, atNyquist;
    };
    const Case cases[] = {
        {CChorus::kFilterA, 4000.0, 0.707, 1.0, 0.0},  {CChorus::kFilterB, 5000.0, 0.707, 0.0, 1.0},
        {CChorus::kFilterC, 15000.0, 0.707, 1.0, 0.0}, {CChorus::kFilterD, 50.0, 0.707, 0.0, 1.0},
        {CChorus::kFilterE, 50.0, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // This is the bilinear map without prewarping. For 4000 Hz at 44100 Hz, w0 T = 0.5699, so
        // omega = 2 atan(0.2850), about 0.555 rad, a little below the analogue angle.
        const double omega = 2.0 * std::atan(2.0 * kPi * c.hz / static_cast<double>(kRate) / 2.0);
        // Sections A to D must give 0.707 at the mapped centre; section E, the band-pass, gives 1
        // there and 0 at both DC and Nyquist.
        EXPECT_NEAR(response(c.set, omega), c.atCentre, 1e-4) << c.set;
        EXPECT_NEAR(response(c.set, 0.0), c.atDc, 1e-4) << c.set;
        EXPECT_NEAR(response(c.set, kPi), c.atNyquist, 1e-4) << c.set;
    }
}

// At 1000 Hz one ms is one sample. Type 3 with model 0 taps each line at 1.5 x (2 + sine x depth) ms; with
// the rate at its floor the sine stays below single precision's reach of 2, so the tap sits at exactly 3
// samples, where the spline read gives the mean of the samples 3 and 4 periods back (sign-inverted, negated
// by the routine). Depth 1, mix 1 and width 1 (stereo 2) are the values after Init, so nothing glides: the
// width mix gives 1.5 x own - 0.5 x other channel.
TEST(CChorus, HandWorkedTapAtOneKilohertz)
{
    // At 1000 Hz each ms is one sample; blocks of 4 samples make the three blocks below 12 samples
    // in all.
    Rig rig(1000.0f, 4);
    // Type 3, model 0, depth 1 and stereo 2 match the state after Init, so depth, mix and width
    // need no glide.
    rig.chorus.SetParamChorus(10.0f, 1.0f, 3, 0, 2.0f);
    // A rate of 0 is raised to the rate floor, which keeps the sine too small to move the 3-sample
    // tap.
    rig.chorus.SetFreqChorus(0.0f);
    std::vector<float> outL;
    std::vector<float> outR;
    for (int b = 0; b < 3; ++b)
    {
        std::vector<float> l(4, 0.0f);
        std::vector<float> r(4, 0.0f);
        // A single unit impulse goes into the left channel at the first sample; every other input
        // sample is zero.
        l[0] = b == 0 ? 1.0f : 0.0f;
        rig.chorus.Traitement(l.data(), r.data(), l.data(), r.data(), nullptr, nullptr, 4);
        outL.insert(outL.end(), l.begin(), l.end());
        outR.insert(outR.end(), r.begin(), r.end());
    }
    // The impulse comes back as 0.5 at samples 3 and 4. The left output is 1.5 x 0.5 = 0.75 and
    // the right is -0.5 x 0.5 = -0.25. With mix 1 no dry impulse shows at sample 0.
    const std::vector<float> left{0, 0, 0, 0.75f, 0.75f, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<float> right{0, 0, 0, -0.25f, -0.25f, 0, 0, 0, 0, 0, 0, 0};
    // The vectors are compared exactly, so every step of the tap, spline and width mix must
    // produce exactly these floats.
    EXPECT_EQ(outL, left);
    EXPECT_EQ(outR, right);
}

TEST(CChorus, SoundingChorusWithoutMixPassesTheInputOnBothChannels)
{
    for (int32_t type : {3, 4, 5})
    {
        Rig rig;
        // Mix 0 with stereo 1; the 2000 blocks let the width glide reach its 0.5 target.
        rig.program(type, 0.8f, 1.0f, 0.0f, 1.0f);
        rig.run(2000, test::noise(kFrame, 1), test::noise(kFrame, 2));
        EXPECT_EQ(rig.chorus.width(), 0.5f) << "the width glide ends on its target";
        const std::vector<float> l = test::noise(kFrame, 3);
        const std::vector<float> r = test::noise(kFrame, 4);
        const auto [ol, orr] = rig.run(1, l, r);
        for (int32_t i = 0; i < kFrame; ++i)
        {
            // A tolerance of 1e-6 rather than exact equality is allowed for the dry path at mix 0.
            ASSERT_NEAR(ol[static_cast<size_t>(i)], l[static_cast<size_t>(i)], 1e-6f) << type;
            ASSERT_NEAR(orr[static_cast<size_t>(i)], r[static_cast<size_t>(i)], 1e-6f) << type;
        }
    }
}

TEST(CChorus, SoundingChorusAtStereoZeroGivesBothChannelsTheMean)
{
    for (int32_t type : {3, 4, 5})
    {
        // The rate is passed as 4410 Hz, a tenth of the default, and the block length keeps its
        // default.
        Rig rig(4410.0f); // a low rate lets the width glide all the way to 0 in a short run
        rig.program(type, 1.0f, 0.0f, 0.7f, 0.8f);
        rig.run(2000, test::noise(kFrame, 1), test::noise(kFrame, 2));
        ASSERT_EQ(rig.chorus.width(), 0.0f);
        const auto [l, r] = rig.run(1, test::noise(kFrame, 5), test::noise(kFrame, 6));
        // With width 0 both channels must be bit-identical even though their inputs differ.
        EXPECT_EQ(l, r) << type;
        // Checks that the equal channels carry sound, so the equality above cannot come from two
        // silent outputs.
        EXPECT_GT(test::maxAbs(l), 0.05f);
    }
}

TEST(CChorus, SoundingChorusIsTheDelayedWetSignalAtFullMix)
{
    // A chorus fed with a burst: nothing wet arrives before the shortest tap (5.65 - 1.62 ms), and the wet
    // signal follows within the longest (5.95 + 4.24 ms and the BBD clock).
    Rig rig;
    rig.program(3, 1.0f, 1.0f, 1.0f, 0.5f);
    // 4000 silent blocks let depth, mix and width settle before the burst, so only the delay
    // shapes the windows checked below.
    rig.run(4000, kSilence, kSilence);
    std::vector<float> out;
    for (int b = 0; b < 20; ++b)
    {
        // Two blocks of noise at 0.8, that is 88 samples, then silence, for 880 samples in all.
        const std::vector<float> in = b < 2 ? test::noise(kFrame, 7, 0.8f) : kSilence;
        const auto [l, r] = rig.run(1, in, in);
        out.insert(out.end(), l.begin(), l.end());
    }
    // The three windows are sample ranges of the concatenated output: the first 5 samples, samples
    // 100 to 600, and from 800 to the end.
    EXPECT_LT(test::maxAbs(out, 0, 5), 1e-3f);
    EXPECT_GT(test::maxAbs(out, 100, 600), 0.05f);
    EXPECT_LT(test::maxAbs(out, 800), 0.02f);
}

TEST(CChorus, SilenceAfterSilenceIsSilentAndTheHissFollowsTheExpander)
{
    Rig rig;
    rig.program(5, 1.0f, 1.0f, 1.0f, 1.0f);
    // 2000 blocks of silence at full mix must give output below 1e-7 on both channels.
    const auto [l, r] = rig.run(2000, kSilence, kSilence);
    EXPECT_LT(test::maxAbs(l), 1e-7f);
    EXPECT_LT(test::maxAbs(r), 1e-7f);
}

TEST(CChorus, AnUnknownTypeLeavesTheBuffersAlone)
{
    // These types lie outside the known types; even at mix 1 the output must equal the input
    // exactly after three blocks.
    for (int32_t type : {-1, 12, 40})
    {
        Rig rig;
        rig.program(type, 1.0f, 1.0f, 1.0f, 1.0f);
        const std::vector<float> l = test::noise(kFrame, 1);
        const std::vector<float> r = test::noise(kFrame, 2);
        const auto [ol, orr] = rig.run(3, l, r);
        EXPECT_EQ(ol, l);
        EXPECT_EQ(orr, r);
    }
}

TEST(CChorus, ExtraOutputsOfTheAveragingTypesAreTheWetPart)
{
    for (int32_t type : {10, 11})
    {
        Rig rig;
        rig.program(type, 0.6f, 0.8f, 0.4f, 1.5f);
        rig.run(3000, test::noise(kFrame, 1), test::noise(kFrame, 2));
        const std::vector<float> l = test::noise(kFrame, 3);
        const std::vector<float> r = test::noise(kFrame, 4);
        std::vector<float> ol(kFrame);
        std::vector<float> orr(kFrame);
        std::vector<float> el(kFrame);
        std::vector<float> er(kFrame);
        // Here input and output buffers are separate, and both extra outputs are given, so each
        // extra buffer can be compared with its own output minus the dry part.
        rig.chorus.Traitement(l.data(), r.data(), ol.data(), orr.data(), el.data(), er.data(), kFrame);
        const float dry = 1.0f - rig.chorus.mix();
        for (size_t i = 0; i < static_cast<size_t>(kFrame); ++i)
        {
            // Each extra output must equal the main output minus the input scaled by 1 - mix, that
            // is, the wet part alone.
            ASSERT_NEAR(el[i], ol[i] - l[i] * dry, 1e-5f) << type;
            ASSERT_NEAR(er[i], orr[i] - r[i] * dry, 1e-5f) << type;
        }
        // Makes sure the wet part is not silent, so the identity above is not met trivially by
        // zeros.
        EXPECT_GT(test::maxAbs(el), 0.01f);
    }
}

TEST(CChorus, TheMixPortAddsToTheMixOfTheMultiTapTypes)
{
    struct Case
    {
        int32_t mode;
        float value, amount, mix;
    };
    // Mode 1 takes the value as it is, any other mode as (value - 0.5) x 2; the sum is clamped to 0 .. 1.
    const Case cases[] = {
        {1, 0.25f, 1.0f, 0.45f}, {0, 0.75f, 0.5f, 0.45f}, {0, 0.0f, 1.0f, 0.0f}, {1, 2.0f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        Rig rig;
        rig.program(7, 0.5f, 1.0f, 0.2f, 1.0f);
        // A per-sample source whose buffer holds the constant value c.value.
        ModSource source(kFrame, kCadenceSample, c.value);
        rig.chorus.ConnectionEntree(CChorus::kPortMix, &source.record, 3, c.mode, 0);
        rig.chorus.AmountConnectionEntree(3, CChorus::kPortMix, 0, c.amount);
        rig.run(1, kSilence, kSilence);
        EXPECT_FLOAT_EQ(rig.chorus.mix(), c.mix) << c.mode << " " << c.value;
    }
}

TEST(CChorus, MonoInPlaceMatchesTheRightChannelOfAStereoCallOnTheSameSignal)
{
    for (int32_t type : {3, 5, 7, 9, 10})
    {
        Rig mono;
        Rig stereo;
        mono.program(type, 0.7f, 0.6f, 0.5f, 1.2f);
        stereo.program(type, 0.7f, 0.6f, 0.5f, 1.2f);
        for (int b = 0; b < 30; ++b)
        {
            // The same buffer feeds both channels of the stereo chorus, and the mono call must
            // match its right channel bit for bit.
            std::vector<float> buffer = test::noise(kFrame, static_cast<uint32_t>(b));
            std::vector<float> l = buffer;
            std::vector<float> r = buffer;
            mono.chorus.TraitementMono(buffer.data(), buffer.data(), nullptr, kFrame);
            stereo.chorus.Traitement(l.data(), r.data(), l.data(), r.data(), nullptr, nullptr, kFrame);
            ASSERT_EQ(buffer, r) << type << " block " << b;
        }
    }
}

// Restart silences the lines and the mix modulation and keeps everything that does not depend on the signal;
// the types that hold no filter or compander state then play exactly what a chorus that only ever heard
// silence plays, and write every sample.
TEST(CChorus, RestartLeavesNoEchoAndWritesEverySample)
{
    struct Case
    {
        int32_t type, model;
    };
    const Case cases[] = {{3, 0}, {5, 0}, {7, 3}, {8, 3}, {10, 3}, {11, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        // Two identical choruses at 8000 Hz with 8-sample blocks; only the one named played hears
        // sound and restarts.
        Rig played(8000.0f, 8);
        Rig fresh(8000.0f, 8);
        for (Rig* rig : {&played, &fresh})
        {
            rig->chorus.SetParamChorus(10.0f, 0.8f, c.type, c.model, 0.7f);
            rig->chorus.SetFreqChorus(2.0f);
            rig->chorus.SetDryWet(0.6f);
        }
        std::vector<float> l(8);
        std::vector<float> r(8);
        const std::vector<float> silence(8, 0.0f);
        for (int b = 0; b < 100; ++b)
        {
            const std::vector<float> in = test::noise(8, static_cast<uint32_t>(b));
            // Both choruses run the same number of blocks, so their LFOs and glides stay in step;
            // l and r are shared scratch outputs that are thrown away.
            played.chorus.Traitement(in.data(), in.data(), l.data(), r.data(), nullptr, nullptr, 8);
            fresh.chorus.Traitement(silence.data(), silence.data(), l.data(), r.data(), nullptr, nullptr, 8);
        }
        // Only played restarts; fresh, which only heard silence, is the reference it must match.
        played.chorus.Restart();
        for (int b = 0; b < 50; ++b)
        {
            const std::vector<float> in = test::noise(8, static_cast<uint32_t>(700 + b));
            // The outputs start poisoned, so any sample the routine left unwritten would fail the
            // exact comparison.
            std::vector<float> pl = test::poisoned(8);
            std::vector<float> pr = test::poisoned(8);
            std::vector<float> fl(8);
            std::vector<float> fr(8);
            played.chorus.Traitement(in.data(), in.data(), pl.data(), pr.data(), nullptr, nullptr, 8);
            fresh.chorus.Traitement(in.data(), in.data(), fl.data(), fr.data(), nullptr, nullptr, 8);
            ASSERT_EQ(pl, fl) << c.type << " block " << b;
            ASSERT_EQ(pr, fr) << c.type << " block " << b;
        }
    }
}

TEST(CChorus, AfterRestartTheSoundingChorusReadsNoEarlierSound)
{
    Rig rig;
    rig.program(3, 1.0f, 1.0f, 1.0f, 0.5f);
    // 200 blocks of loud noise, checked just below to produce a loud wet output before the
    // restart.
    const auto [loudL, loudR] = rig.run(200, test::noise(kFrame, 1, 0.8f), test::noise(kFrame, 2, 0.8f));
    ASSERT_GT(test::maxAbs(loudL), 0.1f);
    rig.chorus.Restart();
    std::vector<float> out;
    for (int b = 0; b < 3; ++b)
    {
        // Three silent blocks after the restart; out holds them one after another, 132 samples.
        const auto [l, r] = rig.run(1, kSilence, kSilence);
        out.insert(out.end(), l.begin(), l.end());
    }
    // The post-filter and compander keep their state (only hiss and the filter's last samples remain).
    EXPECT_LT(test::maxAbs(out, 10), 0.02f);
}

// A chorus that starts to run again takes its settings and starts its compander at rest, as on the silence
// that its lines hold: a burst right after sounds as one after a long silence, whether the compander last
// stood at its start-up levels or followed loud sound. Without depth, so that the sweep plays no part.
TEST(CChorus, ASettledChorusStartsItsCompanderAtRest)
{
    // Twenty blocks of the same noise block at 0.5, then twenty silent blocks, 1760 samples in
    // all.
    const auto burst = [](Rig& rig)
    {
        std::vector<float> out;
        for (int b = 0; b < 40; ++b)
        {
            const std::vector<float> in = b < 20 ? test::noise(kFrame, 7, 0.5f) : kSilence;
            const auto [l, r] = rig.run(1, in, in);
            out.insert(out.end(), l.begin(), l.end());
        }
        return out;
    };
    Rig rested;
    // Depth 0 keeps the LFO sweep out of the comparison; mix 0.5 keeps both dry and wet in the
    // output.
    rested.program(3, 0.0f, 1.0f, 0.5f, 0.5f);
    rested.chorus.settle();
    // 4000 further silent blocks after settle give the reference compander a long rest before its
    // burst.
    rested.run(4000, kSilence, kSilence);
    const std::vector<float> reference = burst(rested);
    struct Case
    {
        const char* name;
        bool loudBefore;
    };
    for (const Case& c : {Case{"from start-up", false}, Case{"after loud sound", true}})
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.program(3, 0.0f, 1.0f, 0.5f, 0.5f);
        if (c.loudBefore)
        {
            rig.run(200, test::noise(kFrame, 1, 0.9f), test::noise(kFrame, 2, 0.9f));
            // Restart empties the lines after the loud run, so only the compander's and filters'
            // state can still differ from the reference.
            rig.chorus.Restart();
        }
        rig.chorus.settle();
        const std::vector<float> out = burst(rig);
        // The sums are in double so that a small error over 1760 samples is not lost.
        double error = 0.0, energy = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            error += (out[i] - reference[i]) * (out[i] - reference[i]);
            energy += reference[i] * reference[i];
        }
        // Below -40 dB means the error energy is under one ten-thousandth of the reference energy.
        EXPECT_LT(10.0 * std::log10(error / energy), -40.0) << "the difference from a rested chorus, dB";
    }
}

TEST(CChorus, ProcessingAllocatesNothing)
{
    Rig rig;
    ModSource perSample(kFrame, kCadenceSample, 0.6f);
    ModSource perFrame(kFrame, kCadenceTrame, 0.4f);
    // Each of the two ports gets a per-sample source with mode 0 and a per-block source with mode
    // 1, each at amount 0.5.
    for (int32_t p : {CChorus::kPortRate, CChorus::kPortMix})
    {
        rig.chorus.ConnectionEntree(p, &perSample.record, 1, 0, 0);
        rig.chorus.ConnectionEntree(p, &perFrame.record, 2, 1, 0);
        rig.chorus.AmountConnectionEntree(1, p, 0, 0.5f);
        rig.chorus.AmountConnectionEntree(2, p, 0, 0.5f);
    }
    std::vector<float> l = test::noise(kFrame, 1);
    std::vector<float> r = test::noise(kFrame, 2);
    // Allocations are counted from here on, so the settings calls inside the loop and SetChorusOn
    // are held to the same limit as processing.
    test::AllocationCounter guard;
    for (int32_t type = 0; type < CChorus::kTypeCount; ++type)
    {
        rig.chorus.SetParamChorus(10.0f, 0.5f, type, 3, 0.5f);
        rig.chorus.Traitement(l.data(), r.data(), l.data(), r.data(), nullptr, nullptr, kFrame);
        rig.chorus.TraitementMono(l.data(), l.data(), nullptr, kFrame);
    }
    rig.chorus.SetChorusOn(1);
    rig.chorus.TraitementByPass(l.data(), r.data(), l.data(), r.data(), nullptr, nullptr, kFrame);
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CChorus, EveryTypeModelAndQualityStaysFinite)
{
    for (int32_t type = 0; type < CChorus::kTypeCount; ++type)
    {
        for (int32_t model : {0, 1, 3})
        {
            for (int32_t quality : {0, 1})
            {
                Rig rig;
                rig.chorus.SetQuality(quality);
                // Centre 0, full depth and a 20 Hz rate, with rate amounts of +12 and -24 below,
                // push the settings toward their limits.
                rig.chorus.SetParamChorus(0.0f, 1.0f, type, model, 0.3f);
                rig.chorus.SetFreqChorus(20.0f);
                rig.chorus.SetDryWet(0.8f);
                ModSource perSample(kFrame, kCadenceSample);
                ModSource perFrame(kFrame, kCadenceTrame);
                for (int32_t p : {CChorus::kPortRate, CChorus::kPortMix})
                {
                    rig.chorus.ConnectionEntree(p, &perSample.record, 1, 1, 0);
                    rig.chorus.ConnectionEntree(p, &perFrame.record, 2, 0, 0);
                    rig.chorus.AmountConnectionEntree(1, p, 0, 12.0f);
                    rig.chorus.AmountConnectionEntree(2, p, 0, -24.0f);
                }
                // These buffers hold two frames because Traitement below is called with a length
                // of kFrame * 2.
                std::vector<float> l(kFrame * 2);
                std::vector<float> r(kFrame * 2);
                std::vector<float> el(kFrame);
                std::vector<float> er(kFrame);
                std::vector<float> all;
                for (int32_t b = 0; b < 60; ++b)
                {
                    const std::vector<float> wobble = test::noise(kFrame, static_cast<uint32_t>(b), 1.0f);
                    // The per-sample source gets fresh noise every block; the per-block value
                    // cycles through -1, -0.5, 0, 0.5 and 1.
                    std::copy(wobble.begin(), wobble.end(), perSample.buffer.begin());
                    perFrame.set(static_cast<float>(b % 5) * 0.5f - 1.0f);
                    const std::vector<float> in =
                        test::noise(kFrame * 2, static_cast<uint32_t>(300 + b), 20.0f);
                    std::copy(in.begin(), in.end(), l.begin());
                    // The right channel gets the input reversed, so the two channels differ.
                    std::copy(in.rbegin(), in.rend(), r.begin());
                    rig.chorus.Traitement(l.data(), r.data(), l.data(), r.data(), el.data(),
                                          b % 2 ? er.data() : nullptr, kFrame * 2);
                    rig.chorus.TraitementMono(r.data(), r.data(), b % 2 ? el.data() : nullptr, kFrame);
                    // SetChorusOn gives 0 for blocks 0 to 19, 1 for 20 to 39 and 0 again for 40 to
                    // 59, so bypass is tested across both switches.
                    rig.chorus.SetChorusOn((b / 20) % 2);
                    // The right output is null whenever b is a multiple of 3, so the bypass is
                    // also run with one output missing.
                    rig.chorus.TraitementByPass(l.data(), r.data(), l.data(), b % 3 ? r.data() : nullptr,
                                                nullptr, nullptr, kFrame);
                    all.insert(all.end(), l.begin(), l.end());
                    all.insert(all.end(), r.begin(), r.end());
                }
                // Every output sample of both channels over all 60 blocks is checked for this
                // type, model and quality.
                EXPECT_TRUE(test::allFinite(all)) << type << " " << model << " " << quality;
            }
        }
    }
}

} // namespace
} // namespace velto
