// COscillateur rendering cost per sample: saw and pulse, low and high, free-running and hard-synced.
#include "modules/oscillator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

using velto::COscillateur;

constexpr float kRate = 44100.0f;
constexpr int32_t kFrame = 44;
constexpr int32_t kMarkFrames = 256; // frames of master sync marks replayed to the synced oscillator

// Renders one oscillator; with sync, its sync input replays marks recorded from a master at 0.37 x its
// frequency, so that only the synced oscillator is timed.
void renderOscillator(benchmark::State& state)
{
    const bool pulse = state.range(0) == 1;
    const auto hz = static_cast<float>(state.range(1));
    const bool sync = state.range(2) == 1;

    std::vector<int32_t> marks(static_cast<size_t>(kMarkFrames * kFrame), -1);
    std::array<int32_t, kFrame> frameMarks{};
    frameMarks.fill(-1);
    velto::stEchangeAudio replay{};
    velto::initEchange(replay, velto::kTypeSortieSync, velto::kCadenceSample, velto::kFormatOscillator,
                       nullptr);
    replay.reserve1 = frameMarks.data();
    if (sync)
    {
        COscillateur master;
        master.Init(kRate, 1, nullptr);
        master.SetFrequence(0.37f * hz);
        const velto::stEchangeAudio* top = master.GetStructureEchangeSortie(COscillateur::kSortieTop);
        master.Actif(1);
        for (int32_t f = 0; f < kMarkFrames; ++f)
        {
            master.Traitement();
            std::copy(top->reserve1, top->reserve1 + kFrame, marks.begin() + f * kFrame);
        }
        master.Fin();
    }

    COscillateur osc;
    osc.Init(kRate, 2, nullptr);
    osc.SetFrequence(hz);
    osc.SetWidth(0.3f, 1, 1);
    osc.SetFormeOnde(pulse ? 0 : 1, pulse ? 1 : 0, 0, 0, 0, 0);
    osc.GetStructureEchangeSortie(COscillateur::kSortieMix);
    osc.ConnectionEntree(COscillateur::kEntreeSynchro, &replay, 12, 0, 0);
    osc.SetSynchro(sync ? 1 : 0);
    osc.Actif(1);

    int32_t frame = 0;
    for (auto _ : state)
    {
        if (sync)
            std::copy_n(marks.begin() + (frame % kMarkFrames) * kFrame, kFrame, frameMarks.begin());
        osc.Traitement();
        benchmark::DoNotOptimize(osc.GetNbrEchTraitement());
        ++frame;
    }
    // Seconds per sample (printed with an SI prefix: "n" is nanoseconds).
    state.counters["time_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrame,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    osc.Fin();
}

// Arguments: wave (0 saw, 1 pulse), frequency in Hz, sync (0 off, 1 on).
BENCHMARK(renderOscillator)->ArgNames({"pulse", "hz", "sync"})->ArgsProduct({{0, 1}, {110, 4000}, {0, 1}});

} // namespace
