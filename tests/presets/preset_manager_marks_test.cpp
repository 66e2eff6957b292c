#include "presets/preset_manager.h"

#include "library_fixture.h"

namespace velto::test
{
namespace
{

using Marks = LibraryFixture;

TEST_F(Marks, FavouritesFileRoundTrip)
{
    // Preset 1 keeps identifier 1001 and 1001 keeps 2001 through the scan; 2's line names a stale
    // identifier and 77 is no preset.
    writeFile(user + "Favorite", "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n!NUM#1#1001#1#\n"
                                 "!NUM#1001#2001#-1#\n!NUM#2#999#1#\n!NUM#77#5#1#\n");
    library.InitImageDisquePresets();
    EXPECT_EQ(library.presets().at(1).Favori, 1);
    EXPECT_EQ(library.presets().at(1001).Favori, -1);
    EXPECT_EQ(library.presets().at(2).Favori, 0);
    EXPECT_EQ(library.presets().count(77), 0u);

    library.EcriturePresetFavori();
    EXPECT_EQ(readFile(user + "Favorite"), "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n"
                                           "!NUM#1#1001#1#\n!NUM#1001#2001#-1#\n");
}

TEST_F(Marks, DestructionWritesTheFavouritesOfAScannedLibraryOnly)
{
    const std::string marks = "!NUM#1#1001#1#\n";
    writeFile(user + "Favorite", marks);
    {
        CGestionPreset unscanned(&callback, kTypeProgramme);
        unscanned.SetPtInstall(factory.c_str(), user.c_str());
    }
    EXPECT_EQ(readFile(user + "Favorite"), marks) << "a library that never scanned keeps the file as it is";
    {
        CGestionPreset patterns(&callback, kTypeSequencer);
        patterns.SetPtInstall(factory.c_str(), user.c_str());
        patterns.InitImageDisquePresets();
    }
    EXPECT_EQ(readFile(user + "Favorite"),
              "!TYPE_PRESET#PATTERN#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n!NUM#1#1001#1#\n");
}

TEST_F(Marks, ALibraryWithoutMarksMakesNoFavouritesFileButEmptiesAnOldOne)
{
    std::remove((user + "Favorite").c_str());
    {
        CGestionPreset opened(&callback, kTypeProgramme);
        opened.SetPtInstall(factory.c_str(), user.c_str());
        opened.InitImageDisquePresets();
    }
    EXPECT_FALSE(pathExists(user + "Favorite")) << "opened and closed without a mark";

    writeFile(user + "Favorite", "!NUM#1#1001#1#\n");
    library.InitImageDisquePresets();
    ASSERT_EQ(library.presets().at(1).Favori, 1);
    library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1);
    EXPECT_EQ(readFile(user + "Favorite"), "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n")
        << "the last mark removed";
}

TEST_F(Marks, EveryInformationWriteLeavesAChangeFile)
{
    library.SetNumInstance(42);
    InfoPreset info = {};
    copyTextField(info.NomPreset, "Any");
    info.NumeroPreset = 1009;
    info.Identificateur = 5;
    ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 0), 0);
    EXPECT_EQ(readFile(user + "Modif"), "!NUM_INSTANCE_MOD#000042#\n");
}

} // namespace
} // namespace velto::test
