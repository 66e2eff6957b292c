// What the instrument makes survives a save and a reload: the states that its own rules leave (the level
// and delay links, the locator rules, the measure rescale) and the states that runs of automation leave come
// back unchanged from the state chunk, as a host reloads a project, and from a preset body.
#include "plugin/velto.h"

#include "params/param_keys.h"
#include "controls/parameter_indices.h"
#include "plugin/locator_indices.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "presets/preset_body.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::activeOf;
using test::chunkOf;
using test::dispatch;
using test::endOf;
using test::level1;
using test::level2;
using test::PluginRig;
using test::selectOne;
using test::start;

constexpr int32_t kAlt = 0x40;
constexpr int32_t kQuantisation = 231;
constexpr int32_t kFreqAsBpm = 328;
constexpr int32_t kSelector = 318; // program A below 0.5, program B from 0.5
// Program floats of the locator windows: 16 starts, 16 ends, 16 switches.
constexpr int kStartFloats = 1788;
constexpr int kEndFloats = 1804;
constexpr int kActiveFloats = 1820;
// The selection toggles: every program load clears the locator selection, and its toggles with it.
constexpr int kFirstSelectionToggle = 1921;
constexpr int kLastSelectionToggle = 1923;

void setChunk(CVelto& plugin, std::vector<unsigned char> image)
{
    dispatch(plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    test::renderOutput(plugin, 1); // the instance reprograms itself from the state at the next block
}

/// The key that names a program float, for messages; its position when no key names it.
std::string nameOf(int position)
{
    const int field = (position - kFirstLayerFloat) % kLayerFieldCount;
    const bool inLayer = position >= kFirstLayerFloat && position < kFirstKeyboardFloat;
    for (const ParamKey& key : paramKeyTable())
        if ((key.storage == KeyStorage::Layer && inLayer && key.position == field) ||
            (key.storage == KeyStorage::Keyboard && kFirstKeyboardFloat + key.position == position) ||
            (key.storage == KeyStorage::Global && kFirstGlobalFloat + key.position == position) ||
            (key.storage == KeyStorage::Header && position == 0))
            return std::string(key.key) +
                   (inLayer ? " of layer " + std::to_string((position - kFirstLayerFloat) / kLayerFieldCount)
                            : "");
    return "float " + std::to_string(position);
}

/// The values of a program that came back different, one line each; empty when none did. exact: bit for bit
/// (the chunk); otherwise within the seven significant digits a preset body writes.
std::string changes(const ParamProgramme_2_0& before, const ParamProgramme_2_0& after, bool exact)
{
    std::string text;
    for (int position = 0; position < kParameterAreaFloats; ++position)
    {
        const int entry = position - kFirstKeyboardFloat;
        if ((entry >= 0 && entry < kKeyboardEntryCount && isKeyboardTextEntry(entry)) ||
            (position >= kFirstSelectionToggle && position <= kLastSelectionToggle))
            continue;
        const float a = *floatAt(before, position);
        const float b = *floatAt(after, position);
        const bool same =
            exact ? std::memcmp(&a, &b, sizeof a) == 0 : std::fabs(a - b) <= 1e-6f * std::fabs(a);
        if (!same)
            text += nameOf(position) + ": " + std::to_string(a) + " came back as " + std::to_string(b) + "\n";
    }
    return text;
}

class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override { base_ = chunkOf(*plugin); }

    /// The values the instance started with, and no locator selected (the engine is not reprogrammed: only
    /// the stored values count here).
    void restoreBase()
    {
        dispatch(*plugin, vst2::effSetChunk, 0, static_cast<intptr_t>(base_.size()), base_.data());
        plugin->setParameter(kSelectAllParam, 0.0f);
    }

    /// What a host's reload of the chunk changes: another instance takes it as a reloaded project does.
    std::string chunkChanges()
    {
        setChunk(*reloaded_, chunkOf(*plugin));
        std::string text;
        for (int slot : {kProgramA, kProgramB})
            text += changes(plugin->zone().programs[slot], reloaded_->zone().programs[slot], true);
        return text;
    }

    /// What the current program's preset body changes when it is read back.
    std::string presetChanges()
    {
        const ParamProgramme_2_0& program = currentProgram(plugin->zone());
        char* body = nullptr;
        std::size_t size = 0;
        FILE* out = open_memstream(&body, &size);
        PresetBody::EcritureParametresGen(out, program);
        std::fclose(out);
        auto read = std::make_unique<ParamProgramme_2_0>(program);
        FILE* in = fmemopen(body, size, "rb");
        PresetBody::LectureParametreGen(in, *read, ParamContext{});
        std::fclose(in);
        std::free(body);
        return changes(program, *read, false);
    }

    PluginRig rig;
    std::unique_ptr<CVelto> plugin = rig.make();

private:
    std::unique_ptr<CVelto> reloaded_ = rig.make();
    std::vector<unsigned char> base_;
};

/// Locators 0 and 1 switched on with the windows given, and locator 1 selected to follow locator 0.
void followingPair(CVelto& p, float start0, float end0, float start1, float end1)
{
    for (int32_t k : {0, 1})
    {
        p.setParameter(endOf(k), k == 0 ? end0 : end1);
        p.setParameter(start(k), k == 0 ? start0 : start1);
        p.setParameter(activeOf(k), 1.0f);
    }
    p.setParameter(selectOne(1), 1.0f);
}

/// A new bar length chosen in the editor, from four units to one: the active windows grow fourfold.
void fourfoldBar(CVelto& p)
{
    p.setParameter(kParamMeasure, 0.9f);
    p.setParameterAutomated(kParamMeasure, 0.1f);
}

struct RuleCase
{
    const char* name;
    void (*apply)(CVelto&);
    int32_t index; // a value the rule left outside 0..1, or one a reload used to change
    float value;
};

const RuleCase kRuleCases[] = {
    {"a level link lifting a level past 1",
     [](CVelto& p)
     {
         p.setParameter(2, 0.2f);
         p.setParameter(6, 0.8f);
         p.setEtatAltCommande(kAlt);
         p.setParameter(2, 1.0f);
     },
     6, 1.6f},
    {"a level link held at the top of its range",
     [](CVelto& p)
     {
         p.setParameter(2, 0.0f);
         p.setParameter(6, 0.8f);
         for (int press = 0; press < 4; ++press)
         {
             p.setEtatAltCommande(kAlt);
             p.setParameter(2, 1.0f);
             p.setEtatAltCommande(0);
             p.setParameter(2, 0.0f);
         }
     },
     6, 2.0f},
    {"a delay time moved past 1 by its partner",
     [](CVelto& p)
     {
         p.setParameter(81, 0.5f);
         p.setParameter(82, 0.7f);
         p.setEtatAltCommande(kAlt);
         p.setParameter(81, 0.9f);
     },
     82, 1.1f},
    {"a locator level raised above 1 by the selection",
     [](CVelto& p)
     {
         followingPair(p, 0.0f, 1.0f, 0.0f, 1.0f);
         p.setParameter(level1(1), 1.0f);
         p.setParameter(level1(0), 0.5f);
         p.setParameter(level1(0), 1.0f);
     },
     level1(1), 1.5f},
    {"a locator level lowered below 0 by the selection",
     [](CVelto& p)
     {
         followingPair(p, 0.0f, 1.0f, 0.0f, 1.0f);
         p.setParameter(level2(1), 0.0f);
         p.setParameter(level2(0), 0.5f);
         p.setParameter(level2(0), 0.25f);
     },
     level2(1), -0.25f},
    {"a window dragged before the pattern's start",
     [](CVelto& p)
     {
         followingPair(p, 0.5f, 0.9f, 0.2f, 0.4f);
         p.setParameter(start(0), 0.0f);
     },
     start(1), -0.3f},
    {"a window dragged past the pattern's end",
     [](CVelto& p)
     {
         followingPair(p, 0.5f, 0.6f, 0.2f, 0.9f);
         p.setParameter(endOf(0), 1.0f);
     },
     endOf(1), 1.3f},
    {"a window grown fourfold by a new bar length",
     [](CVelto& p)
     {
         p.setParameter(activeOf(0), 1.0f);
         p.setParameter(start(0), 0.2f);
         p.setParameter(endOf(0), 0.6f);
         fourfoldBar(p);
     },
     endOf(0), 2.4f},
    {"a window grown past its range",
     [](CVelto& p)
     {
         p.setParameter(activeOf(0), 1.0f);
         p.setParameter(start(0), 0.2f);
         p.setParameter(endOf(0), 0.6f);
         for (int time = 0; time < 3; ++time)
             fourfoldBar(p);
     },
     start(0), 4.0f},
    {"a window shorter than the minimum, switched on and kept the minimum long",
     [](CVelto& p)
     {
         p.setParameter(endOf(3), 1.0f);
         p.setParameter(start(3), 0.98f);
         p.setParameter(activeOf(3), 1.0f);
     },
     start(3), 0.96f},
    {"a window of program A moved after a host switched to program B and back",
     [](CVelto& p)
     {
         p.setParameter(activeOf(0), 1.0f);
         p.setParameter(kSelector, 1.0f);
         p.setParameter(activeOf(0), 0.0f); // program B's locator
         p.setParameter(kSelector, 0.0f);
         p.setParameter(endOf(0), 1.0f);
         p.setParameter(start(0), 0.99f); // program A's locator is on
     },
     start(0), 0.96f},
    {"a window shorter than the minimum, loaded on",
     [](CVelto& p)
     {
         ParamProgramme_2_0& program = currentProgram(p.zone());
         *floatAt(program, kStartFloats + 5) = 0.0f;
         *floatAt(program, kEndFloats + 5) = 0.03125f;
         *floatAt(program, kActiveFloats + 5) = 1.0f;
         setChunk(p, chunkOf(p)); // loaded as a program change loads it
     },
     start(5), -0.00875f},
    {"a window switched off that ends before it starts",
     [](CVelto& p)
     {
         p.setParameter(endOf(4), 0.3f);
         p.setParameter(start(4), 0.7f);
     },
     endOf(4), 0.3f},
    {"an LFO rate stored before rates showed whole BPM",
     [](CVelto& p)
     {
         p.setParameter(33, 0.7137f); // 469.3 BPM
         p.setParameter(kFreqAsBpm, 1.0f);
     },
     33, 0.7137f},
    {"the start quantisation's next half bar", [](CVelto& p) { p.setParameter(kQuantisation, 2.0f); },
     kQuantisation, 2.0f},
};

TEST_F(RoundTrip, StatesLeftByTheInstrumentsOwnRules)
{
    for (const RuleCase& c : kRuleCases)
    {
        SCOPED_TRACE(test::rowTrace(kRuleCases, c));
        restoreBase();
        c.apply(*plugin);
        plugin->setEtatAltCommande(0);
        EXPECT_FLOAT_EQ(plugin->getParameter(c.index), c.value) << "the rule left its value";
        EXPECT_EQ(chunkChanges(), "");
        EXPECT_EQ(presetChanges(), "");
    }
    restoreBase();
    plugin->setParameter(kQuantisation, 2.0f);
    EXPECT_STREQ(plugin->ParamToValue(kQuantisation), "Next 1/2 Bar");
}

// Runs of changes from a host, with the editor's own actions on the bar length and the locators and the alt
// key now and then, over every index and values inside and beyond the ranges.
TEST_F(RoundTrip, StatesLeftByRandomAutomation)
{
    constexpr int kRuns = 300;
    constexpr int kChangesPerRun = 40;
    std::mt19937 random(40);
    std::uniform_int_distribution<int32_t> anyIndex(0, kLastParameterIndex);
    std::uniform_int_distribution<int32_t> sequencerIndex(kParamMeasure, kLastLocatorSelectParam);
    std::uniform_real_distribution<float> anyValue(-1.0f, 2.5f);
    const float exactValues[] = {0.0f, 0.5f, 1.0f, 2.0f};
    for (int run = 0; run < kRuns; ++run)
    {
        restoreBase();
        std::string log;
        for (int change = 0; change < kChangesPerRun; ++change)
        {
            const bool alt = random() % 4 == 0;
            const int32_t index = random() % 2 == 0 ? anyIndex(random) : sequencerIndex(random);
            const float value = random() % 4 == 0 ? exactValues[random() % 4] : anyValue(random);
            const bool sequencer = (index >= kParamMeasure && index <= kLastLocatorParam) ||
                                   (index >= kSelectAllParam && index <= kLastLocatorSelectParam);
            const bool fromEditor = sequencer && random() % 3 == 0;
            plugin->setEtatAltCommande(alt ? kAlt : 0);
            if (fromEditor)
                plugin->setParameterAutomated(index, value);
            else
                plugin->setParameter(index, value);
            log += std::to_string(index) + " " + std::to_string(value) + (alt ? " alt" : "") +
                   (fromEditor ? " editor" : "") + "\n";
        }
        plugin->setEtatAltCommande(0);
        ASSERT_EQ(chunkChanges() + presetChanges(), "") << "run " << run << " set\n" << log;
    }
}

} // namespace
} // namespace velto
