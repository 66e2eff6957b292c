// Whole-instrument benchmark: holds 1, 4, 8 and 16 notes of the init program and of three heavy factory
// programs for a stretch of audio at 44.1 kHz in 512-frame blocks, through the built plug-in loaded as a host
// loads it, and the same MIDI through a reference instrument in the same run. Reports CPU seconds per second
// of audio (the thread's CPU clock over the whole render), per voice, and the ratio to the reference; then
// the time and resident memory it takes to create an instance.
//
//     velto_instrument_bench [--seconds 60] [--reference PATH.so] [--plugin PATH.so]
#include "velto-host/host_context.h"
#include "velto-host/midi_file.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace velto::host;

constexpr int32_t kNoteCounts[] = {1, 4, 8, 16};
constexpr int32_t kPpq = 480;
constexpr double kTempo = 120.0;  // two quarters a second
constexpr int32_t kCreations = 5; // instances created for the creation time

struct Program
{
    const char* name;
    int32_t bankMsb; // -1: no program change (the init program the instance starts with)
    int32_t bankLsb;
    int32_t number;
};

// The heavy ones: two layers with unison, and phaser plus stereo field.
constexpr Program kPrograms[] = {
    {"Init program", -1, -1, -1},
    {"Stacked Layer Pad", 7, 1, 1},
    {"Octave Brass Stack", 2, 3, 0},
    {"Bowed Glass Strings", 2, 0, 0},
};

void appendVariable(std::vector<uint8_t>& out, uint32_t n)
{
    uint8_t bytes[5];
    int count = 0;
    bytes[count++] = n & 0x7F;
    while ((n >>= 7) != 0)
        bytes[count++] = static_cast<uint8_t>((n & 0x7F) | 0x80);
    while (count > 0)
        out.push_back(bytes[--count]);
}

// Notes spread over four octaves from C2, all struck at once and held for the whole stretch.
MidiFile heldNotes(int32_t notes, double seconds)
{
    std::vector<uint8_t> events;
    for (int32_t i = 0; i < notes; ++i)
    {
        appendVariable(events, 0);
        events.insert(events.end(), {0x90, static_cast<uint8_t>(36 + 3 * i), 100});
    }
    const auto hold = static_cast<uint32_t>(seconds * kTempo / 60.0 * kPpq);
    for (int32_t i = 0; i < notes; ++i)
    {
        appendVariable(events, i == 0 ? hold : 0);
        events.insert(events.end(), {0x80, static_cast<uint8_t>(36 + 3 * i), 0});
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kPpq >> 8, kPpq & 0xFF};
    const auto size = static_cast<uint32_t>(events.size());
    file.insert(file.end(),
                {'M', 'T', 'r', 'k', static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    file.insert(file.end(), events.begin(), events.end());
    MidiFile midi;
    std::string error;
    if (!midi.parse(file.data(), file.size(), error))
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    return midi;
}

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

// CPU seconds per second of audio of one render; negative when the render failed.
double cpuPerSecond(const std::string& path, const MidiFile& midi, const Program& program, double seconds)
{
    HostContext context;
    std::string error;
    auto plugin = LoadedPlugin::load(path, context, error);
    if (!plugin)
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return -1.0;
    }
    RenderSettings settings;
    settings.tempo = kTempo;
    settings.tailSeconds = 0.0;
    settings.program = program.number;
    settings.bankMsb = program.bankMsb;
    settings.bankLsb = program.bankLsb;
    RenderedAudio audio;
    const double start = threadCpuSeconds();
    const bool done = render(*plugin, context, midi, settings, audio, error);
    const double used = threadCpuSeconds() - start;
    if (!done)
    {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return -1.0;
    }
    return used / seconds;
}

// Wall time of the entry function, construction and effOpen (the instance is ready to play then), and the
// resident memory the instance adds; the first creation also loads the module.
void creation(const char* label, const std::string& path)
{
    double first = 0.0;
    double rest = 0.0;
    double firstMb = 0.0;
    double restMb = 0.0;
    for (int32_t i = 0; i < kCreations; ++i)
    {
        HostContext context;
        std::string error;
        const double before = residentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        auto plugin = LoadedPlugin::load(path, context, error);
        if (!plugin)
        {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            return;
        }
        plugin->dispatch(velto::vst2::effOpen);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double mb = residentMegabytes() - before;
        (i == 0 ? first : rest) += ms;
        (i == 0 ? firstMb : restMb) += mb;
        plugin.reset();
    }
    std::printf("%-10s creation %7.1f ms first (module load included), %7.1f ms after; resident +%.1f MB "
                "first, +%.1f MB after\n",
                label, first, rest / (kCreations - 1), firstMb, restMb / (kCreations - 1));
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 60.0;
    std::string plugin = VELTO_MODULE_PATH;
    std::string reference = "/usr/lib/vst/amsynth_vst.so";
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--reference") == 0)
            reference = argv[i + 1];
        else if (std::strcmp(argv[i], "--plugin") == 0)
            plugin = argv[i + 1];
    }
    if (!(seconds > 0.0))
    {
        std::fprintf(stderr, "bench: --seconds must be above 0\n");
        return 2;
    }
    // A user folder of its own, so that the run reads and writes nothing of the user's.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("velto-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", config.c_str(), 1);

    const bool withReference = std::filesystem::exists(reference);
    std::printf(
        "%.0f s of audio at 44.1 kHz in 512-frame blocks; CPU s per audio s (per held note); reference: %s\n",
        seconds, withReference ? reference.c_str() : "not found");
    // Creation first, while neither module is loaded yet.
    creation("Velto", plugin);
    if (withReference)
        creation("reference", reference);
    double referenceCost[std::size(kNoteCounts)] = {};
    if (withReference)
        for (std::size_t k = 0; k < std::size(kNoteCounts); ++k)
            referenceCost[k] =
                cpuPerSecond(reference, heldNotes(kNoteCounts[k], seconds), {"", -1, -1, -1}, seconds);
    for (const Program& program : kPrograms)
        for (std::size_t k = 0; k < std::size(kNoteCounts); ++k)
        {
            const int32_t notes = kNoteCounts[k];
            const double cost = cpuPerSecond(plugin, heldNotes(notes, seconds), program, seconds);
            std::printf("%-20s %2d notes  %.4f (%.5f per note)", program.name, notes, cost, cost / notes);
            if (withReference && referenceCost[k] > 0.0)
                std::printf("  reference %.4f  ratio %.2f", referenceCost[k], cost / referenceCost[k]);
            std::printf("\n");
            std::fflush(stdout);
        }
    std::filesystem::remove_all(config);
    return 0;
}
