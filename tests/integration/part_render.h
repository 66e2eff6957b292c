// A part rendered by velto-host's renderer through a fresh copy of the built plug-in module, as the command
// line renders it: with a program picked before (bank select and program change) or none; and where its sound
// starts.
#pragma once

#include "factory-bank/program_measures.h"
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "integration/private_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velto::test
{

/// A program as a host reaches it: bank select (controllers 0 and 32), then the program number.
struct ProgramPick
{
    int msb = -1, lsb = -1, number = -1;
};

/// The part through a fresh copy of the module, without a tail; programName gets the name of the program the
/// plug-in reports after it. A pick with a number of -1 picks nothing.
inline factory::Stereo renderPart(const host::MidiFile& part, int32_t rate, int32_t block,
                                  const ProgramPick& pick, std::string& programName)
{
    const PrivateModule module(velto::build::kPluginModule);
    host::HostContext context;
    std::string error;
    auto plugin = host::LoadedPlugin::load(module.path(), context, error);
    EXPECT_TRUE(plugin) << error;
    if (!plugin)
        return {};
    host::RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = block;
    settings.tailSeconds = 0.0;
    settings.program = pick.number;
    settings.bankMsb = pick.msb;
    settings.bankLsb = pick.lsb;
    host::RenderedAudio audio;
    EXPECT_TRUE(host::render(*plugin, context, part, settings, audio, error)) << error;
    char name[256] = {};
    plugin->dispatch(vst2::effGetProgramName, 0, 0, name);
    programName = name;
    plugin->close();
    return factory::Stereo::fromInterleaved(audio.interleaved, rate);
}

/// The first sample of either channel above -80 dBFS; -1 for none.
inline long onsetOf(const factory::Stereo& s)
{
    for (std::size_t i = 0; i < s.left.size(); ++i)
        if (std::fabs(s.left[i]) > 1e-4f || std::fabs(s.right[i]) > 1e-4f)
            return static_cast<long>(i);
    return -1;
}

} // namespace velto::test
