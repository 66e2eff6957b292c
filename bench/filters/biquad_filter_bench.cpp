// Cost of one equaliser band (the table-corrected biquad) per sample: a settled shelf without and with its
// FIR correction, and a band whose gain changes every frame, so that each frame runs a redesign step.
#include "dsp/constants.h"
#include "filters/biquad_filter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

using namespace velto;

void BM_Shelf(benchmark::State& state)
{
    const auto freq = static_cast<float>(state.range(0));
    const bool moving = state.range(1) != 0;
    CFiltrage12dB filter;
    filter.Init(44100.0f, kFrameLength);
    filter.SetTypeFiltre(kReponsePlateauHaut);
    filter.SetTableOn(1);
    filter.SetCorrection(1);
    filter.SetParamFiltre(freq, 6.0f, 1.0f);
    std::vector<float> audio(kFrameLength);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (float& x : audio)
    {
        x = noise(rng);
    }
    for (int i = 0; i < 400; ++i)
    {
        filter.Filtrage12dB(audio.data(), audio.data(), kFrameLength);
    }
    int frame = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            filter.SetParamFiltre(freq, (++frame % 2) != 0 ? 6.0f : 5.0f, 1.0f);
        }
        filter.Filtrage12dB(audio.data(), audio.data(), kFrameLength);
        benchmark::DoNotOptimize(audio.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrameLength);
}

// 1 kHz: no correction; 10 kHz: 10 to 22 taps with the section; 16 kHz: the correction alone.
BENCHMARK(BM_Shelf)->Args({1000, 0})->Args({10000, 0})->Args({16000, 0})->Args({10000, 1});

} // namespace
