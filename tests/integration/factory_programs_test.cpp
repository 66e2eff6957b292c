// Every factory program of the built bundle, picked the way a host picks it (bank select and program change):
// it loads every number of its file as the file writes it, plays finite samples below full scale and falls
// silent after its release; and, in an optimised build, played the way a musician plays it (a held chord,
// single notes at keys 48, 60 and 72, a phrase fit for its type, chords struck every eighth note), it keeps
// what its recipe promises: its level and peaks, the register and tuning of its notes, their place in the
// stereo field, the step of its arpeggio or sequence, the depth of its gate, a clean tail. The promises are
// the generator's tools/factory-bank/expected_programs.tsv; the measures are those of the factory tools
// (velto-factory-measure prints the same figures for the whole bank).
#include "factory-bank/factory_check.h"
#include "factory-bank/factory_phrases.h"
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "controls/parameter_indices.h"
#include "integration/private_module.h"
#include "params/param_keys.h"
#include "params/program_record.h"
#include "plugin/state_chunk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace factory
{
// A program's promises name it in a test's report.
void PrintTo(const Expectation& e, std::ostream* out)
{
    *out << e.number << " " << e.name;
}
} // namespace factory

namespace
{

using factory::Expectation;

// The promises hold at the rate the bank is levelled at: some filters and effects change level and tone at
// other rates. The quick check plays at a lower one.
constexpr int32_t kRate = 44100;
constexpr int32_t kQuickRate = 22050;
constexpr double kQuickChordSeconds = 2.0;
constexpr double kQuickTailSeconds = 1.5;
constexpr double kHeardDb = -40.0;      // a program sounds while its chord is held
constexpr double kMaxPeakDb = 0.0;      // and stays below full scale
constexpr double kReleaseFallDb = 50.0; // its release, once it has rung out, below the chord's peak
constexpr double kTailWindow = 0.25;

std::string bundleFactory()
{
    return std::filesystem::path(velto::build::kPluginModule).parent_path().string() + "/Factory/";
}

std::vector<Expectation> expectations()
{
    std::string error;
    std::vector<Expectation> rows = factory::readExpectations(velto::build::kFactoryExpectations, error);
    EXPECT_FALSE(rows.empty()) << error;
    return rows;
}

struct BodyEntry
{
    std::string key;
    int field = 0; // the layer of a layer key
    float value = 0.0f;
};

// The numbers a program body stores, in its order.
std::vector<BodyEntry> bodyEntries(const std::string& path)
{
    std::vector<BodyEntry> entries;
    std::ifstream body(path);
    std::string line;
    while (std::getline(body, line))
    {
        std::istringstream cells(line);
        std::string key, field, value;
        if (line.empty() || line[0] != '!' || !std::getline(cells, key, '#') ||
            !std::getline(cells, field, '#') || !std::getline(cells, value, '#'))
            continue;
        try
        {
            entries.push_back({key.substr(1), std::stoi(field), std::stof(value)});
        }
        catch (const std::exception&)
        {
            // a text (the information block, the chord sequence)
        }
    }
    return entries;
}

// A fresh instance of the plug-in that has played notes at the quick rate, without a tail, after picking
// program when one is given; nullptr with a reason when it cannot.
std::unique_ptr<host::LoadedPlugin> playedInstance(host::HostContext& context,
                                                   const std::vector<factory::Note>& notes,
                                                   const factory::FactoryProgram* program,
                                                   host::RenderedAudio& audio, std::string& error)
{
    auto plugin = host::LoadedPlugin::load(velto::build::kPluginModule, context, error);
    if (!plugin)
        return nullptr;
    host::RenderSettings settings;
    settings.sampleRate = kQuickRate;
    settings.tailSeconds = 0.0;
    if (program != nullptr)
    {
        settings.program = program->program;
        settings.bankMsb = program->msb;
        settings.bankLsb = program->lsb;
    }
    if (!host::render(*plugin, context, factory::midiOf(notes), settings, audio, error))
        return nullptr;
    return plugin;
}

// Every instance gets an empty user folder of the test's own.
class FactoryPrograms : public testing::TestWithParam<Expectation>
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        const std::vector<factory::FactoryProgram> programs = factory::factoryPrograms(bundleFactory());
        const Expectation& e = GetParam();
        ASSERT_LT(static_cast<std::size_t>(e.number), programs.size());
        program_ = programs[static_cast<std::size_t>(e.number)];
        ASSERT_EQ(program_.name, e.name) << "the library and its promises come from one generation";
    }

    factory::FactoryProgram program_;

private:
    test::TempDir config_;
};

TEST_P(FactoryPrograms, PlaysWhenAHostPicksIt)
{
    factory::Stereo s;
    std::string name, error;
    ASSERT_TRUE(factory::renderPicked(velto::build::kPluginModule, program_,
                                      factory::heldChord(kQuickChordSeconds), kQuickTailSeconds, kQuickRate,
                                      s, name, error))
        << error;
    EXPECT_EQ(program_.name.compare(0, name.size(), name), 0) << "the pick loads \"" << name << "\"";
    const auto finite = [](float x) { return std::isfinite(x); };
    ASSERT_TRUE(std::all_of(s.left.begin(), s.left.end(), finite) &&
                std::all_of(s.right.begin(), s.right.end(), finite));
    const double end = kQuickChordSeconds + kQuickTailSeconds;
    const double peak = factory::peakDb(s, 0.0, kQuickChordSeconds);
    EXPECT_GT(peak, kHeardDb);
    EXPECT_LT(factory::peakDb(s, 0.0, end), kMaxPeakDb);
    if (!program_.echoes)
    {
        EXPECT_LT(factory::rmsDb(s, end - kTailWindow, end), peak - kReleaseFallDb) << "its release ends";
    }
}

// The state a host saves after picking a program holds every number of the program's file as the file
// writes it: no rule of the store moves a value on the way in (a locator window shorter than the store
// keeps would start earlier, and the gate would play off the beat).
TEST_P(FactoryPrograms, LoadsAsWritten)
{
    char base[32];
    std::snprintf(base, sizeof base, "preset%04d.prt", program_.number);
    const std::vector<BodyEntry> written = bodyEntries(bundleFactory() + base);
    ASSERT_FALSE(written.empty());

    host::HostContext context;
    host::RenderedAudio audio;
    std::string error;
    const auto plugin = playedInstance(context, {}, &program_, audio, error);
    ASSERT_TRUE(plugin) << error;
    void* chunk = nullptr;
    const intptr_t size = plugin->dispatch(vst2::effGetChunk, 0, 0, &chunk);
    ASSERT_EQ(static_cast<std::size_t>(size), kChunkHeaderSize + sizeof(ZoneChunk_2_0));
    auto zone = std::make_unique<ZoneChunk_2_0>();
    std::memcpy(zone.get(), static_cast<const unsigned char*>(chunk) + kChunkHeaderSize,
                sizeof(ZoneChunk_2_0));
    plugin->close();

    const ParamProgramme_2_0& loaded = currentProgram(*zone);
    int locatorValues = 0;
    for (const BodyEntry& entry : written)
    {
        const ParamKey* key = findParamKey(entry.key.c_str());
        if (key == nullptr || key->index < 0)
            continue;
        char name[kParamKeyBufferSize] = {}, text[kChaineParametreSize] = {};
        float held = 0.0f;
        const int layer = key->storage == KeyStorage::Layer ? entry.field : 0;
        if (GetNomParametre(&loaded, name, sizeof name, &held, key->index, layer, 0, text) != 1 ||
            entry.key != name)
            continue;
        EXPECT_EQ(held, entry.value) << GetParam().name << ": " << entry.key << "#" << entry.field;
        locatorValues += key->index >= kFirstLocatorParam && key->index <= kLastLocatorParam ? 1 : 0;
    }
    EXPECT_EQ(locatorValues, kLocatorCount * kLocatorParamStride) << "every locator value was compared";
}

TEST_P(FactoryPrograms, KeepsWhatItsRecipePromises)
{
#ifndef VELTO_FACTORY_SOUND_CHECK
    GTEST_SKIP() << "the sound of every program is measured in an optimised build without sanitizers";
#endif
    const Expectation& e = GetParam();
    // The noise and the random phases come from the module's shared generators: a fresh module plays the
    // same whatever ran before in this process.
    const test::PrivateModule module(velto::build::kPluginModule);
    std::string error;
    const factory::ProgramFigures figures = factory::measureProgram(module.path(), program_, e, kRate, error);
    ASSERT_TRUE(error.empty()) << error;
    for (const std::string& fault : factory::faultsOf(figures, e, program_))
        ADD_FAILURE() << e.name << ": " << fault;
}

std::string testName(const testing::TestParamInfo<Expectation>& info)
{
    std::string name = "P";
    name += std::to_string(info.param.number);
    name += '_';
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryPrograms, testing::ValuesIn(expectations()), testName);

TEST(FactoryLibraryPromises, CoverEveryProgramOfTheBundle)
{
    const std::vector<factory::FactoryProgram> programs = factory::factoryPrograms(bundleFactory());
    const std::vector<Expectation> rows = expectations();
    ASSERT_GE(programs.size(), 65u) << "Init and 64 designed programs";
    ASSERT_EQ(rows.size(), programs.size());
    for (const Expectation& row : rows)
    {
        ASSERT_LT(static_cast<std::size_t>(row.number), programs.size());
        EXPECT_EQ(row.name, programs[static_cast<std::size_t>(row.number)].name);
    }
}

// A host that loads the plug-in and plays a note, with no program chosen, hears the program a fresh instance
// loads: the sounding Init.
TEST(FactoryLibraryPromises, AFreshInstanceSoundsOnTheFirstNote)
{
    test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    host::HostContext context;
    host::RenderedAudio audio;
    std::string error;
    const auto plugin = playedInstance(context, factory::singleNote(60, 0.25), nullptr, audio, error);
    ASSERT_TRUE(plugin) << error;
    char name[256] = {};
    plugin->dispatch(vst2::effGetProgramName, 0, 0, name);
    plugin->close();
    EXPECT_STREQ(name, "Init");
    const factory::Stereo s = factory::Stereo::fromInterleaved(audio.interleaved, kQuickRate);
    EXPECT_GT(factory::rmsDb(s, 0.0, 0.25), kHeardDb) << "the note sounds";
    EXPECT_GT(factory::peakDb(s, 0.0, 0.05), kHeardDb) << "from its start";
}

} // namespace
} // namespace velto
