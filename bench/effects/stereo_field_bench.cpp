// Cost of the stereo-field simulator per frame of 44 samples at 44.1 kHz with sixteen sounding voices: the
// engine's free field (two reads per voice and sample), and a four-wall room with the diffusion stage on (up
// to 21 paths per microphone), while the voices' pans move.
#include "dsp/constants.h"
#include "effects/stereo_field.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace velto;

constexpr float kRate = 44100.0f;
constexpr double kPi = 3.141592653589793;

// One noise frame per voice with a fixed seed. pointers gives Traitement one input pointer per
// voice.
struct Voices
{
    std::array<std::vector<float>, kVoiceCount> data;
    std::array<float*, kVoiceCount> pointers{};
    Voices()
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (size_t v = 0; v < data.size(); ++v)
        {
            data[v].resize(kFrameLength);
            for (float& x : data[v])
            {
                x = noise(rng);
            }
            pointers[v] = data[v].data();
        }
    }
};

void place(CStereo& st, int voice, float pan)
{
    st.SetPanPot(0, pan, voice);
    st.SetPositionSourcePolaire(0.5f, static_cast<float>(kPi * (0.15 + 0.7 * static_cast<double>(pan))),
                                voice);
}

void run(benchmark::State& state, int room, int diffusionOff)
{
    auto st = std::make_unique<CStereo>();
    st->Init(kRate, kFrameLength);
    st->SetByPass(0);
    st->SetLeveldB(1.0f, 1.0f, 0);
    // The last argument works out to 2 pi * 0.9 - pi = 0.8 pi.
    st->SetPositionMicro(0.55f, 0.5f, 0.45f, 0.5f, static_cast<float>(2.0 * kPi * 0.9 - kPi));
    st->SetRoom(room, 990.0f, 0, 2.5f, 1);
    st->SetByPassDiffusion(diffusionOff);
    for (int v = 0; v < kVoiceCount; ++v)
    {
        // v / 15 spreads the sixteen voices over 0 to 1: voice 0 at 0 and voice 15 at 1.
        place(*st, v, static_cast<float>(v) / 15.0f);
        st->ActivationSource(v, 1);
    }
    Voices voices;
    std::vector<float> left(kFrameLength);
    std::vector<float> right(kFrameLength);
    int frame = 0;
    for (auto _ : state)
    {
        // Every eighth frame one voice moves. Frame 8 moves voice 8 to pan 0.08, and frame 16
        // moves voice 0 to 0.16.
        if (++frame % 8 == 0)
        {
            place(*st, frame % kVoiceCount, static_cast<float>(frame % 100) / 100.0f);
        }
        // The same left and right buffers are passed as all three output pairs.
        st->Traitement(voices.pointers.data(), left.data(), right.data(), left.data(), right.data(),
                       left.data(), right.data(), kFrameLength, nullptr);
        benchmark::DoNotOptimize(left[0]);
    }
    // Same conversion to nanoseconds per sample as in the effects benchmark.
    const auto samples = static_cast<double>(state.iterations()) * kFrameLength;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st->Fin();
}

void BM_StereoFieldFreeField(benchmark::State& state)
{
    // Room 0 with the diffusion stage bypassed.
    run(state, 0, 1);
}
void BM_StereoFieldRoomWithDiffusion(benchmark::State& state)
{
    // Room 4 with the diffusion stage on.
    run(state, 4, 0);
}

} // namespace

BENCHMARK(BM_StereoFieldFreeField);
BENCHMARK(BM_StereoFieldRoomWithDiffusion);
