// The programs kept in memory for the MIDI program changes: taking a preset from memory leaves the state zone
// and the libraries exactly as loading it from its files does, whatever program was there before; the memory
// follows the library, the default program and the options it was read with; and the audio thread takes a
// change without allocating.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::PluginRig;
using test::tick;

std::string factoryLibrary()
{
    return std::string(velto::build::kSourceDir) + "/resources/factory";
}

/// What a load leaves behind: the whole zone, and what the libraries follow of it.
struct Loaded
{
    std::unique_ptr<ZoneChunk_2_0> zone = std::make_unique<ZoneChunk_2_0>();
    int programEntry[3] = {};
    int patternEntry[3] = {};
    std::string loadedName;
    std::string patternName;
};

Loaded loadedOf(CVelto& plugin)
{
    Loaded loaded;
    std::memcpy(static_cast<void*>(loaded.zone.get()), &plugin.zone(), sizeof(ZoneChunk_2_0));
    CGestionPreset& programs = plugin.libraries().GestionPresetProgramme;
    CGestionPreset& patterns = plugin.libraries().GestionPresetSequencer;
    loaded.programEntry[0] = programs.RetourneGroupeCourant(7);
    loaded.programEntry[1] = programs.RetourneGroupeCourant(8);
    loaded.programEntry[2] = programs.RetournePresetCourant();
    loaded.patternEntry[0] = patterns.RetourneGroupeCourant(7);
    loaded.patternEntry[1] = patterns.RetourneGroupeCourant(8);
    loaded.patternEntry[2] = patterns.RetournePresetCourant();
    loaded.loadedName = programs.loadedText(0);
    loaded.patternName = patterns.loadedText(0);
    return loaded;
}

/// The first differing byte of two zones, with the program and field it falls in; empty when equal.
std::string firstDifference(const ZoneChunk_2_0& a, const ZoneChunk_2_0& b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (std::size_t i = 0; i < sizeof(ZoneChunk_2_0); ++i)
        if (x[i] != y[i])
            return "byte " + std::to_string(i) + " (program offset " +
                   std::to_string((i - offsetof(ZoneChunk_2_0, programs)) % sizeof(ParamProgramme_2_0)) + ")";
    return {};
}

/// The programs in use before each load: start-up, other factory programs (every ninth, when `others`), B
/// selected, and B edited far from anything a file holds.
std::vector<std::unique_ptr<ZoneChunk_2_0>> priorsOf(CVelto& plugin, const std::vector<InfoPreset>& presets,
                                                     bool others)
{
    PresetLibraries& libraries = plugin.libraries();
    std::vector<std::unique_ptr<ZoneChunk_2_0>> priors;
    const auto keep = [&] { priors.push_back(std::move(loadedOf(plugin).zone)); };
    keep(); // start-up
    for (std::size_t i = 1; others && i < presets.size(); i += 9)
    {
        const std::lock_guard<platform::ClaimableMutex> lock(plugin.storeLock());
        libraries.LecturePreset(presets[i].NumeroPreset);
        keep();
    }
    const std::lock_guard<platform::ClaimableMutex> lock(plugin.storeLock());
    libraries.SetPtrZoneChunk(1.0f); // B in use
    keep();
    ParamProgramme_2_0& b = plugin.zone().programs[kProgramB];
    for (float& v : b.global)
        v = 0.123f; // the tuning and the pattern steps among them, which a load keeps
    for (Layer_1_0& layer : b.layers)
        for (float& v : layer.Valeurs)
            v = -7.0f;
    keep();
    return priors;
}

/// Every preset of the library taken from the instance's memory over each prior leaves the zone byte for
/// byte, and the libraries' current entries and loaded names, as loading it from its files does.
void expectTakenAsLoaded(CVelto& plugin, const std::vector<std::unique_ptr<ZoneChunk_2_0>>& priors)
{
    PresetLibraries& libraries = plugin.libraries();
    const ProgramMemory* memory = plugin.programMemory();
    ASSERT_NE(memory, nullptr);
    const std::vector<InfoPreset> presets = libraries.GestionPresetProgramme.sortedPresets();
    ASSERT_EQ(memory->images().size(), presets.size()) << "every preset of the library is in memory";
    for (std::size_t p = 0; p < priors.size(); ++p)
        for (const InfoPreset& preset : presets)
        {
            SCOPED_TRACE("prior " + std::to_string(p) + ", preset " + std::to_string(preset.NumeroPreset) +
                         " " + preset.NomPreset);
            const ProgramImage* image = memory->find(preset.NumeroPreset);
            ASSERT_NE(image, nullptr);
            const std::lock_guard<platform::ClaimableMutex> lock(plugin.storeLock());
            const auto prior = [&]
            {
                std::memcpy(static_cast<void*>(&plugin.zone()), priors[p].get(), sizeof(ZoneChunk_2_0));
                libraries.SetPtrZoneChunk(plugin.zone().selector);
            };
            prior();
            ASSERT_EQ(libraries.LecturePreset(preset.NumeroPreset), 0);
            const Loaded fromFiles = loadedOf(plugin);
            prior();
            EXPECT_TRUE(libraries.takeProgram(*image))
                << "every factory program finds its preset and pattern";
            const Loaded fromMemory = loadedOf(plugin);
            EXPECT_EQ(firstDifference(*fromMemory.zone, *fromFiles.zone), "");
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(fromMemory.programEntry[i], fromFiles.programEntry[i]) << i;
                EXPECT_EQ(fromMemory.patternEntry[i], fromFiles.patternEntry[i]) << i;
            }
            EXPECT_EQ(fromMemory.loadedName, fromFiles.loadedName);
            EXPECT_EQ(fromMemory.patternName, fromFiles.patternName);
        }
}

// Every factory program taken from memory over a range of programs in use leaves the zone byte for byte, and
// the libraries' current entries and loaded names, as loading it from its files does: in the instance that
// read the memory; in another instance (its own number names its programs) on the memory read again after
// one preset's body changed, where the images of the others are kept from the memory before; and with a
// default program of the user's and an option that keeps a preset's editor settings out of a load.
TEST(ProgramMemory, TakingAPresetFromMemoryLeavesWhatLoadingItFromItsFilesLeaves)
{
    enum class Inputs
    {
        AsRead,
        KeptAfterAChange,
        UserDefaults,
    };
    struct Case
    {
        const char* name;
        Inputs inputs;
    };
    const Case cases[] = {{"the instance that read it", Inputs::AsRead},
                          {"another instance, after a file changed", Inputs::KeptAfterAChange},
                          {"a user default program and an option", Inputs::UserDefaults}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        PluginRig rig{factoryLibrary()};
        auto plugin = rig.make();
        const std::vector<InfoPreset> presets = plugin->libraries().GestionPresetProgramme.sortedPresets();
        std::unique_ptr<CVelto> other;
        CVelto* taker = plugin.get();
        if (c.inputs == Inputs::KeptAfterAChange)
        {
            other = rig.make();
            taker = other.get();
            const ProgramMemory* before = plugin->programMemory();
            ASSERT_EQ(other->programMemory(), before);
            // One preset takes another's body.
            const std::string factory = rig.bundle() + "/Factory/";
            std::filesystem::copy_file(factory + "preset0002.prt", factory + "incoming.tmp");
            std::filesystem::rename(factory + "incoming.tmp", factory + "preset0001.prt");
            tick(*other, kTimerTicksPerPoll);
            const ProgramMemory* after = other->programMemory();
            ASSERT_NE(after, before);
            // The first instance still holds the memory before, until its tick.
            ASSERT_EQ(plugin->programMemory(), before);
            EXPECT_EQ(after->find(2)->own(kProgramA), before->find(2)->own(kProgramA)) << "kept, not read";
            EXPECT_NE(after->find(1)->own(kProgramA), before->find(1)->own(kProgramA)) << "read again";
            tick(*plugin);
            ASSERT_EQ(plugin->programMemory(), after) << "both take the new memory";
        }
        if (c.inputs == Inputs::UserDefaults)
        {
            {
                const std::lock_guard<platform::ControlLock> control(plugin->controlLock());
                for (const int32_t index : {0, 1, 40, 120, 200, 250})
                    plugin->SetValeurDefaut(index, 0.3125f);
                plugin->setParameter(kParamGuiFollowsPreset, 0.0f);
            }
            const ProgramMemory* before = plugin->programMemory();
            tick(*plugin);
            ASSERT_NE(plugin->programMemory(), before);
            ASSERT_EQ(plugin->context().GuiFollowPreset, 0);
        }
        const bool everyPrior = c.inputs == Inputs::AsRead;
        expectTakenAsLoaded(*taker, priorsOf(*taker, presets, everyPrior));
    }
}

// The memory is read again when what a load reads changes: a preset stored in this instance, another
// instance's preset that the timer's poll finds, the default program under every preset, an option a load
// follows. A preset whose files are unchanged keeps its image.
TEST(ProgramMemory, TheMemoryFollowsTheLibraryTheDefaultProgramAndTheOptions)
{
    PluginRig rig;
    auto plugin = rig.make();
    const ProgramMemory* first = plugin->programMemory();
    ASSERT_NE(first, nullptr);
    const std::size_t presets = first->images().size();
    ASSERT_GT(presets, 1u);

    tick(*plugin);
    EXPECT_EQ(plugin->programMemory(), first) << "nothing changed: the memory stays";

    struct Case
    {
        const char* name;
        std::function<void(CVelto&)> change;
        std::size_t images;
    };
    const Case cases[] = {
        {"a preset stored as new", [](CVelto& p) { p.NouveauPreset(1, 0); }, presets + 1},
        {"the default program changed", [](CVelto& p) { p.SetValeurDefaut(0, 0.25f); }, presets + 1},
        {"an option that a load follows",
         [](CVelto& p) { p.setParameter(323, p.getParameter(323) > 0.5f ? 0.0f : 1.0f); }, presets + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProgramMemory* before = plugin->programMemory();
        {
            const std::lock_guard<platform::ControlLock> control(plugin->controlLock());
            c.change(*plugin);
        }
        tick(*plugin);
        const ProgramMemory* after = plugin->programMemory();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before) << "read again";
        EXPECT_EQ(after->images().size(), c.images);
    }
}

} // namespace
} // namespace velto
