// CFiltreDynamique's delay-line responses (the feedback and feed-forward combs) and its table-corrected 12 dB
// low-pass path, measured on rendered output.
#include "filters/filter_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto::test
{
namespace
{

constexpr double kRate = 44100.0;
constexpr int kSettleFrames = 40;  // the running feedback and the level glide onto their targets
constexpr int kImpulseFrames = 80; // long enough for two echoes of the longest delay (33.3 ms)

/// Holds a per-frame or per-sample modulation source at a constant value.
struct ModSource
{
    std::vector<float> buffer = std::vector<float>(kFrameLength, 0.0f);
    stEchangeAudio record{};
    ModSource(int32_t cadence, float value)
    {
        std::fill(buffer.begin(), buffer.end(), value);
        initEchange(record, kTypeSortieSignal, cadence, kFormatBipolar, buffer.data());
    }
    void connect(CFiltreDynamique& f, int32_t port, int32_t id)
    {
        f.ConnectionEntree(port, &record, id, 0, 0);
        f.AmountConnectionEntree(id, port, 0, 1.0f);
    }
};

/// Settles the rig on silence, then renders an impulse of `amplitude` at the first sample of a frame; returns
/// the output from the impulse on.
std::vector<float> impulseResponse(FilterRig& rig, float amplitude)
{
    rig.runSilence(kSettleFrames);
    std::vector<float> in(static_cast<size_t>(kImpulseFrames) * kFrameLength, 0.0f);
    in[0] = amplitude;
    return rig.run(in);
}

/// The echo around `centre` (samples after the impulse): the sum over a window of seven samples, less the
/// slowly moving baseline (the DC blocker's tail) measured just outside it.
double echoSum(const std::vector<float>& y, double centre)
{
    const auto c = static_cast<int>(std::lround(centre));
    double baseline = 0.0;
    for (int k = 5; k <= 10; ++k)
    {
        baseline += static_cast<double>(y[static_cast<size_t>(c - k)]) + y[static_cast<size_t>(c + k)];
    }
    baseline /= 12.0;
    double sum = 0.0;
    for (int k = -3; k <= 3; ++k)
    {
        sum += static_cast<double>(y[static_cast<size_t>(c + k)]) - baseline;
    }
    return sum;
}

/// Where the echo around `centre` lies: the centroid of the window, baseline removed.
double echoCentroid(const std::vector<float>& y, double centre)
{
    const auto c = static_cast<int>(std::lround(centre));
    double weighted = 0.0;
    double total = 0.0;
    for (int k = -3; k <= 3; ++k)
    {
        const auto v = static_cast<double>(y[static_cast<size_t>(c + k)]);
        weighted += v * (c + k);
        total += v;
    }
    return weighted / total;
}

struct DelayCase
{
    float cutoff;
    double periodSamples; // one period of the comb frequency after its limits
};

TEST(CFiltreDynamiqueComb, FeedForwardEchoComesOnePeriodOfTheLimitedCutoffLater)
{
    // The spline read centres its three points half a sample behind the requested delay. The line's spline
    // read is inverted, so the feed-forward comb subtracts its echo: full resonance gives feedback 1.
    const DelayCase cases[] = {{1000.0f, kRate / 1000.0},
                               {500.0f, kRate / 500.0},
                               {10.0f, kRate / 30.0},
                               {20000.0f, kRate / 10000.0}};
    for (const DelayCase& c : cases)
    {
        SCOPED_TRACE(c.cutoff);
        FilterRig rig(kTypeCombFIR, c.cutoff, 4.0f);
        const std::vector<float> y = impulseResponse(rig, 0.5f);
        EXPECT_NEAR(y[0], 0.5f, 0.002f); // less the DC blocker's first step
        const double expected = c.periodSamples + 0.5;
        if (c.periodSamples > 10.0)
        {
            EXPECT_NEAR(echoCentroid(y, expected), expected, 0.1);
            EXPECT_NEAR(echoSum(y, expected), -0.5, 0.01);
        }
        else
        {
            // A short delay overlaps the direct sound: only where the echo's largest sample sits is checked.
            const auto it = std::min_element(y.begin() + 2, y.begin() + 12);
            EXPECT_NEAR(static_cast<double>(it - y.begin()), expected, 1.0);
        }
    }
}

struct FeedbackCase
{
    const char* what;
    float resonance;
    float resonanceMod; // per-frame source on port 3, added raw
    double feedback;
};

TEST(CFiltreDynamiqueComb, FeedbackEchoesFollowAQuarterOfTheResonanceWithinItsLimits)
{
    const FeedbackCase cases[] = {
        {"resonance 0 keeps the smallest feedback", 0.0f, 0.0f, 0.01},
        {"resonance 2", 2.0f, 0.0f, 0.5},
        {"port 3 adds its raw value", 0.0f, 2.0f, 0.5},
        {"resonance 4 feeds back fully", 4.0f, 0.0f, 1.0},
        {"above 4 the feedback stays 1", 8.0f, 0.0f, 1.0},
    };
    constexpr float kAmplitude = 0.05f;         // small enough for the saturation to stay linear within 0.1 %
    const double period = kRate / 1000.0 + 1.5; // read before the write: one sample more
    for (const FeedbackCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FilterRig rig(kTypeCombIIR, 1000.0f, c.resonance);
        ModSource mod(kCadenceTrame, c.resonanceMod);
        if (c.resonanceMod != 0.0f)
        {
            mod.connect(rig.filter, kPortRes, 3);
        }
        const std::vector<float> y = impulseResponse(rig, kAmplitude);
        const double first = echoSum(y, period);
        EXPECT_NEAR(first / kAmplitude, c.feedback, 0.01 * c.feedback + 0.002);
        if (c.feedback >= 0.5)
        {
            EXPECT_NEAR(echoSum(y, 2.0 * period) / first, c.feedback, 0.02);
        }
    }
}

TEST(CFiltreDynamiqueComb, OutputNeverLeavesOnePointFive)
{
    for (const int32_t type : {kTypeCombIIR, kTypeCombFIR})
    {
        SCOPED_TRACE(type);
        FilterRig rig(type, 300.0f, 4.0f);
        rig.filter.SetFiltre(300.0f, 4.0f, 0.0f, type, 3.0f, 0.0f, 1); // level 3
        const std::vector<float> y = rig.run(whiteNoise(100, 2.0f));
        const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
        EXPECT_EQ(*hi, 1.5f);
        EXPECT_EQ(*lo, -1.5f);
    }
}

// ---- the table-corrected 12 dB path -------------------------------------------------------------------

/// Runs `in` through the rig with the pass-through type and then the 12 dB path over each frame.
std::vector<float> runLowPassPath(FilterRig& rig, const std::vector<float>& in)
{
    std::vector<float> out;
    for (size_t i = 0; i + kFrameLength <= in.size(); i += kFrameLength)
    {
        std::copy(in.begin() + static_cast<std::ptrdiff_t>(i),
                  in.begin() + static_cast<std::ptrdiff_t>(i + kFrameLength), rig.input.begin());
        rig.filter.Traitement();
        rig.filter.Filtre12Db();
        out.insert(out.end(), rig.output->signal, rig.output->signal + kFrameLength);
    }
    return out;
}

constexpr int32_t kPassThrough = 0; // a type without a response: the DC-blocked mix passes

TEST(CFiltreDynamiqueLowPassPath, IsALowPassWithUnityPassbandAndNoArctangent)
{
    constexpr size_t kSegment = 4096;
    FilterRig rig(kPassThrough, 1000.0f, 0.707f);
    const std::vector<float> in = whiteNoise(1400, 0.1f);
    const auto h = transfer(in, runLowPassPath(rig, in), kSegment);
    EXPECT_NEAR(gainDb(h, 100.0, kRate, kSegment), 0.0, 0.5);
    EXPECT_LT(gainDb(h, 4000.0, kRate, kSegment), gainDb(h, 100.0, kRate, kSegment) - 15.0);
    EXPECT_LT(gainDb(h, 8000.0, kRate, kSegment), gainDb(h, 4000.0, kRate, kSegment) - 6.0);

    // A loud 300 Hz sine passes at its own size (an arctangent would flatten 0.9 to 0.73) ...
    FilterRig sine(kPassThrough, 1000.0f, 0.707f);
    std::vector<float> wave(300 * kFrameLength);
    for (size_t i = 0; i < wave.size(); ++i)
    {
        wave[i] = 0.9f * static_cast<float>(std::sin(2.0 * M_PI * 300.0 * static_cast<double>(i) / kRate));
    }
    std::vector<float> y = runLowPassPath(sine, wave);
    EXPECT_NEAR(*std::max_element(y.begin() + 100 * kFrameLength, y.end()), 0.9f, 0.03f);

    // ... and at level 3 it is held at 1.5.
    sine.filter.SetFiltre(1000.0f, 0.707f, 0.0f, kPassThrough, 3.0f, 0.0f, 1);
    y = runLowPassPath(sine, wave);
    EXPECT_EQ(*std::max_element(y.begin() + 100 * kFrameLength, y.end()), 1.5f);
}

TEST(CFiltreDynamiqueLowPassPath, PerSampleCutoffModulationIsInSemitones)
{
    const std::vector<float> noise = whiteNoise(40, 0.3f);
    FilterRig doubled(kPassThrough, 1600.0f, 2.0f);
    const std::vector<float> expected = runLowPassPath(doubled, noise);

    FilterRig rig(kPassThrough, 800.0f, 2.0f);
    ModSource mod(kCadenceSample, 12.0f);
    mod.connect(rig.filter, kPortFreq, 9);
    const std::vector<float> got = runLowPassPath(rig, noise);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_NEAR(got[i], expected[i], 1e-4f) << i;
    }
}

TEST(CFiltreDynamiqueLowPassPath, StoppingAndRestartingClearsItsSection)
{
    // Two filters with different pasts through the path give the same output once stopped and restarted.
    FilterRig loud(kPassThrough, 3000.0f, 20.0f);
    FilterRig quiet(kPassThrough, 3000.0f, 20.0f);
    const std::vector<float> noise = whiteNoise(30, 0.8f);
    runLowPassPath(loud, noise);
    runLowPassPath(quiet, std::vector<float>(noise.size(), 0.0f));
    for (FilterRig* rig : {&loud, &quiet})
    {
        rig->filter.Actif(0);
        rig->filter.Traitement();
        rig->filter.Restart();
        rig->filter.Actif(1);
        std::fill(rig->output->signal, rig->output->signal + kFrameLength,
                  std::numeric_limits<float>::quiet_NaN());
    }
    const std::vector<float> probe = whiteNoise(10, 0.3f, 99);
    EXPECT_EQ(runLowPassPath(loud, probe), runLowPassPath(quiet, probe));
}

} // namespace
} // namespace velto::test
