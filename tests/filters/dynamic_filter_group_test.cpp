// CFiltreDynamique::TraitementGroupe renders every filter exactly as its own Traitement would, sample for
// sample and bit for bit, whatever the mix of responses, settings and rates in the group, on every vector
// path (the lanes of a group run two or four to a vector; one or two filters run on plain doubles).
#include "filters/filter_rig.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <ostream>

namespace velto
{
namespace
{

using test::FilterRig;

constexpr int kModId = 9;
constexpr int kFrames = 60;

struct Lane
{
    int32_t type;
    float cutoff;
    float resonance;
    float drive;
    int32_t driveAvant;
    int32_t quality;      // 1: the block-rate form, which runs on its own
    int32_t oversampling; // rate code
    bool cutoffSweep;     // a per-sample modulation on the cutoff port
};

// Runs of equal responses with lanes of other settings between them, so that the grouping has to pick lanes
// out of order and fill groups of every size: one and two (plain doubles), three (one vector with a lane
// left over), six and seven (several vectors, the last one part full), each response and both drive
// positions; and lanes that run alone (another rate, the block-rate form, a comb).
constexpr std::array<Lane, 27> kLanes{{
    {kTypeLP24, 800.0f, 3.9f, 0.0f, 1, 0, 3, false},    {kTypeLP12, 2000.0f, 1.0f, 0.5f, 1, 0, 3, true},
    {kTypeLP24, 300.0f, 4.0f, 0.8f, 0, 0, 3, true},     {kTypeHP12, 1500.0f, 2.0f, 0.0f, 1, 0, 3, false},
    {kTypeLP24, 5000.0f, 0.0f, 0.2f, 1, 0, 2, false},   {kTypeBP12, 900.0f, 3.0f, 0.0f, 1, 0, 3, true},
    {kTypeLP24, 1200.0f, 2.5f, 0.0f, 1, 0, 3, false},   {kTypeBP6, 600.0f, 0.4f, 0.0f, 1, 0, 3, false},
    {kTypeLP24, 150.0f, 3.5f, 0.3f, 1, 0, 3, true},     {kTypeLP12, 700.0f, 1.5f, 0.0f, 1, 1, 3, false},
    {kTypeCombIIR, 440.0f, 0.5f, 0.0f, 1, 0, 3, false}, {kTypeLP12, 3000.0f, 0.0f, 0.0f, 1, 0, 3, false},
    {kTypeLP12, 450.0f, 3.95f, 1.0f, 1, 0, 3, true},    {kTypeLP24, 2500.0f, 1.0f, 0.6f, 0, 0, 3, false},
    {kTypeLP12, 90.0f, 2.0f, 0.1f, 1, 0, 3, false},     {kTypeHP12, 400.0f, 3.8f, 0.7f, 1, 0, 3, true},
    {kTypeLP12, 8000.0f, 0.5f, 0.0f, 1, 0, 3, true},    {kTypeBP6, 1800.0f, 0.05f, 0.3f, 1, 0, 3, true},
    {kTypeLP12, 250.0f, 4.0f, 0.9f, 1, 0, 3, false},    {kTypeLP24, 6000.0f, 3.0f, 0.0f, 0, 0, 3, true},
    {kTypeLP12, 1100.0f, 2.2f, 0.0f, 1, 0, 3, true},    {kTypeBP12, 3000.0f, 1.0f, 0.4f, 1, 0, 3, false},
    {kTypeLP12, 600.0f, 3.0f, 0.2f, 1, 0, 3, false},    {kTypeBP6, 300.0f, 1.2f, 0.0f, 1, 0, 3, false},
    {kTypeHP12, 7000.0f, 0.0f, 0.0f, 1, 0, 3, false},   {kTypeLP24, 900.0f, 2.0f, 0.5f, 1, 0, 3, true},
    {kTypeLP24, 60.0f, 3.99f, 0.0f, 1, 0, 3, false},
}};

struct Voice
{
    explicit Voice(const Lane& lane)
        : rig(lane.type, lane.cutoff, lane.resonance, lane.drive, lane.driveAvant)
    {
        rig.filter.SetQuality(lane.quality);
        rig.filter.SetSurEch(lane.oversampling);
        initEchange(mod, kTypeSortieSignal, kCadenceSample, kFormatBipolar, modBuffer.data());
        if (lane.cutoffSweep)
        {
            rig.filter.ConnectionEntree(kPortFreq, &mod, kModId, 1, 0);
            rig.filter.AmountConnectionEntree(kModId, kPortFreq, 0, 1.0f);
        }
    }

    // The frame's input and cutoff modulation: noise and a slow sweep, different for every lane.
    void feed(int lane, int frame)
    {
        for (int n = 0; n < kFrameLength; ++n)
        {
            const double t = frame * kFrameLength + n;
            rig.input[static_cast<size_t>(n)] =
                static_cast<float>(0.5 * std::sin(0.01 * t * (lane + 1)) + 0.3 * std::sin(0.37 * t + lane));
            modBuffer[static_cast<size_t>(n)] = static_cast<float>(12.0 * std::sin(0.002 * t + lane));
        }
    }

    FilterRig rig;
    std::vector<float> modBuffer = std::vector<float>(kFrameLength, 0.0f);
    stEchangeAudio mod{};
};

struct PathCase
{
    VectorPath path;
    const char* name;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr PathCase kPaths[] = {{VectorPath::Baseline, "Baseline"}, {VectorPath::Avx2, "Avx2"}};

class CFiltreDynamiqueGroup : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(CFiltreDynamiqueGroup, RendersEveryFilterExactlyAsAlone)
{
    const VectorPath path = GetParam().path;
    if (!vectorPathAvailable(path))
        GTEST_SKIP() << "this processor does not run the path";
    std::vector<std::unique_ptr<Voice>> alone;
    std::vector<std::unique_ptr<Voice>> grouped;
    for (const Lane& lane : kLanes)
    {
        alone.push_back(std::make_unique<Voice>(lane));
        grouped.push_back(std::make_unique<Voice>(lane));
    }
    // A voice whose filter is off is left out by the engine with a null entry.
    std::array<CFiltreDynamique*, kLanes.size() + 1> filters{};
    for (size_t i = 0; i < kLanes.size(); ++i)
        filters[i + (i >= 4 ? 1 : 0)] = &grouped[i]->rig.filter;

    double loudest = 0.0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        for (size_t i = 0; i < kLanes.size(); ++i)
        {
            alone[i]->feed(static_cast<int>(i), frame);
            grouped[i]->feed(static_cast<int>(i), frame);
            alone[i]->rig.filter.Traitement();
        }
        CFiltreDynamique::TraitementGroupe(filters.data(), static_cast<int32_t>(filters.size()), path);
        for (size_t i = 0; i < kLanes.size(); ++i)
            for (int n = 0; n < kFrameLength; ++n)
            {
                const float a = alone[i]->rig.output->signal[n];
                const float b = grouped[i]->rig.output->signal[n];
                ASSERT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b))
                    << "lane " << i << ", frame " << frame << ", sample " << n << ": " << a << " vs " << b;
                loudest = std::max(loudest, std::fabs(static_cast<double>(a)));
            }
    }
    EXPECT_GT(loudest, 0.01) << "the lanes sounded";
}

INSTANTIATE_TEST_SUITE_P(Paths, CFiltreDynamiqueGroup, ::testing::ValuesIn(kPaths), test::kCaseName);

} // namespace
} // namespace velto
