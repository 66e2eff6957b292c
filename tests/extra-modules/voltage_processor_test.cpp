// Tests of CVoltageProcessor: the delay in cells and its limits, the four-sample peak cadence worked by hand
// (also on blocks that are not a multiple of four), the rise and fall follower, the level, Restart, the
// one-time clearing, the input list and the state test.
#include "extra-modules/voltage_processor.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace velto
{
namespace
{

constexpr float kLowRate = 1000.0f;

struct CvSource
{
    std::vector<float> buffer;
    stEchangeAudio record;
    explicit CvSource(int32_t block) : buffer(static_cast<size_t>(block), 0.0f)
    {
        initEchange(record, kTypeSortieSignal, kCadenceSample, kFormatNone, buffer.data());
    }
};

struct Rig
{
    std::unique_ptr<CVoltageProcessor> vp = std::make_unique<CVoltageProcessor>();
    int32_t block;
    float* out = nullptr;
    CvSource in;

    explicit Rig(float rate = kLowRate, int32_t blockLength = 4, bool snapAmount = true)
        : block(blockLength), in(blockLength)
    {
        vp->Init(rate, blockLength);
        out = vp->GetStructureEchangeSortie()->signal;
        vp->ConnectionEntree(CVoltageProcessor::kPortEntree, &in.record, 1, 0, 0);
        vp->AmountConnectionEntree(1, CVoltageProcessor::kPortEntree, 0, 1.0f);
        if (snapAmount)
        {
            // Let the amount reach 1 on a silent input.
            for (int b = 0; b < 200; ++b)
                vp->Traitement();
        }
    }
    // Renders the given input stream; returns the output stream.
    std::vector<float> render(const std::vector<float>& stream)
    {
        std::vector<float> all;
        for (size_t pos = 0; pos + static_cast<size_t>(block) <= stream.size();
             pos += static_cast<size_t>(block))
        {
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(pos), block, in.buffer.begin());
            std::fill(out, out + block, std::numeric_limits<float>::quiet_NaN());
            vp->Traitement();
            all.insert(all.end(), out, out + block);
        }
        return all;
    }
};

struct DelayCase
{
    const char* name;
    float rate;
    float ms;
    int32_t cells;
};

TEST(CVoltageProcessor, DelayIsKeptInQuarterRateCellsWithinTheLine)
{
    const DelayCase cases[] = {
        {"100 ms at 44.1 kHz", 44100.0f, 100.0f, 1102},
        {"0 ms", 44100.0f, 0.0f, 0},
        {"beyond the line", 44100.0f, 10000.0f, 47999},
        {"beyond the line at 96 kHz", 96000.0f, 2001.0f, 47999},
        {"negative", 44100.0f, -50.0f, 0},
        {"not a number", 44100.0f, std::numeric_limits<float>::quiet_NaN(), 0},
        {"too large for an int", 44100.0f, 1e30f, 47999},
    };
    for (const DelayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVoltageProcessor vp;
        vp.Init(c.rate, 44);
        vp.SetVoltageProcessorDelay(c.ms);
        EXPECT_EQ(vp.delayCells(), c.cells);
    }
}

// A negative delay is kept as given; a new sample rate must not turn it into a read beyond the line.
TEST(CVoltageProcessor, ANegativeDelayStaysAtZeroCellsAcrossARateChange)
{
    Rig rig(kLowRate, 4, false);
    rig.vp->SetVoltageProcessorDelay(-400.0f);
    rig.vp->ChgtFreq(48000.0f);
    EXPECT_EQ(rig.vp->delayCells(), 0);
    rig.vp->SetVoltageProcessorDelay(20.0f);
    rig.vp->ChgtFreq(96000.0f);
    EXPECT_EQ(rig.vp->delayCells(), 480);
    std::vector<float> stream(400, 1.0f);
    for (float v : rig.render(stream))
        ASSERT_TRUE(std::isfinite(v));
}

// Zero follower times: the output is the delayed cell itself. A cell is written at every fourth sample from
// the block start and holds the peak of the four newest samples.
TEST(CVoltageProcessor, EachCellHoldsThePeakOfFourSamplesAndASpikeAlwaysLands)
{
    Rig rig;
    rig.vp->SetVoltageProcessor(0.0f, 0.0f, 1.0f, 0, 0);
    std::vector<float> stream(16, 0.0f);
    stream[5] = 3.0f; // block 1, sample 1: lands in the cell written at sample 8
    stream[10] = -2.0f;
    const std::vector<float> out = rig.render(stream);
    const std::vector<float> expected = {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0};
    EXPECT_EQ(out, expected);
}

struct CadenceCase
{
    int32_t block;
    int32_t firstSeen; // first output sample showing a step that starts at sample 0 of the second block
};

// A delay of 3 cells (12 ms at 1 kHz): with blocks of 4 the step appears 12 samples after its first write;
// blocks of 6 restart the cadence at every block start and write 2 cells per 6 samples, so it comes sooner.
TEST(CVoltageProcessor, TheCadenceRestartsAtEveryBlockStart)
{
    const CadenceCase cases[] = {{4, 4 + 12}, {6, 6 + 10}, {5, 5 + 9}};
    for (const CadenceCase& c : cases)
    {
        SCOPED_TRACE(c.block);
        Rig rig(kLowRate, c.block);
        rig.vp->SetVoltageProcessor(0.0f, 0.0f, 1.0f, 0, 0);
        rig.vp->SetVoltageProcessorDelay(12.0f);
        ASSERT_EQ(rig.vp->delayCells(), 3);
        std::vector<float> stream(static_cast<size_t>(c.block) * 8, 1.0f);
        std::fill_n(stream.begin(), c.block, 0.0f);
        const std::vector<float> out = rig.render(stream);
        const auto first = std::find(out.begin(), out.end(), 1.0f) - out.begin();
        EXPECT_EQ(first, c.firstSeen);
    }
}

TEST(CVoltageProcessor, FollowerRisesAndFallsWithItsOwnTimes)
{
    Rig rig;
    rig.vp->SetVoltageProcessor(10.0f, 1000.0f, 1.0f, 0, 0);
    std::vector<float> up(100, 1.0f);
    const std::vector<float> rise = rig.render(up);
    // One step per sample of 1 - exp(-1/10): after 50 ms the follower is within e^-5 of the step.
    const float kRise = static_cast<float>(1.0 - std::exp(-0.1));
    EXPECT_FLOAT_EQ(rise[0], kRise);
    EXPECT_NEAR(rise[49], 1.0f - std::exp(-5.0f), 1e-4f);
    std::vector<float> down(100, 0.0f);
    const std::vector<float> fall = rig.render(down);
    // The line still delivers the peak of the last window at the first write, then 0; 1000 ms to fall.
    EXPECT_GT(fall[99], rise[99] * std::exp(-0.11f));
    EXPECT_LT(fall[99], rise[99]);
}

TEST(CVoltageProcessor, AConstantArrivesAfterTheDelayAndTheFollowerScaledByTheLevel)
{
    Rig rig;
    rig.vp->SetVoltageProcessor(1.0f, 1.0f, 0.5f, 0, 0);
    rig.vp->SetVoltageProcessorDelay(40.0f); // 10 cells, 40 samples
    std::vector<float> stream(400, 2.0f);
    const std::vector<float> out = rig.render(stream);
    EXPECT_EQ(out[39], 0.0f);
    EXPECT_GT(out[40], 0.0f);
    // The level settles at 0.5 with 10 ms steps per block; the follower at 2.
    EXPECT_NEAR(out[399], 1.0f, 1e-3f);
}

TEST(CVoltageProcessor, RestartEmptiesTheLineButKeepsTheFollower)
{
    Rig rig;
    rig.vp->SetVoltageProcessor(0.0f, 50.0f, 1.0f, 0, 0);
    rig.vp->SetVoltageProcessorDelay(40.0f);
    std::vector<float> ones(80, 1.0f);
    const std::vector<float> before = rig.render(ones);
    EXPECT_EQ(before[79], 1.0f);
    rig.vp->Restart();
    EXPECT_EQ(rig.out[3], 0.0f);
    // The line now delivers zeros where the ones were, and the follower falls from 1 with its 50 ms.
    const std::vector<float> after = rig.render(ones);
    EXPECT_FLOAT_EQ(after[0], static_cast<float>(std::exp(-1.0 / 50.0)));
    EXPECT_LT(after[39], after[0]);
    EXPECT_EQ(after[40], 1.0f);
}

TEST(CVoltageProcessor, LastReleaseClearsTheOutputAndLevelOnce)
{
    Rig rig;
    rig.vp->SetVoltageProcessor(0.0f, 0.0f, 1.0f, 0, 0);
    rig.render(std::vector<float>(8, 1.0f));
    rig.vp->LibereStructureEchangeSortie();
    EXPECT_EQ(rig.vp->OnOff(), 0);
    rig.vp->Traitement();
    EXPECT_EQ(rig.out[0], 0.0f);
    rig.out[0] = 4.0f;
    rig.vp->Traitement();
    EXPECT_EQ(rig.out[0], 4.0f);
    rig.out = rig.vp->GetStructureEchangeSortie()->signal;
    rig.render(std::vector<float>(4, 1.0f));
    const float k = static_cast<float>(1.0 - std::exp(-0.4));
    EXPECT_FLOAT_EQ(rig.out[0], k); // the level rises again from 0
}

TEST(CVoltageProcessor, InputListSumsWithRampedAmountsAndKeepsFifteenEntries)
{
    Rig rig(kLowRate, 4, false);
    rig.vp->SetVoltageProcessor(0.0f, 0.0f, 1.0f, 0, 0);
    std::fill(rig.in.buffer.begin(), rig.in.buffer.end(), 1.0f);
    rig.vp->Traitement();
    const float k = static_cast<float>(1.0 - std::exp(-0.4));
    EXPECT_FLOAT_EQ(rig.out[0], k); // amount 0 -> 1 by one 10 ms step
    for (int32_t id = 2; id <= 15; ++id)
        EXPECT_EQ(rig.vp->ConnectionEntree(0, &rig.in.record, id, 0, 0), 0);
    EXPECT_EQ(rig.vp->ConnectionEntree(0, &rig.in.record, 16, 0, 0), 1);
    EXPECT_EQ(rig.vp->ConnectionEntree(1, &rig.in.record, 17, 0, 0), 0);
    rig.vp->DeconnectionEntree(0, 1);
    for (int32_t id = 2; id <= 15; ++id)
        rig.vp->DeconnectionEntree(0, id);
    rig.vp->Traitement();
    rig.vp->Traitement();
    EXPECT_EQ(rig.out[0], 0.0f);
}

TEST(CVoltageProcessor, ReinitThenRenderMatchesAFreshUnitBitForBit)
{
    const auto render = [](Rig& rig)
    {
        rig.vp->SetVoltageProcessor(3.0f, 30.0f, 0.8f, 1, 0);
        rig.vp->SetVoltageProcessorDelay(7.0f);
        std::vector<float> stream(44 * 300);
        for (size_t i = 0; i < stream.size(); ++i)
            stream[i] =
                static_cast<float>(std::sin(0.01 * static_cast<double>(i)) + (i % 97 == 0 ? 2.0 : 0.0));
        return rig.render(stream);
    };
    Rig fresh(44100.0f, 44, false);
    const std::vector<float> expected = render(fresh);
    Rig used(44100.0f, 44, true);
    used.vp->SetVoltageProcessorDelay(300.0f);
    used.render(std::vector<float>(44 * 50, 5.0f));
    used.vp->Fin();
    used.vp->Init(44100.0f, 44);
    used.out = used.vp->GetStructureEchangeSortie()->signal;
    used.vp->ConnectionEntree(CVoltageProcessor::kPortEntree, &used.in.record, 1, 0, 0);
    used.vp->AmountConnectionEntree(1, CVoltageProcessor::kPortEntree, 0, 1.0f);
    const std::vector<float> again = render(used);
    ASSERT_EQ(again.size(), expected.size());
    EXPECT_EQ(std::memcmp(again.data(), expected.data(), again.size() * sizeof(float)), 0);
    for (float v : again)
        ASSERT_FALSE(std::isnan(v));
}

TEST(CVoltageProcessor, RunsWithoutAllocating)
{
    Rig rig(44100.0f, 44);
    rig.vp->SetVoltageProcessorDelay(4000.0f);
    test::AllocationCounter counter;
    for (int b = 0; b < 5000; ++b)
        rig.vp->Traitement();
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
} // namespace velto
