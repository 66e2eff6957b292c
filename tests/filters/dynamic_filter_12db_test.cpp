// CFiltreDynamique12db: state and lifecycle, cutoff and Q laws, the section designs, the low-pass design set
// and its generator, real-time safety and a smoke run over every mode.
#include "filters/dynamic_filter_12db.h"
#include "filters/filter_rig.h"

#include "lp_table_generator.h"
#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/instance_count.h"
#include "support/signal_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace velto::test
{
namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kModId = 9;

/// A 12 dB filter wired as a voice wires it: one audio source at amount 1, output held, active.
struct Rig12
{
    Rig12(int32_t mode, float cutoff, float q, float rate = 44100.0f, int32_t frame = kFrameLength)
        : frameLength(frame), input(static_cast<size_t>(frame), 0.0f), mod(static_cast<size_t>(frame), 0.0f)
    {
        filter.Init(rate, frame, tables.GetPtrTable(kTableAtan), tables.GetPtrTable(kTablePow96));
        initEchange(source, kTypeSortieSignal, kCadenceSample, kFormatBipolar, input.data());
        initEchange(modSource, kTypeSortieSignal, kCadenceSample, kFormatBipolar, mod.data());
        filter.ConnectionEntree(kPort12dbAudio, &source, kAudioId, 0, 0);
        filter.AmountConnectionEntree(kAudioId, kPort12dbAudio, 0, 1.0f);
        filter.SetFiltre(cutoff, q, 0.0f, mode);
        output = filter.GetStructureEchangeSortie();
        filter.Actif(1);
    }
    void connectMod(int32_t port, int32_t cadence, float value, float amount = 1.0f)
    {
        modSource.cadence = cadence;
        std::fill(mod.begin(), mod.end(), value);
        filter.ConnectionEntree(port, &modSource, kModId, 0, 0);
        filter.AmountConnectionEntree(kModId, port, 0, amount);
    }
    std::vector<float> run(const std::vector<float>& in)
    {
        return renderFrames(filter, in, input, *output, frameLength);
    }

    int32_t frameLength;
    CTablesStatiques tables;
    CFiltreDynamique12db filter;
    std::vector<float> input;
    std::vector<float> mod;
    stEchangeAudio source;
    stEchangeAudio modSource;
    stEchangeAudio* output = nullptr;
};

double responseDb(const Coefficients12dB& c, double hz, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    return 20.0 * std::log10(std::abs((c.b0 + z1 * (c.b1 + z1 * c.b2)) / (1.0 + z1 * (c.a1 + z1 * c.a2))));
}

TEST(CFiltreDynamique12db, StoppingAndRestartingGivesTheSameOutputWhateverThePast)
{
    for (const int32_t mode : {kMode12dbLowPass, kMode12dbHighPass, kMode12dbBandPass})
    {
        Rig12 loud(mode, 2000.0f, 12.0f);
        Rig12 quiet(mode, 2000.0f, 12.0f);
        const std::vector<float> noise = whiteNoise(30, 0.8f);
        loud.run(noise);
        quiet.run(std::vector<float>(noise.size(), 0.0f));
        for (Rig12* rig : {&loud, &quiet})
        {
            rig->filter.Actif(0);
            rig->filter.Traitement(); // the stopped filter clears itself once
            rig->filter.Restart();
            rig->filter.Actif(1);
            std::fill(rig->output->signal, rig->output->signal + kFrameLength, kNaN);
        }
        const std::vector<float> probe = whiteNoise(10, 0.3f, 99);
        const std::vector<float> a = loud.run(probe);
        EXPECT_TRUE(allFinite(a)) << "mode " << mode;
        EXPECT_EQ(a, quiet.run(probe)) << "mode " << mode;
    }
}

TEST(CFiltreDynamique12db, NoAudioConnectionGivesSilence)
{
    Rig12 rig(kMode12dbLowPass, 1000.0f, 2.0f);
    rig.filter.DeconnectionEntree(kPort12dbAudio, kAudioId);
    const std::vector<float> out = rig.run(whiteNoise(3, 0.5f));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

// Cutoff modulation reads single points of the semitone table and the design is bounded to 20 .. 20000 Hz.
struct CutoffCase
{
    float semitones;
    float expected;
};
constexpr CutoffCase kCutoffCases[] = {
    {0.0f, 1000.0f},
    {12.0f, static_cast<float>(1000.0 * 1.99999999)}, // replaced below by the table's own point
    {-200.0f, 20.0f},
    {100.0f, 20000.0f},
    {192.0f, 20000.0f},
};

TEST(CFiltreDynamique12db, CutoffModulationFollowsTheSemitoneTableWithinItsBounds)
{
    for (const CutoffCase& c : kCutoffCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCutoffCases, c));
        Rig12 rig(kMode12dbHighPass, 1000.0f, 0.707f);
        rig.connectMod(kPort12dbFreq, kCadenceSample, c.semitones);
        rig.run(std::vector<float>(kFrameLength, 0.0f));
        // A new activation designs at the first sample the last frame left, from the untuned cutoff.
        rig.filter.Actif(0);
        rig.filter.Actif(1);
        float expected = c.expected;
        if (c.semitones == 12.0f)
        {
            const stTable* t = rig.tables.GetPtrTable(kTablePow96);
            expected = static_cast<float>(1000.0 * t->points[8704]);
        }
        EXPECT_EQ(rig.filter.designFrequency(), expected) << c.semitones << " semitones";
    }
}

struct QCase
{
    float resonance;
    float modulation; // per-sample value on port 3, 0 for none
    float expected;
};
constexpr QCase kQCases[] = {
    {0.2f, 0.0f, 0.5f},  // below the floor from the program
    {3.0f, 0.0f, 3.0f},  // in range
    {3.0f, -1.0f, 0.5f}, // lowered by 40 and held at the floor
    {3.0f, 0.5f, 23.0f}, // raised by 40 per unit
    {30.0f, 1.0f, 40.0f},
};

TEST(CFiltreDynamique12db, QIsResonancePlusFortyTimesPort3WithinItsBounds)
{
    for (const QCase& c : kQCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kQCases, c));
        Rig12 rig(kMode12dbBandPass, 1000.0f, c.resonance);
        if (c.modulation != 0.0f)
        {
            rig.connectMod(kPort12dbRes, kCadenceSample, c.modulation);
        }
        rig.run(std::vector<float>(kFrameLength, 0.0f));
        EXPECT_FLOAT_EQ(rig.filter.designQ(), c.expected) << c.resonance << " " << c.modulation;
    }
}

TEST(CFiltreDynamique12db, APerFrameCutoffStepIsDesignedOncePerFrameFromIts2MsSmoothing)
{
    // A per-frame source stepping from 0 to 12 semitones: the frame's one design reads the smoother after
    // its first sample, k x 12 with k the 2 ms per-sample coefficient.
    Rig12 rig(kMode12dbHighPass, 1000.0f, 0.707f);
    rig.connectMod(kPort12dbFreq, kCadenceTrame, 12.0f);
    rig.run(std::vector<float>(kFrameLength, 0.0f));
    const auto k = static_cast<double>(static_cast<float>(1.0 - std::exp(-1.0 / (44.1 * 2.0))));
    const double drift = 1e-5; // the drift and the table's linear steps stay far inside this
    EXPECT_NEAR(rig.filter.designFrequency() / 1000.0, std::pow(1.059463094, k * 12.0), drift);
}

TEST(CFiltreDynamique12db, APerSampleSourceOnPort3AloneSetsTheQAtTheFirstSampleOnly)
{
    Rig12 rig(kMode12dbBandPass, 1000.0f, 2.0f);
    rig.connectMod(kPort12dbRes, kCadenceSample, 0.0f);
    for (int n = 0; n < kFrameLength; ++n)
    {
        rig.mod[static_cast<size_t>(n)] = 0.01f * static_cast<float>(n + 1); // a ramp 0.01 .. 0.44
    }
    rig.run(std::vector<float>(kFrameLength, 0.0f));
    EXPECT_FLOAT_EQ(rig.filter.designQ(), 2.0f + 40.0f * 0.01f);
}

TEST(CFiltreDynamique12db, APerSampleCutoffSourceCarriesPort3IntoEverySampleDesign)
{
    // Port 3 holds a per-sample ramp. Alone it sets the Q once per frame; with a per-sample source of 0
    // semitones on port 2 the section is redesigned at every sample and follows the ramp, so the output
    // changes.
    const std::vector<float> noise = whiteNoise(4, 0.3f);
    Rig12 once(kMode12dbBandPass, 1000.0f, 2.0f);
    Rig12 every(kMode12dbBandPass, 1000.0f, 2.0f);
    stEchangeAudio zero;
    std::vector<float> zeros(kFrameLength, 0.0f);
    initEchange(zero, kTypeSortieSignal, kCadenceSample, kFormatBipolar, zeros.data());
    every.filter.ConnectionEntree(kPort12dbFreq, &zero, kModId + 1, 0, 0);
    every.filter.AmountConnectionEntree(kModId + 1, kPort12dbFreq, 0, 1.0f);
    for (Rig12* rig : {&once, &every})
    {
        rig->connectMod(kPort12dbRes, kCadenceSample, 0.0f);
        for (int n = 0; n < kFrameLength; ++n)
        {
            rig->mod[static_cast<size_t>(n)] = 0.02f * static_cast<float>(n);
        }
    }
    const std::vector<float> a = once.run(noise);
    const std::vector<float> b = every.run(noise);
    EXPECT_EQ(a[0], b[0]) << "the first sample uses the same design";
    EXPECT_NE(a, b);
}

TEST(CFiltreDynamique12db, TraitementBufferFiltersAGivenBufferAsPort1Would)
{
    const std::vector<float> noise = whiteNoise(6, 0.4f);
    Rig12 viaPort(kMode12dbLowPass, 1500.0f, 3.0f);
    Rig12 viaBuffer(kMode12dbLowPass, 1500.0f, 3.0f);
    const std::vector<float> expected = viaPort.run(noise);
    EXPECT_EQ(renderThroughBuffer(viaBuffer.filter, noise, *viaBuffer.output), expected);
}

float loudest(const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max(m, std::fabs(v));
    return m;
}

// A rate change while an offset comes in: the input's DC blocker holds the offset's mean taken at the old
// rate. The oscillators' lines carry an offset that follows their frequency over the rate, so it belongs to
// the old rate: after the change silence comes out silent, with no old mean let out as a click. The
// chip-modelled filter's section path (12 dB low-pass) and its oversampled loop (24 dB), and the 12 dB
// multimode filter.
TEST(CFiltreDynamique12db, ARateChangeLetsOutNoOffsetOfTheOldRate)
{
    const std::vector<float> offset(200 * kFrameLength, 0.3f);
    const std::vector<float> silence(20 * kFrameLength, 0.0f);
    for (int32_t type : {kTypeLP12, kTypeLP24})
    {
        SCOPED_TRACE(type);
        FilterRig chip(type, 2000.0f, 0.2f, 0.0f, 1, true, 8000.0f);
        chip.run(offset);
        chip.filter.ChgtFreq(44100.0f);
        EXPECT_LT(loudest(chip.run(silence)), 0.01f);
    }
    Rig12 multimode(kMode12dbLowPass, 2000.0f, 0.7f, 8000.0f);
    multimode.run(offset);
    multimode.filter.ChgtFreq(44100.0f);
    EXPECT_LT(loudest(multimode.run(silence)), 0.01f);
}

TEST(CFiltreDynamique12db, InstancesAreCounted)
{
    expectInstancesCounted<CFiltreDynamique12db>();
}

TEST(CFiltreDynamique12db, ActivationStartsAtTheUntunedCutoffAndGlidesToTheTunedOneOver30Ms)
{
    Rig12 rig(kMode12dbHighPass, 1000.0f, 0.707f);
    rig.filter.Actif(0);
    rig.filter.SetTune(2.0f);
    rig.filter.Actif(1);
    EXPECT_EQ(rig.filter.designFrequency(), 1000.0f);
    rig.run(std::vector<float>(kFrameLength, 0.0f));
    const double k = 1.0 - std::exp(-44.0 / (44.1 * 30.0));
    EXPECT_NEAR(rig.filter.designFrequency(), 1000.0 + k * 1000.0, 0.01); // drift moves it by far less
    rig.run(std::vector<float>(400 * kFrameLength, 0.0f));
    EXPECT_NEAR(rig.filter.designFrequency(), 2000.0, 2.0); // the drift moves it by up to about 0.1 %
}

TEST(SectionDesigner, HighPassAndBandPassHaveTheirCornersWhereAsked)
{
    SectionDesigner d;
    d.setRate(44100.0f);
    for (const float hz : {1000.0f, 20000.0f})
    {
        Coefficients12dB hp;
        d.CalculCoefficientIIR(hz, 0.707f, 0.707f, 0.0f, kDesignHighPass, &hp);
        EXPECT_NEAR(responseDb(hp, hz, 44100.0), 20.0 * std::log10(0.707), 1e-3)
            << hz; // gain Q at the corner
        EXPECT_LT(responseDb(hp, hz / 8.0, 44100.0), -35.0) << hz;
        for (const float q : {0.5f, 4.0f, 40.0f})
        {
            Coefficients12dB bp;
            d.CalculCoefficientIIR(hz, q, q, 0.0f, kDesignBandPassLast, &bp);
            EXPECT_NEAR(responseDb(bp, hz, 44100.0), 0.0, 1e-8) << hz << " Q " << q;
            EXPECT_DOUBLE_EQ(bp.b0 + bp.b1 + bp.b2, 0.0) << "no gain at 0 Hz";
        }
    }
}

TEST(SectionDesigner, ShelfWithoutNumeratorQUsesTheDenominatorQ)
{
    SectionDesigner d;
    d.setRate(44100.0f);
    Coefficients12dB a;
    Coefficients12dB b;
    d.CalculCoefficientIIR(3000.0f, 0.8f, 0.0f, -20.0f, kDesignHighShelf, &a);
    d.CalculCoefficientIIR(3000.0f, 0.8f, 0.8f, -20.0f, kDesignHighShelf, &b);
    EXPECT_EQ(a.b1, b.b1);
    EXPECT_NEAR(responseDb(a, 20.0, 44100.0), 0.0, 0.01);
    Coefficients12dB identity;
    d.CalculCoefficientIIR(3000.0f, 0.8f, 0.8f, 0.0f, kDesignHighShelf, &identity);
    EXPECT_EQ(identity.b0, 1.0);
    EXPECT_EQ(identity.a1, 0.0);
}

TEST(SectionDesigner, BelowTheGridAt96kHzTheLowPassIsThePlainOne)
{
    SectionDesigner d;
    d.setRate(96000.0f);
    const ParamSection p = d.InitParamTableLp(43.0f, 2.0f, 0.0f);
    EXPECT_EQ(p.Type, kDesignLowPass);
    EXPECT_EQ(p.Freq, 43.0f);
    EXPECT_EQ(p.Res1, 2.0f);
    EXPECT_EQ(d.InitParamTableLp(44.0f, 2.0f, 0.0f).Type, kDesignHighShelf);
}

TEST(LowPassDesignSet, HoldsTheReferenceRowsAndMarkers)
{
    constexpr float kFreq20k[] = {2000, 8000, 8000, 13000, 13000, 13000, 15000, 18500, 0, 0, 0, 0, 0, 0, 0};
    constexpr float kGain20k[] = {-41, -27, -21, -11, -7, -4, -1, 4, 9, 11, 12, 12, 12, 13, 14};
    constexpr float kRes1At3k[] = {0.15f, 0.21f, 0.25f, 0.31f, 0.49f, 0.69f, 1.0f, 1.95f,
                                   3.9f,  6.0f,  9.0f,  12.0f, 19.0f, 30.0f, 38.0f};
    for (int j = 0; j < kLpResPoints; ++j)
    {
        EXPECT_EQ(sTableFreqIIR_Lp[23 * kLpResPoints + j], kFreq20k[j]) << j;
        EXPECT_EQ(sTableGainIIR_Lp[23 * kLpResPoints + j], kGain20k[j]) << j;
        EXPECT_EQ(sTableRes1IIR_Lp[6 * kLpResPoints + j], kRes1At3k[j]) << j;
        EXPECT_EQ(sTableGainIIR_Lp[0 * kLpResPoints + j], -102.0f);
        EXPECT_EQ(sTableGainIIR_Lp[1 * kLpResPoints + j], -90.0f);
        EXPECT_EQ(sTableGainIIR_Lp[2 * kLpResPoints + j], -78.0f);
        if (j >= 1)
        {
            EXPECT_EQ(sTableRes1IIR_Lp[j], 0.0f);
            EXPECT_EQ(sTableRes1IIR_Lp[kLpResPoints + j], 0.0f);
        }
    }
    EXPECT_EQ(sTableFreqIIR_Lp[0], 2.0f);
    for (int e = 0; e < kLpEntries; ++e)
    {
        EXPECT_EQ(sTableTypeIIR_Lp[e], kDesignHighShelf);
        EXPECT_GE(sTableRes2IIR_Lp[e], 0.18f);
        EXPECT_LE(sTableRes2IIR_Lp[e], 0.46f);
        const int row = e / kLpResPoints;
        const int col = e % kLpResPoints;
        EXPECT_EQ(sTableFreqIIR_Lp[e] == 0.0f, col >= lpgen::freqMarkerFrom(row)) << row << " " << col;
        EXPECT_LT(sTableFreqIIR_Lp[e], sTableFreqLp[row] + 0.5f) << "corner below the nominal cutoff";
    }
    // Over the Q columns 0.5 .. 40 that the filter reaches, the floor stays inside -102 .. +14 dB.
    const auto [lo, hi] = std::minmax_element(std::begin(sTableGainIIR_Lp), std::end(sTableGainIIR_Lp));
    EXPECT_GE(*lo, -102.0f);
    EXPECT_LE(*hi, 14.0f);
}

TEST(LowPassDesignSet, CheckedInRowsAreTheGeneratorsOutputBitForBit)
{
    lpgen::LpSet set;
    for (const int32_t row : {4, 13})
    {
        lpgen::generateRow(row, &set);
        for (int j = 0; j < kLpResPoints; ++j)
        {
            const int e = row * kLpResPoints + j;
            EXPECT_EQ(set.freq[static_cast<size_t>(e)], sTableFreqIIR_Lp[e]) << row << " " << j;
            EXPECT_EQ(set.gain[static_cast<size_t>(e)], sTableGainIIR_Lp[e]) << row << " " << j;
            EXPECT_EQ(set.res1[static_cast<size_t>(e)], sTableRes1IIR_Lp[e]) << row << " " << j;
            EXPECT_EQ(set.res2[static_cast<size_t>(e)], sTableRes2IIR_Lp[e]) << row << " " << j;
        }
    }
}

TEST(LowPassDesignSet, ModeFourSoundsAsAResonant12dBLowPassBetweenGridPoints)
{
    // The interpolated design against the analogue low-pass at the same cutoff and Q, a quarter of the cutoff
    // below, at the cutoff (the resonance peak) and an octave above, over cutoffs that fall between the grid
    // rows up to 15 kHz. Within 2 dB: linear interpolation between a row whose corner is the marker and one
    // that holds a fitted corner moves the corner by a few percent between those rows.
    SectionDesigner d;
    d.setRate(44100.0f);
    for (double cutoff = 25.0; cutoff < 15000.0; cutoff *= 1.13)
    {
        for (const double q : {0.5, 0.707, 1.3, 3.0, 7.5, 15.0, 35.0})
        {
            const ParamSection p =
                d.InitParamTableLp(static_cast<float>(cutoff), static_cast<float>(q), 0.0f);
            Coefficients12dB s;
            d.CalculCoefficientIIR(p.Freq, p.Res1, p.Res2, p.Gain, p.Type, &s);
            for (const double ratio : {0.25, 1.0, 2.0})
            {
                const double hz = std::min(cutoff * ratio, 20000.0);
                EXPECT_NEAR(responseDb(s, hz, 44100.0), lpgen::analogueLowPassDb(hz, cutoff, q), 2.0)
                    << cutoff << " Hz Q " << q << " at " << hz;
            }
        }
    }
}

TEST(CFiltreDynamique12db, LowPassModeFiltersNoiseAt12dBPerOctave)
{
    Rig12 rig(kMode12dbLowPass, 1000.0f, 0.707f);
    const std::vector<float> noise = whiteNoise(1200, 0.01f); // small: the arctangent stays linear
    const std::vector<float> out = rig.run(noise);
    const auto h = transfer(noise, out, 4096);
    EXPECT_NEAR(gainDb(h, 250.0, 44100.0, 4096), 0.0, 0.5);
    EXPECT_NEAR(gainDb(h, 1000.0, 44100.0, 4096), -3.0, 0.7);
    EXPECT_NEAR(gainDb(h, 4000.0, 44100.0, 4096), -24.1, 1.5);
}

TEST(CFiltreDynamique12db, TraitementAllocatesNothingEvenWithPerSampleDesigns)
{
    Rig12 rig(kMode12dbLowPass, 1000.0f, 4.0f);
    rig.connectMod(kPort12dbFreq, kCadenceSample, 3.0f);
    rig.connectMod(kPort12dbRes, kCadenceSample, 0.1f);
    AllocationCounter guard;
    for (int f = 0; f < 10; ++f)
    {
        rig.filter.Traitement();
    }
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CFiltreDynamique12db, EveryModeStaysFiniteAndBoundedUnderModulation)
{
    const std::vector<float> noise = whiteNoise(40, 1.0f);
    for (const int32_t mode : {kMode12dbLowPass, kMode12dbHighPass, kMode12dbBandPass, 7})
    {
        for (const float cutoff : {5.0f, 20.0f, 440.0f, 9000.0f, 19999.0f, 30000.0f})
        {
            for (const float q : {0.1f, 0.707f, 12.0f, 40.0f})
            {
                for (const int32_t cadence : {kCadenceSample, kCadenceTrame})
                {
                    for (const float rate : {22050.0f, 44100.0f, 96000.0f})
                    {
                        Rig12 rig(mode, cutoff, q, rate);
                        rig.connectMod(kPort12dbFreq, cadence, 50.0f);
                        const std::vector<float> out = rig.run(noise);
                        ASSERT_TRUE(allFinite(out)) << mode << " " << cutoff << " " << q << " " << rate;
                        const auto peak =
                            std::max_element(out.begin(), out.end(),
                                             [](float a, float b) { return std::fabs(a) < std::fabs(b); });
                        EXPECT_LE(std::fabs(*peak), 1.5708f);
                    }
                }
            }
        }
    }
}

TEST(CFiltreDynamique12db, BelowFortyFourKilohertzTheCutoffCeilingFollowsTheRate)
{
    // At 22.05 kHz a 20 kHz cutoff would lie beyond half the rate and the section would blow up.
    for (const int32_t mode : {kMode12dbLowPass, kMode12dbHighPass, kMode12dbBandPass})
    {
        Rig12 rig(mode, 30000.0f, 8.0f, 22050.0f);
        const std::vector<float> out = rig.run(whiteNoise(50, 0.5f));
        EXPECT_TRUE(allFinite(out)) << mode;
        EXPECT_FLOAT_EQ(rig.filter.designFrequency(), 10000.0f) << mode;
        Rig12 full(mode, 30000.0f, 8.0f, 48000.0f);
        full.run(std::vector<float>(kFrameLength, 0.0f));
        EXPECT_EQ(full.filter.designFrequency(), 20000.0f) << mode;
    }
}

TEST(CFiltreDynamique12db, ShortFrameAtALowRateRunsAndARefusedRateKeepsThePreviousOne)
{
    Rig12 rig(kMode12dbBandPass, 100.0f, 2.0f, 1000.0f, 4);
    const std::vector<float> impulse = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<float> out = rig.run(impulse);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_TRUE(allFinite(out));
    // DC blocker c = 10^(-48/1000), first sample x - (1 - c) x; the section glides from its design, so the
    // band-pass answers at once with b0 of the design.
    EXPECT_NE(out[0], 0.0f);
    rig.filter.ChgtFreq(0.0f);
    rig.filter.ChgtFreq(kNaN);
    Rig12 fresh(kMode12dbBandPass, 100.0f, 2.0f, 1000.0f, 4);
    fresh.run(impulse);
    EXPECT_EQ(rig.run(impulse), fresh.run(impulse));
}

} // namespace
} // namespace velto::test
