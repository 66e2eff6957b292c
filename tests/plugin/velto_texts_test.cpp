/*
 * Tests the texts the plugin hands out. Display-text and unit requests return a pointer into one
 * shared buffer, which each request overwrites. The tests also cover parameter names for the
 * editor and for the host, unit and preset texts, and the program description after a state is
 * restored. Each test builds its plugin through PluginRig and reaches it either through host
 * requests via dispatch or through direct method calls.
 */
#include "plugin_rig.h"

#include "controls/parameter_indices.h"
#include "plugin/velto.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::PluginRig;

TEST(CVeltoTexts, DisplayTextAndUnitRequestsHandOverTheSharedText)
{
    PluginRig rig;
    auto plugin = rig.make();
    const char* text = nullptr;
    EXPECT_EQ(dispatch(*plugin, kRequestDisplayText, 1, 0, &text, 0.5f), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "50.000");
    const char* unit = nullptr;
    EXPECT_EQ(dispatch(*plugin, kRequestUnit, 0, 0, &unit), 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit, "semi-tone");
    // Both requests return the same address, so a caller must copy a text before the next request
    // replaces it.
    EXPECT_EQ(unit, text) << "both live in the one shared text";
    EXPECT_STREQ(text, "semi-tone") << "each text replaces the previous one";

    dispatch(*plugin, kRequestDisplayText, 51, 0, &text, 0.25f);
    EXPECT_STREQ(text, "50%L");
    // Index 600 is out of range, and the answer is an empty text rather than a failure.
    dispatch(*plugin, kRequestDisplayText, 600, 0, &text, 0.5f);
    EXPECT_STREQ(text, "");
    dispatch(*plugin, kRequestUnit, -1, 0, &unit);
    EXPECT_STREQ(unit, "");
    // A null destination still returns 0, so the plugin never writes through a missing pointer.
    EXPECT_EQ(dispatch(*plugin, kRequestDisplayText, 1, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(dispatch(*plugin, kRequestUnit, 1, 0, nullptr), 0);
}

TEST(CVeltoTexts, NamesForTheEditorAndTheHost)
{
    PluginRig rig;
    auto plugin = rig.make();
    EXPECT_STREQ(plugin->ParamName(0), "Vco1 Coarse Tune");
    EXPECT_STREQ(plugin->ParamName(34), "");
    EXPECT_STREQ(plugin->ParamName(521), "");

    // The rate shortcut follows the tremolo source of the first layer of the current program.
    currentProgram(plugin->zone()).layers[0].Valeurs[104] = 0.5f;
    // Layer 1 gets a different value so that a name taken from the wrong layer would fail the
    // check.
    currentProgram(plugin->zone()).layers[1].Valeurs[104] = 0.9f;
    EXPECT_STREQ(plugin->ParamName(460), "LFO2 Rate");

    char name[vst2::kTextScratchLength] = {};
    plugin->getParameterName(130, name);
    EXPECT_STREQ(name, "Adsr2ToF2");
    // A negative index yields "none".
    plugin->getParameterName(-1, name);
    EXPECT_STREQ(name, "none");

    // The host reads at most 8 characters and the terminator, as the classic interface copies them.
    const struct
    {
        int32_t index;
        const char* host;
    } hostNames[] = {{0, "Vco1Tune"}, {17, "Attack1 "}, {130, "Adsr2ToF"}, {11, "FiltEnA"}, {600, "none"}};
    for (const auto& c : hostNames)
    {
        SCOPED_TRACE(velto::test::rowTrace(hostNames, c));
        char host[16];
        // Filling with 'x' exposes any byte written past the terminator. Eight characters and the
        // terminator fill bytes 0 to 8, so byte 9 must stay 'x'.
        std::memset(host, 'x', sizeof host);
        dispatch(*plugin, vst2::effGetParamName, c.index, 0, host);
        EXPECT_STREQ(host, c.host) << c.index;
        EXPECT_EQ(host[9], 'x') << c.index << ": nothing past the 9 bytes";
    }
}

TEST(CVeltoTexts, UnitsAndPresetTextsReadThePlugin)
{
    PluginRig rig;
    auto plugin = rig.make();
    EXPECT_STREQ(plugin->ParamToUnit(72), "Hz");
    EXPECT_STREQ(plugin->ConvertParamToValue(402, 0.0f), "Alpha Pad");
    EXPECT_STREQ(plugin->ConvertParamToValue(406, 0.0f), "Init");
    EXPECT_STREQ(plugin->ConvertParamToValue(479, 0.0f), "Layer read only");
    // Setting the modified flag makes the preset name carry a trailing '*'.
    currentProgram(plugin->zone()).modified = 1;
    EXPECT_STREQ(plugin->ParamToValue(402), "Alpha Pad*");
}

TEST(CVeltoTexts, RestoringAStateDescribesTheProgram)
{
    PluginRig rig;
    auto plugin = rig.make();
    // Start-up loads the first preset, and the lines describe it.
    EXPECT_STREQ(plugin->ConvertParamToValue(452, 0.0f), "Instrument Polyphonic, reset mode with 7 voices");
    EXPECT_STREQ(plugin->ConvertParamToValue(456, 0.0f), "-");

    ParamProgramme_2_0& program = currentProgram(plugin->zone());
    // The keyboard entries are changed so that the restored state's description differs from the
    // start-up one.
    program.keyboard[0].Entrees[0] = 5.0f; // monophonic, low priority
    program.keyboard[0].Entrees[1] = 0.0f;
    void* data = nullptr;
    const int32_t size = plugin->getChunk(&data, false);
    // The image is copied before setChunk so that restoring reads bytes apart from the buffer
    // getChunk handed out.
    std::vector<unsigned char> image(static_cast<unsigned char*>(data),
                                     static_cast<unsigned char*>(data) + size);
    plugin->setChunk(image.data(), size, false);

    EXPECT_STREQ(plugin->ConvertParamToValue(451, 0.0f), "Init for Basic with Neutral feeling");
    EXPECT_STREQ(plugin->ConvertParamToValue(452, 0.0f), "Instrument Monophonic, low priority mode");
    // rfind with position 0 matches only at the start, so this checks a prefix.
    EXPECT_EQ(std::string(plugin->ConvertParamToValue(453, 0.0f)).rfind("VCA modulated by : ENV1", 0), 0u);
    EXPECT_EQ(std::string(plugin->ConvertParamToValue(454, 0.0f)).rfind("VCO modulated by : KEYB", 0), 0u);
    EXPECT_EQ(std::string(plugin->ConvertParamToValue(455, 0.0f)).rfind("VCF modulated by : ENV2", 0), 0u);
    EXPECT_STREQ(plugin->ConvertParamToValue(456, 0.0f), "-");
}

} // namespace
} // namespace velto
