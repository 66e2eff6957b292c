// Every page and dialog of the real plug-in's editor against its layout table: each row's control of the
// right class at its place with its tags, nothing else visible in the container, and a synthetic edit on
// each control that changes exactly its parameter in the plug-in. Then the page selectors' thresholds,
// the main panel's value menus and looks, and the guard on what a plain edit may send.
#include "controls/choice_menu.h"
#include "controls/dual_knob.h"
#include "controls/linear_fader.h"
#include "controls/mask_grid.h"
#include "controls/modulation_pad.h"
#include "controls/multi_position_switch.h"
#include "controls/on_screen_keyboard.h"
#include "controls/parameter_indices.h"
#include "controls/parameter_popup.h"
#include "controls/push_button.h"
#include "controls/rotary_knob.h"
#include "controls/text_controls.h"
#include "controls/two_state_switch.h"
#include "editor/editor_fixture.h"
#include "editor/hover_texts.h"
#include "editor/modulation_menus.h"
#include "editor/page_layout.h"
#include "editor/velto_interface_gui.h"
#include "params/options_file.h"
#include "plugin/plugin_audio.h"
#include "platform/gui/frame.h"
#include "skin-art/art.h"
#include "skin-art/layout.h"
#include "skin-art/manifest.h"
#include "platform/gui/view_container.h"
#include "support/build_paths.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

namespace velto::test
{
namespace
{

using layout::Kind;

struct PanelCase
{
    const char* name; // test name
    const char* layout;
    std::optional<EditorPanel> panel; // none: the frame (main panel)
};

void PrintTo(const PanelCase& c, std::ostream* os)
{
    *os << c.name;
}

const PanelCase kPanels[] = {
    {"main", "main", std::nullopt},
    {"series1", "series1", EditorPanel::FiltreSerie1},
    {"series2", "series2", EditorPanel::FiltreSerie2},
    {"envelopes", "envelopes", EditorPanel::EnvLFO},
    {"mask", "mask", EditorPanel::LeMasque},
    {"modulation", "modulation", EditorPanel::Modulation},
    {"keyboard", "keyboard", EditorPanel::Keyb},
    {"effects", "effects", EditorPanel::Effect},
    {"arpeggio", "arpeggio", EditorPanel::InfoPr},
    {"midi", "midi", EditorPanel::MIDI2},
    {"information", "information", EditorPanel::SaisieInformation},
    {"help", "help", EditorPanel::Help},
    {"about", "about", EditorPanel::About},
    {"new_preset", "new-preset", EditorPanel::ChoixInitNouveauPreset},
    {"name", "name", EditorPanel::EditNom},
    {"rename", "rename", EditorPanel::EditRename},
    {"confirm_preset", "confirm", EditorPanel::ConfirmationDeletePreset},
    {"confirm_bank", "confirm", EditorPanel::ConfirmationDeleteBank},
};

std::type_index classOf(Kind kind)
{
    switch (kind)
    {
    case Kind::Knob:
        return typeid(CBoutonRotatif);
    case Kind::Dual:
        return typeid(CBoutonRotatifDouble);
    case Kind::Fader:
        return typeid(CBoutonLineaire);
    case Kind::Selector:
        return typeid(CSwitchXPos);
    case Kind::Toggle:
        return typeid(CSwitch);
    case Kind::Button:
        return typeid(CKick);
    case Kind::Menu:
        return typeid(CChoix);
    case Kind::Label:
        return typeid(CAfficheTexte);
    case Kind::Field:
        return typeid(CEditTexte);
    case Kind::Pad:
        return typeid(CComposant2D);
    case Kind::Grid:
        return typeid(CAffichageGrid);
    case Kind::Keyboard:
        return typeid(CElementClavierNouveau);
    }
    return typeid(void);
}

// Tags whose edit is not a parameter value of the store, and why the table skips them:
// - the editor's own actions: options 413, preset menus 336 to 338 and 450, the information dialog's
//   buttons 363 and 364, information button 365, help switch 430, name and rename field 382, the preset
//   name field 375, the MIDI panel's number field 445 and parameter menu 448, the dialogs' close, choice,
//   cancel and confirm buttons 416 to 419 and 425 (their dispatch is tested on the stand-in plug-in);
// - the information field menus 383 to 388, which give the current preset a text of a list, not a value;
// - program actions that change many parameters by design: select A 428, select B 429, copy 362, previous
//   and next preset 433 and 434;
// - requests the plug-in takes without storing: manual start 188 and stop 189, MIDI learning 446.
const std::set<int32_t> kNotStoreEdits = {188, 189, 336, 337, 338, 362, 363, 364, 365, 375, 382,
                                          383, 384, 385, 386, 387, 388, 413, 416, 417, 418, 419,
                                          425, 428, 429, 430, 433, 434, 445, 446, 448, 450};

// The LFO rate shortcuts 460 to 462 are the rate (33, 37 or 41) of the LFO their effect uses: one field.
const std::set<int32_t> kLfoRateGroup = {33, 37, 41, 460, 461, 462};

/// The shortcut that shows the rate of the LFO a source switch (tremolo, auto-wah, vibrato) picks; -1 for
/// any other tag.
int32_t shortcutOfSource(int32_t tag)
{
    return tag >= 199 && tag <= 201 ? 460 + (tag - 199) : -1;
}

std::vector<int32_t> comparedIndices(std::initializer_list<int32_t> extra)
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i <= 316; ++i)
        indices.push_back(i);
    for (int32_t i = 460; i <= 462; ++i)
        indices.push_back(i);
    for (int32_t tag : extra)
        if (tag > 316 && (tag < 460 || tag > 462))
            indices.push_back(tag);
    return indices;
}

class PageControls : public EditorRig, public ::testing::WithParamInterface<PanelCase>
{
protected:
    CViewContainer* container() const
    {
        const PanelCase& p = GetParam();
        return p.panel ? editor_->panel(*p.panel) : editor_->getFrame();
    }

    std::map<int32_t, float> snapshot(const std::vector<int32_t>& indices) const
    {
        std::map<int32_t, float> values;
        for (int32_t i : indices)
            values[i] = plugin_->getParameter(i);
        return values;
    }

    /// The compared indices (and the extra ones) whose value the edit changed.
    std::set<int32_t> changedBy(const std::function<void()>& edit, std::initializer_list<int32_t> extra = {})
    {
        const std::vector<int32_t> indices = comparedIndices(extra);
        const std::map<int32_t, float> before = snapshot(indices);
        edit();
        const std::map<int32_t, float> after = snapshot(indices);
        std::set<int32_t> changed;
        for (int32_t i : indices)
        {
            const float a = before.at(i);
            const float b = after.at(i);
            if (!(a == b || (std::isnan(a) && std::isnan(b))))
                changed.insert(i);
        }
        return changed;
    }

    void expectOnly(int32_t tag, const std::set<int32_t>& changed)
    {
        EXPECT_TRUE(changed.contains(tag)) << "the edit did not reach parameter " << tag;
        for (int32_t i : changed)
        {
            if (i == tag)
                continue;
            const bool sameField = kLfoRateGroup.contains(tag) && kLfoRateGroup.contains(i) &&
                                   plugin_->getParameter(i) == plugin_->getParameter(tag);
            const bool shownRate = i == shortcutOfSource(tag);
            EXPECT_TRUE(sameField || shownRate) << "parameter " << i << " changed too";
        }
    }

    /// A value for the control that differs from the plug-in's: the middle of the other half.
    float otherValue(int32_t tag) const { return plugin_->getParameter(tag) < 0.5f ? 0.75f : 0.25f; }

    void editPlain(const layout::Control& row, CControl& control)
    {
        const float value = otherValue(row.tag);
        expectOnly(row.tag, changedBy(
                                [&]
                                {
                                    control.setValue(value);
                                    control.valueChanged();
                                },
                                {row.tag}));
    }

    /// The parameter value a modulation menu's entry stands for; a plain menu sends the entry number.
    static float mappedEntry(int32_t tag, int32_t entry)
    {
        const auto at = [entry](std::span<const int32_t> table)
        { return static_cast<float>(table[static_cast<std::size_t>(entry)]); };
        if (isSourceMenuTag(tag))
            return at(sourceTable());
        if (isDestinationMenuTag(tag))
            return at(flatDestinationTable());
        return static_cast<float>(entry);
    }

    void editMenu(const layout::Control& row, CChoix& menu)
    {
        CChoix* category = nullptr;
        for (int32_t i = 0; i < menu.getNbEntries() && !category; ++i)
            category = dynamic_cast<CChoix*>(menu.getSubMenu(i));
        if (isDestinationMenuTag(row.tag) && category)
        {
            // A choice in a category sub-menu is reported by the sub-menu, its global tag the menu's.
            int32_t entry = 0;
            while (entry < category->getNbEntries() && !category->isSelectable(entry))
                ++entry;
            ASSERT_LT(entry, category->getNbEntries());
            expectOnly(row.tag, changedBy(
                                    [&]
                                    {
                                        category->setValue(static_cast<float>(entry));
                                        category->valueChanged();
                                    }));
            return;
        }
        const bool modulation = isSourceMenuTag(row.tag) || isDestinationMenuTag(row.tag);
        const int32_t count =
            modulation && menu.getNbEntries() == 0
                ? static_cast<int32_t>(isSourceMenuTag(row.tag) ? sourceTable().size()
                                                                : flatDestinationTable().size())
                : menu.getNbEntries();
        ASSERT_GT(count, 0) << "menu " << row.tag << " has no entries";
        // The next entry after the current one that stands for another value than the plug-in's.
        int32_t entry = -1;
        for (int32_t step = 1; step <= count && entry < 0; ++step)
        {
            const int32_t e = (menu.getCurrentIndex() + step) % count;
            // A negative table value marks a place that holds no choice (a separator or a category).
            const bool selectable =
                menu.getNbEntries() == 0 ? mappedEntry(row.tag, e) >= 0.0f : menu.isSelectable(e);
            if (selectable && mappedEntry(row.tag, e) != plugin_->getParameter(row.tag))
                entry = e;
        }
        ASSERT_GE(entry, 0) << "no other entry to choose in menu " << row.tag;
        expectOnly(row.tag, changedBy(
                                [&]
                                {
                                    if (menu.getNbEntries() == 0)
                                    {
                                        // The modulation page's lists are not in this menu: its listener
                                        // gets the entry number the menu reports once they are.
                                        menu.CControl::setValue(static_cast<float>(entry));
                                        editor_->valueChanged(&menu);
                                        return;
                                    }
                                    menu.setValue(static_cast<float>(entry));
                                    menu.valueChanged();
                                },
                                {row.tag}));
        EXPECT_EQ(plugin_->getParameter(row.tag), mappedEntry(row.tag, entry)) << "entry " << entry;
    }

    /// A dual knob edits the part under the wheel: its inner knob at the centre, its ring at the edge.
    void editDual(const layout::Control& row, CBoutonRotatifDouble& knob)
    {
        const CRect r = knob.getViewSize();
        const CPoint centre(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
        const CPoint edge(r.left + 1, centre.y);
        std::set<int32_t> edited;
        for (const CPoint& where : {centre, edge})
        {
            // Turned up, or down when the part is already at its top.
            std::set<int32_t> changed;
            for (float distance : {40.0f, -40.0f})
                if (changed.empty())
                    changed =
                        changedBy([&] { knob.onWheel(where, kMouseWheelAxisY, distance, CButtonState()); });
            const auto part = std::find_if(changed.begin(), changed.end(),
                                           [&](int32_t i) { return i == row.tag || i == row.tag2; });
            ASSERT_NE(part, changed.end()) << "the wheel edited neither tag";
            expectOnly(*part, changed);
            edited.insert(*part);
        }
        EXPECT_EQ(edited, (std::set<int32_t>{row.tag, row.tag2})) << "the centre and the ring edit both tags";
    }

    void editRow(const layout::Control& row, CControl& control)
    {
        if (row.kind == Kind::Label || kNotStoreEdits.contains(row.tag))
            return;
        switch (row.kind)
        {
        case Kind::Dual:
            editDual(row, static_cast<CBoutonRotatifDouble&>(control));
            return;
        case Kind::Menu:
            editMenu(row, static_cast<CChoix&>(control));
            return;
        case Kind::Field: // the chord sequence: the plug-in reads the text back into the program
        {
            auto& field = static_cast<CEditTexte&>(control);
            const std::set<int32_t> changed = changedBy(
                [&]
                {
                    field.setText("1,2 16");
                    field.valueChanged();
                });
            EXPECT_TRUE(changed.empty() || changed == std::set<int32_t>{row.tag});
            EXPECT_STREQ(currentProgram(plugin_->zone()).keyboard[0].chordSequence(), "12g");
            return;
        }
        case Kind::Pad:
        case Kind::Grid:
        case Kind::Keyboard:
            return; // they talk to the plug-in themselves: see their own cases below
        default:
            editPlain(row, control);
            return;
        }
    }
};

TEST_P(PageControls, EveryRowIsItsControlAndEveryEditReachesExactlyItsParameter)
{
    const layout::Page* page = layout::findPage(GetParam().layout);
    ASSERT_NE(page, nullptr);
    openHeadless();
    idle(); // the first idle fills the controls and attaches the pages the plug-in's values choose
    CViewContainer* holder = container();
    ASSERT_NE(holder, nullptr);

    // The visible controls of the container; zero-size views (invisible sub-menus) do not count.
    std::vector<CControl*> unmatched;
    for (int32_t i = 0; i < holder->getNbViews(); ++i)
        if (auto* control = dynamic_cast<CControl*>(holder->getView(i));
            control && !control->getViewSize().isEmpty())
            unmatched.push_back(control);

    std::vector<std::pair<const layout::Control*, CControl*>> rows;
    for (const layout::Control& row : page->controls)
    {
        SCOPED_TRACE(std::string(GetParam().name) + " tag " + std::to_string(row.tag));
        auto found = std::find_if(unmatched.begin(), unmatched.end(),
                                  [&](CControl* c)
                                  {
                                      const CRect& r = c->getViewSize();
                                      const int32_t tag = c->CControl::getTag();
                                      return r.left == row.x && r.top == row.y &&
                                             (tag == row.tag || (row.kind == Kind::Dual && tag == row.tag2));
                                  });
        if (found == unmatched.end())
        {
            ADD_FAILURE() << "no control at (" << row.x << ", " << row.y << ")";
            continue;
        }
        EXPECT_EQ(std::type_index(typeid(**found)), classOf(row.kind));
        rows.emplace_back(&row, *found);
        unmatched.erase(found);
    }
    for (CControl* extra : unmatched)
        ADD_FAILURE() << GetParam().name << ": a control of tag " << extra->getTag() << " at ("
                      << extra->getViewSize().left << ", " << extra->getViewSize().top
                      << ") is no layout row";

    for (auto [row, control] : rows)
    {
        SCOPED_TRACE(std::string(GetParam().name) + " tag " + std::to_string(row->tag));
        if (typeid(*control) == classOf(row->kind))
            editRow(*row, *control);
    }
}

INSTANTIATE_TEST_SUITE_P(Layout, PageControls, ::testing::ValuesIn(kPanels), kCaseName);

/// The real editor, opened and filled by its first idle, with lookups of its controls by tag.
class EditorPages : public EditorRig
{
protected:
    void openAndFill()
    {
        openHeadless();
        idle();
    }
    template <typename T> std::vector<T*> controlsOf(CViewContainer* holder, int32_t tag) const
    {
        std::vector<T*> found;
        for (int32_t i = 0; holder && i < holder->getNbViews(); ++i)
            if (auto* c = dynamic_cast<T*>(holder->getView(i));
                c && c->CControl::getTag() == tag && !c->getViewSize().isEmpty())
                found.push_back(c);
        return found;
    }
    template <typename T> T* controlOf(CViewContainer* holder, int32_t tag) const
    {
        const std::vector<T*> found = controlsOf<T>(holder, tag);
        return found.size() == 1 ? found.front() : nullptr;
    }
    CFrame* frame() const { return editor_->getFrame(); }
    /// A new plug-in whose options file names that skin, with its editor (closed).
    void remakeWithSkin(int32_t skin)
    {
        plugin_.reset();
        {
            std::filesystem::create_directories(rig_.userFolder());
            std::ofstream options(rig_.userFolder() + kOptionsFileName);
            options << "!CHOIX_TAILLE_GUI#" << skin << "#\n";
        }
        plugin_ = rig_.make();
        editor_ = plugin_->editor();
    }
};

struct AreaCase
{
    int32_t tag;
    std::vector<EditorPanel> pages; // in the order of the parameter's values
};

const AreaCase kAreas[] = {
    {205, {EditorPanel::FiltreSerie2, EditorPanel::FiltreSerie1}},
    {225, {EditorPanel::EnvLFO, EditorPanel::LeMasque, EditorPanel::Modulation}},
    {226, {EditorPanel::Keyb, EditorPanel::Effect, EditorPanel::InfoPr}},
};

TEST_F(EditorPages, TheSelectorsShowOnePageOfEachAreaAtTheThresholds)
{
    openAndFill();
    const float half = 0.5f;
    const float third = 1.0f / 3.0f; // just above the real third
    const float twoThirds = 2.0f / 3.0f;
    const auto below = [](float v) { return std::nextafter(v, 0.0f); };
    struct Case
    {
        int32_t tag;
        float value;
        int32_t page; // index into the area's pages
    };
    const Case cases[] = {
        {205, 0.0f, 0},
        {205, below(half), 0},
        {205, half, 1},
        {205, 1.0f, 1},
        {205, 0.2f, 0},
        {225, 0.0f, 0},
        {225, below(third), 0},
        {225, third, 1},
        {225, below(twoThirds), 1},
        {225, twoThirds, 2},
        {225, 1.0f, 2},
        {225, 0.1f, 0},
        {226, 0.0f, 0},
        {226, below(third), 0},
        {226, third, 1},
        {226, below(twoThirds), 1},
        {226, twoThirds, 2},
        {226, 1.0f, 2},
        {226, 0.2f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("tag " + std::to_string(c.tag) + " value " + std::to_string(c.value));
        plugin_->setParameterAutomated(c.tag, c.value);
        const AreaCase& area = *std::find_if(std::begin(kAreas), std::end(kAreas),
                                             [&](const AreaCase& a) { return a.tag == c.tag; });
        for (std::size_t p = 0; p < area.pages.size(); ++p)
        {
            const bool wanted = static_cast<int32_t>(p) == c.page;
            EXPECT_EQ(editor_->panelShown(area.pages[p]), wanted) << "page " << p;
            EXPECT_EQ(frame()->isChild(editor_->panel(area.pages[p])), wanted) << "page " << p;
        }
        // The same choice again leaves the frame as it is.
        const int32_t views = frame()->getNbViews();
        plugin_->setParameterAutomated(c.tag, c.value);
        EXPECT_EQ(frame()->getNbViews(), views);
        EXPECT_TRUE(frame()->isChild(editor_->panel(area.pages[static_cast<std::size_t>(c.page)])));
    }
}

TEST_F(EditorPages, PagesAreBuiltHiddenAndTheSelectorsActOnlyWhileTheWindowIsOpen)
{
    editor_->MiseAJourFiltreSerie(1.0f); // no window: nothing to do, nothing to break
    editor_->MiseAJourSettings(1.0f);
    editor_->MiseAJourKeyb(1.0f);
    openHeadless();
    for (const AreaCase& area : kAreas)
        for (EditorPanel p : area.pages)
        {
            EXPECT_NE(editor_->panel(p), nullptr);
            EXPECT_FALSE(editor_->panelShown(p)) << "until the plug-in pushes its values";
        }
    idle();
    for (const AreaCase& area : kAreas)
    {
        int32_t shown = 0;
        for (EditorPanel p : area.pages)
            shown += editor_->panelShown(p) ? 1 : 0;
        EXPECT_EQ(shown, 1) << "area of " << area.tag;
    }
    closeWindow();
    editor_->MiseAJourSettings(0.0f);
    editor_->MiseAJourKeyb(0.0f);
    EXPECT_FALSE(editor_->panelShown(EditorPanel::EnvLFO));
    EXPECT_FALSE(editor_->panelShown(EditorPanel::Keyb));
}

TEST_F(EditorPages, TheSeriesSwitchSwapsThePageAndTheOtherPagesSwitchShowsTheNewValue)
{
    openAndFill();
    plugin_->setParameterAutomated(205, 1.0f);
    ASSERT_TRUE(editor_->panelShown(EditorPanel::FiltreSerie1));
    for (const auto& [from, to, value] :
         {std::tuple{EditorPanel::FiltreSerie1, EditorPanel::FiltreSerie2, 0.25f},
          std::tuple{EditorPanel::FiltreSerie2, EditorPanel::FiltreSerie1, 0.75f}})
    {
        auto* shownSwitch = controlOf<CSwitchXPos>(editor_->panel(from), 205);
        auto* otherSwitch = controlOf<CSwitchXPos>(editor_->panel(to), 205);
        ASSERT_NE(shownSwitch, nullptr);
        ASSERT_NE(otherSwitch, nullptr);
        shownSwitch->setValue(value);
        shownSwitch->valueChanged();
        EXPECT_FALSE(editor_->panelShown(from));
        EXPECT_TRUE(editor_->panelShown(to));
        EXPECT_EQ(otherSwitch->getValue(), plugin_->getParameter(205));
        EXPECT_EQ(plugin_->getParameter(205), value);
    }
}

TEST_F(EditorPages, TheValueMenusHoldTheirEntriesAndShowThePlugInsValueAtOpen)
{
    struct Case
    {
        int32_t tag;
        float value; // set in the plug-in before the window opens
        std::vector<std::string> entries;
    };
    const std::vector<std::string> sorts = {"Bank", "Author", "Project", "Type", "Style", "Feeling", "All"};
    std::vector<std::string> voices;
    for (int n = 1; n <= 16; ++n)
        voices.push_back(std::to_string(n));
    const Case cases[] = {
        {204, 3.0f, {"None", "EQ LP 12", "EQ HP 12", "EQ BP 6", "FRMT FILTER"}},
        {221, 7.0f, voices},
        {220,
         5.0f,
         {"Unison Off", "Unison On: 2 voices", "Unison On: 3 voices", "Unison On: 4 voices",
          "Unison On: 5 voices", "Unison On: 6 voices"}},
        {219,
         10.0f,
         {"POLY Reset", "POLY Circular1", "POLY Circular2", "POLY Assign", "POLY Random", "MONO Low priority",
          "MONO High priority", "MONO Last priority", "MONO Legato Low p.", "MONO Legato High p.",
          "MONO Legato Last p."}},
        {331, 4.0f, sorts},
        {330, 6.0f, sorts},
    };
    for (const Case& c : cases)
        plugin_->setParameter(c.tag, c.value);
    openHeadless(); // no idle: the menus show the values they were built with
    for (const Case& c : cases)
    {
        SCOPED_TRACE("menu " + std::to_string(c.tag));
        auto* menu = controlOf<CChoix>(frame(), c.tag);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->getNbEntries(), static_cast<int32_t>(c.entries.size()));
        for (std::size_t e = 0; e < c.entries.size(); ++e)
        {
            EXPECT_EQ(menu->getEntry(static_cast<int32_t>(e))->getTitle(), c.entries[e]);
            EXPECT_TRUE(menu->getEntry(static_cast<int32_t>(e))->isEnabled());
        }
        EXPECT_EQ(menu->getCurrentIndex(), static_cast<int32_t>(plugin_->getParameter(c.tag)));
    }
    auto* polyphony = controlOf<CChoix>(frame(), 221);
    ASSERT_NE(polyphony, nullptr);
    EXPECT_EQ(polyphony->getCurrent()->getTitle(), "8") << "parameter 7.0 shows eight voices";
}

TEST_F(EditorPages, TheArpeggioPageHasItsMenusAndLeftAlignedCommentLines)
{
    openHeadless();
    CViewContainer* page = editor_->panel(EditorPanel::InfoPr);
    for (const auto& [tag, entries] :
         {std::pair<int32_t, std::vector<std::string>>{222, {"1", "2", "3"}},
          std::pair<int32_t, std::vector<std::string>>{223, {"Free", "Changed by Note", "Changed by Cycle"}}})
    {
        auto* menu = controlOf<CChoix>(page, tag);
        ASSERT_NE(menu, nullptr) << tag;
        ASSERT_EQ(menu->getNbEntries(), 3);
        for (int32_t e = 0; e < 3; ++e)
            EXPECT_EQ(menu->getEntry(e)->getTitle(), entries[static_cast<std::size_t>(e)]) << tag;
    }
    for (int32_t tag = 451; tag <= 455; ++tag)
    {
        auto* label = controlOf<CAfficheTexte>(page, tag);
        ASSERT_NE(label, nullptr) << tag;
        EXPECT_EQ(label->getHoriAlign(), kLeftText) << tag;
    }
}

TEST_F(EditorPages, TheCopyButtonShowsTheDirectionOfTheShownProgram)
{
    CBitmap* looks[2] = {};
    for (int32_t shown : {0, 1})
    {
        plugin_->setParameter(318, static_cast<float>(shown));
        openHeadless();
        auto* copy = controlOf<CKick>(frame(), 362);
        ASSERT_NE(copy, nullptr);
        looks[shown] = copy->getBackground();
        closeWindow();
    }
    plugin_->setParameter(318, 0.0f);
    EXPECT_NE(looks[0], nullptr);
    EXPECT_NE(looks[1], nullptr);
    EXPECT_NE(looks[0], looks[1]) << "program B shown gives the copy button its second look";
}

TEST_F(EditorPages, AnEditRefreshesItsControlWithTheValueItSent)
{
    // The copy button stores nothing: its press must come back to it pressed, not as the stored 0.
    class ValueLog : public CReceptionMiseAJourComposant
    {
    public:
        void MiseAJourComposant(int32_t, float value) override { values.push_back(value); }
        std::vector<float> values;
    } log;
    openAndFill();
    auto* copy = controlOf<CKick>(frame(), 362);
    ASSERT_NE(copy, nullptr);
    editor_->skinTable()->addParameterListener(362, &log);
    const CPoint inside = copy->getViewSize().getTopLeft() + CPoint(2, 2);
    window_->mouseDown(inside.x, inside.y);
    window_->mouseUp(inside.x, inside.y);
    editor_->skinTable()->removeParameterListener(362, &log);
    EXPECT_EQ(log.values, (std::vector<float>{0.75f, 0.25f})) << "pressed, then released";
}

TEST_F(EditorPages, ExactlyOneProgramLampIsLitAndACopySaysSo)
{
    openAndFill();
    auto* lampA = controlOf<CSwitch>(frame(), 428);
    auto* lampB = controlOf<CSwitch>(frame(), 429);
    auto* copy = controlOf<CKick>(frame(), 362);
    ASSERT_TRUE(lampA && lampB && copy);
    auto clickOn = [&](CControl* control)
    {
        const CPoint at = control->getViewSize().getCenter();
        window_->click(at.x, at.y);
        idle();
    };
    // Each click, on either lamp and whether it is lit or not, leaves one lamp lit: the shown program's.
    for (CSwitch* lamp : {lampB, lampB, lampA, lampA, lampB, lampA})
    {
        clickOn(lamp);
        const bool programB = plugin_->getParameter(318) >= 0.5f;
        EXPECT_EQ(lampA->getValue() > 0.5f, !programB);
        EXPECT_EQ(lampB->getValue() > 0.5f, programB);
    }

    for (const char* said : {"Program A copied to B", "Program B copied to A"})
    {
        if (std::string(said).find("B copied") != std::string::npos)
            clickOn(plugin_->getParameter(318) >= 0.5f ? lampA : lampB);
        clickOn(copy);
        ASSERT_TRUE(editor_->popUpShown()) << said;
        EXPECT_STREQ(editor_->popUp()->line(), said);
        const CRect place = editor_->popUp()->getViewSize();
        const CRect window = frame()->getViewSize();
        EXPECT_TRUE(place.left >= window.left && place.top >= window.top &&
                    place.left + editor_->popUp()->getWidthtext() <= window.right &&
                    place.bottom <= window.bottom);
        EXPECT_LE(std::abs(place.top - copy->getViewSize().bottom), 4.0) << "just below the top bar's button";
        idle(30); // about a second of idle
        EXPECT_TRUE(editor_->popUpShown()) << "a moment to read it";
        idle(20);
        EXPECT_FALSE(editor_->popUpShown());
    }
}

TEST_F(EditorPages, AHostSettingEitherProgramLampLeavesExactlyOneLampLit)
{
    openAndFill();
    auto* lampA = controlOf<CSwitch>(frame(), 428);
    auto* lampB = controlOf<CSwitch>(frame(), 429);
    ASSERT_TRUE(lampA && lampB);
    // Automation sets a lamp to either value, each from either program: the lamps follow the program shown.
    struct LampCase
    {
        int32_t index;
        float value;
    };
    constexpr LampCase kCases[] = {{429, 1.0f}, {428, 1.0f}, {428, 0.0f}, {428, 0.0f},
                                   {429, 0.0f}, {429, 0.0f}, {428, 1.0f}, {429, 1.0f}};
    for (const LampCase& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << c.index << " set to " << c.value);
        plugin_->setParameter(c.index, c.value);
        idle();
        const bool programB = plugin_->getParameter(318) >= 0.5f;
        EXPECT_EQ(lampA->getValue() > 0.5f, !programB);
        EXPECT_EQ(lampB->getValue() > 0.5f, programB);
    }
}

TEST_F(EditorPages, AHostMovingAnLfoRateRefreshesEveryReadOutThatShowsIt)
{
    openAndFill();
    CViewContainer* page = editor_->panel(EditorPanel::Modulation);
    // Each route's dual knob: its amount, and as its second part the rate of the LFO its source picks.
    struct Route
    {
        int32_t amount, source, readOut;
    };
    constexpr Route kRoutes[] = {{67, 199, 460}, {68, 200, 461}, {69, 201, 462}};
    float rate = 0.2f;
    for (const Route& route : kRoutes)
        for (float pick : {0.1f, 0.5f, 0.9f}) // LFO 1, 2, 3
        {
            plugin_->setParameter(route.source, pick);
            idle();
            auto* knob = controlOf<CBoutonRotatifDouble>(page, route.amount);
            if (!knob)
                knob = controlOf<CBoutonRotatifDouble>(page, route.readOut);
            ASSERT_TRUE(knob);
            // The knob's own tag is its first part.
            const auto readOut = [&]
            { return knob->CControl::getTag() == route.readOut ? knob->valueA() : knob->valueB(); };
            for (int32_t lfo : {33, 37, 41})
            {
                SCOPED_TRACE(testing::Message()
                             << "source " << route.source << " at " << pick << ", LFO rate " << lfo);
                rate = rate > 0.7f ? 0.2f : rate + 0.1f;
                plugin_->setParameter(lfo, rate);
                idle();
                EXPECT_EQ(readOut(), plugin_->getParameter(route.readOut));
            }
        }
}

TEST_F(EditorPages, OneWaveformMovesAllThreeOfItsSwitches)
{
    openAndFill();
    for (int32_t tag : {114, 111, 112, 113, 121, 118, 119, 120})
    {
        const std::vector<CSwitchXPos*> pieces = controlsOf<CSwitchXPos>(frame(), tag);
        ASSERT_EQ(pieces.size(), 3u) << tag;
        const float value = plugin_->getParameter(tag) < 0.5f ? 0.75f : 0.25f;
        pieces[1]->setValue(value);
        pieces[1]->valueChanged();
        for (CSwitchXPos* piece : pieces)
            EXPECT_EQ(piece->getValue(), value) << tag;
    }
    // The LFO's three-piece settings follow their parameter the same way.
    editor_->MiseAjourComposantGraphique(146, 0.75f);
    const std::vector<CSwitchXPos*> sync = controlsOf<CSwitchXPos>(editor_->panel(EditorPanel::EnvLFO), 146);
    ASSERT_EQ(sync.size(), 3u);
    for (CSwitchXPos* piece : sync)
        EXPECT_EQ(piece->getValue(), 0.75f);
}

TEST_F(EditorPages, APlainEditSendsOnlyAValueItsParameterAccepts)
{
    openAndFill();
    // A menu the plug-in set beyond its list (a damaged preset) sends nothing when reported.
    auto* mixer = controlOf<CChoix>(frame(), 204);
    ASSERT_NE(mixer, nullptr);
    plugin_->setParameterAutomated(204, 2.0f);
    for (float stray : {7.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        editor_->MiseAjourComposantGraphique(204, stray);
        editor_->valueChanged(mixer);
        EXPECT_EQ(plugin_->getParameter(204), 2.0f) << stray;
    }
    mixer->setValue(4.0f);
    editor_->valueChanged(mixer);
    EXPECT_EQ(plugin_->getParameter(204), 4.0f) << "an entry of the list goes through";

    // A destination category sub-menu sends its value only to the destination menu that owns it.
    const char* const effects[] = {"Delay LTime", "Delay RTime"};
    CChoix* category = editor_->skinTable()->InitChoix(30, 10, 487, 3, 2, effects, editor_, nullptr);
    ASSERT_NE(category, nullptr);
    category->setValue(1.0f);
    for (const auto& [owner, reaches] : {std::pair{12, false}, std::pair{487, false}, std::pair{196, true}})
    {
        plugin_->setParameterAutomated(12, 0.5f);
        plugin_->setParameterAutomated(196, 0.0f);
        category->SetTagGlobal(owner);
        editor_->valueChanged(category);
        EXPECT_EQ(plugin_->getParameter(12), 0.5f) << owner;
        EXPECT_EQ(plugin_->getParameter(196) != 0.0f, reaches) << owner;
    }

    // A value control reports 0 to 1; anything else is brought into range, a NaN sends nothing.
    struct Case
    {
        float reported;
        float stored;
    };
    const Case cases[] = {{0.4f, 0.4f}, {1.5f, 1.0f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f}};
    SharedPointer<CControl> knob = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_, 12);
    for (const Case& c : cases)
    {
        plugin_->setParameterAutomated(12, 0.0f);
        knob->setValue(c.reported);
        editor_->valueChanged(knob.get());
        EXPECT_EQ(plugin_->getParameter(12), c.stored) << c.reported;
        EXPECT_FALSE(std::isnan(plugin_->getParameter(12)));
    }
}

TEST_F(EditorPages, TheKeyboardPlaysTheNoteUnderThePointer)
{
    openAndFill();
    plugin_->setParameterAutomated(226, 0.0f);
    ASSERT_TRUE(editor_->panelShown(EditorPanel::Keyb));
    auto* keyboard = controlOf<CElementClavierNouveau>(editor_->panel(EditorPanel::Keyb), 431);
    ASSERT_NE(keyboard, nullptr);
    const CRect page = editor_->panel(EditorPanel::Keyb)->getViewSize();
    const CRect keys = keyboard->getViewSize();
    const CCoord x = page.left + keys.left + keys.getWidth() / 2;
    const CCoord y = page.top + keys.top + keys.getHeight() - 4; // low on the keys: a white key
    const double silent = rmsFrom(renderOutput(*plugin_, 8192), 0);
    window_->mouseDown(x, y);
    const double pressed = rmsFrom(renderOutput(*plugin_, 8192), 4096);
    window_->mouseUp(x, y);
    EXPECT_GT(pressed, 100.0 * silent + 1e-6) << silent << " then " << pressed;
}

TEST_F(EditorPages, EachPageTakesItsSkinsBackgroundAtItsOrigin)
{
    struct Case
    {
        EditorPanel page;
        int32_t background; // skin 0's
        CCoord x, y;
    };
    const Case cases[] = {
        {EditorPanel::FiltreSerie1, 414, 157, 373}, {EditorPanel::FiltreSerie2, 415, 157, 373},
        {EditorPanel::EnvLFO, 401, 374, 58},        {EditorPanel::Keyb, 408, 209, 507},
        {EditorPanel::Effect, 409, 209, 507},       {EditorPanel::InfoPr, 410, 209, 507},
    };
    for (int32_t skin : {0, 1, 2})
    {
        remakeWithSkin(skin);
        openHeadless();
        for (const Case& c : cases)
        {
            SCOPED_TRACE("skin " + std::to_string(skin) + " background " + std::to_string(c.background));
            CViewContainer* page = editor_->panel(c.page);
            ASSERT_NE(page, nullptr);
            CBitmap* picture = CGestionBitMap::getBitmap(c.background + 10000 * skin, 0, 0, 1.0, nullptr, 1);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(page->getBackground(), picture);
            EXPECT_EQ(page->getViewSize(),
                      CRect(c.x, c.y, c.x + picture->getWidth(), c.y + picture->getHeight()));
        }
        closeWindow();
    }
}

TEST_F(EditorPages, ClickingTheShownPageOfAnAreaSwitchKeepsIt)
{
    openAndFill();
    for (int32_t tag : {225, 226})
    {
        auto* selector = controlOf<CSwitchXPos>(frame(), tag);
        ASSERT_NE(selector, nullptr) << tag;
        const CRect r = selector->getViewSize();
        const CPoint centre(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
        window_->mouseDown(centre.x, centre.y);
        window_->mouseUp(centre.x, centre.y);
        const float chosen = plugin_->getParameter(tag);
        // A second click on the same place sends the same position: it does not step to the next page.
        window_->mouseDown(centre.x, centre.y);
        window_->mouseUp(centre.x, centre.y);
        EXPECT_EQ(plugin_->getParameter(tag), chosen) << tag;
    }
}

// The pages a tab strip's picture names cell by cell, as the picture generator draws their captions.
const skinart::Manifest& pictureManifest()
{
    static const skinart::Manifest manifest = []
    {
        std::string error;
        std::optional<skinart::Manifest> read = skinart::readManifest(velto::build::kSkinManifest, error);
        EXPECT_TRUE(read) << error;
        return read.value_or(skinart::Manifest{});
    }();
    return manifest;
}

/// What a selector's picture shows: its cells' direction, the cell each frame lights and the cells' texts.
struct SelectorArt
{
    bool horizontal;
    std::string litOrder;
    std::vector<std::string> cells;
    bool tabs;
};

std::optional<SelectorArt> selectorArt(int32_t record)
{
    const skinart::RecordPictures pictures = skinart::recordPictures(Kind::Selector, record);
    const skinart::Picture* picture = pictureManifest().find(pictures.first);
    if (!picture || (picture->art != "cells" && picture->art != "tabs"))
        return std::nullopt;
    const std::vector<std::string> parts = skinart::split(picture->args, '|');
    if (parts.size() != 3)
        return std::nullopt;
    return SelectorArt{parts[0] == "h", parts[1], skinart::split(parts[2], ','), picture->art == "tabs"};
}

/// The cell a selector's picture lights for its value.
int32_t litCell(const CSwitchXPos& selector, const CTypeSwitchXPos& record, const SelectorArt& art)
{
    const int32_t n = record.PictureCount;
    const float value = std::clamp(selector.getValue(), 0.5f / n, 1.0f - 0.5f / n);
    int32_t frame = std::min(static_cast<int32_t>(value * static_cast<float>(n)), n - 1);
    if (record.Reversed)
        frame = n - 1 - frame;
    return art.litOrder[static_cast<std::size_t>(frame)] - '0';
}

/// The window point at the middle of cell c of a selector whose picture has n cells.
CPoint cellCentre(const CRect& selector, const SelectorArt& art, int32_t c, int32_t n)
{
    if (art.horizontal)
        return {selector.left + (c + 0.5) * selector.getWidth() / n, selector.top + selector.getHeight() / 2};
    return {selector.left + selector.getWidth() / 2, selector.top + (c + 0.5) * selector.getHeight() / n};
}

TEST_F(EditorPages, ASwitchsHoverTextNamesWhatItsPictureShows)
{
    openHeadless();
    auto startsWithIgnoringCase = [](std::string_view text, std::string_view caption)
    {
        return text.size() >= caption.size() &&
               std::equal(caption.begin(), caption.end(), text.begin(),
                          [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    };
    int32_t checked = 0;
    for (const layout::Page& page : layout::pages())
        for (const layout::Control& row : page.controls)
        {
            if (row.kind != Kind::Selector || switchPositionText(row.tag, 0.0f).empty())
                continue;
            SCOPED_TRACE(std::string(page.name) + " tag " + std::to_string(row.tag));
            const CTypeSwitchXPos* record = editor_->skinTable()->GetTypeSwitchXPos(row.record);
            ASSERT_NE(record, nullptr);
            const skinart::Picture* picture =
                pictureManifest().find(skinart::recordPictures(Kind::Selector, row.record).first);
            ASSERT_NE(picture, nullptr);
            const std::vector<std::string> parts = skinart::split(picture->args, '|');
            const int32_t n = record->PictureCount;
            for (int32_t k = 0; k < n; ++k)
            {
                // The switch sends the middle of its k-th step and shows frame k, or the last but k reversed.
                const std::string_view text = switchPositionText(row.tag, (static_cast<float>(k) + 0.5f) / n);
                const int32_t frame = record->Reversed ? n - 1 - k : k;
                if (picture->art == "cells")
                {
                    const std::vector<std::string> cells = skinart::split(parts.at(2), ',');
                    const std::string& caption =
                        cells.at(static_cast<std::size_t>(parts.at(1).at(frame) - '0'));
                    EXPECT_TRUE(startsWithIgnoringCase(text, caption))
                        << text << " where the picture lights " << caption;
                }
                else if (text == "On" || text == "Off")
                {
                    ASSERT_EQ(picture->art, "led");
                    EXPECT_EQ(text, parts.at(1).at(frame) == '1' ? "On" : "Off")
                        << parts.at(0) << " frame " << frame;
                }
                ++checked;
            }
        }
    EXPECT_GT(checked, 30);
}

TEST_F(EditorPages, AClickOnASelectorsCellLightsThatCell)
{
    openAndFill();
    int32_t checked = 0;
    for (const layout::Page& page : layout::pages())
    {
        if (page.dialog)
            continue;
        const auto shown = std::find_if(std::begin(kPanels), std::end(kPanels),
                                        [&](const PanelCase& p) { return page.name == p.layout; });
        ASSERT_NE(shown, std::end(kPanels)) << page.name;
        CViewContainer* holder = frame();
        if (shown->panel)
        {
            showPage(page.name);
            holder = editor_->panel(*shown->panel);
            ASSERT_TRUE(editor_->panelShown(*shown->panel)) << page.name;
        }
        const CPoint origin = holder == frame() ? CPoint() : holder->getViewSize().getTopLeft();
        for (const layout::Control& row : page.controls)
        {
            if (row.kind != Kind::Selector || row.tag == 225 || row.tag == 226)
                continue; // the tab strips switch pages: their own test follows
            const CTypeSwitchXPos* record = editor_->skinTable()->GetTypeSwitchXPos(row.record);
            const std::optional<SelectorArt> art = selectorArt(row.record);
            // A selector that steps on every click shows no chosen cell.
            // So does one whose clickable zone is smaller than its picture.
            if (!record || !art || record->Discontinue || 2 * record->ZoneHalfWidth < record->Width - 1 ||
                2 * record->ZoneHalfHeight < record->PictureHeight - 1)
                continue;
            const int32_t n = record->PictureCount;
            ASSERT_EQ(static_cast<int32_t>(art->cells.size()), n) << "record " << row.record;
            CSwitchXPos* selector = nullptr;
            for (CSwitchXPos* s : controlsOf<CSwitchXPos>(holder, row.tag))
                if (s->getViewSize().left == row.x && s->getViewSize().top == row.y)
                    selector = s;
            ASSERT_NE(selector, nullptr) << page.name << " tag " << row.tag;
            CRect place = selector->getViewSize();
            place.offset(origin.x, origin.y);
            for (int32_t c = 0; c < n; ++c)
            {
                SCOPED_TRACE(std::string(page.name) + " tag " + std::to_string(row.tag) + " cell " +
                             art->cells[static_cast<std::size_t>(c)]);
                // From both ends: a click on the cell already chosen steps on to the next position.
                for (float start : {0.0f, 1.0f})
                {
                    selector->setValue(start);
                    const int32_t before = litCell(*selector, *record, *art);
                    const CPoint at = cellCentre(place, *art, c, n);
                    window_->click(at.x, at.y);
                    if (before != c)
                    {
                        EXPECT_EQ(litCell(*selector, *record, *art), c) << "from " << start;
                    }
                }
            }
            ++checked;
        }
    }
    // The LFO choices of the oscillators and of the modulation page, the mask's start mode, bars and
    // snapping, the chorus type and the pan switch.
    EXPECT_GE(checked, 10);
}

TEST_F(EditorPages, EachCaptionOfTheMaskStartModeNamesWhatStartsTheMask)
{
    openAndFill();
    const layout::Page& page = showPage("mask");
    const auto row = std::find_if(page.controls.begin(), page.controls.end(),
                                  [](const layout::Control& r) { return r.tag == kParamStartMode; });
    ASSERT_NE(row, page.controls.end());
    const CTypeSwitchXPos* record = editor_->skinTable()->GetTypeSwitchXPos(row->record);
    const std::optional<SelectorArt> art = selectorArt(row->record);
    ASSERT_TRUE(record && art);
    CViewContainer* holder = editor_->panel(EditorPanel::LeMasque);
    auto* selector = controlOf<CSwitchXPos>(holder, kParamStartMode);
    ASSERT_NE(selector, nullptr);
    CRect place = selector->getViewSize();
    place.offset(holder->getViewSize().left, holder->getViewSize().top);
    // The plug-in's start modes: the notes start the mask, the host's transport runs it, or it is started
    // and stopped by hand.
    const std::map<std::string, int32_t> modes = {{"NOTES", 0}, {"HOST", 1}, {"MANUAL", 2}};
    const int32_t n = record->PictureCount;
    ASSERT_EQ(static_cast<int32_t>(art->cells.size()), n);
    std::set<int32_t> reached;
    for (int32_t c = 0; c < n; ++c)
    {
        const std::string& caption = art->cells[static_cast<std::size_t>(c)];
        SCOPED_TRACE(caption);
        ASSERT_TRUE(modes.contains(caption)) << "a caption that names no start mode";
        // Away from the cell first: a click on the cell already lit steps on to the next position.
        for (int32_t other = 0; other < n && litCell(*selector, *record, *art) == c; ++other)
        {
            plugin_->setParameterAutomated(kParamStartMode, (static_cast<float>(other) + 0.5f) / n);
            idle();
        }
        ASSERT_NE(litCell(*selector, *record, *art), c);
        const CPoint at = cellCentre(place, *art, c, n);
        window_->click(at.x, at.y);
        EXPECT_EQ(litCell(*selector, *record, *art), c);
        EXPECT_EQ(plugin_->startMode(), modes.at(caption));
        reached.insert(plugin_->startMode());
    }
    EXPECT_EQ(reached.size(), 3u) << "every mode has its cell";
}

TEST_F(EditorPages, EveryTabOfBothStripsOpensThePageItsCaptionNamesAndLightsInEverySkin)
{
    for (int32_t skin : {0, 1, 2})
    {
        remakeWithSkin(skin);
        openAndFill();
        for (const AreaCase& area : kAreas)
        {
            if (area.tag == 205)
                continue; // the filter order's switch is no tab strip
            const layout::Control* row = nullptr;
            for (const layout::Control& c : layout::findPage("main")->controls)
                if (c.tag == area.tag)
                    row = &c;
            ASSERT_NE(row, nullptr);
            const std::optional<SelectorArt> art = selectorArt(row->record);
            ASSERT_TRUE(art && art->tabs) << area.tag;
            const CTypeSwitchXPos* record = editor_->skinTable()->GetTypeSwitchXPos(row->record);
            ASSERT_NE(record, nullptr);
            auto* strip = controlOf<CSwitchXPos>(frame(), area.tag);
            ASSERT_NE(strip, nullptr);
            const int32_t n = static_cast<int32_t>(art->cells.size());
            ASSERT_EQ(n, static_cast<int32_t>(area.pages.size()));
            for (int32_t c = 0; c < n; ++c)
            {
                const std::string& named = art->cells[static_cast<std::size_t>(c)];
                SCOPED_TRACE("skin " + std::to_string(skin) + " tab " + named);
                const layout::Page* page = layout::findPage(named);
                ASSERT_NE(page, nullptr);
                EXPECT_FALSE(page->tab.empty()) << "the tab shows the page's caption";
                const CPoint at = cellCentre(strip->getViewSize(), *art, c, n);
                window_->click(at.x, at.y);
                idle();
                // The page shown is the one whose layout the tab names, and its tab is the lit one.
                for (std::size_t p = 0; p < area.pages.size(); ++p)
                {
                    const auto shownPage =
                        std::find_if(std::begin(kPanels), std::end(kPanels),
                                     [&](const PanelCase& k) { return k.panel == area.pages[p]; });
                    EXPECT_EQ(editor_->panelShown(area.pages[p]), shownPage->layout == named)
                        << shownPage->layout;
                }
                EXPECT_EQ(litCell(*strip, *record, *art), c);
            }
        }
        closeWindow();
    }
}

} // namespace
} // namespace velto::test
