// PresetFolderListing: which names are a number's information file, and what a listing says of a folder.
#include "presets/preset_folder_listing.h"
#include "presets/preset_manager.h"

#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace velto::test
{
namespace
{

TEST(PresetFolderListing, ReadsBackEveryNameThePresetPathsGive)
{
    // The numbers cover zero, the steps from three to four and from four to five digits, and
    // INT_MAX, each with both extensions.
    for (int number : {0, 7, 999, 1000, 1001, 9999, 10000, 12345, INT_MAX})
        for (const char* extension : {".inf", ".init"})
        {
            const std::string path = CGestionPreset::presetPath("/", number, extension);
            // Every path built under "/" starts with one slash, which substr(1) drops to leave the
            // bare name, such as preset0007.inf for 7.
            EXPECT_EQ(PresetFolderListing::numberOfName(path.substr(1)), number) << path;
        }
}

TEST(PresetFolderListing, NoOtherNameIsAPresetsInformation)
{
    // Each name breaks the pattern in one way: extension, zero padding, a leading or trailing
    // character, letter case, sign or space, a number past INT_MAX, no digits, or nothing at all.
    for (const char* name :
         {"preset0001.prt", "preset001.inf", "preset00001.inf", "preset0001.inf~", "preset0001.INF",
          ".preset0001.inf", "Preset0001.inf", "preset-001.inf", "preset+001.inf", "preset 001.inf",
          "preset0001.inf.tmp-abc123", "preset.inf", "preset2147483648.inf", "preset99999999999999999999.inf",
          "preset0001", "preset", "", "presetDummy.inf", "Favorite"})
        EXPECT_EQ(PresetFolderListing::numberOfName(name), -1) << name;
}

TEST(PresetFolderListing, HoldsTheNumbersOfEveryKindOfEntry)
{
    TempDir root;
    const std::string folder = root.file("Library/");
    std::filesystem::create_directory(folder);
    writeFile(folder + "preset0003.inf", "x");
    writeFile(folder + "preset0004.init", "x");
    writeFile(folder + "preset0005.prt", "x");
    // A folder and a dangling symlink under an information name still count, while the .prt file
    // alone does not, so 5 is false.
    std::filesystem::create_directory(folder + "preset0006.inf");
    std::filesystem::create_symlink(root.file("nowhere"), folder + "preset0007.inf");
    const PresetFolderListing listing(folder);
    for (int number = 0; number < 10; ++number)
        EXPECT_EQ(listing.mayHold(number), number == 3 || number == 4 || number == 6 || number == 7)
            << number;

    // An empty path, a missing folder and a path through a regular file all give a listing that
    // holds nothing.
    for (const std::string& absent : {std::string(), root.file("missing/"), folder + "preset0003.inf/"})
    {
        const PresetFolderListing none(absent);
        EXPECT_FALSE(none.mayHold(3)) << absent;
    }
}

} // namespace
} // namespace velto::test
