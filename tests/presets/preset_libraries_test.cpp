#include "presets/preset_libraries.h"

#include "params/param_keys.h"
#include "params/text_field.h"
#include "plugin_stand_in.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace velto::test
{
namespace
{

// Detune stands for the whole program: its value shows whether a body was read or the program was
// reset.
float detuneOf(const ParamProgramme_2_0& program)
{
    return program.global[findParamKey("DETUNE")->position];
}

class Libraries : public ::testing::Test
{
protected:
    Libraries()
    {
        copyFixtureLibrary(root.path());
        std::filesystem::create_directories(user + "Sequencer");
        folders.status = platform::FolderStatus::Ready;
        folders.user = user;
        folders.sequencer = user + "Sequencer/";
        plugin->libraries.LectureRepertoireInstall(folders, factory);
        plugin->libraries.InitImageDisquePresets(4, 3, 0, 0);
        // Taken after install and scan, this is the detune that a program reset to its init state
        // shows.
        initDetune = detuneOf(plugin->zone.programs[kProgramA]);
    }

    TempDir root;
    std::string factory = root.file("Factory/");
    std::string user = root.file("User/");
    platform::UserFolders folders;
    std::unique_ptr<PluginStandIn> plugin = std::make_unique<PluginStandIn>();
    float initDetune = 0.0f;
};

TEST_F(Libraries, FoldersOfBothLibraries)
{
    const PresetLibraries& l = plugin->libraries;
    // Both sequencer folders are the library folder plus "Sequencer/"; the factory one is derived
    // although only the user one was passed in.
    EXPECT_EQ(l.RepertoireUser, user);
    EXPECT_EQ(l.RepertoireUserSequencer, user + "Sequencer/");
    EXPECT_EQ(l.RepertoireFactory, factory);
    EXPECT_EQ(l.RepertoireFactorySequencer, factory + "Sequencer/");
    EXPECT_EQ(l.GestionPresetProgramme.userFolder(), user);
    EXPECT_EQ(l.GestionPresetSequencer.factoryFolder(), factory + "Sequencer/");
    // 8 factory presets (see UnwritableUserFolderKeepsTheFactory) plus the 3 user ones make 11.
    EXPECT_EQ(l.GestionPresetProgramme.RetourneNombrePresetTotal(), 11);
    EXPECT_EQ(l.GestionPresetProgramme.RetourneTriCourant(kLevelGroup), 6)
        << "choice 3 of parameter 331 is type";
    EXPECT_EQ(l.GestionPresetProgramme.RetourneTriCourant(kLevelSubGroup), 5)
        << "choice 4 of parameter 330 is style";
    EXPECT_EQ(l.GestionPresetSequencer.RetourneTriCourant(kLevelGroup), 0);
    EXPECT_EQ(l.GestionPresetSequencer.RetourneTriCourant(kLevelSubGroup), 0);
}

TEST_F(Libraries, LoadFillsBothProgramsAndRestoresTheSelector)
{
    // Preset 8 is a factory sound and 1001 a user one; a selector of 0.3 reads back as 0 after the
    // load, while 1.0 stays 1.
    plugin->libraries.SetPtrZoneChunk(0.3f);
    // Both modified flags are set beforehand, so the test can see that a load clears them on each
    // program.
    plugin->zone.programs[kProgramA].modified = 1;
    plugin->zone.programs[kProgramB].modifiedShown = 1;
    ASSERT_EQ(plugin->libraries.LecturePreset(8), 0);
    EXPECT_EQ(plugin->zone.selector, 0.0f);
    for (const ParamProgramme_2_0& program : plugin->zone.programs)
    {
        EXPECT_STREQ(program.programInfo.NomPreset, "Strings");
        EXPECT_EQ(program.programInfo.NumeroPreset, 8);
        EXPECT_FLOAT_EQ(detuneOf(program), 0.8f);
        EXPECT_EQ(program.modified, 0);
        EXPECT_EQ(program.modifiedShown, 0);
    }
    EXPECT_EQ(plugin->programsLoaded, 2);
    // ChargementEnCours stays at 1 after a successful load; the failing cases below leave it at 0.
    EXPECT_EQ(plugin->libraries.ChargementEnCours.load(), 1);
    char name[64];
    plugin->libraries.GestionPresetProgramme.RetourneNomPresetCourant(name);
    EXPECT_STREQ(name, "Strings");

    plugin->libraries.SetPtrZoneChunk(1.0f);
    ASSERT_EQ(plugin->libraries.LecturePreset(1001), 0);
    EXPECT_EQ(plugin->zone.selector, 1.0f);
    EXPECT_STREQ(plugin->zone.programs[kProgramA].programInfo.NomPreset, "My Pad");
}

TEST_F(Libraries, FailedLoadsLeaveBothProgramsValid)
{
    // Removing the body of 2 gives the missing case, and overwriting the body of 3 with binary
    // bytes and 3000 bytes of 0xFF gives the unreadable one; 50 has no files at all.
    std::filesystem::remove(factory + "preset0002.prt");
    writeFile(factory + "preset0003.prt", std::string("\x7f"
                                                      "ELF\x02\x01\x01\0\0\0",
                                                      10) +
                                              std::string(3000, '\xff'));

    struct Case
    {
        int number;
        int result;
        const char* name;
    };
    const Case cases[] = {
        {2, 1, "Lead"},     // body missing: information kept, init program
        {50, 1, "default"}, // no information: default information, init program
        {3, 0, "bass 2"},   // unreadable body: read as far as it goes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        // Reset per case, so the count reflects only this load.
        plugin->programsLoaded = 0;
        // A marker value: every case must bring DETUNE back to initDetune, even the unreadable
        // body that still loads with result 0.
        plugin->zone.programs[kProgramA].global[findParamKey("DETUNE")->position] = 0.123f;
        EXPECT_EQ(plugin->libraries.LecturePreset(c.number), c.result);
        for (const ParamProgramme_2_0& program : plugin->zone.programs)
        {
            EXPECT_STREQ(program.programInfo.NomPreset, c.name);
            EXPECT_EQ(detuneOf(program), initDetune);
            // However far a damaged body was read, no layer value may be NaN or infinite.
            for (const Layer_1_0& layer : program.layers)
                for (float value : layer.Valeurs)
                    ASSERT_TRUE(std::isfinite(value));
        }
        // Only a load with result 0 marks a load in progress and loads both programs.
        EXPECT_EQ(plugin->libraries.ChargementEnCours.load(), c.result == 0 ? 1 : 0);
        EXPECT_EQ(plugin->programsLoaded, c.result == 0 ? 2 : 0);
        EXPECT_EQ(plugin->zone.selector, 0.0f);
    }
}

TEST_F(Libraries, BodyCallbacksFollowTheLibraryType)
{
    plugin->zone.programs[kProgramA].global[kGlobalLocatorActif + 2] = 1.0f;
    for (int type : {kTypeProgramme, kTypeSequencer, 5})
    {
        plugin->libraries.TypeGestionCourant = type;
        // ftell on a fresh temporary file gives the bytes the body callback wrote; type 5 is
        // neither library type and writes nothing.
        FilePtr file(std::tmpfile());
        plugin->EcritureParametres(file.get());
        const long size = std::ftell(file.get());
        if (type == kTypeSequencer)
            EXPECT_LT(size, 4000) << "a pattern body";
        else if (type == kTypeProgramme)
            EXPECT_GT(size, 40000) << "a program body";
        else
            EXPECT_EQ(size, 0);
    }
}

TEST_F(Libraries, ChangeFileExchangeBetweenTwoInstances)
{
    auto other = std::make_unique<PluginStandIn>();
    other->libraries.LectureRepertoireInstall(folders, factory);
    uint32_t tick = 100;
    auto ticks = [&] { return tick++; };
    // A change file left from before names instance 1, and GetNumInstance deletes it.
    writeFile(user + "Modif", "!NUM_INSTANCE_MOD#000001#\n");
    // The second arguments are chosen against the tick counter so that the two instances get 41
    // and 7.
    EXPECT_EQ(plugin->libraries.GetNumInstance(ticks, [] { return 41 - 101; }), 41);
    EXPECT_FALSE(exists(user + "Modif")) << "a leftover change file is removed at start";
    EXPECT_EQ(other->libraries.GetNumInstance(ticks, [] { return 262144 + 7 - 103; }), 7);
    EXPECT_EQ(plugin->libraries.GestionPresetSequencer.instanceNumber(), 41);

    // Instance 41 changes the library.
    InfoPreset info{};
    copyTextField(info.NomPreset, "Shared");
    info.NumeroPreset = 1010;
    info.Identificateur = 3;
    // Writing an information file from instance 41 records the change as a !NUM_INSTANCE_MOD line,
    // with the number padded to six digits.
    ASSERT_EQ(plugin->libraries.GestionPresetProgramme.EcritureInformationPreset(&info, -1, 0), 0);
    EXPECT_EQ(readFile(user + "Modif"), "!NUM_INSTANCE_MOD#000041#\n");

    // Each check appends a !NUM_INSTANCE line for the caller; only an instance other than the one
    // that made the change reports 1.
    EXPECT_EQ(other->libraries.GetFichierModif(), 1) << "7 rescans";
    EXPECT_EQ(plugin->libraries.GetFichierModif(), 0) << "41 made the change";
    EXPECT_EQ(readFile(user + "Modif"),
              "!NUM_INSTANCE_MOD#000041#\n!NUM_INSTANCE#000007#\n!NUM_INSTANCE#000041#\n");
    // Once the file already lists instance 7, its next check deletes the file.
    EXPECT_EQ(other->libraries.GetFichierModif(), 0) << "seen already: the file goes";
    EXPECT_FALSE(exists(user + "Modif"));
    EXPECT_EQ(plugin->libraries.GetFichierModif(), 0);

    // A file without the change header, here a deletion marker, is removed; a folder under that
    // name also gives 0.
    writeFile(user + "Modif", "!removed#");
    EXPECT_EQ(plugin->libraries.GetFichierModif(), 0);
    EXPECT_FALSE(exists(user + "Modif"));
    std::filesystem::create_directory(user + "Modif");
    EXPECT_EQ(plugin->libraries.GetFichierModif(), 0);
}

TEST(LibrariesWithoutFolders, NoHomeMeansNoUserFolderButKeepsTheFactory)
{
    auto plugin = std::make_unique<PluginStandIn>();
    plugin->zone.programs[kProgramA].global[findParamKey("DETUNE")->position] = 0.123f;
    // Default UserFolders carry no user folder; the factory path is kept although it does not
    // exist, and the state zone is reset from the 0.123 set above.
    plugin->libraries.LectureRepertoireInstall(platform::UserFolders{}, "/nonexistent/Factory/");
    EXPECT_TRUE(plugin->libraries.RepertoireUser.empty());
    EXPECT_EQ(plugin->libraries.RepertoireFactory, "/nonexistent/Factory/");
    EXPECT_NE(detuneOf(plugin->zone.programs[kProgramA]), 0.123f) << "the state zone was reset";
    plugin->libraries.InitImageDisquePresets(0, 0, 0, 0);
    CGestionPreset& programs = plugin->libraries.GestionPresetProgramme;
    EXPECT_EQ(programs.RetourneNombrePresetTotal(), 0);
    // With no preset scanned, loads and writes fail with 1, and the first free number is 1001, the
    // first user number.
    EXPECT_EQ(plugin->libraries.LecturePreset(0), 1);
    EXPECT_EQ(programs.EcriturePreset(0, 1, 0), 1);
    EXPECT_EQ(programs.RechercheNumeroLibre(), 1001);
    EXPECT_EQ(plugin->libraries.GetFichierModif(), 0);
    plugin->libraries.GetNumInstance();
    plugin->libraries.InitImageDisqueRecherchePreset();
    EXPECT_EQ(programs.RetourneNombrePresetTotal(), 0);
}

TEST(LibrariesWithoutFolders, UnwritableUserFolderKeepsTheFactory)
{
    TempDir root;
    copyFixtureLibrary(root.path());
    auto plugin = std::make_unique<PluginStandIn>();
    platform::UserFolders folders;
    // CannotCreate empties the user folder, while the factory path, given without its slash, gains
    // one and its 8 presets are still scanned.
    folders.status = platform::FolderStatus::CannotCreate;
    folders.user = root.file("User/");
    folders.sequencer = root.file("User/Sequencer/");
    plugin->libraries.LectureRepertoireInstall(folders, root.file("Factory"));
    EXPECT_TRUE(plugin->libraries.RepertoireUser.empty());
    EXPECT_EQ(plugin->libraries.RepertoireFactory, root.file("Factory/"));
    plugin->libraries.InitImageDisquePresets(0, 0, 0, 0);
    EXPECT_EQ(plugin->libraries.GestionPresetProgramme.RetourneNombrePresetTotal(), 8);
    EXPECT_EQ(plugin->libraries.LecturePreset(0), 0);
}

TEST(LibrariesWithoutFolders, UserFoldersAreMadePrivateUnderTheConfigurationFolder)
{
    TempDir root;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may overwrite the string that getenv returned.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", root.path().c_str(), 1);
    std::filesystem::create_directories(root.file("bundle/Factory"));
    platform::setBundleFolderOverride(root.file("bundle"));

    auto plugin = std::make_unique<PluginStandIn>();
    plugin->libraries.LectureRepertoireInstall();

    // The environment and the bundle override are restored before any assertion, so a failing
    // ASSERT cannot leave them changed for later tests.
    if (saved != nullptr)
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    platform::setBundleFolderOverride("");

    EXPECT_EQ(plugin->libraries.RepertoireUser, root.file("Dorn-lab/Velto/User/"));
    EXPECT_EQ(plugin->libraries.RepertoireFactory, root.file("bundle/Factory/"));
    // Every level of the user path, from the first folder under the configuration folder down to
    // Sequencer, must be a folder with permission bits 0700.
    for (const char* level :
         {"Dorn-lab", "Dorn-lab/Velto", "Dorn-lab/Velto/User", "Dorn-lab/Velto/User/Sequencer"})
    {
        struct stat info
        {
        };
        ASSERT_EQ(stat(root.file(level).c_str(), &info), 0) << level;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
    }
}

} // namespace
} // namespace velto::test
