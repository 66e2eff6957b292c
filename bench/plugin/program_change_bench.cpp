// How long after a MIDI program change the chord struck with it sounds with the new program, in real time: a
// plug-in on the built bundle whose timer runs on its own thread (the host answers none of its questions),
// and blocks processed at the pace of the clock, as a host's audio thread does. The chord (C3 G3 C4 E4) comes
// with bank select and the change at the start of a block, from silence or while another chord sounds (whose
// fade-out it then waits for). The figure is the audio from the change to the chord's first sample above
// -60 dBFS after the output fell below -120 dBFS, against the same chord struck with no change (the engine's
// own latency). Each iteration's delay is its manual time; the counters give the median and the longest, how
// many times the chord never came, the voices that sounded a tenth of a second after its onset (the fewest
// and the most over the iterations: four keys of a program that plays one voice a key) and how many times
// the program then in use was not the one the change asked for.
#include "plugin_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace velto;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 44100.0;
constexpr int32_t kSettleFrames = 220500; // at most 5 s rendered at full speed between iterations
constexpr float kSilentLevel = 1.0e-6f;   // -120 dBFS: what the instrument counts as silence
constexpr int32_t kLongestFrames = 88200; // a chord that has not come within 2 s counts as never
constexpr float kSoundingLevel = 1.0e-3f; // -60 dBFS
const unsigned char kChord[] = {48, 55, 60, 64};
// Two programs the change alternates between, both one voice a key and quick to speak: (MSB, LSB, program)
// and name.
struct Program
{
    unsigned char msb, lsb, number;
    const char* name;
};
constexpr Program kPrograms[2] = {{5, 1, 1, "Electric Tine Keys"}, {5, 1, 2, "Organ Drawbar Keys"}};
constexpr int32_t kCountAfterFrames = 4410; // the voices are counted a tenth of a second after the onset

intptr_t silentHost(vst2::Descriptor*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

void chord(CVelto& plugin, bool on)
{
    std::vector<std::array<unsigned char, 3>> messages;
    for (unsigned char key : kChord)
        messages.push_back(
            {static_cast<unsigned char>(on ? 0x90 : 0x80), key, static_cast<unsigned char>(on ? 100 : 0)});
    bench::sendMidi(plugin, messages);
}

/// Renders at full speed until a whole block is silent (at most kSettleFrames).
void settle(CVelto& plugin, int32_t block)
{
    std::vector<float> left(static_cast<std::size_t>(block)), right(left);
    float* outputs[2] = {left.data(), right.data()};
    vst2::Descriptor* d = plugin.getDescriptor();
    for (int32_t done = 0; done < kSettleFrames; done += block)
    {
        d->processReplacing(d, nullptr, outputs, block);
        const auto loud = [](float v) { return std::fabs(v) >= kSilentLevel; };
        if (std::none_of(left.begin(), left.end(), loud) && std::none_of(right.begin(), right.end(), loud))
            return;
    }
}

/// Blocks of `block` frames, at the pace of the clock when paced; the sample index (from the first of
/// these blocks) of the first sample above kSoundingLevel that follows a silent one (below kSilentLevel), or
/// -1.
long renderUntilSounding(CVelto& plugin, int32_t block, int32_t frames, bool paced)
{
    std::vector<float> left(static_cast<std::size_t>(block)), right(left);
    float* outputs[2] = {left.data(), right.data()};
    vst2::Descriptor* d = plugin.getDescriptor();
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block / kRate));
    Clock::time_point due = Clock::now();
    bool silent = false;
    for (long done = 0; done < frames; done += block)
    {
        if (paced)
            std::this_thread::sleep_until(due);
        due += period;
        d->processReplacing(d, nullptr, outputs, block);
        for (int32_t i = 0; paced && i < block; ++i)
        {
            const float level = std::max(std::fabs(left[static_cast<std::size_t>(i)]),
                                         std::fabs(right[static_cast<std::size_t>(i)]));
            silent = silent || level < kSilentLevel;
            if (silent && level > kSoundingLevel)
                return done + i;
        }
    }
    return -1;
}

/// One case: the chord struck with a change (or without, for the engine's own latency), from silence or over
/// a chord already sounding.
std::string programName(CVelto& plugin)
{
    std::array<char, vst2::kMaxProgramNameChars + 1> name{};
    vst2::Descriptor* d = plugin.getDescriptor();
    d->dispatcher(d, vst2::effGetProgramName, 0, 0, name.data(), 0.0f);
    return name.data();
}

void chordAfterChange(benchmark::State& state, bool change, bool overSound)
{
    const auto block = static_cast<int32_t>(state.range(0));
    auto plugin = bench::makePlugin("velto-plugin-bench", &silentHost, kRate);
    std::vector<double> delays;
    int never = 0;
    int wrongProgram = 0;
    int32_t fewestVoices = std::numeric_limits<int32_t>::max();
    int32_t mostVoices = 0;
    int next = 0;
    for (auto _ : state)
    {
        // Silence, then (when asked) a chord sounding with the program in use.
        chord(*plugin, false);
        settle(*plugin, block);
        if (overSound)
        {
            chord(*plugin, true);
            renderUntilSounding(*plugin, block, static_cast<int32_t>(kRate / 2), false);
        }
        std::vector<std::array<unsigned char, 3>> messages;
        const Program& asked = kPrograms[next];
        if (change)
        {
            next = 1 - next;
            messages = {{0xB0, 0, asked.msb}, {0xB0, 32, asked.lsb}, {0xC0, asked.number, 0}};
        }
        for (unsigned char key : kChord)
            messages.push_back({0x90, key, 100});
        bench::sendMidi(*plugin, messages);
        const long onset = renderUntilSounding(*plugin, block, kLongestFrames, true);
        const double seconds = onset >= 0 ? static_cast<double>(onset) / kRate : kLongestFrames / kRate;
        never += onset >= 0 ? 0 : 1;
        delays.push_back(seconds);
        state.SetIterationTime(seconds);
        // What sounds once the chord has spoken: its voices, and the program they play.
        renderUntilSounding(*plugin, block, kCountAfterFrames, false);
        const int32_t voices = plugin->engine().activeVoices();
        fewestVoices = std::min(fewestVoices, voices);
        mostVoices = std::max(mostVoices, voices);
        wrongProgram += change && programName(*plugin) != asked.name ? 1 : 0;
    }
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = 1000.0 * delays[delays.size() / 2];
    state.counters["longest_ms"] = 1000.0 * delays.back();
    state.counters["never"] = never;
    state.counters["chord_keys"] = static_cast<double>(std::size(kChord));
    state.counters["voices_fewest"] = fewestVoices;
    state.counters["voices_most"] = mostVoices;
    state.counters["wrong_program"] = wrongProgram;
}

void ChordFromSilence(benchmark::State& state)
{
    chordAfterChange(state, true, false);
}
void ChordOverASoundingChord(benchmark::State& state)
{
    chordAfterChange(state, true, true);
}
void ChordWithoutAChange(benchmark::State& state)
{
    chordAfterChange(state, false, false);
}

BENCHMARK(ChordWithoutAChange)
    ->Arg(64)
    ->Arg(512)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ChordFromSilence)
    ->Arg(64)
    ->Arg(512)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ChordOverASoundingChord)
    ->Arg(64)
    ->Arg(512)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
