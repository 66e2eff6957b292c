// The editor on a plug-in stand-in: the window rectangle and picture numbers per skin, the life-cycle of the
// window, the dispatch of edits by tag, the plug-in's updates and the dialogs' pending actions.
#include "controls/choice_menu.h"
#include "controls/controls_fixture.h"
#include "controls/parameter_popup.h"
#include "controls/text_controls.h"
#include "editor/editor_fixture.h"
#include "editor/page_layout.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velto
{
namespace
{

/// Records updates that reach the skin table's registry.
class UpdateRecorder : public CReceptionMiseAJourComposant
{
public:
    void MiseAJourComposant(int32_t index, float value) override { updates.emplace_back(index, value); }
    void MiseAJourMenuSousMenu(int32_t index, float entry, float subEntry) override
    {
        menus.push_back({index, entry, subEntry});
    }
    void ChangementTypeComposant(int32_t index, long type) override { types.emplace_back(index, type); }
    std::vector<std::pair<int32_t, float>> updates;
    std::vector<std::tuple<int32_t, float, float>> menus;
    std::vector<std::pair<int32_t, long>> types;
};

/// A stand-in that also answers the library's current groups and preset, and logs preset requests.
class LibraryPlugin : public test::RecordingPlugin
{
public:
    // Level 7 answers group7 and any other level answers group8, so with the defaults a bank
    // request for level 8 resolves to group 3.
    int RetourneGroupeCourant(int, int level) override { return level == 7 ? group7 : group8; }
    // The delete test changes this between the request and its confirmation to make the request
    // stale.
    int RetournePresetCourant(int) override { return preset; }
    // Logs the four arguments in order, so the default fields make "delete preset 1 2 3 4" read as
    // type 1, group7 2, group8 3 and preset 4. It always reports 0.
    int EffacePreset(int type, int g7, int g8, int p) override
    {
        log.push_back("delete preset " + std::to_string(type) + " " + std::to_string(g7) + " " +
                      std::to_string(g8) + " " + std::to_string(p));
        return 0;
    }
    // With the default group8 of 3, a bank request for level 8 logs "delete bank 8 3".
    int EffaceBanque(int level, int group) override
    {
        log.push_back("delete bank " + std::to_string(level) + " " + std::to_string(group));
        return 0;
    }
    // The name is appended exactly as it arrives, so the log shows any rename that reaches the
    // plug-in.
    int ChangeAllNomGroupe(int level, char* name) override
    {
        log.push_back("rename " + std::to_string(level) + " " + name);
        return 0;
    }
    // The dispatch test expects one more idle per edit, and the closed-window test expects none.
    void IdleFunction() override { ++idles; }
    int group7 = 2;
    int group8 = 3;
    int preset = 4;
    int idles = 0;
};

using EditorOnStandIn = test::StandInEditor<LibraryPlugin>;

// Every skin must give the same 1000 by 710 window at the origin. The background picture and the
// mapping of picture numbers change with the skin.
TEST_F(EditorOnStandIn, TheWindowIsTheSkinsBackgroundFromConstruction)
{
    struct Case
    {
        int32_t skin;
        int32_t background;
        int32_t control7999;
        int32_t fond7999;
    };
    // Skins 1 and 2 share 17999 as the full number for 7999 but differ on the background number.
    // Skin 5 gets skin 0's values. Number 8000 comes back unchanged in every case.
    const Case cases[] = {
        {0, 10000, 7999, 7999}, {1, 20000, 17999, 17999}, {2, 30000, 17999, 27999}, {5, 10000, 7999, 7999}};
    for (const Case& c : cases)
    {
        // A fresh editor per case, never opened, so getRect and the background must already be set
        // by construction.
        VeltoEdit editor(nullptr, &plugin_, c.skin, 0);
        vst2::ERect* rect = nullptr;
        ASSERT_TRUE(editor.getRect(&rect));
        // Asking the bitmap cache for the skin's background number must return the very pointer
        // the editor holds.
        const CBitmap* back = CGestionBitMap::getBitmap(c.background, 0, 0, 1.0, nullptr, 1);
        EXPECT_EQ(editor.background(), back) << c.skin;
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->right, 1000) << c.skin;
        EXPECT_EQ(rect->bottom, 710) << c.skin;
        EXPECT_EQ(editor.gestionFondReduced(10000), c.background) << c.skin;
        EXPECT_EQ(editor.gestionFullReduced(10000), c.background) << c.skin;
        EXPECT_EQ(editor.gestionFullReduced(7999), c.control7999) << c.skin;
        EXPECT_EQ(editor.gestionFondReduced(7999), c.fond7999) << c.skin;
        EXPECT_EQ(editor.gestionFullReduced(8000), 8000) << c.skin;
    }
}

TEST_F(EditorOnStandIn, UpdatesBeforeOpenAndAfterCloseChangeNothing)
{
    editor_ = std::make_unique<VeltoEdit>(nullptr, &plugin_, 0, 0);
    // Each entry point the plug-in or host can call is touched once. With no window, keys must go
    // unhandled and GetIndexVST must answer -1.
    auto poke = [&]
    {
        editor_->MiseAjourComposantGraphique(12, 0.5f);
        editor_->ChangementTypeComposant(363, 1);
        editor_->MiseAJourClavier(431, 60, 1);
        editor_->MiseAJourSettings(0.5f);
        editor_->MiseAJourKeyb(1.0f);
        editor_->MiseAJourFiltreSerie(0.0f);
        editor_->ZoomGrid(4.0f, 0.0f);
        editor_->SetPositionPopUp(12, 1, -1);
        editor_->idle();
        vst2::VstKeyCode up{0, vst2::kKeyUp, 0};
        EXPECT_FALSE(editor_->onKeyDown(up));
        EXPECT_EQ(editor_->GetIndexVST(900, 10), -1);
    };
    poke();
    // MustUpdateComposants acts as a one-shot flag. It is 0 before open, 1 on the first query
    // after open, then 0 until the next open.
    EXPECT_EQ(editor_->MustUpdateComposants(), 0);
    ASSERT_TRUE(editor_->open(nullptr));
    EXPECT_EQ(editor_->MustUpdateComposants(), 1);
    EXPECT_EQ(editor_->MustUpdateComposants(), 0) << "once per open";
    editor_->close();
    poke();
    // Neither round of calls reached the plug-in: no idle and no logged automation.
    EXPECT_EQ(plugin_.idles, 0);
    EXPECT_TRUE(plugin_.log.empty());
}

TEST_F(EditorOnStandIn, OpenWhileOpenBuildsOneFreshWindow)
{
    open();
    CFrame* first = editor_->getFrame();
    CVeltoInterface* firstBridge = editor_->bridge();
    ASSERT_NE(editor_->optionsMenu(), nullptr);
    // Releases the fixture's hold on the current frame before the second open replaces it.
    window_.reset();
    ASSERT_TRUE(editor_->open(nullptr));
    EXPECT_NE(editor_->getFrame(), nullptr);
    // A second open that kept the old main panel would give twice the layout's control count here.
    EXPECT_EQ(editor_->getFrame()->getNbViews(),
              static_cast<int32_t>(layout::findPage("main")->controls.size()))
        << "the main panel once, not twice";
    EXPECT_NE(editor_->bridge(), nullptr);
    (void)first;
    (void)firstBridge;
    // The rebuilt window raises the update flag again, like a first open.
    EXPECT_EQ(editor_->MustUpdateComposants(), 1);
}

TEST_F(EditorOnStandIn, ArrowKeysStepPresetsWithAPressAndARelease)
{
    open();
    vst2::VstKeyCode up{0, vst2::kKeyUp, 0};
    vst2::VstKeyCode down{0, vst2::kKeyDown, 0};
    vst2::VstKeyCode other{'a', 0, 0};
    // Each arrow sends a press (1) then a release (0): up goes to tag 433 and down to 434. Any
    // other key is left unhandled and sends nothing.
    EXPECT_TRUE(editor_->onKeyDown(up));
    EXPECT_TRUE(editor_->onKeyDown(down));
    EXPECT_FALSE(editor_->onKeyDown(other));
    EXPECT_EQ(plugin_.log,
              (std::vector<std::string>{"automated 433", "automated 433", "automated 434", "automated 434"}));
    EXPECT_EQ(plugin_.sent, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
}

TEST_F(EditorOnStandIn, EditsAreDispatchedByTagThenTheEditorIdles)
{
    open();
    struct Case
    {
        int32_t tag;
        float value;
        int32_t sentTo;
        float sent;
    };
    // Menu values are translated before sending: source entry 2 goes out as 1, while a knob's
    // value passes through.
    const Case cases[] = {
        {12, 0.4f, 12, 0.4f},   // a knob
        {207, 2.0f, 207, 1.0f}, // source entry 2: "Amp Env"
        {191, 0.0f, 191, 0.0f}, // destination "None"
    };
    for (const Case& c : cases)
    {
        plugin_.log.clear();
        plugin_.sent.clear();
        // The idle count is taken per case, since each dispatched edit must idle the plug-in
        // exactly once.
        const int idles = plugin_.idles;
        edit(c.tag, c.value);
        // ASSERT so front() below only runs when exactly one automation was logged.
        ASSERT_EQ(plugin_.log, std::vector<std::string>{"automated " + std::to_string(c.sentTo)}) << c.tag;
        EXPECT_EQ(plugin_.sent.front(), c.sent) << c.tag;
        EXPECT_EQ(plugin_.idles, idles + 1) << c.tag;
    }

    plugin_.log.clear();
    // Tags 363 and 600 are dispatched but must log nothing.
    edit(363, 1.0f);
    edit(600, 1.0f);
    EXPECT_TRUE(plugin_.log.empty()) << "the factory button and preset-menu entries call nothing here";

    // A destination sub-menu sends its category's value under the menu's own tag.
    CVeltoInterfaceGUI& skins = *editor_->skinTable();
    const char* const effects[] = {"Delay LTime", "Delay RTime", "Delay Dry/Wet", "-",
                                   "Chorus Rate", "-",           "Phaser Rate",   "Phaser Sweep"};
    // Builds an eight-entry menu on tag 487, with "-" entries in the list. SetTagGlobal then makes
    // the editor report it under 196.
    CChoix* sub = skins.InitChoix(0, 0, 487, 3, 8, effects, editor_.get(), nullptr);
    ASSERT_NE(sub, nullptr);
    sub->SetTagGlobal(196);
    // Entry 6 is "Phaser Rate". The editor sends 32, a category value rather than the entry
    // number, under tag 196.
    sub->setValue(6.0f);
    plugin_.sent.clear();
    editor_->valueChanged(sub);
    EXPECT_EQ(plugin_.log.back(), "automated 196");
    EXPECT_EQ(plugin_.sent.back(), 32.0f) << "Phaser Rate";

    // A sort sub-menu is a plain parameter: its entry number is sent.
    const char* const sorts[] = {"Bank Name",  "Author Name",  "Project Name", "Type Name",
                                 "Style Name", "Feeling Name", "All Presets"};
    // A sort menu on tag 330 sends its entry number unchanged: entry 3 goes out as 3.
    CChoix* sort = skins.InitChoix(0, 0, 330, 3, 7, sorts, editor_.get(), nullptr);
    ASSERT_NE(sort, nullptr);
    sort->setValue(3.0f);
    plugin_.log.clear();
    plugin_.sent.clear();
    editor_->valueChanged(sort);
    EXPECT_EQ(plugin_.log, std::vector<std::string>{"automated 330"});
    EXPECT_EQ(plugin_.sent.back(), 3.0f);
}

TEST_F(EditorOnStandIn, TextFieldsReachThePlugInOnlyWhenTheirCheckPasses)
{
    open();
    struct Case
    {
        const char* text;
        bool sent;
        float value;
    };
    // For tag 445, "none" sends -1 and whole numbers from 0 to 127 send themselves. 128, negatives
    // and non-numbers are refused with nothing sent.
    const Case cases[] = {
        {"none", true, -1.0f}, {"127", true, 127.0f}, {"128", false, 0}, {"-2", false, 0}, {"abc", false, 0}};
    for (const Case& c : cases)
    {
        plugin_.log.clear();
        plugin_.sent.clear();
        editText(445, c.text);
        EXPECT_EQ(!plugin_.log.empty(), c.sent) << c.text;
        if (c.sent)
        {
            // Text fields reach the plug-in through "set", not through automation.
            EXPECT_EQ(plugin_.log.front(), "set 445");
            EXPECT_EQ(plugin_.sent.front(), c.value) << c.text;
        }
    }

    plugin_.log.clear();
    // The accepted sequence is stored in the form read back below, "1c3", and sent once under tag
    // 224.
    editText(224, "1-12,3");
    char sequence[32];
    editor_->LectureSequenceArpeggio(sequence, sizeof sequence);
    EXPECT_STREQ(sequence, "1c3");
    char small[3];
    // A three-byte buffer gets two characters and the terminator.
    editor_->LectureSequenceArpeggio(small, sizeof small);
    EXPECT_STREQ(small, "1c") << "cut to the caller's room";
    EXPECT_EQ(plugin_.log, std::vector<std::string>{"automated 224"});
    // "17" fails the sequence check, so the log keeps only the earlier automation.
    editText(224, "17");
    EXPECT_EQ(plugin_.log.size(), 1u) << "a refused sequence is not sent";
    char order[64] = "untouched";
    editor_->close();
    // With the window closed, both readers leave the caller's buffer as it was.
    editor_->LectureSequenceArpeggio(order, sizeof order);
    editor_->LectureVoicesOrderTab(order, sizeof order);
    EXPECT_STREQ(order, "untouched") << "a closed window writes nothing";
    ASSERT_TRUE(editor_->open(nullptr));
    // After reopening, the voices order reads as an empty string, since no control writes it.
    editor_->LectureVoicesOrderTab(order, sizeof order);
    EXPECT_STREQ(order, "") << "no control edits the voices order";

    // The fixture's text edits drive window_, so it must wrap the newly opened frame.
    window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
    // 600 characters exceed the text buffer, so the check fails and the buffer stays empty.
    editText(375, std::string(600, 'a'));
    EXPECT_STREQ(editor_->textBuffer(), "") << "a text over the buffer fails its check";
}

TEST_F(EditorOnStandIn, UpdatesRemapMenusAndFollowTheDialogFlag)
{
    open();
    UpdateRecorder recorder;
    CVeltoInterfaceGUI& skins = *editor_->skinTable();
    // Only these four indices report to the recorder. Destination 191 and source 207 show the menu
    // remapping, 12 and 442 the plain path.
    for (int32_t index : {191, 207, 442, 12})
        skins.addParameterListener(index, &recorder);

    // Three destination values yield only two menu records, category and entry pairs, in the order
    // expected below.
    editor_->MiseAjourComposantGraphique(191, 33.0f);
    editor_->MiseAjourComposantGraphique(191, 14.0f);
    editor_->MiseAjourComposantGraphique(191, 22.0f);
    EXPECT_EQ(recorder.menus,
              (std::vector<std::tuple<int32_t, float, float>>{{191, 7.0f, 2.0f}, {191, 1.0f, 2.0f}}));
    // Source values are remapped to entry numbers: 13 shows as entry 10 and 4 as entry 0. Values
    // for 12 and 442 pass through unchanged.
    editor_->MiseAjourComposantGraphique(207, 13.0f);
    editor_->MiseAjourComposantGraphique(207, 4.0f);
    editor_->MiseAjourComposantGraphique(12, 0.25f);
    editor_->MiseAjourComposantGraphique(442, 0.5f);
    EXPECT_EQ(recorder.updates,
              (std::vector<std::pair<int32_t, float>>{{207, 10.0f}, {207, 0.0f}, {12, 0.25f}, {442, 0.5f}}));

    // Any float a host or a state chunk stores is read as the engine programming reads it: below 0 or not a
    // number is number 0 ("None"); above the last number, the last (destination 59, the misc category's last
    // entry; source 23, which no entry shows).
    recorder.menus.clear();
    recorder.updates.clear();
    // For destination 191, both the huge negative and NaN give (0, 0) and the huge positive gives
    // (7, 10). For source 207, all three show as entry 0.
    for (float stored : {-1e30f, std::numeric_limits<float>::quiet_NaN(), 1e30f})
    {
        editor_->MiseAjourComposantGraphique(191, stored);
        editor_->MiseAjourComposantGraphique(207, stored);
    }
    EXPECT_EQ(recorder.menus, (std::vector<std::tuple<int32_t, float, float>>{
                                  {191, 0.0f, 0.0f}, {191, 0.0f, 0.0f}, {191, 7.0f, 10.0f}}));
    EXPECT_EQ(recorder.updates,
              (std::vector<std::pair<int32_t, float>>{{207, 0.0f}, {207, 0.0f}, {207, 0.0f}}));

    // Tag 430 raises the dialog flag with 1 and clears it with 0.
    edit(430, 1.0f); // the help panel opens a dialog
    ASSERT_EQ(editor_->IsFenetreOuverte(), 1);
    recorder.updates.clear();
    // While the flag is up, the update to 442 is dropped before it reaches the registry.
    editor_->MiseAjourComposantGraphique(442, 0.75f);
    EXPECT_TRUE(recorder.updates.empty()) << "the pad is not updated under a dialog";
    edit(430, 0.0f);
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0);
}

TEST_F(EditorOnStandIn, PanelSelectionsShowOnePanelOfEachGroup)
{
    open();
    struct Case
    {
        float value;
        EditorPanel settings;
        EditorPanel keyboard;
    };
    // One value picks a panel in both groups. Below 1/3 picks the first (0.33 still does), from
    // 1/3 up to 2/3 the second, and from 2/3 the third.
    const Case cases[] = {{0.0f, EditorPanel::EnvLFO, EditorPanel::Keyb},
                          {0.33f, EditorPanel::EnvLFO, EditorPanel::Keyb},
                          {1.0f / 3.0f, EditorPanel::LeMasque, EditorPanel::Effect},
                          {0.5f, EditorPanel::LeMasque, EditorPanel::Effect},
                          {2.0f / 3.0f, EditorPanel::Modulation, EditorPanel::InfoPr},
                          {1.0f, EditorPanel::Modulation, EditorPanel::InfoPr}};
    for (const Case& c : cases)
    {
        editor_->MiseAJourSettings(c.value);
        editor_->MiseAJourKeyb(c.value);
        for (EditorPanel p : {EditorPanel::EnvLFO, EditorPanel::LeMasque, EditorPanel::Modulation})
            EXPECT_EQ(editor_->panelShown(p), p == c.settings) << c.value;
        for (EditorPanel p : {EditorPanel::Keyb, EditorPanel::Effect, EditorPanel::InfoPr})
            EXPECT_EQ(editor_->panelShown(p), p == c.keyboard) << c.value;
        // The chosen settings panel must be attached to the frame, not only flagged as shown.
        EXPECT_TRUE(editor_->getFrame()->isChild(editor_->panel(c.settings)));
    }
    // A filter series value of 0.2 shows the second series panel and hides the first.
    editor_->MiseAJourFiltreSerie(0.2f);
    EXPECT_TRUE(editor_->panelShown(EditorPanel::FiltreSerie2));
    EXPECT_FALSE(editor_->panelShown(EditorPanel::FiltreSerie1));
}

TEST_F(EditorOnStandIn, AConfirmedDeleteActsOnlyOnThePresetItWasAskedFor)
{
    open();
    // The request opens a dialog. Releasing tag 425 confirms it with the plug-in's current groups
    // and preset.
    editor_->askDeletePreset(1);
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    edit(425, 0.0f);
    EXPECT_EQ(plugin_.log.back(), "delete preset 1 2 3 4");
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0);

    plugin_.log.clear();
    editor_->askDeletePreset(1);
    // The confirmation checks that the current preset still matches the request. It cancels the
    // delete but still hides the dialog.
    plugin_.preset = 5; // another preset became current meanwhile
    edit(425, 0.0f);
    EXPECT_TRUE(plugin_.log.empty()) << "the delete is cancelled";
    EXPECT_FALSE(editor_->panelShown(EditorPanel::ConfirmationDeletePreset));

    // Level 8 resolves to group8's value 3. A press on 425 is ignored and only the release acts.
    editor_->askDeleteBank(8);
    edit(425, 1.0f);
    EXPECT_TRUE(plugin_.log.empty()) << "the press does nothing; the release confirms";
    edit(425, 0.0f);
    EXPECT_EQ(plugin_.log, std::vector<std::string>{"delete bank 8 3"});

    plugin_.log.clear();
    editor_->askDeleteBank(7);
    // Tag 419 drops the pending action, so the following confirmation has nothing to do.
    edit(419, 0.0f); // cancel
    edit(425, 0.0f);
    EXPECT_TRUE(plugin_.log.empty());

    editor_->askRenameGroup(7);
    // The group name "Factory" is refused on confirmation; the rename panel is hidden anyway.
    editText(382, "Factory", false);
    edit(425, 0.0f);
    EXPECT_TRUE(plugin_.log.empty()) << "\"Factory\" renames nothing";
    EXPECT_FALSE(editor_->panelShown(EditorPanel::EditRename));
}

TEST_F(EditorOnStandIn, CloseReleasesEveryPanelAndThePopUp)
{
    open();
    editor_->MiseAJourSettings(0.0f);
    // The test takes its own references so the counts can be checked after close.
    SharedPointer<CViewContainer> shown(editor_->panel(EditorPanel::EnvLFO));
    SharedPointer<CViewContainer> hidden(editor_->panel(EditorPanel::About));
    SharedPointer<CPopUp> popUp(editor_->popUp());
    ASSERT_TRUE(popUp);
    // Dropping the fixture's frame wrapper first leaves the test as the only holder once close
    // releases the editor's references.
    window_.reset();
    editor_->close();
    // A count of 1 means close released every reference the editor and frame held, for shown and
    // hidden panels alike.
    EXPECT_EQ(shown->getNbReference(), 1) << "only this test holds it now";
    EXPECT_EQ(hidden->getNbReference(), 1);
    EXPECT_EQ(popUp->getNbReference(), 1);
    EXPECT_EQ(editor_->panel(EditorPanel::EnvLFO), nullptr);
    EXPECT_EQ(editor_->bridge(), nullptr);
    EXPECT_EQ(editor_->skinTable(), nullptr);
}

TEST_F(EditorOnStandIn, FileNamesAndWebAddressesAreBounded)
{
    // No open here: these helpers must work without a window.
    editor_ = std::make_unique<VeltoEdit>(nullptr, &plugin_, 0, 0);
    char name[64];
    // Only the text after the last '/' is kept.
    editor_->CheckNomFichier("/home/me/bank.txt", name);
    EXPECT_STREQ(name, "bank.txt");
    const std::string longName = "/home/" + std::string(100, 'n');
    // The call takes no size, so the 64-byte buffer is assumed: a 100-character name is cut to 63
    // plus the terminator.
    editor_->CheckNomFichier(longName.c_str(), name);
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
    // A null address answers 3. A local file address and a script address are both refused with
    // the same code.
    EXPECT_EQ(editor_->OuvrirWebPage(nullptr), 3);
    EXPECT_EQ(editor_->OuvrirWebPage("file:///etc/passwd"), -4960);
    EXPECT_EQ(editor_->OuvrirWebPage("javascript:alert(1)"), -4960);
    // Without an open window, OpenDialogBox answers -1.
    EXPECT_EQ(editor_->OpenDialogBox(nullptr, true, 0, 0), -1) << "no window, no dialog";
}

} // namespace
} // namespace velto
