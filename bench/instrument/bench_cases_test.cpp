// The whole-instrument benchmark's cases on the built plug-in: the largest chord of each case sounds whole
// (a smaller one has voices to spare), so that each row compares as many sounding notes as the reference
// plays; and the census that counts them tells the notes that sound from those that got no voice.
#include "bench_cases.h"

#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace velto::bench
{
namespace
{

/// The state of `c` on a fresh instance, its user folder one of the test's own.
std::vector<uint8_t> stateOf(const BenchCase& c, const test::TempDir& folder)
{
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    host::HostContext context;
    std::string error;
    auto plugin = host::LoadedPlugin::load(velto::build::kPluginModule, context, error);
    EXPECT_TRUE(plugin) << error;
    std::vector<uint8_t> state = plugin ? caseState(*plugin, context, c, error) : std::vector<uint8_t>();
    EXPECT_FALSE(state.empty()) << c.name << ": " << error;
    return state;
}

class InstrumentBenchCase : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(InstrumentBenchCase, SoundsEveryNoteOfItsLargestChord)
{
    const BenchCase& c = benchCases()[GetParam()];
    const test::TempDir folder;
    const int32_t notes = c.noteCounts.back();
    EXPECT_EQ(soundingNotes(velto::build::kPluginModule, stateOf(c, folder), notes), notes)
        << notes << " notes held";
}

INSTANTIATE_TEST_SUITE_P(InstrumentBench, InstrumentBenchCase,
                         ::testing::Range<std::size_t>(0, benchCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info)
                         {
                             std::string name;
                             for (const char* p = benchCases()[info.param].name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Init at the seven voices its program holds: of sixteen notes struck at once, seven keep a voice.
TEST(InstrumentBenchCensus, CountsOnlyTheNotesThatKeepAVoice)
{
    const test::TempDir folder;
    const BenchCase init{"Init at its own voices", 4, 0, 0, {}, {}};
    EXPECT_EQ(soundingNotes(velto::build::kPluginModule, stateOf(init, folder), 16), 7);
}

} // namespace
} // namespace velto::bench
