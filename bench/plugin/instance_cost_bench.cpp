// What an instance costs a process: six instances made one after the other, as a host makes them (the module
// loaded, the entry function called, the timer on its own thread), on a library of the factory's 65 programs
// alone or with 1000 or 5000 user presets besides (copies of the factory's, each with a number, name and
// identifier of its own). Each run is a fresh process (a fork), after one run that warms the files' pages;
// five runs, medians over them.
//
// Counters: create_first_ms, the first instance's creation; create_median_ms, the median of the six;
// create_later_ms, the median of the five after the first; resident_first_MB, what the first instance adds to
// the process's resident memory; resident_later_MB, what each further one adds on average;
// resident_per_instance_MB, the six's together (taken a second after the last, when what they started has
// settled) over six.
//
// The module is the bundle built beside this benchmark. VELTO_BENCH_BEFORE may name another build's Velto.so,
// measured the same way, run for run in turn with this one (so that both see the same load): its counters
// start with before_.
//
// CaptureOfALibrary: what reading the same libraries into a program memory costs (ProgramCapture, on this
// thread, medians of five): read_ms, a whole read, and read_us_per_preset; look_ms, a look at the files'
// stamps that finds nothing changed (what the poll costs the background thread); memory_MB, what the memory
// holds.
//
// OptionChange: an option that a load follows (the editor follows presets) switched in an instance of this
// build on such a library, the timer on its own thread as in a host: set_ms, the request that switches it;
// tick_max_ms, the longest of the ticks (each under the control lock, the store's holds within) from the
// switch until the memory read with the new option is in place; new_memory_ms, how long that took (read on
// the background thread meanwhile, the memory before serving).
#include "controls/parameter_indices.h"
#include "platform/system/folders.h"
#include "plugin/velto.h"
#include "presets/program_capture.h"
#include "support/build_paths.h"
#include "support/resident_memory.h"
#include "support/temp_dir.h"

#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kInstances = 6;
constexpr int kRuns = 5;
constexpr int kFirstUserNumber = 1001;
constexpr int kFirstIdentifier = 50000000;
constexpr std::chrono::seconds kSettle{1};

struct Figures
{
    std::array<double, kInstances> createMs{};
    std::array<double, kInstances + 1> residentMB{}; // before the first, then after each
    double settledMB = 0.0;
};

std::string builtPlugin()
{
    return std::string(velto::build::kBundleDir) + "/Velto.so";
}

/// The text of a factory information file made a user preset's: its number, a name and an identifier of its
/// own, not a factory preset.
std::string userInformation(const std::string& factory, int number, int copy)
{
    std::istringstream in(factory);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("!NOM_PRESET#", 0) == 0)
            line = line.substr(0, line.size() - 1) + " " + std::to_string(copy) + "#";
        else if (line.rfind("!IDENTIFICATEUR#", 0) == 0)
            line = "!IDENTIFICATEUR#" + std::to_string(kFirstIdentifier + copy) + "#";
        else if (line.rfind("!USINE#", 0) == 0)
            line = "!USINE#00#";
        else if (line.rfind("!NUMERO_PRESET#", 0) == 0)
            line = "!NUMERO_PRESET#" + std::to_string(number) + "#";
        out << line << '\n';
    }
    return out.str();
}

/// A configuration folder whose user library holds `count` copies of the factory's programs.
void fillUserLibrary(const std::string& config, int count)
{
    const fs::path user = fs::path(config) / "Dorn-lab/Velto/User";
    fs::create_directories(user / "Sequencer");
    const fs::path factory = fs::path(velto::build::kSourceDir) / "resources/factory";
    std::vector<std::pair<std::string, std::string>> programs; // information, body
    for (int n = 0;; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof name, "preset%.4d", n);
        std::ifstream information(factory / (std::string(name) + ".inf"));
        std::ifstream body(factory / (std::string(name) + ".prt"));
        if (!information || !body)
            break;
        std::stringstream i, b;
        i << information.rdbuf();
        b << body.rdbuf();
        programs.emplace_back(i.str(), b.str());
    }
    for (int copy = 0; copy < count; ++copy)
    {
        const int number = kFirstUserNumber + copy;
        const auto& [information, body] = programs[static_cast<std::size_t>(copy) % programs.size()];
        char name[32];
        std::snprintf(name, sizeof name, "preset%.4d", number);
        std::ofstream(user / (std::string(name) + ".inf")) << userInformation(information, number, copy);
        std::ofstream(user / (std::string(name) + ".prt")) << body;
    }
}

/// One run in this process: six instances made and measured, then closed.
Figures makeSix(const std::string& plugin)
{
    Figures figures;
    velto::host::HostContext context;
    context.setDrivesTimer(false);
    std::vector<std::unique_ptr<velto::host::LoadedPlugin>> instances;
    figures.residentMB[0] = velto::test::residentMegabytes();
    for (int i = 0; i < kInstances; ++i)
    {
        std::string error;
        const Clock::time_point start = Clock::now();
        instances.push_back(velto::host::LoadedPlugin::load(plugin, context, error));
        figures.createMs[static_cast<std::size_t>(i)] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!instances.back())
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        figures.residentMB[static_cast<std::size_t>(i) + 1] = velto::test::residentMegabytes();
    }
    std::this_thread::sleep_for(kSettle);
    figures.settledMB = velto::test::residentMegabytes();
    for (auto& instance : instances)
        instance->close();
    return figures;
}

/// makeSix in a child process of its own, so that every run starts from a process that made no instance.
Figures inFreshProcess(const std::string& plugin)
{
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        const Figures figures = makeSix(plugin);
        const ssize_t written = write(channel[1], &figures, sizeof figures);
        _exit(written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
    }
    close(channel[1]);
    Figures figures;
    const ssize_t got = read(channel[0], &figures, sizeof figures);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof figures) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(1);
    return figures;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

/// The medians of a module's runs, as counters named with prefix.
class RunFigures
{
public:
    void add(const Figures& f)
    {
        first_.push_back(f.createMs[0]);
        medianOfSix_.push_back(median({f.createMs.begin(), f.createMs.end()}));
        later_.push_back(median({f.createMs.begin() + 1, f.createMs.end()}));
        residentFirst_.push_back(f.residentMB[1] - f.residentMB[0]);
        residentLater_.push_back((f.residentMB[kInstances] - f.residentMB[1]) / (kInstances - 1));
        perInstance_.push_back((f.settledMB - f.residentMB[0]) / kInstances);
    }
    void report(benchmark::State& state, const std::string& prefix) const
    {
        state.counters[prefix + "create_first_ms"] = median(first_);
        state.counters[prefix + "create_median_ms"] = median(medianOfSix_);
        state.counters[prefix + "create_later_ms"] = median(later_);
        state.counters[prefix + "resident_first_MB"] = median(residentFirst_);
        state.counters[prefix + "resident_later_MB"] = median(residentLater_);
        state.counters[prefix + "resident_per_instance_MB"] = median(perInstance_);
    }

private:
    std::vector<double> first_, medianOfSix_, later_, residentFirst_, residentLater_, perInstance_;
};

void InstancesOfALibrary(benchmark::State& state)
{
    const int userPresets = static_cast<int>(state.range(0));
    velto::test::TempDir dir;
    const std::string config = dir.file("config");
    fillUserLibrary(config, userPresets);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const char* before = std::getenv("VELTO_BENCH_BEFORE");
    const bool compared = before != nullptr && before[0] != '\0';
    for (auto _ : state)
    {
        inFreshProcess(builtPlugin()); // the files' pages warmed
        RunFigures now, then;
        for (int run = 0; run < kRuns; ++run)
        {
            if (compared)
                then.add(inFreshProcess(before));
            now.add(inFreshProcess(builtPlugin()));
        }
        now.report(state, "");
        if (compared)
            then.report(state, "before_");
    }
}

void CaptureOfALibrary(benchmark::State& state)
{
    const int userPresets = static_cast<int>(state.range(0));
    velto::test::TempDir dir;
    const std::string config = dir.file("config");
    fillUserLibrary(config, userPresets);
    velto::ProgramMemory::Source source;
    source.factoryFolder = std::string(velto::build::kSourceDir) + "/resources/factory/";
    source.userFolder = config + "/Dorn-lab/Velto/User/";
    source.defaults.InitValeurDefaut();
    velto::ProgramCapture(source).read(nullptr, {}); // the files' pages warmed
    std::shared_ptr<const velto::ProgramMemory> memory;
    std::vector<double> reads, looks;
    bool unchanged = true;
    for (auto _ : state)
        for (int run = 0; run < kRuns; ++run)
        {
            Clock::time_point start = Clock::now();
            memory = velto::ProgramCapture(source).read(nullptr, {});
            reads.push_back(millisecondsSince(start));
            start = Clock::now();
            unchanged = unchanged && velto::ProgramCapture(source).read(memory.get(), {}) == nullptr;
            looks.push_back(millisecondsSince(start));
        }
    const double readMs = median(reads);
    const double lookMs = median(looks);
    const auto presets = static_cast<double>(memory->images().size());
    state.counters["presets"] = presets;
    state.counters["read_ms"] = readMs;
    state.counters["read_us_per_preset"] = 1000.0 * readMs / presets;
    state.counters["look_ms"] = unchanged ? lookMs : -1.0;
    state.counters["memory_MB"] = static_cast<double>(memory->heldBytes()) / (1024.0 * 1024.0);
}

intptr_t hostOnTheClock(velto::vst2::Descriptor*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

void OptionChange(benchmark::State& state)
{
    using velto::CVelto;
    const int userPresets = static_cast<int>(state.range(0));
    velto::test::TempDir dir;
    const std::string config = dir.file("config");
    fillUserLibrary(config, userPresets);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    velto::platform::setBundleFolderOverride(velto::build::kBundleDir);
    auto plugin = std::make_unique<CVelto>(&hostOnTheClock);
    const auto memory = [&]
    {
        const std::lock_guard<velto::platform::ClaimableMutex> store(plugin->storeLock());
        return plugin->programMemory();
    };
    double setMs = 0.0;
    double longestTick = 0.0;
    double newMemoryMs = 0.0;
    for (auto _ : state)
    {
        const velto::ProgramMemory* before = memory();
        const Clock::time_point start = Clock::now();
        {
            const std::lock_guard<velto::platform::ControlLock> control(plugin->controlLock());
            const float follows = plugin->getParameter(velto::kParamGuiFollowsPreset);
            plugin->setParameter(velto::kParamGuiFollowsPreset, follows > 0.5f ? 0.0f : 1.0f);
        }
        setMs = millisecondsSince(start);
        while (memory() == before)
        {
            const Clock::time_point tick = Clock::now();
            {
                const std::lock_guard<velto::platform::ControlLock> control(plugin->controlLock());
                plugin->IdleFunctionNonGUI();
            }
            longestTick = std::max(longestTick, millisecondsSince(tick));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        newMemoryMs = millisecondsSince(start);
    }
    plugin.reset();
    velto::platform::setBundleFolderOverride("");
    state.counters["set_ms"] = setMs;
    state.counters["tick_max_ms"] = longestTick;
    state.counters["new_memory_ms"] = newMemoryMs;
}

/// The libraries: the factory's alone, and with 1000 or 5000 user presets besides.
void libraries(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"user_presets"})->Arg(0)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(OptionChange)->ArgNames({"user_presets"})->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CaptureOfALibrary)->Apply(libraries);
BENCHMARK(InstancesOfALibrary)->Apply(libraries);

} // namespace
