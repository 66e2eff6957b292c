// Editor figures through the host's requests on a headless frame: open (cold: first open of a new plug-in;
// warm: again on the same one), the first idle after open (every control filled), a steady idle with
// nothing changed, a full-window redraw, the resident memory after 50 open/close cycles, and 500 preset steps
// (each rebuilding the preset menus at the next idle) on libraries of 100, 1000 and 5000 presets.
#include "controls/bitmap_cache.h"
#include "controls/choice_menu.h"
#include "platform/gui/frame.h"
#include "platform/gui/headless_frame.h"
#include "platform/system/folders.h"
#include "plugin/velto.h"
#include "support/build_paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

/// A plug-in on the built bundle (or another bundle folder) with a user folder of its own.
std::unique_ptr<CVelto> makePlugin(const std::string& bundle = velto::build::kBundleDir)
{
    static const std::string config = []
    {
        const std::string folder = std::filesystem::temp_directory_path() / "velto-editor-bench";
        std::filesystem::create_directories(folder);
        return folder;
    }();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    platform::setBundleFolderOverride(bundle);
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

/// A bundle of the built pictures with a factory library of count presets in ten banks and as many
/// authors; made once per count.
std::string bundleWithPresets(int count)
{
    namespace fs = std::filesystem;
    const fs::path bundle = fs::temp_directory_path() / ("velto-editor-bench-" + std::to_string(count));
    const fs::path factory = bundle / "Factory";
    if (!fs::exists(factory / "preset0000.prt"))
    {
        fs::create_directories(factory);
        if (!fs::exists(bundle / "Resources"))
            fs::create_directory_symlink(fs::path(velto::build::kBundleDir) / "Resources",
                                         bundle / "Resources");
        for (int i = 0; i < count; ++i)
        {
            char base[24];
            std::snprintf(base, sizeof base, "preset%04d", i);
            std::ofstream(factory / (std::string(base) + ".inf"))
                << "!NOM_PRESET#Preset " << i << "#\n!NOM_BANQUE#Bank " << i % 10 << "#\n!NOM_AUTEUR#Author "
                << i % 7
                << "#\n!NOM_PROJET#Bench#\n!NOM_GENRE#Basic#\n!NOM_TYPE#Init#\n!NOM_FEELING#Neutral#\n"
                << "!DATE_CREATION# 12/12/2026#\n!DATE_MODIFICATION# "
                   "12/12/2026#\n!STEREO#00#\n!FREQECH#44100#\n"
                << "!NBRSAMPLETOTAL#0#\n!PITCH#2.616200e+02#\n!IDENTIFICATEUR#" << 1000 + i
                << "#\n!USINE#01#\n"
                << "!NUMERO_PRESET#" << base + 6 << "#\n";
            std::ofstream(factory / (std::string(base) + ".prt"))
                << "!VERSION_PRESET#2.000000e+00#\n!DETUNE#1#1.000000e-01#\n";
        }
    }
    return bundle.string();
}

/// 500 presses of the down arrow, each followed by one idle (the preset menus rebuilt for the loaded
/// preset): the time of a step with its idle, and the resident memory and window views after the first 100
/// steps and after all 500, which must stay flat.
void EditorPresetSteps(benchmark::State& state)
{
    constexpr int kSteps = 500;
    constexpr int kSettle = 100;
    constexpr int32_t kBankSort = 331;
    constexpr int32_t kGroupSort = 330;
    const int presets = static_cast<int>(state.range(0));
    auto plugin = makePlugin(bundleWithPresets(presets));
    auto window = open(*plugin);
    // Banks, then authors inside each bank: 10 banks of 7 groups.
    plugin->setParameterAutomated(kBankSort, 0.0f);
    plugin->setParameterAutomated(kGroupSort, 1.0f);
    request(*plugin, vst2::effEditIdle);
    VeltoEdit* editor = plugin->editor();
    vst2::VstKeyCode down{};
    down.virt = vst2::kKeyDown;
    long settledKb = 0;
    int32_t settledViews = 0;
    double stepSeconds = 0.0;
    for (auto _ : state)
    {
        for (int step = 0; step < kSteps; ++step)
        {
            const auto start = std::chrono::steady_clock::now();
            editor->onKeyDown(down);
            request(*plugin, vst2::effEditIdle);
            stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (step + 1 == kSettle)
            {
                settledKb = residentKilobytes();
                settledViews = editor->getFrame()->getNbViews();
            }
        }
    }
    state.counters["presets"] = presets;
    state.counters["step_ms"] = 1000.0 * stepSeconds / (kSteps * static_cast<double>(state.iterations()));
    state.counters["rss_after_100_kb"] = static_cast<double>(settledKb);
    state.counters["growth_100_to_500_kb"] = static_cast<double>(residentKilobytes() - settledKb);
    state.counters["views_growth"] = editor->getFrame()->getNbViews() - settledViews;
    state.counters["sub_menus"] = static_cast<double>(editor->presetSubMenuCount());
    state.counters["presets_listed"] = editor->presetMenu() ? editor->presetMenu()->getNbEntries() - 6 : 0;
    close(*plugin, window);
}
BENCHMARK(EditorPresetSteps)->Arg(100)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
