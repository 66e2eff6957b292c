// The preset browser panel in the real plug-in's editor on small fixture libraries: open never builds it and
// then opening the browser only moves its library switches; built explicitly, it opens on a library, fills
// its field menus and follows the browser's selection with its name field, field menus and command buttons.
#include "controls/choice_menu.h"
#include "controls/controls_fixture.h"
#include "controls/push_button.h"
#include "controls/text_controls.h"
#include "editor/editor_fixture.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "extra-controls/preset_browser.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace velto::test
{
namespace
{

namespace fs = std::filesystem;

// kProgramType and kSequencerType are the type numbers handed to OpenViewPreset and to the bridge
// to address the program or the pattern library. kSaveModeParam is the parameter the tests read or
// set as save mode. An edit on kInformationButton opens the information dialog.
constexpr int32_t kProgramType = 1;
constexpr int32_t kSequencerType = 24;
constexpr int32_t kSaveModeParam = 368;
constexpr int32_t kInformationButton = 365;

// One fixture preset. writePreset turns it into the .inf and .prt pair that the plug-in scans.
struct PresetFile
{
    int number; // 1000 and up are user presets
    // bank, author and style land in the NOM_BANQUE, NOM_AUTEUR and NOM_GENRE lines, which are the
    // values the field menus list.
    const char* name;
    const char* bank;
    const char* author;
    const char* style;
};

// Names the pair after the number, zero-padded to four digits: 2 gives preset0002 and 1000 gives
// preset1000. The identifier written is 1000 plus the number. USINE is "01" below 1000 and "00"
// from 1000 up. NUMERO_PRESET is the four digits, since base + 6 skips the six letters of
// "preset". Type, feeling and project are the same for every preset, so those menus each list one
// value.
void writePreset(const std::string& folder, const PresetFile& p)
{
    // Creates nested folders such as Factory/Sequencer first, so the streams below have a folder
    // to open their files in.
    fs::create_directories(folder);
    // 16 bytes hold "preset", four digits and the terminator; snprintf truncates rather than
    // overruns for a longer number.
    char base[16];
    std::snprintf(base, sizeof base, "preset%04d", p.number);
    // The stream is a temporary, closed at the end of the full expression, so each file is
    // complete before the next line or the plug-in reads it.
    std::ofstream(folder + "/" + base + ".inf")
        << "!NOM_PRESET#" << p.name << "#\n!NOM_BANQUE#" << p.bank << "#\n!NOM_AUTEUR#" << p.author
        << "#\n!NOM_PROJET#Tests#\n!NOM_GENRE#" << p.style << "#\n!NOM_TYPE#Init#\n!NOM_FEELING#Neutral#\n"
        << "!DATE_CREATION# 12/12/2026#\n!DATE_MODIFICATION# 12/12/2026#\n!STEREO#00#\n!FREQECH#44100#\n"
        << "!NBRSAMPLETOTAL#0#\n!PITCH#2.616200e+02#\n!IDENTIFICATEUR#" << 1000 + p.number << "#\n!USINE#"
        << (p.number < 1000 ? "01" : "00") << "#\n!NUMERO_PRESET#" << base + 6 << "#\n";
    std::ofstream(folder + "/" + base + ".prt") << "!VERSION_PRESET#2.000000e+00#\n!DETUNE#1#1.000000e-01#\n";
}

// Three factory programs in two banks (Factory, Alpha), by two authors (Ann, Bob), in two styles.
// With the user preset "Mine" written in SetUp, they give the bank, author and style lists checked
// in OpeningShowsThePanelAndFillsTheFieldMenus.
const std::vector<PresetFile> kPrograms = {
    {0, "Pad A", "Factory", "Ann", "Ambient"},
    {1, "Pad B", "Factory", "Bob", "Ambient"},
    {2, "Lead A", "Alpha", "Ann", "Rock"},
};
// Two factory patterns by one author. SetUp writes them under Factory/Sequencer, where the pattern
// library is read from.
const std::vector<PresetFile> kPatterns = {
    {0, "Run Up", "Steps", "Cy", "Techno"},
    {1, "Run Down", "Steps", "Cy", "Techno"},
};

/// Records the updates that reach the registry under the tags it is registered for, in order.
class UpdateLog : public CReceptionMiseAJourComposant
{
public:
    // Keeps every update with its tag, so a test can compare both the order and the values of what
    // reached the registry.
    void MiseAJourComposant(int32_t index, float value) override { entries.emplace_back(index, value); }
    std::vector<std::pair<int32_t, float>> entries;
};

// A snapshot of a CChoix: its entries, its current index and its "other string" state. Being
// comparable with ==, it lets a test assert that a menu did not change at all.
struct MenuState
{
    std::vector<std::string> titles;
    std::vector<bool> enabled;
    // -1, 0 and the empty string stay as they are when stateOf is handed no menu.
    int32_t current = -1;
    int32_t otherFlag = 0;
    std::string other;
    bool operator==(const MenuState&) const = default;
};

// The loop condition and the later block both test menu, so a null menu gives the default state
// rather than a crash.
MenuState stateOf(const CChoix* menu)
{
    MenuState state;
    for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i)
    {
        state.titles.push_back(menu->getEntry(i)->getTitle());
        state.enabled.push_back(menu->getEntry(i)->isEnabled());
    }
    if (menu)
    {
        state.current = menu->getCurrentIndex();
        state.otherFlag = menu->GetOtherStringFlag();
        state.other = menu->GetOtherString();
    }
    return state;
}

/// The real plug-in on fixture libraries, its editor open headless after the first idle.
class PresetBrowserHosting : public ::testing::Test
{
protected:
    // The order matters. The fixture presets are written before the rig is made on the Factory
    // folder. The user preset goes into the rig's user folder before make(). The resource override
    // is set before the editor opens. effEditOpen must answer 1 before its frame is wrapped
    // headless, and one idle then runs as a host would.
    void SetUp() override
    {
        for (const PresetFile& p : kPrograms)
            writePreset(library_.file("Factory"), p);
        for (const PresetFile& p : kPatterns)
            writePreset(library_.file("Factory/Sequencer"), p);
        rig_ = std::make_unique<PluginRig>(library_.file("Factory"));
        // A user preset in bank Alpha by Dee: it puts " Dee" in the author menu and " Alpha" among
        // the banks.
        writePreset(rig_->userFolder(), {1000, "Mine", "Alpha", "Dee", "Rock"});
        gui::setResourceFolderOverride(blankPictureFolder());
        plugin_ = rig_->make();
        ASSERT_TRUE(plugin_->isReady());
        editor_ = plugin_->editor();
        ASSERT_EQ(dispatch(*plugin_, vst2::effEditOpen), 1);
        window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
        idle();
    }
    // Closes the editor only while it still has a frame, then drops the window before the plug-in.
    // It forgets the cached bitmaps and clears the resource override, so the next test loads its
    // pictures afresh.
    void TearDown() override
    {
        if (editor_->getFrame())
            dispatch(*plugin_, vst2::effEditClose);
        window_.reset();
        plugin_.reset();
        CGestionBitMap::forgetAll();
        gui::setResourceFolderOverride("");
    }

    void idle() { dispatch(*plugin_, vst2::effEditIdle); }
    // Acts as a user edit: a throwaway 1×1 control carrying the tag and value is passed to
    // valueChanged, just as a real control would report itself.
    void edit(int32_t tag, float value)
    {
        SharedPointer<CControl> control = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_, tag);
        control->setValue(value);
        editor_->valueChanged(control.get());
    }
    CVeltoInterface& bridge() { return *editor_->bridge(); }
    CViewPreset& browser() { return *editor_->presetBrowser(); }
    std::string nameField() { return editor_->browserNameField()->getText(); }
    /// A click on a visible row of a browser column, with the buttons' modifiers.
    void click(int column, int row, int32_t buttons = kLButton)
    {
        // The centre of the row's rectangle is clicked. Both mouse down and mouse up are sent, so
        // the browser sees a complete click.
        CPoint where = browser().rowRect(column, row).getCenter();
        browser().onMouseDown(where, CButtonState(buttons));
        browser().onMouseUp(where, CButtonState(buttons));
    }
    /// Which of the five command buttons are shown, in the order A1, C1, A2, C2, B.
    std::vector<bool> buttons()
    {
        // Beside returning the flags, each flag is checked against where the button actually sits:
        // it counts as shown only if the button exists and its parent is the preset panel.
        std::vector<bool> shown;
        for (int32_t b = 0; b < VeltoEdit::kBrowserButtons; ++b)
        {
            CKick* kick = editor_->browserButton(b);
            EXPECT_EQ(editor_->browserButtonShown(b),
                      kick && kick->getParentView() == editor_->panel(EditorPanel::PresetView))
                << "button " << b << ": its flag and its place in the panel agree";
            shown.push_back(editor_->browserButtonShown(b));
        }
        return shown;
    }
    std::vector<MenuState> fieldMenus()
    {
        std::vector<MenuState> menus;
        // Tags 390 to 395 in order. As the expectations below show, index 0 is the bank menu, 1
        // the author, 2 the style, 3 the type, 4 the feeling and 5 the project menu.
        for (int32_t tag = 390; tag <= 395; ++tag)
            menus.push_back(stateOf(editor_->browserFieldMenu(tag)));
        return menus;
    }
    /// Builds the panel and opens the browser on programs, then lets the selection update reach the buttons.
    void openPrograms()
    {
        // The panel must be built before OpenViewPreset. The first test shows that opening alone
        // builds nothing.
        editor_->ConstructionPresetView();
        ASSERT_NE(editor_->presetBrowser(), nullptr);
        editor_->OpenViewPreset(kProgramType);
        ASSERT_TRUE(editor_->presetBrowserOpen());
        // Passes -1 as the type so the update applies to the open browser.
        // AnUpdateForTheOtherLibraryChangesNothing shows that an update naming the other library
        // is ignored.
        editor_->UpdateMenuField(-1);
    }

    // Members are destroyed in reverse order, so the temporary library outlives the plug-in that
    // reads it.
    TempDir library_;
    std::unique_ptr<PluginRig> rig_;
    std::unique_ptr<CVelto> plugin_;
    // Not owned: the editor belongs to plugin_ and is valid only while plugin_ lives.
    VeltoEdit* editor_ = nullptr;
    std::unique_ptr<gui::HeadlessFrame> window_;
};

TEST_F(PresetBrowserHosting, WithoutThePanelOpeningOnlyMovesTheLibrarySwitchesAndClosesTheDialogs)
{
    EXPECT_EQ(editor_->panel(EditorPanel::PresetView), nullptr) << "open never builds the browser panel";
    // 465 and 466 are the library switches that OpenViewPreset moves even without a panel.
    UpdateLog log;
    editor_->skinTable()->addParameterListener(465, &log);
    editor_->skinTable()->addParameterListener(466, &log);
    // Opens the information dialog, so the test can see OpenViewPreset close it.
    edit(kInformationButton, 1.0f);
    ASSERT_TRUE(editor_->panelShown(EditorPanel::SaisieInformation));
    // The current preset and the save mode are recorded to show that opening on a library changes
    // neither.
    const int32_t preset = bridge().RetournePresetCourant(kProgramType);
    const float saveMode = bridge().getParameter(kSaveModeParam);

    // With no panel built, opening on patterns sends 0 to tag 465 and then 1 to tag 466, closes
    // the dialog and builds nothing. Opening on programs below sends the reverse pair.
    editor_->OpenViewPreset(kSequencerType);

    EXPECT_EQ(log.entries, (std::vector<std::pair<int32_t, float>>{{465, 0.0f}, {466, 1.0f}}));
    EXPECT_FALSE(editor_->panelShown(EditorPanel::SaisieInformation));
    // 0 here means no dialog is counted as open.
    EXPECT_EQ(editor_->IsFenetreOuverte(), 0);
    EXPECT_EQ(editor_->panel(EditorPanel::PresetView), nullptr);
    EXPECT_EQ(editor_->presetBrowser(), nullptr);
    EXPECT_FALSE(editor_->presetBrowserOpen());
    EXPECT_EQ(bridge().RetournePresetCourant(kProgramType), preset);
    EXPECT_EQ(bridge().getParameter(kSaveModeParam), saveMode);

    log.entries.clear();
    editor_->OpenViewPreset(kProgramType);
    EXPECT_EQ(log.entries, (std::vector<std::pair<int32_t, float>>{{465, 1.0f}, {466, 0.0f}}));
    // Without the panel the library's reports find nothing to update.
    editor_->MiseAjourTableViewPreset(kProgramType);
    editor_->UpdateMenuField(kProgramType);
    editor_->MiseAJourBoutonSave(1, 1, 1, 1);
    EXPECT_EQ(editor_->panel(EditorPanel::PresetView), nullptr);
    editor_->skinTable()->removeParameterListener(465, &log);
    editor_->skinTable()->removeParameterListener(466, &log);
}

// Builds the panel without opening it, checks where it sits, then opens it twice on different
// libraries.
TEST_F(PresetBrowserHosting, OpeningShowsThePanelAndFillsTheFieldMenus)
{
    editor_->ConstructionPresetView();
    CViewContainer* panel = editor_->panel(EditorPanel::PresetView);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(editor_->panelShown(EditorPanel::PresetView));
    // The panel takes its size from picture 8030 and is centred across the background at y = 80.
    // For example, a background 800 wide and a picture 600 wide give x0 = 400 − 300 = 100, so the
    // panel spans 100 to 700.
    const CPoint size = CGestionBitMap::getSizeBitmap(8030, 0, 0);
    const auto x0 = static_cast<int32_t>(editor_->background()->getWidth() / 2.0 - size.x / 2.0);
    EXPECT_EQ(panel->getViewSize(), CRect(x0, 80, x0 + size.x, 80 + size.y));
    // The browser fills the whole panel, in the panel's own coordinates.
    EXPECT_EQ(browser().getViewSize(), CRect(0, 0, size.x, size.y));
    EXPECT_EQ(browser().getTag(), 463);
    EXPECT_EQ(panel->getView(0), editor_->presetBrowser()) << "the browser lies under the panel's controls";
    // The browser plus twenty other views.
    EXPECT_EQ(panel->getNbViews(), 21);
    // Opens the information dialog first, so the open below can be seen to hide it.
    edit(kInformationButton, 1.0f);

    editor_->OpenViewPreset(kProgramType);

    EXPECT_TRUE(editor_->presetBrowserOpen());
    EXPECT_TRUE(editor_->panelShown(EditorPanel::PresetView));
    EXPECT_TRUE(editor_->getFrame()->isChild(panel));
    EXPECT_FALSE(editor_->panelShown(EditorPanel::SaisieInformation));
    EXPECT_EQ(browser().getPresetType(), kProgramType);
    const std::vector<MenuState> menus = fieldMenus();
    // Sorted by name, with only " Alpha" enabled. "Factory" carries no leading space and is
    // disabled, out of reach like the closing " New Bank .." entry.
    EXPECT_EQ(menus[0].titles, (std::vector<std::string>{" Alpha", "Factory", " New Bank .."}));
    EXPECT_EQ(menus[0].enabled, (std::vector<bool>{true, false, false}));
    // " Dee" comes from the user preset written in SetUp.
    EXPECT_EQ(menus[1].titles, (std::vector<std::string>{" Ann", " Bob", " Dee", " New Author .."}));
    EXPECT_EQ(menus[1].enabled, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(menus[2].titles, (std::vector<std::string>{" Ambient", " Rock", " New Style .."}));
    EXPECT_EQ(menus[3].titles, (std::vector<std::string>{" Init", " New Type .."}));
    EXPECT_EQ(menus[4].titles, (std::vector<std::string>{" Neutral", " New Feeling .."}));
    EXPECT_EQ(menus[5].titles, (std::vector<std::string>{" Tests", " New Project .."}));
    // Each of the six menus ends with a disabled "New ..." entry.
    for (const MenuState& menu : menus)
        EXPECT_FALSE(menu.enabled.back()) << menu.titles.back();

    // Open again on the other library: the table and the fields follow, the panel stays.
    editor_->OpenViewPreset(kSequencerType);
    EXPECT_EQ(browser().getPresetType(), kSequencerType);
    EXPECT_EQ(fieldMenus()[1].titles, (std::vector<std::string>{" Cy", " Dorn-lab", " New Author .."}));
    EXPECT_TRUE(editor_->panelShown(EditorPanel::PresetView));
}

TEST_F(PresetBrowserHosting, AnUpdateForTheOtherLibraryChangesNothing)
{
    editor_->ConstructionPresetView();
    // Opens on the pattern library and brings the name, menus and buttons up to date before the
    // snapshot.
    editor_->OpenViewPreset(kSequencerType);
    editor_->UpdateMenuField(-1);
    const std::vector<MenuState> menus = fieldMenus();
    const std::string name = nameField();
    const std::vector<bool> shown = buttons();
    ASSERT_EQ(menus[1].titles, (std::vector<std::string>{" Cy", " Dorn-lab", " New Author .."}));
    editor_->MiseAjourTableViewPreset(kProgramType); // a program update would now refill the menus

    // The update names the program library while the browser shows patterns. The fields, the name
    // and the buttons must all match the snapshot.
    editor_->UpdateMenuField(kProgramType);

    EXPECT_EQ(fieldMenus(), menus);
    EXPECT_EQ(nameField(), name);
    EXPECT_EQ(buttons(), shown);
}

TEST_F(PresetBrowserHosting, TheFactorySwitchRefillsTheFieldMenusAtTheNextIdle)
{
    openPrograms();
    CChoix* bank = editor_->browserFieldMenu(390);
    const std::vector<std::string> titles = stateOf(bank).titles;
    // A stray entry is added to the bank menu. UpdateMenuField leaves menus that are already built
    // alone, so the count grows by exactly one.
    bank->AjoutMenu(" Stale", 1);
    editor_->UpdateMenuField(-1);
    ASSERT_EQ(bank->getNbEntries(), static_cast<int32_t>(titles.size()) + 1) << "built menus are kept";

    // The factory switch on the program library only requests a refill. The idle that follows
    // performs it, after which the stray entry is gone and " New Bank .." is last again.
    bridge().ChangementUsine(kProgramType, 11);
    idle();

    const std::vector<std::string> refilled = stateOf(bank).titles;
    EXPECT_EQ(refilled.back(), " New Bank ..");
    EXPECT_EQ(std::count(refilled.begin(), refilled.end(), " Stale"), 0);
}

TEST_F(PresetBrowserHosting, CloseReleasesThePanelWithItsHiddenButtons)
{
    openPrograms();
    click(0, 1); // no preset selected: every button leaves the panel
    editor_->UpdateMenuField(-1);
    ASSERT_EQ(buttons(), std::vector<bool>(5, false));

    // Closing the editor releases the panel, the browser and the buttons. A1 is null here even
    // though it was already out of the panel.
    dispatch(*plugin_, vst2::effEditClose);
    EXPECT_EQ(editor_->panel(EditorPanel::PresetView), nullptr);
    EXPECT_EQ(editor_->presetBrowser(), nullptr);
    EXPECT_FALSE(editor_->presetBrowserOpen());
    EXPECT_EQ(editor_->browserButton(VeltoEdit::kButtonA1), nullptr);

    // After reopening, the browser panel is not rebuilt until ConstructionPresetView is called
    // again.
    ASSERT_EQ(dispatch(*plugin_, vst2::effEditOpen), 1);
    window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
    EXPECT_EQ(editor_->panel(EditorPanel::PresetView), nullptr) << "a new window has no browser panel";
}

// The plug-in answers none of the browser's list requests, so the browser's selections are driven here by a
// stand-in library.

struct StandInPreset
{
    // The text the browser shows in the preset column for this row.
    std::string name;
    int number;                // below 1000 a factory preset
    std::map<int, int> fields; // library field -> list index of its value
};

/// Answers the browser's requests from a small scripted library; the preset list ignores the filters.
class BrowserPlugin : public RecordingPlugin
{
public:
    // The size of the field's list. Field 3 and any field without a list answer 0.
    int RetourneNbrListeChamp(int, int field) override
    {
        return lists.count(field) ? static_cast<int>(lists[field].size()) : 0;
    }
    // Copies the entry into text, truncated to 64 bytes with the terminator, and leaves text
    // untouched for an index out of range. operator[] inserts an empty list for an unknown field,
    // which still counts as zero entries.
    int RetourneNomListeChamp(int, int field, char* text, int index) override
    {
        const std::vector<std::string>& list = lists[field];
        if (index >= 0 && index < static_cast<int>(list.size()))
            std::snprintf(text, 64, "%s", list[static_cast<std::size_t>(index)].c_str());
        return 0;
    }
    // Ignores every filter argument: each request answers with all scripted presets.
    int RetourneNbrListePresetSelect(int, int*, int*, int*, int*, int*, int*) override
    {
        return static_cast<int>(presets.size());
    }
    // Returns null past the end of the list.
    const char* RetourneNomPresetListSelect(int, int index) override
    {
        return valid(index) ? presets[static_cast<std::size_t>(index)].name.c_str() : nullptr;
    }
    int RetourneNumPresetListSelect(int, int index) override
    {
        return valid(index) ? presets[static_cast<std::size_t>(index)].number : 0;
    }
    // Field 9 answers the current row, and field 10 always answers 0. Any other field looks the
    // preset up by number, a negative number meaning the current preset's, and answers -1 when the
    // preset or the field is unknown. Example: field 1 with number -1 and current 2 resolves to
    // number 1000, Mine, whose field 1 index is 2, " Dee".
    int RetourneIndexChampCourant(int, int field, int number) override
    {
        if (field == 9)
            return current;
        if (field == 10)
            return 0;
        if (number < 0)
            number = valid(current) ? presets[static_cast<std::size_t>(current)].number : -1;
        for (const StandInPreset& p : presets)
            if (p.number == number)
                return p.fields.count(field) ? p.fields.at(field) : -1;
        return -1;
    }

    // The value lists per library field. The indices in presets point into these lists, so Mine's
    // {0, 1} means bank "Alpha".
    std::map<int, std::vector<std::string>> lists = {
        {0, {"Factory", "Alpha"}}, {1, {"Ann", "Bob", "Dee"}}, {2, {"Tests"}},
        {4, {"Neutral"}},          {5, {"Ambient", "Rock"}},   {6, {"Init"}},
    };
    // Pad A and Pad B differ only in field 1 (Ann, Bob). Mine, numbered 1000, is the single user
    // preset.
    std::vector<StandInPreset> presets = {
        {"Pad A", 0, {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}}},
        {"Pad B", 1, {{0, 0}, {1, 1}, {2, 0}, {4, 0}, {5, 0}, {6, 0}}},
        {"Mine", 1000, {{0, 1}, {1, 2}, {2, 0}, {4, 0}, {5, 1}, {6, 0}}},
    };
    int current = 0; // index of the current preset in the list

private:
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(presets.size()); }
};

/// The editor on the stand-in library, its browser panel built.
class BrowserOnStandIn : public test::StandInEditor<BrowserPlugin>
{
protected:
    // Runs the base setup and opens the editor, idles once and builds the panel. Each test then
    // opens a library itself through open().
    void SetUp() override
    {
        StandInEditor::SetUp();
        StandInEditor::open();
        editor_->idle();
        editor_->ConstructionPresetView();
        ASSERT_NE(editor_->presetBrowser(), nullptr);
    }
    // The editor is closed before the base teardown releases what it used.
    void TearDown() override
    {
        editor_->close();
        StandInEditor::TearDown();
    }
    // The same steps as openPrograms, for either library.
    void open(int32_t type)
    {
        editor_->OpenViewPreset(type);
        ASSERT_TRUE(editor_->presetBrowserOpen());
        editor_->UpdateMenuField(-1);
    }
    CViewPreset& browser() { return *editor_->presetBrowser(); }
    std::string nameField() { return editor_->browserNameField()->getText(); }
    void click(int column, int row, int32_t buttons = kLButton)
    {
        CPoint where = browser().rowRect(column, row).getCenter();
        browser().onMouseDown(where, CButtonState(buttons));
        browser().onMouseUp(where, CButtonState(buttons));
    }
    std::vector<bool> buttons()
    {
        std::vector<bool> shown;
        for (int32_t b = 0; b < VeltoEdit::kBrowserButtons; ++b)
        {
            CKick* kick = editor_->browserButton(b);
            EXPECT_EQ(editor_->browserButtonShown(b),
                      kick && kick->getParentView() == editor_->panel(EditorPanel::PresetView))
                << "button " << b << ": its flag and its place in the panel agree";
            shown.push_back(editor_->browserButtonShown(b));
        }
        return shown;
    }
    // The current index of the browser's field menu with this tag.
    int32_t current(int32_t tag) { return editor_->browserFieldMenu(tag)->getCurrentIndex(); }
};

struct SelectionCase
{
    const char* what;
    // When true, the case sets parameter 368 to 1 before the browser opens.
    bool saveMode;
    int current;               // the current preset: 0 Pad A (factory), 2 Mine (user)
    int clicks;                // 0 none, 1 a bank filter (no preset selected), 2 a second preset with shift
    std::vector<bool> buttons; // A1, C1, A2, C2, B
    // The text expected in the browser's name field.
    const char* name;
    std::vector<int32_t> otherFlags; // field menus 390 to 395
    // The other string expected on all six field menus, whether or not their flag shows it.
    const char* other;
};

// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.what;
}

class BrowserSelection : public BrowserOnStandIn, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(BrowserSelection, NameFieldMenusAndButtonsFollow)
{
    const SelectionCase& c = GetParam();
    plugin_.current = c.current;
    plugin_.values[kSaveModeParam] = c.saveMode ? 1.0f : 0.0f;
    open(kProgramType);
    // A click on row 1 of column 0, a filter column, leaves no preset selected. A shift-click on
    // row 1 of the preset column adds Pad B to Pad A.
    if (c.clicks == 1)
        click(0, 1);
    if (c.clicks == 2)
        click(CViewPreset::kPresetColumn, 1, kLButton | kShift);

    // Brings the name field, the menus and the buttons up to date with the new selection.
    editor_->UpdateMenuField(-1);

    EXPECT_EQ(buttons(), c.buttons);
    EXPECT_EQ(nameField(), c.name);
    for (int32_t tag = 390; tag <= 395; ++tag)
    {
        const CChoix* menu = editor_->browserFieldMenu(tag);
        // A flag of 1 means the menu shows the other string in place of a value.
        EXPECT_EQ(menu->GetOtherStringFlag(), c.otherFlags[static_cast<std::size_t>(tag - 390)]) << tag;
        EXPECT_STREQ(menu->GetOtherString(), c.other) << tag;
    }
}

// Six zeros: no field menu shows the other string.
const std::vector<int32_t> kNoAlternative(6, 0);

// In save mode, A2 is shown, and C2 too for the user preset. Outside save mode, A1 is shown, and
// C1 too for the user preset. With no selection, every button is hidden and all six flags are set
// to "Unknown". A multiple selection shows only B and flags only the author menu, index 1.
INSTANTIATE_TEST_SUITE_P(
    PresetBrowserHosting, BrowserSelection,
    ::testing::Values(
        SelectionCase{"SaveModeFactory",
                      true,
                      0,
                      0,
                      {false, false, true, false, false},
                      "Pad A",
                      kNoAlternative,
                      "Multiple"},
        SelectionCase{"SaveModeUser",
                      true,
                      2,
                      0,
                      {false, false, true, true, false},
                      "Mine",
                      kNoAlternative,
                      "Multiple"},
        SelectionCase{"FactoryPreset",
                      false,
                      0,
                      0,
                      {true, false, false, false, false},
                      "Pad A",
                      kNoAlternative,
                      "Multiple"},
        SelectionCase{
            "UserPreset", false, 2, 0, {true, true, false, false, false}, "Mine", kNoAlternative, "Multiple"},
        SelectionCase{"NoPresetSelected",
                      false,
                      0,
                      1,
                      {false, false, false, false, false},
                      "No Preset Selected",
                      std::vector<int32_t>(6, 1),
                      "Unknown"},
        // Pad A and Pad B differ in their author only.
        SelectionCase{"MultipleSelection",
                      false,
                      0,
                      2,
                      {false, false, false, false, true},
                      "Multi Selection",
                      {0, 1, 0, 0, 0, 0},
                      "Multiple"}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.what); });

TEST_F(BrowserOnStandIn, FieldMenusShowTheValuesOfTheSelectedOrEditedPreset)
{
    plugin_.current = 2; // Mine: Alpha, Dee, Rock
    open(kProgramType);
    // Mine's values: "Alpha" is bank index 1, "Dee" author index 2 and "Rock" style index 1 (tag
    // 392).
    EXPECT_EQ(current(390), 1);
    EXPECT_EQ(current(391), 2);
    EXPECT_EQ(current(392), 1);
    EXPECT_EQ(current(393), 0);

    plugin_.values[kSaveModeParam] = 1.0f; // save mode reads the current preset's values
    plugin_.current = 1;                   // Pad B: Factory, Bob, Ambient
    // In save mode the menus follow the current preset rather than the browser's selection: Pad B
    // gives Factory 0, Bob 1, Ambient 0.
    editor_->UpdateMenuField(kProgramType);
    EXPECT_EQ(current(390), 0);
    EXPECT_EQ(current(391), 1);
    EXPECT_EQ(current(392), 0);
}

TEST_F(BrowserOnStandIn, TheBrowserFollowsTheCurrentPresetOfItsOwnLibrary)
{
    open(kProgramType);
    EXPECT_EQ(nameField(), "Pad A");
    plugin_.current = 2;
    editor_->CheckMenuSequencer(); // the pattern library's marks leave a program browser alone
    EXPECT_EQ(nameField(), "Pad A");
    // The program library's refresh moves both the name field and the browser's selection to the
    // current preset, Mine at row 2.
    editor_->MiseAJourInfoPresets();
    EXPECT_EQ(nameField(), "Mine");
    EXPECT_EQ(browser().getSelectedIndex(), 2);

    open(kSequencerType);
    plugin_.current = 1;
    editor_->MiseAJourInfoPresets(); // the program library's refresh leaves a pattern browser alone
    EXPECT_EQ(nameField(), "Mine");
    editor_->CheckMenuSequencer();
    EXPECT_EQ(nameField(), "Pad B");
    EXPECT_EQ(browser().getSelectedIndex(), 1);
}

TEST_F(BrowserOnStandIn, ANewFieldValueGoesIntoTheOpenBrowsersMenu)
{
    open(kProgramType);
    // A snapshot of the information dialog's bank menu, to show the new name does not land there.
    const std::vector<std::string> information = stateOf(editor_->informationMenu(383)).titles;
    edit(383, 2.0f); // the information dialog's " New Bank ..." entry asks for a name
    ASSERT_TRUE(editor_->panelShown(EditorPanel::EditNom));

    // The name entered in the naming dialog is appended to the open browser's bank menu as a third
    // entry and becomes its current choice.
    editText(382, "Gamma");

    const MenuState bank = stateOf(editor_->browserFieldMenu(390));
    ASSERT_EQ(bank.titles.size(), 3u);
    EXPECT_EQ(bank.titles[2], "Gamma");
    EXPECT_EQ(bank.current, 2);
    EXPECT_EQ(stateOf(editor_->informationMenu(383)).titles, information) << "the hidden dialog's menu stays";
}

TEST_F(BrowserOnStandIn, TheBrowsersFileDialogHandsBackTheChosenPath)
{
    // A chooser of the test's own on the PATH answers the dialog.
    TempDir bin;
    // The old PATH is kept so it can be restored at the end.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The temporary folder becomes the only PATH entry, so the dialog finds the script written
    // below.
    setenv("PATH", bin.path().c_str(), 1);
    // Writes an executable "zenity" script that prints text and exits with the given status,
    // scripting the dialog's answer.
    auto answer = [&](const std::string& text, int status)
    {
        const std::string script = bin.file("zenity");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' '" << text << "'\nexit " << status << "\n";
        chmod(script.c_str(), 0755);
    };
    CViewPresetCallback& owner = *editor_;
    char path[512] = "unchanged";
    char name[512] = {};

    answer("/home/me/out/Pads.vlb\n", 0);
    // Success answers 1 and strips the trailing newline from the output; the same path is also
    // left in the editor's text buffer.
    EXPECT_EQ(owner.OpenDialogBox(path, false, 0, kProgramType), 1);
    EXPECT_STREQ(path, "/home/me/out/Pads.vlb");
    EXPECT_STREQ(editor_->textBuffer(), "/home/me/out/Pads.vlb");
    // Takes the last path component as the file name.
    owner.CheckNomFichier(path, name);
    EXPECT_STREQ(name, "Pads.vlb");

    // Empty output with status 1 stands for a cancel: the call answers -1 and the path stays as it
    // was.
    answer("", 1);
    std::strcpy(path, "unchanged");
    EXPECT_EQ(owner.OpenDialogBox(path, false, 0, kProgramType), -1);
    EXPECT_STREQ(path, "unchanged") << "a cancelled dialog leaves the browser's path alone";
    setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
} // namespace velto::test
