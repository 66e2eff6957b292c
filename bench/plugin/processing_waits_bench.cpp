// What a host's processing thread, and a control thread after it, wait for beside the host's other threads:
// - AutomationOnTheAudioThread: a device's thread at the clock (blocks of 512 frames, a chord held) sets a
//   layer knob before each block, as hosts that apply their automation on the audio thread do, while another
//   host thread reads the layer knobs and sets them back in a tight loop; with the host's own lock around
//   each of that thread's calls and around the device thread's automation and block (argument 1), or without
//   (0). Counters: the blocks, the blocks late (their automation and processing ended past the end of their
//   period), the fewest voices sounding after a block and the blocks silent on a channel (the chord sounds
//   throughout: four voices, none silent), and in milliseconds the longest setParameter on the device thread,
//   the longest time from a period's start to the end of its block, the longest wait of the device thread for
//   the host's lock and the longest setParameter of the other thread.
// - FirstStoreAfterProcessingStops: a program change falls due while a control thread holds the store, so
//   the audio thread claims the store's next turn; then the host stops calling (without a suspend) and the
//   control thread, having let the store go, sets a parameter. The iteration's time is that setParameter's,
//   after blocks of 64 (argument 64) or 512 frames.
#include "plugin_bench.h"

#include "controls/parameter_indices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using namespace velto;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
constexpr double kPlaySeconds = 20.0;
constexpr int32_t kAutomatedKnob = kLayerKnobs.first;

intptr_t silentHost(vst2::Descriptor*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

/// Renders one block of `frames` into the buffers.
void render(CVelto& plugin, std::vector<float>& left, std::vector<float>& right, int32_t frames)
{
    float* outputs[2] = {left.data(), right.data()};
    plugin.processReplacing(nullptr, outputs, frames);
}

/// Takes the host's lock when it has one.
std::unique_lock<std::mutex> hostLock(std::mutex& lock, bool held)
{
    return held ? std::unique_lock<std::mutex>(lock) : std::unique_lock<std::mutex>();
}

void AutomationOnTheAudioThread(benchmark::State& state)
{
    const bool lockAround = state.range(0) != 0;
    const auto plugin = bench::makePlugin("velto_processing_waits_bench", silentHost, kRate);
    bench::sendMidi(*plugin, bench::chordMessages({48, 55, 60, 64}, true));
    std::vector<float> left(kBlock), right(kBlock);
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBlock / kRate));
    const auto blocks = static_cast<int32_t>(kPlaySeconds * kRate / kBlock);
    std::mutex host;
    for (auto _ : state)
    {
        std::atomic<bool> stop{false};
        Clock::duration longestWrite{};
        std::thread writer(
            [&]
            {
                for (int32_t i = kLayerKnobs.first; !stop.load(); i = i >= kLayerKnobs.last ? 0 : i + 1)
                {
                    const auto held = hostLock(host, lockAround);
                    const Clock::time_point before = Clock::now();
                    plugin->setParameter(i, plugin->getParameter(i));
                    longestWrite = std::max(longestWrite, Clock::now() - before);
                }
            });
        int32_t late = 0;
        Clock::duration longestSet{};
        Clock::duration longestBlock{};
        Clock::duration longestHostLock{};
        int32_t fewestVoices = std::numeric_limits<int32_t>::max();
        int32_t silentBlocks = 0;
        std::thread device(
            [&]
            {
                const Clock::time_point start = Clock::now();
                for (int32_t b = 0; b < blocks; ++b)
                {
                    const Clock::time_point due = start + b * period;
                    std::this_thread::sleep_until(due);
                    const Clock::time_point woke = Clock::now();
                    {
                        const auto held = hostLock(host, lockAround);
                        const Clock::time_point before = Clock::now();
                        longestHostLock = std::max(longestHostLock, before - woke);
                        plugin->setParameter(kAutomatedKnob, static_cast<float>(b % 100) / 100.0f);
                        longestSet = std::max(longestSet, Clock::now() - before);
                        render(*plugin, left, right, kBlock);
                    }
                    const Clock::time_point end = Clock::now();
                    if (b > 0) // the chord struck in the first block sounds from the second on
                    {
                        fewestVoices = std::min(fewestVoices, plugin->engine().activeVoices());
                        silentBlocks += bench::bothSidesSound(left, right) ? 0 : 1;
                    }
                    longestBlock = std::max(longestBlock, end - due);
                    if (end > due + period)
                        ++late;
                }
            });
        device.join();
        stop.store(true);
        writer.join();
        state.counters["blocks"] = blocks;
        state.counters["late_blocks"] = late;
        state.counters["voices_fewest"] = fewestVoices;
        state.counters["silent_blocks"] = silentBlocks;
        state.counters["longest_set_ms"] = Milliseconds(longestSet).count();
        state.counters["longest_block_ms"] = Milliseconds(longestBlock).count();
        state.counters["longest_host_lock_ms"] = Milliseconds(longestHostLock).count();
        state.counters["longest_write_ms"] = Milliseconds(longestWrite).count();
        state.SetIterationTime(kPlaySeconds);
    }
}
BENCHMARK(AutomationOnTheAudioThread)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void FirstStoreAfterProcessingStops(benchmark::State& state)
{
    const auto block = static_cast<int32_t>(state.range(0));
    const auto plugin = bench::makePlugin("velto_processing_waits_bench", silentHost, kRate);
    std::vector<float> left(static_cast<std::size_t>(block)), right(left);
    unsigned char program = 1;
    for (auto _ : state)
    {
        program = program == 1 ? 2 : 1;
        std::unique_lock<platform::ClaimableMutex> store(plugin->storeLock());
        // The host's audio thread plays a few blocks, the change in the last, and then stops calling.
        std::thread(
            [&]
            {
                for (int i = 0; i < 8; ++i)
                    render(*plugin, left, right, block);
                bench::sendMidi(*plugin, {{0xB0, 0, 5}, {0xB0, 32, 1}, {0xC0, program, 0}});
                render(*plugin, left, right, block);
            })
            .join();
        const bool claimed = plugin->storeLock().claimed();
        store.unlock();
        const Clock::time_point before = Clock::now();
        plugin->setParameter(kAutomatedKnob, 0.5f);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - before).count());
        if (!claimed)
            state.SkipWithError("the audio thread made no claim");
        // The host plays again, and the change is taken.
        for (int i = 0; i < 200; ++i)
            render(*plugin, left, right, block);
    }
}
BENCHMARK(FirstStoreAfterProcessingStops)
    ->Arg(64)
    ->Arg(512)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
