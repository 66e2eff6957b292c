// Cost of each effect per stereo sample at 44.1 kHz, frames of 44, as the engine runs them in place: the
// delay (feedback, cross-feedback and damping on, time modulated), the sounding chorus types 3, 4 and 5 with
// model 3, and the phaser at full depth and resonance.
#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/static_tables.h"
#include "effects/chorus.h"
#include "effects/delay.h"
#include "effects/phaser.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

using namespace velto;

// Every effect's Init gets this rate.
constexpr float kRate = 44100.0f;

// The source channels are filled once from noise with a fixed seed, so every run sees the same
// input. left and right are the work buffers that are processed in place.
struct Frames
{
    std::vector<float> left = std::vector<float>(kFrameLength);
    std::vector<float> right = std::vector<float>(kFrameLength);
    std::vector<float> sourceLeft = std::vector<float>(kFrameLength);
    std::vector<float> sourceRight = std::vector<float>(kFrameLength);
    Frames()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (int n = 0; n < kFrameLength; ++n)
        {
            sourceLeft[static_cast<size_t>(n)] = noise(rng);
            sourceRight[static_cast<size_t>(n)] = noise(rng);
        }
    }
    // Processing overwrites left and right, so each iteration restores them from the sources.
    // Without this, each frame would process the previous frame's output.
    void refill()
    {
        std::copy(sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy(sourceRight.begin(), sourceRight.end(), right.begin());
    }
};

// samples * 1e-9 with kIsRate is divided by elapsed seconds, giving billions of samples per
// second, and kInvert turns that into nanoseconds per sample. For example, 1e6 iterations of 44
// samples in 2.2 s give 0.02, shown as 50.
void reportPerSample(benchmark::State& state)
{
    const auto samples = static_cast<double>(state.iterations()) * kFrameLength;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Delay(benchmark::State& state)
{
    CDelai delay;
    delay.Init(kRate, kFrameLength);
    delay.SetTemps(375.0f, 500.0f, 0.0f, 0, 0, 0, 120, 0, 0);
    delay.SetLevel(0.6f, 0.5f, 0.2f, 0.2f);
    delay.SetDamp(0.4f);
    delay.SetDryWet(0.4f);
    // A constant 0.3 on every sample, connected as a bipolar per-sample source.
    std::vector<float> lfo(kFrameLength, 0.3f);
    stEchangeAudio source;
    initEchange(source, kTypeSortieSignal, kCadenceSample, kFormatBipolar, lfo.data());
    // Connection id 1 ties this connection to the amount set on the next line.
    delay.ConnectionEntree(CDelai::kPortTempsGauche, &source, 1, 0, 0);
    delay.AmountConnectionEntree(1, CDelai::kPortTempsGauche, 0, 0.1f);
    Frames frames;
    for (auto _ : state)
    {
        frames.refill();
        // Input and output pointers are the same buffers, so the delay runs in place.
        delay.TraitementStereo(nullptr, nullptr, frames.left.data(), frames.right.data(), frames.left.data(),
                               frames.right.data(), nullptr, nullptr, kFrameLength, 0);
        // Reading the first output sample keeps the work from being optimised away.
        benchmark::DoNotOptimize(frames.left[0]);
    }
    reportPerSample(state);
    // Fin runs after reporting, outside the timed loop.
    delay.Fin();
}

void BM_Chorus(benchmark::State& state)
{
    CChorus chorus;
    chorus.Init(kRate, kFrameLength);
    // The third argument is the chorus type taken from the benchmark argument (3, 4 or 5),
    // followed by model 3.
    chorus.SetParamChorus(10.0f, 0.7f, static_cast<int32_t>(state.range(0)), 3, 0.8f);
    chorus.SetFreqChorus(0.8f);
    chorus.SetDryWet(0.5f);
    Frames frames;
    for (auto _ : state)
    {
        frames.refill();
        chorus.Traitement(frames.left.data(), frames.right.data(), frames.left.data(), frames.right.data(),
                          nullptr, nullptr, kFrameLength);
        benchmark::DoNotOptimize(frames.left[0]);
    }
    reportPerSample(state);
    chorus.Fin();
}

void BM_Phaser(benchmark::State& state)
{
    // The phaser holds a pointer into these tables. They are declared first, so they outlive the
    // phaser in this scope.
    CTablesStatiques tables;
    CPhaser phaser;
    phaser.Init(kRate, tables.GetPtrTable(kTableSinus), kFrameLength, 0);
    phaser.setParametre(2000.0f, 1.0f, 1.0f, 0.5f, 0.7f);
    phaser.SetDryWet(0.6f);
    Frames frames;
    for (auto _ : state)
    {
        frames.refill();
        // In-place stereo processing, like the other effects.
        phaser.TraitementStereo(frames.left.data(), frames.right.data(), frames.left.data(),
                                frames.right.data(), kFrameLength);
        benchmark::DoNotOptimize(frames.left[0]);
    }
    reportPerSample(state);
    phaser.Fin();
}

BENCHMARK(BM_Delay);
// One run for each of the chorus types 3, 4 and 5.
BENCHMARK(BM_Chorus)->ArgName("type")->Arg(3)->Arg(4)->Arg(5);
BENCHMARK(BM_Phaser);

} // namespace
