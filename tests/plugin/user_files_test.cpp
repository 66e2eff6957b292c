// The files of the user folder as the outside world leaves them: a FIFO, a folder, a link to a file
// elsewhere, a huge file or a file without end under a name the plug-in reads never holds it up nor leads it
// to write elsewhere; two plug-in objects on one user folder keep each other's changes; while another process
// holds the folder's lock no close waits for it and no option, default or mark is lost, whether instances
// close or their process ends; temporary files of a process that died are cleared away.
#include "plugin/velto.h"

#include "plugin/overtaken_listings.h"
#include "plugin/plugin_rig.h"
#include "presets/user_default_file.h"
#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/file_text.h"
#include "support/hang_guard.h"
#include "support/outside_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::OutsideLockHolder;
using test::PluginRig;
using test::readFile;
using test::tick;

namespace fs = std::filesystem;

// A read that waits on a FIFO or on a file without end never returns. One that crawls through a huge file
// does, in seconds or minutes, depending on the machine's load: what shows it is the bytes the process read.
constexpr auto kWatchdog = velto::test::kHangGuard;
constexpr std::size_t kHugeFile = std::size_t{100} << 20;
constexpr std::uint64_t kMostACaseReads = kHugeFile / 10; // the library and the user files, a few MB at most
constexpr const char* kPrecious = "bytes that belong to another program\n";

/// The changes that wait beside the files of folder for its lock.
int waitingFiles(const std::string& folder)
{
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().find(".waiting-") != std::string::npos ? 1 : 0;
    return count;
}

enum class Thing
{
    Fifo,
    Folder,
    LinkOutside,
    Huge,
    EndlessProcFile, // a link to a file of /proc that reports the size 0 and reads on without end
};

void place(Thing thing, const std::string& path, const std::string& outside)
{
    switch (thing)
    {
    case Thing::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case Thing::Folder:
        fs::create_directories(path);
        break;
    case Thing::LinkOutside:
        std::ofstream(outside, std::ios::binary) << kPrecious;
        fs::create_symlink(outside, path);
        break;
    case Thing::Huge:
    {
        // Valid lines first, so that a reader that takes the file would change something; the rest is a hole.
        std::ofstream(path, std::ios::binary) << "!NUM#1#1001#1#\n!SUSTAIN_PEDAL#1#\n";
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kHugeFile)), 0);
        break;
    }
    case Thing::EndlessProcFile:
        fs::create_symlink("/proc/self/pagemap", path);
        break;
    }
}

/// The bytes this process has read from files so far, all its threads together.
std::uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value)
        if (field == "rchar:")
            return value;
    ADD_FAILURE() << "no count of the bytes read in /proc/self/io";
    return 0;
}

/// Opens every FIFO below folder for writing and closes it again: a reader stuck on one goes on.
void releaseFifos(const std::string& folder)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_fifo())
        {
            const int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
}

struct FileCase
{
    const char* name; // under the user folder
    Thing thing;
    bool afterCreation; // placed while the plug-in runs (its timer polls the change file)
};

TEST(UserFiles, NoThingUnderAFileNameHoldsThePlugInUpOrLeadsItToWriteElsewhere)
{
    const FileCase kCases[] = {
        {"options", Thing::Fifo, false},
        {"options", Thing::Folder, false},
        {"options", Thing::LinkOutside, false},
        {"options", Thing::Huge, false},
        {"options", Thing::EndlessProcFile, false},
        {"Favorite", Thing::Fifo, false},
        {"Favorite", Thing::Folder, false},
        {"Favorite", Thing::LinkOutside, false},
        {"Favorite", Thing::Huge, false},
        {"Favorite", Thing::EndlessProcFile, false},
        {"InitSettings", Thing::Fifo, false},
        {"InitSettings", Thing::Folder, false},
        {"InitSettings", Thing::LinkOutside, false},
        {"InitSettings", Thing::Huge, false},
        {"InitSettings", Thing::EndlessProcFile, false},
        {"preset1000.inf", Thing::Fifo, false},
        {"preset1000.inf", Thing::Huge, false},
        {"preset1000.prt", Thing::Fifo, false},
        {"preset1000.prt", Thing::Huge, false},
        {"Sequencer/Favorite", Thing::Fifo, false},
        {"Sequencer/preset1000.inf", Thing::Fifo, false},
        {"Modif", Thing::Fifo, false},
        {"Modif", Thing::LinkOutside, false},
        {"Modif", Thing::Fifo, true},
        {"Modif", Thing::Folder, true},
        {"Modif", Thing::LinkOutside, true},
        {"Modif", Thing::Huge, true},
    };
    for (const FileCase& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        PluginRig rig;
        fs::create_directories(rig.userFolder() + "Sequencer");
        const std::string path = rig.userFolder() + c.name;
        const std::string outside = rig.config() + "/elsewhere";
        // The user file of a preset needs its information file beside it to be read at all.
        if (std::string(c.name).find(".prt") != std::string::npos)
            fs::copy(std::string(velto::build::kTestDataDir) + "/Factory/preset0001.inf",
                     rig.userFolder() + "preset1000.inf");
        if (!c.afterCreation)
            place(c.thing, path, outside);

        const std::uint64_t readBefore = bytesRead();
        auto run = std::async(std::launch::async,
                              [&]
                              {
                                  auto plugin = rig.make();
                                  if (c.afterCreation)
                                      place(c.thing, path, outside);
                                  tick(*plugin, 20); // two polls of the change file
                                  const bool ready = plugin->isReady();
                                  const float pedal = plugin->zone().sustainPedal;
                                  plugin.reset();
                                  return ready && pedal == 0.0f;
                              });
        const bool returned = run.wait_for(kWatchdog) == std::future_status::ready;
        if (!returned)
            releaseFifos(rig.config());
        ASSERT_TRUE(returned) << "the plug-in was held up";
        EXPECT_TRUE(run.get()) << "ready, with nothing taken from the file";
        EXPECT_LT(bytesRead() - readBefore, kMostACaseReads) << "the file was read through";
        if (c.thing == Thing::LinkOutside)
        {
            EXPECT_EQ(readFile(outside), kPrecious) << "the link's target is untouched";
        }
    }
}

// Each object holds the options, defaults and marks it read at its start; a change of each stays in the
// files, whatever the other wrote meanwhile.
TEST(UserFiles, TwoPlugInsOnOneUserFolderKeepEachOthersChanges)
{
    PluginRig rig;
    auto a = rig.make();
    auto b = rig.make();

    b->setParameterAutomated(321, 2.0f); // "Wheel Incr : 0.1"
    a->setParameterAutomated(319, 1.0f); // "Sustain Pedal Opened"
    const std::string options = readFile(rig.userFolder() + "options");
    EXPECT_NE(options.find("!INCR_WHEEL#2.000000e+00#"), std::string::npos) << options;
    EXPECT_NE(options.find("!SUSTAIN_PEDAL#1#"), std::string::npos) << options;

    b->SetValeurDefaut(8, 0.25f); // filter cutoff
    a->SetValeurDefaut(9, 0.75f); // filter resonance
    {
        auto reader = rig.make(); // reads the file at its start
        EXPECT_EQ(reader->GetValeurDefaut(8), 0.25f);
        EXPECT_EQ(reader->GetValeurDefaut(9), 0.75f);
    }

    // B marks a preset; A, which changed no mark, closes and must not take it away.
    CGestionPreset& marksOfB = b->libraries().GestionPresetProgramme;
    const int identifier = marksOfB.presets().at(1).Identificateur;
    marksOfB.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1);
    const std::string mark = "!NUM#1#" + std::to_string(identifier) + "#1#";
    ASSERT_NE(readFile(rig.userFolder() + "Favorite").find(mark), std::string::npos);
    a.reset();
    EXPECT_NE(readFile(rig.userFolder() + "Favorite").find(mark), std::string::npos);

    // A new object marks another preset: both marks stay, through both closes.
    auto c = rig.make();
    CGestionPreset& marksOfC = c->libraries().GestionPresetProgramme;
    marksOfC.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, 2);
    b.reset();
    c.reset();
    const std::string favourites = readFile(rig.userFolder() + "Favorite");
    EXPECT_NE(favourites.find(mark), std::string::npos) << favourites;
    EXPECT_NE(favourites.find("!NUM#2#"), std::string::npos) << favourites;
}

// An option stored from the editor while another process holds the folder's lock is not written past that
// lock, and not lost: it waits (the store itself returns at once, so no host thread waits behind it) and a
// timer tick after the lock is free merges it with what the other process wrote under its lock.
TEST(UserFiles, AnOptionStoredWhileAnotherProcessHoldsTheLockIsMergedLater)
{
    PluginRig rig;
    auto plugin = rig.make();
    const std::string options = rig.userFolder() + "options";
    OutsideLockHolder other(rig.userFolder(), options, "!INCR_WHEEL#2.000000e+00#\n");
    ASSERT_TRUE(other.held());

    plugin->setParameterAutomated(319, 1.0f); // "Sustain Pedal Opened"
    tick(*plugin, 5);
    EXPECT_EQ(readFile(options).find("!SUSTAIN_PEDAL#1#"), std::string::npos) << "written past the lock";

    other.release();
    tick(*plugin);
    const std::string merged = readFile(options);
    EXPECT_NE(merged.find("!SUSTAIN_PEDAL#1#"), std::string::npos) << merged;
    EXPECT_NE(merged.find("!INCR_WHEEL#2.000000e+00#"), std::string::npos) << merged;
}

// A default stored from the editor while another process holds the folder's lock is the same: the plug-in
// holds it at once, the file takes it only under the lock, merged with the defaults the other process wrote,
// at a timer tick after the lock is free or at the close.
TEST(UserFiles, ADefaultStoredWhileAnotherProcessHoldsTheLockIsMergedLater)
{
    // What the other process writes under its lock: its own cutoff default.
    std::string theirFile;
    {
        PluginRig theirRig;
        theirRig.make()->SetValeurDefaut(8, 0.25f);
        theirFile = readFile(theirRig.userFolder() + UserDefaultFile::kFileName);
    }

    struct Case
    {
        const char* name;
        bool closed; // the plug-in closes once the lock is free, before any tick
    };
    const Case kCases[] = {{"a tick after the lock is free", false}, {"the close", true}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(velto::test::rowTrace(kCases, c));
        PluginRig rig;
        auto plugin = rig.make();
        const std::string file = rig.userFolder() + UserDefaultFile::kFileName;
        OutsideLockHolder other(rig.userFolder(), file, theirFile);
        ASSERT_TRUE(other.held());

        plugin->SetValeurDefaut(9, 0.75f); // filter resonance
        EXPECT_EQ(plugin->GetValeurDefaut(9), 0.75f);
        tick(*plugin, 5);
        EXPECT_FALSE(fs::exists(file)) << "written past the lock";

        other.release();
        if (c.closed)
            plugin.reset();
        else
            tick(*plugin);
        auto reader = rig.make(); // reads the file at its start
        EXPECT_EQ(reader->GetValeurDefaut(8), 0.25f) << "the other process's default is kept";
        EXPECT_EQ(reader->GetValeurDefaut(9), 0.75f);
    }
}

// A change that waited for the lock never comes back over a newer one: once another instance has stored a
// newer value of the same option or default (the waiting change merged first), the first instance's later
// ticks and its close leave the newer value.
TEST(UserFiles, AChangeThatWaitedNeverReturnsOverANewerOne)
{
    PluginRig rig;
    auto first = rig.make();
    auto second = rig.make();
    {
        OutsideLockHolder other(rig.userFolder());
        ASSERT_TRUE(other.held());
        first->setParameterAutomated(319, 1.0f);
        first->SetValeurDefaut(9, 0.75f);
    }
    second->setParameterAutomated(319, 0.0f);
    second->SetValeurDefaut(9, 0.25f);
    tick(*first, 12); // past a poll for changes left waiting
    first.reset();
    const std::string options = readFile(rig.userFolder() + "options");
    EXPECT_NE(options.find("!SUSTAIN_PEDAL#0#"), std::string::npos) << options;
    EXPECT_EQ(rig.make()->GetValeurDefaut(9), 0.25f);
}

// More defaults wait than one merge takes: an instance that starts while they wait, and the first one after
// the lock is free, whose start merges only the oldest of them, take the newest value; so does the instance
// that stored them, and the file once its ticks have merged them all.
TEST(UserFiles, AnInstanceTakesTheNewestOfManyWaitingDefaults)
{
    constexpr int kStores = 40;
    const auto value = [](int n) { return static_cast<float>(n) / 64.0f; }; // exact in the file's "%e"
    PluginRig rig;
    auto storing = rig.make();
    {
        OutsideLockHolder other(rig.userFolder());
        ASSERT_TRUE(other.held());
        for (int n = 1; n <= kStores; ++n)
            storing->SetValeurDefaut(8, value(n));
        ASSERT_EQ(waitingFiles(rig.userFolder()), kStores);
        EXPECT_EQ(rig.make()->GetValeurDefaut(8), value(kStores)) << "started while the lock is held";
    }
    auto first = rig.make();
    EXPECT_EQ(first->GetValeurDefaut(8), value(kStores)) << "the first to start once the lock is free";
    EXPECT_GT(waitingFiles(rig.userFolder()), 0) << "its start merged them all: nothing left to read past";

    tick(*storing, 12); // past a poll for changes left waiting
    EXPECT_EQ(storing->GetValeurDefaut(8), value(kStores));
    EXPECT_EQ(first->GetValeurDefaut(8), value(kStores));
    EXPECT_EQ(waitingFiles(rig.userFolder()), 0);
    EXPECT_EQ(rig.make()->GetValeurDefaut(8), value(kStores)) << "from the file alone";
}

// A change still waiting when the plug-in closes is merged at the close when the lock is free by then.
TEST(UserFiles, AnOptionStillWaitingAtTheCloseIsMergedWhenTheLockIsFree)
{
    PluginRig rig;
    auto plugin = rig.make();
    OutsideLockHolder other(rig.userFolder());
    ASSERT_TRUE(other.held());
    plugin->setParameterAutomated(319, 1.0f);
    other.release();
    plugin.reset();
    const std::string options = readFile(rig.userFolder() + "options");
    EXPECT_NE(options.find("!SUSTAIN_PEDAL#1#"), std::string::npos) << options;
    EXPECT_EQ(waitingFiles(rig.userFolder()), 0);
}

// A close only tries the lock, and so takes no longer while another process holds it: the closes are compared
// with the same closes beside a free lock, in turn, so that the machine's load weighs on both alike. One that
// waited for the holder, which lets go only after the last close, would hang or take as long as its wait was
// allowed to, for each file it had to write.
constexpr double kCloseSlack = 3.0;
constexpr auto kCloseAllowance = std::chrono::milliseconds(500);

/// User presets 1001 to 1000 + count, copies of a factory preset, for marks of their own.
void addUserPresets(const PluginRig& rig, int count)
{
    for (int n = 1; n <= count; ++n)
        for (const char* extension : {".inf", ".prt"})
            fs::copy(std::string(velto::build::kTestDataDir) + "/Factory/preset0001" + extension,
                     rig.userFolder() + "preset" + std::to_string(1000 + n) + extension);
}

std::string markLine(int number, int identifier, int mark)
{
    return "!NUM#" + std::to_string(number) + "#" + std::to_string(identifier) + "#" + std::to_string(mark) +
           "#";
}

// Eight instances close one after the other, as a host closes a project, while another process holds the
// user folder's lock through all the closes. No close waits for it; once it lets go, the next instance to
// start finds every option, default and mark the eight stored, and the files take them.
TEST(UserFiles, InstancesClosedWhileAnotherProcessHoldsTheLockCloseAtOnceAndLoseNothing)
{
    struct Option
    {
        int index;
        float value;
        const char* line;
    };
    const Option kOptions[] = {
        {319, 1.0f, "!SUSTAIN_PEDAL#1#"},         {320, 2.0f, "!CHOIX_TAILLE_GUI#2#"},
        {321, 2.0f, "!INCR_WHEEL#2.000000e+00#"}, {322, 0.0f, "!LAYER_LOCKED#0.000000e+00#"},
        {325, 0.0f, "!POP_UP_ACTIVE#0#"},         {326, 0.0f, "!POP_UP_SWITCH_ACTIVE#0#"},
        {328, 1.0f, "!FREQ_AS_BPM#1#"},           {329, 2.0f, "!RAFRAICHISSEMENT_VUMETRE#2.000000e+00#"},
    };
    constexpr int kInstances = 8;
    // Each instance stores an option, a default and a mark of its own.
    struct Rig
    {
        PluginRig folders;
        std::vector<std::unique_ptr<CVelto>> plugins;
        std::vector<std::string> marks;
        std::chrono::steady_clock::duration closing{};
    };
    const auto open = [&](Rig& rig)
    {
        fs::create_directories(rig.folders.userFolder());
        addUserPresets(rig.folders, kInstances);
        rig.folders.point();
        for (int i = 0; i < kInstances; ++i)
            rig.plugins.push_back(rig.folders.make());
    };
    const auto store = [&](Rig& rig)
    {
        for (int i = 0; i < kInstances; ++i)
        {
            CVelto& plugin = *rig.plugins[static_cast<std::size_t>(i)];
            plugin.setParameterAutomated(kOptions[i].index, kOptions[i].value);
            plugin.SetValeurDefaut(8 + i, 0.125f * static_cast<float>(i + 1));
            CGestionPreset& library = plugin.libraries().GestionPresetProgramme;
            const int number = 1001 + i;
            library.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, number);
            rig.marks.push_back(markLine(number, library.presets().at(number).Identificateur, 1));
            tick(plugin, 2);
        }
    };
    Rig held;
    Rig free;
    open(free);
    store(free);
    open(held);
    OutsideLockHolder other(held.folders.userFolder());
    ASSERT_TRUE(other.held());
    store(held);
    for (int i = 0; i < kInstances; ++i)
        for (Rig* rig : {&held, &free})
        {
            const auto begin = std::chrono::steady_clock::now();
            rig->plugins[static_cast<std::size_t>(i)].reset();
            rig->closing += std::chrono::steady_clock::now() - begin;
        }
    EXPECT_LT(held.closing, kCloseSlack * free.closing + kCloseAllowance) << "the closes waited for the lock";
    const std::string unmerged =
        readFile(held.folders.userFolder() + "options") + readFile(held.folders.userFolder() + "Favorite");
    for (int i = 0; i < kInstances; ++i)
    {
        EXPECT_EQ(unmerged.find(kOptions[i].line), std::string::npos) << "written past the lock";
        EXPECT_EQ(unmerged.find(held.marks[static_cast<std::size_t>(i)]), std::string::npos)
            << "written past the lock";
    }

    other.release();
    held.folders.point();
    auto next = held.folders.make();
    const std::string options = readFile(held.folders.userFolder() + "options");
    const std::string favourites = readFile(held.folders.userFolder() + "Favorite");
    for (int i = 0; i < kInstances; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NE(options.find(kOptions[i].line), std::string::npos) << options;
        EXPECT_EQ(next->GetValeurDefaut(8 + i), 0.125f * static_cast<float>(i + 1));
        EXPECT_NE(favourites.find(held.marks[static_cast<std::size_t>(i)]), std::string::npos) << favourites;
    }
    EXPECT_EQ(waitingFiles(held.folders.userFolder()), 0) << "the start merged them all into the files";
}

// Eight host processes store eight different defaults, then close at once while another process holds the
// lock: each close is quick, and once the lock is free every default is in the file.
TEST(UserFiles, ProcessesClosingAtOnceWhileTheLockIsHeldKeepEveryDefault)
{
    constexpr int kProcesses = 8;
    PluginRig rig;
    fs::create_directories(rig.userFolder() + "Sequencer");
    OutsideLockHolder other(rig.userFolder());
    ASSERT_TRUE(other.held());
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr); // nothing buffered may be written twice
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(go[1]);
            auto plugin = rig.make();
            plugin->SetValeurDefaut(8 + p, 0.125f * static_cast<float>(p + 1));
            (void)!::write(ready[1], "r", 1);
            char byte = 0;
            (void)!::read(go[0], &byte, 1); // every process closes when the parent lets them all go
            plugin.reset();
            _exit(0);
        }
        children.push_back(child);
    }
    ::close(ready[1]);
    ::close(go[0]);
    for (int p = 0; p < kProcesses; ++p)
    {
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    }
    ::close(go[1]);
    ::close(ready[0]);
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a close failed: " << status;
    }
    // Every default still waits in a file of its own: none was written past the lock.
    EXPECT_EQ(waitingFiles(rig.userFolder()), kProcesses);

    other.release();
    auto next = rig.make();
    for (int p = 0; p < kProcesses; ++p)
        EXPECT_EQ(next->GetValeurDefaut(8 + p), 0.125f * static_cast<float>(p + 1)) << "process " << p;
    EXPECT_EQ(waitingFiles(rig.userFolder()), 0);
}

// A host process that ends without closing the plug-in, while another process holds the lock, loses
// nothing it stored: the next instance to start takes it.
TEST(UserFiles, AProcessThatEndsWithoutClosingLosesNothingStored)
{
    PluginRig rig;
    fs::create_directories(rig.userFolder() + "Sequencer");
    OutsideLockHolder other(rig.userFolder());
    ASSERT_TRUE(other.held());
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        auto plugin = rig.make();
        plugin->setParameterAutomated(319, 1.0f);
        plugin->SetValeurDefaut(9, 0.75f);
        plugin->libraries().GestionPresetProgramme.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                  nullptr, nullptr, 1, 1);
        tick(*plugin, 2);
        _exit(0); // no close, no destructor
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    other.release();
    auto next = rig.make();
    EXPECT_NE(readFile(rig.userFolder() + "options").find("!SUSTAIN_PEDAL#1#"), std::string::npos);
    EXPECT_EQ(next->GetValeurDefaut(9), 0.75f);
    const int identifier = next->libraries().GestionPresetProgramme.presets().at(1).Identificateur;
    EXPECT_NE(readFile(rig.userFolder() + "Favorite").find(markLine(1, identifier, 1)), std::string::npos);
    EXPECT_EQ(next->libraries().GestionPresetProgramme.presets().at(1).Favori, 1);
    EXPECT_EQ(waitingFiles(rig.userFolder()), 0);
}

// Merges of other instances overtake every read of the user files that an instance makes at its start and at
// its ticks, while another process holds the folder's lock: the instance takes none of those reads as whole.
// It reads them again at each tick, and the first tick once the reads go through takes every option,
// default and mark in the folder (here, those that another instance stored after the start).
TEST(UserFiles, ReadsThatMergesKeptOvertakingAreReadAgainAtTheNextTick)
{
    PluginRig rig;
    fs::create_directories(rig.userFolder() + "Sequencer");
    std::unique_ptr<CVelto> plugin;
    {
        OutsideLockHolder other(rig.userFolder());
        ASSERT_TRUE(other.held());
        const test::OvertakenListings overtaken({"options", UserDefaultFile::kFileName, "Favorite"});
        plugin = rig.make();
        tick(*plugin, 2);
    }
    {
        auto another = rig.make();
        another->setParameterAutomated(319, 1.0f); // "Sustain Pedal Opened"
        another->SetValeurDefaut(9, 0.75f);
        another->libraries().GestionPresetProgramme.ChangeNomChamp(nullptr, nullptr, nullptr, nullptr,
                                                                   nullptr, nullptr, nullptr, 1, 1);
    }
    CGestionPreset& library = plugin->libraries().GestionPresetProgramme;
    ASSERT_EQ(plugin->getParameter(319), 0.0f);
    ASSERT_EQ(library.presets().at(1).Favori, 0);
    tick(*plugin);
    EXPECT_EQ(plugin->getParameter(319), 1.0f);
    EXPECT_EQ(plugin->GetValeurDefaut(9), 0.75f);
    EXPECT_EQ(library.presets().at(1).Favori, 1);
}

void makeOld(const std::string& path)
{
    const timeval hourAgo{std::time(nullptr) - 3600, 0};
    const timeval times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST(UserFiles, TemporariesOfAProcessThatDiedGoAtTheStart)
{
    PluginRig rig;
    fs::create_directories(rig.userFolder() + "Sequencer");
    const std::vector<std::string> stale = {"options.velto-tmp-Ab12Cd", "Favorite.velto-tmp-000000",
                                            "Sequencer/preset1003.prt.velto-tmp-xYz987"};
    // Files of the user's that only look like temporaries stay, however old.
    const std::vector<std::string> users = {"notes.tmp-backup", "Sequencer/ideas.tmp-draft1"};
    for (const std::string& name : stale)
    {
        std::ofstream(rig.userFolder() + name) << "half";
        makeOld(rig.userFolder() + name);
    }
    for (const std::string& name : users)
    {
        std::ofstream(rig.userFolder() + name) << kPrecious;
        makeOld(rig.userFolder() + name);
    }
    const std::string fresh =
        rig.userFolder() + "InitSettings.velto-tmp-Qq1234"; // another process writes it now
    std::ofstream(fresh) << "half";
    auto plugin = rig.make();
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(rig.userFolder() + name)) << name;
    for (const std::string& name : users)
        EXPECT_EQ(readFile(rig.userFolder() + name), kPrecious) << name;
    EXPECT_TRUE(fs::exists(fresh));
}

} // namespace
} // namespace velto
