// The file selector runs the desktop's chooser with plain arguments and reads its answer; without a chooser
// it reports a cancel.
#include "platform/gui/file_selector.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace velto::test
{
namespace
{

// Puts only folder on the PATH for the test's life.
class PathScope
{
public:
    // Saves PATH when it is set, then makes folder the whole PATH, so a chooser is found by name
    // only among the scripts this test wrote. An empty folder therefore means no chooser can be
    // found at all.
    explicit PathScope(const std::string& folder)
    {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        setenv("PATH", folder.c_str(), 1);
    }
    // Writes the saved value back and replaces whatever the test left in PATH, because the
    // overwrite flag is 1.
    ~PathScope() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

// A stand-in chooser: records its arguments one a line, prints answer, exits with status.
void writeChooser(const TempDir& dir, const std::string& name, const std::string& answer, int status)
{
    // The script lives in the temporary folder that PathScope later puts on PATH, under the
    // program name the case gives.
    const std::string path = dir.file(name);
    std::ofstream script(path);
    // Each argument goes on its own line of the folder's "args" file, so an argument that holds a
    // newline shows as an extra line. For example, "--separator=" plus a newline becomes
    // "--separator=\n\n". The answer is pasted inside single quotes and run through printf, which
    // turns the cases' backslash-n into real newlines. An answer must therefore hold no single
    // quote.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir.file("args") << "'\n"
           << "printf '" << answer << "'\nexit " << status << "\n";
    script.close();
    // Mode 0755 makes the script executable, so the selector can run it by name through PATH.
    chmod(path.c_str(), 0755);
}

std::string readAll(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// One chooser run. files lists the paths expected back, and an empty list also means runModal must
// report a cancel. args holds the expected contents of the "args" file.
struct ChooserCase
{
    const char* name;
    const char* program;
    CNewFileSelector::Style style;
    bool multiple;
    const char* answer;
    int status;
    std::vector<std::string> files;
    const char* args;
};

class Chooser : public ::testing::TestWithParam<ChooserCase>
{
};

TEST_P(Chooser, RunsWithPlainArgumentsAndReadsTheChosenPaths)
{
    const ChooserCase& c = GetParam();
    TempDir dir;
    writeChooser(dir, c.program, c.answer, c.status);
    PathScope path(dir.path());
    CNewFileSelector* selector = CNewFileSelector::create(nullptr, c.style);
    selector->setTitle("Choose a Dorn-lab Bank File");
    selector->setAllowMultiFileSelection(c.multiple);
    // runModal must return true only when the script's answer yields paths. In the cancel case the
    // script prints nothing and exits with status 1, so it must return false.
    EXPECT_EQ(selector->runModal(), !c.files.empty());
    std::vector<std::string> files;
    for (int32_t i = 0; i < selector->getNumSelectedFiles(); ++i)
        files.emplace_back(selector->getSelectedFile(i));
    EXPECT_EQ(files, c.files);
    // Asking for the index equal to the count, one past the last file, must give nullptr rather
    // than a path.
    EXPECT_EQ(selector->getSelectedFile(selector->getNumSelectedFiles()), nullptr);
    EXPECT_EQ(readAll(dir.file("args")), c.args);
    // forget releases the selector that create handed out.
    selector->forget();
}

// Each case runs under its own name field. The save case checks that an answer holding a semicolon
// and spaces comes back as exactly one unchanged path.
INSTANTIATE_TEST_SUITE_P(
    CNewFileSelector, Chooser,
    ::testing::Values(
        ChooserCase{"zenity_open",
                    "zenity",
                    CNewFileSelector::kSelectFile,
                    false,
                    "/a/b c.vlb\\n",
                    0,
                    {"/a/b c.vlb"},
                    "--file-selection\n--title=Choose a Dorn-lab Bank File\n"},
        ChooserCase{"zenity_save",
                    "zenity",
                    CNewFileSelector::kSelectSaveFile,
                    false,
                    "/new;rm -rf x\\n",
                    0,
                    {"/new;rm -rf x"},
                    "--file-selection\n--title=Choose a Dorn-lab Bank File\n--save\n"},
        ChooserCase{"zenity_cancel",
                    "zenity",
                    CNewFileSelector::kSelectFile,
                    false,
                    "",
                    1,
                    {},
                    "--file-selection\n--title=Choose a Dorn-lab Bank File\n"},
        ChooserCase{"zenity_multiple",
                    "zenity",
                    CNewFileSelector::kSelectFile,
                    true,
                    "/x\\n/y\\n",
                    0,
                    {"/x", "/y"},
                    "--file-selection\n--title=Choose a Dorn-lab Bank File\n--multiple\n--separator=\n\n"},
        ChooserCase{"kdialog_open",
                    "kdialog",
                    CNewFileSelector::kSelectFile,
                    false,
                    "/k\\n",
                    0,
                    {"/k"},
                    "--title\nChoose a Dorn-lab Bank File\n--getopenfilename\n"},
        ChooserCase{"kdialog_save",
                    "kdialog",
                    CNewFileSelector::kSelectSaveFile,
                    false,
                    "/s\\n",
                    0,
                    {"/s"},
                    "--title\nChoose a Dorn-lab Bank File\n--getsavefilename\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With PATH set to an empty folder no chooser is found. chooserCommand is then empty, runModal
// reports a cancel and no files are selected.
TEST(CNewFileSelector, WithoutAChooserTheDialogIsCancelled)
{
    TempDir empty;
    PathScope path(empty.path());
    CNewFileSelector* selector = CNewFileSelector::create(nullptr);
    EXPECT_TRUE(selector->chooserCommand().empty());
    EXPECT_FALSE(selector->runModal());
    EXPECT_EQ(selector->getNumSelectedFiles(), 0);
    selector->forget();
}

} // namespace
} // namespace velto::test
