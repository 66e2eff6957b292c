// Whole-instrument benchmark: holds 1, 4, 8 and 16 notes of sounding programs (the init program with a saw
// and all sixteen voices allowed, and three heavy factory programs) for a stretch of audio at 44.1 kHz in
// 512-frame blocks, through the built plug-in loaded as a host loads it, and the same MIDI through a
// reference instrument in the same run. Reports CPU seconds per second of audio (the thread's CPU clock over
// the whole render), the output level, the voices the engine ran (counted by velto_voice_census), the cost
// per voice, and the ratio to the reference; then the time an instance takes to be created and the resident
// memory of a process that created it and played one second, for the plug-in and the reference, each in
// fresh processes.
//
//     velto_instrument_bench [--seconds 60] [--repeats 5] [--reference PATH.so] [--plugin PATH.so]
#include "bench_cases.h"

#include "platform/vst2/abi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using namespace velto;
using namespace velto::host;

constexpr int32_t kCreationNotes = 16; // the chord of the second of audio after creation
constexpr double kCreationAudioSeconds = 1.0;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double residentMegabytes()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    status >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::unique_ptr<LoadedPlugin> load(const std::string& path, HostContext& context)
{
    std::string error;
    auto plugin = LoadedPlugin::load(path, context, error);
    if (!plugin)
        std::fprintf(stderr, "bench: %s\n", error.c_str());
    return plugin;
}

struct Cost
{
    double cpuPerSecond = -1.0; // negative when the render failed
    double levelDb = 0.0;       // RMS of both channels over the render, dB of full scale
};

Cost renderCost(const std::string& path, const MidiFile& midi, const std::vector<uint8_t>& state,
                double seconds)
{
    HostContext context;
    auto plugin = load(path, context);
    if (!plugin)
        return {};
    RenderedAudio audio;
    std::string error;
    const double start = threadCpuSeconds();
    const bool done = render(*plugin, context, midi, bench::renderSettings(state), audio, error);
    const double used = threadCpuSeconds() - start;
    if (!done)
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return {};
    }
    double sum = 0.0;
    for (float x : audio.interleaved)
        sum += static_cast<double>(x) * x;
    const double rms = audio.interleaved.empty() ? 0.0 : std::sqrt(sum / audio.interleaved.size());
    return {used / seconds, rms > 0.0 ? 20.0 * std::log10(rms) : -INFINITY};
}

// ---------------------------------------------------------------------------------------------------------
// Creation, in a process of its own

struct CreationFigures
{
    double firstMs = 0.0;       // entry function, construction and effOpen, module load included
    double residentMb = 0.0;    // the whole process after the creation and one second of audio
    double addedMb = 0.0;       // ... less what it held before loading the module
    double secondMs = 0.0;      // a second instance beside the first
    double secondAddedMb = 0.0; // resident memory the second instance adds
};

double timedCreation(const std::string& path, HostContext& context, std::unique_ptr<LoadedPlugin>& plugin)
{
    const auto start = std::chrono::steady_clock::now();
    plugin = load(path, context);
    if (!plugin)
        return -1.0;
    plugin->dispatch(vst2::effOpen);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The child's side: creates one instance, plays a second of held notes through it (in the state given, or
/// its own), then creates a second instance; prints the figures on one line.
int measureCreation(const std::string& path, const std::vector<uint8_t>& state)
{
    CreationFigures f;
    const double bare = residentMegabytes();
    HostContext context;
    std::unique_ptr<LoadedPlugin> first;
    f.firstMs = timedCreation(path, context, first);
    if (f.firstMs < 0.0)
        return 1;
    RenderedAudio audio;
    std::string error;
    if (!render(*first, context, bench::heldNotes(kCreationNotes, kCreationAudioSeconds),
                bench::renderSettings(state), audio, error))
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return 1;
    }
    f.residentMb = residentMegabytes();
    f.addedMb = f.residentMb - bare;
    HostContext secondContext;
    std::unique_ptr<LoadedPlugin> second;
    f.secondMs = timedCreation(path, secondContext, second);
    if (f.secondMs < 0.0)
        return 1;
    f.secondAddedMb = residentMegabytes() - f.residentMb;
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", f.firstMs, f.residentMb, f.addedMb, f.secondMs,
                f.secondAddedMb);
    return 0;
}

/// Runs this program again as `--creation PATH [STATE-FILE]` and reads the child's figures.
bool creationInChild(const std::string& path, const std::string& stateFile, CreationFigures& f)
{
    const char* self = "/proc/self/exe";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (stateFile.empty())
            execl(self, self, "--creation", path.c_str(), static_cast<char*>(nullptr));
        else
            execl(self, self, "--creation", path.c_str(), stateFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &f.firstMs, &f.residentMb, &f.addedMb,
                       &f.secondMs, &f.secondAddedMb) == 5;
}

struct CreationSummary
{
    std::vector<double> firstMs, residentMb, addedMb, secondMs, secondAddedMb;
    void add(const CreationFigures& f)
    {
        firstMs.push_back(f.firstMs);
        residentMb.push_back(f.residentMb);
        addedMb.push_back(f.addedMb);
        secondMs.push_back(f.secondMs);
        secondAddedMb.push_back(f.secondAddedMb);
    }
};

void printCreation(const char* label, const CreationSummary& s)
{
    std::printf("%-10s creation %6.1f ms, a second instance %6.1f ms (+%.1f MB); resident after one second "
                "of audio %5.1f MB (+%.1f MB over the bare host)\n",
                label, median(s.firstMs), median(s.secondMs), median(s.secondAddedMb), median(s.residentMb),
                median(s.addedMb));
}

// ---------------------------------------------------------------------------------------------------------
// Voice census

/// Voices of each case and note count, as velto_voice_census counts them; empty when it could not run.
std::map<std::pair<std::size_t, int32_t>, int32_t> voiceCensus()
{
    std::map<std::pair<std::size_t, int32_t>, int32_t> voices;
    FILE* census = popen("'" VELTO_CENSUS_PATH "'", "r");
    if (census == nullptr)
        return voices;
    std::size_t c = 0;
    int32_t notes = 0;
    int32_t count = 0;
    while (std::fscanf(census, "%zu %d %d", &c, &notes, &count) == 3)
        voices[{c, notes}] = count;
    if (pclose(census) != 0)
        voices.clear();
    return voices;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--creation") == 0)
    {
        std::vector<uint8_t> state;
        if (argc >= 4)
        {
            std::ifstream file(argv[3], std::ios::binary);
            state.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return measureCreation(argv[2], state);
    }

    double seconds = 60.0;
    int repeats = 5;
    std::string plugin = VELTO_MODULE_PATH;
    std::string reference = "/usr/lib/vst/amsynth_vst.so";
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repeats") == 0)
            repeats = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--reference") == 0)
            reference = argv[i + 1];
        else if (std::strcmp(argv[i], "--plugin") == 0)
            plugin = argv[i + 1];
    }
    if (!(seconds > 0.0) || repeats < 1)
    {
        std::fprintf(stderr, "bench: --seconds must be above 0 and --repeats at least 1\n");
        return 2;
    }
    // A user folder of its own, so that the run reads and writes nothing of the user's.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("velto-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", config.c_str(), 1);

    const bool withReference = std::filesystem::exists(reference);
    std::printf("%.0f s of audio at 44.1 kHz in 512-frame blocks; CPU s per audio s; reference: %s\n",
                seconds, withReference ? reference.c_str() : "not found");

    // The state each case restores, taken from the plug-in under test.
    const auto& cases = bench::benchCases();
    std::vector<std::vector<uint8_t>> states;
    for (const bench::BenchCase& c : cases)
    {
        HostContext context;
        auto instance = load(plugin, context);
        std::string error;
        states.push_back(instance ? bench::caseState(*instance, context, c, error) : std::vector<uint8_t>());
        if (states.back().empty())
        {
            std::fprintf(stderr, "bench: %s: %s\n", c.name, error.c_str());
            return 1;
        }
    }

    // Creation and memory: fresh processes, the plug-in and the reference in turn; medians.
    const std::string stateFile = (config / "init-state").string();
    std::ofstream(stateFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(states[0].data()),
               static_cast<std::streamsize>(states[0].size()));
    CreationSummary ours;
    CreationSummary theirs;
    for (int r = 0; r < repeats; ++r)
    {
        CreationFigures f;
        if (creationInChild(plugin, stateFile, f))
            ours.add(f);
        if (withReference && creationInChild(reference, std::string(), f))
            theirs.add(f);
    }
    std::printf("Creation and memory (medians of %d fresh processes; one second of %d held notes, Velto in "
                "the state of its first case):\n",
                repeats, kCreationNotes);
    printCreation("Velto", ours);
    if (withReference)
    {
        printCreation("reference", theirs);
        std::printf("ratios: creation %.2f x, resident %.2f x (added %.2f x)\n",
                    median(ours.firstMs) / median(theirs.firstMs),
                    median(ours.residentMb) / median(theirs.residentMb),
                    median(ours.addedMb) / median(theirs.addedMb));
    }

    const auto voices = voiceCensus();
    if (voices.empty())
        std::printf("(the voice census did not run: voices unknown)\n");

    // The reference plays each row's MIDI just before the plug-in, so that both see the same load.
    std::printf("%-20s %5s %9s %8s %6s %10s %9s %6s\n", "case", "notes", "CPU s/s", "level", "voices",
                "per voice", "reference", "ratio");
    for (std::size_t c = 0; c < cases.size(); ++c)
        for (int32_t notes : bench::kNoteCounts)
        {
            const MidiFile midi = bench::heldNotes(notes, seconds);
            const double referenceCost =
                withReference ? renderCost(reference, midi, {}, seconds).cpuPerSecond : 0.0;
            const Cost cost = renderCost(plugin, midi, states[c], seconds);
            const auto counted = voices.find({c, notes});
            std::printf("%-20s %5d %9.4f %5.1f dB", cases[c].name, notes, cost.cpuPerSecond, cost.levelDb);
            if (counted != voices.end() && counted->second > 0)
                std::printf(" %6d %10.5f", counted->second, cost.cpuPerSecond / counted->second);
            else
                std::printf(" %6s %10s", "?", "");
            if (referenceCost > 0.0)
                std::printf(" %9.4f %5.2fx", referenceCost, cost.cpuPerSecond / referenceCost);
            std::printf("\n");
            std::fflush(stdout);
        }
    std::filesystem::remove_all(config);
    return 0;
}
