/*
 * Tests the disk scan that fills the preset store from the factory and user folders, taking
 * numbers below 1000 from the factory folder and the rest from the user folder. The scan also
 * repairs what it finds: .init names, damaged and removed entries, and missing or repeated
 * identifiers. Further tests cover the free-number searches, moving user files numbered 0 and 1 up
 * to 1000 and 1001, and storing the current program as a new user preset. Each test starts from
 * the LibraryFixture folders, and storeNumbers gives the store's numbers in order.
 */
#include "presets/preset_manager.h"

#include "library_fixture.h"

#include <algorithm>
#include <filesystem>

namespace velto::test
{
namespace
{

using Scan = LibraryFixture;

// Numbers the fixture library lists after a scan. 5 and 6 are missing because the scan removes 5's
// damaged entry and 6 holds the removed marker.
const std::vector<int> kListed = {0, 1, 2, 3, 4, 7, 8, 9, 1001, 1002, 1003};

TEST_F(Scan, ListsTheFixtureLibrary)
{
    library.InitImageDisquePresets();
    EXPECT_EQ(library.RetourneNombrePresetTotal(), 11);
    EXPECT_EQ(storeNumbers(), kListed);
    for (const auto& [number, info] : library.presets())
    {
        EXPECT_EQ(info.NumeroPreset, number);
        // Usine is 1 only for factory numbers, those below 1000.
        EXPECT_EQ(info.Usine, number < 1000 ? 1 : 0) << number;
    }
    EXPECT_STREQ(library.presets().at(8).NomPreset, "Strings");
    EXPECT_STREQ(library.presets().at(1003).NomPreset, "My Lead");
}

TEST_F(Scan, RepairsTheFilesItFinds)
{
    // Read before the scan, so the last check can show that preset 8 was not rewritten.
    const std::string strings = readFile(factory + "preset0008.inf");
    library.InitImageDisquePresets();

    // ".init" files take the ".inf" name, in either folder.
    EXPECT_TRUE(exists(factory + "preset0004.inf"));
    EXPECT_FALSE(exists(factory + "preset0004.init"));
    EXPECT_TRUE(exists(user + "preset1003.inf"));
    // The damaged entry is gone, its body stays; the removed one keeps its marker.
    EXPECT_FALSE(exists(factory + "preset0005.inf"));
    EXPECT_TRUE(exists(factory + "preset0005.prt"));
    EXPECT_EQ(readFile(factory + "preset0006.inf"), "!removed#");
    // A number line that disagrees with the name is not a reason to rewrite.
    EXPECT_EQ(readFile(factory + "preset0008.inf"), strings);
}

TEST_F(Scan, GivesIdentifiersToPresetsWithoutAndToLaterDuplicates)
{
    library.InitImageDisquePresets();
    const auto& presets = library.presets();
    // Preset 7 had none; 3 repeats 0's identifier and 1002 repeats 2's: the later ones change.
    EXPECT_EQ(presets.at(0).Identificateur, 1000);
    EXPECT_EQ(presets.at(2).Identificateur, 1002);
    for (int number : {7, 3, 1002})
    {
        const InfoPreset& info = presets.at(number);
        EXPECT_GE(info.Identificateur, 7000001) << number;
        InfoPreset onDisk{};
        ASSERT_EQ(library.LectureInformationPreset(number, &onDisk, library.folderOf(number)), 0);
        EXPECT_EQ(onDisk.Identificateur, info.Identificateur) << number;
        EXPECT_EQ(std::string(onDisk.DateModification), todayStamp()) << number;
    }
    EXPECT_EQ(callback.count("CreateIdent"), 3);
}

TEST_F(Scan, PresetZeroKeepsADuplicateIdentifier)
{
    // Gives preset 1 the identifier 1000 and rewrites preset 0 with the same identifier; preset 0
    // keeps it and preset 1 gets a new one.
    writeFile(factory + "preset0001.inf", readFile(factory + "preset0001.inf") + "!IDENTIFICATEUR#1000#\n");
    std::filesystem::remove(factory + "preset0000.inf");
    writeFile(factory + "preset0000.inf", "!NOM_PRESET#Zero#\n!IDENTIFICATEUR#1000#\n");
    library.InitImageDisquePresets();
    EXPECT_EQ(library.presets().at(0).Identificateur, 1000);
    EXPECT_NE(library.presets().at(1).Identificateur, 1000);
}

TEST_F(Scan, ChecksDuplicatesOnlyAtTheFirstScanOfALibrary)
{
    library.InitImageDisquePresets();
    // A duplicate that appears before a second scan of the same library is kept, while a fresh
    // library's first scan replaces it.
    writeFile(user + "preset1001.inf", readFile(user + "preset1001.inf") + "!IDENTIFICATEUR#1000#\n");
    library.InitImageDisquePresets();
    EXPECT_EQ(library.presets().at(1001).Identificateur, 1000);

    CGestionPreset fresh(&callback, kTypeProgramme);
    fresh.SetPtInstall(factory.c_str(), user.c_str());
    fresh.InitImageDisquePresets();
    EXPECT_NE(fresh.presets().at(1001).Identificateur, 1000);
}

TEST_F(Scan, HiddenFactoryPresetsStayInTheStore)
{
    // Hiding factory presets drops them from the sorted list only; the store still holds all 11.
    zone.FiltreUsine = 1;
    library.InitImageDisquePresets();
    EXPECT_EQ(numbersOf(library.sortedPresets()), (std::vector<int>{1002, 1003, 1001}));
    EXPECT_EQ(library.presets().size(), 11u);
}

TEST_F(Scan, ReachesUserPresetsPastAnEmptyFactoryFolder)
{
    std::filesystem::remove_all(factory);
    library.InitImageDisquePresets();
    EXPECT_EQ(storeNumbers(), (std::vector<int>{1001, 1002, 1003}));
}

TEST_F(Scan, EmptyLibraryResetsThePosition)
{
    library.InitImageDisquePresets();
    library.MiseAJourIndexCourant(8);
    std::filesystem::remove_all(factory);
    std::filesystem::remove_all(user);
    // After a scan that finds nothing, the current groups, the current preset and the group count
    // are all -1, and MiseAJourIndexCourant(8) returns 1 with no preset to move to.
    library.InitImageDisquePresets();
    EXPECT_EQ(library.RetourneNombrePresetTotal(), 0);
    EXPECT_TRUE(library.sortedPresets().empty());
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), -1);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelSubGroup), -1);
    EXPECT_EQ(library.RetournePresetCourant(), -1);
    EXPECT_EQ(library.RetourneNombreGroupe(kLevelGroup, 0), -1);
    EXPECT_EQ(library.MiseAJourIndexCourant(8), 1);
    library.MiseAJourIndexCourant(-1);
    EXPECT_EQ(library.RetournePresetCourant(), -1);
}

TEST_F(Scan, FolderNamedLikeAPresetIsSkippedAndKept)
{
    // Folders named like an information file or a program file are left in place and not listed,
    // and the scan goes on past them to 1006.
    std::filesystem::create_directory(user + "preset1004.inf");
    std::filesystem::create_directory(user + "preset1005.prt");
    writeFile(user + "preset1006.inf", "!NOM_PRESET#Later#\n!IDENTIFICATEUR#5#\n");
    library.InitImageDisquePresets();
    EXPECT_TRUE(std::filesystem::is_directory(user + "preset1004.inf"));
    EXPECT_EQ(library.presets().count(1004), 0u);
    EXPECT_STREQ(library.presets().at(1006).NomPreset, "Later");
}

// The scan walks the numbers upward and ends after 1100 missing ones in a row; only entries carrying a
// number's exact file name count, and any entry under that name (a folder, a dangling link) bridges a gap.
TEST_F(Scan, FindsExactlyTheNamesItWouldTryOneByOne)
{
    enum Kind
    {
        kPreset,
        kFolder,
        kDanglingLink,
    };
    constexpr int kNotListed = -1;
    const struct
    {
        const char* name;
        Kind kind;
        int listedAs;
    } kEntries[] = {
        {"Factory/preset0012.inf", kPreset, 12},
        {"Factory/.preset0013.inf", kPreset, kNotListed},
        {"Factory/preset0014.inf.tmp-x1Y2z3", kPreset, kNotListed},
        {"Factory/preset1020.inf", kPreset, kNotListed}, // user numbers live in the user folder
        {"User/preset0015.inf", kPreset, kNotListed},    // and factory numbers in the factory folder
        {"User/preset1010.inf", kPreset, 1010},
        {"User/preset1011.inf~", kPreset, kNotListed},
        {"User/preset01012.inf", kPreset, kNotListed},
        {"User/preset1013.INF", kPreset, kNotListed},
        {"User/preset1014.prt", kPreset, kNotListed},
        {"User/preset101.inf", kPreset, kNotListed},
        {"User/preset1500.inf", kFolder, kNotListed},        // 489 missing after 1010
        {"User/preset2550.init", kPreset, 2550},             // 1049 missing after the folder
        {"User/preset3600.init", kDanglingLink, kNotListed}, // 1049 missing after 2550
        {"User/preset4701.inf", kPreset, 4701},              // 1100 missing after the link: still reached
        {"User/preset5803.inf", kPreset, kNotListed},        // 1101 missing: past the end
    };
    // Starts from the fixture numbers and adds each entry marked as listed, then sorts, since 12
    // is added after the fixture's user numbers.
    std::vector<int> expected = kListed;
    for (const auto& entry : kEntries)
    {
        const std::string path = root.file(entry.name);
        if (entry.kind == kPreset)
            writeFile(path, "!NOM_PRESET#Extra#\n!IDENTIFICATEUR#5#\n");
        else if (entry.kind == kFolder)
            std::filesystem::create_directory(path);
        else
            std::filesystem::create_symlink(root.file("nowhere"), path);
        if (entry.listedAs != kNotListed)
            expected.push_back(entry.listedAs);
    }
    std::sort(expected.begin(), expected.end());

    library.InitImageDisquePresets();
    EXPECT_EQ(storeNumbers(), expected);
    // The scan leaves the folder and the dangling link where they are.
    EXPECT_TRUE(std::filesystem::is_directory(user + "preset1500.inf"));
    EXPECT_TRUE(std::filesystem::is_symlink(user + "preset3600.init"));
}

TEST_F(Scan, ReadsAFolderThatIsNotThereAsEmpty)
{
    // The user folder lies under a path that does not exist, so only factory numbers are listed.
    library.SetPtInstall(factory.c_str(), (root.file("missing/User/")).c_str());
    library.InitImageDisquePresets();
    EXPECT_EQ(storeNumbers(), (std::vector<int>{0, 1, 2, 3, 4, 7, 8, 9}));
}

TEST_F(Scan, HostileFilesLeaveTheRestReadable)
{
    std::string binary;
    // 4096 bytes of non-text content built from a fixed formula.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 131 + 7) & 0xff);
    writeFile(user + "preset1004.inf", binary);
    // A file cut inside its first text still yields the text read up to the cut.
    writeFile(user + "preset1005.inf", "!NOM_PRESET#Cut");
    // A 60000-character name is cut to 63 characters, the field's 64 bytes less the terminator,
    // and the identifier on the next line is still read.
    writeFile(user + "preset1006.inf", "!NOM_PRESET#" + std::string(60000, 'L') + "#\n!IDENTIFICATEUR#77#\n");
    // Beyond what an information file can hold: skipped, and left where it is.
    writeFile(user + "preset1009.inf", "!NOM_PRESET#Big#\n" + std::string(1 << 20, 'B'));
    // A negative identifier and a non-numeric one are both replaced by a positive identifier.
    writeFile(user + "preset1007.inf", "!NOM_PRESET#" + std::string(1000, 'N') + "#\n!IDENTIFICATEUR#-3#\n");
    writeFile(user + "preset1008.inf", "!NOM_PRESET#Neg#\n!USINE#-1#\n!IDENTIFICATEUR#nan#\n");
    library.InitImageDisquePresets();

    EXPECT_FALSE(exists(user + "preset1004.inf")) << "binary content is damaged and removed";
    const auto& presets = library.presets();
    for (int number : kListed)
        EXPECT_EQ(presets.count(number), 1u) << number;
    EXPECT_STREQ(presets.at(1005).NomPreset, "Cut");
    EXPECT_EQ(std::string(presets.at(1006).NomPreset), std::string(63, 'L'));
    EXPECT_EQ(presets.at(1006).Identificateur, 77);
    EXPECT_EQ(std::string(presets.at(1007).NomPreset), std::string(63, 'N'));
    EXPECT_GT(presets.at(1007).Identificateur, 0);
    EXPECT_GT(presets.at(1008).Identificateur, 0);
    EXPECT_EQ(presets.count(1009), 0u);
    EXPECT_TRUE(exists(user + "preset1009.inf"));
    // Every stored name ends within its 64 bytes.
    for (const InfoPreset& info : library.sortedPresets())
        EXPECT_LT(strnlen(info.NomPreset, 64), 64u);
}

TEST_F(Scan, FreeNumbers)
{
    // A library on folders that do not exist finds 1001 as the first free user number and 0 as the
    // first free factory number.
    CGestionPreset empty(&callback, kTypeProgramme);
    const std::string nowhere = root.file("none/");
    empty.SetPtInstall(nowhere.c_str(), nowhere.c_str());
    EXPECT_EQ(empty.RechercheNumeroLibre(), 1001);
    EXPECT_EQ(empty.RechercheNumeroFactoryLibre(), 0);

    // Moving 1003's file to 1004 leaves 1003 free.
    std::filesystem::rename(user + "preset1003.init", user + "preset1004.inf");
    EXPECT_EQ(library.RechercheNumeroLibre(), 1003);
    writeFile(user + "preset1003.inf", "!removed#");
    EXPECT_EQ(library.RechercheNumeroLibre(), 1003) << "a removed entry is free";
    // 0 to 3 present, 4 only in its ".init" form.
    EXPECT_EQ(library.RechercheNumeroFactoryLibre(), 4);
}

TEST_F(Scan, RenumberingMovesBothFilesAndNeverOverwrites)
{
    // User files numbered 0 and 1 should move to 1000 and 1001 along with their program files.
    // 1001 already holds a user preset, so preset 1 stays where it is.
    writeFile(user + "preset0000.inf", "!NOM_PRESET#Old0#\n!IDENTIFICATEUR#9#\n");
    writeFile(user + "preset0000.prt", "!VERSION_PRESET#2.000000e+00#\n");
    writeFile(user + "preset0001.inf", "!NOM_PRESET#Old1#\n!IDENTIFICATEUR#10#\n");
    library.MiseAJourDisquePresets();
    EXPECT_TRUE(exists(user + "preset1000.inf"));
    EXPECT_TRUE(exists(user + "preset1000.prt"));
    EXPECT_FALSE(exists(user + "preset0000.inf"));
    InfoPreset moved{};
    ASSERT_EQ(library.LectureInformationPreset(1000, &moved, user), 0);
    EXPECT_STREQ(moved.NomPreset, "Old0");
    EXPECT_TRUE(exists(user + "preset0001.inf")) << "1001 is taken";
}

TEST_F(Scan, StoresTheCurrentProgramAsANewUserPreset)
{
    library.InitImageDisquePresets();
    // Starts from preset 2's texts under a new name and sets a value in layer 3 of the callback's
    // program, which the stored program file must carry.
    zone = library.presets().at(2);
    copyTextField(zone.NomPreset, "Saved");
    callback.program.layers[3].Valeurs[1] = 0.75f;
    // Stores the zone as a user preset at the first free number, 1004, with an identifier of its
    // own, and updates the zone to match.
    ASSERT_EQ(library.EcriturePreset(0, 1, 0), 0);
    EXPECT_EQ(zone.NumeroPreset, 1004);
    EXPECT_EQ(zone.Usine, 0);
    EXPECT_NE(zone.Identificateur, 1002) << "a new preset has an identifier of its own";
    EXPECT_EQ(library.presets().at(1004).Identificateur, zone.Identificateur);
    EXPECT_STREQ(library.presets().at(1004).NomPreset, "Saved");
    // The program line carries the layer index 3 and the value 0.75.
    EXPECT_NE(readFile(user + "preset1004.prt").find("!COARSE_TUNE_OSCILLATEUR1#3#7.500000e-01#"),
              std::string::npos);

    // With 1 as the first argument, the next store goes to 1005 and keeps the identifier already
    // in the zone.
    zone.Identificateur = 4242;
    ASSERT_EQ(library.EcriturePreset(1, 1, 0), 0);
    EXPECT_EQ(zone.NumeroPreset, 1005);
    EXPECT_EQ(zone.Identificateur, 4242);
}

// A slot restored from a host's chunk may carry texts that no information file can hold; storing them would
// give a preset whose texts read back as the next keys ("NOM_TYPE" as its genre).
TEST_F(Scan, StoresNothingWhoseTextsAPresetFileCannotCarry)
{
    library.InitImageDisquePresets();
    const struct
    {
        // A member pointer to one text field, so each case can put its text into a different field
        // of the zone.
        char (InfoPreset::*field)[kInfoNameSize];
        const char* text;
    } kCases[] = {{&InfoPreset::NomGenre, ""},
                  {&InfoPreset::NomPreset, "Two#!IDENTIFICATEUR#5"},
                  {&InfoPreset::NomFeeling, "line\nbreak"}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        zone = library.presets().at(2);
        copyTextField(zone.*c.field, c.text);
        const std::size_t before = library.presets().size();
        // Each bad text makes the store return 1 and leaves both the store and the user folder
        // without preset 1004.
        EXPECT_EQ(library.EcriturePreset(0, 1, 0), 1);
        EXPECT_EQ(library.presets().size(), before);
        EXPECT_FALSE(exists(user + "preset1004.inf"));
        EXPECT_FALSE(exists(user + "preset1004.prt"));
    }
}

} // namespace
} // namespace velto::test
