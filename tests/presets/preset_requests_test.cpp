/*
 * Tests PresetRequests, which passes editor requests to a library chosen by type code and asks a
 * PresetView to redraw. Type 1 reaches GestionPresetProgramme and 24 reaches
 * GestionPresetSequencer, while the other codes tried answer 0 or 1 and change nothing. The
 * fixture copies the library, sets up the user and sequencer folders, scans, and then builds the
 * requests object over the plugin's libraries, record zone, a mutex and the recording view. That
 * view's call list shows each redraw in order.
 */
#include "presets/preset_requests.h"

#include "plugin_stand_in.h"
#include "support/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

/// Stands in for the editor: records every redraw asked of it.
class RecordingView : public PresetView
{
public:
    // One entry per redraw: its kind and the argument it was given.
    std::vector<std::string> calls;
    void MiseAJourAffichePreset(int differe) override
    {
        calls.push_back("presets " + std::to_string(differe));
    }
    void MiseAJourAffichePresetSequencer(int differe) override
    {
        calls.push_back("patterns " + std::to_string(differe));
    }
    void MiseAjourMenuPresetSequencer(int differe) override
    {
        calls.push_back("pattern menu " + std::to_string(differe));
    }
    void MiseAjourTableViewPreset(int type) override { calls.push_back("table " + std::to_string(type)); }
};

class Requests : public ::testing::Test
{
protected:
    Requests()
    {
        // The library is copied before the install folder is read, so the scan finds the fixture
        // presets.
        copyFixtureLibrary(root.path());
        std::filesystem::create_directories(user + "Sequencer");
        folders.status = platform::FolderStatus::Ready;
        folders.user = user;
        folders.sequencer = user + "Sequencer/";
        plugin->libraries.LectureRepertoireInstall(folders, factory);
        plugin->libraries.InitImageDisquePresets(0, 1, 0, 6);
        plugin->libraries.SetPtrZoneChunk(0.0f);
    }

    ParamProgramme_2_0& programA() { return plugin->zone.programs[kProgramA]; }
    PresetLibraries& libraries() { return plugin->libraries; }

    // Members are built in declaration order, so root comes first for factory and user to use, and
    // requests comes last, after plugin, store and view exist.
    TempDir root;
    std::string factory = root.file("Factory/");
    std::string user = root.file("User/");
    platform::UserFolders folders;
    std::unique_ptr<PluginStandIn> plugin = std::make_unique<PluginStandIn>();
    platform::ClaimableMutex store;
    RecordingView view;
    PresetRequests requests{plugin->libraries, plugin->zone, store, &view};
};

TEST_F(Requests, ValuesAndTextsGoToTheLibraryOfTheType)
{
    // Type 1 gives the same count that the program library gives directly.
    EXPECT_EQ(requests.RetourneNombreGroupe(1, kLevelGroup, 0),
              libraries().GestionPresetProgramme.RetourneNombreGroupe(kLevelGroup, 0));
    // -1 is what a library with no presets answers, as the pattern library here has none yet.
    EXPECT_EQ(requests.RetourneNombrePreset(24, kLevelGroup, 0, 0), -1) << "no pattern yet";
    EXPECT_EQ(requests.RetourneNbrListeChamp(1, 1), 4);
    char text[kInfoNameSize] = "untouched";
    requests.RetourneNomListeChamp(1, 1, text, 1);
    EXPECT_STREQ(text, "Bob");
    EXPECT_EQ(requests.RetourneIndexListeChamp(1, 1, "Bob"), 1);
    // Setting list 1 to index 1 makes Bob the program library's current field 1.
    EXPECT_EQ(requests.setListeChamp(1, 1, 1), 0);
    EXPECT_STREQ(libraries().GestionPresetProgramme.RetourneNomChampCourant(1), "Bob");
    // Type 24 writes the project name into the pattern library.
    requests.ChangeNomProjet(24, "Sketches");
    EXPECT_STREQ(libraries().GestionPresetSequencer.RetourneNomChampCourant(2), "Sketches");

    // Any other type reaches no library.
    for (int type : {0, 2, 25, -1})
    {
        EXPECT_EQ(requests.RetourneNombreGroupe(type, kLevelGroup, 0), 0);
        EXPECT_EQ(requests.RetourneNbrListeChamp(type, 1), 0);
        EXPECT_EQ(requests.RetourneIndexListeChamp(type, 1, "Bob"), 0);
        EXPECT_EQ(requests.setListeChamp(type, 1, 0), 1);
        std::strcpy(text, "untouched");
        requests.RetourneNomListeChamp(type, 1, text, 0);
        requests.RetourneNomPreset(type, text, text, text, 0, 0, 0);
        EXPECT_STREQ(text, "untouched");
        requests.ChangementUsine(type, 11);
        requests.NouveauPreset(type, 0);
        requests.EffacePreset(type, 0, 0, 0);
        requests.ChangeNomPreset(type, "x");
    }
    // The field set earlier survives every call with another type, and no redraw was asked.
    EXPECT_STREQ(libraries().GestionPresetProgramme.RetourneNomChampCourant(1), "Bob");
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(Requests, NewPatternMarksTheSlotsPatternInformationOnly)
{
    const InfoPreset programInfo = programA().programInfo;
    *floatAt(programA(), 1788) = 0.375f; // locator 0 start, part of a pattern
    // The name is given first, so the new pattern is stored under it.
    requests.ChangeNomPreset(24, "Groove");
    requests.NouveauPreset(24, 0);
    const InfoPreset& pattern = programA().sequencerInfo;
    const std::string information = readFile(user + "Sequencer/preset1001.inf");
    // The information file is written in the same "!KEY#value#" form as the presets.
    for (const char* line : {"!NOM_PRESET#Groove#\n", "!STEREO#01#\n", "!FREQECH#-1#\n",
                             "!NBRSAMPLETOTAL#-1#\n", "!PITCH#2.616200e+02#\n"})
        EXPECT_NE(information.find(line), std::string::npos) << line;
    // The program's information must be byte for byte as it was, because only the pattern
    // information is written.
    EXPECT_EQ(std::memcmp(&programA().programInfo, &programInfo, sizeof programInfo), 0);
    EXPECT_EQ(pattern.NumeroPreset, 1001);
    EXPECT_EQ(view.calls, std::vector<std::string>{"patterns 1"});
    EXPECT_EQ(libraries().TypeGestionCourant, kTypeSequencer);

    // Loading it back fills only the slot in use; an index beyond the sub-group does nothing.
    *floatAt(programA(), 1788) = 0.0f;
    view.calls.clear();
    // count is one past the last index of the sub-group, so nothing is loaded and no redraw is
    // asked.
    const int count = requests.RetourneNombrePreset(24, kLevelSubGroup, 0, 0);
    requests.ChangeGroupePresetSequencer(0, 99, count);
    EXPECT_EQ(*floatAt(programA(), 1788), 0.0f);
    EXPECT_TRUE(view.calls.empty());
    // The type is switched away first, so the test can see that a real load sets it back to the
    // sequencer.
    libraries().TypeGestionCourant = kTypeProgramme;
    requests.ChangeGroupePresetSequencer(0, 99, 0);
    // Loading index 0 restores the locator value saved with the pattern.
    EXPECT_EQ(*floatAt(programA(), 1788), 0.375f);
    EXPECT_EQ(libraries().TypeGestionCourant, kTypeSequencer);
    EXPECT_EQ(view.calls, std::vector<std::string>{"patterns 0"});
}

TEST_F(Requests, ActionsRedrawWhatTheyChanged)
{
    requests.ChangementUsine(1, 12);
    EXPECT_EQ(libraries().GestionPresetProgramme.RetourneUseFactory(12), 1);
    // A factory toggle redraws the table of type 1 before the preset list.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"table 1", "presets 1"}));
    view.calls.clear();

    requests.ChangeGroupePresetSequencer(0, 0, 0); // an empty pattern library
    requests.ChangeAllNomGroupe(kLevelGroup, "Bad#Text");
    requests.EffaceBanque(kLevelGroup, 99);
    requests.InitImageDisqueRecherchePreset();
    requests.ChangePreset(0);
    // Together the five calls ask for four program redraws.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"presets 1", "presets 1", "presets 1", "presets 1"}));
    view.calls.clear();

    EXPECT_EQ(requests.ImportSequencer("anything"), -1);
    EXPECT_EQ(requests.ImportBanque("anything"), 0);
    // Only the bank import redraws presets, after the pattern menu redraw from the pattern import.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"pattern menu 1", "presets 1"}));
    const auto files = snapshot(user);
    const std::string bank = root.file("out.vlb");
    // Each export returns 0 with the name x, yet no file appears and the user folder is unchanged.
    // The pattern export leaves the sequencer type current, and the bank export sets the program
    // type again.
    EXPECT_EQ(requests.ExportSequencer(bank.c_str(), "x"), 0);
    EXPECT_EQ(libraries().TypeGestionCourant, kTypeSequencer);
    EXPECT_EQ(requests.ExportBanque(bank.c_str(), "x"), 0);
    EXPECT_EQ(libraries().TypeGestionCourant, kTypeProgramme);
    EXPECT_EQ(requests.ExportPreset(bank.c_str(), "x"), 0);
    EXPECT_FALSE(exists(bank));
    EXPECT_EQ(snapshot(user), files);
    // The install path read back is the factory folder given to LectureRepertoireInstall.
    EXPECT_EQ(std::string(requests.GetPtInstall()), factory);
}

TEST_F(Requests, ChangingPresetLoadsBothProgramsFromTheCurrentGroup)
{
    CGestionPreset& programs = libraries().GestionPresetProgramme;
    programs.MiseAJourIndexCourant(0);
    // Finds the number at index 1 of the current sub-group, so the test can compare it with what
    // ChangePreset loads.
    const int numero = programs.SelectionPreset(programs.RetourneGroupeCourant(kLevelSubGroup),
                                                programs.RetourneGroupeCourant(kLevelGroup), 1);
    ASSERT_GE(numero, 0);
    // ChangePreset loads the same preset into programs A and B, which is two program loads.
    requests.ChangePreset(1);
    EXPECT_EQ(plugin->zone.programs[kProgramA].programInfo.NumeroPreset, numero);
    EXPECT_EQ(plugin->zone.programs[kProgramB].programInfo.NumeroPreset, numero);
    EXPECT_EQ(plugin->programsLoaded, 2);

    // A position that names no preset keeps both programs.
    requests.ChangePreset(999);
    EXPECT_EQ(plugin->zone.programs[kProgramA].programInfo.NumeroPreset, numero);
    EXPECT_EQ(plugin->programsLoaded, 2);
}

// The position of 1002 is read back first, so the delete goes through a sub-group, group and
// preset position.
TEST_F(Requests, DeletingThroughTheRequests)
{
    CGestionPreset& programs = libraries().GestionPresetProgramme;
    programs.MiseAJourIndexCourant(1002);
    const int s = programs.RetourneGroupeCourant(kLevelSubGroup);
    const int g = programs.RetourneGroupeCourant(kLevelGroup);
    const int p = programs.RetournePresetCourant();
    requests.EffacePreset(1, s, g, p);
    // The information file is left holding only the removed marker, and the body is deleted.
    EXPECT_EQ(readFile(user + "preset1002.inf"), "!removed#");
    EXPECT_FALSE(exists(user + "preset1002.prt"));
    EXPECT_EQ(view.calls, std::vector<std::string>{"presets 1"});
    EXPECT_EQ(libraries().TypeGestionCourant, kTypeProgramme);
}

TEST_F(Requests, BrowserRequestsAnswerZeroAndChangeNothing)
{
    // Each browser request answers zero or a null pointer. The before-and-after folder snapshots
    // and the empty call list show that none of them touched files or the view.
    const auto files = snapshot(user);
    int a[1] = {1};
    char t[kInfoNameSize] = "x";
    EXPECT_EQ(requests.RetourneNomPresetListSelect(1, 0), nullptr);
    EXPECT_EQ(requests.getListChampEnable(1, 0, a, a, a, a, a, a), nullptr);
    const int answers[] = {requests.RetourneNumPresetListSelect(1, 0),
                           requests.EffaceChamp(1, 9, a, a, a, a, a, a, t, 1001),
                           requests.ChangeNomChamp(1, t, t, t, t, t, t, t, 0, 1001),
                           requests.RenameChamp(1, 9, a, a, a, a, a, a, t, t, 1001),
                           requests.RetourneIndexChampCourant(1, 0, -1),
                           requests.RetourneNbrListePresetSelect(1, a, a, a, a, a, a),
                           requests.ExportSelectedItem(1, t, t, 0, a, a, a, a, a, a, a, 1),
                           requests.DuplicatePreset(1, 1001),
                           requests.PlaySample(0),
                           requests.LecturePresetMaj(1, 1001)};
    for (int answer : answers)
        EXPECT_EQ(answer, 0);
    EXPECT_EQ(snapshot(user), files);
    EXPECT_TRUE(view.calls.empty());
}

} // namespace
} // namespace velto::test
