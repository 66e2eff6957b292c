#include "presets/user_default_file.h"

#include "params/param_keys.h"
#include "support/case_names.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace velto::test
{
namespace
{

int waitingFiles(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().find(".waiting-") != std::string::npos ? 1 : 0;
    return count;
}

class UserDefaults : public ::testing::Test
{
protected:
    float& detune(DefaultPrograms& d) { return d.ProgrammeDefaut.global[findParamKey("DETUNE")->position]; }
    bool isBuiltIn(const DefaultPrograms& d)
    {
        return std::memcmp(&d.ProgrammeDefaut, &builtIn.ProgrammeDefaut, sizeof d.ProgrammeDefaut) == 0;
    }

    UserDefaults() { builtIn.InitValeurDefaut(); }

    /// Stores the whole table as the plug-in does when the editor makes a program the default: noted, then
    /// a change in a waiting file merged into the file.
    int storeTable(const std::string& userFolder, const DefaultPrograms& table)
    {
        UserDefaultWriter writer;
        writer.ChangeAll();
        return writer.Flush(userFolder, table);
    }

    TempDir root;
    std::string folder = root.path() + "/";
    ParamContext context;
    DefaultPrograms builtIn;
    DefaultPrograms defaults;
};

TEST_F(UserDefaults, MissingFileGivesTheBuiltInTable)
{
    defaults.InitValeurDefaut();
    detune(defaults) = 0.9f;
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, defaults, context), 0);
    EXPECT_TRUE(isBuiltIn(defaults));
}

// Whether the whole table or one default was stored, the file holds the whole table: two version lines,
// then the eight lines of index 0, and every other line of the body.
TEST_F(UserDefaults, FileStartsWithTwoVersionLinesThenIndexZero)
{
    std::string whole;
    for (const bool oneDefault : {false, true})
    {
        SCOPED_TRACE(oneDefault ? "one default stored" : "the whole table stored");
        TempDir dir;
        const std::string userFolder = dir.path() + "/";
        defaults.InitValeurDefaut();
        if (oneDefault)
        {
            UserDefaultWriter writer;
            writer.Change(defaults, 8, 0.25f, 0, 0);
            ASSERT_EQ(writer.Flush(userFolder, defaults), 0);
        }
        else
        {
            ASSERT_EQ(storeTable(userFolder, defaults), 0);
        }
        const std::string text = readFile(userFolder + "InitSettings");
        const std::vector<std::string> lines = linesOf(text);
        ASSERT_GT(lines.size(), 10u);
        EXPECT_EQ(lines[0], "!VERSION_PRESET#2.000000e+00#");
        EXPECT_EQ(lines[1], "!VERSION_PRESET#2.000000e+00#");
        for (int layer = 0; layer < 8; ++layer)
            EXPECT_EQ(lines[static_cast<std::size_t>(2 + layer)].rfind(
                          "!COARSE_TUNE_OSCILLATEUR1#" + std::to_string(layer) + "#", 0),
                      0u);
        EXPECT_EQ(waitingFiles(userFolder), 0);
        if (oneDefault)
        {
            EXPECT_EQ(linesOf(whole).size(), lines.size()) << "the file holds the whole table";
        }
        whole = text;
    }
}

TEST_F(UserDefaults, WrittenTableReadsBack)
{
    defaults.InitValeurDefaut();
    detune(defaults) = 0.25f;
    defaults.ProgrammeDefaut.layers[6].Valeurs[1] = 0.875f;
    ASSERT_EQ(storeTable(folder, defaults), 0);
    DefaultPrograms back;
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, back, context), 1);
    EXPECT_EQ(detune(back), 0.25f);
    EXPECT_EQ(back.ProgrammeDefaut.layers[6].Valeurs[1], 0.875f);
    back.ProgrammeDefaut.layers[6].Valeurs[1] = builtIn.ProgrammeDefaut.layers[6].Valeurs[1];
    detune(back) = detune(builtIn);
    // Every value is back to the built-in one, the empty texts of the information block included.
    EXPECT_TRUE(isBuiltIn(back));
}

// Every merge writes the file again from what it read: a file that reads back as it was written stays the
// same bytes however many merges follow (the empty texts of a new table's information block once moved
// one entry on at each).
TEST_F(UserDefaults, MergesKeepTheFileAsItWasWritten)
{
    defaults.InitValeurDefaut();
    defaults.SetValeurDefaut(8, 0.25f, 0, 0);
    ASSERT_EQ(storeTable(folder, defaults), 0);
    const std::string written = readFile(folder + "InitSettings");
    ASSERT_NE(written.find("!PRESET##\n!BANQUE##\n"), std::string::npos);
    for (int merge = 1; merge <= 3; ++merge)
    {
        UserDefaultWriter writer;
        writer.Change(defaults, 8, 0.25f, 0, 0); // the same value: the merge writes the file again
        ASSERT_EQ(writer.Flush(folder, defaults), 0);
        EXPECT_EQ(readFile(folder + "InitSettings"), written) << "after merge " << merge;
    }
}

TEST_F(UserDefaults, SingleLineChangesOneValue)
{
    writeFile(folder + "InitSettings", "!DETUNE#1#2.500000e-01#\n");
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, defaults, context), 1);
    EXPECT_EQ(detune(defaults), 0.25f);
    detune(defaults) = detune(builtIn);
    EXPECT_TRUE(isBuiltIn(defaults));
}

TEST_F(UserDefaults, UnusableFoldersAreRefused)
{
    const std::string longFolder = "/" + std::string(210, 'd') + "/";
    defaults.InitValeurDefaut();
    detune(defaults) = 0.9f;
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(longFolder, defaults, context), 0);
    EXPECT_EQ(detune(defaults), 0.9f) << "a path that is too long leaves the table alone";
    EXPECT_EQ(storeTable(longFolder, defaults), -1);
    EXPECT_EQ(storeTable(folder + "missing/", defaults), -1);
    EXPECT_FALSE(std::filesystem::exists(folder + "missing"));

    // A folder where the file belongs is neither read nor replaced: a store reports the failure, and its
    // change waits beside the folder for a later merge.
    std::filesystem::create_directory(folder + "InitSettings");
    EXPECT_EQ(UserDefaultFile::LectureFichierDefaut(folder, defaults, context), 0);
    EXPECT_TRUE(isBuiltIn(defaults));
    detune(defaults) = 0.9f;
    EXPECT_EQ(storeTable(folder, defaults), -1);
    EXPECT_TRUE(std::filesystem::is_directory(folder + "InitSettings"));
    EXPECT_EQ(waitingFiles(folder), 1);
}

// Eight instances store eight different defaults at once, whatever stands at the folder's ".lock": each
// merge runs under a lock really held, and a store that finds it held leaves its default waiting for the
// next merge, so every default stays in the file.
TEST_F(UserDefaults, DefaultsStoredAtOnceAllStayWhateverStandsAtTheLock)
{
    enum class LockThing
    {
        Fifo,
        Folder,
        Link,
    };
    struct Case
    {
        const char* name;
        LockThing thing;
    };
    const Case kCases[] = {
        {"FIFO", LockThing::Fifo}, {"folder", LockThing::Folder}, {"link", LockThing::Link}};
    constexpr int kWriters = 8;
    constexpr int kRounds = 4;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        for (int round = 0; round < kRounds; ++round)
        {
            TempDir dir;
            const std::string userFolder = dir.path() + "/";
            const std::string lock = userFolder + ".lock";
            switch (c.thing)
            {
            case LockThing::Fifo:
                ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
                break;
            case LockThing::Folder:
                std::filesystem::create_directory(lock);
                break;
            case LockThing::Link:
                writeFile(dir.file("elsewhere"), "outside");
                std::filesystem::create_symlink(dir.file("elsewhere"), lock);
                break;
            }
            std::vector<DefaultPrograms> instances(kWriters);
            for (DefaultPrograms& d : instances)
                UserDefaultFile::LectureFichierDefaut(userFolder, d, context);
            std::atomic<int> ready{0};
            std::vector<std::thread> writers;
            for (int w = 0; w < kWriters; ++w)
                writers.emplace_back(
                    [&, w]
                    {
                        ready.fetch_add(1);
                        while (ready.load() < kWriters)
                            std::this_thread::yield();
                        DefaultPrograms& defaults = instances[static_cast<std::size_t>(w)];
                        UserDefaultWriter writer;
                        writer.Change(defaults, 8 + w, 0.125f * static_cast<float>(w + 1), 0, 0);
                        writer.Flush(userFolder, defaults);
                    });
            for (std::thread& t : writers)
                t.join();
            UserDefaultWriter().Merge(userFolder); // whatever still waits
            EXPECT_EQ(waitingFiles(userFolder), 0);
            DefaultPrograms back;
            ASSERT_EQ(UserDefaultFile::LectureFichierDefaut(userFolder, back, context), 1);
            for (int w = 0; w < kWriters; ++w)
                EXPECT_EQ(back.GetValeurDefaut(8 + w, 0, 0), 0.125f * static_cast<float>(w + 1))
                    << "round " << round << ", index " << 8 + w;
            if (c.thing == LockThing::Link)
            {
                EXPECT_EQ(readFile(dir.file("elsewhere")), "outside");
            }
        }
    }
}

} // namespace
} // namespace velto::test
