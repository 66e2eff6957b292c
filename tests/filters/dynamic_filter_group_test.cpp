// CFiltreDynamique::TraitementGroupe renders every filter exactly as its own Traitement would, sample for
// sample and bit for bit, whatever the mix of responses, settings and rates in the group.
#include "filters/filter_rig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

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
// out of order, fill groups of one to four and leave the others to run alone.
constexpr std::array<Lane, 11> kLanes{{
    {kTypeLP24, 800.0f, 3.9f, 0.0f, 1, 0, 3, false},
    {kTypeLP12, 2000.0f, 1.0f, 0.5f, 1, 0, 3, true},
    {kTypeLP24, 300.0f, 4.0f, 0.8f, 0, 0, 3, true},
    {kTypeHP12, 1500.0f, 2.0f, 0.0f, 1, 0, 3, false},
    {kTypeLP24, 5000.0f, 0.0f, 0.2f, 1, 0, 2, false},
    {kTypeBP12, 900.0f, 3.0f, 0.0f, 1, 0, 3, true},
    {kTypeLP24, 1200.0f, 2.5f, 0.0f, 1, 0, 3, false},
    {kTypeBP6, 600.0f, 0.4f, 0.0f, 1, 0, 3, false},
    {kTypeLP24, 150.0f, 3.5f, 0.3f, 1, 0, 3, true},
    {kTypeLP12, 700.0f, 1.5f, 0.0f, 1, 1, 3, false},
    {kTypeCombIIR, 440.0f, 0.5f, 0.0f, 1, 0, 3, false},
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

TEST(CFiltreDynamiqueGroup, RendersEveryFilterExactlyAsAlone)
{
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
        CFiltreDynamique::TraitementGroupe(filters.data(), static_cast<int32_t>(filters.size()));
        for (size_t i = 0; i < kLanes.size(); ++i)
            for (int n = 0; n < kFrameLength; ++n)
            {
                const float a = alone[i]->rig.output->signal[n];
                const float b = grouped[i]->rig.output->signal[n];
                ASSERT_EQ(a, b) << "lane " << i << ", frame " << frame << ", sample " << n;
                loudest = std::max(loudest, std::fabs(static_cast<double>(a)));
            }
    }
    EXPECT_GT(loudest, 0.01) << "the lanes sounded";
}

} // namespace
} // namespace velto
