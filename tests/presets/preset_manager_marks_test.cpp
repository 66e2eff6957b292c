#include "presets/preset_manager.h"

#include "library_fixture.h"
#include "support/case_names.h"
#include "support/outside_lock.h"

#include <chrono>
#include <iterator>
#include <memory>

namespace velto::test
{
namespace
{

using Marks = LibraryFixture;

TEST_F(Marks, FavouritesFileRoundTrip)
{
    // Preset 1 keeps identifier 1001 and 1001 keeps 2001 through the scan; 2's line names a stale
    // identifier and 77 is no preset.
    writeFile(user + "Favorite", "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n!NUM#1#1001#1#\n"
                                 "!NUM#1001#2001#-1#\n!NUM#2#999#1#\n!NUM#77#5#1#\n");
    library.InitImageDisquePresets();
    EXPECT_EQ(library.presets().at(1).Favori, 1);
    EXPECT_EQ(library.presets().at(1001).Favori, -1);
    EXPECT_EQ(library.presets().at(2).Favori, 0);
    EXPECT_EQ(library.presets().count(77), 0u);

    library.EcriturePresetFavori();
    EXPECT_EQ(readFile(user + "Favorite"), "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n"
                                           "!NUM#1#1001#1#\n!NUM#1001#2001#-1#\n");
}

// Another instance may have written marks since this library read them: a library that changed no mark
// leaves the file to them when it goes.
TEST_F(Marks, DestructionWritesNothingUnlessTheLibraryChangedMarksItCouldNotWrite)
{
    const std::string marks = "!NUM#1#1001#1#\n";
    writeFile(user + "Favorite", marks);
    {
        CGestionPreset unscanned(&callback, kTypeProgramme);
        unscanned.SetPtInstall(factory.c_str(), user.c_str());
    }
    EXPECT_EQ(readFile(user + "Favorite"), marks) << "a library that never scanned keeps the file as it is";
    {
        CGestionPreset patterns(&callback, kTypeSequencer);
        patterns.SetPtInstall(factory.c_str(), user.c_str());
        patterns.InitImageDisquePresets();
        writeFile(user + "Favorite", marks + "!NUM#2#1002#1#\n"); // another instance's mark meanwhile
    }
    EXPECT_EQ(readFile(user + "Favorite"), marks + "!NUM#2#1002#1#\n");
}

// Each write takes the file's marks as they are now, with this library's own changes over them.
TEST_F(Marks, AWriteKeepsTheMarksAnotherInstanceWroteMeanwhile)
{
    writeFile(user + "Favorite", "!NUM#1#1001#1#\n");
    library.InitImageDisquePresets();
    ASSERT_EQ(library.presets().at(1).Favori, 1);
    // Another instance removes mark 1 and marks 1001; this one then marks preset 2.
    writeFile(user + "Favorite", "!NUM#1001#2001#-1#\n");
    const int identifier = library.presets().at(2).Identificateur;
    library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 2);
    EXPECT_EQ(readFile(user + "Favorite"), "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n"
                                           "!NUM#2#" +
                                               std::to_string(identifier) + "#1#\n!NUM#1001#2001#-1#\n");
    EXPECT_EQ(library.presets().at(1).Favori, 0) << "the removal is taken";
}

TEST_F(Marks, ALibraryWithoutMarksMakesNoFavouritesFileButEmptiesAnOldOne)
{
    std::remove((user + "Favorite").c_str());
    {
        CGestionPreset opened(&callback, kTypeProgramme);
        opened.SetPtInstall(factory.c_str(), user.c_str());
        opened.InitImageDisquePresets();
    }
    EXPECT_FALSE(pathExists(user + "Favorite")) << "opened and closed without a mark";

    writeFile(user + "Favorite", "!NUM#1#1001#1#\n");
    library.InitImageDisquePresets();
    ASSERT_EQ(library.presets().at(1).Favori, 1);
    library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1);
    EXPECT_EQ(readFile(user + "Favorite"), "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n")
        << "the last mark removed";
}

// The editor's requests run under the plug-in's store lock: a mark changed while another process holds the
// folder's lock is not written past it, nor waits for it; it stays through a rescan and a later write puts
// it in the file beside what the other process wrote.
TEST_F(Marks, AMarkChangedWhileAnotherProcessHoldsTheLockIsWrittenLater)
{
    const std::string header = "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n";
    writeFile(user + "Favorite", "!NUM#1#1001#1#\n");
    library.InitImageDisquePresets();
    const int identifier = library.presets().at(2).Identificateur;
    OutsideLockHolder other(user, user + "Favorite", "!NUM#1#1001#1#\n!NUM#1001#2001#-1#\n");
    ASSERT_TRUE(other.held());

    library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 2);
    EXPECT_EQ(readFile(user + "Favorite"), "!NUM#1#1001#1#\n") << "written past the lock";
    EXPECT_TRUE(library.marksWaiting());
    library.InitImageDisquePresets();
    EXPECT_EQ(library.presets().at(2).Favori, 1) << "a rescan keeps the mark that waits";

    other.release();
    library.WriteWaitingMarks();
    EXPECT_FALSE(library.marksWaiting());
    EXPECT_EQ(readFile(user + "Favorite"),
              header + "!NUM#1#1001#1#\n!NUM#2#" + std::to_string(identifier) + "#1#\n!NUM#1001#2001#-1#\n");
}

// A library whose marks still wait at its end does not wait for the lock: it merges them at once when the
// lock is free by then; otherwise they stay in their waiting file, where the next library to start finds
// them, and its merge puts them in the file once the holder lets go. The end only tries the lock, and so
// takes no longer with it held: the ends with the lock held are timed against the same ends with it free
// again (which merge and write besides), in turn, so that the machine's load weighs on both alike. An end
// that waited for the holder, which lets go only after it, would hang or take as long as its wait was allowed
// to.
TEST_F(Marks, MarksStillWaitingAtTheEndAreKept)
{
    constexpr double kEndSlack = 3.0;
    constexpr auto kEndAllowance = std::chrono::milliseconds(500);
    constexpr int kRounds = 3;
    struct Case
    {
        const char* name;
        bool releasedBeforeEnd;
    };
    const Case kCases[] = {{"lock free again", true}, {"lock held through the end", false}};
    std::chrono::steady_clock::duration ending[std::size(kCases)]{};
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t i = 0; i < std::size(kCases); ++i)
        {
            const Case& c = kCases[i];
            SCOPED_TRACE(rowTrace(kCases, c));
            writeFile(user + "Favorite", "");
            OutsideLockHolder other(user);
            ASSERT_TRUE(other.held());
            int identifier = 0;
            {
                auto library = std::make_unique<CGestionPreset>(&callback, kTypeProgramme);
                library->SetPtInstall(factory.c_str(), user.c_str());
                library->InitImageDisquePresets();
                identifier = library->presets().at(2).Identificateur;
                library->ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 2);
                ASSERT_TRUE(library->marksWaiting());
                if (c.releasedBeforeEnd)
                    other.release();
                const auto begin = std::chrono::steady_clock::now();
                library.reset();
                ending[i] += std::chrono::steady_clock::now() - begin;
            }
            const std::string mark = "!NUM#2#" + std::to_string(identifier) + "#1#";
            EXPECT_EQ(readFile(user + "Favorite").find(mark) != std::string::npos, c.releasedBeforeEnd);

            CGestionPreset next(&callback, kTypeProgramme);
            next.SetPtInstall(factory.c_str(), user.c_str());
            next.InitImageDisquePresets();
            EXPECT_EQ(next.presets().at(2).Favori, 1) << "the next library finds the mark";
            other.release();
            next.MergeWaitingMarks();
            EXPECT_NE(readFile(user + "Favorite").find(mark), std::string::npos);
        }
    EXPECT_LT(ending[1], kEndSlack * ending[0] + kEndAllowance) << "the end waited for the lock";
}

TEST_F(Marks, EveryInformationWriteLeavesAChangeFile)
{
    library.SetNumInstance(42);
    InfoPreset info = {};
    copyTextField(info.NomPreset, "Any");
    info.NumeroPreset = 1009;
    info.Identificateur = 5;
    ASSERT_EQ(library.EcritureInformationPreset(&info, -1, 0), 0);
    EXPECT_EQ(readFile(user + "Modif"), "!NUM_INSTANCE_MOD#000042#\n");
}

} // namespace
} // namespace velto::test
