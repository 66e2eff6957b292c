#include "presets/library_rescan.h"

#include "plugin_stand_in.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace velto::test
{
namespace
{

namespace fs = std::filesystem;
using platform::BackgroundWork;

/// The plug-in's part, counting the information keys that the libraries read.
class CountingStandIn : public PluginStandIn
{
public:
    int LectureParametresInformation(FILE* file, InfoPreset* info) override
    {
        informationReads.fetch_add(1);
        return PluginStandIn::LectureParametresInformation(file, info);
    }
    std::atomic<int> informationReads{0};
};

/// One instance on a copy of the fixture library of its own, scanned, with user preset 1001 loaded.
struct Instance
{
    Instance()
    {
        copyFixtureLibrary(root.path());
        fs::create_directories(user + "Sequencer");
        folders.status = platform::FolderStatus::Ready;
        folders.user = user;
        folders.sequencer = user + "Sequencer/";
        plugin.libraries.LectureRepertoireInstall(folders, factory);
        plugin.libraries.InitImageDisquePresets(4, 3, 0, 0);
        plugin.libraries.LecturePreset(1001);
    }
    CGestionPreset& programs() { return plugin.libraries.GestionPresetProgramme; }

    TempDir root;
    std::string factory = root.file("Factory/");
    std::string user = root.file("User/");
    platform::UserFolders folders;
    CountingStandIn plugin;
    platform::ClaimableMutex store;
    LibraryRescan rescan{plugin.libraries, store};
};

/// Another instance's new user preset: a copy of 1002 under a name and identifier of its own.
void addPreset(Instance& instance, int number, const std::string& name)
{
    std::string text = readFile(instance.user + "preset1002.inf");
    text += "!NOM_PRESET#" + name + "#\n!IDENTIFICATEUR#" + std::to_string(number * 10) + "#\n";
    writeFile(instance.user + "preset" + std::to_string(number) + ".inf", text);
    fs::copy_file(instance.user + "preset1002.prt",
                  instance.user + "preset" + std::to_string(number) + ".prt");
}

std::string text(const char* field, std::size_t size = kInfoNameSize)
{
    return std::string(field, strnlen(field, size));
}

std::string recordText(const InfoPreset& info)
{
    std::ostringstream out;
    out << info.NumeroPreset << " " << text(info.NomPreset) << " | " << text(info.NomBanque) << " | "
        << text(info.NomAuteur) << " | " << text(info.NomProjet) << " | " << text(info.NomGenre) << " | "
        << text(info.NomType) << " | " << text(info.NomFeeling) << " | mark " << info.Favori << " id "
        << info.Identificateur << " factory " << info.Usine << " modified "
        << text(info.DateModification, kInfoDateSize);
    return out.str();
}

/// Everything of a library that a scan and the match after it set: the store, the list, the groups, the field
/// lists, the current position and the texts of the preset loaded.
std::string describe(CGestionPreset& library)
{
    std::ostringstream out;
    out << "total " << library.RetourneNombrePresetTotal() << " unread " << library.marksUnread() << " at "
        << library.RetourneGroupeCourant(kLevelGroup) << "/" << library.RetourneGroupeCourant(kLevelSubGroup)
        << "/" << library.RetournePresetCourant() << " sorted by " << library.RetourneTriCourant(kLevelGroup)
        << "," << library.RetourneTriCourant(kLevelSubGroup) << "\n";
    for (const auto& [number, info] : library.presets())
        out << "store " << recordText(info) << "\n";
    for (const InfoPreset& info : library.sortedPresets())
        out << "list " << recordText(info) << "\n";
    for (const auto& [g, group] : library.groups())
    {
        out << "group " << g << " " << text(group.NomGroupe) << " " << group.NbrSousGroupe << " "
            << group.NbrPresetGroupe << "\n";
        for (const auto& [s, sub] : group.SousGroupes)
        {
            out << "  sub " << s << " " << text(sub.NomSousGroupe) << " " << sub.NbrPreset << ":";
            for (const auto& [k, preset] : sub.Presets)
                out << " " << preset.NumeroPreset << "@" << preset.Index;
            out << "\n";
        }
    }
    for (int field = 0; field < 6; ++field)
    {
        const ListeChampPreset& list = library.fieldList(field);
        out << "field " << field << " " << list.Nbr << ":";
        for (const ChampElement& element : list.Elements)
            out << " " << text(element.Texte);
        out << "\n";
    }
    for (int which = 0; which < 7; ++which)
        out << "loaded " << library.loadedText(which) << "\n";
    return out.str();
}

bool sameRecord(const InfoPreset& a, const InfoPreset& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// Holds the first read in the read hook, once it has read the files, until open(); later reads pass.
class FirstReadGate
{
public:
    std::function<void()> hook()
    {
        return [this]
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (++reads_ > 1)
                return;
            changed_.notify_all();
            changed_.wait_for(lock, kHangGuard, [this] { return open_; });
        };
    }
    /// Waits until the first read has read the files.
    bool waitForFirstRead()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kHangGuard, [this] { return reads_ > 0; });
    }
    void open()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int reads()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int reads_ = 0;
    bool open_ = false;
};

// Another instance's change, made in the folders of both instances before they rescan.
struct FolderChange
{
    const char* name;
    std::function<void(Instance&)> apply;
};

const FolderChange kFolderChanges[] = {
    {"a user preset added", [](Instance& i) { addPreset(i, 1004, "Added"); }},
    {"the current preset renamed",
     [](Instance& i) {
         writeFile(i.user + "preset1001.inf", readFile(i.user + "preset1001.inf") + "!NOM_PRESET#Renamed#\n");
     }},
    // No preset matches the current program any more: the match stores it as a new preset.
    {"the current preset removed", [](Instance& i) { writeFile(i.user + "preset1001.inf", "!removed#"); }},
    {"marks given",
     [](Instance& i)
     {
         const int identifier = i.programs().presets().at(1002).Identificateur;
         writeFile(i.user + "Favorite",
                   "!TYPE_PRESET#GLOBAL#\n!TYPE_FAVORI#Velto#\n!VERSION#1.56#\n!NUM#1002#" +
                       std::to_string(identifier) + "#1#\n!NUM#9#1009#1#\n");
     }},
    {"files to repair",
     [](Instance& i)
     {
         // A preset under the old extension without an identifier, and a damaged one.
         writeFile(i.user + "preset1005.init", "!NOM_PRESET#Old#\n!NOM_BANQUE#User#\n");
         writeFile(i.user + "preset1006.inf", "<broken/>");
     }},
    {"every preset removed",
     [](Instance& i)
     {
         for (const std::string& folder : {i.factory, i.user})
             for (const auto& entry : fs::directory_iterator(folder))
                 if (entry.path().extension() == ".inf")
                     fs::remove(entry.path());
     }},
    {"every preset shown removed",
     [](Instance& i)
     {
         // Factory presets hidden: the user presets were all the list showed.
         for (ParamProgramme_2_0& program : i.plugin.zone.programs)
             program.programInfo.FiltreUsine = 1;
         for (int number : {1001, 1002, 1003})
             fs::remove(i.user + "preset" + std::to_string(number) + ".inf");
     }},
};

TEST(LibraryRescan, TakesWhatTheRescanAtOnceGives)
{
    for (const FolderChange& change : kFolderChanges)
    {
        SCOPED_TRACE(change.name);
        Instance atOnce;
        Instance offTheLocks;
        change.apply(atOnce);
        change.apply(offTheLocks);
        atOnce.plugin.libraries.InitImageDisqueRecherchePreset();
        offTheLocks.rescan.request();
        offTheLocks.rescan.tick(true);
        EXPECT_FALSE(offTheLocks.rescan.underWay());

        for (auto library :
             {&PresetLibraries::GestionPresetProgramme, &PresetLibraries::GestionPresetSequencer})
        {
            CGestionPreset& expected = atOnce.plugin.libraries.*library;
            CGestionPreset& taken = offTheLocks.plugin.libraries.*library;
            EXPECT_EQ(describe(taken), describe(expected));
            ASSERT_EQ(taken.presets().size(), expected.presets().size());
            for (const auto& [number, info] : expected.presets())
                EXPECT_TRUE(sameRecord(taken.presets().at(number), info)) << number;
        }
        for (const int slot : {kProgramA, kProgramB})
        {
            EXPECT_TRUE(sameRecord(offTheLocks.plugin.zone.programs[slot].programInfo,
                                   atOnce.plugin.zone.programs[slot].programInfo))
                << slot;
            EXPECT_TRUE(sameRecord(offTheLocks.plugin.zone.programs[slot].sequencerInfo,
                                   atOnce.plugin.zone.programs[slot].sequencerInfo))
                << slot;
        }
        // The repairs and a program stored by the match wrote the same files.
        EXPECT_EQ(snapshot(offTheLocks.user), snapshot(atOnce.user));
        EXPECT_EQ(snapshot(offTheLocks.factory), snapshot(atOnce.factory));
    }
}

TEST(LibraryRescan, ANoticeWhileAReadIsUnderWayIsFollowedByAnotherRead)
{
    for (const bool noticeDuringRead : {true, false})
    {
        SCOPED_TRACE(noticeDuringRead ? "a notice during the read" : "none");
        FirstReadGate gate;
        Instance instance;
        instance.rescan.setReadHook(gate.hook());
        addPreset(instance, 1004, "First");
        instance.rescan.request();
        instance.rescan.tick(false);
        ASSERT_TRUE(gate.waitForFirstRead());
        // The read has read the files: another instance's later change and its notice come now.
        addPreset(instance, 1005, "Second");
        if (noticeDuringRead)
            instance.rescan.request();
        gate.open();
        BackgroundWork::finishPosted();

        instance.rescan.tick(false);
        EXPECT_EQ(instance.programs().presets().count(1004), 1u);
        EXPECT_EQ(instance.programs().presets().count(1005), 0u) << "read before the change";
        EXPECT_EQ(instance.rescan.underWay(), noticeDuringRead);
        BackgroundWork::finishPosted();
        instance.rescan.tick(false);
        EXPECT_EQ(instance.programs().presets().count(1005), noticeDuringRead ? 1u : 0u);
        EXPECT_EQ(gate.reads(), noticeDuringRead ? 2 : 1);
        EXPECT_FALSE(instance.rescan.underWay());
    }
}

// A change this instance makes while a read is under way, after the read has read the files.
struct OwnChange
{
    const char* name;
    std::function<void(Instance&)> make;
    std::function<bool(Instance&)> holds;
    bool readAgain; // a scan of the whole library (a preset stored) is newer than the read: nothing to read
};

const OwnChange kOwnChanges[] = {
    {"a preset stored", [](Instance& i) { i.programs().NouveauPreset(0); },
     [](Instance& i)
     {
         const InfoPreset& current = i.plugin.zone.programs[kProgramA].programInfo;
         // The first free user number.
         return current.NumeroPreset == 1004 && i.programs().presets().count(1004) == 1;
     },
     false},
    {"a preset renamed",
     [](Instance& i) { i.programs().ChangeNomChamp("", "", "", "", "", "", "Renamed", 0, 1002); },
     [](Instance& i) { return std::strcmp(i.programs().presets().at(1002).NomPreset, "Renamed") == 0; },
     true},
    {"a mark given",
     [](Instance& i)
     { i.programs().ChangeNomChamp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1002); },
     [](Instance& i) { return i.programs().presets().at(1002).Favori == 1; }, true},
    {"the grouping changed", [](Instance& i) { i.programs().ChangementTriGroupe(kLevelGroup, 1); },
     [](Instance& i)
     {
         // Grouped by author: the first group is the first author.
         return i.programs().RetourneTriCourant(kLevelGroup) == 1 &&
                std::strcmp(i.programs().groups().at(0).NomGroupe, "Ann") == 0;
     },
     true},
};

TEST(LibraryRescan, AChangeOfThisInstanceOvertakingAReadIsNeverUndone)
{
    for (const OwnChange& change : kOwnChanges)
    {
        SCOPED_TRACE(change.name);
        FirstReadGate gate;
        Instance instance;
        instance.rescan.setReadHook(gate.hook());
        addPreset(instance, 1005, "Other"); // another instance's change, and its notice
        instance.rescan.request();
        instance.rescan.tick(false);
        ASSERT_TRUE(gate.waitForFirstRead());
        {
            const std::lock_guard<platform::ClaimableMutex> lock(instance.store);
            change.make(instance);
        }
        ASSERT_TRUE(change.holds(instance));
        gate.open();
        BackgroundWork::finishPosted();

        instance.rescan.tick(false);
        EXPECT_TRUE(change.holds(instance)) << "the older read never goes over the change";
        EXPECT_EQ(instance.rescan.underWay(), change.readAgain);
        BackgroundWork::finishPosted();
        instance.rescan.tick(false);
        EXPECT_FALSE(instance.rescan.underWay());
        EXPECT_EQ(gate.reads(), change.readAgain ? 2 : 1);
        EXPECT_TRUE(change.holds(instance));
        EXPECT_EQ(instance.programs().presets().count(1005), 1u) << "the other instance's change is read";
        // The library holds what its folders hold, as a rescan at once finds it.
        const std::string taken = describe(instance.programs());
        instance.plugin.libraries.InitImageDisqueRecherchePreset();
        EXPECT_EQ(taken, describe(instance.programs()));
    }
}

TEST(LibraryRescan, AReadThatHasNotBegunWhenItsOwnerGoesNeverRuns)
{
    Instance instance;
    const BackgroundWork::User user;
    std::promise<void> go;
    std::shared_future<void> gone = go.get_future().share();
    ASSERT_TRUE(BackgroundWork::post([gone](std::stop_token) { gone.wait_for(kHangGuard); }));
    auto rescan = std::make_unique<LibraryRescan>(instance.plugin.libraries, instance.store);
    rescan->request();
    rescan->tick(false); // queued behind the job above
    ASSERT_TRUE(rescan->underWay());
    const int reads = instance.plugin.informationReads.load();
    rescan.reset(); // does not wait for a read that has not begun
    go.set_value();
    BackgroundWork::finishPosted();
    EXPECT_EQ(instance.plugin.informationReads.load(), reads);
}

} // namespace
} // namespace velto::test
