// A long run of the phaser, the chorus and a bare effect LFO with randomly swept LFO rates and phase offsets,
// meant for the sanitizer tree, where any read outside the sine tables stops it. It is disabled, so that no
// ordinary run takes its time; run it by hand for VELTO_SOAK_SECONDS (600 by default):
//   VELTO_SOAK_SECONDS=600 velto_effects_tests --gtest_also_run_disabled_tests
//   --gtest_filter='EffectLfoSoak.*'
#include "effects/chorus.h"
#include "effects/effect_lfo.h"
#include "effects/phaser.h"

#include "dsp/static_tables.h"
#include "effect_rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace velto
{
namespace
{

// Block length in samples, about 1 ms at kRate.
constexpr int32_t kFrame = 44;
constexpr float kRate = 44100.0f;

double soakSeconds()
{
    const char* text = std::getenv("VELTO_SOAK_SECONDS");
    // An unset variable, or one that atof reads as zero or less, falls back to 600 seconds.
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 600.0;
}

TEST(EffectLfoSoak, DISABLED_PhaserChorusAndLfoUnderSweptRatesAndOffsets)
{
    CTablesStatiques tables;
    CPhaser phaser;
    phaser.Init(kRate, tables.GetPtrTable(kTableSinus), kFrame, 0);
    CChorus chorus;
    chorus.Init(kRate, kFrame);
    chorus.SetDryWet(0.7f);
    CLfoSin lfo;
    // A null table makes this LFO build its own sine, unlike the phaser, which reads the shared
    // static table.
    lfo.Init(kRate, 1, nullptr, 0, 0.3f);

    // The fixed seed makes the run replay the same sequence of settings; only the number of
    // segments depends on the time taken.
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // 0.01 × 2000^u is log-uniform, so u = 0.5 gives about 0.45 Hz and every octave is equally
    // likely.
    const auto rate = [&] { return 0.01f * std::pow(2000.0f, unit(rng)); }; // 0.01 .. 20 Hz, even in octaves
    std::uniform_int_distribution<int32_t> type(0, CChorus::kTypeCount - 1);
    const int32_t models[] = {0, 1, 3};
    // A setting lasts 1 to 2000 blocks, about 1 ms to 2 s of audio.
    std::uniform_int_distribution<int32_t> segmentBlocks(1, 2000);

    std::vector<float> left(kFrame);
    std::vector<float> right(kFrame);
    std::vector<float> extraLeft(kFrame);
    std::vector<float> extraRight(kFrame);
    long long segments = 0;
    long long blocks = 0;
    const auto start = std::chrono::steady_clock::now();
    const double limit = soakSeconds();
    double elapsed = 0.0;
    // Time is checked only between segments, so a run can overshoot the limit by up to one
    // segment.
    while (elapsed < limit)
    {
        phaser.setParametre(200.0f + 4000.0f * unit(rng), unit(rng), unit(rng), rate(), unit(rng));
        chorus.SetParamChorus(20.0f * unit(rng), unit(rng), type(rng), models[rng() % 3], 2.0f * unit(rng));
        chorus.SetFreqChorus(rate());
        lfo.SetFrequence(rate());
        // Offsets span −3 .. 3 half cycles, past a full cycle both ways, so the shifted positions
        // must fold in both directions.
        lfo.SetDephasage(6.0f * unit(rng) - 3.0f);
        lfo.SetDephasage2(6.0f * unit(rng) - 3.0f);
        lfo.SetDephasage3(6.0f * unit(rng) - 3.0f);
        const int32_t count = segmentBlocks(rng);
        for (int32_t b = 0; b < count; ++b)
        {
            // The noise is seeded by the block index, so each block differs but replays
            // identically.
            const std::vector<float> in = test::noise(kFrame, static_cast<uint32_t>(blocks), 0.5f);
            phaser.TraitementStereo(in.data(), in.data(), left.data(), right.data(), kFrame);
            ASSERT_TRUE(test::allFinite(left) && test::allFinite(right)) << "phaser, block " << blocks;
            // The chorus overwrites the phaser's outputs, which is why each effect is checked
            // right after it runs.
            chorus.Traitement(in.data(), in.data(), left.data(), right.data(), extraLeft.data(),
                              extraRight.data(), kFrame);
            ASSERT_TRUE(test::allFinite(left) && test::allFinite(right)) << "chorus, block " << blocks;
            for (int32_t i = 0; i < kFrame; ++i)
            {
                lfo.GestionLfo();
                const float sum =
                    lfo.SortieLFODephasee() + lfo.SortieLFODephasee2() + lfo.SortieLFODephasee3();
                // Each table sine is at most 1 in magnitude, so a sum above 3 means a read outside
                // the table.
                ASSERT_LE(std::fabs(sum), 3.0f) << "LFO, block " << blocks;
            }
            ++blocks;
        }
        ++segments;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("soak: %.0f s, %lld settings, %lld blocks of %d samples (%.0f s of audio) per effect\n",
                elapsed, segments, blocks, kFrame, static_cast<double>(blocks) * kFrame / kRate);
    lfo.Fin();
    chorus.Fin();
    phaser.Fin();
}

} // namespace
} // namespace velto
