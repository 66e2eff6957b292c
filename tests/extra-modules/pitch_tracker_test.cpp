// Tests of CPitchTracker: tracking sines, snapping to notes, the zero reference, freezing by gate or skip,
// the range limits, the output record and the one-time clearing, and the state after Init.
#include "extra-modules/pitch_tracker.h"

#include "extra-modules/unreferenced_rig.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace velto
{
namespace
{

using test::Source;

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 44;
constexpr double kSemitonesPerLog = 17.31234;
constexpr float kMiddleC = 261.62f;

struct Tracker
{
    CPitchTracker pt;
    stEchangeAudio* out = nullptr;
    int64_t t = 0;
    std::vector<float> in = std::vector<float>(kBlock);
    Tracker()
    {
        pt.Init(kRate, kBlock);
        out = pt.GetStructureEchangeSortie();
        pt.Actif(1);
        pt.SetQualite(20.0f, 1.0f); // the 1 ms default follows every block's jitter
        pt.SetZero(1.0f, 3, 0);     // zero at middle C, no snapping
    }
    void fill(double hz)
    {
        for (int32_t i = 0; i < kBlock; ++i, ++t)
            in[static_cast<size_t>(i)] = static_cast<float>(
                0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(t) / kRate));
    }
    void run(double hz, int32_t blocks)
    {
        for (int32_t b = 0; b < blocks; ++b)
        {
            fill(hz);
            pt.TraitementBuffer(in.data(), nullptr);
        }
    }
    // The frequency the output stands for, with the zero reference at middle C.
    double hz() const
    {
        return kMiddleC * std::exp(static_cast<double>(out->signal[0]) * 48.0 / kSemitonesPerLog);
    }
};

TEST(CPitchTracker, FollowsSinesAcrossTheRange)
{
    for (double hz : {110.0, 220.0, 330.0, 600.0, 800.0})
    {
        SCOPED_TRACE(hz);
        Tracker t;
        t.run(hz, 1500);
        // The zero-crossing count drops one sample per half period, so a lock reads a little sharp.
        EXPECT_NEAR(t.hz(), hz, 0.03 * hz);
    }
}

TEST(CPitchTracker, SnapsToNotesAndReadsQuarterPerOctaveAboveTheZero)
{
    Tracker c4;
    c4.pt.SetZero(1.0f, 3, 1);
    c4.run(261.62, 1500);
    EXPECT_EQ(c4.out->signal[0], 0.0f);
    Tracker c5;
    c5.pt.SetZero(1.0f, 3, 1);
    c5.run(523.25, 1500);
    EXPECT_NEAR(c5.out->signal[0], 0.25f, 1e-4f);
    Tracker a4;
    a4.pt.SetSnapOn(1);
    a4.run(440.0, 1500);
    EXPECT_NEAR(a4.hz(), 440.0, 0.01);
}

TEST(CPitchTracker, ZeroReferenceFollowsTheOctaveCode)
{
    struct Case
    {
        int32_t octave;
        float factor;
    };
    const Case cases[] = {{0, 4.0f},  {1, 4.0f},   {2, 2.0f},    {3, 1.0f}, {4, 0.5f},
                          {5, 0.25f}, {6, 0.125f}, {7, 0.0625f}, {8, 1.0f}, {-1, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.octave);
        Tracker t;
        t.pt.SetZero(0.5f, c.octave, 0);
        t.run(0.0, 3); // silence: the estimate stays at 500 Hz
        const double expected = std::log(500.0 / (kMiddleC * 0.5f * c.factor)) * kSemitonesPerLog / 48.0;
        EXPECT_NEAR(t.out->signal[0], expected, 1e-5);
    }
}

TEST(CPitchTracker, AZeroReferenceThatIsNoFrequencyKeepsThePreviousOne)
{
    const float factors[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1e38f};
    for (const float factor : factors)
    {
        SCOPED_TRACE(factor);
        Tracker t;
        t.pt.SetZero(factor, 0, 0); // 1e38 x 261.62 x 4 overflows to infinity
        t.run(0.0, 3);              // silence: the estimate stays at 500 Hz, the reference at middle C
        ASSERT_TRUE(std::isfinite(t.out->signal[0]));
        EXPECT_NEAR(t.hz(), 500.0, 0.01);
    }
}

TEST(CPitchTracker, GateOrSkipFreezesTheEstimate)
{
    Tracker t;
    Source audio(kBlock);
    Source gate(kBlock);
    EXPECT_EQ(t.pt.ConnectionEntree(CPitchTracker::kPortAudio, &audio.record, 1, 0, 0), 0);
    EXPECT_EQ(t.pt.ConnectionEntree(CPitchTracker::kPortAudio, &audio.record, 9, 0, 0), 1); // one only
    t.pt.AmountConnectionEntree(1, CPitchTracker::kPortAudio, 0, 1.0f);
    t.pt.ConnectionEntree(CPitchTracker::kPortGate, &gate.record, 2, 0, 0);
    auto run = [&](double hz, int32_t blocks, float gateLevel, int32_t skip)
    {
        gate.set(gateLevel);
        for (int32_t b = 0; b < blocks; ++b)
        {
            t.fill(hz);
            audio.buffer = t.in;
            t.pt.Traitement(skip);
        }
    };
    run(220.0, 1500, 1.0f, 0);
    const float locked = t.out->signal[0];
    EXPECT_NEAR(t.hz(), 220.0, 7.0);
    gate.set(1.0f);
    gate.buffer[17] = 0.3f; // one low sample anywhere in the block
    for (int32_t b = 0; b < 300; ++b)
    {
        t.fill(330.0);
        audio.buffer = t.in;
        t.pt.Traitement(0);
    }
    EXPECT_EQ(t.out->signal[0], locked);
    run(330.0, 300, 1.0f, 1);
    EXPECT_EQ(t.out->signal[0], locked);
    t.pt.SetAlgo(50.0f, 1000.0f, 0); // without the gate check the low gate no longer freezes
    run(330.0, 1500, 0.0f, 0);
    EXPECT_NEAR(t.hz(), 330.0, 10.0);
}

TEST(CPitchTracker, EstimateStaysInsideTheRange)
{
    struct Case
    {
        double hz;
        float low;
        float high;
    };
    // The last two give the range the wrong way round: it still bounds the estimate, and a pitch inside
    // it is followed.
    const Case cases[] = {{30.0, 80.0f, 1000.0f},
                          {3000.0, 50.0f, 700.0f},
                          {10.0, 0.0f, 1000.0f},
                          {3000.0, 700.0f, 50.0f},
                          {300.0, 1000.0f, 80.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hz);
        SCOPED_TRACE(c.low);
        const double low = std::min(c.low, c.high);
        const double high = std::max(c.low, c.high);
        Tracker t;
        t.pt.SetAlgo(c.low, c.high, 1);
        for (int32_t b = 0; b < 1000; ++b)
        {
            t.run(c.hz, 1);
            ASSERT_GE(t.hz(), low * 0.999) << b;
            ASSERT_LE(t.hz(), high * 1.001) << b;
        }
        if (c.low > c.high && c.hz > low && c.hz < high)
        {
            EXPECT_NEAR(t.hz(), c.hz, 10.0);
        }
    }
}

TEST(CPitchTracker, OutputDeclaresOneValuePerBlockAndFillsTheBlockWithIt)
{
    Tracker t;
    EXPECT_EQ(t.out->cadence, kCadenceTrame);
    t.pt.SetQualite(0.0f, 0.5f); // smoothing 0 reads 0.1 ms; the level glides toward 0.5
    t.run(300.0, 20);
    for (int32_t i = 1; i < kBlock; ++i)
        EXPECT_EQ(t.out->signal[i], t.out->signal[0]);
}

TEST(CPitchTracker, WithoutAListenerOrInputTheOutputIsClearedOnce)
{
    Tracker t;
    Source audio(kBlock);
    t.run(300.0, 10);
    ASSERT_NE(t.out->signal[0], 0.0f);
    t.pt.Traitement(0); // no audio connection: the one-time clearing
    EXPECT_EQ(t.out->signal[0], 0.0f);
    t.out->signal[0] = 2.0f;
    t.pt.Traitement(0);
    EXPECT_EQ(t.out->signal[0], 2.0f);
    t.pt.LibereStructureEchangeSortie();
    EXPECT_EQ(t.pt.OnOff(), 0);
    t.run(300.0, 1); // the buffer call needs a user
    EXPECT_EQ(t.out->signal[0], 2.0f);
    EXPECT_EQ(t.pt.ConnectionEntree(2, &audio.record, 1, 0, 0), 0);
}

TEST(CPitchTracker, ReinitialisedUnitMatchesAFreshOneWithoutAllocating)
{
    auto render = [](Tracker& t)
    {
        std::vector<float> all;
        all.reserve(800);
        test::AllocationCounter guard;
        for (int32_t b = 0; b < 400; ++b)
        {
            test::poison(t.out->signal, kBlock);
            t.run(b < 200 ? 180.0 : 410.0, 1);
            all.push_back(t.out->signal[0]);
            all.push_back(t.out->signal[kBlock - 1]);
        }
        EXPECT_EQ(guard.count(), 0u);
        return all;
    };
    Tracker fresh;
    const auto expected = render(fresh);
    Tracker used;
    render(used);
    used.pt.Init(kRate, kBlock);
    used.out = used.pt.GetStructureEchangeSortie();
    used.pt.Actif(1);
    used.pt.SetQualite(20.0f, 1.0f);
    used.pt.SetZero(1.0f, 3, 0);
    used.t = 0;
    EXPECT_TRUE(test::sameBits(render(used), expected));
}

} // namespace
} // namespace velto
