// Tests of CRythmLfo: the pulse, ramp and burst positions over one period, the wrap and the deferred
// recompute, strokes sharing a block, the reset at a phase, the rate laws and their limits, the level and
// gate scaling of the continuous outputs, hand-outs, the input lists and the state test.
#include "extra-modules/rhythm_lfo.h"

#include "dsp/constants.h"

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

struct RythmSource
{
    std::vector<float> buffer;
    stEchangeAudio record;
    explicit RythmSource(int32_t block, float value = 0.0f) : buffer(static_cast<size_t>(block), value)
    {
        initEchange(record, kTypeSortieSignal, kCadenceTrame, kFormatNone, buffer.data());
    }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

// Output values by port, for one block.
struct Frame
{
    float v4, v5, v6, v7, v8;
};

struct Rig
{
    std::unique_ptr<CRythmLfo> lfo = std::make_unique<CRythmLfo>();
    int32_t block;
    float* out[5] = {};
    std::vector<std::unique_ptr<RythmSource>> sources;

    explicit Rig(float rate = 44100.0f, int32_t blockLength = kFrameLength) : block(blockLength)
    {
        lfo->Init(rate, blockLength);
        for (int32_t p = 0; p < 5; ++p)
            out[p] = lfo->GetStructureEchangeSortie(CRythmLfo::kSortie78 + p)->signal;
    }
    Frame run()
    {
        lfo->Traitement();
        return {out[0][0], out[1][0], out[2][0], out[3][0], out[4][0]};
    }
    RythmSource& patch(int32_t port, float value, float amount, int32_t mode = 0)
    {
        sources.push_back(std::make_unique<RythmSource>(block, value));
        const auto id = static_cast<int32_t>(sources.size());
        lfo->ConnectionEntree(port, &sources.back()->record, id, mode, 0);
        lfo->AmountConnectionEntree(id, port, 0, amount);
        return *sources.back();
    }
};

// First block (1-based) from `from` on where `value` of the frame becomes `target`.
template <typename Get>
int32_t firstBlock(const std::vector<Frame>& frames, Get get, float target, size_t from = 0)
{
    for (size_t i = from; i < frames.size(); ++i)
    {
        if (get(frames[i]) == target)
            return static_cast<int32_t>(i) + 1;
    }
    return -1;
}

TEST(CRythmLfo, BeforeAnySetterEveryBlockWrapsAndShowsTheDegeneratePattern)
{
    Rig rig;
    for (int b = 0; b < 3; ++b)
    {
        const Frame f = rig.run();
        EXPECT_EQ(f.v4, 1.0f);
        EXPECT_EQ(f.v5, 1.0f);
        EXPECT_EQ(f.v6, 1.0f);
        EXPECT_EQ(f.v7, 0.0f);
        EXPECT_EQ(f.v8, 0.25f);
    }
}

// One hertz at 44.1 kHz in blocks of 44: the first block wraps (the period is still 0) and installs
// P = 44100, so the counter reads 44 x n at block n.
TEST(CRythmLfo, PulsesRiseAtTheirFractionsOfThePeriodAndFallAtTheWrap)
{
    Rig rig;
    rig.lfo->SetFrequence(1.0f, 1.0);
    std::vector<Frame> frames;
    for (int b = 0; b < 1100; ++b)
        frames.push_back(rig.run());
    const auto v4 = [](const Frame& f) { return f.v4; };
    const auto v5 = [](const Frame& f) { return f.v5; };
    const auto v6 = [](const Frame& f) { return f.v6; };
    EXPECT_EQ(firstBlock(frames, v6, 1.0f, 1), 836); // 36784 >= 36750
    EXPECT_EQ(firstBlock(frames, v4, 1.0f, 1), 877); // 38588 >= 38587.5
    EXPECT_EQ(firstBlock(frames, v5, 1.0f, 1), 940); // 41360 >= 41343.75
    EXPECT_EQ(frames[834].v6, 0.0f);
    // 44132 >= 44100 at block 1003: everything falls, the counter restarts at 32.
    EXPECT_EQ(frames[1001].v5, 1.0f);
    const Frame& wrap = frames[1002];
    EXPECT_EQ(wrap.v4, 0.0f);
    EXPECT_EQ(wrap.v5, 0.0f);
    EXPECT_EQ(wrap.v6, 0.0f);
    EXPECT_EQ(wrap.v7, 0.0f);
    EXPECT_EQ(wrap.v8, 0.0f);
}

TEST(CRythmLfo, RampClimbsOverTheLastEighthAndBurstStrokesFallFromTheirHeights)
{
    Rig rig;
    rig.lfo->SetFrequence(1.0f, 1.0);
    std::vector<Frame> frames;
    for (int b = 0; b < 1003; ++b)
        frames.push_back(rig.run());
    const float rampStep = static_cast<float>(8.0 * 44.0 / 44100.0);
    EXPECT_EQ(frames[875].v7, 0.0f);
    EXPECT_FLOAT_EQ(frames[876].v7, rampStep);
    // 126 blocks from 7/8 to the wrap.
    EXPECT_NEAR(frames[1001].v7, 126.0f * rampStep, 1e-4f);
    EXPECT_NEAR(frames[1001].v7, 1.0f, 0.01f);
    // Strokes at 31/32 P = 42721.875 (block 971), then every P / 128 = 344.53 samples.
    const float decrement = static_cast<float>(128.0 * 44.0 / 44100.0);
    const int32_t starts[4] = {971, 979, 987, 995};
    const float heights[4] = {1.0f, 0.75f, 0.5f, 0.25f};
    EXPECT_EQ(frames[969].v8, 0.0f);
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const Frame& f = frames[static_cast<size_t>(starts[k] - 1)];
        EXPECT_FLOAT_EQ(f.v8, heights[k] - decrement * heights[k]);
    }
    // Not limited at 0: the stroke overshoots before the next one starts.
    EXPECT_LT(frames[977].v8, 0.0f);
}

// 1280 Hz, 1 Hz and blocks of 20: strokes at 1240, 1250, 1260 and 1270 samples, decrements 2, 1.5, 1, 0.5.
TEST(CRythmLfo, StrokesThatShareABlockStartTogetherAndDecayWithTheLaterDecrement)
{
    Rig rig(1280.0f, 20);
    rig.lfo->SetFrequence(1.0f, 1.0);
    std::vector<Frame> frames;
    for (int b = 0; b < 64; ++b)
        frames.push_back(rig.run());
    EXPECT_FLOAT_EQ(frames[61].v8, 1.0f - 2.0f); // block 62, counter 1240: first stroke
    EXPECT_FLOAT_EQ(frames[62].v8, 0.5f - 1.0f); // block 63, counter 1260: second and third
    EXPECT_EQ(frames[63].v8, 0.0f);              // block 64 wraps before the fourth
    EXPECT_EQ(frames[63].v5, 0.0f);
}

struct PhaseCase
{
    float argument;
    float phase;
};

TEST(CRythmLfo, SetPhaseQuantisesToHundredthsUpTo096)
{
    const PhaseCase cases[] = {{0.5f, 0.48f},   {0.0f, 0.0f},
                               {1.0f, 0.96f},   {0.25f, 0.24f},
                               {-3.0f, -2.87f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const PhaseCase& c : cases)
    {
        SCOPED_TRACE(c.argument);
        // The reset puts the counter at P x phase before the block adds its 20 samples; with P = 1280 the
        // phase shows through where the counter lands among the pulse and stroke positions.
        Rig rig(1280.0f, 20);
        rig.lfo->SetFrequence(1.0f, 1.0);
        rig.run();
        RythmSource reset(20, 1.0f);
        rig.lfo->ConnectionTrigg(CRythmLfo::kTriggReset, &reset.record);
        rig.lfo->SetPhase(c.argument);
        const Frame f = rig.run();
        const double counter = 1280.0 * static_cast<double>(c.phase) + 20.0;
        EXPECT_EQ(f.v6, counter >= 1280.0 * 5.0 / 6.0 ? 1.0f : 0.0f);
        EXPECT_EQ(f.v5, counter >= 1200.0 ? 1.0f : 0.0f);
        EXPECT_EQ(f.v8 != 0.0f, counter >= 1240.0);
    }
}

TEST(CRythmLfo, AResetHeldHighAtPhaseZeroKeepsThePulsesDown)
{
    Rig rig(1280.0f, 20);
    rig.lfo->SetFrequence(1.0f, 1.0);
    RythmSource reset(20, 1.0f);
    rig.lfo->ConnectionTrigg(CRythmLfo::kTriggReset, &reset.record);
    for (int b = 0; b < 200; ++b)
    {
        const Frame f = rig.run();
        if (b == 0)
            continue; // the first block still shows the pattern of a zero period
        ASSERT_EQ(f.v4 + f.v5 + f.v6, 0.0f) << b;
    }
    reset.set(0.0f);
    std::vector<Frame> frames;
    for (int b = 0; b < 60; ++b)
        frames.push_back(rig.run());
    // From 20 samples on, 5/6 of 1280 = 1066.7 is reached after 53 more blocks.
    EXPECT_EQ(firstBlock(
                  frames, [](const Frame& f) { return f.v6; }, 1.0f),
              53);
}

struct RateCase
{
    const char* name;
    float sampleRate;
    float rate;
    double factor;
    int32_t sync;
    float rateSum;
    int32_t wrapBlocks; // blocks of 4 samples between two falls of the 5/6 pulse
};

TEST(CRythmLfo, PeriodFollowsTheFreeTempoAndModulatedRate)
{
    const RateCase cases[] = {
        {"free 2.5 Hz", 1000.0f, 2.5f, 1.0, 0, 0.0f, 100},
        {"tempo 120, factor 1", 1000.0f, 1.0f, 1.0, 1, 0.0f, 125},
        {"tempo 120, factor -2", 1000.0f, 1.0f, -2.0, 1, 0.0f, 250},
        // +24 semitones on 2.5 Hz is 10 Hz: 100 samples.
        {"rate input +24", 1000.0f, 2.5f, 1.0, 0, 24.0f, 25},
        // Modulation clamps at 50 Hz: 200 samples at 10 kHz.
        {"rate input clamped at 50 Hz", 10000.0f, 2.5f, 1.0, 0, 200.0f, 50},
        // Without modulation the base rate is not clamped: 125 Hz is 80 samples at 10 kHz.
        {"free 125 Hz unclamped", 10000.0f, 125.0f, 1.0, 0, 0.0f, 20},
    };
    for (const RateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(c.sampleRate, 4);
        rig.lfo->SetFrequenceSynchro(c.sync, 120.0f);
        rig.lfo->SetFrequence(c.rate, c.factor);
        if (c.rateSum != 0.0f)
            rig.patch(CRythmLfo::kPortFrequence, 1.0f, c.rateSum);
        std::vector<int32_t> falls;
        float last = 0.0f;
        for (int32_t b = 1; b <= 1200 && falls.size() < 4; ++b)
        {
            const float v = rig.run().v6;
            if (last == 1.0f && v == 0.0f)
                falls.push_back(b);
            last = v;
        }
        ASSERT_GE(falls.size(), 3u);
        EXPECT_EQ(falls[2] - falls[1], c.wrapBlocks);
    }
}

TEST(CRythmLfo, ANewRateWaitsForTheNextWrap)
{
    Rig rig(1000.0f, 4);
    rig.lfo->SetFrequence(2.5f, 1.0); // 400 samples
    for (int b = 0; b < 50; ++b)
        rig.run();
    rig.lfo->SetFrequence(5.0f, 1.0); // 200 samples, from the wrap at block 101 on
    std::vector<Frame> frames;
    for (int b = 0; b < 60; ++b)
        frames.push_back(rig.run());
    // Still the old period: 5/6 of 400 = 333.3 is reached at counter 336 (block 84 overall).
    EXPECT_EQ(firstBlock(
                  frames, [](const Frame& f) { return f.v6; }, 1.0f),
              34);
}

TEST(CRythmLfo, ReglageHalvesTheRateScaledByTheInstanceDraw)
{
    Rig rig(1000.0f, 4);
    rig.lfo->SetFrequence(10.0f, 1.0);
    rig.lfo->SetReglage(0.0f); // variation 1: half of 10 Hz, 200 samples
    std::vector<int32_t> falls;
    float last = 0.0f;
    for (int32_t b = 1; b <= 400; ++b)
    {
        const float v = rig.run().v6;
        if (last == 1.0f && v == 0.0f)
            falls.push_back(b);
        last = v;
    }
    ASSERT_GE(falls.size(), 2u);
    EXPECT_EQ(falls[1] - falls[0], 50);
    EXPECT_GT(rig.lfo->valeurAleatInstance(), 0.0);
    EXPECT_LT(rig.lfo->valeurAleatInstance(), 1.0);
}

TEST(CRythmLfo, LevelAndGatedFadeScaleOnlyTheRampAndTheBurst)
{
    Rig rig(1280.0f, 20);
    rig.lfo->SetFrequence(1.0f, 1.0);
    rig.lfo->SetOutLevel(0.5f, 0.0f);
    rig.patch(CRythmLfo::kPortNiveau, 0.0f, -1.0f, 2); // unipolar mode, negative amount: 0.5 x (1 - 0) = 0.5
    std::vector<Frame> frames;
    for (int b = 0; b < 62; ++b)
        frames.push_back(rig.run());
    const Frame& f = frames[61]; // counter 1240: all pulses, ramp and the first stroke
    EXPECT_EQ(f.v4, 1.0f);
    EXPECT_EQ(f.v5, 1.0f);
    EXPECT_EQ(f.v6, 1.0f);
    const float level = 0.5f; // the level smoother has long settled at 0.5
    const float gain = 0.5f;  // without a gate the gain is the output level
    EXPECT_NEAR(f.v8, -1.0f * gain * level, 1e-5f);
    EXPECT_NEAR(f.v7, 0.125f * 7.0f * gain * level, 1e-5f); // 7 blocks of 20 x 8 / 1280 from 1120

    // A gate restarts the gain from 0 and the delay holds it there: the continuous outputs vanish, the
    // pulses stay.
    Rig gated(1280.0f, 20);
    gated.lfo->SetFrequence(1.0f, 1.0);
    RythmSource gate(20, 1.0f);
    gated.lfo->ConnectionTrigg(CRythmLfo::kTriggGate, &gate.record);
    gated.lfo->SetDelay(1000.0f, 10.0f); // 64 blocks
    for (int b = 0; b < 61; ++b)
        gated.run();
    const Frame g = gated.run();
    EXPECT_EQ(g.v6, 1.0f);
    EXPECT_EQ(g.v7, 0.0f);
    EXPECT_EQ(g.v8, 0.0f);
}

TEST(CRythmLfo, LastReleaseClearsTheOutputsOnce)
{
    Rig rig;
    rig.run();
    for (int32_t p = CRythmLfo::kSortie78; p <= CRythmLfo::kSortieSalve; ++p)
        rig.lfo->LibereStructureEchangeSortie(p);
    EXPECT_EQ(rig.lfo->OnOff(), 0);
    rig.lfo->Traitement();
    for (float* o : rig.out)
        EXPECT_EQ(o[kFrameLength - 1], 0.0f);
    rig.out[0][0] = 3.0f;
    rig.lfo->Traitement();
    EXPECT_EQ(rig.out[0][0], 3.0f);
}

TEST(CRythmLfo, PortsAnswerAndCapTheirListsAtFourEntries)
{
    Rig rig;
    RythmSource s(kFrameLength, 1.0f);
    EXPECT_EQ(rig.lfo->ConnectionEntree(2, &s.record, 1, 0, 0), -1);
    EXPECT_EQ(rig.lfo->GetStructureEchangeSortie(3), nullptr);
    EXPECT_EQ(rig.lfo->GetStructureEchangeSortie(9), nullptr);
    for (int32_t id = 1; id <= 4; ++id)
        EXPECT_EQ(rig.lfo->ConnectionEntree(CRythmLfo::kPortFrequence, &s.record, id, 0, 0), 0);
    EXPECT_EQ(rig.lfo->ConnectionEntree(CRythmLfo::kPortFrequence, &s.record, 5, 0, 0), 1);
}

// The unit has no Restart: a fresh Init after Fin must give a new unit's output bit for bit, into buffers
// poisoned with NaN, whatever ran before.
TEST(CRythmLfo, ReinitThenRenderMatchesAFreshUnitBitForBit)
{
    const auto render = [](Rig& rig)
    {
        RythmSource gate(kFrameLength, 1.0f);
        rig.lfo->ConnectionTrigg(CRythmLfo::kTriggGate, &gate.record);
        rig.lfo->SetFrequence(7.0f, 1.0);
        rig.lfo->SetDelay(3.0f, 5.0f);
        rig.patch(CRythmLfo::kPortNiveau, 0.3f, 0.8f, 2);
        std::vector<float> all;
        for (int b = 0; b < 400; ++b)
        {
            for (float* o : rig.out)
                std::fill(o, o + kFrameLength, std::numeric_limits<float>::quiet_NaN());
            rig.lfo->Traitement();
            for (float* o : rig.out)
                all.insert(all.end(), o, o + kFrameLength);
        }
        rig.lfo->ConnectionTrigg(CRythmLfo::kTriggGate, nullptr);
        return all;
    };
    Rig fresh;
    const std::vector<float> expected = render(fresh);

    Rig used;
    used.lfo->SetFrequence(0.3f, 1.0);
    used.lfo->SetPhase(0.7f);
    for (int b = 0; b < 77; ++b)
        used.run();
    used.lfo->Fin();
    used.lfo->Init(44100.0f, kFrameLength);
    used.sources.clear();
    for (int32_t p = 0; p < 5; ++p)
        used.out[p] = used.lfo->GetStructureEchangeSortie(CRythmLfo::kSortie78 + p)->signal;
    const std::vector<float> again = render(used);
    ASSERT_EQ(again.size(), expected.size());
    EXPECT_EQ(std::memcmp(again.data(), expected.data(), again.size() * sizeof(float)), 0);
    for (float v : again)
        ASSERT_FALSE(std::isnan(v));
}

TEST(CRythmLfo, EverySettingRunsWithoutAllocating)
{
    Rig rig;
    RythmSource reset(kFrameLength), gate(kFrameLength, 1.0f);
    rig.lfo->ConnectionTrigg(CRythmLfo::kTriggReset, &reset.record);
    rig.lfo->ConnectionTrigg(CRythmLfo::kTriggGate, &gate.record);
    RythmSource& rate = rig.patch(CRythmLfo::kPortFrequence, 0.0f, 30.0f);
    const double factors[] = {1.0, -3.0, 0.0, 4.0};
    test::AllocationCounter counter;
    for (int b = 0; b < 4000; ++b)
    {
        if (b % 500 == 0)
        {
            rig.lfo->SetFrequenceSynchro(b % 1000 == 0 ? 1 : 0, 140.0f);
            rig.lfo->SetFrequence(3.0f, factors[(b / 500) % 4]);
            rig.lfo->SetPhase(static_cast<float>(b % 7) / 7.0f);
        }
        rate.set(static_cast<float>(b % 11) / 11.0f - 0.5f);
        reset.set(b % 301 == 0 ? 1.0f : 0.0f);
        const Frame f = rig.run();
        ASSERT_FALSE(std::isnan(f.v7 + f.v8));
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST(CRythmLfo, InstancesAreCountedAndNeverBelowZero)
{
    const int64_t before = CRythmLfo::instanceCount();
    {
        CRythmLfo a, b;
        EXPECT_EQ(CRythmLfo::instanceCount(), before + 2);
        EXPECT_NE(a.valeurAleatInstance(), b.valeurAleatInstance());
    }
    EXPECT_EQ(CRythmLfo::instanceCount(), before);
}

} // namespace
} // namespace velto
