// CFiltreDynamique host: lifecycle and state, activity, patching and modulation ports, the refused sample
// rate, real-time safety and a smoke run over every response and setting.
#include "filters/filter_rig.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/signal_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velto::test
{
namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

double rms(const std::vector<float>& v)
{
    double s = 0.0;
    for (float x : v)
    {
        s += static_cast<double>(x) * static_cast<double>(x);
    }
    return std::sqrt(s / static_cast<double>(v.size()));
}

void poisonOutput(FilterRig& rig)
{
    std::fill(rig.output->signal, rig.output->signal + kFrameLength, kNaN);
}

TEST(CFiltreDynamique, StoppingClearsEverySignalStateAndEveryOutputSampleIsWritten)
{
    // Two filters with different pasts (loud resonant noise, silence) but the same number of frames: once
    // each has stopped, restarted and run again, their outputs agree bit for bit, whatever was left in the
    // output buffer. The combs' delay line is emptied by the restart.
    for (const int32_t type :
         {kTypeLP24, kTypeLP12, kTypeHP12, kTypeBP12, kTypeBP6, kTypeCombIIR, kTypeCombFIR})
    {
        FilterRig loud(type, 2000.0f, 3.9f, 0.7f);
        FilterRig quiet(type, 2000.0f, 3.9f, 0.7f);
        const std::vector<float> noise = whiteNoise(30, 0.8f);
        loud.run(noise);
        quiet.run(std::vector<float>(noise.size(), 0.0f));
        for (FilterRig* rig : {&loud, &quiet})
        {
            rig->filter.Actif(0);
            rig->filter.Traitement(); // the stopped filter clears itself once
            rig->filter.Restart();
            rig->filter.Actif(1);
            poisonOutput(*rig);
        }
        const std::vector<float> probe = whiteNoise(10, 0.3f, 99);
        const std::vector<float> a = loud.run(probe);
        const std::vector<float> b = quiet.run(probe);
        EXPECT_TRUE(allFinite(a)) << "type " << type;
        EXPECT_EQ(a, b) << "type " << type;
    }
}

TEST(CFiltreDynamique, InitAgainGivesAFreshFilterBitForBit)
{
    const std::vector<float> noise = whiteNoise(20, 0.5f);
    FilterRig fresh(kTypeLP24, 3000.0f, 3.5f);
    const std::vector<float> expected = fresh.run(noise);

    FilterRig used(kTypeBP12, 500.0f, 4.0f, 1.0f, 0);
    used.run(whiteNoise(20, 0.9f, 5));
    used.filter.Fin();
    used.filter.Init(44100.0f, kFrameLength, used.tables.GetPtrTable(kTableAtan),
                     used.tables.GetPtrTable(kTablePow96));
    used.filter.ConnectionEntree(kPortAudio, &used.source, kAudioId, 0, 0);
    used.filter.AmountConnectionEntree(kAudioId, kPortAudio, 0, 1.0f);
    used.filter.SetFiltre(3000.0f, 3.5f, 0.0f, kTypeLP24, 1.0f, 0.0f, 1);
    used.output = used.filter.GetStructureEchangeSortie();
    used.filter.Actif(1);
    poisonOutput(used);
    EXPECT_EQ(used.run(noise), expected);
}

TEST(CFiltreDynamique, RestartLeavesAResonatingLoopRinging)
{
    FilterRig rig(kTypeLP24, 1000.0f, 4.0f, 0.0f, 1, false);
    rig.runSilence(300);
    rig.filter.Restart();
    EXPECT_GT(rms(rig.runSilence(5)), 0.05);
}

TEST(CFiltreDynamique, RunsOnlyWhileHeldActiveAndForcedAndClearsOnceWhenStopped)
{
    CTablesStatiques tables;
    CFiltreDynamique f;
    f.Init(44100.0f, kFrameLength, tables.GetPtrTable(kTableAtan), tables.GetPtrTable(kTablePow96));
    EXPECT_EQ(f.OnOff(), 0);
    stEchangeAudio* out = f.GetStructureEchangeSortie();
    EXPECT_EQ(f.OnOff(), 1);
    f.LibereStructureEchangeSortie();
    f.LibereStructureEchangeSortie(); // more releases than hand-outs
    EXPECT_EQ(f.OnOff(), 0);
    f.GetStructureEchangeSortie();
    f.ForceOnOf(0);
    EXPECT_EQ(f.OnOff(), 0);
    f.ForceOnOf(1);
    EXPECT_EQ(f.OnOff(), 1);

    // Running at full resonance without input, then stopping: one clearing frame, then untouched.
    f.SetFiltre(1000.0f, 4.0f, 0.0f, kTypeLP24, 1.0f, 0.0f, 1);
    f.Actif(1);
    for (int i = 0; i < 200; ++i)
    {
        f.Traitement();
    }
    EXPECT_NE(out->signal[0], 0.0f);
    f.Actif(0);
    EXPECT_EQ(out->signal[0], 0.0f); // switching off zero-fills the output
    std::fill(out->signal, out->signal + kFrameLength, 0.5f);
    f.Traitement();
    EXPECT_EQ(out->signal[0], 0.0f); // the one clearing frame
    std::fill(out->signal, out->signal + kFrameLength, 0.5f);
    f.Traitement();
    EXPECT_EQ(out->signal[0], 0.5f); // then nothing more
}

TEST(CFiltreDynamique, TypesWithoutAResponseDcBlockTheSummedInputMix)
{
    // Two audio sources, one of them per frame (still read sample by sample), amounts 0.25 and 0.5.
    CTablesStatiques tables;
    CFiltreDynamique f;
    f.Init(44100.0f, kFrameLength, tables.GetPtrTable(kTableAtan), tables.GetPtrTable(kTablePow96));
    std::vector<float> a(kFrameLength, 1.0f);
    std::vector<float> b(kFrameLength, 2.0f);
    stEchangeAudio ra;
    stEchangeAudio rb;
    initEchange(ra, kTypeSortieSignal, kCadenceSample, kFormatBipolar, a.data());
    initEchange(rb, kTypeSortieSignal, kCadenceTrame, kFormatBipolar, b.data());
    b[1] = 4.0f;
    f.ConnectionEntree(kPortAudio, &ra, 1, 0, 0);
    f.ConnectionEntree(kPortAudio, &rb, 2, 1, 1); // bipolaire and additif are ignored here
    f.AmountConnectionEntree(1, kPortAudio, 0, 0.25f);
    f.AmountConnectionEntree(2, kPortAudio, 0, 0.5f);
    f.ConnectionEntree(5, &ra, 3, 0, 0); // no such port: ignored
    f.SetFiltre(1000.0f, 0.0f, 0.0f, 0, 1.0f, 0.0f, 1);
    stEchangeAudio* out = f.GetStructureEchangeSortie();
    f.Actif(1);
    f.Traitement();

    const float c = static_cast<float>(std::pow(10.0, -48.0 / 44100.0));
    float state = 0.0f;
    for (int n = 0; n < 3; ++n)
    {
        const float x = 0.25f * a[static_cast<size_t>(n)] + 0.5f * b[static_cast<size_t>(n)];
        state = c * state + (1.0f - c) * x;
        EXPECT_FLOAT_EQ(out->signal[n], x - state) << n;
    }
}

TEST(CFiltreDynamique, TraitementBufferFiltersAGivenBufferAsTheAudioPortWould)
{
    const std::vector<float> noise = whiteNoise(10, 0.5f);
    FilterRig ported(kTypeBP12, 1500.0f, 2.0f);
    const std::vector<float> expected = ported.run(noise);

    FilterRig direct(kTypeBP12, 1500.0f, 2.0f, 0.0f, 1, false);
    std::vector<float> got;
    for (size_t i = 0; i < noise.size(); i += kFrameLength)
    {
        // A count beyond the allocated frame is held to it.
        direct.filter.TraitementBuffer(&noise[i], 1.0f, i == 0 ? 1000 : 0);
        got.insert(got.end(), direct.output->signal, direct.output->signal + kFrameLength);
    }
    EXPECT_EQ(got, expected);
}

TEST(CFiltreDynamique, CutoffModulationIsInSemitonesPerSample)
{
    // +12 semitones on port 2 sounds as the doubled cutoff (1.059463094^12 is 2 within 5e-9).
    const std::vector<float> noise = whiteNoise(40, 0.3f);
    FilterRig doubled(kTypeLP12, 1600.0f, 0.0f);
    const std::vector<float> expected = doubled.run(noise);

    FilterRig rig(kTypeLP12, 800.0f, 0.0f);
    std::vector<float> mod(kFrameLength, 12.0f);
    stEchangeAudio modRecord;
    initEchange(modRecord, kTypeSortieSignal, kCadenceSample, kFormatBipolar, mod.data());
    rig.filter.ConnectionEntree(kPortFreq, &modRecord, 9, 0, 0);
    rig.filter.AmountConnectionEntree(9, kPortFreq, 0, 1.0f);
    const std::vector<float> got = rig.run(noise);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_NEAR(got[i], expected[i], 1e-4f) << i;
    }
}

TEST(CFiltreDynamique, ResonanceModulationReachesTheLoopTimesFour)
{
    // Resonance 0 plus a per-frame modulation of 1 on port 3 (4 x 1 once smoothed): the silent loop sings.
    FilterRig rig(kTypeLP24, 1000.0f, 0.0f, 0.0f, 1, false);
    std::vector<float> mod(kFrameLength, 1.0f);
    stEchangeAudio modRecord;
    initEchange(modRecord, kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, mod.data());
    rig.filter.ConnectionEntree(kPortRes, &modRecord, 4, 0, 0);
    rig.filter.AmountConnectionEntree(4, kPortRes, 0, 1.0f);
    EXPECT_GT(rms(rig.runSilence(300)), 0.05);

    rig.filter.DeconnectionEntree(kPortRes, 4); // back to resonance 0: the ringing dies away
    rig.runSilence(200);
    EXPECT_LT(rms(rig.runSilence(5)), 1e-6);
}

TEST(CFiltreDynamique, SampleRatesOfZeroOrBelowAreRefusedAndThePreviousRateKept)
{
    const std::vector<float> noise = whiteNoise(20, 0.5f);
    FilterRig reference(kTypeLP24, 2000.0f, 3.0f);
    const std::vector<float> expected = reference.run(noise);
    for (const float bad : {0.0f, -44100.0f, kNaN})
    {
        FilterRig rig(kTypeLP24, 2000.0f, 3.0f);
        rig.filter.ChgtFreq(bad);
        EXPECT_EQ(rig.run(noise), expected) << bad;

        FilterRig fromInit(kTypeLP24, 2000.0f, 3.0f, 0.0f, 1, true, bad); // Init keeps the default rate
        EXPECT_EQ(fromInit.run(noise), expected) << bad;
    }
}

TEST(CFiltreDynamique, TraitementAllocatesNothing)
{
    for (const int32_t type :
         {kTypeLP24, kTypeLP12, kTypeHP12, kTypeBP12, kTypeBP6, kTypeCombIIR, kTypeCombFIR})
    {
        FilterRig rig(type, 1500.0f, 3.0f, 0.5f);
        const std::vector<float> noise = whiteNoise(4, 0.5f);
        AllocationCounter guard;
        for (size_t i = 0; i < noise.size(); i += kFrameLength)
        {
            std::copy(noise.begin() + static_cast<std::ptrdiff_t>(i),
                      noise.begin() + static_cast<std::ptrdiff_t>(i + kFrameLength), rig.input.begin());
            rig.filter.Traitement();
            rig.filter.Filtre12Db();
        }
        EXPECT_EQ(guard.count(), 0u) << "type " << type;
    }
}

struct SmokeSetting
{
    int32_t quality;
    int32_t oversamplingCode;
    int32_t driveAvant;
};

// The instrument's setting first, then the block-rate form and the other oversampling codes.
constexpr SmokeSetting kSmokeSettings[] = {{0, 3, 1}, {0, 3, 0}, {1, 3, 1}, {0, 0, 1},
                                           {0, 1, 0}, {0, 2, 1}, {0, 4, 0}, {0, 7, 1}};

TEST(CFiltreDynamique, EveryResponseResonanceAndSettingStaysFinite)
{
    const CTablesStatiques keepTables; // built once for the whole loop
    const std::vector<float> loud = whiteNoise(4, 2.0f);
    for (const SmokeSetting& s : kSmokeSettings)
    {
        SCOPED_TRACE(velto::test::rowTrace(kSmokeSettings, s));
        for (int32_t type = 8; type <= 16; ++type)
        {
            for (const float res : {-1.0f, 0.0f, 0.5f, 2.0f, 3.99f, 4.0f, 6.0f})
            {
                for (const float cutoff : {5.0f, 8000.0f, 30000.0f})
                {
                    FilterRig rig(type, cutoff, res, 1.0f, s.driveAvant);
                    rig.filter.SetQuality(s.quality);
                    rig.filter.SetSurEch(s.oversamplingCode);
                    const std::vector<float> out = rig.run(loud);
                    ASSERT_TRUE(allFinite(out)) << type << " " << res << " " << cutoff << " quality "
                                                << s.quality << " code " << s.oversamplingCode;
                }
            }
        }
    }
}

} // namespace
} // namespace velto::test
