/*
 * Checks bank files of CGestionPreset: ExportUser writes a three-line header and, per user preset,
 * an information block followed by its body, and ImportBanque reads such a file back into a
 * library. The fixture scans the shared library sorted by bank and author. It also sets up a
 * second manager, other, whose user folder starts empty and whose factory folder is never created.
 * Beyond the round trip, the tests cover free bank names, header result codes, damaged or hostile
 * banks, where a body ends, and the filtered selection list.
 */
#include "presets/preset_manager.h"

#include "library_fixture.h"
#include "test_files.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

// The words the export header carries in !TYPE_PRESET and !TYPE_EXPORT, and the ones each import
// here asks for.
constexpr const char* kType = "GLOBAL";
constexpr const char* kKind = "USER";

class Banks : public LibraryFixture
{
protected:
    Banks()
    {
        library.InitImageDisquePresets();
        library.ChangementTriGroupe(kLevelGroup, 0);
        library.ChangementTriGroupe(kLevelSubGroup, 1);
        std::filesystem::create_directories(otherUser);
        // Folders and zone are set before the scan; only the user folder exists on disk, so other
        // starts with no presets.
        other.SetPtInstall(otherFactory.c_str(), otherUser.c_str());
        other.SetPtrZoneChunk(&otherZone);
        other.InitImageDisquePresets();
    }

    // The bank name passed in replaces each preset's bank in the exported blocks, as the
    // !NOM_BANQUE#Trip# line shows.
    std::string exportUserBank(const char* bank = "Trip")
    {
        EXPECT_EQ(library.ExportUser(bankPath.c_str(), bank, nullptr), 0);
        return readFile(bankPath);
    }

    int importInto(CGestionPreset& target, const std::string& content)
    {
        writeFile(bankPath, content);
        // Only kType and kKind are accepted; the further kinds and the remaining pointers are
        // null.
        return target.ImportBanque(bankPath.c_str(), kType, 0, kKind, nullptr, nullptr, nullptr);
    }

    std::string bankPath = root.file("bank.vlb");
    std::string otherFactory = root.file("OtherFactory/");
    std::string otherUser = root.file("OtherUser/");
    InfoPreset otherZone{};
    RecordingCallback otherCallback;
    CGestionPreset other{&otherCallback, kTypeProgramme};
};

TEST_F(Banks, ExportWritesTheHeaderAndOneBlockPerPreset)
{
    const std::string bank = exportUserBank();
    const std::vector<std::string> lines = linesOf(bank);
    // The 3 header lines plus the 19 lines of the first block make at least 22.
    ASSERT_GE(lines.size(), 22u);
    EXPECT_EQ(lines[0], "!TYPE_PRESET#GLOBAL#");
    EXPECT_EQ(lines[1], "!TYPE_EXPORT#USER#");
    EXPECT_EQ(lines[2], "!VERSION#1.00#");
    // Each export stamps today as the modification date and writes USINE 00 and NUMERO_PRESET
    // 0000, while the preset's identifier stays.
    const std::vector<std::string> block = {"!DEBUT_INFORMATION_PRESET#",
                                            "!NOM_PRESET#My Pad#",
                                            "!NOM_BANQUE#Trip#",
                                            "!NOM_AUTEUR#Me#",
                                            "!NOM_PROJET#Songs#",
                                            "!NOM_GENRE#Ambient#",
                                            "!NOM_TYPE#Pad#",
                                            "!NOM_FEELING#Calm#",
                                            "!DATE_CREATION# 01/02/2020#",
                                            "!STEREO#00#",
                                            "!FREQECH#0#",
                                            "!NBRSAMPLETOTAL#0#",
                                            "!PITCH#0.000000e+00#",
                                            "!IDENTIFICATEUR#2001#",
                                            "!DATE_MODIFICATION#" + todayStamp() + "#",
                                            "!USINE#00#",
                                            "!NUMERO_PRESET#0000#",
                                            "!FIN_INFORMATION_PRESET#",
                                            "!DEBUT_PRESET#"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + block.size()), block);
    const std::string body = readFile(user + "preset1001.prt");
    // The body file is copied byte for byte between !DEBUT_PRESET# and !FIN_PRESET#, and the next
    // block follows at once.
    EXPECT_NE(bank.find("!DEBUT_PRESET#\n" + body + "!FIN_PRESET#\n!DEBUT_INFORMATION_PRESET#\n"),
              std::string::npos);
    // "!FIN_PRESET#\n" is 13 characters, so a distance of 13 from its last match means the file
    // ends on it.
    EXPECT_EQ(bank.size() - bank.rfind("!FIN_PRESET#\n"), 13u) << "the last block ends the file";
}

TEST_F(Banks, ExportThenImportIntoAnEmptyLibraryGivesTheSamePresets)
{
    exportUserBank("User");
    // Importing gives other the numbers 1001 to 1003 with the same bodies and texts, but never
    // marks a preset as factory.
    ASSERT_EQ(importInto(other, readFile(bankPath)), 0);
    ASSERT_EQ(other.presets().size(), 3u);
    for (int number : {1001, 1002, 1003})
    {
        EXPECT_EQ(readFile(otherUser + "preset" + std::to_string(number) + ".prt"),
                  readFile(user + "preset" + std::to_string(number) + ".prt"))
            << number;
        InfoPreset mine{}, theirs{};
        ASSERT_EQ(library.LectureInformationPreset(number, &mine, user), 0);
        ASSERT_EQ(other.LectureInformationPreset(number, &theirs, otherUser), 0);
        for (auto field :
             {&InfoPreset::NomPreset, &InfoPreset::NomBanque, &InfoPreset::NomAuteur, &InfoPreset::NomProjet,
              &InfoPreset::NomGenre, &InfoPreset::NomType, &InfoPreset::NomFeeling})
            EXPECT_STREQ(mine.*field, theirs.*field) << number;
        EXPECT_STREQ(mine.DateCreation, theirs.DateCreation);
        EXPECT_EQ(mine.Identificateur, theirs.Identificateur);
        EXPECT_EQ(theirs.Usine, 0);
        EXPECT_EQ(std::string(theirs.DateModification), todayStamp()) << "the export day";
    }
    // Every block names the bank User, so the bank list, field 0, holds one entry.
    EXPECT_EQ(other.RetourneNbrListeChamp(0), 1);

    // Every block carries its identifier: the same bank adds nothing the second time.
    const auto files = snapshot(otherUser);
    EXPECT_EQ(importInto(other, readFile(bankPath)), 0);
    auto after = snapshot(otherUser);
    // Modif is rewritten on every import, so it is left out of the comparison.
    after.erase("Modif");
    auto before = files;
    before.erase("Modif");
    EXPECT_EQ(after, before);
}

TEST_F(Banks, ImportedBanksTakeAFreeName)
{
    exportUserBank("User"); // a bank name the library already uses
    // Blocks without identifiers are never taken for presets already there.
    const std::string bank =
        std::regex_replace(readFile(bankPath), std::regex("!IDENTIFICATEUR#[0-9]+#"), "!IDENTIFICATEUR#-1#");
    // With identifiers of -1, the three blocks become new presets 1004 to 1006 in bank User1, and
    // the next import takes 1007 onward in bank User2 with fresh identifiers.
    ASSERT_EQ(importInto(library, bank), 0);
    EXPECT_STREQ(library.presets().at(1004).NomBanque, "User1");
    EXPECT_STREQ(library.presets().at(1006).NomBanque, "User1");
    ASSERT_EQ(importInto(library, bank), 0);
    EXPECT_STREQ(library.presets().at(1007).NomBanque, "User2");
    EXPECT_NE(library.presets().at(1004).Identificateur, library.presets().at(1007).Identificateur);
}

// One header row: the file text, the type word and further kinds passed to ImportBanque, and its
// expected code: 0 accepted, 1 another type word, 2 an unknown kind when further kinds are given,
// 3 for the rest, such as a missing type with an unknown kind, a missing version line, another
// kind of file or empty text.
struct HeaderCase
{
    const char* what;
    const char* header;
    const char* typePreset;
    const char* autre1;
    const char* autre3;
    int result;
};

// A version of 1 passes as well as 1.00, and with no type word asked even an unknown kind is
// accepted.
constexpr HeaderCase kHeaderCases[] = {
    {"accepted", "!TYPE_PRESET#GLOBAL#\n!TYPE_EXPORT#USER#\n!VERSION#1.00#\n", kType, nullptr, nullptr, 0},
    {"another type word", "!TYPE_PRESET#PATTERN#\n!TYPE_EXPORT#USER#\n!VERSION#1#\n", kType, nullptr, nullptr,
     1},
    {"an unknown kind with two further kinds", "!TYPE_PRESET#GLOBAL#\n!TYPE_EXPORT#ODD#\n!VERSION#1#\n",
     kType, "BANK", "PRESET", 2},
    {"no type entry, the export kind", "!TYPE_EXPORT#USER#\n!VERSION#1#\n", kType, nullptr, nullptr, 0},
    {"no type entry, a further kind", "!TYPE_EXPORT#PRESET#\n!VERSION#1#\n", kType, "BANK", "PRESET", 0},
    {"no type entry, no kind", "!TYPE_EXPORT#ODD#\n!VERSION#1#\n", kType, nullptr, nullptr, 3},
    {"no type word asked", "!TYPE_EXPORT#ODD#\n!VERSION#1#\n", nullptr, nullptr, nullptr, 0},
    {"version missing", "!TYPE_PRESET#GLOBAL#\n!TYPE_EXPORT#USER#\n!VERSIO#1#\n", kType, nullptr, nullptr, 3},
    {"an information file", "!NOM_PRESET#Init#\n!NOM_BANQUE#X#\n", kType, nullptr, nullptr, 3},
    {"empty", "", kType, nullptr, nullptr, 3},
};

TEST_F(Banks, HeaderCodes)
{
    for (const HeaderCase& c : kHeaderCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kHeaderCases, c));
        writeFile(bankPath, c.header);
        EXPECT_EQ(library.ImportBanque(bankPath.c_str(), c.typePreset, 0, kKind, c.autre1, nullptr, c.autre3),
                  c.result)
            << c.what;
    }
    // A missing file and a folder are refused with 3 as well.
    EXPECT_EQ(
        library.ImportBanque(root.file("missing.vlb").c_str(), kType, 0, kKind, nullptr, nullptr, nullptr),
        3);
    EXPECT_EQ(library.ImportBanque(root.path().c_str(), kType, 0, kKind, nullptr, nullptr, nullptr), 3)
        << "a folder is no bank";
}

TEST_F(Banks, HostileBanksLeaveTheLibraryUnchanged)
{
    const std::string good = exportUserBank();
    const std::size_t header = good.find("!DEBUT_INFORMATION_PRESET#");
    const std::size_t firstBody = good.find("!DEBUT_PRESET#");
    std::string binary(4096, '\0');
    // 131 is odd, so every run of 256 bytes holds each byte value once, zero and control bytes
    // included.
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 131u + 7u) & 0xFFu);
    std::string hugeName = good;
    hugeName.replace(hugeName.find("My Pad"), 6, std::string(1 << 20, 'A'));
    std::string badName = good;
    badName.replace(badName.find("My Pad"), 6, "My\x01Pad");
    std::string longBank = good;
    longBank.replace(longBank.find("#Trip#"), 6, "#" + std::string(64, 'b') + "#");
    std::string hugeCounts = good.substr(0, header) + "!DEBUT_INFORMATION_PRESET#\n";
    // The twenty-digit identifier exceeds even an unsigned 64-bit integer, and 20000 of them fill
    // a single block.
    for (int i = 0; i < 20000; ++i)
        hugeCounts += "!IDENTIFICATEUR#99999999999999999999#\n";
    std::string endless = good.substr(0, firstBody) + "!DEBUT_PRESET#\n" + std::string(2 << 20, 'x');
    const struct
    {
        const char* what;
        std::string content;
    } cases[] = {
        {"cut in the first information block", good.substr(0, header + 60)},
        {"cut in the first body", good.substr(0, firstBody + 40)},
        {"binary", binary},
        {"binary after a good header", good.substr(0, header) + binary},
        {"a name of one megabyte", hugeName},
        {"a control character in a name", badName},
        {"a bank name longer than its field", longBank},
        {"huge numbers and counts", hugeCounts},
        {"a body without its end", endless},
        {"a block without a body", good.substr(0, firstBody) + "!NOM_PRESET#x#\n"},
    };
    const auto files = snapshot(user);
    const auto factoryFiles = snapshot(factory);
    const std::size_t presets = library.presets().size();
    const InfoPreset before = zone;
    // The result of each import is not checked; the only check is that user files, preset count
    // and zone bytes stay as they were.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        importInto(library, c.content);
        EXPECT_EQ(snapshot(user), files) << c.what;
        EXPECT_EQ(library.presets().size(), presets) << c.what;
        EXPECT_EQ(std::memcmp(&zone, &before, sizeof zone), 0) << c.what;
    }
    // None of these imports touched the factory folder.
    EXPECT_EQ(snapshot(factory), factoryFiles);
}

TEST_F(Banks, DamageKeepsOnlyTheWholePresetsBeforeIt)
{
    exportUserBank();
    const std::string good = readFile(bankPath);
    // The second block starts at the first !DEBUT_INFORMATION_PRESET# after the first
    // !FIN_PRESET#, and the cut lands 30 bytes into its body.
    const std::size_t second = good.find("!DEBUT_INFORMATION_PRESET#", good.find("!FIN_PRESET#"));
    const std::size_t secondBody = good.find("!DEBUT_PRESET#", second);
    // The import still returns 0 but keeps only the whole first preset; the second leaves neither
    // an information file nor a body file.
    ASSERT_EQ(importInto(other, good.substr(0, secondBody + 30)), 0);
    EXPECT_EQ(other.presets().size(), 1u);
    EXPECT_TRUE(exists(otherUser + "preset1001.prt"));
    EXPECT_FALSE(exists(otherUser + "preset1002.inf"));
    EXPECT_FALSE(exists(otherUser + "preset1002.prt"));
}

TEST_F(Banks, BodyEndMarkers)
{
    const std::string head = "!TYPE_PRESET#GLOBAL#\n!TYPE_EXPORT#USER#\n!VERSION#1.00#\n"
                             "!DEBUT_INFORMATION_PRESET#\n!NOM_PRESET#A#\n!NOM_BANQUE#B#\n!NOM_AUTEUR#C#\n"
                             "!NOM_PROJET#D#\n!NOM_GENRE#E#\n!NOM_TYPE#F#\n!NOM_FEELING#G#\n"
                             "!DATE_CREATION# 01/01/2020#\n!DATE_MODIFICATION# 01/01/2020#\n"
                             "!IDENTIFICATEUR#-1#\n!FIN_INFORMATION_PRESET#\n!DEBUT_PRESET#\n";
    // "!FIN_PRESET" without its # is no end marker, so the whole line stays in the body.
    const std::string almost = "!DETUNE#1#1.0#\n!FIN_PRESET without its mark\n";
    const std::string straddling = std::string(1019, 'y') + "\n"; // the marker crosses the 1024th byte
    // The 1019 letters and the newline make 1020 body bytes, so the end marker takes body offsets
    // 1020 to 1032.
    for (const std::string& body : {almost, straddling})
    {
        // Asked before the import, the free number is the one the imported preset will take.
        const int number = other.RechercheNumeroLibre();
        ASSERT_EQ(importInto(other, head + body + "!FIN_PRESET#\n"), 0);
        EXPECT_EQ(readFile(otherUser + "preset" + std::to_string(number) + ".prt"), body);
    }
}

TEST_F(Banks, SelectionListFollowsFiltersAndMarks)
{
    // Each of the six field selections gets the same one-element array holding 1.
    int all[1] = {1};
    // The marks 2 on 1001 and -1 on 1002 are what the filters below pick out: the reject filter
    // drops one preset and the favourite filter keeps only 1001.
    library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2, 1001);
    library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, 1002);
    const int total = static_cast<int>(library.sortedPresets().size());
    EXPECT_EQ(library.RetourneNbrListePresetSelect(all, all, all, all, all, all), total);
    zone.FiltreRejet = 1;
    EXPECT_EQ(library.RetourneNbrListePresetSelect(all, all, all, all, all, all), total - 1);
    zone.FiltreFavori = 1;
    EXPECT_EQ(library.RetourneNbrListePresetSelect(all, all, all, all, all, all), 1);
    EXPECT_EQ(library.RetourneNumPresetListSelect(0), 1001);
    EXPECT_STREQ(library.RetourneNomPresetListSelect(0), "My Pad");
    // Field 9 is found both by the name My Pad and by its identifier 2001.
    EXPECT_EQ(library.RetourneIndexListeChamp(9, "My Pad", -1), 0);
    EXPECT_EQ(library.RetourneIndexListeChamp(9, nullptr, 2001), 0);
    // Positions past the list or below zero give -1 and an empty name.
    EXPECT_EQ(library.RetourneNumPresetListSelect(1), -1);
    EXPECT_STREQ(library.RetourneNomPresetListSelect(-1), "");
}

} // namespace
} // namespace velto::test
