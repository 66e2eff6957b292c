/*
 * Checks how CGestionPreset selects, loads, counts, names and matches presets in the fixture
 * library once it is grouped by bank and then by author. Each test works through the fixture's
 * library and its shared record zone, which loads fill with a preset's texts and numbers.
 * Positions are sub-group, group and preset indices into the tree that ChangementTriGroupe builds
 * from the presets found by InitImageDisquePresets. The callback counter shows whether a preset
 * body reached the parameter reader.
 */
#include "presets/preset_manager.h"

#include "library_fixture.h"
#include "support/case_names.h"

#include <filesystem>

namespace velto::test
{
namespace
{

// Every test starts from the order written in the constructor: four groups, with authors as
// sub-groups and presets in name order inside each one.
class Selection : public LibraryFixture
{
protected:
    Selection()
    {
        // The scan comes first, so the two grouping calls sort the presets it has just found.
        library.InitImageDisquePresets();
        library.ChangementTriGroupe(kLevelGroup, 0);    // bank
        library.ChangementTriGroupe(kLevelSubGroup, 1); // author
        // Order: Bank/Ann: 9 | Factory/Ann: 2, Bob: 7 4, Dorn-lab: 1 0 8 | User/Ann: 1003, Me: 1002 1001 |
        // factory/Ann: 3
    }
};

TEST_F(Selection, PositionsSelectOnlyWhatExists)
{
    struct Case
    {
        int sub;
        int group;
        int preset;
        int number;
    };
    // Each row is sub-group, group, preset index and the expected number, with -1 when any index
    // is negative or past its end. For example, {2, 1, 2} is group 1 (Factory), sub-group 2
    // (Dorn-lab), third preset, which the order comment lists as 8. {0, 4, 0} fails because there
    // are only four groups, and {2, 1, 3} fails because Dorn-lab holds three presets.
    const Case cases[] = {{0, 0, 0, 9},   {2, 1, 2, 8},   {1, 1, 1, 4},  {1, 2, 1, 1001}, {-1, 0, 0, -1},
                          {0, -1, 0, -1}, {0, 0, -1, -1}, {0, 4, 0, -1}, {3, 1, 0, -1},   {2, 1, 3, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(library.SelectionPreset(c.sub, c.group, c.preset), c.number)
            << c.sub << c.group << c.preset;
    }
}

TEST_F(Selection, LoadingReadsInformationThenBody)
{
    // With the factory filter off, the factory presets stay in the list, so position (2, 1, 2)
    // still names preset 8.
    zone.FiltreUsine = 0;
    ASSERT_EQ(library.ChangeGroupePreset(2, 1, 2), 0);
    EXPECT_STREQ(zone.NomPreset, "Strings");
    EXPECT_STREQ(library.loadedText(0), "Strings");
    // A count of one shows that the body was read as well as the information.
    EXPECT_EQ(callback.count("LectureParametre"), 1);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), 1);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelSubGroup), 2);
    EXPECT_EQ(library.RetournePresetCourant(), 2);

    // Out of range: nothing is selected or loaded, the position stays.
    EXPECT_EQ(library.ChangeGroupePreset(0, 9, 0), 1);
    // ChangePreset takes an index inside the current sub-group, and Dorn-lab has only indices 0 to
    // 2.
    EXPECT_EQ(library.ChangePreset(40), 1);
    EXPECT_EQ(library.RetournePresetCourant(), 2);
    // Neither failed call read a body, so the count is still one.
    EXPECT_EQ(callback.count("LectureParametre"), 1);

    // Index 0 of Dorn-lab is preset 1, whose name replaces Strings in the record.
    ASSERT_EQ(library.ChangePreset(0), 0);
    EXPECT_STREQ(zone.NomPreset, "Bass 1");
    EXPECT_EQ(library.RetournePresetCourant(), 0);
}

TEST_F(Selection, NumbersChooseTheFolder)
{
    // The number picks the folder: 999 is the last one read from the factory folder and 1000 the
    // first one read from the user folder. Each file is named with four digits, and an empty body
    // still loads.
    writeFile(factory + "preset0999.inf", "!NOM_PRESET#Last factory#\n");
    writeFile(factory + "preset0999.prt", "");
    writeFile(user + "preset1000.inf", "!NOM_PRESET#First user#\n");
    writeFile(user + "preset1000.prt", "");
    EXPECT_EQ(library.LecturePreset(999, 0), 0);
    EXPECT_STREQ(zone.NomPreset, "Last factory");
    EXPECT_EQ(library.LecturePreset(1000, 0), 0);
    EXPECT_STREQ(zone.NomPreset, "First user");
}

TEST_F(Selection, FailedLoadsLeaveTheRecordAsTheyShould)
{
    copyTextField(zone.NomPreset, "Before");
    // 50 has no files, 6 is a removed preset, and -1 is not a number, so each call returns 1 and
    // the record keeps Before.
    EXPECT_EQ(library.LecturePreset(50, 0), 1);
    EXPECT_EQ(library.LecturePreset(6, 0), 1) << "removed";
    EXPECT_EQ(library.LecturePreset(-1, 0), 1);
    EXPECT_STREQ(zone.NomPreset, "Before");

    // Without its body, preset 2 can only partly load: its information reaches the record, but the
    // loaded texts and the parameter reader are left alone.
    std::filesystem::remove(factory + "preset0002.prt");
    EXPECT_EQ(library.LecturePreset(2, 1), 1);
    EXPECT_STREQ(zone.NomPreset, "Lead") << "the information is taken before the body is missed";
    EXPECT_STRNE(library.loadedText(0), "Lead") << "kept texts";
    EXPECT_EQ(callback.count("LectureParametre"), 0);
}

TEST_F(Selection, CountsAndTexts)
{
    // The arguments are level, sub-group and group. Factory (group 1) holds 6 presets, its
    // sub-group 1 (Bob) holds 2, and a sub-group that does not exist counts 0, not -1.
    EXPECT_EQ(library.RetourneNombrePreset(kLevelGroup, 0, 1), 6);
    EXPECT_EQ(library.RetourneNombrePreset(kLevelSubGroup, 1, 1), 2);
    EXPECT_EQ(library.RetourneNombrePreset(kLevelSubGroup, 5, 1), 0);
    char sub[64];
    char group[64];
    char name[64];
    // Sub-group 1 of group 2 is User/Me, whose first preset is 1002; index 7 is past its end and
    // reads back as a dash.
    library.RetourneNomPreset(sub, group, name, 1, 2, 0);
    EXPECT_STREQ(group, "User");
    EXPECT_STREQ(sub, "Me");
    EXPECT_STREQ(name, "My Bass");
    library.RetourneNomPreset(sub, group, name, 1, 2, 7);
    EXPECT_STREQ(name, "-");

    char text[64];
    // The file text joins the number, written with four digits, and the identifier of preset 9,
    // which is 1009.
    library.RetourneNomFichier(text, 0, 0, 0);
    EXPECT_STREQ(text, "p0009:1009");
    library.RetourneNomFeeling(text, 0, 0, 0);
    EXPECT_STREQ(text, "Bright");
    library.RetourneNomType(text, -1, 0, 0);
    EXPECT_STREQ(text, "-");
    EXPECT_EQ(library.RetourneIdentificateur(0, 0, 0), 1009);
    // Index 5 is past the single preset of Bank/Ann, so no identifier exists.
    EXPECT_EQ(library.RetourneIdentificateur(0, 0, 5), -1);

    // Making 8 current puts the position at Factory / Dorn-lab, which are the two texts read back
    // below.
    library.MiseAJourIndexCourant(8);
    library.RetourneNomGroupeCourant(text, kLevelSubGroup);
    EXPECT_STREQ(text, "Factory") << "level 7 answers the group-key text";
    library.RetourneNomGroupeCourant(text, kLevelGroup);
    EXPECT_STREQ(text, "Dorn-lab");
    library.RetourneNomCourant(text, 4);
    EXPECT_STREQ(text, "Calm");
    char hostName[24];
    // The record's name is overwritten first, so the name that follows must come from the library
    // entry of 1001 and not from the record.
    copyTextField(zone.NomPreset, "x");
    library.MiseAJourIndexCourant(1001);
    library.RetourneNomPresetCourant(hostName, sizeof hostName);
    EXPECT_STREQ(hostName, "My Pad");
    // The current sub-group is now User/Me, which holds 1002 and 1001.
    EXPECT_EQ(library.RetourneNombrePresetCourant(), 2);

    // Menu choice 6 removes the group key, which leaves one group named All that holds all 11
    // presets.
    library.ChangementTriGroupe(kLevelGroup, 6);
    EXPECT_EQ(library.RetourneNombrePreset(kLevelGroup, 0, 0), 11);
    library.RetourneNomPreset(sub, group, name, 0, 0, 0);
    EXPECT_STREQ(group, "All");
}

TEST_F(Selection, LongNamesAreCutToTheCallersBuffer)
{
    // The 60-character name is longer than any host buffer used here.
    writeFile(user + "preset1004.inf",
              "!NOM_PRESET#" + std::string(60, 'w') + "#\n!NOM_BANQUE#User#\n!IDENTIFICATEUR#4#\n");
    writeFile(user + "preset1004.prt", "");
    library.InitImageDisquePresets();
    library.MiseAJourIndexCourant(1004);
    char hostName[24 + 8];
    // The # bytes past the stated size show whether anything is written beyond it.
    std::memset(hostName, '#', sizeof hostName);
    // With a size of 24, 23 characters fit, followed by the terminator.
    library.RetourneNomPresetCourant(hostName, 24);
    EXPECT_EQ(std::string(hostName), std::string(23, 'w'));
    EXPECT_EQ(hostName[24], '#') << "nothing written past the buffer";
}

TEST_F(Selection, EmptyLibraryAnswersNone)
{
    // With both folders gone, the rescan finds nothing, so selection, counts, names and the random
    // and smart loads all report that nothing exists.
    std::filesystem::remove_all(factory);
    std::filesystem::remove_all(user);
    library.InitImageDisquePresets();
    EXPECT_EQ(library.SelectionPreset(0, 0, 0), -1);
    EXPECT_EQ(library.RetourneNombrePreset(kLevelGroup, 0, 0), -1);
    char a[64];
    char b[64];
    char c[64];
    library.RetourneNomPreset(a, b, c, 0, 0, 0);
    EXPECT_STREQ(a, "-");
    EXPECT_STREQ(b, "-");
    EXPECT_STREQ(c, "-");
    library.RetourneNomCourant(a, 0);
    EXPECT_STREQ(a, "-");
    EXPECT_EQ(library.LoadPatchRandom(), -1);
    EXPECT_EQ(library.LoadPatchSmart(), -1);
}

// RechercheNumeroEnCours looks up the record's program in the library, first by identifier and
// then by name. creer 1 also lets the default name match preset 0. NumeroPreset is set to -7
// beforehand, so an unchanged -7 shows that the call wrote no number.
TEST_F(Selection, MatchingTheProgramInTheSlot)
{
    struct Case
    {
        const char* name;
        const char* bank;
        int identifier;
        int creer;
        int matched;
        int number;
    };
    // NaP and a name holding # are neither matched nor stored, even with creer 1, while an unknown
    // name with creer 0 is just left unmatched.
    const Case cases[] = {
        {"Whatever", "Factory", 1008, 0, 1, 8}, // by identifier; texts copied
        {"Lead", "Factory", 0, 0, 1, 2},        // by name
        {"default", "Factory", 0, 1, 1, 0},     // the default program
        {"NaP", "Factory", 1008, 1, 0, -7},     // never matched
        {"Lead#2", "Factory", 1008, 1, 0, -7},  // a name outside the name set
        {"Unknown", "Factory", 0, 0, 0, -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        copyTextField(zone.NomPreset, c.name);
        copyTextField(zone.NomBanque, c.bank);
        zone.Identificateur = c.identifier;
        zone.NumeroPreset = -7;
        EXPECT_EQ(library.RechercheNumeroEnCours(c.creer), c.matched);
        EXPECT_EQ(zone.NumeroPreset, c.number);
    }
    // A match by identifier also copies the library's texts into the record, which is why the name
    // becomes Strings.
    copyTextField(zone.NomPreset, "Whatever");
    zone.Identificateur = 1008;
    library.RechercheNumeroEnCours(0);
    EXPECT_STREQ(zone.NomPreset, "Strings");
    EXPECT_STREQ(library.loadedText(0), "Strings");
    copyTextField(zone.NomPreset, "default");
    zone.Identificateur = 0;
    library.RechercheNumeroEnCours(1);
    EXPECT_EQ(zone.Identificateur, 319735350);
}

TEST_F(Selection, SameNameTakesTheHighestNumberAndUnmatchedProgramsAreStored)
{
    // The new user preset has the same name as factory preset 2, so a match by name has two
    // candidates.
    writeFile(user + "preset1004.inf", "!NOM_PRESET#Lead#\n!IDENTIFICATEUR#44#\n");
    library.InitImageDisquePresets();
    copyTextField(zone.NomPreset, "Lead");
    copyTextField(zone.NomBanque, "Factory");
    zone.Identificateur = 0;
    EXPECT_EQ(library.RechercheNumeroEnCours(0), 1);
    // The higher number wins, and its identifier is copied into the record.
    EXPECT_EQ(zone.NumeroPreset, 1004);
    EXPECT_EQ(zone.Identificateur, 44);

    copyTextField(zone.NomPreset, "Brand new");
    // The other text fields are filled as well, so the stored entry carries them.
    for (char* text : {zone.NomAuteur, zone.NomProjet, zone.NomGenre, zone.NomType, zone.NomFeeling})
        copyTextField(text, kInfoNameSize, "Mine");
    zone.Identificateur = 0;
    // With creer 1, an unmatched name with valid characters is stored under the next free user
    // number, 1005, and the call returns 0.
    EXPECT_EQ(library.RechercheNumeroEnCours(1), 0);
    EXPECT_EQ(zone.NumeroPreset, 1005);
    EXPECT_STREQ(library.presets().at(1005).NomPreset, "Brand new");

    // A preset renamed in place is matched by its new name, and no longer by its old one.
    library.RenameChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Lead", "Renamed Lead",
                        1004);
    // After the rename, Lead can only reach factory preset 2, while the new name reaches 1004.
    for (const auto& [name, number] : {std::pair{"Lead", 2}, std::pair{"Renamed Lead", 1004}})
    {
        SCOPED_TRACE(name);
        copyTextField(zone.NomPreset, name);
        zone.Identificateur = 0;
        EXPECT_EQ(library.RechercheNumeroEnCours(0), 1);
        EXPECT_EQ(zone.NumeroPreset, number);
    }
}

TEST_F(Selection, FactoryToggleAndFilters)
{
    // Each flag code keeps its own state. Flag 11 starts at 1, and codes 12 and 13 start at 0: one
    // toggle gives 1, two give 0 again.
    EXPECT_EQ(library.RetourneUseFactory(11), 1);
    zone.Usine = 1;
    // The record is marked as a factory preset before the toggle, so the test can see it being
    // replaced.
    library.ChangementUsine(11);
    EXPECT_EQ(library.RetourneUseFactory(11), 0);
    EXPECT_EQ(zone.FiltreUsine, 1);
    // Only the user presets stay listed, in bank and author order: User/Ann 1003, then User/Me
    // 1002 and 1001.
    EXPECT_EQ(numbersOf(library.sortedPresets()), (std::vector<int>{1003, 1002, 1001}));
    EXPECT_STREQ(zone.NomPreset, "My Lead") << "a factory preset in use gives way to the first listed";
    library.ChangementUsine(11);
    EXPECT_EQ(library.RetourneUseFactory(11), 1);
    EXPECT_EQ(library.sortedPresets().size(), 11u);

    library.ChangementUsine(12);
    EXPECT_EQ(library.RetourneUseFactory(12), 1);
    library.ChangementUsine(13);
    library.ChangementUsine(13);
    EXPECT_EQ(library.RetourneUseFactory(13), 0);
}

TEST_F(Selection, IdentifierLookups)
{
    // The second lookup, through RechercheNumeroFichierWithIdentificateur, shows that identifier
    // 2001 belongs to user preset 1001. The IfNotUsine variant skips factory presets, so 1009,
    // held by factory preset 9, gives -1 there.
    EXPECT_EQ(library.ExistePresetIdentificateur(1009, 0), 9);
    EXPECT_EQ(library.ExistePresetIdentificateur(424242, 0), -1);
    EXPECT_EQ(library.RechercheNumeroFichierWithIdentificateur(2001), 1001);
    EXPECT_EQ(library.ExistePresetIdentificateurIfNotUsine(1009), -1);
    EXPECT_EQ(library.ExistePresetIdentificateurIfNotUsine(2001), 1001);

    // Identifiers that presets added after the first scan share: the lowest number has them.
    for (const int number : {1006, 1005, 1004})
        writeFile(user + "preset" + std::to_string(number) + ".inf",
                  "!NOM_PRESET#Shared " + std::to_string(number) + "#\n!NOM_BANQUE#Bank#\n!IDENTIFICATEUR#" +
                      (number == 1004 ? "1009" : "777") + "#\n");
    library.InitImageDisquePresets();
    EXPECT_EQ(library.ExistePresetIdentificateur(1009, 0), 9);
    // With second argument 1, the found preset is also loaded into the record, as the two text
    // checks show.
    EXPECT_EQ(library.ExistePresetIdentificateur(777, 1), 1005);
    EXPECT_STREQ(zone.NomPreset, "Shared 1005");
    EXPECT_STREQ(zone.NomBanque, "Bank");
}

TEST_F(Selection, ConvertingAUserPresetToAFactoryPreset)
{
    // The user preset has to be current, because the conversion works on the record.
    ASSERT_EQ(library.LecturePreset(1001, 0), 0);
    library.PresetCurrentToFactory(1, -1);
    EXPECT_EQ(zone.NumeroPreset, 5) << "the first free factory number (the damaged 5 was removed)";
    // The user information file is kept with only this marker, so the old number no longer reads
    // as a preset.
    EXPECT_EQ(readFile(user + "preset1001.inf"), "!removed#");
    EXPECT_TRUE(exists(factory + "preset0005.prt"));
    // The moved entry takes the Factory bank and the factory flag, and 1001 no longer appears in
    // the map.
    const InfoPreset& moved = library.presets().at(5);
    EXPECT_STREQ(moved.NomPreset, "My Pad");
    EXPECT_STREQ(moved.NomBanque, "Factory");
    EXPECT_EQ(moved.Usine, 1);
    EXPECT_EQ(library.presets().count(1001), 0u);
}

TEST_F(Selection, RandomPicksStayInsideTheLibrary)
{
    // Twenty draws of each kind must each return a number that is a key in the presets map.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(library.presets().count(library.LoadPatchRandom()), 1u);
        EXPECT_EQ(library.presets().count(library.LoadPatchSmart()), 1u);
    }
}

} // namespace
} // namespace velto::test
