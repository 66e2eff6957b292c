// Tests of CSampleAndHold: the clock worked by hand (free, tempo, clamps, rate input, trigger), the ramped
// input amounts, the internal noise and its replacement by a patched signal, the level, the one-time
// clearing, Restart, the input lists and the state test.
#include "extra-modules/sample_hold.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr float kLowRate = 1000.0f;
constexpr int32_t kShort = 4;

struct HoldSource
{
    std::vector<float> buffer;
    stEchangeAudio record;
    explicit HoldSource(int32_t block, float value = 0.0f, int32_t cadence = kCadenceSample)
        : buffer(static_cast<size_t>(block), value)
    {
        initEchange(record, kTypeSortieSignal, cadence, kFormatNone, buffer.data());
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

struct Rig
{
    std::unique_ptr<CSampleAndHold> sh = std::make_unique<CSampleAndHold>();
    int32_t block;
    float* out = nullptr;
    HoldSource ramp; // sample n of the stream holds n
    int64_t next = 0;

    explicit Rig(float rate = kLowRate, int32_t blockLength = kShort) : block(blockLength), ramp(blockLength)
    {
        sh->Init(rate, blockLength);
        out = sh->GetStructureEchangeSortie()->signal;
    }
    void patchRamp()
    {
        sh->ConnectionEntree(CSampleAndHold::kPortSignal, &ramp.record, 1, 0, 0);
        sh->AmountConnectionEntree(1, CSampleAndHold::kPortSignal, 0, 1.0f);
    }
    // Renders `blocks` blocks of the ramp stream; returns every output sample.
    std::vector<float> render(int32_t blocks)
    {
        std::vector<float> all;
        for (int32_t b = 0; b < blocks; ++b)
        {
            for (float& v : ramp.buffer)
                v = static_cast<float>(next++);
            std::fill(out, out + block, std::numeric_limits<float>::quiet_NaN());
            sh->Traitement();
            all.insert(all.end(), out, out + block);
        }
        return all;
    }
};

// Sample indexes at which the held value changed.
std::vector<int64_t> changes(const std::vector<float>& all)
{
    std::vector<int64_t> at;
    for (size_t i = 1; i < all.size(); ++i)
    {
        if (all[i] != all[i - 1])
            at.push_back(static_cast<int64_t>(i));
    }
    return at;
}

TEST(CSampleAndHold, HoldsTheRampedInputAtEachClockTickWorkedByHand)
{
    Rig rig;
    rig.sh->SetSampleAndHold(125.0f, 1.0, 0, 120.0f, 1.0f); // clock 250: a period of 8 samples
    rig.patchRamp();
    const std::vector<float> all = rig.render(6);
    // The amount rises from 0 by k = 1 - exp(-0.4) of the distance per block.
    const float k = static_cast<float>(1.0 - std::exp(-4.0 / 10.0));
    float b = 0.0f;
    std::vector<float> amounts;
    for (int i = 0; i < 6; ++i)
    {
        b += k * (1.0f - b);
        amounts.push_back(b);
    }
    // Ticks at samples 7, 15, 23: blocks 1, 3, 5 (0-based), each the last sample of its block.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(all[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(all[7], 7.0f * amounts[1]);
    EXPECT_FLOAT_EQ(all[14], 7.0f * amounts[1]);
    EXPECT_FLOAT_EQ(all[15], 15.0f * amounts[3]);
    EXPECT_FLOAT_EQ(all[23], 23.0f * amounts[5]);
}

struct ClockCase
{
    const char* name;
    float rate;
    double factor;
    int32_t sync;
    std::vector<int64_t> ticks; // sample indexes in the first 2400 (at 1 kHz)
};

TEST(CSampleAndHold, ClockFollowsTheRateOrTheTempoWithinItsLimits)
{
    const ClockCase cases[] = {
        // Tempo 120, factor 1: the clock runs at 4, sampling every 500 samples.
        {"tempo, factor 1", 1.0f, 1.0, 1, {499, 999, 1499, 1999}},
        // Factor -2: every 1000 samples.
        {"tempo, factor -2", 1.0f, -2.0, 1, {999, 1999}},
        // Rate 0: the clock's floor of 1e-4, a period of 2e7 samples.
        {"rate 0", 0.0f, 1.0, 0, {}},
        // Rate 2000: the clock's ceiling of 1000, every 2 samples.
        {"rate above the ceiling", 2000.0f, 1.0, 0, {}},
    };
    for (const ClockCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.sh->SetSampleAndHold(c.rate, c.factor, c.sync, 120.0f, 1.0f);
        rig.patchRamp();
        const std::vector<float> all = rig.render(600);
        const std::vector<int64_t> at = changes(all);
        if (std::string(c.name) == "rate above the ceiling")
        {
            // Every odd sample after the amount has started to rise (block 0 holds 1 x k already).
            ASSERT_GT(at.size(), 1000u);
            for (size_t i = 0; i < 20; ++i)
                EXPECT_EQ(at[i] % 2, 1) << i;
        }
        else
        {
            EXPECT_EQ(at, c.ticks);
            for (int64_t t : at)
                EXPECT_EQ(all[static_cast<size_t>(t)], static_cast<float>(t)); // amount settled at 1
        }
    }
}

TEST(CSampleAndHold, RateInputTransposesTheClockWithoutLimit)
{
    Rig rig;
    rig.sh->SetSampleAndHold(0.0f, 1.0, 0, 120.0f, 1.0f); // floor 1e-4
    HoldSource rate(kShort, 1.0f, kCadenceTrame);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortFrequence, &rate.record, 7, 0, 0);
    // 1e-4 x 1.0594631^240 is just under 105: beyond the floor the modulation moves the clock freely.
    rig.sh->AmountConnectionEntree(7, CSampleAndHold::kPortFrequence, 0, 240.0f);
    rig.patchRamp();
    const std::vector<int64_t> at = changes(rig.render(100));
    const double clock =
        static_cast<double>(static_cast<float>(static_cast<double>(1e-4f) * std::pow(1.0594631, 240.0)));
    const double period = 2000.0 / clock;
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at[0], static_cast<int64_t>(std::ceil(period)) - 1);
}

TEST(CSampleAndHold, ATriggerSamplesTheFirstSampleOfEveryBlock)
{
    Rig rig;
    rig.sh->SetSampleAndHold(0.0f, 1.0, 0, 120.0f, 1.0f);
    HoldSource trigger(kShort, 1.0f, kCadenceTrame);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortTrigger, &trigger.record, 3, 0, 0);
    rig.patchRamp();
    const std::vector<int64_t> at = changes(rig.render(8));
    EXPECT_EQ(at, (std::vector<int64_t>{4, 8, 12, 16, 20, 24, 28}));
    // Below the threshold, or once disconnected, the clock rules again.
    trigger.set(0.4f);
    EXPECT_TRUE(changes(rig.render(4)).empty());
    trigger.set(1.0f);
    rig.sh->DeconnectionEntree(CSampleAndHold::kPortTrigger, 0);
    EXPECT_TRUE(changes(rig.render(4)).empty());
}

TEST(CSampleAndHold, NoiseIsLowPassedLogisticAndAPatchedSignalReplacesIt)
{
    Rig rig;
    HoldSource trigger(kShort, 1.0f, kCadenceTrame);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortTrigger, &trigger.record, 3, 0, 0);
    rig.sh->Traitement();
    const double p = 0.999999999999999;
    const double c = static_cast<double>(static_cast<float>(std::pow(10.0, -160.0 / 1000.0)));
    const double v1 = 4.0 * p * 0.1 * 0.9;
    const double f1 = (1.0 - c) * (2.0 * v1 - 1.0);
    EXPECT_EQ(rig.out[0], static_cast<float>(f1));
    EXPECT_EQ(rig.out[3], static_cast<float>(f1));
    rig.sh->Traitement();
    const double v2 = 4.0 * p * v1 * (1.0 - v1);
    const double v3 = 4.0 * p * v2 * (1.0 - v2);
    const double v4 = 4.0 * p * v3 * (1.0 - v3);
    const double v5 = 4.0 * p * v4 * (1.0 - v4);
    double f = f1;
    for (double v : {v2, v3, v4, v5})
        f = c * f + (1.0 - c) * (2.0 * v - 1.0);
    EXPECT_FLOAT_EQ(rig.out[0], static_cast<float>(f));

    // A patched constant replaces the noise from the next block on, ramping in from amount 0.
    HoldSource dc(kShort, 2.0f);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortSignal, &dc.record, 9, 0, 0);
    rig.sh->AmountConnectionEntree(9, CSampleAndHold::kPortSignal, 0, 1.0f);
    rig.sh->Traitement();
    const float k = static_cast<float>(1.0 - std::exp(-0.4));
    EXPECT_FLOAT_EQ(rig.out[0], 2.0f * k);
}

TEST(CSampleAndHold, AnAmountWithinATenThousandthSnapsToItsTarget)
{
    Rig rig;
    HoldSource trigger(kShort, 1.0f, kCadenceTrame);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortTrigger, &trigger.record, 3, 0, 0);
    HoldSource one(kShort, 1.0f);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortSignal, &one.record, 1, 0, 0);
    rig.sh->AmountConnectionEntree(1, CSampleAndHold::kPortSignal, 0, 1.0f);
    std::vector<float> held;
    for (int b = 0; b < 40; ++b)
    {
        rig.sh->Traitement();
        held.push_back(rig.out[0]);
    }
    // About 10 ms per step of 1/e: 4 blocks of 4 ms bring it within 1 - e^-1.6.
    EXPECT_NEAR(held[3], 1.0f - std::exp(-1.6f), 1e-5f);
    // The jump comes in the first block that starts within 1e-4 of the target.
    const auto firstExact = std::find(held.begin(), held.end(), 1.0f);
    ASSERT_NE(firstExact, held.end());
    ASSERT_GE(firstExact - held.begin(), 2);
    EXPECT_LE(1.0f - *(firstExact - 1), 1.0001e-4f);
    EXPECT_GT(1.0f - *(firstExact - 2), 1e-4f);
}

TEST(CSampleAndHold, LevelIsSmoothedAndTheLastReleaseClearsOnce)
{
    Rig rig;
    HoldSource trigger(kShort, 1.0f, kCadenceTrame);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortTrigger, &trigger.record, 3, 0, 0);
    HoldSource one(kShort, 1.0f);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortSignal, &one.record, 1, 0, 0);
    rig.sh->AmountConnectionEntree(1, CSampleAndHold::kPortSignal, 0, 1.0f);
    for (int b = 0; b < 100; ++b)
        rig.sh->Traitement();
    rig.sh->SetSampleAndHold(0.0f, 1.0, 0, 120.0f, 0.5f);
    rig.sh->Traitement();
    const float k = static_cast<float>(1.0 - std::exp(-0.4));
    EXPECT_FLOAT_EQ(rig.out[2], 1.0f + k * (0.5f - 1.0f));

    rig.sh->LibereStructureEchangeSortie();
    EXPECT_EQ(rig.sh->OnOff(), 0);
    rig.sh->Traitement();
    EXPECT_EQ(rig.out[3], 0.0f);
    rig.out[0] = 5.0f;
    rig.sh->Traitement();
    EXPECT_EQ(rig.out[0], 5.0f);
    // Back on, the level rises again from 0.
    rig.out = rig.sh->GetStructureEchangeSortie()->signal;
    rig.sh->Traitement();
    EXPECT_FLOAT_EQ(rig.out[0], k * 0.5f);
}

TEST(CSampleAndHold, RestartClearsOnlyTheOutput)
{
    Rig rig;
    rig.sh->SetSampleAndHold(125.0f, 1.0, 0, 120.0f, 1.0f);
    rig.patchRamp();
    rig.render(2);
    rig.sh->Restart();
    EXPECT_EQ(rig.out[3], 0.0f);
    // The held value and the clock carry on: sample 8 of the stream still holds sample 7.
    for (float& v : rig.ramp.buffer)
        v = static_cast<float>(rig.next++);
    rig.sh->Traitement();
    EXPECT_GT(rig.out[0], 0.0f);
}

TEST(CSampleAndHold, ListsKeepFifteenEntriesAndOtherPortsAreIgnored)
{
    Rig rig;
    HoldSource s(kShort, 1.0f);
    for (int32_t id = 1; id <= 15; ++id)
        EXPECT_EQ(rig.sh->ConnectionEntree(CSampleAndHold::kPortFrequence, &s.record, id, 0, 0), 0);
    EXPECT_EQ(rig.sh->ConnectionEntree(CSampleAndHold::kPortFrequence, &s.record, 16, 0, 0), 1);
    EXPECT_EQ(rig.sh->ConnectionEntree(5, &s.record, 1, 0, 0), 0);
    rig.sh->AmountConnectionEntree(1, 5, 0, 1.0f);
    rig.sh->DeconnectionEntree(5, 1);
}

// Init again after Fin must give a new unit's output bit for bit, on the noise and on a patched signal.
TEST(CSampleAndHold, ReinitThenRenderMatchesAFreshUnitBitForBit)
{
    for (const bool patched : {false, true})
    {
        SCOPED_TRACE(patched);
        const auto render = [patched](Rig& rig)
        {
            rig.next = 0;
            rig.sh->SetSampleAndHold(33.0f, 1.0, 0, 120.0f, 0.7f);
            if (patched)
                rig.patchRamp();
            return rig.render(300);
        };
        Rig fresh(44100.0f, 44);
        const std::vector<float> expected = render(fresh);
        Rig used(44100.0f, 44);
        used.patchRamp();
        used.sh->SetSampleAndHold(900.0f, 1.0, 0, 120.0f, 0.2f);
        used.render(50);
        used.sh->Fin();
        used.sh->Init(44100.0f, 44);
        used.out = used.sh->GetStructureEchangeSortie()->signal;
        const std::vector<float> again = render(used);
        ASSERT_EQ(again.size(), expected.size());
        EXPECT_EQ(std::memcmp(again.data(), expected.data(), again.size() * sizeof(float)), 0);
        for (float v : again)
            ASSERT_FALSE(std::isnan(v));
    }
}

TEST(CSampleAndHold, RunsWithoutAllocating)
{
    Rig rig(44100.0f, 44);
    rig.patchRamp();
    HoldSource rate(44, 0.5f, kCadenceTrame);
    rig.sh->ConnectionEntree(CSampleAndHold::kPortFrequence, &rate.record, 2, 0, 0);
    rig.sh->AmountConnectionEntree(2, CSampleAndHold::kPortFrequence, 0, 12.0f);
    rig.sh->SetSampleAndHold(20.0f, -3.0, 1, 90.0f, 1.0f);
    test::AllocationCounter counter;
    for (int b = 0; b < 500; ++b)
        rig.sh->Traitement();
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
} // namespace velto
