// The plug-in's preset parameters: the information choices, their texts and saving as a new preset.
#include "plugin/plugin_audio.h"
#include "plugin_rig.h"

#include "controls/parameter_indices.h"
#include "plugin/velto.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::PluginRig;

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PresetParameters : public ::testing::Test
{
protected:
    void hostSet(int32_t index, float value)
    {
        vst2::Descriptor* d = plugin->getDescriptor();
        d->setParameter(d, index, value);
    }
    float hostGet(int32_t index)
    {
        vst2::Descriptor* d = plugin->getDescriptor();
        return d->getParameter(d, index);
    }
    std::string text(int32_t index)
    {
        const char* shown = nullptr;
        dispatch(*plugin, kRequestDisplayText, index, 0, &shown, hostGet(index));
        return shown != nullptr ? shown : "(none)";
    }

    PluginRig rig;
    std::unique_ptr<CVelto> plugin = rig.make();
};

TEST_F(PresetParameters, InformationChoicesSetTheCurrentTextsShownBy375To381)
{
    ASSERT_TRUE(plugin->isReady());
    EXPECT_EQ(text(375), "Alpha Pad");
    const struct
    {
        int32_t choice;
        int32_t shown;
        const char* text;
    } rows[] = {{383, 376, "Factory"}, {384, 377, "Dorn-lab"}, {385, 378, "Basic"},
                {386, 379, "Init"},    {387, 380, "Neutral"},  {388, 381, "Factory"}};
    PresetRequests& requests = plugin->presetRequests();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        for (auto change : {&PresetRequests::ChangeNomBanque, &PresetRequests::ChangeNomAuteur,
                            &PresetRequests::ChangeNomGenre, &PresetRequests::ChangeNomType,
                            &PresetRequests::ChangeNomFeeling, &PresetRequests::ChangeNomProjet})
            (requests.*change)(1, "typed");
        EXPECT_EQ(text(row.shown), "typed") << row.choice;
        EXPECT_EQ(hostGet(row.choice), 0.0f) << "the program's own text is entry 0";
        hostSet(row.choice, 0.0f);
        EXPECT_EQ(text(row.shown), row.text) << row.choice;
    }
}

TEST_F(PresetParameters, ChoicesThatAreNoListPositionSelectNothing)
{
    plugin->presetRequests().ChangeNomBanque(1, "typed");
    for (float value : {-1.0f, 1.0f, 3.0e9f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()})
    {
        hostSet(383, value);
        EXPECT_EQ(text(376), "typed") << value;
    }
    // The pattern library's choices reach the pattern library, not the programs'.
    hostSet(396, 0.0f);
    EXPECT_EQ(text(376), "typed");
}

TEST_F(PresetParameters, SaveAsNewStoresTheProgramUnderTheTypedName)
{
    const std::string folder = rig.userFolder();
    plugin->presetRequests().ChangeNomPreset(1, "My Sound");
    plugin->setParameterAutomated(365, 1.0f); // pressed: nothing yet
    EXPECT_FALSE(std::filesystem::exists(folder + "preset1001.inf"));
    plugin->setParameterAutomated(365, 0.0f); // released
    const std::string information = readWhole(folder + "preset1001.inf");
    EXPECT_NE(information.find("!NOM_PRESET#My Sound#\n"), std::string::npos);
    // Saved from a factory sound, it keeps the sound's bank.
    EXPECT_NE(information.find("!NOM_BANQUE#Factory#\n"), std::string::npos);
    EXPECT_NE(information.find("!USINE#00#\n"), std::string::npos);
    EXPECT_EQ(readWhole(folder + "preset1001.prt").rfind("!VERSION_PRESET#", 0), 0u);
    EXPECT_EQ(plugin->zone().programs[kProgramA].programInfo.NumeroPreset, 1001);
    EXPECT_EQ(text(375), "Alpha Pad") << "the name text is given back";

    // A host's change is no editor action, and a name no file can carry creates nothing.
    hostSet(365, 0.0f);
    plugin->presetRequests().ChangeNomPreset(1, "Bad#Name");
    plugin->setParameterAutomated(365, 0.0f);
    EXPECT_FALSE(std::filesystem::exists(folder + "preset1002.inf"));
}

// The sustain pedal is the player's, not the program's: a preset saved while it is down stores the program as
// with the pedal up (reloaded, it would otherwise hold every note until a pedal came up), and the program
// playing keeps holding. Every way of saving a program: the "save as new" switch, the editor's new-preset
// request, and the options menu's "set as default", whose program every new instance starts from.
TEST_F(PresetParameters, AProgramSavedWhileThePedalIsDownIsStoredAsWithThePedalUp)
{
    constexpr int32_t kHoldParameter = 173; // the program's sustain value, which the pedal sets
    const auto saveAsNew = [this]
    {
        plugin->setParameterAutomated(365, 1.0f);
        plugin->setParameterAutomated(365, 0.0f);
    };
    const auto newPreset = [this] { plugin->presetRequests().NouveauPreset(1, 0); };
    const auto setAsDefault = [this] { plugin->MiseAJourTableValeurDefaut(1); };
    const struct
    {
        const char* name;
        std::function<void()> save;
        const char* file;
    } saves[] = {{"save as new", saveAsNew, "preset1001.prt"},
                 {"new preset", newPreset, "preset1002.prt"},
                 {"set as default", setAsDefault, "InitSettings"}};

    // Pressed as a player presses it: controller 64 through a processed block.
    test::sendMidi(*plugin, {{0xB0, 64, 127}});
    test::renderOutput(*plugin, 64);
    ASSERT_EQ(plugin->getParameter(kHoldParameter), 1.0f) << "the pedal holds";

    for (const auto& s : saves)
    {
        SCOPED_TRACE(velto::test::rowTrace(saves, s));
        plugin->presetRequests().ChangeNomPreset(1, "Held Sound");
        s.save();
        const std::string body = readWhole(rig.userFolder() + s.file);
        ASSERT_EQ(body.rfind("!VERSION_PRESET#", 0), 0u) << "saved";
        EXPECT_NE(body.find("!KEYB_HOLD#0#0.000000e+00#\n"), std::string::npos)
            << "stored as with the pedal up";
        EXPECT_EQ(plugin->getParameter(kHoldParameter), 1.0f) << "the program playing keeps holding";
    }
}

} // namespace
} // namespace velto
