/*
 * Checks how CGestionPreset keeps the texts of each preset field: the current text per field code,
 * the sorted list of distinct texts, lookups by preset number, enable flags filtered by the other
 * fields, and renaming, editing and deleting by field value. The fixture scans the library and
 * groups it by bank, then author, before each test. Filter arguments are arrays built by only.
 * Writes are checked in the user folder's information files, while a snapshot shows the factory
 * folder untouched.
 */
#include "presets/preset_manager.h"

#include "library_fixture.h"
#include "test_files.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

class Fields : public LibraryFixture
{
protected:
    Fields()
    {
        // Every test starts from the fixture library as scanned from both folders.
        library.InitImageDisquePresets();
        library.ChangementTriGroupe(kLevelGroup, 0);    // bank
        library.ChangementTriGroupe(kLevelSubGroup, 1); // author
    }

    // Reads a field's list one position at a time up to its count, so the vector keeps the
    // library's order. A field without a list, such as code 3, gives an empty vector.
    std::vector<std::string> listOf(int champ)
    {
        std::vector<std::string> texts;
        char text[kInfoNameSize];
        for (int i = 0; i < library.RetourneNbrListeChamp(champ); ++i)
        {
            library.RetourneNomListeChamp(champ, text, i);
            texts.emplace_back(text);
        }
        return texts;
    }

    /// One selection array of a field that lets only the given texts through.
    std::vector<int> only(int champ, std::initializer_list<const char*> texts)
    {
        // Slot 0 comes before the first position and takes any text the lookup does not find,
        // since the lookup gives -1 for it; position p is slot p + 1. With banks Bank, Factory,
        // User, factory, only(0, {"User"}) gives {0, 0, 0, 1, 0}.
        std::vector<int> selection(static_cast<std::size_t>(library.RetourneNbrListeChamp(champ)) + 1, 0);
        for (const char* text : texts)
            selection[static_cast<std::size_t>(library.RetourneIndexListeChamp(champ, text, -1)) + 1] = 1;
        return selection;
    }

    // Builds the name from the unpadded number, so it fits four-digit user presets such as
    // preset1001.inf.
    std::string info(int number) { return readFile(user + "preset" + std::to_string(number) + ".inf"); }

    // A one-slot filter passed for each field whose texts should all pass, as the all-enabled
    // author flags show.
    int all[1] = {1};
};

TEST_F(Fields, CurrentTextsByFieldCode)
{
    // Pairs each setter with the field code whose current text it sets, so one loop can check
    // every setter through RetourneNomChampCourant.
    struct Case
    {
        void (CGestionPreset::*set)(const char*);
        int champ;
    };
    const Case cases[] = {{&CGestionPreset::ChangeNomPreset, 9},  {&CGestionPreset::ChangeNomBanque, 0},
                          {&CGestionPreset::ChangeNomAuteur, 1},  {&CGestionPreset::ChangeNomProjet, 2},
                          {&CGestionPreset::ChangeNomFeeling, 4}, {&CGestionPreset::ChangeNomGenre, 5},
                          {&CGestionPreset::ChangeNomType, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const std::string text = "text of " + std::to_string(c.champ);
        (library.*c.set)(text.c_str());
        ASSERT_NE(library.RetourneNomChampCourant(c.champ), nullptr);
        EXPECT_EQ(library.RetourneNomChampCourant(c.champ), text);
    }
    // Codes that no setter above covers, and -1, have no current text and give null rather than an
    // empty string.
    for (int champ : {3, 7, 8, 10, -1})
        EXPECT_EQ(library.RetourneNomChampCourant(champ), nullptr) << champ;
    // A 200-character author is cut to kInfoNameSize - 1 characters, which leaves room for the
    // terminator.
    library.ChangeNomAuteur(std::string(200, 'a').c_str());
    EXPECT_EQ(std::strlen(library.RetourneNomChampCourant(1)), kInfoNameSize - 1) << "cut to its field";
}

TEST_F(Fields, ListsArePositionsOfSortedDistinctTexts)
{
    // Lists sort by byte value, so capitalised texts come first and Factory and factory stay two
    // entries.
    EXPECT_EQ(listOf(0), (std::vector<std::string>{"Bank", "Factory", "User", "factory"}));
    EXPECT_EQ(listOf(1), (std::vector<std::string>{"Ann", "Bob", "Dorn-lab", "Me"}));
    // A text that is found gives its list position; a text that is not found gives the default
    // passed, here -1. Field 3 has no list, so it gives 0 and a count of 0.
    EXPECT_EQ(library.RetourneIndexListeChamp(1, "Bob", -1), 1);
    EXPECT_EQ(library.RetourneIndexListeChamp(1, "Nobody", -1), -1);
    EXPECT_EQ(library.RetourneIndexListeChamp(3, "Bob", -1), 0);
    EXPECT_EQ(library.RetourneNbrListeChamp(3), 0);

    library.setListeChamp(0, 2);
    EXPECT_STREQ(library.RetourneNomChampCourant(0), "User");
    // Positions before the first entry or past the last one leave the current text as position 2
    // set it.
    for (int position : {-1, 4, 1000000})
    {
        library.setListeChamp(0, position);
        EXPECT_STREQ(library.RetourneNomChampCourant(0), "User") << position;
    }
    // The buffer is filled first, so the check shows that the call writes an empty string both for
    // a field without a list and for position 4, one past the last bank.
    char text[kInfoNameSize] = "untouched";
    library.RetourneNomListeChamp(9, text, 0);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "untouched");
    library.RetourneNomListeChamp(0, text, 4);
    EXPECT_STREQ(text, "");
}

TEST_F(Fields, LookupsByNumber)
{
    // An unknown number gives an empty string, while field 3, which has no text, gives null; the
    // identifier lookup gives 0 for an unknown number.
    EXPECT_STREQ(library.RetourneNomChampPreset(1, 1001), "Me");
    EXPECT_STREQ(library.RetourneNomChampPreset(9, 1002), "My Bass");
    EXPECT_STREQ(library.RetourneNomChampPreset(0, 555), "");
    EXPECT_EQ(library.RetourneNomChampPreset(3, 1001), nullptr);
    EXPECT_EQ(library.RetourneIdentificateurParNum(1001), 2001);
    EXPECT_EQ(library.RetourneIdentificateurParNum(555), 0);
    // A preset's current index in a field is the position of its text in that field's list.
    EXPECT_EQ(library.RetourneIndexChampCourant(1, 1001), library.RetourneIndexListeChamp(1, "Me", -1));
    EXPECT_EQ(library.RetourneIndexChampCourant(10, -5), -1);
}

TEST_F(Fields, EnableFlagsFollowTheOtherFieldsFilters)
{
    // Asks which authors pass when every other field's filter lets everything through; the result
    // has one flag per author position.
    const int32_t* authors = library.getListChampEnable(1, all, all, all, all, all, all);
    ASSERT_NE(authors, nullptr);
    EXPECT_EQ(std::vector<int32_t>(authors, authors + 4), (std::vector<int32_t>{1, 1, 1, 1}));

    const std::vector<int> userBank = only(0, {"User"});
    authors = library.getListChampEnable(1, userBank.data(), all, all, all, all, all);
    // With banks limited to User, only the authors of User presets keep their flag: positions 0
    // and 3.
    EXPECT_EQ(std::vector<int32_t>(authors, authors + 4), (std::vector<int32_t>{1, 0, 0, 1})) << "Ann and Me";
    const int32_t* banks = library.getListChampEnable(0, userBank.data(), all, all, all, all, all);
    EXPECT_EQ(std::vector<int32_t>(banks, banks + 4), (std::vector<int32_t>{1, 1, 1, 1}))
        << "a field's own array is not consulted";
    EXPECT_EQ(library.getListChampEnable(9, all, all, all, all, all, all), nullptr);
}

TEST_F(Fields, RenamingABankChangesOnlyUserPresetsAndRescans)
{
    const auto factoryBefore = snapshot(factory);
    const std::string untouched = info(1002);
    // With number -1, the rename reaches every user preset whose bank is User and that passes all
    // filters; factory files stay as they were.
    library.RenameChamp(0, all, all, all, all, all, all, "User", "Mine", -1);
    EXPECT_EQ(snapshot(factory), factoryBefore);
    for (int number : {1001, 1002, 1003})
    {
        EXPECT_NE(info(number).find("!NOM_BANQUE#Mine#\n"), std::string::npos) << number;
        EXPECT_EQ(library.presets().at(number).NomBanque, std::string("Mine"));
    }
    // The list is rebuilt after the rename, and Mine sorts into the place User held.
    EXPECT_EQ(listOf(0), (std::vector<std::string>{"Bank", "Factory", "Mine", "factory"}));
    const std::string renamed = info(1002);

    // Unchanged texts, texts no file can carry and a filter that lets nothing through write nothing.
    library.RenameChamp(0, all, all, all, all, all, all, "Mine", "Mine", -1);
    library.RenameChamp(0, all, all, all, all, all, all, "Mine", "Bad#Bank", -1);
    library.RenameChamp(0, all, all, all, all, all, all, "Mine", "", -1);
    const std::vector<int> bob = only(1, {"Bob"});
    // No Mine preset has author Bob, so this filter leaves nothing to rename.
    library.RenameChamp(0, all, bob.data(), all, all, all, all, "Mine", "Other", -1);
    EXPECT_EQ(info(1002), renamed);
    // The first rename did change 1002, so its file staying unchanged shows that the later calls
    // wrote nothing.
    EXPECT_NE(untouched, renamed);
}

TEST_F(Fields, RenamingOnePresetWritesOnlyItsFile)
{
    const auto before = snapshot(user);
    // Field 9 with a preset number, null filters and a null old name renames that one preset.
    library.RenameChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Warm Pad", 1001);
    const auto after = snapshot(user);
    for (const auto& [name, content] : before)
    {
        // Modif is left out because every information write rewrites it.
        if (name != "preset1001.inf" && name != "Modif")
        {
            EXPECT_EQ(after.at(name), content) << name;
        }
    }
    EXPECT_NE(after.at("preset1001.inf").find("!NOM_PRESET#Warm Pad#\n"), std::string::npos);
    EXPECT_STREQ(library.RetourneNomChampPreset(9, 1001), "Warm Pad");

    // A factory preset, a wrong old name and a refused name change nothing.
    const auto factoryBefore = snapshot(factory);
    // The calls try factory preset 1, an old name that does not match 1001's, and a name carrying
    // a line break and the file's marker characters.
    library.RenameChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "New", 1);
    library.RenameChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Other", "New", 1001);
    library.RenameChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "New\n!x#", 1001);
    EXPECT_EQ(snapshot(factory), factoryBefore);
    EXPECT_STREQ(library.RetourneNomChampPreset(9, 1001), "Warm Pad");
}

TEST_F(Fields, EditingOnePresetsTexts)
{
    // The first text is the bank, the third the type and the seventh the preset name; empty texts
    // keep the field's old text, as author Me shows.
    library.ChangeNomChamp("Live Set", "", "Drone", "", "", "", "Deep", 0, 1002);
    const std::string written = info(1002);
    for (const char* line : {"!NOM_BANQUE#Live Set#\n", "!NOM_AUTEUR#Me#\n", "!NOM_TYPE#Drone#\n",
                             "!NOM_PRESET#Deep#\n", "!NOM_GENRE#", "!NUMERO_PRESET#1002#\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    EXPECT_STREQ(library.RetourneNomChampCourant(0), "Live Set");
    EXPECT_STREQ(library.RetourneNomChampPreset(0, 1002), "Live Set");

    // A null bank only sets the mark; a factory number or a refused text writes nothing.
    library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3, 1002);
    EXPECT_EQ(library.presets().at(1002).Favori, 3);
    const std::string mark = "!NUM#1002#" + std::to_string(library.presets().at(1002).Identificateur) + "#3#";
    EXPECT_NE(readFile(user + "Favorite").find(mark), std::string::npos);
    const auto factoryBefore = snapshot(factory);
    // Factory number 1 and a bank holding a marker character are both refused: the factory folder
    // is unchanged, no user copy of preset 1 appears, and 1002 keeps its edited file.
    library.ChangeNomChamp("X", "", "", "", "", "", "", 0, 1);
    library.ChangeNomChamp("Bad!", "", "", "", "", "", "", 0, 1002);
    EXPECT_EQ(snapshot(factory), factoryBefore);
    EXPECT_FALSE(exists(user + "preset0001.inf"));
    EXPECT_EQ(info(1002), written);
}

TEST_F(Fields, RenamingTheCurrentGroupAcrossAllGroups)
{
    // Groups by author at the top level and makes 1001's author the current group, which
    // ChangeAllNomGroupe then renames in every user preset.
    library.ChangementTriGroupe(kLevelGroup, 1); // author
    library.LecturePresetMaj(1001);              // author "Me"
    const auto factoryBefore = snapshot(factory);
    library.ChangeAllNomGroupe(kLevelGroup, "Myself");
    EXPECT_EQ(snapshot(factory), factoryBefore);
    EXPECT_STREQ(library.RetourneNomChampPreset(1, 1001), "Myself");
    EXPECT_STREQ(library.RetourneNomChampPreset(1, 1002), "Myself");
    EXPECT_STREQ(library.RetourneNomChampPreset(1, 1003), "Ann") << "another author's preset keeps its own";
}

TEST_F(Fields, DeletingPresetsByFieldValue)
{
    const auto factoryBefore = snapshot(factory);
    const std::vector<int> me = only(1, {"Me"});
    // Deletes the user presets of genre Ambient among those by author Me. 1001's information file
    // keeps only the removed marker and its program file goes, while 1002's program file stays.
    library.EffaceChamp(5, all, me.data(), all, all, all, all, "Ambient", -1);
    EXPECT_EQ(readFile(user + "preset1001.inf"), "!removed#");
    EXPECT_FALSE(exists(user + "preset1001.prt"));
    EXPECT_TRUE(exists(user + "preset1002.prt"));
    EXPECT_EQ(snapshot(factory), factoryBefore) << "factory presets of the genre stay";
    EXPECT_EQ(library.presets().count(1001), 0u);

    // Field 9 with a number deletes just that preset; factory number 1 deletes nothing.
    library.EffaceChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1002);
    EXPECT_EQ(readFile(user + "preset1002.inf"), "!removed#");
    library.EffaceChamp(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(snapshot(factory), factoryBefore);
}

} // namespace
} // namespace velto::test
