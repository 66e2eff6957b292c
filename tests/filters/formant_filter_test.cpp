// CFiltreFormant: vowel and articulation laws, formant glides, modulation ports, the pre-filter and level,
// state and lifecycle, real-time safety and a smoke run.
#include "filters/formant_filter.h"
#include "filters/filter_rig.h"

#include "support/case_names.h"
#include "support/allocation_counter.h"
#include "support/instance_count.h"
#include "support/signal_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kModId = 11;

/// A formant filter wired as a voice wires it: one audio source at amount 1, output held, active.
struct FormantRig
{
    explicit FormantRig(float voyelle = 0.0f, float articulation = 1.0f, float rate = 44100.0f,
                        int32_t frame = kFrameLength)
        : frameLength(frame), input(static_cast<size_t>(frame), 0.0f), mod(static_cast<size_t>(frame), 0.0f)
    {
        filter.Init(rate, frame);
        initEchange(source, kTypeSortieSignal, kCadenceSample, kFormatBipolar, input.data());
        initEchange(modSource, kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, mod.data());
        filter.ConnectionEntree(kPortFormantAudio, &source, kAudioId, 0, 0);
        filter.AmountConnectionEntree(kAudioId, kPortFormantAudio, 0, 1.0f);
        filter.SetFormant(voyelle, articulation);
        output = filter.GetStructureEchangeSortie();
        filter.Actif(1);
    }
    std::vector<float> run(const std::vector<float>& in)
    {
        return renderFrames(filter, in, input, *output, frameLength);
    }

    int32_t frameLength;
    CFiltreFormant filter;
    std::vector<float> input;
    std::vector<float> mod;
    stEchangeAudio source;
    stEchangeAudio modSource;
    stEchangeAudio* output = nullptr;
};

/// The largest difference between two renders of the same length.
float maxDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float d = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

struct VowelCase
{
    float position;
    double f1; // first formant of the vowel picked
};
constexpr VowelCase kVowelCases[] = {
    {0.19f, 980.0}, {0.2f, 410.0}, {0.39f, 410.0}, {0.4f, 2430.0}, {0.6f, 400.0},
    {0.8f, 150.0},  {1.0f, 150.0}, {1.5f, 150.0},  {-0.3f, 980.0}, {kNaN, 980.0},
};

TEST(CFiltreFormant, VowelPositionPicksOneOfFiveVowelsWithoutBlend)
{
    CFiltreFormant f;
    f.Init(44100.0f, kFrameLength);
    for (const VowelCase& c : kVowelCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kVowelCases, c));
        f.SetFormant(c.position, 1.0f);
        EXPECT_EQ(f.freqTarget(0), c.f1) << c.position;
    }
}

struct ArticulationCase
{
    float vowel;
    float articulation;
    double gain2; // second formant's gain (dB)
    double q3;    // third formant's Q
    double levelDb;
};
constexpr ArticulationCase kArticulationCases[] = {
    {0.0f, 0.0f, 0.0, 40.0, 0.0},      // identity sections, level 0 dB
    {0.0f, 1.0f, -48.0, 80.0, -50.0},  // four times the gains, twice the Q
    {0.9f, 1.0f, -48.0, 40.0, -55.0},  // vowel 4 has its own level table
    {0.3f, 0.55f, -13.2, 31.0, -20.5}, // halfway between -17 and -24 dB
    {0.3f, 7.0f, -24.0, 40.0, -50.0},  // limited to 1
    {0.3f, -1.0f, 0.0, 20.0, 0.0},     // limited to 0
};

TEST(CFiltreFormant, ArticulationScalesGainsAndQAndSetsTheLevel)
{
    CFiltreFormant f;
    f.Init(44100.0f, kFrameLength);
    for (const ArticulationCase& c : kArticulationCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kArticulationCases, c));
        f.SetFormant(c.vowel, c.articulation);
        EXPECT_NEAR(f.gainTarget(1), c.gain2, 1e-5) << c.vowel << " " << c.articulation;
        EXPECT_NEAR(f.resTarget(2), c.q3, 1e-5) << c.vowel << " " << c.articulation;
        EXPECT_NEAR(20.0 * std::log10(f.levelTarget()), c.levelDb, 1e-4) << c.vowel << " " << c.articulation;
    }
}

TEST(CFiltreFormant, VariationScalesTheFrequenciesFromTheNextVowelComputation)
{
    CFiltreFormant f;
    f.Init(44100.0f, kFrameLength);
    f.SetFormant(0.5f, 1.0f);
    f.SetVariation(1.02f);
    EXPECT_EQ(f.freqTarget(3), 5000.0);
    f.SetFormant(0.5f, 1.0f);
    EXPECT_NEAR(f.freqTarget(3), 5100.0, 1e-3);
    EXPECT_NEAR(f.freqTarget(0), 2430.0 * 1.02, 1e-3);
}

TEST(CFiltreFormant, AVowelChangeGlidesFrameByFrameUntilWithinATenthOfItsTarget)
{
    FormantRig rig(0.0f, 0.5f);
    rig.filter.SetFormant(0.9f, 0.5f); // F1 980 -> 150 Hz
    const auto k = static_cast<double>(static_cast<float>(1.0 - std::exp(-44.0 / (44.1f * 50.0))));
    rig.run(std::vector<float>(kFrameLength, 0.0f));
    EXPECT_NEAR(rig.filter.freqNow(0), 980.0 + k * (150.0 - 980.0), 1e-5);
    int frames = 1;
    while (rig.filter.gliding() && frames < 10000)
    {
        rig.run(std::vector<float>(kFrameLength, 0.0f));
        ++frames;
    }
    EXPECT_LT(frames, 10000);
    const double settled = rig.filter.freqNow(0);
    EXPECT_NEAR(settled, 150.0, 0.1);
    rig.run(std::vector<float>(5 * kFrameLength, 0.0f));
    EXPECT_EQ(rig.filter.freqNow(0), settled) << "the values stop moving once settled";
}

// Frames run ahead without sound move the glides after a moving vowel as frames of silence do, a frame a
// call or several (the modulation of each then read from its own sample): the formant values as they do, and
// the section coefficients, followed in terms of the values they glide after, close to them. What the filter
// plays next sounds far closer to what the silent frames leave than a filter started on the vowel where they
// end, or one whose coefficients stand where the values are.
TEST(CFiltreFormant, GlidingAheadMovesTheGlidesAsSilentFramesDo)
{
    constexpr int kFrames = 136;             // up through the five vowels and back down to the first
    constexpr double kFreqTolerance = 1e-9;  // relative: the values' glide in one step for a run of frames
    constexpr float kSoundTolerance = 0.02f; // starting on the vowel: 0.22; coefficients on the values: 0.09
    for (const int frames : {1, 8})
    {
        SCOPED_TRACE(std::to_string(frames) + " frames a call");
        FormantRig played(0.0f, 0.6f);
        FormantRig ahead(0.0f, 0.6f);
        FormantRig started(0.0f, 0.6f);
        for (FormantRig* rig : {&played, &ahead, &started})
        {
            rig->filter.ConnectionEntree(kPortFormantVoyelle, &rig->modSource, kModId, 0, 0);
            rig->filter.AmountConnectionEntree(kModId, kPortFormantVoyelle, 0, 1.0f);
        }
        // A vowel every 10 frames.
        const auto vowelAt = [](int f) { return 1.0f - std::fabs(static_cast<float>(f) / 50.0f - 1.0f); };
        ahead.filter.beginAhead();
        for (int f = 1; f <= kFrames; ++f)
        {
            for (FormantRig* rig : {&played, &started})
                std::fill(rig->mod.begin(), rig->mod.end(), vowelAt(f));
            played.run(std::vector<float>(kFrameLength, 0.0f));
            ahead.mod[static_cast<size_t>((f - 1) % frames)] = vowelAt(f);
            if (f % frames == 0)
                ahead.filter.glideAhead(frames);
        }
        ahead.filter.endAhead();
        started.filter.Actif(0);
        started.filter.Actif(1);
        for (int32_t k = 0; k < kFormantCount; ++k)
        {
            EXPECT_NEAR(ahead.filter.freqNow(k), played.filter.freqNow(k),
                        kFreqTolerance * played.filter.freqNow(k))
                << "formant " << k;
            EXPECT_NE(started.filter.freqNow(k), played.filter.freqNow(k)) << "formant " << k;
        }
        const std::vector<float> noise = whiteNoise(20, 0.5f);
        const std::vector<float> heard = played.run(noise);
        EXPECT_LT(maxDifference(ahead.run(noise), heard), kSoundTolerance);
        EXPECT_GT(maxDifference(started.run(noise), heard), 5.0f * kSoundTolerance);
    }
}

TEST(CFiltreFormant, PortTwoSweepsThroughTheFiveVowels)
{
    FormantRig rig(0.0f, 1.0f);
    rig.filter.ConnectionEntree(kPortFormantVoyelle, &rig.modSource, kModId, 0, 0);
    rig.filter.AmountConnectionEntree(kModId, kPortFormantVoyelle, 0, 1.0f);
    constexpr double kF1[] = {980.0, 410.0, 2430.0, 400.0, 150.0};
    for (int v = 0; v < 5; ++v)
    {
        std::fill(rig.mod.begin(), rig.mod.end(), 0.1f + 0.2f * static_cast<float>(v));
        rig.run(std::vector<float>(kFrameLength, 0.0f));
        EXPECT_EQ(rig.filter.freqTarget(0), kF1[v]) << v;
    }
    // Disconnected, the port's sum is 0 from the next frame on.
    rig.filter.DeconnectionEntree(kPortFormantVoyelle, kModId);
    rig.run(std::vector<float>(kFrameLength, 0.0f));
    rig.filter.SetFormant(0.0f, 1.0f);
    EXPECT_EQ(rig.filter.freqTarget(0), 980.0);
}

TEST(CFiltreFormant, WithZeroArticulationOnlyThePreFilterShapesTheSound)
{
    // Identity sections and level 1 leave the first-order low-pass with k = rate / (2 pi 400):
    // |H| = 1 / sqrt(1 + (k tan(pi f / rate))^2), -3 dB at about 800 Hz.
    FormantRig rig(0.5f, 0.0f);
    const std::vector<float> noise = whiteNoise(1200, 0.01f);
    const auto h = transfer(noise, rig.run(noise), 4096);
    const double k = 44100.0 / (2.0 * M_PI * 400.0);
    for (const double hz : {200.0, 800.0, 4000.0})
    {
        const double t = k * std::tan(M_PI * hz / 44100.0);
        EXPECT_NEAR(gainDb(h, hz, 44100.0, 4096), -10.0 * std::log10(1.0 + t * t), 0.3) << hz;
    }
}

TEST(CFiltreFormant, FormantsBoostAndCutAroundTheirFrequencies)
{
    // Vowel 1 at articulation 0.25: gains 18, -6, 11 and 5 dB at 410, 580, 1200 and 2180 Hz and a level of
    // -4 dB (halfway between -3 and -5). Against the zero-articulation response the first formant stands
    // out at 410 Hz, the second dips at 580 Hz, and far above the formants only the level remains.
    FormantRig flat(0.3f, 0.0f);
    FormantRig vowel(0.3f, 0.25f);
    const std::vector<float> noise = whiteNoise(1500, 0.002f);
    const auto hf = transfer(noise, flat.run(noise), 8192);
    const auto hv = transfer(noise, vowel.run(noise), 8192);
    const auto lift = [&](double hz)
    { return gainDb(hv, hz, 44100.0, 8192) - gainDb(hf, hz, 44100.0, 8192); };
    EXPECT_GT(lift(410.0), 8.0);
    EXPECT_GT(lift(410.0), lift(300.0) + 4.0);
    EXPECT_GT(lift(410.0), lift(580.0) + 10.0);
    EXPECT_NEAR(lift(12000.0), -4.0, 0.5);
}

TEST(CFiltreFormant, StoppingAndRestartingGivesTheSameOutputWhateverThePast)
{
    FormantRig loud(0.5f, 0.8f);
    FormantRig quiet(0.5f, 0.8f);
    const std::vector<float> noise = whiteNoise(30, 0.8f);
    loud.run(noise);
    quiet.run(std::vector<float>(noise.size(), 0.0f));
    for (FormantRig* rig : {&loud, &quiet})
    {
        rig->filter.Actif(0);
        rig->filter.Traitement(); // the stopped filter clears itself once
        rig->filter.Restart();
        rig->filter.Actif(1);
        std::fill(rig->output->signal, rig->output->signal + kFrameLength, kNaN);
    }
    const std::vector<float> probe = whiteNoise(10, 0.3f, 99);
    const std::vector<float> a = loud.run(probe);
    EXPECT_TRUE(allFinite(a));
    EXPECT_EQ(a, quiet.run(probe));
}

TEST(CFiltreFormant, NoAudioConnectionGivesSilence)
{
    FormantRig rig(0.5f, 1.0f);
    rig.filter.DeconnectionEntree(kPortFormantAudio, kAudioId);
    const std::vector<float> out = rig.run(whiteNoise(3, 0.5f));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TEST(CFiltreFormant, TraitementBufferFiltersAGivenBufferAsPort1Would)
{
    const std::vector<float> noise = whiteNoise(6, 0.4f);
    FormantRig viaPort(0.7f, 0.6f);
    FormantRig viaBuffer(0.7f, 0.6f);
    const std::vector<float> expected = viaPort.run(noise);
    EXPECT_EQ(renderThroughBuffer(viaBuffer.filter, noise, *viaBuffer.output), expected);
}

TEST(CFiltreFormant, InstancesAreCounted)
{
    expectInstancesCounted<CFiltreFormant>();
}

TEST(CFiltreFormant, TraitementAllocatesNothing)
{
    FormantRig rig(0.5f, 1.0f);
    rig.filter.ConnectionEntree(kPortFormantArticulation, &rig.modSource, kModId, 0, 0);
    rig.filter.AmountConnectionEntree(kModId, kPortFormantArticulation, 0, 0.3f);
    AllocationCounter guard;
    for (int f = 0; f < 10; ++f)
    {
        rig.filter.Traitement();
    }
    EXPECT_EQ(guard.count(), 0u);
}

TEST(CFiltreFormant, EveryVowelAndArticulationStaysFiniteAndBounded)
{
    const std::vector<float> noise = whiteNoise(40, 1.0f);
    for (const float rate : {22050.0f, 44100.0f, 96000.0f})
    {
        for (int v = 0; v < 5; ++v)
        {
            for (const float a : {0.0f, 0.35f, 1.0f})
            {
                FormantRig rig(0.1f + 0.2f * static_cast<float>(v), a, rate);
                rig.filter.SetFormant(0.9f - 0.2f * static_cast<float>(v), 1.0f - a); // glide while running
                const std::vector<float> out = rig.run(noise);
                ASSERT_TRUE(allFinite(out)) << rate << " " << v << " " << a;
                for (const float x : out)
                {
                    ASSERT_LE(std::fabs(x), 1.5708f);
                }
            }
        }
    }
}

TEST(CFiltreFormant, ShortFrameAtALowRateAndARefusedRate)
{
    FormantRig rig(0.0f, 0.0f, 1000.0f, 4);
    // Worked by hand at 1000 Hz: DC blocker c = 10^(-0.048), first sample 1 - (1 - c) = c; pre-filter
    // k = 1000 / (2 pi 400), y = c / (1 + k); identity sections, level 1, then the arctangent.
    const std::vector<float> out = rig.run({1.0f, 0.0f, 0.0f, 0.0f});
    const auto c = static_cast<double>(static_cast<float>(std::pow(10.0, -48.0 / 1000.0)));
    const double k = 1000.0 / (2.0 * M_PI * 400.0);
    EXPECT_NEAR(out[0], std::atan(c / (1.0 + k)), 1e-6);
    rig.filter.ChgtFreq(-5.0f);
    rig.filter.ChgtFreq(kNaN);
    FormantRig fresh(0.0f, 0.0f, 1000.0f, 4);
    fresh.run({1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(rig.run({0.5f, 0.0f, 0.0f, 0.0f}), fresh.run({0.5f, 0.0f, 0.0f, 0.0f}));
}

} // namespace
} // namespace velto::test
