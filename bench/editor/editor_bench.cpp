// Editor figures through the host's requests on a headless frame: open (cold: first open of a new plug-in;
// warm: again on the same one), the first idle after open (every control filled), a steady idle with
// nothing changed, a full-window redraw, and the resident memory after 50 open/close cycles.
#include "controls/bitmap_cache.h"
#include "platform/gui/headless_frame.h"
#include "platform/system/folders.h"
#include "plugin/velto.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace velto;

constexpr int kCycles = 50;

intptr_t request(CVelto& plugin, int32_t opcode)
{
    vst2::Descriptor* d = plugin.getDescriptor();
    return d->dispatcher(d, opcode, 0, 0, nullptr, 0.0f);
}

intptr_t hostCallback(vst2::Descriptor*, int32_t, int32_t, intptr_t, void*, float)
{
    return 0;
}

/// A plug-in on the built bundle with a user folder of its own.
std::unique_ptr<CVelto> makePlugin()
{
    static const std::string config = []
    {
        const std::string folder = std::filesystem::temp_directory_path() / "velto-editor-bench";
        std::filesystem::create_directories(folder);
        return folder;
    }();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    platform::setBundleFolderOverride(VELTO_BUNDLE_DIR);
    return std::make_unique<CVelto>(&hostCallback);
}

/// Opens the editor and shows its frame headless.
std::unique_ptr<gui::HeadlessFrame> open(CVelto& plugin)
{
    request(plugin, vst2::effEditOpen);
    return std::make_unique<gui::HeadlessFrame>(plugin.editor()->getFrame());
}

void close(CVelto& plugin, std::unique_ptr<gui::HeadlessFrame>& window)
{
    request(plugin, vst2::effEditClose);
    window.reset();
}

long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void EditorOpenCold(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto plugin = makePlugin();
        state.ResumeTiming();
        auto window = open(*plugin);
        state.PauseTiming();
        close(*plugin, window);
        plugin.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(EditorOpenCold)->Unit(benchmark::kMillisecond);

void EditorOpenWarm(benchmark::State& state)
{
    auto plugin = makePlugin();
    auto window = open(*plugin);
    close(*plugin, window);
    for (auto _ : state)
    {
        window = open(*plugin);
        state.PauseTiming();
        close(*plugin, window);
        state.ResumeTiming();
    }
}
BENCHMARK(EditorOpenWarm)->Unit(benchmark::kMillisecond);

void EditorFirstIdle(benchmark::State& state)
{
    auto plugin = makePlugin();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto window = open(*plugin);
        state.ResumeTiming();
        request(*plugin, vst2::effEditIdle);
        state.PauseTiming();
        close(*plugin, window);
        state.ResumeTiming();
    }
}
BENCHMARK(EditorFirstIdle)->Unit(benchmark::kMillisecond);

void EditorSteadyIdle(benchmark::State& state)
{
    auto plugin = makePlugin();
    auto window = open(*plugin);
    request(*plugin, vst2::effEditIdle);
    for (auto _ : state)
        request(*plugin, vst2::effEditIdle);
    close(*plugin, window);
}
BENCHMARK(EditorSteadyIdle)->Unit(benchmark::kMicrosecond);

void EditorFullRedraw(benchmark::State& state)
{
    auto plugin = makePlugin();
    auto window = open(*plugin);
    request(*plugin, vst2::effEditIdle);
    for (auto _ : state)
    {
        plugin->editor()->setDurty();
        window->idle();
    }
    close(*plugin, window);
}
BENCHMARK(EditorFullRedraw)->Unit(benchmark::kMillisecond);

/// Memory after 50 open/idle/close cycles against memory after the first: it must stay flat.
void EditorOpenCloseMemory(benchmark::State& state)
{
    auto plugin = makePlugin();
    long first = 0;
    long last = 0;
    for (auto _ : state)
    {
        for (int cycle = 0; cycle < kCycles; ++cycle)
        {
            auto window = open(*plugin);
            request(*plugin, vst2::effEditIdle);
            close(*plugin, window);
            if (cycle == 0 && first == 0)
                first = residentKilobytes();
        }
        last = residentKilobytes();
    }
    state.counters["rss_after_first_kb"] = static_cast<double>(first);
    state.counters["rss_after_50_kb"] = static_cast<double>(last);
    state.counters["growth_kb"] = static_cast<double>(last - first);
}
BENCHMARK(EditorOpenCloseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
