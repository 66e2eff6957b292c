// How long after a MIDI program change the chord struck with it sounds with the new program: a plug-in on the
// built bundle, created on the benchmark's main thread, whose timer runs on its own thread (the host answers
// none of its questions, but for a command-line renderer's process level). The chord (C3 G3 C4 E4) comes with
// bank select and the change at the start of a block, from silence or while another chord, struck half a
// second before, sounds (whose fade-out it then waits for). The hosts:
// - in real time (ChordFromSilence, ChordOverASoundingChord, ChordWithoutAChange): a device's thread sends
//   the MIDI and processes each block when it is due by the clock, after a second of playing;
// - in real time after a resume (ChordInTheFirstBlockAfterAResume): the same, but the host suspends and
//   resumes the plug-in just before the change, which comes in the first block after the resume;
// - in real time, dropping one period in three (ChordFromSilenceDroppingPeriods): the device's thread skips
//   every third period, as a device that cannot keep up drops them, and processes the others on time;
// - as an export (Export...): blocks as fast as they come, on the thread that created the plug-in, as a
//   command-line renderer calls, which says that it renders offline;
// - as an export right after real-time play, with no pre-roll (ExportAfterPlay...): on the device's thread, a
//   second of blocks at the clock's pace, then blocks as fast as they come from the change on, the change and
//   the chord in the first of them; the player keeps to the clock again once the chord has sounded.
// The real-time cases run in blocks of 64, 512 and 2048 frames, the exports in blocks of 64 and 512.
// The figure is the audio from the change to the chord's first sample above -60 dBFS after the output fell
// below -120 dBFS, against the same chord struck with no change (the engine's own latency). Each iteration's
// delay is its manual time; the counters give the median and the longest, how many times the chord never
// came, the voices that sounded a tenth of a second after its onset (the fewest and the most over the
// iterations: four keys of a program that plays one voice a key), how many times the program then in use was
// not the one the change asked for, the longest processing call (processReplacing alone) from the change to
// the chord in wall-clock time, and the audio a block lasts, to read it against.
#include "plugin_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace velto;
using Clock = std::chrono::steady_clock;
using Messages = std::vector<std::array<unsigned char, 3>>;

constexpr double kRate = 44100.0;
constexpr int32_t kSecondFrames = 44100;
constexpr int32_t kSettleFrames = 220500; // at most 5 s rendered between iterations
constexpr float kSilentLevel = 1.0e-6f;   // -120 dBFS: what the instrument counts as silence
constexpr int32_t kLongestFrames = 88200; // a chord that has not come within 2 s counts as never
constexpr float kSoundingLevel = 1.0e-3f; // -60 dBFS
const std::vector<unsigned char> kChord = {48, 55, 60, 64};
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

/// Says that it renders offline, and nothing else.
intptr_t offlineHost(vst2::Descriptor*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst2::audioMasterGetCurrentProcessLevel ? vst2::kProcessLevelOffline : 0;
}

Messages chordMessages(bool on)
{
    return bench::chordMessages(kChord, on);
}

/// A long-lived thread that runs what it is handed, one task at a time, as an audio device's thread calls
/// its host's processing.
class DeviceThread
{
public:
    DeviceThread() : thread_([this] { serve(); }) {}
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;
    ~DeviceThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    /// Runs task on this thread; returns once it has ended.
    void run(const std::function<void()>& task)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        task_ = &task;
        changed_.notify_all();
        changed_.wait(lock, [this] { return task_ == nullptr; });
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;)
        {
            changed_.wait(lock, [this] { return stop_ || task_ != nullptr; });
            if (stop_)
                return;
            const std::function<void()>& task = *task_;
            lock.unlock();
            task();
            lock.lock();
            task_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* task_ = nullptr;
    bool stop_ = false;
    std::thread thread_; // last: it starts once the rest is made
};

/// Plays blocks of `block` frames, at the pace of the clock while paced, as a host's audio thread calls:
/// on a device's thread of its own when asked, otherwise on the calling thread. MIDI handed to it goes to
/// the plug-in from the same thread, just before the next block.
class Player
{
public:
    Player(CVelto& plugin, int32_t block, bool ownThread)
        : plugin_(plugin), block_(block), left_(static_cast<std::size_t>(block)), right_(left_)
    {
        if (ownThread)
            device_.emplace();
    }

    /// Between the calls below only.
    void setPaced(bool paced) { paced_ = paced; }
    /// Paced, every third period passes without a block.
    void setDropping(bool dropping) { dropping_ = dropping; }
    /// The messages go with the next block.
    void send(const Messages& messages) { midi_.insert(midi_.end(), messages.begin(), messages.end()); }

    /// Renders until a whole block is silent (at most kSettleFrames).
    void settle()
    {
        onDevice(
            [this]
            {
                const auto loud = [](float v) { return std::fabs(v) >= kSilentLevel; };
                for (int32_t done = 0; done < kSettleFrames; done += block_)
                {
                    next();
                    if (std::none_of(left_.begin(), left_.end(), loud) &&
                        std::none_of(right_.begin(), right_.end(), loud))
                        return;
                }
            });
    }

    void play(int32_t frames)
    {
        onDevice(
            [this, frames]
            {
                for (int32_t done = 0; done < frames; done += block_)
                    next();
            });
    }

    /// The sample index (from the first of these blocks) of the first sample above kSoundingLevel that
    /// follows a silent one (below kSilentLevel), or -1; the longest call meanwhile goes to longestCall.
    long untilSounding(int32_t frames)
    {
        long onset = -1;
        onDevice(
            [this, frames, &onset]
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
                        {
                            onset = done + i;
                            return;
                        }
                    }
                }
            });
        return onset;
    }

    double longestCall = 0.0; // seconds

private:
    void onDevice(const std::function<void()>& task)
    {
        if (device_)
            device_->run(task);
        else
            task();
    }

    /// One block, when it is due, with the MIDI handed over since the last; how long the processing call
    /// took, in seconds.
    double next()
    {
        if (paced_)
        {
            std::this_thread::sleep_until(due_);
            due_ = std::max(due_ + period_, Clock::now());
            if (dropping_ && ++periods_ % 3 == 0)
                due_ += period_;
        }
        if (!midi_.empty())
        {
            bench::sendMidi(plugin_, midi_);
            midi_.clear();
        }
        float* outputs[2] = {left_.data(), right_.data()};
        vst2::Descriptor* d = plugin_.getDescriptor();
        const Clock::time_point start = Clock::now();
        d->processReplacing(d, nullptr, outputs, block_);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    CVelto& plugin_;
    int32_t block_;
    bool paced_ = false;
    bool dropping_ = false;
    int64_t periods_ = 0;
    Messages midi_;
    std::vector<float> left_, right_;
    Clock::duration period_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block_ / kRate));
    Clock::time_point due_ = Clock::now();
    std::optional<DeviceThread> device_; // last: its thread ends before the rest goes
};

std::string programName(CVelto& plugin)
{
    std::array<char, vst2::kMaxProgramNameChars + 1> name{};
    vst2::Descriptor* d = plugin.getDescriptor();
    d->dispatcher(d, vst2::effGetProgramName, 0, 0, name.data(), 0.0f);
    return name.data();
}

/// The host suspends and resumes the plug-in, as it does when it stops and restarts its device.
void suspendAndResume(CVelto& plugin)
{
    vst2::Descriptor* d = plugin.getDescriptor();
    d->dispatcher(d, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    d->dispatcher(d, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
}

enum class Host
{
    RealTime,         // a device's thread, blocks at the clock's pace
    RealTimeResumed,  // the same, suspending and resuming the plug-in just before the change
    RealTimeDropping, // the same, dropping one period in three
    Export,           // the thread that created the plug-in, blocks as fast as they come, saying offline
    ExportAfterPlay,  // a device's thread: a second at the clock's pace, then as fast as they come
};

/// One case: the chord struck with a change (or without, for the engine's own latency), from silence or over
/// a chord already sounding, for one host.
void chordAfterChange(benchmark::State& state, bool change, bool overSound, Host host)
{
    const auto block = static_cast<int32_t>(state.range(0));
    // Every host but the command-line renderer plays in real time, on a device's thread of its own.
    const bool realTime = host != Host::Export;
    auto plugin =
        bench::makePlugin("velto-plugin-bench", host == Host::Export ? &offlineHost : &silentHost, kRate);
    Player player(*plugin, block, realTime);
    player.setDropping(host == Host::RealTimeDropping);
    // A host in real time has played before the part: a second, so that the plug-in knows its pace.
    player.setPaced(realTime);
    player.play(realTime ? kSecondFrames : 0);
    std::vector<double> delays;
    int never = 0;
    int wrongProgram = 0;
    int32_t fewestVoices = std::numeric_limits<int32_t>::max();
    int32_t mostVoices = 0;
    int next = 0;
    for (auto _ : state)
    {
        player.setPaced(realTime);
        // Silence, then the host's play before the change: a second of it before an export that follows
        // play, and in its last half second (when asked) a chord sounding with the program in use.
        player.send(chordMessages(false));
        player.settle();
        const int32_t before = host == Host::ExportAfterPlay ? kSecondFrames : 0;
        if (overSound)
        {
            player.play(std::max(before - kSecondFrames / 2, 0));
            player.send(chordMessages(true));
            player.play(kSecondFrames / 2);
        }
        else
            player.play(before);
        if (host == Host::RealTimeResumed)
            suspendAndResume(*plugin);
        if (host == Host::ExportAfterPlay)
            player.setPaced(false);
        Messages messages;
        const Program& asked = kPrograms[next];
        if (change)
        {
            next = 1 - next;
            messages = {{0xB0, 0, asked.msb}, {0xB0, 32, asked.lsb}, {0xC0, asked.number, 0}};
        }
        const Messages keys = chordMessages(true);
        messages.insert(messages.end(), keys.begin(), keys.end());
        player.send(messages);
        const long onset = player.untilSounding(kLongestFrames);
        const double seconds = onset >= 0 ? static_cast<double>(onset) / kRate : kLongestFrames / kRate;
        never += onset >= 0 ? 0 : 1;
        delays.push_back(seconds);
        state.SetIterationTime(seconds);
        // What sounds once the chord has spoken: its voices, and the program they play. An export that
        // followed play is back at the clock's pace here, so that the next one follows real-time play again.
        player.setPaced(realTime);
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
    state.counters["chord_keys"] = static_cast<double>(kChord.size());
    state.counters["voices_fewest"] = fewestVoices;
    state.counters["voices_most"] = mostVoices;
    state.counters["wrong_program"] = wrongProgram;
    state.counters["longest_call_ms"] = 1000.0 * player.longestCall;
    state.counters["block_ms"] = 1000.0 * block / kRate;
}

void ChordFromSilence(benchmark::State& state)
{
    chordAfterChange(state, true, false, Host::RealTime);
}
void ChordOverASoundingChord(benchmark::State& state)
{
    chordAfterChange(state, true, true, Host::RealTime);
}
void ChordWithoutAChange(benchmark::State& state)
{
    chordAfterChange(state, false, false, Host::RealTime);
}
void ChordInTheFirstBlockAfterAResume(benchmark::State& state)
{
    chordAfterChange(state, true, false, Host::RealTimeResumed);
}
void ChordFromSilenceDroppingPeriods(benchmark::State& state)
{
    chordAfterChange(state, true, false, Host::RealTimeDropping);
}
void ExportChordFromSilence(benchmark::State& state)
{
    chordAfterChange(state, true, false, Host::Export);
}
void ExportChordOverASoundingChord(benchmark::State& state)
{
    chordAfterChange(state, true, true, Host::Export);
}
void ExportAfterPlayChordFromSilence(benchmark::State& state)
{
    chordAfterChange(state, true, false, Host::ExportAfterPlay);
}
void ExportAfterPlayChordOverASoundingChord(benchmark::State& state)
{
    chordAfterChange(state, true, true, Host::ExportAfterPlay);
}

// A device's block sizes: small, common and large; an export's: small and common.
void atDeviceBlocks(benchmark::internal::Benchmark* bench)
{
    bench->Arg(64)->Arg(512)->Arg(2048)->UseManualTime()->Unit(benchmark::kMillisecond);
}
void atExportBlocks(benchmark::internal::Benchmark* bench)
{
    bench->Arg(64)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(ChordWithoutAChange)->Apply(atDeviceBlocks)->Iterations(10);
BENCHMARK(ChordFromSilence)->Apply(atDeviceBlocks)->Iterations(20);
BENCHMARK(ChordOverASoundingChord)->Apply(atDeviceBlocks)->Iterations(20);
BENCHMARK(ChordInTheFirstBlockAfterAResume)->Apply(atDeviceBlocks)->Iterations(20);
BENCHMARK(ChordFromSilenceDroppingPeriods)->Apply(atDeviceBlocks)->Iterations(20);
BENCHMARK(ExportChordFromSilence)->Apply(atExportBlocks)->Iterations(20);
BENCHMARK(ExportChordOverASoundingChord)->Apply(atExportBlocks)->Iterations(20);
BENCHMARK(ExportAfterPlayChordFromSilence)->Apply(atExportBlocks)->Iterations(20);
BENCHMARK(ExportAfterPlayChordOverASoundingChord)->Apply(atExportBlocks)->Iterations(20);

} // namespace
