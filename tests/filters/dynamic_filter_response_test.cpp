// Measured responses of the chip-modelled filter: white noise through each response at resonance 0 and a
// 1 kHz cutoff (transfer function by FFT), self-oscillation at full resonance, silence at none.
#include "filters/filter_rig.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velto::test
{
namespace
{

constexpr double kRate = 44100.0;
constexpr size_t kSegment = 4096;
constexpr size_t kNoiseFrames = 1400; // about 1.4 s of noise
constexpr float kCutoff = 1000.0f;

std::vector<std::complex<double>> measure(int32_t type, float resonance, int32_t quality = 0)
{
    FilterRig rig(type, kCutoff, resonance);
    rig.filter.SetQuality(quality);
    const std::vector<float> in = whiteNoise(kNoiseFrames, 0.1f);
    const std::vector<float> out = rig.run(in);
    return transfer(in, out, kSegment);
}

double rms(const std::vector<float>& v, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < v.size(); ++i)
    {
        s += static_cast<double>(v[i]) * static_cast<double>(v[i]);
    }
    return std::sqrt(s / static_cast<double>(v.size() - from));
}

double dbAt(const std::vector<std::complex<double>>& h, double hz)
{
    return gainDb(h, hz, kRate, kSegment);
}

// Gain differences (dB) between two frequencies of one response, resonance 0, cutoff 1 kHz.
struct ShapeCase
{
    const char* what;
    int32_t type;
    double hz;
    double referenceHz; // 0: absolute gain
    double expectedDb;
    double toleranceDb;
};

// The model's passband gain is 2 (+6.02 dB): twice the mean of the eight sub-samples.
constexpr ShapeCase kShapeCases[] = {
    {"12 dB low-pass passband gain 2", kTypeLP12, 200.0, 0.0, 6.02, 0.3},
    {"12 dB low-pass -3 dB at the cutoff", kTypeLP12, 1000.0, 200.0, -3.0, 0.5},
    {"12 dB low-pass -12 dB per octave", kTypeLP12, 8000.0, 4000.0, -12.0, 1.5},
    {"24 dB low-pass passband gain 2", kTypeLP24, 200.0, 0.0, 6.02, 0.3},
    {"24 dB low-pass -6 dB at the cutoff", kTypeLP24, 1000.0, 200.0, -6.0, 0.5},
    {"24 dB low-pass -24 dB per octave", kTypeLP24, 8000.0, 4000.0, -24.0, 2.0},
    {"12 dB high-pass 3 dB below its passband of 2 at the cutoff", kTypeHP12, 1000.0, 0.0, 3.02, 0.5},
    {"12 dB high-pass +12 dB per octave below", kTypeHP12, 250.0, 125.0, 12.0, 1.5},
    {"12 dB band-pass peak 2 x 0.5 x 1.25 at the cutoff", kTypeBP12, 1000.0, 0.0, 1.94, 0.5},
    {"12 dB band-pass +12 dB per octave below", kTypeBP12, 250.0, 125.0, 12.0, 1.5},
    {"12 dB band-pass -12 dB per octave above", kTypeBP12, 8000.0, 4000.0, -12.0, 1.5},
};

TEST(CFiltreDynamiqueResponse, WhiteNoiseMeasurementsMatchTheResponseShapes)
{
    int lastType = -1;
    std::vector<std::complex<double>> h;
    for (const ShapeCase& c : kShapeCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kShapeCases, c));
        if (c.type != lastType)
        {
            h = measure(c.type, 0.0f);
            lastType = c.type;
        }
        const double got = dbAt(h, c.hz) - (c.referenceHz > 0.0 ? dbAt(h, c.referenceHz) : 0.0);
        EXPECT_NEAR(got, c.expectedDb, c.toleranceDb) << c.what;
    }
}

TEST(CFiltreDynamiqueResponse, BandPass6dBFollowsItsUnnormalisedBroadBandPassAtResonance0)
{
    // Resonance 0: damping 10 and the numerator d w (1 - z^-2) without the normaliser, so the peak gain is
    // 2 x (1 + d w + w^2) with w the sections' frequency term at 8x.
    const auto h = measure(kTypeBP6, 0.0f);
    const double damping = 10.0;
    const double w = static_cast<double>(0.5f * (1.0f / 44100.0f)) * 2.0 * M_PI * (kCutoff / 8.0);
    const double peak = 2.0 * (1.0 + damping * w + w * w);
    for (const double hz : {250.0, 1000.0, 4000.0})
    {
        const double x = hz / kCutoff;
        const std::complex<double> shape =
            std::complex<double>(0.0, damping * x) / std::complex<double>(1.0 - x * x, damping * x);
        EXPECT_NEAR(dbAt(h, hz), 20.0 * std::log10(peak * std::abs(shape)), 0.5) << hz << " Hz";
    }
}

TEST(CFiltreDynamiqueResponse, BlockRateFormRunsTheLoopOnceAtTheBaseRate)
{
    // No oversampling, no decimator and no level: passband gain 1, and the two sections at the plain cutoff.
    const auto h = measure(kTypeLP24, 0.0f, 1);
    EXPECT_NEAR(dbAt(h, 200.0), 0.0, 0.3);
    EXPECT_NEAR(dbAt(h, 1000.0) - dbAt(h, 200.0), -6.0, 0.5);
}

TEST(CFiltreDynamiqueResponse, ChangingTheTypeKeepsTheRingingLoop)
{
    for (const int32_t next : {kTypeLP12, kTypeHP12, kTypeBP12, kTypeBP6})
    {
        FilterRig rig(kTypeLP24, 1000.0f, 4.0f, 0.0f, 1, false);
        rig.runSilence(300);
        rig.filter.SetFiltre(1000.0f, 4.0f, 0.0f, next, 1.0f, 0.0f, 1);
        EXPECT_GT(rms(rig.runSilence(1), 0), 0.05) << "type " << next;
    }
}

TEST(CFiltreDynamiqueResponse, SilentAtResonance0WithoutInput)
{
    for (const int32_t type : {kTypeLP24, kTypeLP12, kTypeHP12, kTypeBP12, kTypeBP6})
    {
        FilterRig rig(type, kCutoff, 0.0f, 0.0f, 1, false);
        const std::vector<float> out = rig.runSilence(100);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }))
            << "type " << type;
    }
}

// Frequency of a steady oscillation from its rising zero crossings.
double oscillationHz(const std::vector<float>& v, size_t from)
{
    double first = -1.0;
    double last = -1.0;
    int cycles = -1;
    for (size_t i = from + 1; i < v.size(); ++i)
    {
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) +
                             static_cast<double>(-v[i - 1]) / static_cast<double>(v[i] - v[i - 1]);
            first = first < 0.0 ? t : first;
            last = t;
            ++cycles;
        }
    }
    return cycles > 0 ? kRate * cycles / (last - first) : 0.0;
}

struct OscillationCase
{
    int32_t type;
    float cutoff;
};

// The correction grids place the edge of oscillation at the cutoff: the uncorrected loop would oscillate
// several percent low at 5 kHz (625 Hz at the divided rate) and more at 12 kHz (1500 Hz), where the tabled
// values of the grids act.
constexpr OscillationCase kOscillationCases[] = {{kTypeLP24, 1000.0f}, {kTypeLP12, 1000.0f},
                                                 {kTypeLP24, 5000.0f}, {kTypeLP12, 5000.0f},
                                                 {kTypeBP6, 5000.0f},  {kTypeLP24, 12000.0f}};

TEST(CFiltreDynamiqueResponse, SelfOscillatesNearTheCutoffAtFullResonanceWithoutInput)
{
    for (const OscillationCase& c : kOscillationCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kOscillationCases, c));
        FilterRig rig(c.type, c.cutoff, 4.0f, 0.0f, 1, false);
        const std::vector<float> out = rig.runSilence(400);
        const size_t tail = out.size() - 8192;
        EXPECT_GT(rms(out, tail), 0.1) << "type " << c.type << " at " << c.cutoff;
        EXPECT_NEAR(oscillationHz(out, tail), c.cutoff, 0.01 * c.cutoff) << "type " << c.type;
    }
}

TEST(CFiltreDynamiqueResponse, DriveBoostsAndSaturatesTheBandAround504Hz)
{
    // Small signals in the driven band gain drive / atan(drive): 9 / atan(9) at the drive setting 1, against
    // 0.1 / atan(0.1) at 0; a loud tone is held near the saturation's ceiling.
    auto toneRms = [](float drive, float amplitude)
    {
        FilterRig rig(kTypeLP12, 18000.0f, 0.0f, drive);
        std::vector<float> tone(200 * kFrameLength);
        for (size_t i = 0; i < tone.size(); ++i)
        {
            tone[i] =
                amplitude * static_cast<float>(std::sin(2.0 * M_PI * 504.0 * static_cast<double>(i) / kRate));
        }
        const std::vector<float> out = rig.run(tone);
        return rms(out, out.size() - 50 * kFrameLength) / (amplitude / std::sqrt(2.0));
    };
    const double expected = (9.0 / std::atan(9.0)) / (0.1 / std::atan(0.1));
    EXPECT_NEAR(toneRms(1.0f, 0.001f) / toneRms(0.0f, 0.001f), expected, 0.05 * expected);
    EXPECT_LT(toneRms(1.0f, 1.0f), 0.5 * toneRms(1.0f, 0.001f));
}

} // namespace
} // namespace velto::test
