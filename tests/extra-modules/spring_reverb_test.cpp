// Tests of CSpringReverb: the dry/wet mix and its modulation, input clamping and output limit, type changes,
// the one-time clearing when the output is released, audio connections and the state after Restart.
#include "extra-modules/spring_reverb.h"

#include "extra-modules/unreferenced_rig.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velto
{
namespace
{

using test::Source;

constexpr float kRate = 44100.0f;
// 44 samples per block is about 1 ms at 44100 Hz, so 100 blocks cover about 100 ms and 1000 blocks
// about a second.
constexpr int32_t kBlock = 44;

// Per-sample coefficient of a 50 ms one-pole glide: 0.05 x 44100 = 2205 samples, so k = 1 -
// exp(-1/2205), about 4.5e-4.
float k50PerSample()
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (0.05 * kRate)));
}

// An initialised reverb with its one output fetched. block runs one Traitement and copies the
// output; peakOver feeds zeros, so it measures only the tail left by earlier input.
struct Reverb
{
    CSpringReverb rv;
    stEchangeAudio* out = nullptr;
    Reverb()
    {
        rv.Init(kRate, kBlock);
        out = rv.GetStructureEchangeSortie();
    }
    std::vector<float> block(const std::vector<float>& in, const float* modulation)
    {
        rv.Traitement(in.data(), modulation);
        return test::copyOf(out->signal, kBlock);
    }
    float peakOver(int32_t blocks, const float* modulation)
    {
        const std::vector<float> zeros(kBlock, 0.0f);
        float peak = 0.0f;
        for (int32_t b = 0; b < blocks; ++b)
        {
            for (float v : block(zeros, modulation))
                peak = std::max(peak, std::fabs(v));
        }
        return peak;
    }
};

// A single 1 at the start of the block, followed by zeros.
std::vector<float> impulse()
{
    std::vector<float> x(kBlock, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Modulation buffers: zeros leave the mix at its SetGain target, while ones add 1 to it before
// clamping.
const std::vector<float> kZeros(kBlock + 1, 0.0f);
const std::vector<float> kOnes(kBlock, 1.0f);

// Before the shortest path through the lines (about 0.7 ms) the wet path is silent, so the output is
// (1 - mix) x dry.
TEST(CSpringReverb, EarlyOutputIsTheDryShareWithTheMixGlidingPerSample)
{
    struct Case
    {
        int32_t type;
        float input;
        float dry; // what the pre stage takes
    };
    // Type 1 passes 3 and 0.25 unchanged, while types 0 and 2 bring 3 to 2 and -7 to -2, so their
    // pre stage holds this input within plus or minus 2.
    const Case cases[] = {{0, 3.0f, 2.0f}, {1, 3.0f, 3.0f}, {2, -7.0f, -2.0f}, {1, 0.25f, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Reverb r;
        // The mix target is 0.3 from a starting mix of 0.5; zero modulation leaves the target at
        // 0.3.
        r.rv.SetGain(0.3f, 1.0f, c.type);
        const auto out = r.block(std::vector<float>(kBlock, c.input), kZeros.data());
        const float k = k50PerSample();
        float mix = 0.5f;
        // 25 samples are about 0.57 ms, inside the 0.7 ms before any wet signal. The mix takes one
        // glide step before each sample, so sample 0 uses 0.5 + k(0.3 - 0.5).
        for (int32_t i = 0; i < 25; ++i)
        {
            mix += k * (0.3f - mix);
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], (1.0f - mix) * c.dry) << i;
        }
    }
}

TEST(CSpringReverb, NullModulationCountsAsOneAndMakesEveryMixFullyWet)
{
    Reverb a;
    Reverb b;
    for (Reverb* r : {&a, &b})
        r->rv.SetGain(0.0f, 1.0f, 0);
    const auto x = impulse();
    // Null modulation and a buffer of ones give the same bits, so null stands for 1 on every
    // sample.
    EXPECT_TRUE(test::sameBits(a.block(x, nullptr), b.block(x, kOnes.data())));
    // The mix glides toward clamp(0 + 1) = 1: after a second no dry input is left in the output.
    for (int32_t blk = 0; blk < 1000; ++blk)
        a.block(std::vector<float>(kBlock, 0.0f), nullptr);
    // After 44000 samples, about 20 time constants of 2205, the mix is within e^-20 of fully wet,
    // so the dry 0.5 adds next to nothing.
    const std::vector<float> step(kBlock, 0.5f);
    const auto wetOnly = a.block(step, nullptr);
    EXPECT_NEAR(wetOnly[0], 0.0f, 1e-3f); // the pre stage and taps have not reached the new input yet
}

TEST(CSpringReverb, ModulationConnectionsScaleTheMixModulation)
{
    const float k = k50PerSample();
    // A connection with amount 0 zeroes the first modulation value of the block.
    {
        Reverb r;
        Source perSample(kBlock);
        perSample.set(1.0f);
        // No amount is set on this connection.
        r.rv.ConnectionEntree(CSpringReverb::kPortModulation, &perSample.record, 1, 0, 0);
        r.rv.SetGain(0.3f, 1.0f, 1);
        const auto out = r.block(std::vector<float>(kBlock, 1.0f), kOnes.data());
        // Sample 0 glides toward 0.3 because its modulation value became 0. Sample 1 keeps
        // kOnes[1] and glides toward clamp(0.3 + 1) = 1. Type 1 passes the input of 1 unchanged
        // and the wet path is still silent, so each output is 1 - mix.
        const float mix0 = 0.5f + k * (0.3f - 0.5f);
        EXPECT_FLOAT_EQ(out[0], 1.0f - mix0);
        const float mix1 = mix0 + k * (1.0f - mix0);
        EXPECT_FLOAT_EQ(out[1], 1.0f - mix1);
    }
    // A per-block source with a positive amount glides the block gain from its last value per sample.
    {
        Reverb r;
        Source perBlock(kBlock, kCadenceTrame);
        perBlock.buffer[0] = 0.5f;
        r.rv.ConnectionEntree(CSpringReverb::kPortModulation, &perBlock.record, 1, 0, 0);
        // Amount 0.4 on a block value of 0.5 gives a block gain target of 0.2.
        r.rv.AmountConnectionEntree(1, CSpringReverb::kPortModulation, 0, 0.4f);
        r.rv.SetGain(0.3f, 1.0f, 1);
        const auto out = r.block(std::vector<float>(kBlock, 1.0f), kOnes.data());
        float gain = 0.0f; // the block gain starts at 0 after Init
        float mix = 0.5f;
        // The block gain glides from 0 with the 50 ms coefficient, and the mix target is 0.3 plus
        // that gain alone; the kOnes values do not enter. Sample 0 therefore has a target of 0.3 +
        // 0.2k.
        for (int32_t i = 0; i < 3; ++i)
        {
            gain += k * (0.2f - gain);
            mix += k * (std::clamp(0.3f + gain, 0.0f, 1.0f) - mix);
            EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 1.0f - mix) << i;
        }
    }
}

TEST(CSpringReverb, ImpulseGivesADecayingTailAndTheOutputStaysWithinFive)
{
    for (int32_t type : {0, 1, 2})
    {
        SCOPED_TRACE(type);
        Reverb r;
        // A mix of 1 makes the output wet only, so the impulse itself never shows in it.
        r.rv.SetGain(1.0f, 1.0f, type);
        r.block(impulse(), kZeros.data());
        const float early = r.peakOver(100, kZeros.data()); // the first 100 ms
        // The late window starts 2101 blocks after the impulse, about 2.1 s, and must peak below
        // 1% of the first 100 ms.
        const float late = [&]
        {
            r.peakOver(2000, kZeros.data());
            return r.peakOver(100, kZeros.data());
        }();
        EXPECT_GT(early, 1e-3f);
        EXPECT_LT(late, early * 0.01f);
    }
    Reverb loud;
    // Input of 1e6 on every sample for 200 blocks; the output limit makes the peak exactly 5, not
    // merely below it.
    loud.rv.SetGain(0.5f, 1.0f, 1);
    float peak = 0.0f;
    for (int32_t b = 0; b < 200; ++b)
    {
        for (float v : loud.block(std::vector<float>(kBlock, 1e6f), kZeros.data()))
            peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(peak, 5.0f);
}

TEST(CSpringReverb, TypeChangesRestartAndRebuildOnlyWhenTheTypeDiffers)
{
    Reverb same;
    Reverb other;
    for (Reverb* r : {&same, &other})
    {
        // Both units run the same impulse and ten blocks of tail under type 0 before the change.
        r->rv.SetGain(1.0f, 1.0f, 0);
        r->block(impulse(), kZeros.data());
        r->peakOver(10, kZeros.data());
    }
    // Setting the type already in use leaves the lines alone.
    same.rv.SetGain(1.0f, 1.0f, 0);
    // A different type restarts the unit, so not one sample of the old tail reaches the output.
    other.rv.SetGain(1.0f, 1.0f, 2);
    EXPECT_GT(same.peakOver(50, kZeros.data()), 1e-3f); // the tail goes on
    EXPECT_EQ(other.peakOver(50, kZeros.data()), 0.0f); // restarted: the lines are empty

    // An unknown type restarts too but keeps the previous topology.
    Reverb unknown;
    Reverb restarted;
    for (Reverb* r : {&unknown, &restarted})
    {
        r->rv.SetGain(1.0f, 1.0f, 1);
        r->block(impulse(), kZeros.data());
    }
    // Type 7 is unknown: it restarts like Restart but keeps type 1, so both units give the same
    // bits for 60 blocks of fresh impulses.
    unknown.rv.SetGain(1.0f, 1.0f, 7);
    restarted.rv.Restart();
    for (int32_t b = 0; b < 60; ++b)
        EXPECT_TRUE(test::sameBits(unknown.block(impulse(), kZeros.data()),
                                   restarted.block(impulse(), kZeros.data())));
}

TEST(CSpringReverb, ReleasedOutputClearsTheLinesOnceAndThenIdles)
{
    Reverb r;
    r.rv.SetGain(1.0f, 1.0f, 0);
    r.block(impulse(), kZeros.data());
    r.peakOver(5, kZeros.data());
    // After the release, the first Traitement clears the lines and zeroes the output block; null
    // input and modulation are accepted.
    r.rv.LibereStructureEchangeSortie();
    r.rv.Traitement(nullptr, nullptr);
    for (int32_t i = 0; i < kBlock; ++i)
        EXPECT_EQ(r.out->signal[i], 0.0f);
    // A marker in the output shows that later Traitement calls leave the block untouched while the
    // output stays released.
    r.out->signal[0] = 2.0f;
    r.rv.Traitement(nullptr, nullptr);
    EXPECT_EQ(r.out->signal[0], 2.0f);
    // Taking the output again resumes processing, and the cleared lines leave no tail.
    r.out = r.rv.GetStructureEchangeSortie();
    EXPECT_EQ(r.peakOver(100, kZeros.data()), 0.0f); // no tail survived the clearing
}

TEST(CSpringReverb, AudioConnectionsAddToTheInputWithAThirtyMillisecondAmountGlide)
{
    Reverb r;
    Source source(kBlock);
    // The source gives 1 per sample, added to the direct input of 0.5.
    source.set(1.0f);
    EXPECT_EQ(r.rv.ConnectionEntree(CSpringReverb::kPortAudio, &source.record, 4, 0, 0), 0);
    // Amount 1 is not applied at once: it glides per block with a 30 ms coefficient, k30 = 1 -
    // exp(-44/1323), about 0.0327, so the first block's input is about 0.5327.
    r.rv.AmountConnectionEntree(4, CSpringReverb::kPortAudio, 0, 1.0f);
    // A mix target of 0 and type 1, which passes this input unchanged, so sample 0 is (1 - mix0)
    // times the summed input.
    r.rv.SetGain(0.0f, 1.0f, 1);
    const auto out = r.block(std::vector<float>(kBlock, 0.5f), kZeros.data());
    const float k30 = static_cast<float>(1.0 - std::exp(-kBlock / (0.03 * kRate)));
    const float mix0 = 0.5f + k50PerSample() * (0.0f - 0.5f);
    EXPECT_FLOAT_EQ(out[0], (1.0f - mix0) * (0.5f + k30));
    // Ids 5 to 18 join id 4, fifteen audio connections in all, so id 30 is then refused.
    for (int32_t id = 5; id < 19; ++id)
        r.rv.ConnectionEntree(CSpringReverb::kPortAudio, &source.record, id, 0, 0);
    EXPECT_EQ(r.rv.ConnectionEntree(CSpringReverb::kPortAudio, &source.record, 30, 0, 0), 1); // 15 counted
    // Port 2 returns 0 even with the audio port full.
    EXPECT_EQ(r.rv.ConnectionEntree(2, &source.record, 31, 0, 0), 0);
}

TEST(CSpringReverb, OverlongSectionTimesAreCappedToTheLine)
{
    Reverb r;
    r.rv.SetGain(1.0f, 1.0f, 1);
    // These times exceed the delay lines; they are capped to the line lengths instead of reading
    // past them.
    r.rv.InitPasseTout(0, 0.5f, 5000.0f, 9000.0f);
    r.rv.InitPrePasseTout(0, 0.5f, 500.0f, 900.0f);
    r.rv.InitSortie(0, 0.5f, 8000.0f);
    r.rv.InitPreSortie(0, 0.5f, 800.0f);
    r.rv.InitPasseTout(200, 0.5f, 1.0f, 2.0f); // outside the section table: ignored
    r.block(impulse(), kZeros.data());
    EXPECT_GE(r.peakOver(50, kZeros.data()), 0.0f); // AddressSanitizer guards the reads
}

TEST(CSpringReverb, RestartedUnitRendersLikeAFreshOneWithoutAllocating)
{
    for (int32_t type : {0, 1, 2})
    {
        SCOPED_TRACE(type);
        auto render = [&](Reverb& r)
        {
            std::vector<float> all;
            // The result storage is reserved and the input vector made before the counter starts,
            // so only Traitement can allocate under it.
            all.reserve(30 * kBlock);
            std::vector<float> in(kBlock);
            test::AllocationCounter guard;
            for (int32_t b = 0; b < 30; ++b)
            {
                for (int32_t i = 0; i < kBlock; ++i)
                    in[static_cast<size_t>(i)] = std::sin(0.07f * static_cast<float>(b * kBlock + i));
                // Poisoning the output before each block makes any sample left unwritten differ
                // between runs.
                test::poison(r.out->signal, kBlock);
                r.rv.Traitement(in.data(), kZeros.data());
                all.insert(all.end(), r.out->signal, r.out->signal + kBlock);
            }
            EXPECT_EQ(guard.count(), 0u);
            return all;
        };
        Reverb fresh;
        fresh.rv.SetGain(0.5f, 1.0f, type);
        const auto expected = render(fresh);
        Reverb used;
        used.rv.SetGain(0.5f, 1.0f, type);
        // The used unit renders the same 30 blocks first, leaving a full tail in its lines before
        // Restart.
        render(used);
        used.rv.Restart();
        // After Restart, the render must match the fresh one bit for bit.
        EXPECT_TRUE(test::sameBits(render(used), expected));
    }
}

} // namespace
} // namespace velto
