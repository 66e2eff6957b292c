// The mask-sequencer and modulation pages and the MIDI settings panel: what their builders add to the
// controls (handle images, locators, menu items, sub-menus) and how those reach the plug-in and back.
#include "controls/choice_menu.h"
#include "controls/controls_fixture.h"
#include "controls/linear_fader.h"
#include "controls/mask_grid.h"
#include "controls/modulation_pad.h"
#include "controls/multi_position_switch.h"
#include "controls/push_button.h"
#include "editor/editor_fixture.h"
#include "editor/modulation_menus.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/view_container.h"
#include "plugin/plugin_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::test
{
namespace
{

/// The first control of that tag and kind in container.
template <typename T> T* findControl(CViewContainer* container, int32_t tag)
{
    // A null container yields null rather than a crash, so a missing panel surfaces as a failed
    // ASSERT_NE in the caller and the test stops there.
    if (!container)
        return nullptr;
    // Only the container's direct children are scanned, in index order, so the first match wins
    // and controls inside nested containers are never found; dynamic_cast also skips a control of
    // another class that carries the same tag.
    for (int32_t i = 0; i < container->getNbViews(); ++i)
        if (auto* c = dynamic_cast<T*>(container->getView(i)); c && c->getTag() == tag)
            return c;
    return nullptr;
}

CBitmap* picture(int32_t id)
{
    // The handle checks in this file compare pointers, so they rely on this lookup returning the
    // same bitmap pointer each time it is asked for the same id with these fixed arguments.
    return CGestionBitMap::getBitmap(id, 0, 0, 1.0, nullptr, 1);
}

/// Records the looks and updates that reach the skin table's registry.
class Recorder : public CReceptionMiseAJourComposant
{
public:
    // Updates are appended in arrival order, so tests that compare the whole sequence are
    // sensitive to both order and repeats.
    void MiseAJourComposant(int32_t index, float value) override { updates.emplace_back(index, value); }
    // Look changes are kept apart from value updates, so the hover tests can compare them exactly
    // even while values are also being refreshed.
    void ChangementTypeComposant(int32_t index, long type) override { types.emplace_back(index, type); }
    std::vector<std::pair<int32_t, float>> updates;
    std::vector<std::pair<int32_t, long>> types;
};

/// The editor on a stand-in plug-in whose parameter values the test sets before opening.
class SettingsOnStandIn : public test::StandInEditor<RecordingPlugin>
{
protected:
    // The result may be null if the editor has no such panel; findControl passes that null
    // through.
    CViewContainer* page(EditorPanel p) { return editor_->panel(p); }
};

// Each case writes one value into all six source parameters before the editor opens, then checks
// what every menu shows. For example, 13 selects entry 10, "Osc1". A separator's mark (-1), a
// number no entry has (4), zero, and ±1e30 all fall back to entry 0, "none".
TEST_F(SettingsOnStandIn, SourceMenusShowTheSourceOfTheirValueNeverASeparator)
{
    struct Case
    {
        float value;
        int32_t entry;
        const char* text;
    };
    // Here entry is the menu position, not the stored value. Value 20 lands at position 22, the
    // last of the 23.
    const Case cases[] = {
        {13.0f, 10, "Osc1"}, {1.0f, 2, "Amp Env"}, {20.0f, 22, "MsqEnv2"},
        {8.0f, 12, "Noise"}, {-1.0f, 0, "none"}, // a separator's mark is no source
        {4.0f, 0, "none"},                       // a number no entry has
        {0.0f, 0, "none"},   {1e30f, 0, "none"}, // any float a host or a state chunk stores
        {-1e30f, 0, "none"},
    };
    // These six odd tags sit between the even destination tags 208 to 218 checked in the next
    // test.
    const int32_t tags[] = {207, 209, 211, 213, 215, 217};
    for (const Case& c : cases)
    {
        for (int32_t tag : tags)
            plugin_.values[tag] = c.value;
        // The menus read the values only when they are built, so the editor is opened again for
        // every case.
        open();
        for (int32_t tag : tags)
        {
            auto* menu = findControl<CChoix>(page(EditorPanel::Modulation), tag);
            ASSERT_NE(menu, nullptr) << tag;
            // The count of 23 includes the separators. That is why the current entry is also
            // checked to be no separator.
            ASSERT_EQ(menu->getNbEntries(), 23) << tag;
            EXPECT_EQ(menu->getCurrentIndex(), c.entry) << tag << " value " << c.value;
            ASSERT_NE(menu->getCurrent(), nullptr);
            EXPECT_EQ(menu->getCurrent()->getTitle(), c.text) << tag;
            EXPECT_FALSE(menu->getCurrent()->isSeparator()) << tag;
        }
    }
}

// Every destination menu must be "None" followed by seven category sub-menus in a fixed order.
// Each sub-menu carries its own tag, reports its parent's tag as its global tag, and has a known
// item count and one known title.
TEST_F(SettingsOnStandIn, EachDestinationMenuHoldsNoneAndTheSevenCategorySubMenus)
{
    open();
    struct SubMenu
    {
        const char* title;
        int32_t tag;
        int32_t items;
        int32_t probe; // an item to read back
        const char* probeText;
    };
    // The sub-menu tags do not follow the menu order. "Mix Levels" is the third entry but carries
    // 488, and "Effects" (487) comes before "Misc" (486).
    const SubMenu subs[] = {
        {"Oscillators", 482, 11, 8, "Osc1/2Freq"},
        {"Filters", 483, 6, 5, "Res12/FmtA"},
        {"Mix Levels", 488, 14, 13, "Nois-Flt2 Lv"},
        {"Envelopes", 484, 17, 16, "Aux Env Lev"},
        {"LFOs", 485, 8, 7, "LFO3 Level"},
        {"Effects", 487, 8, 2, "Delay Dry/Wet"},
        {"Misc", 486, 11, 2, "Glide "},
    };
    for (int32_t tag : {191, 192, 193, 194, 195, 196, 197, 198, 208, 210, 212, 214, 216, 218})
    {
        auto* top = findControl<CChoix>(page(EditorPanel::Modulation), tag);
        ASSERT_NE(top, nullptr) << tag;
        ASSERT_EQ(top->getNbEntries(), 8) << tag;
        EXPECT_EQ(top->getEntry(0)->getTitle(), "None");
        EXPECT_EQ(top->getSubMenu(0), nullptr);
        // All fourteen parents share sub-menu display mode 1.
        EXPECT_EQ(top->GetSousMenuDisplayMode(), 1) << tag;
        for (int32_t i = 0; i < 7; ++i)
        {
            const SubMenu& s = subs[i];
            EXPECT_EQ(top->getEntry(i + 1)->getTitle(), s.title) << tag;
            auto* sub = dynamic_cast<CChoix*>(top->getSubMenu(i + 1));
            ASSERT_NE(sub, nullptr) << tag << " " << s.title;
            EXPECT_EQ(sub->getTag(), s.tag);
            // The parent's tag lets a pick inside a sub-menu be reported under the destination
            // parameter; the Misc/Glide test below relies on this.
            EXPECT_EQ(sub->GetTagGlobal(), tag);
            ASSERT_EQ(sub->getNbEntries(), s.items) << s.title;
            EXPECT_EQ(sub->getEntry(s.probe)->getTitle(), s.probeText) << s.title;
            // Sub-menus have a zero-size rectangle, so only the parent takes clicks.
            EXPECT_TRUE(sub->getViewSize().isEmpty()) << "a sub-menu is never drawn or clicked by itself";
        }
    }
    // One destination's place is pinned to check that the page's layout is applied, not just its
    // contents.
    EXPECT_EQ(findControl<CChoix>(page(EditorPanel::Modulation), 197)->getViewSize().getTopLeft(),
              CPoint(196, 193));
}

TEST_F(SettingsOnStandIn, TheJoystickMovesTheStickParametersOfItsTwoElements)
{
    // Parameter 78 is the axis both elements share; 79 and 80 are each element's own horizontal
    // parameter.
    plugin_.values[78] = 0.5f;
    plugin_.values[79] = 0.25f; // apart, so that each press picks one element
    plugin_.values[80] = 0.75f;
    open();
    // The pad receives mouse events only while its page is the one shown.
    editor_->MiseAJourSettings(1.0f); // the modulation page
    // Hit rectangles are known only after a draw, so reading them before this idle would give the
    // wrong places.
    window_->idle();                  // drawn once: the elements' hit places are known
    auto* pad = findControl<CComposant2D>(page(EditorPanel::Modulation), 442);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->elementCount(), 2);
    EXPECT_EQ(pad->hitRect(0).getHeight(), 14);
    // A press must land inside a strip only two pixels high. The centre computed below, hit.top +
    // 1, does that.
    EXPECT_EQ(pad->hitRect(1).getHeight(), 2) << "the second element is picked on a strip two pixels high";
    const CRect origin = pad->getViewSize();
    const CRect area = editor_->panel(EditorPanel::Modulation)->getViewSize();
    struct Case
    {
        int32_t element, xTag;
    };
    for (const Case& c : {Case{0, 79}, Case{1, 80}})
    {
        const CRect hit = pad->hitRect(c.element);
        // The hit rectangle is relative to the pad and the pad to its panel, so all three origins
        // are added to get window coordinates.
        const CPoint press(area.left + origin.left + hit.left + hit.getWidth() / 2,
                           area.top + origin.top + hit.top + hit.getHeight() / 2);
        // Clearing the log first makes index 0 the first automation of this drag.
        plugin_.log.clear();
        window_->mouseDown(press.x, press.y);
        window_->mouseMove(press.x + 5, press.y - 5, kLButton);
        window_->mouseUp(press.x + 5, press.y - 5);
        // The drag must report the element's own horizontal tag first and then the shared 78. Any
        // later entries are not checked.
        ASSERT_GE(plugin_.log.size(), 2u) << c.xTag;
        EXPECT_EQ(plugin_.log[0], "automated " + std::to_string(c.xTag));
        EXPECT_EQ(plugin_.log[1], "automated 78");
        // Redrawing between cases refreshes the hit rectangles after the drag has moved the
        // element.
        window_->idle();
    }
}

TEST_F(SettingsOnStandIn, TheLocatorsOfTheGridReadTheirSixParameters)
{
    // Every locator gets values of its own, so a wrong tag shows as a wrong place.
    for (int32_t n = 1; n <= 16; ++n)
    {
        // Each locator's five parameters are consecutive, while its select flag lies elsewhere at
        // 345 + n. For n = 3: 247 start, 248 end, 249 active (off, as 3 % 3 == 0), 250 and 251 the
        // levels, 348 select.
        const int32_t first = 237 + 5 * (n - 1);
        plugin_.values[first] = 0.02f * static_cast<float>(n);            // start
        plugin_.values[first + 1] = 0.02f * static_cast<float>(n) + 0.5f; // end
        plugin_.values[first + 2] = n % 3 == 0 ? 0.0f : 1.0f;             // active
        plugin_.values[345 + n] = n % 2 == 0 ? 1.0f : 0.0f;               // select
        plugin_.values[first + 3] = 0.05f * static_cast<float>(n);        // level 1
        plugin_.values[first + 4] = 1.0f - 0.05f * static_cast<float>(n); // level 2
    }
    open();
    auto* grid = findControl<CAffichageGrid>(page(EditorPanel::LeMasque), 444);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->elementCount(), 16);
    // This makes the grid read all its locator parameters again before they are inspected.
    editor_->MiseAjourComposantGraphique(444, 0.0f);
    for (int32_t n = 1; n <= 16; ++n)
    {
        const int32_t e = n - 1;
        EXPECT_EQ(grid->isActive(e), n % 3 != 0) << n;
        // For an inactive locator only the active flag is checked, not its select state or
        // geometry.
        if (!grid->isActive(e))
            continue;
        EXPECT_EQ(grid->isSelected(e), n % 2 == 0) << n;
        // The start is expected at 0.02·n of the grid's width, rounded to nearest. With a width of
        // 300 and n = 4, 0.08·300 + 0.5 = 24.5 truncates to 24.
        const int32_t xOn = static_cast<int32_t>(0.02 * n * grid->width() + 0.5);
        EXPECT_EQ(static_cast<int32_t>(grid->geometry(e).in.left), xOn) << n;
        EXPECT_GT(grid->geometry(e).out.left, grid->geometry(e).in.left) << n;
        // Level 1 rises and level 2 falls with n: the first sits lower on the strip while n is small.
        EXPECT_EQ(grid->geometry(e).level1.top > grid->geometry(e).level2.top, n < 10) << n;
    }
}

TEST_F(SettingsOnStandIn, PerSkinTheGridColoursTheFaderHandlesAndTheMidiPanelPlace)
{
    // All three skins are opened in turn, and every check below is repeated for each.
    for (int32_t skin : {0, 1, 2})
    {
        open(skin);
        CViewContainer* mask = page(EditorPanel::LeMasque);
        auto* grid = findControl<CAffichageGrid>(mask, 444);
        ASSERT_NE(grid, nullptr) << skin;
        // The reference grid exists only for its colour table. Colour mask 2 stands for skin 0 and
        // mask 1 for the other two skins.
        CAffichageGrid reference(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, 16, 1);
        reference.setColorMasque(skin == 0 ? 2 : 1);
        for (int32_t role = 0; role < CAffichageGrid::kColourRoles; ++role)
            EXPECT_EQ(grid->colour(role), reference.colour(role)) << "skin " << skin << " role " << role;

        // The zoom's look picks handle 22, 23 or 24 of the skin.
        auto* fader = findControl<CBoutonLineaire>(mask, 342);
        ASSERT_NE(fader, nullptr);
        // Skins 1 and 2 use handles 10022 to 10024, while skin 0 uses 22 to 24.
        const int32_t raise = skin == 0 ? 0 : 10000;
        // Starting with look 1 means the first call already changes the look away from the one the
        // editor opened with.
        for (int32_t look : {1, 2, 0})
        {
            editor_->ChangementTypeComposant(342, look);
            EXPECT_EQ(fader->getHandle(), picture(22 + look + raise)) << "skin " << skin << " look " << look;
        }

        // The MIDI panel: one picture for every skin, centred on the window at y 360.
        CViewContainer* midi = page(EditorPanel::MIDI2);
        ASSERT_NE(midi, nullptr);
        EXPECT_EQ(midi->getBackground(), picture(8000)) << skin;
        const auto windowWidth = static_cast<int32_t>(editor_->background()->getWidth());
        // The panel is 400 wide, so left = half the window minus 200 centres it. An 800-pixel
        // window gives left 200.
        EXPECT_EQ(midi->getViewSize().left, windowWidth / 2 - 200) << skin;
        EXPECT_EQ(midi->getViewSize().top, 360) << skin;
        EXPECT_EQ(midi->getViewSize().getWidth(), 400) << skin;
        // The MIDI panel is built on every open but stays hidden until its menu is used.
        EXPECT_FALSE(editor_->panelShown(EditorPanel::MIDI2));
    }
}

TEST_F(SettingsOnStandIn, TheMidiPanelsMenuPicksTheParameterAndRefreshesFieldAndStatus)
{
    open();
    Recorder recorder;
    // The listeners must be in place before the edit, or its refreshes would go unrecorded.
    for (int32_t tag : {445, 446, 447})
        editor_->skinTable()->addParameterListener(tag, &recorder);
    // Picking entry 12 in the panel's menu shows the panel and marks the window as open.
    edit(448, 12.0f);
    EXPECT_TRUE(editor_->panelShown(EditorPanel::MIDI2));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    std::vector<int32_t> updated;
    for (const auto& [index, value] : recorder.updates)
        updated.push_back(index);
    EXPECT_EQ(updated, (std::vector<int32_t>{445, 447})) << "the field and the status label; the learn "
                                                            "switch keeps its state";

    plugin_.log.clear();
    edit(446, 1.0f);
    EXPECT_EQ(plugin_.log, std::vector<std::string>{"automated 446"})
        << "learning is the plug-in's parameter";

    // The first recorder is detached so the hover check below sees only the menu's own look
    // changes.
    for (int32_t tag : {445, 446, 447})
        editor_->skinTable()->removeParameterListener(tag, &recorder);

    // The menu's hover look, found from the panel's place: look 0 over the menu, look 1 off it.
    auto* menu = findControl<CChoix>(page(EditorPanel::MIDI2), 448);
    ASSERT_NE(menu, nullptr);
    Recorder looks;
    editor_->skinTable()->addParameterListener(448, &looks);
    // The hover rectangle is relative to the panel, so the panel's origin is added.
    const CRect hover = menu->hoverRect();
    const CRect panel = page(EditorPanel::MIDI2)->getViewSize();
    window_->mouseMove(panel.left + hover.left + 2, panel.top + hover.top + 2);
    editor_->idle();
    window_->mouseMove(5, 5);
    editor_->idle();
    // This menu takes look 0 while hovered and 1 when left, the reverse of the sequencer preset
    // menu (450) tested below.
    EXPECT_EQ(looks.types, (std::vector<std::pair<int32_t, long>>{{448, 0}, {448, 1}}));
    editor_->skinTable()->removeParameterListener(448, &looks);
}

using SettingsInHost = EditorRig;

TEST_F(SettingsInHost, MiscGlideInTheFirstWheelDestinationSetsItThroughThePlugIn)
{
    openHeadless();
    idle();
    auto* top = findControl<CChoix>(editor_->panel(EditorPanel::Modulation), 197);
    ASSERT_NE(top, nullptr);
    // The path {7, 2} means top entry 7 ("Misc") and then its item 2, the "Glide " probe from the
    // table above. It stores 33 in parameter 197.
    ASSERT_TRUE(top->applyChoice(MenuChoice{{7, 2}}));
    // Starting from -1 shows whether getLastItemMenu actually filled in the entry.
    int32_t entry = -1;
    COptionMenu* holder = top->getLastItemMenu(entry);
    auto* sub = dynamic_cast<CChoix*>(holder);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getTag(), 486);
    EXPECT_EQ(sub->GetTagGlobal(), 197);
    EXPECT_EQ(entry, 2);
    EXPECT_EQ(plugin_->getParameter(197), 33.0f) << "the glide destination";

    // The plug-in's update shows it back as the misc category's third entry.
    top->applyChoice(MenuChoice{{0}});
    EXPECT_EQ(plugin_->getParameter(197), 0.0f) << "None";
    plugin_->setParameter(197, 33.0f);
    // The plug-in's change reaches the editor only through this idle.
    idle();
    EXPECT_EQ(top->getCurrentIndex(), 7);
    EXPECT_EQ(top->getSubMenu(7)->getCurrentIndex(), 2);
}

TEST_F(SettingsInHost, TheJoystickFollowsTheModulationWheelAndPitchBendFromMidi)
{
    openHeadless();
    // Parameter 225 at 1.0 shows the modulation page, the same page MiseAJourSettings(1.0f)
    // selects in the earlier test.
    plugin_->setParameter(225, 1.0f); // the modulation page
    for (int32_t stick : {78, 79, 80})
        plugin_->setParameter(stick, 0.5f); // centred, so that every event below moves an element
    idle();
    window_->idle(); // drawn: the elements lie where the plug-in's values put them
    auto* pad = findControl<CComposant2D>(editor_->panel(EditorPanel::Modulation), 442);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->elementCount(), 2);
    struct Case
    {
        const char* what;
        vst2::MidiEvent event;
        float stick;     // the parameter the event sets, as stored
        int32_t element; // the element that moves
        bool across;     // horizontally, else vertically
    };
    // The helper builds a single event from a status byte and two data bytes, with every other
    // field zero.
    auto midi = [](uint8_t status, uint8_t data1, uint8_t data2)
    {
        return vst2::MidiEvent{
            vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {status, data1, data2, 0}, 0, 0, 0, 0};
    };
    // The wheel (controller 1) drives element 0 across but is stored inverted, so 127 becomes 0.
    // Pitch bend (low byte first) moves element 0 up or down. Channel pressure moves element 1
    // across.
    const Case cases[] = {
        {"wheel up: 79 (stored as 1 - wheel) to the left", midi(0xb0, 1, 127), 0.0f, 0, true},
        {"wheel down", midi(0xb0, 1, 0), 1.0f, 0, true},
        {"bend up", midi(0xe0, 0x7f, 0x7f), 1.0f, 0, false},
        {"bend down", midi(0xe0, 0, 0), 0.0f, 0, false},
        {"channel pressure", midi(0xd0, 127, 0), 1.0f, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CRect before = pad->hitRect(c.element);
        vst2::MidiEvent event = c.event;
        vst2::EventListStorage<1> list;
        list.numEvents = 1;
        // The single event is passed to the plug-in as a generic event pointer inside a one-slot
        // list.
        list.events[0] = reinterpret_cast<vst2::Event*>(&event);
        request(vst2::effProcessEvents, 0, 0, list.list());
        // Rendering one 512-frame block lets the plug-in act on the queued event before the editor
        // is asked to refresh.
        renderOutput(*plugin_, 512);
        idle();          // the plug-in reports the controllers to the editor
        window_->idle(); // and the pad draws itself again
        const CRect after = pad->hitRect(c.element);
        if (c.across)
            EXPECT_NE(after.left, before.left);
        else
            EXPECT_NE(after.top, before.top);
        // Where the pad now shows the element is where the stored value puts it.
        const CRect area = pad->getViewSize();
        // An extreme value puts the element against an edge: across, below 0.5 means the left
        // edge; vertically, below 0.5 means the bottom. "bend down" stores 0, so the centre must
        // be within 1 of the height minus half the element.
        if (c.across)
            EXPECT_NEAR((after.left + after.right) / 2,
                        c.stick < 0.5f ? after.getWidth() / 2 : area.getWidth() - after.getWidth() / 2, 1.0);
        else
            EXPECT_NEAR((after.top + after.bottom) / 2,
                        c.stick < 0.5f ? area.getHeight() - after.getHeight() / 2 : after.getHeight() / 2,
                        1.0);
    }
}

TEST_F(SettingsInHost, LocatorAndSelectChangesReachTheGridUnderItsOwnTag)
{
    openHeadless();
    idle();
    auto* grid = findControl<CAffichageGrid>(editor_->panel(EditorPanel::LeMasque), 444);
    ASSERT_NE(grid, nullptr);
    Recorder recorder;
    // The recorder listens on the locator's own parameters and on the grid, to show under which
    // tag the updates arrive.
    for (int32_t index : {249, 348, 444})
        editor_->skinTable()->addParameterListener(index, &recorder);
    struct Case
    {
        int32_t index; // locator 3's active state, then its select state
        float value;
    };
    // Locator 3 is switched on, then selected, then switched off, so every step is a real change.
    for (const Case& c : {Case{249, 1.0f}, Case{348, 1.0f}, Case{249, 0.0f}})
    {
        recorder.updates.clear();
        plugin_->setParameter(c.index, c.value);
        idle();
        // Asserting that some update arrived stops the loop below from passing with nothing
        // checked.
        ASSERT_FALSE(recorder.updates.empty()) << c.index;
        for (const auto& [index, value] : recorder.updates)
            EXPECT_EQ(index, 444) << c.index;
        // Element 2 is locator 3, and its shown state must follow parameter 249.
        EXPECT_EQ(grid->isActive(2), plugin_->getParameter(249) > 0.5f) << c.index;
    }
    for (int32_t index : {249, 348, 444})
        editor_->skinTable()->removeParameterListener(index, &recorder);
}

TEST_F(SettingsInHost, TheThreeSelectionSwitchesExcludeOneAnother)
{
    openHeadless();
    for (int32_t n = 0; n < 4; ++n)
        plugin_->setParameter(239 + 5 * n, 1.0f); // locators 1 to 4 active
    idle();
    CViewContainer* mask = editor_->panel(EditorPanel::LeMasque);
    auto* grid = findControl<CAffichageGrid>(mask, 444);
    ASSERT_NE(grid, nullptr);
    // An ASSERT inside this lambda leaves only the lambda, so a failing press still lets the later
    // presses run.
    auto press = [&](int32_t tag)
    {
        auto* selector = findControl<CSwitchXPos>(mask, tag);
        ASSERT_NE(selector, nullptr) << tag;
        selector->setValue(1.0f);
        editor_->valueChanged(selector);
        idle();
        for (int32_t other : {343, 344, 345})
        {
            // The switch just pressed must be the only one on, both in the plug-in and in each
            // switch's shown value.
            const float expected = other == tag ? 1.0f : 0.0f;
            EXPECT_EQ(plugin_->getParameter(other), expected) << tag << " then " << other;
            EXPECT_EQ(findControl<CSwitchXPos>(mask, other)->getValue() > 0.5f, other == tag)
                << tag << " shows " << other;
        }
    };
    // Switch 343 selects exactly the active locators.
    press(343);
    int32_t selected = 0;
    for (int32_t e = 0; e < grid->elementCount(); ++e)
    {
        EXPECT_EQ(grid->isSelected(e), grid->isActive(e)) << "all active locators, " << e;
        selected += grid->isSelected(e) ? 1 : 0;
    }
    EXPECT_GE(selected, 4);
    // Switch 345 halves the selection, checked with integer division. With 4 active locators, 2
    // are selected.
    press(345);
    int32_t half = 0;
    for (int32_t e = 0; e < grid->elementCount(); ++e)
        half += grid->isSelected(e) ? 1 : 0;
    EXPECT_EQ(half, selected / 2) << "every other active locator";
    // This last press checks only that the three switches exclude one another.
    press(344);
}

TEST_F(SettingsInHost, TheZoomSwitchesTheScrollFadersHandle)
{
    openHeadless();
    idle();
    auto* fader = findControl<CBoutonLineaire>(editor_->panel(EditorPanel::LeMasque), 342);
    ASSERT_NE(fader, nullptr);
    struct Case
    {
        float zoom;
        int32_t handle;
    };
    // The zoom maps to a handle: 0 gives 22, 0.5 gives 23, 1 gives 24. The order makes every step
    // a change.
    for (const Case& c : {Case{0.5f, 23}, Case{1.0f, 24}, Case{0.0f, 22}})
    {
        plugin_->setParameter(341, c.zoom);
        idle();
        EXPECT_EQ(fader->getHandle(), picture(c.handle)) << c.zoom;
    }
    // A zoom of 0.9 also gives handle 24.
    plugin_->setParameter(341, 0.9f);
    // Only the scroll parameter changes last, so the handle check shows it is re-chosen from the
    // current zoom on scroll updates as well.
    plugin_->setParameter(342, 0.25f); // a scroll update switches it by the zoom too
    idle();
    EXPECT_EQ(fader->getHandle(), picture(24));
}

TEST_F(SettingsInHost, PushButtonsOfTheSettingsPagesNeverOpenAHoverPopUp)
{
    openHeadless();
    for (int32_t option : {325, 326})
        plugin_->setParameter(option, 1.0f);
    plugin_->setParameter(225, 0.5f); // the mask-sequencer page
    idle();
    CViewContainer* mask = editor_->panel(EditorPanel::LeMasque);
    ASSERT_TRUE(editor_->panelShown(EditorPanel::LeMasque));
    // Control rectangles are relative to the panel, so its origin is added to reach window
    // coordinates.
    auto centre = [&](CView* view)
    {
        const CRect r = view->getViewSize();
        return CPoint(mask->getViewSize().left + r.left + r.getWidth() / 2,
                      mask->getViewSize().top + r.top + r.getHeight() / 2);
    };
    for (int32_t tag : {188, 189})
    {
        auto* button = findControl<CKick>(mask, tag);
        ASSERT_NE(button, nullptr) << tag;
        const CPoint p = centre(button);
        window_->mouseMove(p.x, p.y);
        // Ten idle rounds give the editor time to react to the pointer resting there.
        idle(10);
        EXPECT_FALSE(editor_->popUpShown()) << tag;
    }
    // The same rest over a knob of the page does show one.
    const CPoint knob = centre(findControl<CControl>(mask, 105));
    window_->mouseMove(knob.x, knob.y);
    idle(10);
    EXPECT_TRUE(editor_->popUpShown());
}

TEST_F(SettingsInHost, TheSequencerPresetMenuTakesItsHoverLookWhileThePointerRestsOnIt)
{
    openHeadless();
    plugin_->setParameter(225, 0.5f); // the mask-sequencer page
    idle();
    CViewContainer* mask = editor_->panel(EditorPanel::LeMasque);
    auto* menu = findControl<CChoix>(mask, 450);
    ASSERT_NE(menu, nullptr);
    Recorder looks;
    editor_->skinTable()->addParameterListener(450, &looks);
    const CRect hover = menu->hoverRect();
    window_->mouseMove(mask->getViewSize().left + hover.left + 2, mask->getViewSize().top + hover.top + 2);
    idle();
    window_->mouseMove(5, 5);
    idle();
    editor_->skinTable()->removeParameterListener(450, &looks);
    // The preset menu takes look 1 while hovered and 0 after, the reverse of the MIDI panel's
    // menu.
    EXPECT_EQ(looks.types, (std::vector<std::pair<int32_t, long>>{{450, 1}, {450, 0}}));
}

TEST_F(SettingsInHost, TheMidiPanelsMenuListsTheFirst191ParameterNames)
{
    openHeadless();
    auto* menu = findControl<CChoix>(editor_->panel(EditorPanel::MIDI2), 448);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getNbEntries(), 191);
    // These are exactly the indices whose names are empty; every other title must be non-empty.
    const std::vector<int32_t> empty = {34, 38, 42, 187, 190};
    for (int32_t i = 0; i < 191; ++i)
    {
        const std::string title = menu->getEntry(i)->getTitle();
        // Each menu title must match the plug-in's own name for that index, queried with a second
        // argument of 1.
        EXPECT_EQ(title, plugin_->ParamName(i, 1)) << i;
        EXPECT_EQ(title.empty(), std::find(empty.begin(), empty.end(), i) != empty.end()) << i;
    }
}

} // namespace
} // namespace velto::test
