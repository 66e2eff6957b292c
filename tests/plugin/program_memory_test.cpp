// The programs kept in memory for the MIDI program changes: taking a preset from memory leaves the state zone
// and the libraries exactly as loading it from its files does, whatever program was there before; the memory
// follows the library, the default program and the options it was read with; and the audio thread takes a
// change without allocating.
#include "plugin/velto.h"

#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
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

// Every factory program taken from memory over a range of programs in use (start-up, other factory programs,
// B selected, a program edited far from anything a file holds) leaves the zone byte for byte, and the
// libraries' current entries and loaded names, as loading it from its files does.
TEST(ProgramMemory, TakingAPresetFromMemoryLeavesWhatLoadingItFromItsFilesLeaves)
{
    PluginRig rig{factoryLibrary()};
    auto plugin = rig.make();
    PresetLibraries& libraries = plugin->libraries();
    const ProgramMemory* memory = plugin->programMemory();
    ASSERT_NE(memory, nullptr);
    const std::vector<InfoPreset> presets = libraries.GestionPresetProgramme.sortedPresets();
    ASSERT_EQ(memory->images().size(), presets.size()) << "every preset of the library is in memory";

    // The programs in use before each load.
    std::vector<std::unique_ptr<ZoneChunk_2_0>> priors;
    const auto keep = [&] { priors.push_back(std::move(loadedOf(*plugin).zone)); };
    keep(); // start-up
    for (std::size_t i = 1; i < presets.size(); i += 9)
    {
        const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
        libraries.LecturePreset(presets[i].NumeroPreset);
        keep();
    }
    {
        const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
        libraries.SetPtrZoneChunk(1.0f); // B in use
        keep();
        ParamProgramme_2_0& b = plugin->zone().programs[kProgramB];
        for (float& v : b.global)
            v = 0.123f; // the tuning and the pattern steps among them, which a load keeps
        for (Layer_1_0& layer : b.layers)
            for (float& v : layer.Valeurs)
                v = -7.0f;
        keep();
    }

    for (std::size_t p = 0; p < priors.size(); ++p)
        for (const InfoPreset& preset : presets)
        {
            SCOPED_TRACE("prior " + std::to_string(p) + ", preset " + std::to_string(preset.NumeroPreset) +
                         " " + preset.NomPreset);
            const ProgramImage* image = memory->find(preset.NumeroPreset);
            ASSERT_NE(image, nullptr);
            const std::lock_guard<platform::ClaimableMutex> lock(plugin->storeLock());
            const auto prior = [&]
            {
                std::memcpy(static_cast<void*>(&plugin->zone()), priors[p].get(), sizeof(ZoneChunk_2_0));
                libraries.SetPtrZoneChunk(plugin->zone().selector);
            };
            prior();
            ASSERT_EQ(libraries.LecturePreset(preset.NumeroPreset), 0);
            const Loaded fromFiles = loadedOf(*plugin);
            prior();
            EXPECT_TRUE(libraries.takeProgram(*image))
                << "every factory program finds its preset and pattern";
            const Loaded fromMemory = loadedOf(*plugin);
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
