// A mask-sequencer pattern chosen from the pattern menu, or selected after a pattern is deleted: the menu,
// the grid and what plays agree at once, without a program change.
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"

#include "controls/parameter_indices.h"
#include "plugin/velto.h"
#include "support/build_paths.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::PluginRig;

constexpr int kKey = 60;
constexpr int32_t kStepSamples = 5512; // a sixteenth note at 120 beats a minute
constexpr int32_t kSteps = 16;         // the mask loops over one bar
constexpr double kOpenWithinDb = 30.0; // an open step; the closed ones lie 80 dB and more below

/// What the mask lets through of a held note over one bar: 'x' for an open sixteenth, '.' for a closed one,
/// from the level of the second quarter of each step (a window that opens with the step lasts at least half
/// of it, and the release of one that closed has died away by then). The mask starts with the note.
std::string gateHeard(CVelto& plugin)
{
    test::playNote(plugin, kKey, 100);
    const std::vector<float> bar = test::renderOutput(plugin, kSteps * kStepSamples);
    test::playNote(plugin, kKey, 0);
    test::renderOutput(plugin, 22050);
    std::vector<double> levels;
    for (int32_t step = 0; step < kSteps; ++step)
    {
        double energy = 0.0;
        const int32_t from = step * kStepSamples + kStepSamples / 4;
        const int32_t length = kStepSamples / 4;
        for (int32_t i = from; i < from + length; ++i)
            energy +=
                static_cast<double>(bar[static_cast<std::size_t>(i)]) * bar[static_cast<std::size_t>(i)];
        levels.push_back(10.0 * std::log10(energy / length + 1e-30));
    }
    double loudest = -300.0;
    for (double level : levels)
        loudest = std::max(loudest, level);
    std::string gate;
    for (double level : levels)
        gate += level > loudest - kOpenWithinDb ? 'x' : '.';
    return gate;
}

/// The windows the program's locators hold, as the grid draws them: on, off and active of each.
std::vector<float> windowsOf(const ParamProgramme_2_0& program)
{
    std::vector<float> values;
    for (int32_t k = 0; k < kLocatorCount; ++k)
        for (int32_t array : {kGlobalLocatorOn, kGlobalLocatorOff, kGlobalLocatorActif})
            values.push_back(*floatAt(program, globalFloat(array) + k));
    return values;
}

class PatternChoice : public ::testing::Test
{
protected:
    const ParamProgramme_2_0& programInUse() { return currentProgram(plugin->zone()); }

    /// Chooses a pattern from target's pattern menu, as the editor does.
    static void choose(CVelto& target, const std::string& name)
    {
        const int groups = target.RetourneNombreGroupe(24, 7, 0);
        for (int s = 0; s < groups; ++s)
            for (int p = 0; p < target.RetourneNombrePreset(24, 7, s, 0); ++p)
            {
                char t7[kInfoNameSize] = {}, t8[kInfoNameSize] = {}, found[kInfoNameSize] = {};
                target.RetourneNomPreset(24, t7, t8, found, s, 0, p);
                if (name != found)
                    continue;
                target.ChangeGroupePresetSequencer(s, 0, p);
                EXPECT_EQ(target.RetourneGroupeCourant(24, 7), s);
                EXPECT_EQ(target.RetournePresetCourant(24), p) << "the menu marks " << name;
                return;
            }
        ADD_FAILURE() << "no pattern " << name;
    }

    /// The locator windows of a pattern as its file holds them, read by choosing it in a fresh instance.
    std::vector<float> windowsOfPattern(const std::string& name)
    {
        const std::unique_ptr<CVelto> other = rig.make();
        choose(*other, name);
        return windowsOf(currentProgram(other->zone()));
    }

    PluginRig rig{std::string(velto::build::kSourceDir) + "/resources/factory"};
    std::unique_ptr<CVelto> plugin = rig.make();
};

TEST_F(PatternChoice, TheGridAndTheSoundFollowTheChoiceAtOnce)
{
    struct Case
    {
        const char* name;
        int32_t type, style, position; // the program picked first
        const char* pattern;
        const char* gateBefore; // what the mask lets through; null where no gate sounds
        const char* gateAfter;
    };
    const Case cases[] = {
        {"Trance Gate Sequence", 8, 3, 2, "Straight Eighths", "xxx.xxx.xxx.xx.x", "x.x.x.x.x.x.x.x."},
        {"Init", 4, 0, 0, "Trance Gate", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(test::rowTrace(cases, c));
        plugin->ChangeGroupePreset(c.style, c.type, c.position);
        test::settleProgramChange(*plugin);
        ASSERT_STREQ(programInUse().programInfo.NomPreset, c.name);
        if (c.gateBefore != nullptr)
        {
            ASSERT_EQ(gateHeard(*plugin), c.gateBefore);
        }
        const std::vector<float> chosen = windowsOfPattern(c.pattern);
        ASSERT_NE(windowsOf(programInUse()), chosen);

        plugin->clearRedrawMarks();
        choose(*plugin, c.pattern);
        EXPECT_STREQ(programInUse().sequencerInfo.NomPreset, c.pattern);
        EXPECT_EQ(windowsOf(programInUse()), chosen);
        for (int32_t i = kFirstLocatorParam; i <= kLastLocatorParam; ++i)
            EXPECT_TRUE(plugin->redrawMarked(i)) << "the grid redraws locator value " << i;
        if (c.gateAfter != nullptr)
        {
            EXPECT_EQ(gateHeard(*plugin), c.gateAfter) << "no tick and no program change in between";
        }
    }
}

TEST_F(PatternChoice, DeletingAPatternPlaysTheOneSelectedNext)
{
    plugin->ChangeGroupePreset(3, 8, 2); // Trance Gate Sequence
    test::settleProgramChange(*plugin);
    choose(*plugin, "Straight Eighths");
    plugin->ChangeNomPreset(24, const_cast<char*>("My Gate"));
    plugin->NouveauPreset(24, 0);
    ASSERT_GE(programInUse().sequencerInfo.NumeroPreset, 1001);
    ASSERT_EQ(gateHeard(*plugin), "x.x.x.x.x.x.x.x.");

    plugin->EffacePreset(24, plugin->RetourneGroupeCourant(24, 7), plugin->RetourneGroupeCourant(24, 8),
                         plugin->RetournePresetCourant(24));
    // The first pattern of the deleted one's sub-group: the empty one, whose mask lets the whole bar through.
    EXPECT_STREQ(programInUse().sequencerInfo.NomPreset, "- Init -");
    EXPECT_EQ(windowsOf(programInUse()), windowsOfPattern("- Init -"));
    EXPECT_EQ(gateHeard(*plugin), "xxxxxxxxxxxxxxxx");
}

} // namespace
} // namespace velto
