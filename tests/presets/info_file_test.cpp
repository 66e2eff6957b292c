/*
 * Drives CGestionPreset's information-file handling against real files in a temporary factory and
 * user folder. The write tests pin the seventeen-line layout, the replacement of identifiers that
 * are not valid (drawn from the recording callback's nextIdent) and the today stamp on the second
 * modification date. They also check the folder choice and that no temporary file is left behind.
 * The read tests show the quirks of the token stream: the file name gives the number, the last
 * date line wins, and an empty value shifts the following tokens. They also check that over-long
 * or cut fields stay inside the record's text fields. ExisteInformationPreset returns 0 for valid,
 * 1 for missing and 2 for removed or damaged, and deletes damaged files.
 */
#include "presets/preset_manager.h"

#include "params/text_field.h"
#include "recording_callback.h"
#include "support/case_names.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace velto::test
{
namespace
{

// Every text field and the number fields written to the file are set, so each output line can be
// checked; Commentaires is never written, so it reads back as "-".
InfoPreset sampleRecord(int number)
{
    InfoPreset info{};
    copyTextField(info.NomPreset, "Bass 1");
    copyTextField(info.NomBanque, "Factory");
    copyTextField(info.NomAuteur, "Dorn-lab");
    copyTextField(info.NomProjet, "Basics");
    copyTextField(info.NomGenre, "Techno");
    copyTextField(info.NomType, "Bass");
    copyTextField(info.NomFeeling, "Dark");
    // The dates keep the leading space they carry in the file lines.
    copyTextField(info.DateCreation, " 01/02/2020");
    copyTextField(info.DateModification, " 03/04/2021");
    copyTextField(info.Commentaires, "not stored");
    info.Stereo = 1;
    info.FreqEch = 44100;
    info.Pitch = 261.62f;
    info.Identificateur = 1234;
    info.Usine = 1;
    info.NumeroPreset = number;
    return info;
}

class InformationFile : public ::testing::Test
{
protected:
    InformationFile()
    {
        // Both folders must exist before SetPtInstall; the member order below matters, as factory
        // and user come from root, and library keeps a pointer to callback.
        std::filesystem::create_directory(factory);
        std::filesystem::create_directory(user);
        library.SetPtInstall(factory.c_str(), user.c_str());
    }

    TempDir root;
    std::string factory = root.file("Factory/");
    std::string user = root.file("User/");
    RecordingCallback callback;
    CGestionPreset library{&callback, kTypeProgramme};
};

TEST_F(InformationFile, WritesTheSeventeenLines)
{
    InfoPreset info = sampleRecord(12);
    // Number 12 lies in the factory range and -1 is passed as the number argument, so the file
    // lands in the factory folder as preset0012.inf.
    ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 0), 0);
    // Stereo and Usine use two digits, the number four, Pitch exponent form; the record's own
    // modification date is written first and today's stamp after the identifier.
    const std::vector<std::string> expected = {
        "!NOM_PRESET#Bass 1#",
        "!NOM_BANQUE#Factory#",
        "!NOM_AUTEUR#Dorn-lab#",
        "!NOM_PROJET#Basics#",
        "!NOM_GENRE#Techno#",
        "!NOM_TYPE#Bass#",
        "!NOM_FEELING#Dark#",
        "!DATE_CREATION# 01/02/2020#",
        "!DATE_MODIFICATION# 03/04/2021#",
        "!STEREO#01#",
        "!FREQECH#44100#",
        "!NBRSAMPLETOTAL#0#",
        "!PITCH#2.616200e+02#",
        "!IDENTIFICATEUR#1234#",
        "!DATE_MODIFICATION#" + todayStamp() + "#",
        "!USINE#01#",
        "!NUMERO_PRESET#0012#",
    };
    EXPECT_EQ(linesOf(readFile(factory + "preset0012.inf")), expected);
    EXPECT_EQ(std::string(info.DateModification), todayStamp());
    // Exactly one entry in the folder shows that any temporary file used for the write was
    // removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(factory), {}), 1)
        << "no temporary file is left";
}

TEST_F(InformationFile, NoDateFlagKeepsTheModificationDate)
{
    InfoPreset info = sampleRecord(12);
    ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 1), 0);
    EXPECT_EQ(linesOf(readFile(factory + "preset0012.inf"))[14], "!DATE_MODIFICATION# 03/04/2021#");
}

TEST_F(InformationFile, ReplacesIdentifiersThatAreNotValid)
{
    struct Case
    {
        int identifier;
        int number;
        bool replaced;
    };
    // Zero and negative identifiers are always replaced; 32766 is replaced for number 1001 but
    // kept for 1000 and 12, and 55 is kept for 1001.
    const Case cases[] = {{0, 12, true},        {-5, 12, true},     {32766, 1001, true},
                          {32766, 1000, false}, {32766, 12, false}, {55, 1001, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        InfoPreset info = sampleRecord(c.number);
        info.Identificateur = c.identifier;
        // A replacement takes the callback's nextIdent, so reading it first tells which value to
        // expect.
        const int before = callback.nextIdent;
        ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 0), 0);
        EXPECT_EQ(info.Identificateur, c.replaced ? before : c.identifier) << c.identifier << " " << c.number;
        InfoPreset back{};
        // folderOf picks the factory or user folder by number, matching where the write went.
        ASSERT_EQ(library.LectureInformationPreset(c.number, &back, library.folderOf(c.number)), 0);
        EXPECT_EQ(back.Identificateur, info.Identificateur);
    }
}

TEST_F(InformationFile, NumberArgumentChoosesTheFolderAndTheRecordTheName)
{
    InfoPreset info = sampleRecord(12);
    // The number argument 1500 sends the file to the user folder, while the file name still comes
    // from the record's number 12.
    ASSERT_EQ(library.EcritureInformationPreset(&info, 1500, 0), 0);
    EXPECT_TRUE(exists(user + "preset0012.inf"));
    EXPECT_FALSE(exists(factory + "preset0012.inf"));
}

TEST_F(InformationFile, ReadsBackWhatWasWritten)
{
    InfoPreset info = sampleRecord(3);
    ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 0), 0);
    InfoPreset back{};
    back.FiltreUsine = 7; // the reader leaves the filter fields alone
    ASSERT_EQ(library.LectureInformationPreset(3, &back, factory), 0);
    EXPECT_STREQ(back.NomPreset, "Bass 1");
    EXPECT_STREQ(back.NomFeeling, "Dark");
    EXPECT_STREQ(back.DateCreation, " 01/02/2020");
    // Both DATE_MODIFICATION lines are read in turn, so the later one, today's stamp, overwrites
    // the first.
    EXPECT_EQ(std::string(back.DateModification), todayStamp()) << "the second date line wins";
    EXPECT_STREQ(back.Commentaires, "-");
    EXPECT_EQ(back.Usine, 1);
    EXPECT_EQ(back.NumeroPreset, 3);
    EXPECT_EQ(back.Identificateur, 1234);
    // Stereo and Pitch are written but skipped on reading, so the zeroed record keeps 0.
    EXPECT_EQ(back.Stereo, 0) << "written, never read back";
    EXPECT_EQ(back.Pitch, 0.0f);
    EXPECT_EQ(back.FiltreUsine, 7);
}

TEST_F(InformationFile, FileNameGivesTheNumber)
{
    // The file says 0007, but the record takes 9 from its file name; NOM_BANQUE is absent and
    // falls back to "BankDefault".
    writeFile(factory + "preset0009.inf", "!NOM_PRESET#Moved#\n!NUMERO_PRESET#0007#\n");
    InfoPreset back{};
    EXPECT_EQ(library.LectureInformationPreset(9, &back, factory), 0);
    EXPECT_EQ(back.NumeroPreset, 9);
    EXPECT_STREQ(back.NomPreset, "Moved");
    EXPECT_STREQ(back.NomBanque, "BankDefault");
}

TEST_F(InformationFile, EmptyTextShiftsTheTokens)
{
    InfoPreset info = sampleRecord(4);
    info.NomBanque[0] = '\0';
    // The tokenizer skips empty tokens, so after "NOM_BANQUE" the next token, the text
    // "NOM_AUTEUR", is taken as the bank value.
    ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 0), 0);
    EXPECT_EQ(linesOf(readFile(factory + "preset0004.inf"))[1], "!NOM_BANQUE##");
    InfoPreset back{};
    ASSERT_EQ(library.LectureInformationPreset(4, &back, factory), 0);
    EXPECT_STREQ(back.NomBanque, "NOM_AUTEUR");
    EXPECT_STREQ(back.NomAuteur, "Dorn-lab") << "the author keeps its default";
    // The project line after the shift still reads normally.
    EXPECT_STREQ(back.NomProjet, "Basics");
}

TEST_F(InformationFile, ExistenceCheckAndRepair)
{
    writeFile(factory + "preset0001.inf", "!NOM_PRESET#Ok#\n");
    writeFile(factory + "preset0002.inf", "!removed#");
    writeFile(factory + "preset0003.inf", "<?xml version=\"1.0\"?>\n");
    writeFile(factory + "preset0003.prt", "!VERSION_PRESET#2.000000e+00#\n");
    writeFile(factory + "preset0004.inf", "");
    std::filesystem::create_directory(factory + "preset0005.inf");
    writeFile(factory + "preset0006.init", "!NOM_PRESET#Old#\n");

    struct Case
    {
        int kind;
        int number;
        int state;
        bool stillThere;
    };
    // kind 1 checks ".inf", 0 checks ".init"; a damaged or empty file is deleted and reported as
    // 2, a folder with the name is reported as 2 and left.
    const Case cases[] = {
        {1, 0, 1, false}, // missing
        {1, 1, 0, true},  // valid, body missing does not matter
        {1, 2, 2, true},  // removed marker
        {1, 3, 2, false}, // damaged: deleted
        {1, 4, 2, false}, // empty: damaged
        {1, 5, 2, true},  // a folder: no entry, left alone
        {0, 6, 0, true},  // the ".init" form
        {1, 6, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        const std::string path =
            CGestionPreset::presetPath(factory, c.number, c.kind != 0 ? ".inf" : ".init");
        EXPECT_EQ(library.ExisteInformationPreset(c.kind, c.number, factory), c.state) << path;
        EXPECT_EQ(exists(path), c.stillThere) << path;
    }
    // Deleting a damaged information file leaves its body file alone.
    EXPECT_TRUE(exists(factory + "preset0003.prt")) << "the body of a damaged entry stays";
    InfoPreset untouched = sampleRecord(2);
    // Reading a removed entry returns 2 and a missing one 1, and neither changes the record.
    EXPECT_EQ(library.LectureInformationPreset(2, &untouched, factory), 2);
    EXPECT_EQ(library.LectureInformationPreset(0, &untouched, factory), 1);
    EXPECT_STREQ(untouched.NomPreset, "Bass 1");
}

TEST_F(InformationFile, RenamesTheInitForm)
{
    writeFile(user + "preset1005.init", "!NOM_PRESET#Old#\n");
    library.RenameInformationPreset(1005, user);
    EXPECT_TRUE(exists(user + "preset1005.inf"));
    EXPECT_FALSE(exists(user + "preset1005.init"));
}

TEST_F(InformationFile, WriteIntoAMissingFolderFailsAfterTheIdentifier)
{
    // Same callback, but its own folders, which do not exist.
    CGestionPreset orphan(&callback, kTypeProgramme);
    const std::string gone = root.file("gone/");
    orphan.SetPtInstall(gone.c_str(), gone.c_str());
    InfoPreset info = sampleRecord(1001);
    info.Identificateur = 0;
    // The identifier is replaced before the write fails with 1, and the modification date stays
    // unchanged.
    EXPECT_EQ(orphan.EcritureInformationPreset(&info, -1, 0), 1);
    EXPECT_GT(info.Identificateur, 0);
    EXPECT_STREQ(info.DateModification, " 03/04/2021");

    CGestionPreset noFolders(&callback, kTypeProgramme);
    // Without any folders, writing, the dummy write and the existence check all report failure or
    // missing.
    noFolders.SetPtInstall(nullptr, nullptr);
    EXPECT_EQ(noFolders.EcritureInformationPreset(&info, -1, 0), 1);
    EXPECT_EQ(noFolders.ExisteInformationPreset(1, 1001, noFolders.userFolder()), 1);
    EXPECT_EQ(noFolders.EcritureInformationPresetDummy(&info), 1);
}

TEST_F(InformationFile, DummyRecordHasOneModificationDateAndKeepsItsIdentifier)
{
    InfoPreset info = sampleRecord(12);
    info.Identificateur = 0;
    ASSERT_EQ(library.EcritureInformationPresetDummy(&info), 0);
    const std::vector<std::string> lines = linesOf(readFile(user + "presetDummy.inf"));
    // The dummy form has 16 lines: the first modification date is left out, so today's stamp sits
    // after the identifier at index 13.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[7], "!DATE_CREATION# 01/02/2020#");
    EXPECT_EQ(lines[8], "!STEREO#01#");
    EXPECT_EQ(lines[12], "!IDENTIFICATEUR#0#");
    EXPECT_EQ(lines[13], "!DATE_MODIFICATION#" + todayStamp() + "#");
    // The identifier 0 is written as is; no CreateIdent call reaches the callback.
    EXPECT_EQ(callback.count("CreateIdent"), 0);
}

TEST_F(InformationFile, HostileFilesStayWithinTheRecord)
{
    // 60000 bytes passes any token buffer, yet stays under the size limit the 1 MiB case below
    // exceeds.
    const std::string huge(60000, 'A'); // far past a token, and still an information file's size
    writeFile(user + "preset1001.inf", "!NOM_PRESET#" + std::string(1000, 'n') + "#\n!NOM_BANQUE#Kept#\n");
    writeFile(user + "preset1002.inf", "!NOM_PRESET#" + huge + "#\n!NOM_AUTEUR#After#\n!DATE_CREATION#" +
                                           std::string(40, '1') + "#\n");
    writeFile(user + "preset1003.inf", "!NOM_PRESET#Half\n!NOM_BAN");
    writeFile(user + "preset1004.inf", std::string("!NOM_PRESET#Zero\0Rest#", 22));
    writeFile(user + "preset1005.inf",
              "!NOM_PRESET#P#\n!" + std::string(500, 'K') + "#value#\n!NOM_TYPE#Bass#\n");
    for (int number = 1001; number <= 1005; ++number)
    {
        InfoPreset back{};
        ASSERT_EQ(library.LectureInformationPreset(number, &back, user), 0) << number;
        // strnlen bounded at 64 keeps the check itself inside the field even if no terminator was
        // written.
        for (const char* text : {back.NomPreset, back.NomBanque, back.NomAuteur, back.DateCreation})
            EXPECT_LT(strnlen(text, 64), 64u);
    }
    InfoPreset back{};
    library.LectureInformationPreset(1001, &back, user);
    // An over-long value is cut to 63 characters and reading resumes at the next line, so later
    // fields still load; the creation date is cut to 15.
    EXPECT_EQ(std::string(back.NomPreset), std::string(63, 'n'));
    EXPECT_STREQ(back.NomBanque, "Kept");
    library.LectureInformationPreset(1002, &back, user);
    EXPECT_EQ(std::string(back.NomPreset), std::string(63, 'A'));
    EXPECT_STREQ(back.NomAuteur, "After");
    EXPECT_EQ(std::string(back.DateCreation), std::string(15, '1'));
    library.LectureInformationPreset(1003, &back, user);
    EXPECT_STREQ(back.NomPreset, "Half");
    // The 500-byte unknown key is skipped and the NOM_TYPE line after it still applies.
    library.LectureInformationPreset(1005, &back, user);
    EXPECT_STREQ(back.NomType, "Bass");

    // Far larger than an information file can be: not read, and not taken for damaged (it stays).
    writeFile(user + "preset1006.inf", "!NOM_PRESET#Big#\n" + std::string(1 << 20, 'A'));
    copyTextField(back.NomPreset, "Before");
    // An oversized file gives a nonzero result, leaves the record as it was and is not deleted as
    // damaged.
    EXPECT_NE(library.LectureInformationPreset(1006, &back, user), 0);
    EXPECT_STREQ(back.NomPreset, "Before");
    EXPECT_TRUE(std::filesystem::exists(user + "preset1006.inf"));
}

TEST_F(InformationFile, FailedReplaceLeavesNoPartialFile)
{
    // A folder under the target name makes the replace fail with 1 and stay as it was.
    std::filesystem::create_directory(user + "preset1009.inf");
    writeFile(user + "preset1010.inf", "!NOM_PRESET#Old#\n");
    InfoPreset info = sampleRecord(1009);
    EXPECT_EQ(library.EcritureInformationPreset(&info, -1, 0), 1);
    EXPECT_TRUE(std::filesystem::is_directory(user + "preset1009.inf"));
    info.NumeroPreset = 1010;
    // Replacing an existing file succeeds and leaves no entry whose name contains ".tmp".
    ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 0), 0);
    for (const auto& entry : std::filesystem::directory_iterator(user))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(linesOf(readFile(user + "preset1010.inf")).size(), 17u);
}

} // namespace
} // namespace velto::test
