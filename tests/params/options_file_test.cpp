/*
 * Tests the options file. OptionsWriter notes changes and Flush merges them into a file named
 * options in a folder; LectureOptions reads that file back into the zone and into the ParamContext
 * mirrors. Each line is !KEY#value#, with integer options written truncated and float options in
 * exponent form, independent of the process locale. Reading takes keys in any order, skips unknown
 * ones, and keeps defaults for damaged, missing or out-of-range input. Writing returns -1 when the
 * file cannot be replaced and leaves a waiting file beside it. Each test works in its own
 * temporary folder.
 */
#include "params/options_file.h"

#include "support/case_names.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

using namespace velto;
using velto::test::TempDir;

// Binary mode, so line ends compare byte for byte with the expected text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A zone set to the option defaults, the baseline every comparison starts from.
std::unique_ptr<ZoneChunk_2_0> defaultZone()
{
    auto zone = std::make_unique<ZoneChunk_2_0>();
    InitZoneOptions(*zone);
    return zone;
}

// Byte comparison, so spare fields and padding must match too.
bool sameZone(const ZoneChunk_2_0& a, const ZoneChunk_2_0& b)
{
    return std::memcmp(&a, &b, sizeof(ZoneChunk_2_0)) == 0;
}

// Compares only the five mirrors the reader sets.
bool sameContext(const ParamContext& a, const ParamContext& b)
{
    return a.GuiFollowPreset == b.GuiFollowPreset && a.OutputLevelFollowPreset == b.OutputLevelFollowPreset &&
           a.FreqAsBpm == b.FreqAsBpm && a.ChoixTailleGui == b.ChoixTailleGui &&
           a.ChoixKnobGui == b.ChoixKnobGui;
}

/// The files of folder but the lock file, and how many of them are changes that wait beside the options.
struct Listing
{
    int files = 0;
    int waiting = 0;
};

// Names starting with a dot are not counted, which leaves out . and .. as well as any dot file; 16
// is the length of the options.waiting- prefix.
Listing filesIn(const std::string& folder)
{
    Listing listing;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir))
    {
        listing.files += entry->d_name[0] != '.';
        listing.waiting += std::strncmp(entry->d_name, "options.waiting-", 16) == 0;
    }
    closedir(dir);
    return listing;
}

/// Stores every option of the zone as the plug-in does when the editor asks for the file to be written:
/// all of them noted, then a change in a waiting file merged into the options file.
int storeOptions(const ZoneChunk_2_0& zone, const std::string& folder)
{
    // Flush returns 0 when the options file was written and -1 otherwise, as the tests below
    // expect.
    OptionsWriter writer;
    writer.ChangeAll(zone);
    return writer.Flush(folder);
}

// Exact text of the defaults: thirteen lines, with integers as whole numbers and the three float
// options in %e form with six decimals.
constexpr const char* kDefaultLines = "!SUSTAIN_PEDAL#0#\n"
                                      "!POP_UP_ACTIVE#1#\n"
                                      "!POP_UP_SWITCH_ACTIVE#1#\n"
                                      "!NOM_POP_UP_ACTIVE#1#\n"
                                      "!GUI_FOLLOW_PRESET#1#\n"
                                      "!OUTPUT_LEVEL_FOLLOW_PRESET#1#\n"
                                      "!FREQ_AS_BPM#0#\n"
                                      "!INCR_WHEEL#0.000000e+00#\n"
                                      "!LAYER_LOCKED#1.000000e+00#\n"
                                      "!CHOIX_TAILLE_GUI#0#\n"
                                      "!CHOIX_KNOB_GUI#0#\n"
                                      "!RAFRAICHISSEMENT_VUMETRE#0.000000e+00#\n"
                                      "!SAVE_IN_PROJECT#0#\n";

TEST(OptionsFile, NewZoneHoldsTheOptionDefaults)
{
    auto zone = std::make_unique<ZoneChunk_2_0>();
    // Filled with 0x77 first, so that every field the init sets stands apart from leftovers.
    std::memset(zone.get(), 0x77, sizeof(ZoneChunk_2_0));
    InitZoneOptions(*zone);
    EXPECT_EQ(zone->layerLocked, 1.0f);
    // Options read by parameter index through zoneParameter: 322 to 327 default to 1, and the
    // listed others to 0.
    for (int index = 322; index <= 327; ++index)
        EXPECT_EQ(*zoneParameter(*zone, index), 1.0f) << index;
    for (int index : {318, 319, 320, 321, 328, 329, 330, 331, 332, 508})
        EXPECT_EQ(*zoneParameter(*zone, index), 0.0f) << index;
    // Spare words and the tail are cleared as well.
    EXPECT_EQ(zone->programs[1].spareWords2[31], 0);
    EXPECT_EQ(zone->tail[30], 0.0f);
}

TEST(OptionsFile, DefaultsAreWrittenAsThirteenExactLines)
{
    TempDir dir;
    EXPECT_EQ(storeOptions(*defaultZone(), dir.path()), 0);
    EXPECT_EQ(readFile(dir.file("options")), kDefaultLines);
    EXPECT_EQ(filesIn(dir.path()).files, 1); // no temporary or waiting file left behind
}

TEST(OptionsFile, IntegerLinesTruncateAndFloatLinesUseExponents)
{
    TempDir dir;
    auto zone = defaultZone();
    zone->sustainPedal = 0.7f;
    zone->incrWheel = 2.0f;
    // -1.9 truncates toward zero to -1, and NaN for the knob choice is written as 0.
    zone->choixTailleGui = -1.9f;
    zone->rafraichissementVumetre = 0.1f;
    zone->choixKnobGui = std::nanf("");
    // A trailing slash on the folder must still reach the same file.
    ASSERT_EQ(storeOptions(*zone, dir.path() + "/"), 0);
    const std::string text = readFile(dir.file("options"));
    EXPECT_NE(text.find("!SUSTAIN_PEDAL#0#\n"), std::string::npos);
    EXPECT_NE(text.find("!INCR_WHEEL#2.000000e+00#\n"), std::string::npos);
    EXPECT_NE(text.find("!CHOIX_TAILLE_GUI#-1#\n"), std::string::npos);
    EXPECT_NE(text.find("!RAFRAICHISSEMENT_VUMETRE#1.000000e-01#\n"), std::string::npos);
    EXPECT_NE(text.find("!CHOIX_KNOB_GUI#0#\n"), std::string::npos);
}

TEST(OptionsFile, EveryWrittenOptionComesBack)
{
    TempDir dir;
    auto zone = defaultZone();
    zone->sustainPedal = 1.0f;
    zone->popUpActive = 0.0f;
    zone->popUpSwitchActive = 0.0f;
    zone->nomPopUpActive = 0.0f;
    zone->guiFollowPreset = 0.0f;
    zone->outputLevelFollowPreset = 0.0f;
    zone->freqAsBpm = 1.0f;
    zone->incrWheel = 1.0f;
    zone->layerLocked = 0.25f;
    zone->choixTailleGui = 2.0f;
    zone->choixKnobGui = 1.0f;
    zone->rafraichissementVumetre = 2.0f;
    zone->choixGroupe1 = 6.0f; // not in the file
    ASSERT_EQ(storeOptions(*zone, dir.path()), 0);

    auto restored = defaultZone();
    ParamContext context;
    EXPECT_TRUE(LectureOptions(*restored, context, dir.path()));
    // choixGroupe1 is not stored, so it reads back as the default 0; the original is reset to
    // match before the comparison.
    zone->choixGroupe1 = 0.0f;
    EXPECT_TRUE(sameZone(*restored, *zone));
    EXPECT_EQ(context.GuiFollowPreset, 0);
    EXPECT_EQ(context.OutputLevelFollowPreset, 0);
    EXPECT_EQ(context.FreqAsBpm, 1);
    EXPECT_EQ(context.ChoixTailleGui, 2);
    EXPECT_EQ(context.ChoixKnobGui, 1);
}

TEST(OptionsFile, IntegerOptionsComeBackAsTheWholeNumberWritten)
{
    TempDir dir;
    auto zone = defaultZone();
    zone->sustainPedal = 0.7f;
    ASSERT_EQ(storeOptions(*zone, dir.path()), 0);
    auto restored = defaultZone();
    // Set to 1 so that the read has to overwrite it with 0, the truncated 0.7.
    restored->sustainPedal = 1.0f;
    ParamContext context;
    EXPECT_TRUE(LectureOptions(*restored, context, dir.path()));
    EXPECT_EQ(restored->sustainPedal, 0.0f);
}

struct ReadCase
{
    const char* name;
    const char* content;
    // Zone member the row checks.
    float ZoneChunk_2_0::*field;
    float expected;
};

TEST(OptionsFile, ReaderTakesKeysInAnyOrderAndSkipsOthers)
{
    // The older OUTPUT_FOLLOW_PRESET key reads like the written one, a value with no number reads
    // as 0, integer options cut 1.9 to 1 while float options keep 1.5, and a repeated key takes
    // its last value.
    const ReadCase kCases[] = {
        {"skin", "!CHOIX_TAILLE_GUI#2#\n", &ZoneChunk_2_0::choixTailleGui, 2.0f},
        {"older output-level key", "!OUTPUT_FOLLOW_PRESET#0#\n", &ZoneChunk_2_0::outputLevelFollowPreset,
         0.0f},
        {"written output-level key", "!OUTPUT_LEVEL_FOLLOW_PRESET#0#\n",
         &ZoneChunk_2_0::outputLevelFollowPreset, 0.0f},
        {"reordered with extra entries",
         "!SAVE_IN_PROJECT#1#\n!UNKNOWN#5#\n!INCR_WHEEL#1.000000e+00#\n!SUSTAIN_PEDAL#1#\n",
         &ZoneChunk_2_0::incrWheel, 1.0f},
        {"value without a number", "!LAYER_LOCKED#abc#\n", &ZoneChunk_2_0::layerLocked, 0.0f},
        {"float option read with atof", "!RAFRAICHISSEMENT_VUMETRE#1.5#\n",
         &ZoneChunk_2_0::rafraichissementVumetre, 1.5f},
        {"integer option read with atoi", "!FREQ_AS_BPM#1.9#\n", &ZoneChunk_2_0::freqAsBpm, 1.0f},
        {"last entry wins", "!CHOIX_KNOB_GUI#1#\n!CHOIX_KNOB_GUI#0#\n", &ZoneChunk_2_0::choixKnobGui, 0.0f},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        TempDir dir;
        writeFile(dir.file("options"), c.content);
        auto zone = defaultZone();
        ParamContext context;
        EXPECT_TRUE(LectureOptions(*zone, context, dir.path()));
        EXPECT_EQ(zone.get()->*c.field, c.expected) << c.name;
    }
}

TEST(OptionsFile, MirrorsFollowTheValuesRead)
{
    TempDir dir;
    writeFile(dir.file("options"), "!CHOIX_TAILLE_GUI#2#\n!GUI_FOLLOW_PRESET#0#\n!OUTPUT_FOLLOW_PRESET#0#\n"
                                   "!FREQ_AS_BPM#1#\n!CHOIX_KNOB_GUI#1#\n");
    auto zone = defaultZone();
    ParamContext context;
    EXPECT_TRUE(LectureOptions(*zone, context, dir.path()));
    EXPECT_EQ(context.ChoixTailleGui, 2);
    EXPECT_EQ(context.GuiFollowPreset, 0);
    EXPECT_EQ(context.OutputLevelFollowPreset, 0);
    EXPECT_EQ(context.FreqAsBpm, 1);
    EXPECT_EQ(context.ChoixKnobGui, 1);
}

struct DamagedCase
{
    const char* name;
    std::string content;
};

// Damaged or foreign files leave every option and mirror at its default, and never hang.
TEST(OptionsFile, DamagedFilesLeaveTheDefaults)
{
    std::string binary;
    // 4096 bytes from a fixed formula; because 131 is odd, every 256 consecutive bytes cover all
    // byte values.
    for (int i = 0; i < 4096; ++i)
        binary.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    // Every row must leave the zone and the mirrors exactly at their defaults, including
    // megabyte-long lines, nan, inf, out-of-range numbers and choices outside the menus.
    const DamagedCase kCases[] = {
        {"empty file", ""},
        {"binary file", binary},
        {"truncated line", "!SUSTAIN_PEDAL"},
        {"truncated value", "!CHOIX_TAILLE_GUI#"},
        {"one megabyte line", "!" + std::string(1 << 20, 'A') + "#1#\n"},
        {"one megabyte value", "!POP_UP_ACTIVE#" + std::string(1 << 20, '1') + "#\n"},
        {"not a number", "!INCR_WHEEL#nan#\n!LAYER_LOCKED#inf#\n!RAFRAICHISSEMENT_VUMETRE#1e999#\n"},
        {"not a finite integer", "!CHOIX_TAILLE_GUI#-inf#\n!GUI_FOLLOW_PRESET#nan#\n"},
        {"key cut short", "!SUSTAIN_PEDA#1#\n"},
        {"choices no menu offers", "!CHOIX_TAILLE_GUI#3#\n!CHOIX_KNOB_GUI#2#\n!SUSTAIN_PEDAL#-1#\n"
                                   "!FREQ_AS_BPM#2147483647#\n!POP_UP_ACTIVE#7#\n!GUI_FOLLOW_PRESET#-2#\n"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        TempDir dir;
        writeFile(dir.file("options"), c.content);
        auto zone = defaultZone();
        ParamContext context;
        // The reader returns true even for damaged files.
        EXPECT_TRUE(LectureOptions(*zone, context, dir.path()));
        EXPECT_TRUE(sameZone(*zone, *defaultZone())) << c.name;
        EXPECT_TRUE(sameContext(context, ParamContext{})) << c.name;
    }
}

TEST(OptionsFile, MissingFileOrFolderInItsPlaceLeavesTheDefaults)
{
    TempDir dir;
    auto zone = defaultZone();
    ParamContext context;
    // With no options file at all, the reader returns true and keeps the defaults.
    EXPECT_TRUE(LectureOptions(*zone, context, dir.path()));
    EXPECT_TRUE(sameZone(*zone, *defaultZone()));

    // A folder named options stands where the file would be.
    ASSERT_EQ(mkdir(dir.file("options").c_str(), 0700), 0);
    EXPECT_TRUE(LectureOptions(*zone, context, dir.path()));
    EXPECT_TRUE(sameZone(*zone, *defaultZone()));
    EXPECT_TRUE(sameContext(context, ParamContext{}));

    // Writing cannot replace a folder: the failure is reported, the folder stays, and the change waits beside
    // it for a later merge.
    EXPECT_EQ(storeOptions(*zone, dir.path()), -1);
    // Zero-initialised before stat fills it.
    struct stat info
    {
    };
    ASSERT_EQ(stat(dir.file("options").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Two entries: the options folder and the waiting file.
    EXPECT_EQ(filesIn(dir.path()).files, 2);
    EXPECT_EQ(filesIn(dir.path()).waiting, 1);
}

TEST(OptionsFile, WritingIntoAMissingFolderFails)
{
    TempDir dir;
    // The folder absent was never created, so nothing can be written into it.
    EXPECT_EQ(storeOptions(*defaultZone(), dir.file("absent")), -1);
}

TEST(OptionsFile, RewriteReplacesTheOldFileWhole)
{
    TempDir dir;
    // A longer old file must leave no tail after the rewrite.
    writeFile(dir.file("options"), std::string(10000, 'x'));
    ASSERT_EQ(storeOptions(*defaultZone(), dir.path()), 0);
    EXPECT_EQ(readFile(dir.file("options")), kDefaultLines);
}

// Numbers stay in the C locale whatever locale the host process runs under.
TEST(OptionsFile, NumbersIgnoreTheProcessLocale)
{
    // Saved so the locale can be restored once the file has been written and read.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Tries both common spellings of a locale whose decimal separator is a comma; if neither
    // exists, the test is skipped.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    TempDir dir;
    auto zone = defaultZone();
    zone->layerLocked = 0.25f;
    const int written = storeOptions(*zone, dir.path());
    auto restored = defaultZone();
    ParamContext context;
    writeFile(dir.file("other"), "");
    EXPECT_TRUE(LectureOptions(*restored, context, dir.path()));
    const std::string text = readFile(dir.file("options"));
    // Restored before the checks, so a failing expectation still leaves the process locale as it
    // was.
    std::setlocale(LC_ALL, previous.c_str());

    // 0.25 must be written with a dot and read back exactly while the comma locale was active.
    EXPECT_EQ(written, 0);
    EXPECT_NE(text.find("!LAYER_LOCKED#2.500000e-01#\n"), std::string::npos);
    EXPECT_EQ(restored->layerLocked, 0.25f);
}

} // namespace
