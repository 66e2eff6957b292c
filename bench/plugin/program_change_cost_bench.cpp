// What a MIDI program change costs the audio thread, call by call: a plug-in on the built bundle (its timer
// driven by hand between changes, so that nothing else runs meanwhile) at 44.1 kHz plays a chord for a while
// (play_ms), then gets the old chord's note-offs, bank select, the change and a new chord at the start of a
// block, and plays on until the change is heard. The changes go round three factory programs of different
// kinds: keys with a chorus, a pad with a delay and a phaser, a sequence with a delay. The library is the
// factory's alone (presets 0), or holds 5000 user presets besides (copies of the factory's in 50 banks, as
// velto_library_holds_bench makes them, each with an author and a project of its own: the longest field
// lists such a library can have); the bank select and program number of each program are those its place in
// that library gives.
//
// The processing calls of a change, by kind:
// - take: the call in which the change is taken (the image copied into both programs, every note ended, the
//   fade started);
// - reprogram: the call in which the reprogramming's last step runs (the engine reprograms a step a
//   sub-block once the fade-out has ended, every stored value replayed in all) and the change is heard; the
//   restart that follows lands at the next engine frame, in this call or the next;
// - next: the call after the reprogram call.
// Counters take_*, reprog_* and next_*: the median (med) and the longest (max) over the changes, each held
// against the same call (the same number of calls after the chord is struck) in the same sequence with no
// change, on the same program (the `plain` counters). Times are the calling thread's CPU time, so that
// another process taking the core does not count. Of every call of a change, from the take to the call after
// the reprogram call: longest_call_med_ms, the median over the changes of each one's longest call, and
// worst_call_ms and worst_wall_ms, the longest call of all in CPU time and on the clock. alloc counts the
// allocations of every call timed, with a change or without (none is allowed). never counts the changes not
// heard, wrong_program those heard with another program; voices_fewest and voices_most the new chord's voices
// sounding after the call after the reprogram call (each of the three programs plays a voice a key), and
// not_both_sides the changes whose last call was silent on a channel. A block of 64 frames lasts 1.45 ms.
//
// HoldOfTheStore: what one hold of the parameter store costs its holder, with nothing stored, on the same two
// libraries: the end of every hold publishes what the threads that never take the store read
// (hold_med_us, the median of 20000 holds, and hold_p99_us).
//
// ProgramMemoryPerInstance: the bytes the program memory holds, whether two instances share it (they do: one
// memory for the process), and the resident memory each further instance adds.
#include "plugin_bench.h"

#include "plugin/plugin_rig.h"
#include "support/allocation_counter.h"
#include "support/build_paths.h"
#include "support/resident_memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace velto;
using Messages = std::vector<std::array<unsigned char, 3>>;

constexpr double kRate = 44100.0;
constexpr int32_t kSettleFrames = 220500; // at most 5 s rendered between changes
constexpr float kSilentLevel = 1.0e-6f;   // -120 dBFS
constexpr int32_t kMostFrames = 88200;    // a change not heard within 2 s is given up on
constexpr int32_t kLaterInstances = 4;    // instances made after the first for the resident memory
constexpr int kHolds = 20000;
const std::vector<unsigned char> kChordBefore = {48, 55, 60, 64};
const std::vector<unsigned char> kChordWith = {50, 57, 62, 65};
const std::array<const char*, 3> kPrograms = {"Electric Tine Keys", "Glass Shimmer Pad",
                                              "Dotted Echo Sequence"};

enum Kind
{
    kTake,
    kReprogram,
    kNext,
    kKinds
};
const std::array<const char*, kKinds> kKindNames = {"take", "reprog", "next"};

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1.0e-9 * static_cast<double>(t.tv_nsec);
}

struct CallTime
{
    double cpu = 0.0;  // seconds of the thread's CPU time
    double wall = 0.0; // seconds on the clock
};

/// The configuration folder of the benchmark's instances: with the library of 5000 user presets (made once a
/// run), or with the factory's alone.
std::string configName(bool withLibrary)
{
    static const std::string library = []
    {
        const std::string name = "velto-program-change-cost-bench-library";
        const std::filesystem::path config = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(config); // what an earlier run left
        bench::userFolderWithLibrary(config.string(), true);
        return name;
    }();
    return withLibrary ? library : "velto-program-change-cost-bench";
}

class Rig
{
public:
    Rig(int32_t block, bool withLibrary)
        : plugin_(bench::makePlugin(configName(withLibrary), &test::drivingHost, kRate)), block_(block),
          left_(static_cast<std::size_t>(block)), right_(left_)
    {
    }

    CVelto& plugin() { return *plugin_; }

    CallTime call()
    {
        float* outputs[2] = {left_.data(), right_.data()};
        vst2::Descriptor* d = plugin_->getDescriptor();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        d->processReplacing(d, nullptr, outputs, block_);
        const double cpu = threadSeconds() - cpuStart;
        return {cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count()};
    }

    void play(int32_t frames)
    {
        for (int32_t done = 0; done < frames; done += block_)
            call();
    }

    /// Renders until a whole block is silent (at most kSettleFrames).
    void settle()
    {
        const auto loud = [](float v) { return std::fabs(v) >= kSilentLevel; };
        for (int32_t done = 0; done < kSettleFrames; done += block_)
        {
            call();
            if (std::none_of(left_.begin(), left_.end(), loud) &&
                std::none_of(right_.begin(), right_.end(), loud))
                return;
        }
    }

    std::string programName()
    {
        std::array<char, vst2::kMaxProgramNameChars + 1> text{};
        test::dispatch(*plugin_, vst2::effGetProgramName, 0, 0, text.data());
        return text.data();
    }

    int32_t mostCalls() const { return kMostFrames / block_; }

    /// Both channels of the last call sound.
    bool bothSidesSound() const { return bench::bothSidesSound(left_, right_); }

private:
    std::unique_ptr<CVelto> plugin_;
    int32_t block_;
    std::vector<float> left_, right_;
};

/// A preset and how a host reaches it: bank select (the group is the MSB, the sub-group the LSB) and program.
struct Target
{
    std::string name;
    int msb = 0, lsb = 0, program = 0;
};

/// Where the program library of plugin holds the preset called name; none when it holds none that MIDI
/// reaches.
std::optional<Target> targetOf(CVelto& plugin, const std::string& name)
{
    constexpr int kMidiValues = 128;
    const std::lock_guard<platform::ClaimableMutex> store(plugin.storeLock());
    CGestionPreset& library = plugin.libraries().GestionPresetProgramme;
    for (int group = 0; group < std::min(library.RetourneNombreGroupe(kLevelGroup, 0), kMidiValues); ++group)
        for (int sub = 0; sub < std::min(library.RetourneNombreGroupe(kLevelSubGroup, group), kMidiValues);
             ++sub)
            for (int k = 0;
                 k < std::min(library.RetourneNombrePreset(kLevelSubGroup, sub, group), kMidiValues); ++k)
            {
                const auto entry = library.presets().find(library.SelectionPreset(sub, group, k));
                if (entry != library.presets().end() && name == entry->second.NomPreset)
                    return Target{name, group, sub, k};
            }
    return std::nullopt;
}

/// The messages of a change to program p: bank select and program change.
Messages changeTo(const Target& p)
{
    return {{0xB0, 0, static_cast<unsigned char>(p.msb)},
            {0xB0, 32, static_cast<unsigned char>(p.lsb)},
            {0xC0, static_cast<unsigned char>(p.program), 0}};
}

/// What a strike timed: every call from the block of the new chord on, and the allocations they made.
struct Strike
{
    std::vector<CallTime> times;
    int32_t heardCall = -1; // the call in which the change was heard; -1 for none
    std::size_t allocations = 0;
    int32_t voices = 0;     // the voices sounding after the last call
    bool bothSides = false; // both channels sound in the last call
};

/// The chord before, then at the start of a block its note-offs, the change (when given) and the new chord.
/// With a change, the calls are timed until the change is heard and one call more; without, `calls` calls.
Strike strike(Rig& rig, int32_t playFrames, const Target* change, int32_t calls)
{
    CVelto& plugin = rig.plugin();
    bench::sendMidi(plugin, bench::chordMessages(kChordWith, false));
    rig.settle();
    test::tick(plugin); // what the timer does after a change, off the timed calls
    bench::sendMidi(plugin, bench::chordMessages(kChordBefore, true));
    rig.play(playFrames);
    Messages messages = bench::chordMessages(kChordBefore, false);
    if (change)
    {
        const Messages c = changeTo(*change);
        messages.insert(messages.end(), c.begin(), c.end());
    }
    const Messages keys = bench::chordMessages(kChordWith, true);
    messages.insert(messages.end(), keys.begin(), keys.end());
    bench::sendMidi(plugin, messages);

    Strike s;
    s.times.reserve(static_cast<std::size_t>(std::max(rig.mostCalls(), calls)) + 1);
    const uint32_t taken = plugin.programChangesHeard();
    const test::AllocationCounter counter;
    if (change)
    {
        for (int32_t i = 0; i < rig.mostCalls() && s.heardCall < 0; ++i)
        {
            s.times.push_back(rig.call());
            if (plugin.programChangesHeard() != taken)
                s.heardCall = i;
        }
        if (s.heardCall >= 0)
            s.times.push_back(rig.call());
    }
    else
        for (int32_t i = 0; i < calls; ++i)
            s.times.push_back(rig.call());
    s.allocations = counter.count();
    s.voices = plugin.engine().activeVoices();
    s.bothSides = rig.bothSidesSound();
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double longest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

void callsOfAChange(benchmark::State& state)
{
    const auto block = static_cast<int32_t>(state.range(0));
    const auto playFrames = static_cast<int32_t>(state.range(1) * kRate / 1000.0);
    Rig rig(block, state.range(2) != 0);
    std::vector<Target> programs;
    for (const char* name : kPrograms)
        if (const std::optional<Target> target = targetOf(rig.plugin(), name))
            programs.push_back(*target);
    if (programs.size() != kPrograms.size())
    {
        state.SkipWithError("a factory program is missing, or MIDI does not reach it");
        return;
    }
    std::array<std::vector<double>, kKinds> changed, plain;
    double worstWall = 0.0;
    std::vector<double> longestCalls; // of each change
    std::size_t allocations = 0;
    int never = 0;
    int wrongProgram = 0;
    int oneSided = 0;
    int32_t fewestVoices = std::numeric_limits<int32_t>::max();
    int32_t mostVoices = 0;
    std::size_t next = 0;
    for (auto _ : state)
    {
        const Target& p = programs[next];
        next = (next + 1) % programs.size();
        const Strike withChange = strike(rig, playFrames, &p, 0);
        allocations += withChange.allocations;
        const int32_t r = withChange.heardCall;
        if (r < 0)
        {
            ++never;
            continue;
        }
        wrongProgram += rig.programName() == p.name ? 0 : 1;
        fewestVoices = std::min(fewestVoices, withChange.voices);
        mostVoices = std::max(mostVoices, withChange.voices);
        oneSided += withChange.bothSides ? 0 : 1;
        const Strike without = strike(rig, playFrames, nullptr, r + 2);
        allocations += without.allocations;
        const std::array<std::size_t, kKinds> at = {0, static_cast<std::size_t>(r),
                                                    static_cast<std::size_t>(r) + 1};
        for (int k = 0; k < kKinds; ++k)
        {
            const auto i = static_cast<std::size_t>(k);
            changed[i].push_back(withChange.times[at[i]].cpu);
            plain[i].push_back(without.times[at[i]].cpu);
        }
        double longestCall = 0.0;
        for (const CallTime& t : withChange.times)
        {
            worstWall = std::max(worstWall, t.wall);
            longestCall = std::max(longestCall, t.cpu);
        }
        longestCalls.push_back(longestCall);
    }
    for (int k = 0; k < kKinds; ++k)
    {
        const std::string name = kKindNames[static_cast<std::size_t>(k)];
        const auto i = static_cast<std::size_t>(k);
        state.counters[name + "_med_ms"] = 1000.0 * median(changed[i]);
        state.counters[name + "_max_ms"] = 1000.0 * longest(changed[i]);
        state.counters[name + "_plain_med_ms"] = 1000.0 * median(plain[i]);
        state.counters[name + "_plain_max_ms"] = 1000.0 * longest(plain[i]);
    }
    state.counters["longest_call_med_ms"] = 1000.0 * median(longestCalls);
    state.counters["worst_call_ms"] = 1000.0 * longest(longestCalls);
    state.counters["worst_wall_ms"] = 1000.0 * worstWall;
    state.counters["alloc"] = static_cast<double>(allocations);
    state.counters["never"] = never;
    state.counters["wrong_program"] = wrongProgram;
    state.counters["voices_fewest"] = fewestVoices;
    state.counters["voices_most"] = mostVoices;
    state.counters["not_both_sides"] = oneSided;
    state.counters["block_ms"] = 1000.0 * block / kRate;
}

void HoldOfTheStore(benchmark::State& state)
{
    Rig rig(64, state.range(0) != 0);
    platform::ClaimableMutex& store = rig.plugin().storeLock();
    std::vector<double> holds(kHolds);
    for (auto _ : state)
        for (double& hold : holds)
        {
            const auto start = std::chrono::steady_clock::now();
            store.lock();
            store.unlock();
            hold =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
    std::sort(holds.begin(), holds.end());
    {
        const std::lock_guard<platform::ClaimableMutex> lock(store);
        state.counters["library"] =
            rig.plugin().libraries().GestionPresetProgramme.RetourneNombrePresetTotal();
    }
    state.counters["hold_med_us"] = holds[holds.size() / 2];
    state.counters["hold_p99_us"] = holds[holds.size() * 99 / 100];
}

void ProgramMemoryPerInstance(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The first instance pays for what every instance of the process shares (tables, the library's
        // statics); the later ones show what one instance adds.
        auto first = bench::makePlugin("velto-program-change-cost-bench", &test::drivingHost, kRate);
        const double before = test::residentMegabytes();
        std::vector<std::unique_ptr<CVelto>> later;
        for (int i = 0; i < kLaterInstances; ++i)
            later.push_back(bench::makePlugin("velto-program-change-cost-bench", &test::drivingHost, kRate));
        const double after = test::residentMegabytes();
        const ProgramMemory* memory = first->programMemory();
        state.counters["program_memory_kB"] =
            memory ? static_cast<double>(memory->heldBytes()) / 1024.0 : 0.0;
        state.counters["images"] = memory ? static_cast<double>(memory->images().size()) : 0.0;
        state.counters["resident_per_instance_MB"] = (after - before) / kLaterInstances;
        state.counters["shared"] = memory && memory == later.front()->programMemory() ? 1.0 : 0.0;
    }
}

// Args: the block; how long the chord sounds before the change (ms): half a second, or longer than the
// delay's ring holds at this rate (about 21.8 s), so that the program before used all of it; and the user
// presets of the library.
BENCHMARK(callsOfAChange)
    ->Name("CallsOfAChange")
    ->ArgNames({"block", "play_ms", "presets"})
    ->ArgsProduct({{64, 512}, {500}, {0, bench::kLibraryPresets}})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(callsOfAChange)
    ->Name("CallsOfAChange")
    ->ArgNames({"block", "play_ms", "presets"})
    ->ArgsProduct({{64, 512}, {25000}, {0, bench::kLibraryPresets}})
    ->Iterations(24)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HoldOfTheStore)
    ->ArgNames({"presets"})
    ->Arg(0)
    ->Arg(bench::kLibraryPresets)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramMemoryPerInstance)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
