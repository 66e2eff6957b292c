// The dialog panels: where each lies on the window, the two notices, the information dialog set from the
// current preset, the name checks of the name dialogs and the confirmations carried out by the real
// plug-in on a user preset folder.
#include "controls/choice_menu.h"
#include "controls/controls_fixture.h"
#include "controls/text_controls.h"
#include "editor/editor_fixture.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velto
{
namespace
{

// Expected window width; dialogs are centred on half of it, 500.
constexpr int32_t kWindowWidth = 1000;

/// The first control of tag inside panel; null when there is none.
CControl* controlOf(const CViewContainer* panel, int32_t tag)
{
    // A null panel ends the loop at once. Views that are not controls are skipped by the
    // dynamic_cast.
    for (int32_t i = 0; panel && i < panel->getNbViews(); ++i)
        if (auto* control = dynamic_cast<CControl*>(panel->getView(i)); control && control->getTag() == tag)
            return control;
    return nullptr;
}

/// The middle of a view, in window coordinates.
CPoint middleOf(const CView* view)
{
    CPoint point = view->getViewSize().getCenter();
    // Converts the centre in place from the view's own coordinates to the frame's, the space the
    // window's click expects.
    view->localToFrame(point);
    return point;
}

/// How the user leaves the name box after typing into its field.
enum class Ending
{
    Return,
    Ok, // the box's OK button
    Escape,
    ClickElsewhere, // a click on the information dialog beside the box
    Close,          // the information dialog's CLOSE
};

struct NameBoxEnding
{
    const char* what;
    Ending ending;
    bool written; // the name typed reached the plug-in
    bool stays;   // the box is still shown, holding what was typed
};

const NameBoxEnding kNameBoxEndings[] = {
    {"Return", Ending::Return, true, false},  {"OK", Ending::Ok, true, false},
    {"Escape", Ending::Escape, false, false}, {"a click elsewhere", Ending::ClickElsewhere, false, true},
    {"CLOSE", Ending::Close, false, false},
};

/// Clicks into the shown name box's field, types text and ends the edit as ending says, with the window's
/// mouse and keys.
void typeIntoNameBox(gui::HeadlessFrame& window, const VeltoEdit& editor, const std::string& text,
                     Ending ending)
{
    // The information dialog is looked up for the two endings that click on it, the click beside
    // the box and CLOSE.
    const CViewContainer* box = editor.panel(EditorPanel::EditNom);
    const CViewContainer* information = editor.panel(EditorPanel::SaisieInformation);
    CControl* field = controlOf(box, 382);
    ASSERT_NE(field, nullptr);
    const CPoint in = middleOf(field);
    window.click(in.x, in.y);
    window.type(text);
    // Return and Escape end by key and return before any click. The other endings set this point
    // and fall through to the single click below.
    CPoint at;
    switch (ending)
    {
    case Ending::Return:
        window.keyDown({0, vst2::kKeyReturn, 0});
        return;
    case Ending::Escape:
        window.keyDown({0, vst2::kKeyEscape, 0});
        return;
    case Ending::Ok:
        ASSERT_NE(controlOf(box, 425), nullptr);
        at = middleOf(controlOf(box, 425));
        break;
    case Ending::ClickElsewhere:
        // Offset by 5 pixels from the corner, so the click lands inside the information dialog but
        // outside the name box.
        at = information->getViewSize().getTopLeft();
        at.offset(5, 5);
        break;
    case Ending::Close:
        ASSERT_NE(controlOf(information, 416), nullptr);
        at = middleOf(controlOf(information, 416));
        break;
    }
    window.click(at.x, at.y);
}

/// Records the updates that reach the registry, in order.
class UpdateLog : public CReceptionMiseAJourComposant
{
public:
    void MiseAJourComposant(int32_t index, float value) override { entries.emplace_back(index, value); }
    std::vector<std::pair<int32_t, float>> entries;
};

/// A stand-in that logs the preset requests of the dialogs.
class DialogPlugin : public test::RecordingPlugin
{
public:
    int RetourneNbrListeChamp(int, int) override { return listCount; }
    // Level 7 reports group 2 and every other level reports group 3.
    int RetourneGroupeCourant(int, int level) override { return level == 7 ? 2 : 3; }
    int RetournePresetCourant(int) override { return 4; }
    int ChangeNomPreset(int type, char* name) override { return note("name", type, name); }
    int NouveauPreset(int type, int) override { return note("new preset", type, ""); }
    int ChangeNomBanque(int type, char* text) override { return note("bank", type, text); }
    int ChangeNomAuteur(int type, char* text) override { return note("author", type, text); }
    int ChangeNomProjet(int type, char* text) override { return note("project", type, text); }
    int ChangeNomGenre(int type, char* text) override { return note("style", type, text); }
    int ChangeNomType(int type, char* text) override { return note("type", type, text); }
    int ChangeNomFeeling(int type, char* text) override { return note("feeling", type, text); }
    int ChangeAllNomGroupe(int level, char* name) override { return note("rename", level, name); }
    int EffacePreset(int type, int, int, int) override { return note("delete preset", type, ""); }
    int EffaceBanque(int level, int) override { return note("delete bank", level, ""); }

    int listCount = 3;

private:
    int note(const std::string& what, int number, const std::string& text)
    {
        // Builds one log line as "what number text", dropping the text part when it is empty. For
        // example, note("new preset", 1, "") logs "new preset 1".
        log.push_back(what + " " + std::to_string(number) + (text.empty() ? "" : " " + text));
        return 0;
    }
};

class DialogsOnStandIn : public test::StandInEditor<DialogPlugin>
{
protected:
    /// A push button's press and release.
    void push(int32_t tag)
    {
        // Sends a high value and then a low one, the press and release that the editor's buttons
        // expect. Several dialogs act only on the second.
        edit(tag, 0.75f);
        edit(tag, 0.25f);
    }
    bool shown(EditorPanel p) const { return editor_->panelShown(p); }
    bool attached(EditorPanel p) const
    {
        // A panel can exist but be detached from the frame; this requires both.
        return editor_->panel(p) && editor_->getFrame()->isChild(editor_->panel(p));
    }
};

TEST_F(DialogsOnStandIn, EveryDialogIsCentredOnTheWindowAtItsTop)
{
    open();
    // Open does not build the two notices, so they are built here so that their panels can be
    // measured.
    editor_->ConstructionRelaunch();
    editor_->ConstructionErreurFolder();
    std::string error;
    const std::optional<skinart::Manifest> manifest =
        skinart::readManifest(velto::build::kSkinManifest, error);
    ASSERT_TRUE(manifest) << error;
    struct Case
    {
        EditorPanel panel;
        int32_t picture;
        int32_t top;
    };
    const Case cases[] = {
        {EditorPanel::SaisieInformation, 8001, 100},
        {EditorPanel::Help, 8009, 100},
        {EditorPanel::About, 8007, 100},
        {EditorPanel::ChoixInitNouveauPreset, 8002, 100},
        {EditorPanel::EditNom, 8003, 300},
        {EditorPanel::EditRename, 8003, 300},
        {EditorPanel::ConfirmationDeletePreset, 8006, 100},
        {EditorPanel::ConfirmationDeleteBank, 8006, 100},
        {EditorPanel::Relaunch, 8019, 70},
        {EditorPanel::ErreurFolder, 8004, 70},
    };
    for (const Case& c : cases)
    {
        const skinart::Picture* picture = manifest->find(c.picture);
        ASSERT_NE(picture, nullptr) << c.picture;
        const CViewContainer* panel = editor_->panel(c.panel);
        ASSERT_NE(panel, nullptr) << c.picture;
        // Integer division takes the whole half of the width. A 301-pixel picture gives 500 − 150
        // = 350.
        const int32_t left = kWindowWidth / 2 - picture->width / 2;
        EXPECT_EQ(panel->getViewSize(), CRect(left, c.top, left + picture->width, c.top + picture->height))
            << c.picture;
        EXPECT_FALSE(shown(c.panel)) << c.picture;
        EXPECT_FALSE(attached(c.panel)) << c.picture << ": dialogs start detached";
    }
    // The name and rename dialogs share one picture and one top, so they must have identical
    // rectangles.
    EXPECT_EQ(editor_->panel(EditorPanel::EditNom)->getViewSize(),
              editor_->panel(EditorPanel::EditRename)->getViewSize())
        << "the name and rename dialogs lie in one place";
}

TEST_F(DialogsOnStandIn, AnOddWidthPanelIsCentredOnTheWholeHalfOfItsWidth)
{
    // 500 - floor(301 / 2) = 350; rounding the half width instead would give 349.
    test::TempDir pictures;
    // Copies the blank picture set and then replaces picture 8006 with an odd 301-pixel width. The
    // override must be set before open, which reads the sizes.
    std::filesystem::copy(test::blankPictureFolder(), pictures.path(),
                          std::filesystem::copy_options::recursive);
    CBitmap odd(301, 130);
    ASSERT_TRUE(odd.getPlatformBitmap()->writePng(pictures.file(gui::bitmapFileName(8006))));
    gui::setResourceFolderOverride(pictures.path());
    open();
    for (EditorPanel p : {EditorPanel::ConfirmationDeletePreset, EditorPanel::ConfirmationDeleteBank})
    {
        EXPECT_EQ(editor_->panel(p)->getViewSize().left, 350);
        EXPECT_EQ(editor_->panel(p)->getViewSize().getWidth(), 301);
    }
    // Releases the window and editor here, before `pictures` goes out of scope at the end of the
    // body, so neither outlives the folder it read.
    window_.reset();
    editor_.reset();
}

TEST_F(DialogsOnStandIn, TheAboutPanelShowsTheVersionLabelAndTheInformationDialogItsControls)
{
    open();
    auto* version = dynamic_cast<CAfficheTexte*>(controlOf(editor_->panel(EditorPanel::About), 427));
    ASSERT_NE(version, nullptr);
    // The version label takes its text from the plug-in when the panel is idled, so the value is
    // set before the panel is opened.
    plugin_.valueText = "9.8.7";
    // Entry 5 of the options menu (tag 413) opens the about panel.
    edit(413, 5.0f); // options menu: about
    ASSERT_TRUE(shown(EditorPanel::About));
    window_->idle();
    EXPECT_STREQ(version->shownText(), "9.8.7");

    // The information dialog keeps its six menus for the preset-menu code to fill.
    const CViewContainer* information = editor_->panel(EditorPanel::SaisieInformation);
    for (int32_t tag = 383; tag <= 388; ++tag)
    {
        ASSERT_NE(editor_->informationMenu(tag), nullptr) << tag;
        EXPECT_EQ(editor_->informationMenu(tag), controlOf(information, tag)) << tag;
        EXPECT_GT(editor_->informationMenu(tag)->getNbEntries(), 0)
            << tag << ": filled by the preset menus at open";
    }
    // Tags 382 and 389 lie just outside the six menus 383 to 388 and must not be treated as menus.
    EXPECT_EQ(editor_->informationMenu(382), nullptr);
    EXPECT_EQ(editor_->informationMenu(389), nullptr);
}

TEST_F(DialogsOnStandIn, TheInformationRefreshSelectsTheTruncatedEntryOfEachMenu)
{
    open();
    UpdateLog updates;
    CVeltoInterfaceGUI& skins = *editor_->skinTable();
    for (int32_t tag : {375, 383, 384, 385, 386, 387, 388})
        skins.addParameterListener(tag, &updates);
    // Each value is truncated to a menu index: 2.7 to 2, 1.2 to 1, 3.99 to 3 and 0.5 to 0, giving
    // the selected array below.
    const float values[] = {2.7f, 0.0f, 1.2f, 3.99f, 1.0f, 0.5f}; // by tag 383 to 388
    for (int32_t tag = 383; tag <= 388; ++tag)
    {
        plugin_.values[tag] = values[tag - 383];
        for (const char* entry : {"a", "b", "c", "d", " New ..."})
            editor_->informationMenu(tag)->AjoutMenu(entry, 1);
    }
    // The refresh reads the six field values from the plug-in and selects each menu's entry.
    editor_->MiseAJourInfoPresets();
    const int32_t selected[] = {2, 0, 1, 3, 1, 0};
    for (int32_t tag = 383; tag <= 388; ++tag)
        EXPECT_EQ(editor_->informationMenu(tag)->getCurrentIndex(), selected[tag - 383]) << tag;
    // Bank, type, style, author, feeling, project, then the name field.
    EXPECT_EQ(
        updates.entries,
        (std::vector<std::pair<int32_t, float>>{
            {383, 2.0f}, {386, 3.0f}, {385, 1.0f}, {384, 0.0f}, {387, 1.0f}, {388, 0.0f}, {375, 0.0f}}));
}

// The test checks the update order: bank, type, style, author, feeling, project, then the name
// field at 375 with 0. Each value sent is the truncated index.
TEST_F(DialogsOnStandIn, TheInformationRefreshAndTheNoticesDoNothingWithoutAWindow)
{
    // Built with no window at all, so every call below must tolerate the missing frame.
    editor_ = std::make_unique<VeltoEdit>(nullptr, &plugin_, 0, 0);
    auto poke = [&]
    {
        editor_->MiseAJourInfoPresets();
        editor_->ConstructionRelaunch();
        editor_->ConstructionErreurFolder();
        editor_->OuvrirRelaunch();
        editor_->OuvrirErreurFolder();
    };
    poke(); // before the first open
    EXPECT_EQ(editor_->panel(EditorPanel::Relaunch), nullptr);
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0);
    // Open and close once so the calls are also tried on an editor whose window has come and gone.
    ASSERT_TRUE(editor_->open(nullptr));
    editor_->close();
    poke(); // after a close
    EXPECT_EQ(editor_->panel(EditorPanel::ErreurFolder), nullptr);
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0);
}

TEST_F(DialogsOnStandIn, NoticesOpenOnlyOnceBuiltAndStayUntilTheWindowCloses)
{
    open();
    EXPECT_EQ(editor_->panel(EditorPanel::Relaunch), nullptr) << "open builds neither notice";
    EXPECT_EQ(editor_->panel(EditorPanel::ErreurFolder), nullptr);
    editor_->OuvrirRelaunch();
    editor_->OuvrirErreurFolder();
    // Opening an unbuilt notice changes nothing, and the open-dialog flag stays 0.
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0) << "an unbuilt notice does not open";

    editor_->ConstructionRelaunch();
    editor_->ConstructionErreurFolder();
    for (EditorPanel p : {EditorPanel::Relaunch, EditorPanel::ErreurFolder})
    {
        // Both notices end up shown together; opening the second does not detach the first.
        p == EditorPanel::Relaunch ? editor_->OuvrirRelaunch() : editor_->OuvrirErreurFolder();
        EXPECT_TRUE(shown(p));
        EXPECT_TRUE(attached(p));
        EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    }
    // Neither CLOSE (416) nor Cancel (419) detaches a notice; only the window's close releases
    // them.
    push(416);
    push(419);
    EXPECT_TRUE(attached(EditorPanel::Relaunch)) << "no button closes a notice";
    EXPECT_TRUE(attached(EditorPanel::ErreurFolder));
    editor_->close();
    EXPECT_EQ(editor_->panel(EditorPanel::Relaunch), nullptr) << "released with the window";
    EXPECT_EQ(editor_->panel(EditorPanel::ErreurFolder), nullptr);
}

TEST_F(DialogsOnStandIn, ButtonsCloseTheirDialogsOnTheReleaseOnly)
{
    open();
    // The information button opens on its press; close, cancel and the start choice act on the release.
    edit(365, 0.75f);
    EXPECT_TRUE(shown(EditorPanel::SaisieInformation));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    edit(416, 0.75f);
    EXPECT_TRUE(shown(EditorPanel::SaisieInformation));
    edit(416, 0.25f);
    EXPECT_FALSE(attached(EditorPanel::SaisieInformation));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0);

    // Help closed by its close button releases the help switch that opened it.
    edit(430, 1.0f);
    ASSERT_TRUE(shown(EditorPanel::Help));
    UpdateLog helpSwitch;
    // The listener is added only after the help panel is open, so it records only what closing
    // sends: the help switch (430) set back to 0.
    editor_->skinTable()->addParameterListener(430, &helpSwitch);
    push(416);
    editor_->skinTable()->removeParameterListener(430, &helpSwitch);
    EXPECT_EQ(helpSwitch.entries, (std::vector<std::pair<int32_t, float>>{{430, 0.0f}}));

    plugin_.log.clear();
    // Asks for a rename at level 8. Cancel on its release closes the box, and a later OK press
    // finds nothing pending.
    editor_->askRenameGroup(8);
    EXPECT_TRUE(shown(EditorPanel::EditRename));
    edit(419, 0.75f);
    EXPECT_TRUE(shown(EditorPanel::EditRename));
    edit(419, 0.25f);
    EXPECT_FALSE(shown(EditorPanel::EditRename));
    push(425);
    EXPECT_TRUE(plugin_.log.empty()) << "a cancelled rename is forgotten";
}

TEST_F(DialogsOnStandIn, ADialogOpenedFromTheWindowReplacesTheOneShownAndCloseClosesIt)
{
    // The dialogs the main panel opens: help ("?"), information (INFO), and from the options menu the
    // about and MIDI settings panels.
    struct Opener
    {
        const char* name;
        EditorPanel panel;
    };
    const Opener openers[] = {{"help", EditorPanel::Help},
                              {"information", EditorPanel::SaisieInformation},
                              {"about", EditorPanel::About},
                              {"MIDI settings", EditorPanel::MIDI2}};
    // Help opens through its switch and information through INFO. About (entry 5) and MIDI
    // settings (entry 3) are set on the options menu and reported through valueChanged.
    auto openDialog = [&](EditorPanel p)
    {
        CChoix* options = editor_->optionsMenu();
        switch (p)
        {
        case EditorPanel::Help:
            edit(430, 1.0f);
            break;
        case EditorPanel::SaisieInformation:
            edit(365, 0.75f);
            break;
        default:
            options->setValue(p == EditorPanel::About ? 5.0f : 3.0f);
            editor_->valueChanged(options);
            break;
        }
    };
    open();
    // Runs every ordered pair of different dialogs, 4 × 3 = 12 cases. In each, the second must
    // replace the first and a CLOSE must leave none attached.
    for (const Opener& first : openers)
        for (const Opener& second : openers)
        {
            if (first.panel == second.panel)
                continue;
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            UpdateLog helpSwitch;
            editor_->skinTable()->addParameterListener(430, &helpSwitch);
            openDialog(first.panel);
            openDialog(second.panel);
            for (const Opener& other : openers)
                EXPECT_EQ(shown(other.panel), other.panel == second.panel) << other.name;
            EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
            // When help is replaced, its switch must drop to 0 as if its own close had been
            // pressed.
            if (first.panel == EditorPanel::Help)
            {
                EXPECT_EQ(helpSwitch.entries, (std::vector<std::pair<int32_t, float>>{{430, 0.0f}}))
                    << "the help switch goes out with its panel";
            }
            editor_->skinTable()->removeParameterListener(430, &helpSwitch);

            push(416);
            for (const Opener& other : openers)
                EXPECT_FALSE(attached(other.panel)) << other.name;
            EXPECT_EQ(editor_->IsFenetreOuverte(), 0);
        }
}

TEST_F(DialogsOnStandIn, TheRenameOkRenamesUnlessTheNameIsFactoryOrRefused)
{
    open();
    struct Case
    {
        int32_t level;
        std::string text;
        std::vector<std::string> log;
        bool stays; // the dialog stays open with the rename waiting
    };
    // "Factory" is never sent to the plug-in at either level, and the dialog still closes. Empty,
    // 64-character and dotted names keep the dialog open with the rename pending.
    const Case cases[] = {
        {8, "Factory", {}, false},
        {7, "Factory", {}, false},
        {8, "Pads", {"rename 8 Pads"}, false},
        {7, "Leads 2", {"rename 7 Leads 2"}, false},
        {8, "", {}, true},
        {8, std::string(64, 'a'), {}, true},
        {7, "Pads.old", {}, true},
    };
    for (const Case& c : cases)
    {
        plugin_.log.clear();
        // Clears whatever the previous case left open, so each case starts from a closed rename
        // dialog.
        editor_->FermetureDialogueOuverts();
        editor_->askRenameGroup(c.level);
        editText(382, c.text, false); // typed without Return: the OK button carries it out
        EXPECT_TRUE(shown(EditorPanel::EditRename)) << c.text;
        push(425);
        EXPECT_EQ(plugin_.log, c.log) << c.level << " " << c.text;
        EXPECT_EQ(shown(EditorPanel::EditRename), c.stays) << c.text;
        if (c.stays)
        {
            // After a refusal, the same open dialog takes a valid name and carries out the rename
            // it was asked for.
            editText(382, "Pads", false);
            push(425);
            EXPECT_EQ(plugin_.log, std::vector<std::string>{"rename " + std::to_string(c.level) + " Pads"})
                << c.text << ": the rename waited";
        }
    }
}

TEST_F(DialogsOnStandIn, ARefusedNameKeepsTheDialogOpenAndItsActionPending)
{
    open();
    struct Case
    {
        const char* what;
        std::function<void()> ask;
        std::vector<std::string> done; // what the accepted name "Night Pad 2" leads to
    };
    // Each request opens the name box in its own way: the new-preset button (364), or choosing a
    // menu entry of a field menu. The accepted name is then logged as the plug-in calls that
    // follow.
    const Case cases[] = {
        {"new preset", [&] { push(364); }, {"name 1 Night Pad 2", "new preset 1"}},
        {"new bank", [&] { edit(383, 3.0f); }, {"bank 1 Night Pad 2"}},
        {"new author", [&] { edit(384, 3.0f); }, {"author 1 Night Pad 2"}},
        {"new style", [&] { edit(385, 5.0f); }, {"style 1 Night Pad 2"}},
        {"new type", [&] { edit(386, 3.0f); }, {"type 1 Night Pad 2"}},
        {"new feeling", [&] { edit(387, 3.0f); }, {"feeling 1 Night Pad 2"}},
        {"new project", [&] { edit(388, 3.0f); }, {"project 1 Night Pad 2"}},
    };
    // Three entries and a final " New ..." are added to each field menu before any request, so the
    // menus have known content. The later check relies on them.
    for (int32_t tag = 383; tag <= 388; ++tag)
        for (const char* entry : {"a", "b", "c", " New ..."})
            editor_->informationMenu(tag)->AjoutMenu(entry, 1);
    for (const Case& c : cases)
    {
        plugin_.log.clear();
        c.ask();
        ASSERT_TRUE(shown(EditorPanel::EditNom)) << c.what;
        // Refused names: empty, 64 characters, non-ASCII bytes, and one containing '#'. None may
        // reach the plug-in or close the box.
        for (const std::string& refused :
             {std::string(), std::string(64, 'a'), std::string("Caf\xc3\xa9"), std::string("a#b")})
        {
            editText(382, refused);
            EXPECT_TRUE(shown(EditorPanel::EditNom)) << c.what << ": " << refused;
        }
        EXPECT_TRUE(plugin_.log.empty()) << c.what;
        editText(382, "Night Pad 2");
        EXPECT_EQ(plugin_.log, c.done) << c.what;
        EXPECT_FALSE(shown(EditorPanel::EditNom)) << c.what;
    }
    // A new text goes into its field's menu in the place the library gives it, and is chosen there.
    CChoix* bank = editor_->informationMenu(383);
    // With a, b and c at 0 to 2, the new text is expected at index 3 and must be the menu's
    // current choice.
    EXPECT_EQ(bank->getEntry(3)->getTitle(), "Night Pad 2");
    EXPECT_EQ(bank->getCurrentIndex(), 3);
    EXPECT_EQ(editor_->informationMenu(385)->getEntry(3)->getTitle(), "Night Pad 2");
}

TEST_F(DialogsOnStandIn, TheNameBoxUsesOnlyANameTheUserConfirmsAndOpensEmpty)
{
    open();
    for (int32_t tag = 383; tag <= 388; ++tag)
        for (const char* entry : {"a", "b", "c", " New ..."})
            editor_->informationMenu(tag)->AjoutMenu(entry, 1);
    struct Request
    {
        const char* what;
        std::function<void()> ask;
        std::vector<std::string> done; // what the name "Slim Moss" leads to
    };
    const Request requests[] = {
        {"new preset", [&] { push(364); }, {"name 1 Slim Moss", "new preset 1"}},
        {"new author", [&] { edit(384, 3.0f); }, {"author 1 Slim Moss"}},
    };
    for (const Request& r : requests)
        for (const NameBoxEnding& e : kNameBoxEndings)
        {
            SCOPED_TRACE(std::string(r.what) + ", " + e.what);
            editor_->FermetureDialogueOuverts();
            // The information dialog is opened first, because two endings click on it.
            edit(365, 0.75f); // INFO
            r.ask();
            ASSERT_TRUE(shown(EditorPanel::EditNom));
            auto* field = dynamic_cast<CTextEdit*>(controlOf(editor_->panel(EditorPanel::EditNom), 382));
            ASSERT_NE(field, nullptr);
            // A box opened after an earlier typed name must not show that name again.
            EXPECT_EQ(field->getText(), "") << "the box opens empty";
            plugin_.log.clear();
            typeIntoNameBox(*window_, *editor_, "Slim Moss", e.ending);
            EXPECT_EQ(plugin_.log, e.written ? r.done : std::vector<std::string>{});
            EXPECT_EQ(shown(EditorPanel::EditNom), e.stays);
            EXPECT_EQ(attached(EditorPanel::EditNom), e.stays);
            if (e.stays)
            {
                // After a click beside the box, the text stays but the field is no longer being
                // edited, so the name waits for OK.
                EXPECT_EQ(field->getText(), "Slim Moss") << "the typed name waits for OK";
                EXPECT_FALSE(field->isEditing());
            }
            if (e.ending == Ending::Close)
            {
                // CLOSE detaches the information dialog together with the name box.
                EXPECT_FALSE(editor_->getFrame()->isChild(editor_->panel(EditorPanel::SaisieInformation)));
            }

            // Whatever was asked before, the next box asks only its own question, with what is typed now.
            editor_->FermetureDialogueOuverts();
            // A fresh author request right after must log only its own write, which shows no
            // earlier request is still pending.
            edit(365, 0.75f);
            edit(384, 3.0f);
            plugin_.log.clear();
            typeIntoNameBox(*window_, *editor_, "Next", Ending::Return);
            EXPECT_EQ(plugin_.log, std::vector<std::string>{"author 1 Next"});
        }
}

TEST_F(DialogsOnStandIn, EscapeInTheOtherTextFieldsSendsNothing)
{
    open();
    // The preset name, the chord sequence and the controller number: "12" fits each.
    for (int32_t tag : {375, 224, 445})
        for (unsigned char ending : {vst2::kKeyEscape, vst2::kKeyReturn})
        {
            SCOPED_TRACE(std::to_string(tag) + (ending == vst2::kKeyEscape ? " Escape" : " Return"));
            plugin_.log.clear();
            // Each field is created on its own with the editor as listener, and typed into through
            // its key handler.
            SharedPointer<CTextEdit> field = makeOwned<CTextEdit>(CRect(0, 0, 1, 1), editor_.get(), tag);
            field->takeFocus();
            for (char c : std::string("12"))
            {
                vst2::VstKeyCode key{c, 0, 0};
                field->onKeyDown(key);
            }
            vst2::VstKeyCode end{0, ending, 0};
            field->onKeyDown(end);
            // Escape sends nothing to the plug-in and leaves the field empty. Return sends the
            // text and keeps "12".
            EXPECT_EQ(plugin_.log.empty(), ending == vst2::kKeyEscape);
            EXPECT_EQ(field->getText(), ending == vst2::kKeyEscape ? "" : "12");
        }
}

// ---------------------------------------------------------------------------------------------------------
// The real plug-in on a user folder of three presets beside the factory fixture.

struct UserPreset
{
    int number;
    const char* name;
    const char* bank;
    const char* author;
    const char* project;
    const char* style;
    const char* type;
    const char* feeling;
    const char* created;
    const char* modified;
};

// Three user presets. 1001 and 1002 share type "Pad" but differ in style, so deleting by type and
// by style remove different sets.
constexpr UserPreset kUserPresets[] = {
    {1001, "Warm Pad", "Studio", "Anna", "Album", "Ambient", "Pad", "Calm", "01/02/2020", "03/04/2021"},
    {1002, "Deep Bass", "Studio", "Ben", "Tour", "Techno", "Pad", "Dark", "05/06/2022", "07/08/2023"},
    {1003, "Bright Lead", "Live", "Carla", "Demo", "Pop", "Lead", "Happy", "09/10/2024", "11/12/2025"},
};

std::string readWhole(const std::string& path)
{
    // Opened in binary so the text is compared byte for byte. A missing file yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DialogsInHost : public test::EditorRig
{
protected:
    void SetUp() override
    {
        const std::string folder = rig_.userFolder();
        std::filesystem::create_directories(folder);
        for (const UserPreset& p : kUserPresets)
        {
            std::ofstream inf(file(p.number, ".inf"), std::ios::binary);
            // Writes an .inf file of "!KEY#value#" lines. The dates are written after a blank, so
            // the plug-in's text for them also starts with a blank. The identifier is the preset
            // number plus 1000.
            inf << "!NOM_PRESET#" << p.name << "#\n!NOM_BANQUE#" << p.bank << "#\n!NOM_AUTEUR#" << p.author
                << "#\n!NOM_PROJET#" << p.project << "#\n!NOM_GENRE#" << p.style << "#\n!NOM_TYPE#" << p.type
                << "#\n!NOM_FEELING#" << p.feeling << "#\n!DATE_CREATION# " << p.created
                << "#\n!DATE_MODIFICATION# " << p.modified
                << "#\n!STEREO#00#\n!FREQECH#44100#\n!NBRSAMPLETOTAL#0#\n!PITCH#2.616200e+02#\n"
                   "!IDENTIFICATEUR#"
                << p.number + 1000 << "#\n!USINE#00#\n!NUMERO_PRESET#" << p.number << "#\n";
            // Each user preset's .prt is a copy of the first factory preset; only the .inf texts
            // tell them apart.
            std::filesystem::copy_file(std::string(velto::build::kPluginTestData) + "/Factory/preset0000.prt",
                                       file(p.number, ".prt"));
        }
        // Two user patterns of the mask sequencer's library.
        std::filesystem::create_directories(folder + "Sequencer");
        for (int number : {1001, 1002})
        {
            std::ofstream inf(pattern(number, ".inf"), std::ios::binary);
            // The patterns use identifiers of number + 2000, which differ from the presets' 2001
            // to 2003.
            inf << "!NOM_PRESET#Pulse " << number << "#\n!NOM_BANQUE#Beats#\n!USINE#00#\n!IDENTIFICATEUR#"
                << number + 2000 << "#\n!NUMERO_PRESET#" << number << "#\n";
            std::filesystem::copy_file(std::string(velto::build::kPluginTestData) + "/Factory/preset0000.prt",
                                       pattern(number, ".prt"));
        }
        // The base setup runs only after the files exist, so the plug-in finds them when it loads
        // its library.
        EditorRig::SetUp();
    }
    std::string pattern(int number, const char* extension) const
    {
        return rig_.userFolder() + "Sequencer/preset" + std::to_string(number) + extension;
    }
    bool patternAlive(int number) const
    {
        // A pattern counts as alive only when its .prt exists and its .inf still starts with the
        // name key. rfind at position 0 tests for that prefix.
        return std::filesystem::exists(pattern(number, ".prt")) &&
               readWhole(pattern(number, ".inf")).rfind("!NOM_PRESET#", 0) == 0;
    }
    /// Makes the named pattern current as the pattern menu does.
    bool selectPattern(const std::string& name)
    {
        CVelto& p = *plugin_;
        // Pattern groups are read at level 7 with parent 0, and the first argument is 24 rather
        // than the presets' 1.
        for (int g = 0; g < p.RetourneNombreGroupe(24, 7, 0); ++g)
            for (int n = 0; n < p.RetourneNombrePreset(24, 7, g, 0); ++n)
            {
                char text7[64] = {};
                char text8[64] = {};
                char found[64] = {};
                // found receives the preset's name; the two other buffers are filled but not used.
                p.RetourneNomPreset(24, text7, text8, found, g, 0, n);
                if (name == found)
                {
                    p.ChangeGroupePresetSequencer(g, 0, n);
                    return true;
                }
            }
        return false;
    }

    std::string file(int number, const char* extension) const
    {
        return rig_.userFolder() + "preset" + std::to_string(number) + extension;
    }
    bool alive(int number) const
    {
        return std::filesystem::exists(file(number, ".prt")) &&
               readWhole(file(number, ".inf")).rfind("!NOM_PRESET#", 0) == 0;
    }

    /// Makes the named preset current as the preset menus do; false when the library has no such name.
    bool select(const std::string& name)
    {
        CVelto& p = *plugin_;
        // Walks level-8 groups, the level-7 groups inside each, then their presets, and selects
        // the first whose name matches.
        for (int g8 = 0; g8 < p.RetourneNombreGroupe(1, 8, -1); ++g8)
            for (int g7 = 0; g7 < p.RetourneNombreGroupe(1, 7, g8); ++g7)
                for (int n = 0; n < p.RetourneNombrePreset(1, 7, g7, g8); ++n)
                {
                    char text7[64] = {};
                    char text8[64] = {};
                    char found[64] = {};
                    p.RetourneNomPreset(1, text7, text8, found, g7, g8, n);
                    if (name == found)
                    {
                        p.ChangeGroupePreset(g7, g8, n);
                        return true;
                    }
                }
        return false;
    }

    /// Fills the information menus with the library's texts of their fields, as the preset-menu code does.
    std::string chosen(int32_t tag) const
    {
        // Returns the title of the menu's current entry, or "(none)" when nothing is selected.
        const CMenuItem* item = editor_->informationMenu(tag)->getCurrent();
        return item ? item->getTitle() : "(none)";
    }
    CControl* control(EditorPanel p, int32_t tag) const { return controlOf(editor_->panel(p), tag); }
    /// A push button of a panel pressed and released.
    void push(EditorPanel p, int32_t tag)
    {
        CControl* button = control(p, tag);
        ASSERT_NE(button, nullptr) << tag;
        // Presses and releases a button found on the panel itself, not a new control carrying the
        // same tag.
        button->setValue(0.75f);
        editor_->valueChanged(button);
        button->setValue(0.25f);
        editor_->valueChanged(button);
    }
    /// Text typed into the name field of a name dialog and confirmed with Return, or else left as a press
    /// on a button leaves it.
    void enterName(EditorPanel p, const std::string& text, bool confirmed = true)
    {
        auto* field = dynamic_cast<CTextEdit*>(control(p, 382));
        ASSERT_NE(field, nullptr);
        // The field must have the frame's focus so that Return reaches it as a key. Dropping the
        // focus instead leaves the text unconfirmed for a button to carry out.
        editor_->getFrame()->setFocusView(field);
        field->setText(text);
        if (confirmed)
            window_->keyDown({0, vst2::kKeyReturn, 0});
        else
            editor_->getFrame()->setFocusView(nullptr);
    }
    bool shown(EditorPanel p) const { return editor_->panelShown(p); }
};

TEST_F(DialogsInHost, TheInformationDialogShowsTheCurrentPresetOfTheLibrary)
{
    openHeadless();
    idle();
    for (const UserPreset& p : kUserPresets)
    {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(select(p.name));
        // The preset was selected directly on the plug-in, so the dialog learns of it only at the
        // next idle.
        idle(); // the plug-in's report of the load reaches the dialog at the editor's idle
        auto* name = dynamic_cast<CTextEdit*>(control(EditorPanel::SaisieInformation, 375));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->getText(), p.name);
        EXPECT_EQ(chosen(383), std::string(" ") + p.bank) << "the menus list each value after a blank";
        EXPECT_EQ(chosen(384), std::string(" ") + p.author);
        EXPECT_EQ(chosen(385), std::string(" ") + p.style);
        EXPECT_EQ(chosen(386), std::string(" ") + p.type);
        EXPECT_EQ(chosen(387), std::string(" ") + p.feeling);
        EXPECT_EQ(chosen(388), std::string(" ") + p.project);

        // A new control with tag 365 (INFO) and value 1.0 has the same effect as pressing the
        // information button.
        SharedPointer<CControl> info = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_, 365);
        info->setValue(1.0f);
        editor_->valueChanged(info.get());
        ASSERT_TRUE(shown(EditorPanel::SaisieInformation));
        window_->idle();
        auto* modified = dynamic_cast<CAfficheTexte*>(control(EditorPanel::SaisieInformation, 410));
        auto* created = dynamic_cast<CAfficheTexte*>(control(EditorPanel::SaisieInformation, 411));
        ASSERT_NE(modified, nullptr);
        ASSERT_NE(created, nullptr);
        // Searches for the date inside the shown text, which may hold more than the date.
        EXPECT_NE(std::string(modified->shownText()).find(p.modified), std::string::npos)
            << modified->shownText();
        EXPECT_NE(std::string(created->shownText()).find(p.created), std::string::npos)
            << created->shownText();
        push(EditorPanel::SaisieInformation, 416);
        EXPECT_FALSE(shown(EditorPanel::SaisieInformation));
    }
}

enum class Ask
{
    DeletePreset,
    DeletePattern,
    DeleteGroup,
    RenameGroup,
};

/// One confirmation dialog's outcome through the plug-in, with its sorts: programs grouped by type (level
/// 8) and then by style (level 7); "Warm Pad" is current.
struct Confirmation
{
    const char* what;
    Ask ask;
    int32_t argument;
    EditorPanel dialog;
    const char* typed; // the rename's name; null for the deletes
    int32_t button;    // 425 OK or 419 Cancel
    std::set<int> alive;
    std::set<int> typeKeys;             // presets whose type became "Keys"
    std::set<int> patterns{1001, 1002}; // the user patterns left
};

void PrintTo(const Confirmation& c, std::ostream* os)
{
    *os << c.what;
}

// "Warm Pad" (1001, type Pad, style Ambient) is current. Deleting its type group removes 1001 and
// 1002. Deleting its style group removes 1001 only. Renaming the type group to "Keys" changes 1001
// and 1002. "Factory" changes nothing.
const Confirmation kConfirmations[] = {
    {"delete preset, cancel",
     Ask::DeletePreset,
     1,
     EditorPanel::ConfirmationDeletePreset,
     nullptr,
     419,
     {1001, 1002, 1003},
     {}},
    {"delete preset, OK",
     Ask::DeletePreset,
     1,
     EditorPanel::ConfirmationDeletePreset,
     nullptr,
     425,
     {1002, 1003},
     {}},
    {"delete pattern, cancel",
     Ask::DeletePattern,
     24,
     EditorPanel::ConfirmationDeletePreset,
     nullptr,
     419,
     {1001, 1002, 1003},
     {},
     {1001, 1002}},
    {"delete pattern, OK",
     Ask::DeletePattern,
     24,
     EditorPanel::ConfirmationDeletePreset,
     nullptr,
     425,
     {1001, 1002, 1003},
     {},
     {1002}},
    {"delete type group, cancel",
     Ask::DeleteGroup,
     8,
     EditorPanel::ConfirmationDeleteBank,
     nullptr,
     419,
     {1001, 1002, 1003},
     {}},
    {"delete type group, OK",
     Ask::DeleteGroup,
     8,
     EditorPanel::ConfirmationDeleteBank,
     nullptr,
     425,
     {1003},
     {}},
    {"delete style group, OK",
     Ask::DeleteGroup,
     7,
     EditorPanel::ConfirmationDeleteBank,
     nullptr,
     425,
     {1002, 1003},
     {}},
    {"rename type group, OK",
     Ask::RenameGroup,
     8,
     EditorPanel::EditRename,
     "Keys",
     425,
     {1001, 1002, 1003},
     {1001, 1002}},
    {"rename type group to Factory, OK",
     Ask::RenameGroup,
     8,
     EditorPanel::EditRename,
     "Factory",
     425,
     {1001, 1002, 1003},
     {}},
    {"rename type group, cancel",
     Ask::RenameGroup,
     8,
     EditorPanel::EditRename,
     "Keys",
     419,
     {1001, 1002, 1003},
     {}},
};

class ConfirmationsInHost : public DialogsInHost, public ::testing::WithParamInterface<Confirmation>
{
};

TEST_P(ConfirmationsInHost, EndInTheFilesOfTheUserFolder)
{
    const Confirmation& c = GetParam();
    openHeadless();
    idle();
    // The expected alive sets depend on these sorts; with other sorts the deleted group would hold
    // different presets.
    ASSERT_EQ(plugin_->RetourneTriCourant(1, 8), 6) << "level 8 sorted by type";
    ASSERT_EQ(plugin_->RetourneTriCourant(1, 7), 5) << "level 7 sorted by style";
    ASSERT_TRUE(select("Warm Pad"));
    idle();
    const bool rename = c.typed != nullptr;

    switch (c.ask)
    {
    case Ask::DeletePreset:
        editor_->askDeletePreset(c.argument);
        break;
    case Ask::DeletePattern:
        // The pattern "Pulse 1001" is made current first; asking with 24 then deletes that pattern
        // and no preset.
        ASSERT_TRUE(selectPattern("Pulse 1001"));
        editor_->askDeletePreset(c.argument);
        break;
    case Ask::DeleteGroup:
        editor_->askDeleteBank(c.argument);
        break;
    case Ask::RenameGroup:
        editor_->askRenameGroup(c.argument);
        break;
    }
    ASSERT_TRUE(shown(c.dialog));
    // Only the two delete dialogs set the open-dialog flag; the rename dialog leaves it at 0.
    EXPECT_EQ(editor_->IsFenetreOuverte(), rename ? 0 : 1) << "the rename dialog leaves the flag alone";
    if (rename)
        enterName(c.dialog, c.typed, false); // the dialog's button carries it out
    push(c.dialog, c.button);
    EXPECT_FALSE(shown(c.dialog));
    EXPECT_FALSE(editor_->getFrame()->isChild(editor_->panel(c.dialog)));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0);

    for (const UserPreset& p : kUserPresets)
    {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(alive(p.number), c.alive.count(p.number) == 1);
        if (alive(p.number))
        {
            // The test looks for the exact type line, so renaming to another text leaves this
            // check false.
            EXPECT_EQ(readWhole(file(p.number, ".inf")).find("!NOM_TYPE#Keys#\n") != std::string::npos,
                      c.typeKeys.count(p.number) == 1);
        }
    }
    for (int number : {1001, 1002})
        EXPECT_EQ(patternAlive(number), c.patterns.count(number) == 1) << "pattern " << number;
    // Whatever the dialog does, the three factory preset files in the bundle must still exist.
    for (int number = 0; number <= 2; ++number)
        EXPECT_TRUE(std::filesystem::exists(std::string(rig_.bundle()) + "/Factory/preset000" +
                                            std::to_string(number) + ".prt"))
            << "factory presets stay";
}

INSTANTIATE_TEST_SUITE_P(EachDialog, ConfirmationsInHost, ::testing::ValuesIn(kConfirmations),
                         [](const ::testing::TestParamInfo<Confirmation>& info)
                         {
                             std::string name;
                             // Keeps only letters and digits, since gtest's parameter names allow
                             // no spaces or commas. For example, "delete preset, OK" becomes
                             // "deletepresetOK".
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(DialogsInHost, TheAboutPanelShowsTheVersionAndTheFolderNoticeOpensOnceBuilt)
{
    openHeadless();
    idle();
    SharedPointer<CControl> options = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_, 413);
    options->setValue(5.0f); // "Velto About"
    editor_->valueChanged(options.get());
    ASSERT_TRUE(shown(EditorPanel::About));
    window_->idle();
    auto* version = dynamic_cast<CAfficheTexte*>(control(EditorPanel::About, 427));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->shownText(), VELTO_VERSION_TEXT);
    push(EditorPanel::About, 416);
    EXPECT_FALSE(shown(EditorPanel::About));

    // Before the notice is built, the plug-in's error call opens nothing.
    plugin_->ErreurFolder();
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0) << "open does not build the notice";
    editor_->ConstructionErreurFolder();
    plugin_->ErreurFolder();
    EXPECT_TRUE(shown(EditorPanel::ErreurFolder));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    closeWindow();
    // After the window closes, the same call must not rebuild the released notice.
    plugin_->ErreurFolder(); // no window: nothing
    EXPECT_EQ(editor_->panel(EditorPanel::ErreurFolder), nullptr);
}

TEST_F(DialogsInHost, ANewPresetIsNamedInTheNameDialogAndSavedOnlyWithAValidName)
{
    openHeadless();
    idle();
    auto presetsNamed = [&](const std::string& name)
    {
        // Counts .inf files whose name line matches exactly, so "Night Pad" does not match a
        // longer name.
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(rig_.userFolder()))
            if (entry.path().extension() == ".inf" &&
                readWhole(entry.path().string()).find("!NOM_PRESET#" + name + "#\n") != std::string::npos)
                ++count;
        return count;
    };
    push(EditorPanel::SaisieInformation, 364);
    ASSERT_TRUE(shown(EditorPanel::EditNom));
    // An empty name and names containing '#' or '.' are refused and the box stays open.
    for (const char* refused : {"", "Night#Pad", "Night.Pad"})
    {
        enterName(EditorPanel::EditNom, refused);
        EXPECT_TRUE(shown(EditorPanel::EditNom)) << refused;
    }
    EXPECT_EQ(presetsNamed("Night#Pad"), 0);
    EXPECT_EQ(presetsNamed("Night.Pad"), 0);
    enterName(EditorPanel::EditNom, "Night Pad");
    EXPECT_FALSE(shown(EditorPanel::EditNom));
    EXPECT_EQ(presetsNamed("Night Pad"), 1);
    // Return with the box already closed must not save a second preset of that name.
    enterName(EditorPanel::EditNom, "Night Pad");
    EXPECT_EQ(presetsNamed("Night Pad"), 1) << "the naming was used once";
}

TEST_F(DialogsInHost, TheNameBoxWritesAPresetOrAnAuthorOnlyWhenTheUserConfirmsIt)
{
    openHeadless();
    idle();
    ASSERT_TRUE(select("Warm Pad"));
    idle();
    auto presetNames = [&]
    {
        std::multiset<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(rig_.userFolder()))
            if (entry.path().extension() == ".inf")
            {
                const std::string text = readWhole(entry.path().string());
                // Skips the 12 characters of "!NOM_PRESET#" and takes the text up to the next '#'.
                const std::size_t from = text.find("!NOM_PRESET#") + 12;
                names.insert(text.substr(from, text.find('#', from) - from));
            }
        return names;
    };
    // Reads the current author's text from the plug-in, parameter 377.
    auto author = [&] { return std::string(plugin_->ParamToValue(377)); };
    auto openInformation = [&]
    {
        SharedPointer<CControl> info = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_, 365);
        info->setValue(1.0f);
        editor_->valueChanged(info.get());
        window_->idle();
    };
    struct Request
    {
        const char* what;
        bool preset; // a new preset, else a new author
    };
    int number = 0;
    for (const Request r : {Request{"new preset", true}, Request{"new author", false}})
        for (const NameBoxEnding& e : kNameBoxEndings)
        {
            SCOPED_TRACE(std::string(r.what) + ", " + e.what);
            // A fresh numbered name each round keeps the rounds' writes apart in the preset names
            // and author checks.
            const std::string name = "Slim Moss " + std::to_string(++number);
            editor_->FermetureDialogueOuverts();
            openInformation();
            const std::string menuBefore = chosen(384);
            if (r.preset)
            {
                const CPoint at = middleOf(control(EditorPanel::SaisieInformation, 364));
                window_->click(at.x, at.y);
            }
            else
            {
                CChoix* authors = editor_->informationMenu(384);
                // The last entry of the author menu is the offer of a new author, which opens the
                // name box.
                authors->setValue(static_cast<float>(authors->getNbEntries() - 1)); // " New Author .."
                editor_->valueChanged(authors);
            }
            ASSERT_TRUE(shown(EditorPanel::EditNom));
            const std::multiset<std::string> before = presetNames();
            const std::string authorBefore = author();
            typeIntoNameBox(*window_, *editor_, name, e.ending);
            // Lets the plug-in's reports reach the editor before the files, author and menu are
            // read.
            idle();

            std::multiset<std::string> expected = before;
            if (r.preset && e.written)
                expected.insert(name);
            EXPECT_EQ(presetNames(), expected);
            EXPECT_EQ(author(), !r.preset && e.written ? name : authorBefore);
            EXPECT_EQ(shown(EditorPanel::EditNom), e.stays);
            if (!r.preset && !e.stays)
            {
                // When a new author is refused or abandoned, the menu returns to its earlier
                // choice instead of staying on the offer entry.
                EXPECT_EQ(chosen(384), e.written ? name : menuBefore)
                    << "not the menu's offer of a new author";
            }
        }
}

TEST_F(DialogsInHost, ANewPresetIsCreatedOnTheLocalDayItIsSaved)
{
    openHeadless();
    idle();
    // The current preset was created on another day; what is saved from it is created today.
    ASSERT_EQ(std::string(plugin_->ParamToValue(411)), " 12/12/2026");
    auto today = []
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime_r fills the caller's struct, formatted with the same leading blank as the
        // plug-in's date text.
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, " %d/%m/%Y", &local);
        return std::string(text);
    };
    const std::string before = today();
    push(EditorPanel::SaisieInformation, 364);
    enterName(EditorPanel::EditNom, "Dated Pad");
    const std::string after = today();
    const std::string created = plugin_->ParamToValue(411);
    // The dates taken before and after the save bracket it, so a save that crosses midnight still
    // passes.
    EXPECT_TRUE(created == before || created == after) << created << " saved on" << before;
    std::string file;
    for (const auto& entry : std::filesystem::directory_iterator(rig_.userFolder()))
        if (entry.path().extension() == ".inf" &&
            readWhole(entry.path().string()).find("!NOM_PRESET#Dated Pad#\n") != std::string::npos)
            file = readWhole(entry.path().string());
    // The created date must also be written to the .inf file of the new preset, not only shown by
    // the plug-in.
    EXPECT_NE(file.find("!DATE_CREATION#" + created + "#\n"), std::string::npos) << file;
}

TEST_F(DialogsInHost, ANewFieldTextBecomesTheCurrentPresetsAndItsMenusChoice)
{
    openHeadless();
    idle();
    ASSERT_TRUE(select("Warm Pad"));
    idle();
    CChoix* bank = editor_->informationMenu(383);
    // The last entry of the bank menu is the offer of a new bank.
    const int32_t offer = bank->getNbEntries() - 1; // " New Bank ..."
    bank->setValue(static_cast<float>(offer));
    editor_->valueChanged(bank);
    ASSERT_TRUE(shown(EditorPanel::EditNom));
    enterName(EditorPanel::EditNom, "Keys Bank");
    EXPECT_FALSE(shown(EditorPanel::EditNom));
    // The new text becomes the current preset's bank (parameter 376) and the bank menu's selected
    // entry.
    EXPECT_STREQ(plugin_->ParamToValue(376), "Keys Bank");
    EXPECT_EQ(chosen(383), "Keys Bank");
}

} // namespace
} // namespace velto
