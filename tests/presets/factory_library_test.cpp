#include "presets/preset_body.h"

#include "plugin_stand_in.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace velto::test
{
namespace
{

const std::string kShipped = std::string(VELTO_SOURCE_DIR) + "/resources/factory/";

/// Every file of a folder tree with its content.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = readFile(entry.path().string());
    return files;
}

TEST(FactoryLibrary, PresetZeroIsTheInitProgram)
{
    auto plugin = std::make_unique<PluginStandIn>();
    FilePtr file(std::tmpfile());
    PresetBody::EcritureParametresGen(file.get(), plugin->zone.programs[kProgramA]);
    std::rewind(file.get());
    std::string expected;
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        expected += static_cast<char>(c);
    const std::string shipped = readFile(kShipped + "preset0000.prt");
    if (shipped != expected)
    {
        // Regenerate: copy this file over resources/factory/preset0000.prt.
        writeFile(std::string(VELTO_BINARY_DIR) + "/factory-preset0000.prt", expected);
        ADD_FAILURE() << "the shipped init program differs from the writer's; see " << VELTO_BINARY_DIR
                      << "/factory-preset0000.prt";
    }
}

TEST(FactoryLibrary, ScansAndLoadsWithoutRepairs)
{
    TempDir root;
    const std::string factory = root.file("Factory/");
    const std::string user = root.file("User/");
    std::filesystem::copy(kShipped, factory, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(user + "Sequencer");
    const auto before = snapshot(factory);

    auto plugin = std::make_unique<PluginStandIn>();
    platform::UserFolders folders;
    folders.status = platform::FolderStatus::Ready;
    folders.user = user;
    folders.sequencer = user + "Sequencer/";
    plugin->libraries.LectureRepertoireInstall(folders, factory);
    plugin->libraries.InitImageDisquePresets(4, 3, 0, 0);

    CGestionPreset& programs = plugin->libraries.GestionPresetProgramme;
    ASSERT_GE(programs.RetourneNombrePresetTotal(), 1);
    ASSERT_EQ(programs.presets().count(0), 1u);
    const InfoPreset& init = programs.presets().at(0);
    EXPECT_STREQ(init.NomPreset, "Init");
    EXPECT_EQ(init.Usine, 1);
    EXPECT_EQ(init.Identificateur, 319735350);
    for (const char* text : {init.NomBanque, init.NomAuteur, init.NomType, init.NomGenre, init.NomFeeling})
        EXPECT_NE(std::string(text), "-Init-") << "every grouping text is given";
    EXPECT_EQ(snapshot(factory), before) << "no factory file was repaired, renamed or rewritten";

    for (const auto& [number, info] : programs.presets())
    {
        if (number >= kFirstUserNumber)
            continue;
        EXPECT_EQ(plugin->libraries.LecturePreset(number), 0) << number;
        EXPECT_STREQ(plugin->zone.programs[kProgramA].programInfo.NomPreset, info.NomPreset);
        EXPECT_STREQ(plugin->zone.programs[kProgramB].programInfo.NomPreset, info.NomPreset);
    }
    EXPECT_EQ(snapshot(factory), before);
}

} // namespace
} // namespace velto::test
