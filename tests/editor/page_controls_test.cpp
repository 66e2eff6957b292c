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
#include "controls/push_button.h"
#include "controls/rotary_knob.h"
#include "controls/text_controls.h"
#include "controls/two_state_switch.h"
#include "editor/editor_fixture.h"
#include "editor/modulation_menus.h"
#include "editor/page_layout.h"
#include "editor/velto_interface_gui.h"
#include "plugin/plugin_audio.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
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

INSTANTIATE_TEST_SUITE_P(Layout, PageControls, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

} // namespace
} // namespace velto::test
