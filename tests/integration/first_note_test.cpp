// The first note after a program is loaded sounds as a later identical note does: as loud from its attack on,
// and in tune. A program reaches the built plug-in the three ways a host loads one: as the program a fresh
// instance starts with, by bank select and program change, and as a saved state handed back before playing.
#include "factory-bank/factory_check.h"
#include "factory-bank/factory_phrases.h"
#include "factory-bank/program_measures.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "integration/private_module.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace velto
{
namespace
{

constexpr int32_t kRate = 44100;
constexpr uint8_t kKey = 60;
constexpr double kNoteBeats = 0.5;      // each note is held for a quarter second
constexpr double kLaterBeat = 3.0;      // the same note again, 1.5 s after the first
constexpr double kAttackSeconds = 0.05; // the level of a note's attack
constexpr double kPitchSeconds = 0.1;   // the pitch of its start
constexpr double kLevelToleranceDb = 1.0;
constexpr double kPitchToleranceCents = 2.0;

enum class Load
{
    Fresh,    // the program a fresh instance plays (only the factory Init)
    Picked,   // bank select and program change
    Restored, // a saved state handed to a fresh instance
};

const char* nameOf(Load load)
{
    switch (load)
    {
    case Load::Fresh:
        return "fresh instance";
    case Load::Picked:
        return "program change";
    case Load::Restored:
        return "state restored";
    }
    return "";
}

std::string bundleFactory()
{
    return std::filesystem::path(VELTO_PLUGIN_MODULE).parent_path().string() + "/Factory/";
}

/// The mid signal's partial nearest to the key's pitch over [from, from + seconds): the strongest of a
/// Hann-windowed spectrum within a semitone of it, in cent steps refined by a parabola through the log
/// magnitudes.
double pitchNearKey(const factory::Stereo& audio, double from, double seconds)
{
    const std::vector<float> x = audio.mid(from, from + seconds);
    const double keyHz = 440.0 * std::pow(2.0, (kKey - 69) / 12.0);
    const auto magnitude = [&](double cents)
    {
        const double w = 2.0 * std::numbers::pi * keyHz * std::pow(2.0, cents / 1200.0) / audio.rate;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (x.size() - 1));
            re += x[i] * hann * std::cos(w * i);
            im += x[i] * hann * std::sin(w * i);
        }
        return std::log(std::hypot(re, im) + 1e-30);
    };
    double best = -100.0, bestLevel = magnitude(best);
    for (double c = -99.0; c <= 100.0; c += 1.0)
    {
        const double level = magnitude(c);
        if (level > bestLevel)
        {
            best = c;
            bestLevel = level;
        }
    }
    const double l = magnitude(best - 1.0), r = magnitude(best + 1.0);
    const double offset = 0.5 * (l - r) / (l - 2.0 * bestLevel + r);
    return keyHz * std::pow(2.0, (best + offset) / 1200.0);
}

/// The key at beat 0 and again at kLaterBeat, each held for kNoteBeats, through a fresh instance of the
/// module at path that loads program the given way.
factory::Stereo playTwice(const std::string& path, const factory::FactoryProgram& program, Load load,
                          std::string& error)
{
    host::RenderSettings settings;
    settings.sampleRate = kRate;
    settings.tempo = factory::kTempo;
    settings.tailSeconds = 0.0;
    if (load == Load::Restored)
    {
        // The state an instance saves once it has loaded the program.
        host::HostContext context;
        auto source = host::LoadedPlugin::load(path, context, error);
        if (!source)
            return {};
        host::RenderSettings pick = settings;
        pick.tailSeconds = 0.0;
        pick.program = program.program;
        pick.bankMsb = program.msb;
        pick.bankLsb = program.lsb;
        host::RenderedAudio ignored;
        if (!host::render(*source, context, factory::midiOf({}), pick, ignored, error))
            return {};
        void* data = nullptr;
        const intptr_t size = source->dispatch(vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        settings.useChunk = true;
        settings.chunk.assign(bytes, bytes + size);
        source->close();
    }
    else if (load == Load::Picked)
    {
        settings.program = program.program;
        settings.bankMsb = program.msb;
        settings.bankLsb = program.lsb;
    }
    host::HostContext context;
    auto plugin = host::LoadedPlugin::load(path, context, error);
    if (!plugin)
        return {};
    const std::vector<factory::Note> notes = {{0.0, kNoteBeats, kKey}, {kLaterBeat, kNoteBeats, kKey}};
    host::RenderedAudio audio;
    if (!host::render(*plugin, context, factory::midiOf(notes), settings, audio, error))
        return {};
    char name[256] = {};
    plugin->dispatch(vst2::effGetProgramName, 0, 0, name);
    plugin->close();
    if (program.name.compare(0, std::string(name).size(), name) != 0)
        error = "the instance plays \"" + std::string(name) + "\"";
    return factory::Stereo::fromInterleaved(audio.interleaved, kRate);
}

// Polyphonic programs, then programs in a mono play mode, whose notes repeat alike (no free-running detune
// or modulation that makes each note differ from the last). A state restored right before the first note is
// the hardest case: whatever the load sets and glides is heard under that note.
TEST(FirstNote, SoundsAsALaterIdenticalNote)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const std::vector<factory::FactoryProgram> programs = factory::factoryPrograms(bundleFactory());
    struct Row
    {
        int number;
        const char* name;
    };
    const Row rows[] = {
        {0, "Init"},
        {26, "Bright Poly Keys"},
        {34, "Stab Brass"},
        {41, "Pizzicato Pluck"},
        {42, "Marimba Pluck"},  // its delay is switched on by the load
        {28, "Clav Funk Keys"}, // and its phaser
        {1, "Round Sub Bass"},
        {7, "Rubber Mono Bass"},
        {2, "Acid Squelch Bass"},
    };
    for (const Row& row : rows)
    {
        ASSERT_LT(static_cast<std::size_t>(row.number), programs.size());
        const factory::FactoryProgram& program = programs[static_cast<std::size_t>(row.number)];
        ASSERT_EQ(program.name, row.name);
        for (Load load : {Load::Fresh, Load::Picked, Load::Restored})
        {
            if (load == Load::Fresh && row.number != 0)
                continue;
            SCOPED_TRACE(std::string(row.name) + ", " + nameOf(load));
            // A module of its own: the shared random generators start alike for every case.
            const test::PrivateModule module(VELTO_PLUGIN_MODULE);
            std::string error;
            const factory::Stereo s = playTwice(module.path(), program, load, error);
            ASSERT_TRUE(error.empty()) << error;
            const double later = kLaterBeat * factory::kSecondsPerBeat;
            const double firstDb = factory::rmsDb(s, 0.0, kAttackSeconds);
            const double laterDb = factory::rmsDb(s, later, later + kAttackSeconds);
            EXPECT_NEAR(firstDb, laterDb, kLevelToleranceDb) << "the attack's level, dBFS";
            const double cents = 1200.0 * std::log2(pitchNearKey(s, 0.0, kPitchSeconds) /
                                                    pitchNearKey(s, later, kPitchSeconds));
            EXPECT_NEAR(cents, 0.0, kPitchToleranceCents) << "the first note's start from the later one's";
        }
    }
}

} // namespace
} // namespace velto
