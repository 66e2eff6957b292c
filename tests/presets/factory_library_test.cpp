/*
 * Checks the shipped factory bank against the code that reads and writes programs. The generator's
 * template must equal the init program as PresetBody writes it, and every numeric value in the
 * shipped body files must lie inside the range its key's storage gives. Scanning a copied factory
 * folder must leave it byte for byte unchanged and must write nothing to the user folder, which
 * snapshot detects by comparing whole trees. The last test requires at least 64 designed programs
 * plus the init program, and a pattern library whose identifiers resolve to their own numbers and
 * cover the pattern each program names.
 */
#include "params/param_keys.h"
#include "params/value_ranges.h"
#include "presets/preset_body.h"

#include "plugin_stand_in.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace velto::test
{
namespace
{

// Shipped bank in the source tree; the tests that write only ever write into temporary copies or
// the user folder.
const std::string kShipped = std::string(velto::build::kSourceDir) + "/resources/factory/";

/// Every file of a folder tree with its content.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    // Keys are paths relative to the folder, so two snapshots of the same tree compare equal only
    // when every file keeps its name and exact content.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = readFile(entry.path().string());
    return files;
}

// The factory generator builds every program on the built-in init program, as the body writer writes it.
TEST(FactoryLibrary, TheGeneratorsTemplateIsTheInitProgram)
{
    auto plugin = std::make_unique<PluginStandIn>();
    FilePtr file(std::tmpfile());
    PresetBody::EcritureParametresGen(file.get(), plugin->zone.programs[kProgramA]);
    std::rewind(file.get());
    std::string expected;
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        expected += static_cast<char>(c);
    const std::string templatePath =
        std::string(velto::build::kSourceDir) + "/tools/factory-bank/init_program.prt";
    // On mismatch the expected text goes to the build folder, so the template can be replaced by
    // copying that file.
    if (readFile(templatePath) != expected)
    {
        // Regenerate: copy this file over tools/factory-bank/init_program.prt.
        writeFile(std::string(velto::build::kBinaryDir) + "/factory-init_program.prt", expected);
        ADD_FAILURE() << "the generator's template differs from the writer's init program; see "
                      << velto::build::kBinaryDir << "/factory-init_program.prt";
    }
}

// The readers hold every value inside its field's range: a shipped value outside one would be changed on
// loading, so none may lie outside.
TEST(FactoryLibrary, EveryShippedValueLiesInsideItsFieldsRange)
{
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kShipped))
    {
        if (entry.path().extension() != ".prt")
            continue;
        for (const std::string& line : linesOf(readFile(entry.path().string())))
        {
            // "!KEY#layer#value#"
            std::istringstream fields(line.substr(1));
            std::string key, layer, value;
            if (!std::getline(fields, key, '#') || !std::getline(fields, layer, '#') ||
                !std::getline(fields, value, '#'))
                continue;
            const ParamKey* found = findParamKey(key.c_str());
            // Unknown keys and the ChordText and VoicesOrder storages have no numeric range here
            // and are skipped.
            if (found == nullptr || found->storage == KeyStorage::ChordText ||
                found->storage == KeyStorage::VoicesOrder)
                continue;
            // Each storage picks its own range table by the key's position; any other storage
            // falls back to kUnitRange.
            const ValueRange range =
                found->storage == KeyStorage::Layer      ? layerFieldRange(found->position)
                : found->storage == KeyStorage::Keyboard ? keyboardEntryRange(found->position)
                : found->storage == KeyStorage::Global   ? globalEntryRange(found->position)
                                                         : kUnitRange;
            // std::stof throws on a value that does not start with a number, so such a line fails
            // the test as an exception.
            const float v = std::stof(value);
            EXPECT_TRUE(v >= range.low && v <= range.high) << entry.path().filename() << ": " << line;
            ++checked;
        }
    }
    // Guards against the loop passing by checking nothing, e.g. when the folder path or the line
    // format no longer matches.
    EXPECT_GT(checked, 10000);
}

TEST(FactoryLibrary, ScansAndLoadsWithoutRepairs)
{
    TempDir root;
    const std::string factory = root.file("Factory/");
    const std::string user = root.file("User/");
    // Working on a copy keeps the source tree untouched while the scan may write or repair files.
    std::filesystem::copy(kShipped, factory, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(user + "Sequencer");
    const auto before = snapshot(factory);

    auto plugin = std::make_unique<PluginStandIn>();
    platform::UserFolders folders;
    folders.status = platform::FolderStatus::Ready;
    folders.user = user;
    folders.sequencer = user + "Sequencer/";
    plugin->libraries.LectureRepertoireInstall(folders, factory);
    // Builds the in-memory program and pattern lists that the checks below read.
    plugin->libraries.InitImageDisquePresets(4, 3, 0, 0);

    CGestionPreset& programs = plugin->libraries.GestionPresetProgramme;
    ASSERT_GE(programs.RetourneNombrePresetTotal(), 1);
    // Number 0 must be the init program, with a fixed identifier and every grouping text filled
    // rather than the "-Init-" placeholder.
    ASSERT_EQ(programs.presets().count(0), 1u);
    const InfoPreset& init = programs.presets().at(0);
    EXPECT_STREQ(init.NomPreset, "Init");
    EXPECT_EQ(init.Usine, 1);
    EXPECT_EQ(init.Identificateur, 319735350);
    for (const char* text : {init.NomBanque, init.NomAuteur, init.NomType, init.NomGenre, init.NomFeeling})
        EXPECT_NE(std::string(text), "-Init-") << "every grouping text is given";
    EXPECT_EQ(snapshot(factory), before) << "no factory file was repaired, renamed or rewritten";

    // Only numbers below kFirstUserNumber are factory programs; each must load with result 0 into
    // both program A and program B.
    for (const auto& [number, info] : programs.presets())
    {
        if (number >= kFirstUserNumber)
            continue;
        EXPECT_EQ(plugin->libraries.LecturePreset(number), 0) << number;
        EXPECT_STREQ(plugin->zone.programs[kProgramA].programInfo.NomPreset, info.NomPreset);
        EXPECT_STREQ(plugin->zone.programs[kProgramB].programInfo.NomPreset, info.NomPreset);
    }
    // Loading, like scanning, must leave the factory tree unchanged, and the user folder must stay
    // empty.
    EXPECT_EQ(snapshot(factory), before);
    EXPECT_TRUE(snapshot(user).empty()) << "loading factory programs stores nothing in the user folder";
}

TEST(FactoryLibrary, HoldsADesignedBankWithItsPatterns)
{
    TempDir root;
    const std::string user = root.file("User/");
    std::filesystem::create_directories(user + "Sequencer");
    auto plugin = std::make_unique<PluginStandIn>();
    platform::UserFolders folders;
    folders.status = platform::FolderStatus::Ready;
    folders.user = user;
    folders.sequencer = user + "Sequencer/";
    // Reads the shipped folder in place; later checks only require that the user folder stays
    // empty.
    plugin->libraries.LectureRepertoireInstall(folders, kShipped);
    plugin->libraries.InitImageDisquePresets(4, 3, 0, 0);

    const auto& programs = plugin->libraries.GestionPresetProgramme.presets();
    std::set<std::string> types;
    std::set<std::string> names;
    for (const auto& [number, info] : programs)
    {
        // Number 0 is the init program, so it is left out of the name, author and grouping checks
        // on designed programs.
        if (number == 0)
            continue;
        types.insert(info.NomType);
        // set::insert returns false in second for a name already seen, which flags duplicates.
        EXPECT_TRUE(names.insert(info.NomPreset).second) << "one name per program: " << info.NomPreset;
        EXPECT_STREQ(info.NomAuteur, "Dorn-lab") << number;
        EXPECT_EQ(info.Usine, 1) << number;
        for (const char* text :
             {info.NomBanque, info.NomProjet, info.NomType, info.NomGenre, info.NomFeeling})
            EXPECT_GT(std::strlen(text), 0u) << number;
    }
    EXPECT_GE(programs.size(), 65u) << "the init program and at least 64 designed ones";
    EXPECT_GE(types.size(), 8u);

    const auto& patterns = plugin->libraries.GestionPresetSequencer.presets();
    EXPECT_GE(patterns.size(), 16u);
    ASSERT_EQ(patterns.count(0), 1u);
    EXPECT_EQ(patterns.at(0).Identificateur, plugin->zone.programs[kProgramA].sequencerInfo.Identificateur)
        << "the default pattern is the one the init program's record names";

    // Every pattern loads through the library, and every program names a pattern the library holds, so
    // that matching a loaded program never stores a new pattern.
    for (const auto& [number, info] : patterns)
        EXPECT_EQ(plugin->libraries.GestionPresetSequencer.ExistePresetIdentificateur(info.Identificateur, 0),
                  number);
    // After each load program A names its pattern by identifier; a negative lookup result means
    // the library lacks that pattern.
    for (const auto& [number, info] : programs)
    {
        ASSERT_EQ(plugin->libraries.LecturePreset(number), 0) << number;
        const int pattern = plugin->libraries.GestionPresetSequencer.ExistePresetIdentificateur(
            plugin->zone.programs[kProgramA].sequencerInfo.Identificateur, 0);
        EXPECT_GE(pattern, 0) << info.NomPreset << " names a pattern the library lacks";
    }
    EXPECT_TRUE(snapshot(user).empty());
}

} // namespace
} // namespace velto::test
