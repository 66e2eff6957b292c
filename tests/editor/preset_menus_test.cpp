// The preset menus of the real plug-in's editor on small fixture libraries: what the menus list and which
// tags their sub-menus bear, what a choice does in the libraries and their files, the check marks, and
// that rebuilds leave no sub-menus behind.
#include "controls/choice_menu.h"
#include "controls/controls_fixture.h"
#include "editor/editor_fixture.h"
#include "editor/preset_menu_tags.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/frame.h"
#include "platform/gui/platform_frame.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

namespace fs = std::filesystem;
using namespace presetmenu;

// Unlike the browser test's fixture, it has no style field: every file gets style "Basic".
struct PresetFile
{
    int number; // 1000 and up are user presets
    const char* name;
    const char* bank;
    const char* author;
};

// Names the pair after the number padded to four digits: 1001 gives preset1001 with identifier
// 2001 and USINE "00", a user preset.
void writePreset(const std::string& folder, const PresetFile& p)
{
    fs::create_directories(folder);
    char base[16];
    std::snprintf(base, sizeof base, "preset%04d", p.number);
    std::ofstream(folder + "/" + base + ".inf")
        << "!NOM_PRESET#" << p.name << "#\n!NOM_BANQUE#" << p.bank << "#\n!NOM_AUTEUR#" << p.author
        << "#\n!NOM_PROJET#Tests#\n!NOM_GENRE#Basic#\n!NOM_TYPE#Init#\n!NOM_FEELING#Neutral#\n"
        << "!DATE_CREATION# 12/12/2026#\n!DATE_MODIFICATION# 12/12/2026#\n!STEREO#00#\n!FREQECH#44100#\n"
        << "!NBRSAMPLETOTAL#0#\n!PITCH#2.616200e+02#\n!IDENTIFICATEUR#" << 1000 + p.number << "#\n!USINE#"
        << (p.number < 1000 ? "01" : "00") << "#\n!NUMERO_PRESET#" << base + 6 << "#\n";
    std::ofstream(folder + "/" + base + ".prt") << "!VERSION_PRESET#2.000000e+00#\n!DETUNE#1#1.000000e-01#\n";
}

// Reads the whole file into one string, so a test can compare a file's full content.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The real plug-in on a factory library (and user presets) written for the test, its editor open headless
/// with the first idle done, which builds the preset menus.
class PresetMenus : public ::testing::Test
{
protected:
    // Closes the editor only if start got as far as wrapping a window.
    void TearDown() override
    {
        if (window_)
            request(vst2::effEditClose);
        window_.reset();
        plugin_.reset();
        CGestionBitMap::forgetAll();
        gui::setResourceFolderOverride("");
    }

    // Writes the factory, user and pattern presets in that order, makes the plug-in and opens its
    // editor headless. It sets both sort parameters to 0 and idles once to build the menus. All
    // four menus must exist before a test goes on.
    void start(const std::vector<PresetFile>& factory, const std::vector<PresetFile>& user = {},
               const std::vector<PresetFile>& patterns = {})
    {
        for (const PresetFile& p : factory)
            writePreset(library_.file("Factory"), p);
        for (const PresetFile& p : patterns)
            writePreset(library_.file("Factory/Sequencer"), p);
        rig_ = std::make_unique<PluginRig>(library_.file("Factory"));
        for (const PresetFile& p : user)
            writePreset(rig_->userFolder(), p);
        gui::setResourceFolderOverride(blankPictureFolder());
        plugin_ = rig_->make();
        ASSERT_TRUE(plugin_->isReady());
        editor_ = plugin_->editor();
        ASSERT_EQ(request(vst2::effEditOpen), 1);
        window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
        // Both levels group by bank, as the plug-in's defaults do not.
        plugin_->setParameterAutomated(kParamBankSort, 0.0f);
        plugin_->setParameterAutomated(kParamGroupSort, 0.0f);
        idle();
        ASSERT_NE(editor_->bankMenu(), nullptr);
        ASSERT_NE(editor_->groupMenu(), nullptr);
        ASSERT_NE(editor_->presetMenu(), nullptr);
        ASSERT_NE(editor_->sequencerMenu(), nullptr);
    }

    // Sends the opcode to the plug-in through the test dispatcher.
    intptr_t request(int32_t opcode) { return dispatch(*plugin_, opcode); }
    void idle(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            request(vst2::effEditIdle);
    }
    /// A pick in menu as the user makes it: the entry path from the menu down to the chosen entry.
    static bool pick(CChoix* menu, std::vector<int32_t> path) { return menu->applyChoice(MenuChoice{path}); }
    CVeltoInterface& bridge() { return *editor_->bridge(); }

public:
    // Entry titles in order; a null menu gives an empty list.
    static std::vector<std::string> titles(const COptionMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i)
            out.push_back(menu->getEntry(i)->getTitle());
        return out;
    }
    // Indices of the checked entries. Most tests expect exactly one.
    static std::vector<int32_t> checked(const COptionMenu* menu)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i)
            if (menu->isCheckEntry(i))
                out.push_back(i);
        return out;
    }

protected:
    TempDir library_;
    std::unique_ptr<PluginRig> rig_;
    std::unique_ptr<CVelto> plugin_;
    VeltoEdit* editor_ = nullptr;
    std::unique_ptr<gui::HeadlessFrame> window_;
};

// Three banks of two, one and three presets, with the authors spread across them.
const std::vector<PresetFile> kThreeBanks = {
    {0, "Pad A", "Alpha", "Ann"}, {1, "Pad B", "Alpha", "Bob"},  {2, "Lead A", "Beta", "Ann"},
    {3, "Bass A", "Gamma", "Cy"}, {4, "Bass B", "Gamma", "Ann"}, {5, "Bass C", "Gamma", "Bob"},
};

TEST(PresetMenuTags, BankTagsNameOneGroupPairEach)
{
    struct Case
    {
        int32_t tag;
        int32_t group8;
        int32_t group7;
    };
    // A tag is 982 + 491 × group8 + group7. For example, 1473 = 982 + 491 gives (1, 0), and 241080
    // = 982 + 491 × 488 + 490 gives (488, 490).
    const Case cases[] = {{982, 0, 0},  {983, 0, 1},  {1472, 0, 490},    {1473, 1, 0},
                          {1475, 1, 2}, {1964, 2, 0}, {241080, 488, 490}};
    for (const Case& c : cases)
    {
        const BankTag decoded = decodeBankTag(c.tag);
        EXPECT_EQ(decoded.group8, c.group8) << c.tag;
        EXPECT_EQ(decoded.group7, c.group7) << c.tag;
        EXPECT_EQ(bankSubMenuTag(c.group8) + c.group7, c.tag);
    }
    // The limit is one past the highest bank tag, 241080.
    EXPECT_EQ(kBankTagLimit, 241081);
    // Level-7 group tags run from 491 up to 981 for group 490, just below the first bank tag, 982.
    EXPECT_EQ(groupSubMenuTag(490), 981);
    // The most groups listed still give distinct tags: no level-7 tag reaches the first bank tag.
    EXPECT_LT(groupSubMenuTag(kMaxListedGroups7 - 1), bankSubMenuTag(0));
    EXPECT_LT(bankSubMenuTag(kMaxListedGroups8 - 1) + kMaxListedGroups7 - 1, kBankTagLimit);
}

TEST_F(PresetMenus, TheBankMenuListsEveryBankWithItsGroupsPresetsAndCommands)
{
    start(kThreeBanks);
    CChoix* bank = editor_->bankMenu();
    const std::vector<std::string> expected = {
        " Alpha",      " Beta",       " Gamma", "-",           "Rename ...", "Delete : Alpha", "-",
        "Export Bank", "Import Bank", "-",      "Sort By ...", "-",          "Use Factory"};
    // One entry per bank, then the commands separated by "-" entries.
    EXPECT_EQ(titles(bank), expected);
    struct Row
    {
        int32_t entry;
        bool enabled;
    };
    // For bank Alpha, the rename, delete, export and import entries and "Use Factory" are
    // disabled; the banks and "Sort By ..." are enabled.
    for (const Row r : {Row{0, true}, Row{4, false}, Row{5, false}, Row{7, false}, Row{8, false},
                        Row{10, true}, Row{12, false}})
        EXPECT_EQ(bank->getEntry(r.entry)->isEnabled(), r.enabled) << r.entry;

    // Bank i is tagged 982 + 491 × i: 982, 1473 and 1964.
    const int32_t tags[] = {982, 1473, 1964};
    const std::vector<std::vector<std::string>> presets = {
        {" Pad A", " Pad B"}, {" Lead A"}, {" Bass A", " Bass B", " Bass C"}};
    for (int32_t i = 0; i < 3; ++i)
    {
        auto* banks = dynamic_cast<CChoix*>(bank->getSubMenu(i));
        ASSERT_NE(banks, nullptr);
        EXPECT_EQ(banks->getTag(), tags[i]);
        // Sub-menus are attached as zero-width views.
        EXPECT_EQ(banks->getViewSize().getWidth(), 0.0) << "sub-menus are invisible";
        auto* group = dynamic_cast<CChoix*>(banks->getSubMenu(0));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getTag(), tags[i]) << "level-7 group 0 shares its bank's tag";
        EXPECT_EQ(titles(group), presets[static_cast<std::size_t>(i)]);
    }
    // Entry 10, "Sort By ...", carries a sub-menu tagged with the bank sort parameter, offering
    // seven orders.
    auto* sort = dynamic_cast<CChoix*>(bank->getSubMenu(10));
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->getTag(), kParamBankSort);
    EXPECT_EQ(titles(sort), (std::vector<std::string>{"Bank Name", "Author Name", "Project Name", "Type Name",
                                                      "Style Name", "Feeling Name", "All Presets"}));

    // The group and program preset menus of the current bank (Alpha, its first preset).
    EXPECT_EQ(titles(editor_->groupMenu()),
              (std::vector<std::string>{" Alpha", "-", "Rename ...", "Delete  : Alpha", "-", "Sort By ..."}));
    // The group menu's first sub-menu is tagged 491, the tag of level-7 group 0.
    EXPECT_EQ(editor_->groupMenu()->getSubMenu(0)->getTag(), 491);
    EXPECT_EQ(editor_->groupMenu()->getSubMenu(5)->getTag(), kParamGroupSort);
    EXPECT_EQ(titles(editor_->presetMenu()),
              (std::vector<std::string>{" Pad A", " Pad B", "-", "Open Preset Information", "-",
                                        "Export Preset", "-", "Delete Preset : Pad A"}));
    EXPECT_FALSE(editor_->presetMenu()->getEntry(7)->isEnabled()) << "a factory preset cannot be deleted";
}

TEST_F(PresetMenus, TheOpenedWindowShowsTheCurrentPresetInItsMenu)
{
    start(kThreeBanks);
    // Picks Pad B, then closes and reopens the editor to check that the new window shows it.
    ASSERT_TRUE(pick(editor_->presetMenu(), {1}));
    request(vst2::effEditClose);
    window_.reset();
    ASSERT_EQ(request(vst2::effEditOpen), 1);
    window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
    idle(); // the first idle rebuilds every preset menu, the program preset menu a second time
    CChoix* presets = editor_->presetMenu();
    // The rebuilt program menu has Pad B as its current entry, its only check mark and its shown
    // title.
    EXPECT_EQ(presets->getCurrentIndex(), 1);
    EXPECT_EQ(checked(presets), std::vector<int32_t>{1});
    ASSERT_NE(presets->shownTitle(), nullptr);
    EXPECT_STREQ(presets->shownTitle(), " Pad B");
}

TEST_F(PresetMenus, AChoiceInAnyMenuLoadsThatPresetAndMovesTheMarks)
{
    start(kThreeBanks);
    struct Case
    {
        const char* menu;
        std::vector<int32_t> path;
        int32_t group8;
        int32_t preset;
        const char* name;
    };
    // Paths are {bank, group, preset} in the bank menu, {group, preset} in the group menu and
    // {preset} in the preset menu. Each case starts where the previous one left off: the "group"
    // and "presets" cases act inside Gamma because the first case moved there.
    const Case cases[] = {
        {"bank", {2, 0, 1}, 2, 1, " Bass B"}, {"group", {0, 2}, 2, 2, " Bass C"},
        {"presets", {0}, 2, 0, " Bass A"},    {"bank", {1, 0, 0}, 1, 0, " Lead A"},
        {"bank", {0, 0, 1}, 0, 1, " Pad B"},
    };
    for (const Case& c : cases)
    {
        CChoix* menu = std::string(c.menu) == "bank"    ? editor_->bankMenu()
                       : std::string(c.menu) == "group" ? editor_->groupMenu()
                                                        : editor_->presetMenu();
        ASSERT_TRUE(pick(menu, c.path)) << c.name;
        EXPECT_EQ(bridge().RetourneGroupeCourant(kProgramType, 8), c.group8) << c.name;
        EXPECT_EQ(bridge().RetournePresetCourant(kProgramType), c.preset) << c.name;
        // The pick ended with the editor's idle: the menus are rebuilt for the new bank and marked.
        CChoix* bank = editor_->bankMenu();
        EXPECT_EQ(checked(bank), std::vector<int32_t>{c.group8}) << c.name;
        EXPECT_EQ(bank->getCurrentIndex(), c.group8);
        // The marks agree in every menu: the bank is checked in the bank menu, and the preset is
        // checked in its bank's group-0 sub-menu, in the group menu and in the preset menu.
        EXPECT_EQ(checked(bank->getSubMenu(c.group8)->getSubMenu(0)), std::vector<int32_t>{c.preset});
        EXPECT_EQ(checked(editor_->groupMenu()->getSubMenu(0)), std::vector<int32_t>{c.preset});
        EXPECT_EQ(checked(editor_->presetMenu()), std::vector<int32_t>{c.preset}) << c.name;
        EXPECT_EQ(editor_->presetMenu()->getEntry(c.preset)->getTitle(), c.name);
    }
}

TEST_F(PresetMenus, ChoicesBeyondTheLibrarysGroupsLoadNothing)
{
    start(kThreeBanks);
    const int32_t preset = bridge().RetournePresetCourant(kProgramType);
    struct Case
    {
        int32_t tag;
    };
    // Group 490 of a bank with one group, bank 5 of three, and a tag past the last bank tag.
    for (const Case c : {Case{981}, Case{982 + 491 * 5}, Case{1473 + 3}, Case{kBankTagLimit}})
    {
        // A stray menu made with the tag, with two entries, so that picking entry 1 reports under
        // that tag. Afterwards it is taken out of the listeners and the frame before the next
        // case.
        CChoix* stray = editor_->skinTable()->InitChoix(0, 0, c.tag, 3, 0, nullptr, editor_, nullptr);
        ASSERT_NE(stray, nullptr);
        stray->AjoutMenu("x", 1);
        stray->AjoutMenu("y", 1);
        pick(stray, {1});
        // The program library stays on bank 0 and on the preset it had before.
        EXPECT_EQ(bridge().RetourneGroupeCourant(kProgramType, 8), 0) << c.tag;
        EXPECT_EQ(bridge().RetournePresetCourant(kProgramType), preset) << c.tag;
        editor_->skinTable()->removeParameterListener(c.tag, stray);
        editor_->getFrame()->removeView(stray, true);
    }
}

TEST_F(PresetMenus, EachSortEntryEndsCheckedAfterTheRebuild)
{
    start(kThreeBanks);
    struct Case
    {
        int32_t entry; // of the sort menus
        int32_t code;  // the library's sort code
    };
    // Maps entry to code: Author 1, Project 2, Type 6, Style 5, Feeling 4, All Presets 3. Bank
    // Name, 0, comes last so the sort ends as start set it.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 6}, {4, 5}, {5, 4}, {6, 3}, {0, 0}};
    for (const Case& c : cases)
    {
        // The sort menu is the last entry of the group menu. It is fetched again each round
        // because the rebuild replaces it.
        auto* sort =
            dynamic_cast<CChoix*>(editor_->groupMenu()->getSubMenu(editor_->groupMenu()->getNbEntries() - 1));
        ASSERT_NE(sort, nullptr);
        ASSERT_TRUE(pick(sort, {c.entry})) << c.entry;
        EXPECT_EQ(bridge().RetourneTriCourant(kProgramType, 7), c.code) << c.entry;
        CChoix* group = editor_->groupMenu();
        // The check mark is read from the sort sub-menu built by the rebuild.
        EXPECT_EQ(checked(group->getSubMenu(group->getNbEntries() - 1)), std::vector<int32_t>{c.entry})
            << c.entry;
    }
}

TEST_F(PresetMenus, RebuildsLeaveNoSubMenusBehind)
{
    start(kThreeBanks, {}, {{0, "Pulse", "Rhythm", "Ann"}});
    CFrame* frame = editor_->getFrame();
    CViewContainer* info = editor_->panel(EditorPanel::SaisieInformation);
    ASSERT_NE(info, nullptr);
    const int32_t frameViews = frame->getNbViews();
    const int32_t infoViews = info->getNbViews();
    const std::size_t subMenus = editor_->presetSubMenuCount();
    // Three banks of one group each, their sort menu, one group and its sort menu, one pattern group and
    // its sort menu.
    EXPECT_EQ(subMenus, 3u * 2u + 1u + 2u + 2u);
    // Twenty rounds of both rebuild reports, each followed by an idle. Any sub-menu left behind
    // would raise one of the three counts.
    for (int i = 0; i < 20; ++i)
    {
        editor_->MiseAjourMenuPreset(1);
        editor_->MiseAjourMenuPresetSequencer(1);
        idle();
    }
    EXPECT_EQ(frame->getNbViews(), frameViews);
    EXPECT_EQ(info->getNbViews(), infoViews);
    EXPECT_EQ(editor_->presetSubMenuCount(), subMenus);
    // A bank sub-menu's tag reaches only the live sub-menu.
    int receivers = 0;
    struct Counter : CReceptionMiseAJourComposant
    {
        int* count;
        explicit Counter(int* c) : count(c) {}
        void MiseAJourComposant(int32_t, float) override { ++*count; }
    } counter(&receivers);
    editor_->skinTable()->addParameterListener(1473, &counter);
    // The counter is called once, and the live Beta sub-menu at tag 1473 takes the value 0.
    editor_->skinTable()->MiseAjourComposantGraphique(1473, 0.0f);
    editor_->skinTable()->removeParameterListener(1473, &counter);
    EXPECT_EQ(receivers, 1);
    EXPECT_EQ(editor_->bankMenu()->getSubMenu(1)->getValue(), 0.0f);
}

TEST_F(PresetMenus, ARebuildReportWaitsForTheNextIdle)
{
    start(kThreeBanks);
    CChoix* bank = editor_->bankMenu();
    COptionMenu* before = bank->getSubMenu(0);
    // The report only marks the menus for a rebuild. The old sub-menu stays in place until the
    // next idle replaces it.
    editor_->MiseAjourMenuPreset(1);
    EXPECT_EQ(bank->getSubMenu(0), before);
    idle();
    EXPECT_NE(bank->getSubMenu(0), before);
}

TEST_F(PresetMenus, DeletingAUserPresetThroughTheMenuMarksItsFileRemoved)
{
    start(kThreeBanks, {{1001, "Mine A", "Mine", "Me"}, {1002, "Mine B", "Mine", "Me"}});
    const std::string user = rig_->userFolder();
    // The banks sort by name: Alpha, Beta, Gamma, Mine.
    ASSERT_TRUE(pick(editor_->bankMenu(), {3, 0, 1}));
    // Entry 7 is the delete entry: two presets followed by five other entries.
    ASSERT_EQ(editor_->presetMenu()->getEntry(2 + 5)->getTitle(), "Delete Preset : Mine B");
    ASSERT_TRUE(editor_->presetMenu()->getEntry(7)->isEnabled());
    // The pick only asks for confirmation. The dialog counts as open, and the files are untouched.
    ASSERT_TRUE(pick(editor_->presetMenu(), {7}));
    EXPECT_TRUE(editor_->panelShown(EditorPanel::ConfirmationDeletePreset));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    const char* shown = editor_->presetMenu()->shownTitle();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(shown), " Mine B") << "the menu names the preset the question is about";
    EXPECT_TRUE(fs::exists(user + "preset1002.prt")) << "nothing goes before the confirmation";

    // Sends 0 to the controls tagged 425 before the confirmation control is pressed.
    editor_->skinTable()->MiseAjourComposantGraphique(425, 0.0f);
    auto* confirm = [&]() -> CControl*
    {
        CViewContainer* dialog = editor_->panel(EditorPanel::ConfirmationDeletePreset);
        for (int32_t i = 0; i < dialog->getNbViews(); ++i)
            if (auto* c = dynamic_cast<CControl*>(dialog->getView(i)); c && c->getTag() == 425)
                return c;
        return nullptr;
    }();
    ASSERT_NE(confirm, nullptr);
    // The control's new value reaches the editor through valueChanged, as a press on the dialog's
    // control would.
    confirm->setValue(0.25f);
    editor_->valueChanged(confirm);

    // The deleted preset's .inf is overwritten with the removed mark and its .prt is deleted; the
    // other user preset is untouched.
    EXPECT_EQ(readFile(user + "preset1002.inf"), "!removed#");
    EXPECT_FALSE(fs::exists(user + "preset1002.prt"));
    EXPECT_TRUE(fs::exists(user + "preset1001.prt"));
    EXPECT_FALSE(editor_->panelShown(EditorPanel::ConfirmationDeletePreset));
    idle();
    // After the idle, the menu lists the remaining preset followed by the six other entries.
    EXPECT_EQ(titles(editor_->presetMenu()),
              (std::vector<std::string>{" Mine A", "-", "Open Preset Information", "-", "Export Preset", "-",
                                        "Delete Preset : Mine A"}));
}

TEST_F(PresetMenus, TheQuickUpdateRetitlesTheDeleteEntryAndKeepsItChoosable)
{
    start(kThreeBanks, {{1001, "Mine A", "Mine", "Me"}, {1002, "Mine B", "Mine", "Me"}});
    ASSERT_TRUE(pick(editor_->bankMenu(), {3, 0, 1}));
    CChoix* presets = editor_->presetMenu();
    // The library moves on without a rebuild of the menu; the quick update follows it.
    bridge().ChangePreset(0);
    editor_->MiseAjourMenuPreset(0);
    // The quick update writes the shorter "Delete : " title, where a rebuild writes "Delete Preset
    // : ", and the entry stays selectable.
    EXPECT_EQ(presets->getEntry(7)->getTitle(), "Delete : Mine A");
    EXPECT_TRUE(presets->isSelectable(7));
    EXPECT_EQ(checked(presets), std::vector<int32_t>{0});
    EXPECT_EQ(presets->getCurrentIndex(), 0);
}

TEST_F(PresetMenus, OpenPresetInformationShowsTheDialog)
{
    start(kThreeBanks);
    // Entry 3 comes after the two presets and a separator.
    ASSERT_TRUE(pick(editor_->presetMenu(), {2 + 1}));
    EXPECT_TRUE(editor_->panelShown(EditorPanel::SaisieInformation));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
}

/// A stand-in whose pattern library has a given number of groups of two user patterns each, and no program.
class PatternPlugin : public RecordingPlugin
{
public:
    // Only level 7 of the pattern library has groups; everything else answers -1.
    int RetourneNombreGroupe(int type, int level, int) override
    {
        return type == kSequencerType && level == 7 ? groups : -1;
    }
    // Each group holds two patterns.
    int RetourneNombrePreset(int type, int, int, int) override { return type == kSequencerType ? 2 : -1; }
    int RetourneNomGroupe(int, char* text7, char* text8, int group7, int) override
    {
        std::snprintf(text7, 64, "Group %d", group7);
        std::snprintf(text8, 64, "All");
        return 0;
    }
    // Names patterns "Pattern group.preset". With no groups the name is "-", which the Save and
    // Delete titles show.
    int RetourneNomPreset(int, char* text7, char* text8, char* name, int group7, int, int preset) override
    {
        std::snprintf(text7, 64, "-");
        std::snprintf(text8, 64, "-");
        if (groups > 0)
            std::snprintf(name, 64, "Pattern %d.%d", group7, preset);
        else
            std::snprintf(name, 64, "-");
        return 0;
    }
    // Records each pattern load as "pattern group spare pattern", so a test can read which group
    // and pattern arrived.
    int ChangeGroupePresetSequencer(int group, int spare, int pattern) override
    {
        log.push_back("pattern " + std::to_string(group) + " " + std::to_string(spare) + " " +
                      std::to_string(pattern));
        return 0;
    }
    // Preset 1 is current, so the Save and Delete titles name Pattern 0.1.
    int RetournePresetCourant(int) override { return 1; }
    int groups = 0;
};

struct SequencerCase
{
    const char* name;
    int groups;
    std::vector<std::string> titles;
};

void PrintTo(const SequencerCase& c, std::ostream* os)
{
    *os << c.name;
}

class SequencerMenu : public ::testing::TestWithParam<SequencerCase>
{
protected:
    void SetUp() override
    {
        gui::setResourceFolderOverride(blankPictureFolder());
        plugin_.groups = GetParam().groups;
        editor_ = std::make_unique<VeltoEdit>(nullptr, &plugin_, 0, 0);
        ASSERT_TRUE(editor_->open(nullptr));
        window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
        editor_->idle();
    }
    void TearDown() override
    {
        window_.reset();
        editor_.reset();
        CGestionBitMap::forgetAll();
        gui::setResourceFolderOverride("");
    }
    // True if the plug-in's log holds the line "automated N" for this index.
    bool automated(int32_t index) const
    {
        return std::find(plugin_.log.begin(), plugin_.log.end(), "automated " + std::to_string(index)) !=
               plugin_.log.end();
    }

    PatternPlugin plugin_;
    std::unique_ptr<VeltoEdit> editor_;
    std::unique_ptr<gui::HeadlessFrame> window_;
};

TEST_P(SequencerMenu, CommandsSitBehindTheGroupsAndActAtTheirPlace)
{
    CChoix* menu = editor_->sequencerMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(PresetMenus::titles(menu), GetParam().titles);
    // The commands follow the group entries. When there are no groups, " No Preset" holds the
    // place, so base is at least 1. Save sits at base + 1, Save as at base + 2, Delete at base +
    // 4, View at base + 8 and Sort at base + 9; with two groups, Save is entry 3.
    const int32_t base = std::max(GetParam().groups, 1);
    struct Switches : CReceptionMiseAJourComposant
    {
        std::vector<std::pair<int32_t, float>> seen;
        void MiseAJourComposant(int32_t index, float value) override { seen.emplace_back(index, value); }
    } switches;
    editor_->skinTable()->addParameterListener(465, &switches);
    editor_->skinTable()->addParameterListener(466, &switches);

    // Save automates parameter 370 to 0 and leaves save mode, 368, alone.
    ASSERT_TRUE(menu->applyChoice(MenuChoice{{base + 1}})) << "Save";
    EXPECT_TRUE(automated(370));
    EXPECT_EQ(plugin_.values[370], 0.0f);
    EXPECT_FALSE(automated(368));

    // Save as sets save mode and moves the library switches to 465 = 0 and 466 = 1.
    ASSERT_TRUE(menu->applyChoice(MenuChoice{{base + 2}})) << "Save as";
    EXPECT_EQ(plugin_.values[368], 1.0f);
    EXPECT_EQ(switches.seen, (std::vector<std::pair<int32_t, float>>{{465, 0.0f}, {466, 1.0f}}));
    EXPECT_FALSE(automated(369));

    // View sets parameter 369 to 1 and opens no dialog.
    ASSERT_TRUE(menu->applyChoice(MenuChoice{{base + 8}})) << "View";
    EXPECT_EQ(plugin_.values[369], 1.0f);
    EXPECT_FALSE(editor_->panelShown(EditorPanel::ConfirmationDeletePreset));

    // Delete only opens the confirmation dialog.
    ASSERT_TRUE(menu->applyChoice(MenuChoice{{base + 4}})) << "Delete";
    EXPECT_TRUE(editor_->panelShown(EditorPanel::ConfirmationDeletePreset));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    editor_->skinTable()->removeParameterListener(465, &switches);
    editor_->skinTable()->removeParameterListener(466, &switches);

    auto* sort = dynamic_cast<CChoix*>(menu->getSubMenu(base + 9));
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->getTag(), kParamSequencerSort);
    EXPECT_EQ(PresetMenus::checked(sort), std::vector<int32_t>{0});
}

TEST_P(SequencerMenu, APatternOfAGroupReachesThePlugInWithItsGroup)
{
    CChoix* menu = editor_->sequencerMenu();
    const int32_t groups = GetParam().groups;
    // Each group sub-menu is tagged kPatternSubMenuTag and carries the group's index as its global
    // tag, which is how a pick reaches the plug-in with its group.
    for (int32_t group = 0; group < groups; ++group)
    {
        auto* sub = dynamic_cast<CChoix*>(menu->getSubMenu(group));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->getTag(), kPatternSubMenuTag);
        EXPECT_EQ(sub->GetTagGlobal(), group);
        ASSERT_TRUE(menu->applyChoice(MenuChoice{{group, 1}}));
        EXPECT_EQ(plugin_.log.back(), "pattern " + std::to_string(group) + " 0 1");
    }
    // With no groups, choosing the single entry must load no pattern.
    if (groups == 0)
    {
        ASSERT_TRUE(menu->applyChoice(MenuChoice{{0}})) << "the single entry";
        EXPECT_TRUE(plugin_.log.empty() || plugin_.log.back().rfind("pattern", 0) != 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PresetMenus, SequencerMenu,
    ::testing::Values(SequencerCase{"NoGroups",
                                    0,
                                    {" No Preset", "-", "Save : -", "Save as ...", "-", "Delete : -", "-",
                                     "Import Sequence", "-", " View Preset", " Sort by :"}},
                      SequencerCase{"TwoGroups",
                                    2,
                                    {" Group 0", " Group 1", "-", "Save : Pattern 0.1", "Save as ...", "-",
                                     "Delete : Pattern 0.1", "-", "Import Sequence", "-", " View Preset",
                                     " Sort by :"}}),
    kCaseName);

/// A stand-in program library with more groups on each level than the menus' tags can name.
class CrowdedPlugin : public RecordingPlugin
{
public:
    // The program library claims 600 groups at both levels, more than the tags can name.
    int RetourneNombreGroupe(int type, int, int) override { return type == kProgramType ? 600 : -1; }
    // Only the last banks that can be listed are crowded, to keep the menus small.
    int RetourneNombreSousGroupe(int type, int, int group) override
    {
        // 600 sub-groups only from the last listable bank on, one elsewhere, so only that bank's
        // sub-menu grows large.
        return type != kProgramType ? -1 : group >= kMaxListedGroups8 - 1 ? 600 : 1;
    }
    int RetourneNombrePreset(int, int, int, int) override { return 0; }
};

TEST(PresetMenuLimits, AtMost491GroupsAnd489BanksAreListed)
{
    gui::setResourceFolderOverride(blankPictureFolder());
    CrowdedPlugin plugin;
    {
        VeltoEdit editor(nullptr, &plugin, 0, 0);
        ASSERT_TRUE(editor.open(nullptr));
        gui::HeadlessFrame window(editor.getFrame());
        editor.idle();
        struct Case
        {
            CChoix* menu;
            int32_t listed;
            int32_t lastTag;
        };
        // The group menu lists 491 groups, ending with tag 981. The bank menu lists 489 banks,
        // ending with tag 982 + 491 × 488. Both are followed by a "-" entry, and Rename sits
        // kRenameOffset entries after the last listed group or bank.
        for (const Case& c : {Case{editor.groupMenu(), kMaxListedGroups7, 981},
                              Case{editor.bankMenu(), kMaxListedGroups8, 982 + 491 * 488}})
        {
            ASSERT_NE(c.menu, nullptr);
            EXPECT_EQ(c.menu->getEntry(c.listed)->getTitle(), "-");
            EXPECT_EQ(c.menu->getSubMenu(c.listed - 1)->getTag(), c.lastTag);
            EXPECT_EQ(c.menu->getEntry(c.listed + kRenameOffset)->getTitle(), "Rename ...");
        }
        COptionMenu* lastBank = editor.bankMenu()->getSubMenu(kMaxListedGroups8 - 1);
        ASSERT_EQ(lastBank->getNbEntries(), kMaxListedGroups7);
        // The last listed bank's last group takes the highest bank tag, kBankTagLimit − 1 =
        // 241080.
        EXPECT_EQ(lastBank->getSubMenu(kMaxListedGroups7 - 1)->getTag(), kBankTagLimit - 1);
        editor.close();
    }
    CGestionBitMap::forgetAll();
    gui::setResourceFolderOverride("");
}

TEST_F(PresetMenus, APatternChoiceLoadsItAndMarksItAtOnce)
{
    start(kThreeBanks, {},
          {{0, "Pulse", "Drums", "Ann"}, {1, "Walk", "Drums", "Ann"}, {2, "Run", "Drums", "Bob"}});
    CChoix* menu = editor_->sequencerMenu();
    auto* lines = dynamic_cast<CChoix*>(menu->getSubMenu(0));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->getTag(), kPatternSubMenuTag);
    EXPECT_EQ(lines->GetTagGlobal(), 0);
    // The current pattern, its sub-menu mark and the shown title all follow without an idle.
    ASSERT_TRUE(pick(menu, {0, 2})); // the patterns sort by name: Pulse, Run, Walk
    EXPECT_EQ(bridge().RetourneGroupeCourant(kSequencerType, 7), 0);
    EXPECT_EQ(bridge().RetournePresetCourant(kSequencerType), 2);
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    EXPECT_EQ(checked(menu->getSubMenu(0)), std::vector<int32_t>{2});
    EXPECT_STREQ(menu->shownTitle(), " Walk");
}

TEST_F(PresetMenus, SavingAPatternFromTheMenuWritesNoFile)
{
    start(kThreeBanks, {}, {{0, "Pulse", "Drums", "Ann"}});
    // The user patterns' folder, where the user pattern is written before the editor reopens.
    const std::string patterns = rig_->userFolder() + "Sequencer";
    writePreset(patterns, {1001, "Mine", "Drums", "Me"});
    // The new user pattern is found by the rescan that each open asks for.
    request(vst2::effEditClose);
    ASSERT_EQ(request(vst2::effEditOpen), 1);
    window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
    idle();
    CChoix* menu = editor_->sequencerMenu();
    ASSERT_TRUE(pick(menu, {0, 0})); // Mine, before Pulse
    ASSERT_EQ(menu->getEntry(2)->getTitle(), "Save : Mine");
    ASSERT_TRUE(menu->getEntry(2)->isEnabled());
    // Every path under the user folder together with the content of each file, so any written or
    // changed file shows up in the comparison.
    const auto userFiles = [&]
    {
        std::vector<std::string> files;
        for (const auto& f : fs::recursive_directory_iterator(rig_->userFolder()))
            files.push_back(f.path().string() + " " + (f.is_regular_file() ? readFile(f.path()) : ""));
        return files;
    };
    const std::vector<std::string> files = userFiles();
    // Entry 2 is Save and entry 3 is Save as. After the idle, no user file differs and the current
    // pattern is still 0.
    ASSERT_TRUE(pick(menu, {2}));
    ASSERT_TRUE(pick(menu, {3}));
    idle();
    EXPECT_EQ(userFiles(), files);
    EXPECT_EQ(bridge().RetournePresetCourant(kSequencerType), 0);
}

TEST_F(PresetMenus, TheFieldMenusListTheLibrarysValuesWithFactoryOutOfReach)
{
    start({{0, "Pad A", "Factory", "Ann"}, {1, "Pad B", "Alpha", "Bob"}});
    CViewContainer* info = editor_->panel(EditorPanel::SaisieInformation);
    ASSERT_NE(info, nullptr);
    CChoix* banks = nullptr;
    CChoix* authors = nullptr;
    for (int32_t i = 0; i < info->getNbViews(); ++i)
        if (auto* m = dynamic_cast<CChoix*>(info->getView(i)))
        {
            if (m->getTag() == 383)
                banks = m;
            if (m->getTag() == 384)
                authors = m;
        }
    ASSERT_NE(banks, nullptr);
    ASSERT_NE(authors, nullptr);
    EXPECT_EQ(titles(banks), (std::vector<std::string>{" Alpha", " Factory", " New Bank ..."}));
    EXPECT_TRUE(banks->getEntry(0)->isEnabled());
    EXPECT_FALSE(banks->getEntry(1)->isEnabled());
    // The disabled factory bank cannot be chosen: applyChoice answers false.
    EXPECT_FALSE(pick(banks, {1}));
    EXPECT_EQ(titles(authors), (std::vector<std::string>{" Ann", " Bob", " New Author .."}));
}

TEST_F(PresetMenus, StepsThroughPresetsKeepTheFactoryLookOfThePresetShown)
{
    start({{0, "Pad A", "Alpha", "Ann"}}, {{1001, "Mine A", "Alpha", "Me"}});
    int looks = 0;
    int lastLook = -1;
    // Counts the look changes sent to tag 363 and keeps the last type. Update values are ignored.
    struct Look : CReceptionMiseAJourComposant
    {
        int* count;
        int* last;
        Look(int* c, int* l) : count(c), last(l) {}
        void MiseAJourComposant(int32_t, float) override {}
        void ChangementTypeComposant(int32_t, long type) override
        {
            ++*count;
            *last = static_cast<int>(type);
        }
    } look(&looks, &lastLook);
    editor_->skinTable()->addParameterListener(363, &look);
    for (int32_t preset : {1, 0, 1})
    {
        pick(editor_->presetMenu(), {preset});
        // Each step sends the look of the preset now shown: 1 for a factory preset, 0 for a user
        // one.
        EXPECT_EQ(lastLook, bridge().RetourneUsineCourant(kProgramType) != 0 ? 1 : 0) << preset;
    }
    editor_->skinTable()->removeParameterListener(363, &look);
    // Exactly one look change per step.
    EXPECT_EQ(looks, 3);
}

} // namespace
} // namespace velto::test
