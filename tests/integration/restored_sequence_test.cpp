// A pattern program restored from a saved state opens its gate where the same program picked by bank select
// and program change opens it, at whatever tempo the host plays: the state is saved at 120 BPM, as a host
// saves a session, and handed back to hosts at 100, 120 and 140 BPM that play a chord from the third beat for
// a bar (the chord starts the sequence's loop). Every factory program whose sound the mask sequencer shapes
// is played.
#include "factory-bank/factory_check.h"
#include "factory-bank/factory_phrases.h"
#include "factory-bank/program_measures.h"
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "integration/private_module.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr int32_t kRate = 44100;
// velto-host's block: the gates of the two loads open within one block of each other.
constexpr int32_t kBlock = 512;
// Where the plug-in plays at speed: the saved tempo and either side of it; a sanitizer tree plays the first.
#ifdef VELTO_FACTORY_SOUND_CHECK
constexpr double kTempi[] = {100.0, 120.0, 140.0};
#else
constexpr double kTempi[] = {100.0};
#endif
constexpr double kChordBeat = 2.0;
constexpr double kChordBeats = 4.0;
// The gate opens where the 1 ms level of the mid signal rises this far above the middle (in dB) between the
// chord's quiet and loud levels, having been as far below it; the quiet level is taken no lower than
// kDepthDb under the loud one (a gate may close to silence). A sequence opens its gate at least twice a bar.
constexpr double kLevelWindowSeconds = 0.001;
constexpr double kQuietShare = 0.05, kLoudShare = 0.95;
constexpr double kDepthDb = 60.0;
constexpr double kHysteresisDb = 3.0;
constexpr std::size_t kFewestOnsets = 2;

std::string bundleFactory()
{
    return std::filesystem::path(velto::build::kPluginModule).parent_path().string() + "/Factory/";
}

struct Played
{
    factory::Stereo audio;
    std::vector<uint8_t> state; // what the instance saves afterwards
};

/// Plays notes at tempo through a fresh copy of the module, program picked by bank select and program change
/// or, when state is not empty, restored from it.
Played play(const factory::FactoryProgram& program, const std::vector<uint8_t>& state,
            const std::vector<factory::Note>& notes, double tempo, std::string& error)
{
    host::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.blockSize = kBlock;
    settings.tempo = tempo;
    settings.tailSeconds = 0.0;
    settings.useChunk = !state.empty();
    settings.chunk = state;
    if (state.empty())
    {
        settings.program = program.program;
        settings.bankMsb = program.msb;
        settings.bankLsb = program.lsb;
    }
    const test::PrivateModule module(velto::build::kPluginModule);
    host::HostContext context;
    auto plugin = host::LoadedPlugin::load(module.path(), context, error);
    if (!plugin)
        return {};
    host::RenderedAudio audio;
    if (!host::render(*plugin, context, factory::midiOf(notes), settings, audio, error))
        return {};
    Played played;
    played.audio = factory::Stereo::fromInterleaved(audio.interleaved, kRate);
    void* data = nullptr;
    const intptr_t size = plugin->dispatch(vst2::effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    played.state.assign(bytes, bytes + size);
    plugin->close();
    return played;
}

/// The moments, in seconds, at which the gate opens over [from, to).
std::vector<double> gateOnsets(const factory::Stereo& audio, double from, double to)
{
    const std::vector<float> x = audio.mid(from, to);
    const auto window = static_cast<std::size_t>(kLevelWindowSeconds * audio.rate);
    std::vector<double> levels;
    for (std::size_t i = 0; i + window <= x.size(); i += window)
    {
        double sum = 0.0;
        for (std::size_t k = i; k < i + window; ++k)
            sum += static_cast<double>(x[k]) * x[k];
        levels.push_back(factory::dbOf(std::sqrt(sum / static_cast<double>(window))));
    }
    if (levels.empty())
        return {};
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const auto share = [&](double s) { return sorted[static_cast<std::size_t>(s * (sorted.size() - 1))]; };
    const double loud = share(kLoudShare);
    const double middle = 0.5 * (std::max(share(kQuietShare), loud - kDepthDb) + loud);
    std::vector<double> onsets;
    bool open = false; // the chord starts from silence
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        if (!open && levels[i] > middle + kHysteresisDb)
        {
            open = true;
            onsets.push_back(from + static_cast<double>(i * window) / audio.rate);
        }
        else if (open && levels[i] < middle - kHysteresisDb)
        {
            open = false;
        }
    }
    return onsets;
}

std::string millisecondsOf(const std::vector<double>& seconds)
{
    std::ostringstream text;
    for (double s : seconds)
        text << ' ' << std::lround(s * 1000.0);
    return text.str();
}

TEST(RestoredSequence, OpensItsGateWhereThePickedProgramDoesAtAnyTempo)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    std::vector<factory::FactoryProgram> sequenced;
    for (const factory::FactoryProgram& p : factory::factoryPrograms(bundleFactory()))
        if (p.sequenced)
            sequenced.push_back(p);
    ASSERT_FALSE(sequenced.empty()) << "no factory program routes the mask sequencer";
    std::vector<factory::Note> chord;
    for (uint8_t key : {48, 55, 60, 64})
        chord.push_back({kChordBeat, kChordBeats, key, 100});

    for (const factory::FactoryProgram& program : sequenced)
    {
        SCOPED_TRACE(program.name);
        std::string error;
        const std::vector<uint8_t> state = play(program, {}, {}, factory::kTempo, error).state;
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_FALSE(state.empty());
        for (const double tempo : kTempi)
        {
            SCOPED_TRACE(::testing::Message() << tempo << " BPM");
            const Played picked = play(program, {}, chord, tempo, error);
            ASSERT_TRUE(error.empty()) << error;
            const Played restored = play(program, state, chord, tempo, error);
            ASSERT_TRUE(error.empty()) << error;
            const double secondsPerBeat = 60.0 / tempo;
            const double from = kChordBeat * secondsPerBeat;
            const double to = (kChordBeat + kChordBeats) * secondsPerBeat;
            const std::vector<double> expected = gateOnsets(picked.audio, from, to);
            const std::vector<double> onsets = gateOnsets(restored.audio, from, to);
            const std::string figures =
                "picked, ms:" + millisecondsOf(expected) + "\nrestored, ms:" + millisecondsOf(onsets);
            EXPECT_GE(expected.size(), kFewestOnsets) << figures;
            EXPECT_EQ(onsets.size(), expected.size()) << figures;
            for (std::size_t i = 0; i < std::min(onsets.size(), expected.size()); ++i)
                EXPECT_NEAR(onsets[i], expected[i], static_cast<double>(kBlock) / kRate)
                    << "gate " << i << "\n"
                    << figures;
        }
    }
}

} // namespace
} // namespace velto
