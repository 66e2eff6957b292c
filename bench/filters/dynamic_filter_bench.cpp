// Cost of the chip-modelled filter per voice and sample, for each response at 44.1 and 96 kHz, at the
// instrument's setting (8x oversampling, full form, resonance 3, cutoff swept by a per-sample modulation).
#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/static_tables.h"
#include "filters/dynamic_filter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using namespace velto;

void BM_Response(benchmark::State& state)
{
    // The response type and the sample rate come from the argument product below.
    const auto type = static_cast<int32_t>(state.range(0));
    const auto rate = static_cast<float>(state.range(1));
    CTablesStatiques tables;
    CFiltreDynamique filter;
    // The filter gets pointers into tables, which is declared before it and so outlives it.
    filter.Init(rate, kFrameLength, tables.GetPtrTable(kTableAtan), tables.GetPtrTable(kTablePow96));

    std::vector<float> audio(kFrameLength);
    std::vector<float> sweep(kFrameLength);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int n = 0; n < kFrameLength; ++n)
    {
        audio[static_cast<size_t>(n)] = noise(rng);
        // A sine with amplitude 12 and a period of about 63 samples (2 pi / 0.1), feeding the
        // cutoff modulation.
        sweep[static_cast<size_t>(n)] = 12.0f * std::sin(static_cast<float>(n) * 0.1f);
    }
    stEchangeAudio audioRecord;
    stEchangeAudio sweepRecord;
    initEchange(audioRecord, kTypeSortieSignal, kCadenceSample, kFormatBipolar, audio.data());
    initEchange(sweepRecord, kTypeSortieSignal, kCadenceSample, kFormatBipolar, sweep.data());
    // Ids 1 and 2 tie each connection to its amount on the following line.
    filter.ConnectionEntree(kPortAudio, &audioRecord, 1, 0, 0);
    filter.AmountConnectionEntree(1, kPortAudio, 0, 1.0f);
    filter.ConnectionEntree(kPortFreq, &sweepRecord, 2, 0, 0);
    filter.AmountConnectionEntree(2, kPortFreq, 0, 1.0f);
    filter.SetFiltre(2000.0f, 3.0f, 0.0f, type, 1.0f, 0.3f, 1);
    // The output record is fetched once; its first sample is read in the loop to keep the work.
    stEchangeAudio* out = filter.GetStructureEchangeSortie();
    // Activated only after all connections and settings are in place.
    filter.Actif(1);

    for (auto _ : state)
    {
        // Takes no arguments and reads its input from the connected records.
        filter.Traitement();
        benchmark::DoNotOptimize(out->signal[0]);
    }
    const auto samples = static_cast<double>(state.iterations()) * kFrameLength;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    filter.Fin();
}

// Five responses times two rates make ten runs.
BENCHMARK(BM_Response)
    ->ArgNames({"type", "rate"})
    ->ArgsProduct({{kTypeLP24, kTypeLP12, kTypeHP12, kTypeBP12, kTypeBP6}, {44100, 96000}});

} // namespace
