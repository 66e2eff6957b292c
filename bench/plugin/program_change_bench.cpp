// How long after a MIDI program change the chord struck with it sounds with the new program: a plug-in on the
// built bundle whose timer runs on its own thread (the host answers none of its questions), in real time
// (blocks processed at the pace of the clock, as a host's audio thread does, after a second of playing) and
// as an export (blocks as fast as they come). The chord (C3 G3 C4 E4) comes with bank select and the change
// at the start of a block, from silence or while another chord sounds (whose fade-out it then waits for). The
// figure is the audio from the change to the chord's first sample above -60 dBFS after the output fell below
// -120 dBFS, against the same chord struck with no change (the engine's own latency). Each iteration's delay
// is its manual time; the counters give the median and the longest, how many times the chord never came, the
// voices that sounded a tenth of a second after its onset (the fewest and the most over the iterations: four
// keys of a program that plays one voice a key), how many times the program then in use was not the one the
// change asked for, how many times the audio thread waited for the timer's work (none in real time) and the
// longest processing call from the change to the chord, in wall-clock time.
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

/// Plays blocks of `block` frames, at the pace of the clock when paced, as a host's audio thread calls.
class Player
{
public:
    Player(CVelto& plugin, int32_t block, bool paced)
        : plugin_(plugin), block_(block), paced_(paced), left_(static_cast<std::size_t>(block)), right_(left_)
    {
    }

    /// Renders until a whole block is silent (at most kSettleFrames).
    void settle()
    {
        const auto loud = [](float v) { return std::fabs(v) >= kSilentLevel; };
        for (int32_t done = 0; done < kSettleFrames; done += block_)
        {
            next();
            if (std::none_of(left_.begin(), left_.end(), loud) &&
                std::none_of(right_.begin(), right_.end(), loud))
                return;
        }
    }

    void play(int32_t frames)
    {
        for (int32_t done = 0; done < frames; done += block_)
            next();
    }

    /// The sample index (from the first of these blocks) of the first sample above kSoundingLevel that
    /// follows a silent one (below kSilentLevel), or -1; the longest call meanwhile goes to longestCall.
    long untilSounding(int32_t frames)
    {
        bool silent = false;
        for (long done = 0; done < frames; done += block_)
        {
            longestCall = std::max(longestCall, next());
            for (int32_t i = 0; i < block_; ++i)
            {
                const float level = std::max(std::fabs(left_[static_cast<std::size_t>(i)]),
                                             std::fabs(right_[static_cast<std::size_t>(i)]));
                silent = silent || level < kSilentLevel;
                if (silent && level > kSoundingLevel)
                    return done + i;
            }
        }
        return -1;
    }

    double longestCall = 0.0; // seconds

private:
    /// One block, when it is due; how long the processing call took, in seconds.
    double next()
    {
        if (paced_)
        {
            std::this_thread::sleep_until(due_);
            due_ = std::max(due_ + period_, Clock::now());
        }
        float* outputs[2] = {left_.data(), right_.data()};
        vst2::Descriptor* d = plugin_.getDescriptor();
        const Clock::time_point start = Clock::now();
        d->processReplacing(d, nullptr, outputs, block_);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    CVelto& plugin_;
    int32_t block_;
    bool paced_;
    std::vector<float> left_, right_;
    Clock::duration period_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block_ / kRate));
    Clock::time_point due_ = Clock::now();
};

std::string programName(CVelto& plugin)
{
    std::array<char, vst2::kMaxProgramNameChars + 1> name{};
    vst2::Descriptor* d = plugin.getDescriptor();
    d->dispatcher(d, vst2::effGetProgramName, 0, 0, name.data(), 0.0f);
    return name.data();
}

/// One case: the chord struck with a change (or without, for the engine's own latency), from silence or over
/// a chord already sounding, in real time (paced) or as an export.
void chordAfterChange(benchmark::State& state, bool change, bool overSound, bool paced)
{
    const auto block = static_cast<int32_t>(state.range(0));
    auto plugin = bench::makePlugin("velto-plugin-bench", &silentHost, kRate);
    Player player(*plugin, block, paced);
    // A host in real time has played before the part: a second, so that the plug-in knows its pace.
    if (paced)
        player.play(static_cast<int32_t>(kRate));
    const uint32_t waitsBefore = plugin->timerWaits();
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
        player.settle();
        if (overSound)
        {
            chord(*plugin, true);
            player.play(static_cast<int32_t>(kRate / 2));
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
        const long onset = player.untilSounding(kLongestFrames);
        const double seconds = onset >= 0 ? static_cast<double>(onset) / kRate : kLongestFrames / kRate;
        never += onset >= 0 ? 0 : 1;
        delays.push_back(seconds);
        state.SetIterationTime(seconds);
        // What sounds once the chord has spoken: its voices, and the program they play.
        player.play(kCountAfterFrames);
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
    state.counters["audio_waits"] = plugin->timerWaits() - waitsBefore;
    state.counters["longest_call_ms"] = 1000.0 * player.longestCall;
}

void ChordFromSilence(benchmark::State& state)
{
    chordAfterChange(state, true, false, true);
}
void ChordOverASoundingChord(benchmark::State& state)
{
    chordAfterChange(state, true, true, true);
}
void ChordWithoutAChange(benchmark::State& state)
{
    chordAfterChange(state, false, false, true);
}
void ExportChordFromSilence(benchmark::State& state)
{
    chordAfterChange(state, true, false, false);
}
void ExportChordOverASoundingChord(benchmark::State& state)
{
    chordAfterChange(state, true, true, false);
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
BENCHMARK(ExportChordFromSilence)
    ->Arg(64)
    ->Arg(512)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ExportChordOverASoundingChord)
    ->Arg(64)
    ->Arg(512)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
