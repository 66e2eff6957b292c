// Voice census of the whole-instrument benchmark: plays every case as the benchmark does, on an instance of
// the plug-in built into this program, and prints how many voices the engine runs once the notes are held
// (the voices whose envelopes are active), one line per case: "case-index notes voices".
//
// A separate program, so that the benchmark itself loads no part of the plug-in before it times loading it.
//
//     velto_voice_census [--bundle FOLDER]
#include "bench_cases.h"

#include "platform/system/folders.h"
#include "platform/vst2/entry.h"
#include "plugin/velto.h"
#include "support/build_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace velto;

constexpr double kHoldSeconds = 2.0; // past every attack of the cases

CVelto* sPlugin = nullptr; // the instance the last entry made

std::unique_ptr<vst2::AudioEffect> makePlugin(vst2::HostCallback host)
{
    auto plugin = std::make_unique<CVelto>(host);
    sPlugin = plugin.get();
    return plugin;
}

vst2::Descriptor* entry(vst2::HostCallback host)
{
    return vst2::enterPlugin(host, &makePlugin);
}

std::unique_ptr<host::LoadedPlugin> instance(host::HostContext& context)
{
    std::string error;
    auto plugin = host::LoadedPlugin::enter(&entry, context, error);
    if (!plugin)
    {
        std::fprintf(stderr, "census: %s\n", error.c_str());
        std::exit(1);
    }
    return plugin;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bundle = velto::build::kBundleDir;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--bundle") == 0)
            bundle = argv[i + 1];
    platform::setBundleFolderOverride(bundle);
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("velto-census-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", config.c_str(), 1);

    const auto& cases = bench::benchCases();
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        std::string error;
        std::vector<uint8_t> state;
        {
            host::HostContext context;
            auto plugin = instance(context);
            state = bench::caseState(*plugin, context, cases[c], error);
        }
        for (int32_t notes : cases[c].noteCounts)
        {
            host::HostContext context;
            auto plugin = instance(context);
            host::RenderedAudio audio;
            if (state.empty() || !host::render(*plugin, context, bench::heldNotes(notes, kHoldSeconds, false),
                                               bench::renderSettings(state), audio, error))
            {
                std::fprintf(stderr, "census: %s\n", error.c_str());
                return 1;
            }
            std::printf("%zu %d %d\n", c, notes, sPlugin->engine().activeVoices());
        }
    }
    std::filesystem::remove_all(config);
    return 0;
}
