// The file dialog over a stand-in chooser: the title, cancelled and chosen paths, a path too long for the
// caller's buffer, and the multiple selection's selector.
#include "controls/file_dialog.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace velto::test
{
namespace
{

/// A zenity stand-in on a PATH of its own: records its arguments, prints answer, exits with status.
class FakeChooser
{
public:
    // Replaces PATH with the temporary directory alone, so the dialog's chooser launch finds only
    // the script written by answer; the old value is kept for the destructor.
    FakeChooser()
    {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        setenv("PATH", dir_.path().c_str(), 1);
    }
    ~FakeChooser() { setenv("PATH", old_.c_str(), 1); }

    // The script writes each argument on its own line to the args file, prints text with printf
    // '%s' so no newline is added, and exits with status; text is pasted inside single quotes, so
    // it must not contain one.
    void answer(const std::string& text, int status = 0) const
    {
        const std::string path = dir_.file("zenity");
        std::ofstream script(path);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir_.file("args")
               << "'\n"
               << "printf '%s' '" << text << "'\nexit " << status << "\n";
        script.close();
        chmod(path.c_str(), 0755);
    }
    std::string arguments() const
    {
        std::ifstream file(dir_.file("args"));
        // Reads the whole args file; if the script never ran, the file is missing and the result
        // is empty.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

private:
    TempDir dir_;
    std::string old_;
};

TEST(MBox, OpensAndSavesUnderItsTitleAndLeavesTheBufferOnCancel)
{
    struct Case
    {
        bool open;
        std::string answer;
        int status;
        int result;
        std::string path;
        std::string mode;
    };
    // One character more than the buffer holds, so the chosen path cannot fit and the call must
    // fail without writing.
    const std::string tooLong = "/" + std::string(kDialogPathSize, 'p');
    for (const Case& c :
         {Case{true, "/a/b c.vlb\n", 0, 1, "/a/b c.vlb", ""},
          Case{false, "/new/file\n", 0, 1, "/new/file", "--save\n"}, Case{true, "", 1, -1, "unchanged", ""},
          Case{false, "", 1, -1, "unchanged", "--save\n"},
          Case{true, tooLong + "\n", 0, -1, "unchanged", ""}})
    {
        SCOPED_TRACE(c.answer.substr(0, 20));
        FakeChooser chooser;
        chooser.answer(c.answer, c.status);
        // Prefilled so a failing call is seen to leave the buffer untouched; a success returns 1
        // and drops the trailing newline.
        char buffer[kDialogPathSize] = "unchanged";
        MBox box;
        EXPECT_EQ(box.FichierDialogue(buffer, c.open, nullptr, nullptr, nullptr, nullptr), c.result);
        EXPECT_STREQ(buffer, c.path.c_str());
        // Open and save differ only by the trailing --save argument; both use the same title.
        EXPECT_EQ(chooser.arguments(), "--file-selection\n--title=Choose a Dorn-lab Bank File\n" + c.mode);
    }
}

TEST(MBox, HoldsAMultipleSelectionUntilReleasedAndReleasesItBeforeTheNext)
{
    FakeChooser chooser;
    chooser.answer("/x\n/y\n");
    MBox box;
    EXPECT_EQ(box.FichierDialogueMultiple(true, nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_TRUE(box.holdsSelector());
    char path[kDialogPathSize] = "none";
    // Indices are zero-based: index 1 of "/x\n/y\n" is "/y", and index 2 leaves the buffer as it
    // was.
    box.GetPathDialogueMultiple(path, 1);
    EXPECT_STREQ(path, "/y");
    box.GetPathDialogueMultiple(path, 2); // outside: nothing
    EXPECT_STREQ(path, "/y");
    // A second selection lets the first selector go (the leak check would see it otherwise).
    chooser.answer("/z\n");
    EXPECT_EQ(box.FichierDialogueMultiple(true, nullptr, nullptr, nullptr, nullptr), 1);
    box.GetPathDialogueMultiple(path, 0);
    EXPECT_STREQ(path, "/z");
    box.ReleaseDialogueMultiple();
    // A second release must do no harm and leave no selector held.
    box.ReleaseDialogueMultiple();
    EXPECT_FALSE(box.holdsSelector());
    box.GetPathDialogueMultiple(path, 0);
    EXPECT_STREQ(path, "/z");

    chooser.answer("", 1);
    EXPECT_EQ(box.FichierDialogueMultiple(false, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_FALSE(box.holdsSelector());
    // With the chooser still answering a cancel, the folder dialog returns 0 where the file
    // dialogs return -1.
    EXPECT_EQ(box.FichierDialogueFolder(nullptr, nullptr), 0);
}

} // namespace
} // namespace velto::test
