/*
 * Checks how CGestionPreset edits the shared library: saving the loaded program as a new preset,
 * deleting a preset, a group or a sub-group, duplicating, and asking whether a bank name is in
 * use. The fixture scans the library grouped by bank and author. It gives the recording callback's
 * program a known first global value, so written bodies can be compared. presetFiles snapshots
 * both folders without Favorite and Modif, and positionOf turns a preset number into the
 * sub-group, group and preset indices that EffacePreset takes.
 */
#include "presets/preset_manager.h"

#include "library_fixture.h"
#include "test_files.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velto::test
{
namespace
{

class Editing : public LibraryFixture
{
protected:
    Editing()
    {
        library.InitImageDisquePresets();
        library.ChangementTriGroupe(kLevelGroup, 0);    // bank
        library.ChangementTriGroupe(kLevelSubGroup, 1); // author
        callback.program.global[0] = 0.25f;
    }

    std::string path(int number, const char* extension)
    {
        // folderOf picks the user or factory folder that holds the number.
        return CGestionPreset::presetPath(library.folderOf(number), number, extension);
    }

    /// Every file of both folders except the two that every change rewrites.
    std::map<std::string, std::string> presetFiles()
    {
        auto files = snapshot(user);
        files.erase("Favorite");
        files.erase("Modif");
        for (const auto& [name, content] : snapshot(factory))
            files["factory/" + name] = content;
        return files;
    }

    /// The position (sub-group, group, preset) of a number in the current groups.
    void positionOf(int number, int& sousGroupe, int& groupe, int& preset)
    {
        for (const auto& [g, group] : library.groups())
            for (const auto& [s, sub] : group.SousGroupes)
                for (const auto& [p, entry] : sub.Presets)
                    if (entry.NumeroPreset == number)
                    {
                        sousGroupe = s;
                        groupe = g;
                        preset = p;
                        return;
                    }
        // FAIL() returns from this void helper, leaving the outputs at the -1 the callers start
        // with.
        FAIL() << number << " is not listed";
    }
};

TEST_F(Editing, NewPresetCarriesTheProgramAndTheCurrentTexts)
{
    library.LecturePresetMaj(1001);
    library.ChangeNomPreset("Evening Pad");
    // Field 0 is the bank list, and its entry Bank replaces the bank the loaded preset carried.
    library.setListeChamp(0, library.RetourneIndexListeChamp(0, "Bank", -1));
    library.NouveauPreset(0);

    // 1001 to 1003 are taken, so the new preset gets 1004, and its information keeps the author Me
    // of 1001.
    EXPECT_EQ(zone.NumeroPreset, 1004);
    const std::string information = readFile(path(1004, ".inf"));
    for (const char* line : {"!NOM_PRESET#Evening Pad#\n", "!NOM_BANQUE#Bank#\n", "!NOM_AUTEUR#Me#\n",
                             "!USINE#00#\n", "!NUMERO_PRESET#1004#\n"})
        EXPECT_NE(information.find(line), std::string::npos) << line;
    EXPECT_EQ(information.find("!IDENTIFICATEUR#2001#"), std::string::npos) << "a new identifier";
    RecordingCallback writer;
    writer.program = callback.program;
    const std::string expected = root.file("expected.prt");
    {
        FilePtr file(std::fopen(expected.c_str(), "wb"));
        writer.EcritureParametres(file.get());
    }
    const std::string body = readFile(expected);
    // The new body is byte for byte what the callback writes for the same program.
    EXPECT_EQ(readFile(path(1004, ".prt")), body);
    int s = -1, g = -1, p = -1;
    positionOf(1004, s, g, p);
    // The selection moves to the new preset's group and position.
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), g);
    EXPECT_EQ(library.RetournePresetCourant(), p);
}

// Saving as new keeps the sound's bank and project, a factory one included; only a duplicate leaves them.
TEST_F(Editing, ANewPresetSavedFromAFactorySoundKeepsItsBankAndProject)
{
    writeFile(factory + "preset0011.inf",
              "!NOM_PRESET#Organ#\n!NOM_BANQUE#FactoryFM#\n!NOM_PROJET#Factory#\n!NOM_AUTEUR#Dorn#\n"
              "!NOM_GENRE#Keys#\n!NOM_TYPE#Keys#\n!NOM_FEELING#Warm#\n!USINE#01#\n");
    writeFile(factory + "preset0011.prt", "!VERSION_PRESET#2.000000e+00#\n");
    // Rescanned so that preset 11 is listed.
    library.InitImageDisquePresets();
    struct Case
    {
        int source;
        const char* bank;
        const char* project;
    };
    // The init sound's bank is "Factory"; its project is its own.
    const Case cases[] = {{0, "Factory", "Basics"}, {11, "FactoryFM", "Factory"}};
    for (const Case& c : cases)
    {
        library.LecturePresetMaj(c.source);
        library.ChangeNomPreset("My Sound");
        library.NouveauPreset(0);
        InfoPreset saved{};
        // Numbers from 1000 up are user presets, so the save went to the user folder.
        ASSERT_GE(zone.NumeroPreset, 1000) << c.source;
        ASSERT_EQ(library.LectureInformationPreset(zone.NumeroPreset, &saved, user), 0) << c.source;
        EXPECT_STREQ(saved.NomBanque, c.bank) << c.source;
        EXPECT_STREQ(saved.NomProjet, c.project) << c.source;
        EXPECT_STREQ(saved.NomPreset, "My Sound") << c.source;
    }
}

TEST_F(Editing, NewPresetWithATextNoFileCanCarryCreatesNothing)
{
    library.LecturePresetMaj(1001);
    const InfoPreset before = zone;
    // A # or a newline would break the !KEY#value# lines, a leading ! starts a key, and the last
    // name holds bytes outside ASCII; each must leave both folders and the zone as they were.
    for (const char* name : {"Lead#2", "Line\nbreak", "!key", "\xC3\xA9t\xC3\xA9"})
    {
        const auto files = presetFiles();
        library.ChangeNomPreset(name);
        library.NouveauPreset(0);
        EXPECT_EQ(presetFiles(), files) << name;
        EXPECT_EQ(std::memcmp(&zone, &before, sizeof zone), 0) << name;
    }
}

TEST_F(Editing, DeletingAPresetLeavesTheMarkerAndNothingElse)
{
    auto files = presetFiles();
    int s = -1, g = -1, p = -1;
    positionOf(1002, s, g, p);
    // The information file keeps only !removed# and the body goes, and no other preset file
    // changes.
    EXPECT_TRUE(library.EffacePreset(s, g, p));
    EXPECT_EQ(readFile(user + "preset1002.inf"), "!removed#");
    files["preset1002.inf"] = "!removed#";
    files.erase("preset1002.prt");
    EXPECT_EQ(presetFiles(), files);
    EXPECT_EQ(library.presets().count(1002), 0u);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelSubGroup), s)
        << "the deleted preset's sub-group stays current";
    // The zone then holds the first preset of the current sub-group and group.
    EXPECT_EQ(zone.NumeroPreset, library.SelectionPreset(library.RetourneGroupeCourant(kLevelSubGroup),
                                                         library.RetourneGroupeCourant(kLevelGroup), 0));
}

TEST_F(Editing, DeletingWhatIsNoUserPresetChangesNothing)
{
    library.LecturePresetMaj(1001);
    int s = -1, g = -1, p = -1;
    positionOf(1, s, g, p);
    // Negative and out-of-range indices, and the position of factory preset 1 itself, all count as
    // no user preset.
    const int rows[][3] = {{-1, g, p}, {s, -1, p}, {s, g, -1}, {s, g, p}, {s, g, 999}, {99, 99, 0}};
    const auto files = presetFiles();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(velto::test::rowTrace(rows, row));
        EXPECT_FALSE(library.EffacePreset(row[0], row[1], row[2]));
        EXPECT_EQ(presetFiles(), files) << row[0] << " " << row[1] << " " << row[2];
        EXPECT_EQ(zone.NumeroPreset, 1001);
    }
}

TEST_F(Editing, DeletingAGroupRemovesOnlyItsUserPresets)
{
    library.ChangementTriGroupe(kLevelGroup, 3); // type: "Pad" holds factory 0 and 8 and user 1001
    library.ChangementTriGroupe(kLevelSubGroup, 6);
    int s = -1, g = -1, p = -1;
    positionOf(1001, s, g, p);
    const auto factoryBefore = snapshot(factory);
    // Only the user preset 1001 of the group is deleted: factory 0 and 8 stay listed, 1002 of
    // another group keeps its body, and the selection falls back to the first preset of group 0.
    library.EffaceBanque(kLevelGroup, g);
    EXPECT_EQ(readFile(user + "preset1001.inf"), "!removed#");
    EXPECT_FALSE(exists(user + "preset1001.prt"));
    EXPECT_TRUE(exists(user + "preset1002.prt"));
    EXPECT_EQ(snapshot(factory), factoryBefore);
    EXPECT_EQ(library.presets().count(0), 1u);
    EXPECT_EQ(library.presets().count(8), 1u);
    EXPECT_EQ(library.RetourneGroupeCourant(kLevelGroup), 0);
    EXPECT_EQ(zone.NumeroPreset, library.SelectionPreset(0, 0, 0));

    const auto files = presetFiles();
    // An unknown group index deletes nothing.
    library.EffaceBanque(kLevelGroup, 99);
    EXPECT_EQ(presetFiles(), files);
}

TEST_F(Editing, DeletingASubGroupStaysInTheCurrentGroup)
{
    // Groups by author, sub-groups by bank: "User" is a sub-group of "Me" and of "Ann".
    library.ChangementTriGroupe(kLevelGroup, 1);
    library.ChangementTriGroupe(kLevelSubGroup, 0);
    library.LecturePresetMaj(1001);
    int s = -1, g = -1, p = -1;
    positionOf(1001, s, g, p);
    // Sub-group s is only User within Me, so Ann's User preset under another group survives.
    library.EffaceBanque(kLevelSubGroup, s);
    EXPECT_EQ(readFile(user + "preset1001.inf"), "!removed#");
    EXPECT_EQ(readFile(user + "preset1002.inf"), "!removed#") << "Me's other User preset";
    EXPECT_EQ(readFile(user + "preset1003.inf").find("removed"), std::string::npos) << "Ann's User preset";
}

TEST_F(Editing, DuplicatingAFactoryPreset)
{
    const auto sourceBody = readFile(path(1, ".prt"));
    // Factory preset 1 is copied into the lowest free user number, 1004, named Bass 1 copy, in
    // bank User, no longer factory and not a favourite.
    EXPECT_EQ(library.DuplicatePreset(1), 1004);
    InfoPreset copy{};
    ASSERT_EQ(library.LectureInformationPreset(1004, &copy, user), 0);
    EXPECT_STREQ(copy.NomPreset, "Bass 1 copy");
    EXPECT_STREQ(copy.NomBanque, "User");
    EXPECT_STREQ(copy.NomProjet, "Basics") << "only a factory project text is replaced";
    EXPECT_EQ(copy.Usine, 0);
    // The identifier is the last one the callback gave out.
    EXPECT_EQ(copy.Identificateur, callback.nextIdent - 1);
    EXPECT_EQ(readFile(user + "preset1004.prt"), sourceBody);
    EXPECT_EQ(library.presets().at(1004).Favori, 0);
    EXPECT_EQ(library.sortedPresets().size(), library.presets().size());

    // The lowest free number is reused; a number without a preset copies nothing.
    library.EffaceChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1002);
    EXPECT_EQ(library.DuplicatePreset(1001), 1002);
    auto files = presetFiles();
    // The test removes this body itself below, so it is dropped from the expected files.
    files.erase("factory/preset0002.prt");
    EXPECT_EQ(library.DuplicatePreset(555), -1);
    std::remove(path(2, ".prt").c_str());
    EXPECT_EQ(library.DuplicatePreset(2), -1) << "no body to copy";
    EXPECT_EQ(presetFiles(), files);
}

TEST_F(Editing, DuplicateNamesAndTexts)
{
    writeFile(factory + "preset0011.inf",
              "!NOM_PRESET#" + std::string(63, 'n') +
                  "#\n!NOM_BANQUE#FactoryFM#\n!NOM_PROJET#Factory#\n!USINE#01#\n");
    writeFile(factory + "preset0011.prt", "!VERSION_PRESET#2.000000e+00#\n");
    const int copy = library.DuplicatePreset(11);
    InfoPreset record{};
    ASSERT_EQ(library.LectureInformationPreset(copy, &record, user), 0);
    // A 63-letter name is cut to 58 letters so that adding " copy" keeps it at 63 characters; the
    // factory bank and project texts become User and Any.
    EXPECT_EQ(std::string(record.NomPreset), std::string(58, 'n') + " copy");
    EXPECT_STREQ(record.NomBanque, "User");
    EXPECT_STREQ(record.NomProjet, "Any");
}

TEST_F(Editing, BankNamesInUse)
{
    EXPECT_EQ(library.BanqueExiste("Factory"), 1);
    // Lowercase factory is found but FACTORY is not, so the check is no plain case-blind
    // comparison.
    EXPECT_EQ(library.BanqueExiste("factory"), 1);
    EXPECT_EQ(library.BanqueExiste("FACTORY"), 0);
    EXPECT_EQ(library.BanqueExiste("Bank"), 1);
    zone.FiltreUsine = 1; // hides the factory presets
    // Rebuilt with factory presets hidden, the sorted list no longer holds Bank, so BanqueExiste
    // looks only at listed presets, and only factory presets carry Bank.
    library.InitVecteurPresetTries();
    EXPECT_EQ(library.BanqueExiste("Bank"), 0);
}

} // namespace
} // namespace velto::test
