// Deleting the user preset in use, or its group, as the editor asks it: the program in use becomes the preset
// the library selects next, as its file holds it, and the engine and the editor take it once the
// program-change fade has run.
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"

#include "plugin/velto.h"
#include "presets/preset_body.h"
#include "support/build_paths.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::PluginRig;

constexpr int32_t kParamVco1Range = 110; // 0 plays an octave up, 0.25 at the key
constexpr int32_t kParamVco1Triangle = 114;
constexpr int32_t kParamEqFilter = 204;
constexpr int kKey = 60;
constexpr double kKeyHz = 261.63;

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The values of a body: its lines before the pattern's information block, whose texts follow the pattern
/// library rather than the program's file.
std::string valuesOf(const std::string& body)
{
    return body.substr(0, body.find("!INFORMATION_SEQUENCER#"));
}

/// "" when the two bodies hold the same values, else their first lines that differ.
std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream x(valuesOf(a)), y(valuesOf(b));
    std::string u, v;
    while (true)
    {
        const bool more = static_cast<bool>(std::getline(x, u));
        if (more != static_cast<bool>(std::getline(y, v)))
            return "the bodies differ in length";
        if (!more)
            return "";
        if (u != v)
            return u + " against " + v;
    }
}

/// The body the preset writer writes for program.
std::string bodyOf(const ParamProgramme_2_0& program)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return {};
    PresetBody::EcritureParametresGen(file, program);
    std::rewind(file);
    std::string body;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        body.append(block, n);
    std::fclose(file);
    return body;
}

class DeletedPresets : public ::testing::Test
{
protected:
    /// Edits the program in use and saves it as a new user preset through the editor's requests, under the
    /// type and style given (those of the program when null); its number.
    int saveEdited(const char* name, const char* type, const char* style)
    {
        plugin->setParameterAutomated(kParamVco1Triangle, 1.0f);
        plugin->setParameterAutomated(kParamVco1Range, 0.0f);
        plugin->setParameterAutomated(kParamEqFilter, 0.5f);
        if (type != nullptr)
            plugin->ChangeNomType(1, const_cast<char*>(type));
        if (style != nullptr)
            plugin->ChangeNomGenre(1, const_cast<char*>(style));
        plugin->ChangeNomPreset(1, const_cast<char*>(name));
        plugin->NouveauPreset(1, 0);
        return programInUse().programInfo.NumeroPreset;
    }

    /// Deletes the current preset, or the whole group (level 8) it belongs to, as the editor's confirmations
    /// do.
    void deleteCurrent(bool wholeGroup = false)
    {
        if (wholeGroup)
            plugin->EffaceBanque(8, plugin->RetourneGroupeCourant(1, 8));
        else
            plugin->EffacePreset(1, plugin->RetourneGroupeCourant(1, 7), plugin->RetourneGroupeCourant(1, 8),
                                 plugin->RetournePresetCourant(1));
    }

    const ParamProgramme_2_0& programInUse() { return currentProgram(plugin->zone()); }

    std::string factoryBody(int number)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/Factory/preset%04d.prt", number);
        return readWhole(rig.bundle() + name);
    }

    double pitchPlayed()
    {
        test::playNote(*plugin, kKey, 100);
        const std::vector<float> note = test::renderOutput(*plugin, 22050);
        test::playNote(*plugin, kKey, 0);
        test::renderOutput(*plugin, 22050);
        return test::fundamentalHz(note, 8000);
    }

    PluginRig rig{std::string(velto::build::kSourceDir) + "/resources/factory"};
    std::unique_ptr<CVelto> plugin = rig.make();
};

TEST_F(DeletedPresets, TheProgramBecomesTheSelectedPresetAsItsFileHoldsIt)
{
    // Positions in the factory library grouped by type (level 8), then style (level 7), then name.
    struct Case
    {
        const char* name;
        bool picked; // the preset edited is picked first; else the fresh instance's Init
        int32_t type, style, position;
        const char* newType;
        const char* newStyle;
        const char* newName;
        bool wholeGroup;
        int expected; // the factory preset in use after the delete
    };
    const Case cases[] = {
        {"between two presets of its style", true, 6, 1, 0, nullptr, nullptr, "Del Me", false, 9},
        {"the last of its style", true, 6, 1, 0, nullptr, nullptr, "Zed Lead", false, 9},
        {"alone in a style of its own", true, 6, 1, 0, nullptr, "Zzz", "Del Me", false, 12},
        {"alone in a type of its own", true, 6, 1, 0, "Zzz", nullptr, "Del Me", false, 56},
        {"its type deleted as a group", true, 6, 1, 0, "Zzz", nullptr, "Del Me", true, 56},
        {"saved from a fresh instance", false, 4, 0, 0, nullptr, nullptr, "Del Me", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(test::rowTrace(cases, c));
        plugin.reset();
        std::filesystem::remove_all(rig.config()); // a fresh user folder
        plugin = rig.make();
        ASSERT_TRUE(plugin->isReady());
        if (c.picked)
            plugin->ChangeGroupePreset(c.style, c.type, c.position);
        test::settleProgramChange(*plugin);
        ASSERT_GE(saveEdited(c.newName, c.newType, c.newStyle), 1001);
        ASSERT_STREQ(programInUse().programInfo.NomPreset, c.newName);
        ASSERT_NE(firstDifference(bodyOf(programInUse()), factoryBody(c.expected)), "");

        plugin->clearRedrawMarks();
        deleteCurrent(c.wholeGroup);
        EXPECT_EQ(programInUse().programInfo.NumeroPreset, c.expected);
        EXPECT_EQ(firstDifference(bodyOf(programInUse()), factoryBody(c.expected)), "");
        EXPECT_EQ(plugin->RetourneUsineCourant(1), 1);
        EXPECT_EQ(programInUse().modified, 0) << "the program is the preset, unchanged";
        test::settleProgramChange(*plugin);
        for (int32_t index : {kParamVco1Range, kParamVco1Triangle, kParamEqFilter})
            EXPECT_TRUE(plugin->redrawMarked(index))
                << "the engine was reprogrammed and the editor redraws " << index;
    }
}

TEST_F(DeletedPresets, TheEnginePlaysTheSelectedPreset)
{
    test::settleProgramChange(*plugin);
    ASSERT_NEAR(pitchPlayed(), kKeyHz, 2.0) << "Init plays at the key";
    saveEdited("Del Me", nullptr, nullptr);
    ASSERT_NEAR(pitchPlayed(), 2.0 * kKeyHz, 4.0) << "the edit plays an octave up";

    deleteCurrent();
    test::settleProgramChange(*plugin);
    EXPECT_NEAR(pitchPlayed(), kKeyHz, 2.0);
}

} // namespace
} // namespace velto
