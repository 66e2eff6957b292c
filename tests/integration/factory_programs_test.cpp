// Every factory program of the built bundle, picked the way a host picks it (bank select and program change):
// it loads, plays finite samples below full scale and falls silent after its release; and, in an optimised
// build, played the way a musician plays it (a held chord, single notes at keys 48, 60 and 72, a phrase fit
// for its type), it keeps what its recipe promises: its level and peaks, the register and tuning of its
// notes, their place in the stereo field, the step of its arpeggio or sequence, the depth of its gate, a
// clean tail. The promises are the generator's tools/factory-bank/expected_programs.tsv; the measures are
// those of the factory tools (velto-factory-measure prints the same figures for the whole bank).
#include "factory-bank/factory_check.h"
#include "factory-bank/factory_phrases.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"

#include "integration/private_module.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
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
    return std::filesystem::path(VELTO_PLUGIN_MODULE).parent_path().string() + "/Factory/";
}

std::vector<Expectation> expectations()
{
    std::string error;
    std::vector<Expectation> rows = factory::readExpectations(VELTO_FACTORY_EXPECTATIONS, error);
    EXPECT_FALSE(rows.empty()) << error;
    return rows;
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
    ASSERT_TRUE(factory::renderPicked(VELTO_PLUGIN_MODULE, program_, factory::heldChord(kQuickChordSeconds),
                                      kQuickTailSeconds, kQuickRate, s, name, error))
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

TEST_P(FactoryPrograms, KeepsWhatItsRecipePromises)
{
#ifndef VELTO_FACTORY_SOUND_CHECK
    GTEST_SKIP() << "the sound of every program is measured in an optimised build without sanitizers";
#endif
    const Expectation& e = GetParam();
    // The noise and the random phases come from the module's shared generators: a fresh module plays the
    // same whatever ran before in this process.
    const test::PrivateModule module(VELTO_PLUGIN_MODULE);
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
    std::string error;
    auto plugin = host::LoadedPlugin::load(VELTO_PLUGIN_MODULE, context, error);
    ASSERT_TRUE(plugin) << error;
    host::RenderSettings settings;
    settings.sampleRate = kQuickRate;
    settings.tailSeconds = 0.0;
    host::RenderedAudio audio;
    ASSERT_TRUE(host::render(*plugin, context, factory::midiOf(factory::singleNote(60, 0.25)), settings,
                             audio, error))
        << error;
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
