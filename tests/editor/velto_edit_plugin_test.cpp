// The editor of the real plug-in through the host's requests: the window rectangle, the hit test, keys and
// the private requests; the first idle after open; the options menu writing the options file; the hover
// pop-up.
#include "controls/choice_menu.h"
#include "controls/on_screen_keyboard.h"
#include "controls/parameter_popup.h"
#include "controls/rotary_knob.h"
#include "controls/text_controls.h"
#include "editor/editor_fixture.h"
#include "editor/hover_texts.h"
#include "editor/page_layout.h"
#include "editor/velto_interface_gui.h"
#include "params/options_file.h"
#include "plugin/plugin_audio.h"
#include "presets/user_default_file.h"
#include "skin-art/art.h"
#include "skin-art/layout.h"
#include "skin-art/manifest.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

// Drives the real plug-in's editor as a host does, through the rig's dispatch and request helpers,
// a headless window and explicit idle ticks. Each test opens the window, acts through menus, mouse
// moves, keys or parameter changes, and then calls idle. Changes from elsewhere reach the controls
// and pop-ups only at the next idle. CountingReceiver, registered on the skin table per parameter
// index, counts those updates, and HoverInHost adds page navigation, control lookup and resting
// the pointer. Files written by the options menu are read back with readFile. Rendered audio
// checks that a key held on the on-screen keyboard falls silent at close.
class CountingReceiver : public CReceptionMiseAJourComposant
{
public:
    // Value and menu updates count against the same index, so a test sees how often an index was
    // told anything.
    void MiseAJourComposant(int32_t index, float) override { ++counts[index]; }
    void MiseAJourMenuSousMenu(int32_t index, float, float) override { ++counts[index]; }
    // operator[] on an absent index inserts a 0, so an untouched index reads as zero. Any such
    // read also makes the map non-empty, which would spoil an empty check.
    std::map<int32_t, int> counts;
};

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which fails the find checks rather than
    // stopping the test.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using EditorInHost = EditorRig;

TEST_F(EditorInHost, TheWindowRectangleFollowsTheSkinOfTheOptionsFile)
{
    for (int32_t skin : {0, 1, 2})
    {
        // The plug-in is destroyed and made again each round, because the options file is read
        // when the plug-in is created.
        plugin_.reset();
        {
            std::filesystem::create_directories(rig_.userFolder());
            // The inner scope closes the stream, so the line is on disk before make reads the
            // file.
            std::ofstream options(rig_.userFolder() + kOptionsFileName);
            options << "!CHOIX_TAILLE_GUI#" << skin << "#\n";
        }
        plugin_ = rig_.make();
        VeltoEdit* editor = plugin_->editor();
        vst2::ERect* rect = nullptr;
        ASSERT_EQ(dispatch(*plugin_, vst2::effEditGetRect, 0, 0, &rect), 1) << skin;
        ASSERT_NE(rect, nullptr);
        // The window is 1000 by 710 in every skin; only the background picture changes.
        EXPECT_EQ(rect->right, 1000);
        EXPECT_EQ(rect->bottom, 710);
        constexpr int32_t kBackgrounds[] = {10000, 20000, 30000};
        // The cache is asked for the skin's background number, and an equal pointer means the
        // editor shows that picture.
        EXPECT_EQ(editor->background(), CGestionBitMap::getBitmap(kBackgrounds[skin], 0, 0, 1.0, nullptr, 1))
            << skin;
        EXPECT_EQ(plugin_->getDescriptor()->flags & vst2::effFlagsHasEditor, vst2::effFlagsHasEditor);
    }
}

TEST_F(EditorInHost, TheHitTestFindsControlsOnlyWhileTheWindowIsOpen)
{
    // Request -13 is the hit test: the integer argument carries x and the float carries y. The
    // answer is a control's index, or -1.
    EXPECT_EQ(request(-13, 890, 0, nullptr, 5.0f), -1) << "before open";
    openHeadless();
    EXPECT_EQ(request(-13, 890, 0, nullptr, 5.0f), 413) << "the options menu";
    EXPECT_EQ(request(-13, 10, 0, nullptr, 700.0f), -1) << "no control there";
    closeWindow();
    EXPECT_EQ(request(-13, 890, 0, nullptr, 5.0f), -1) << "after close";
}

TEST_F(EditorInHost, ArrowKeysStepPresetsOnlyWhileTheEditorIsOpen)
{
    // The current preset of slot 1. Key presses before open must leave it unchanged and answer 0,
    // leaving the key to the host.
    const int before = plugin_->RetournePresetCourant(1);
    EXPECT_EQ(request(vst2::effEditKeyDown, 0, vst2::kKeyDown), 0);
    EXPECT_EQ(plugin_->RetournePresetCourant(1), before);
    openHeadless();
    EXPECT_EQ(request(vst2::effEditKeyDown, 0, vst2::kKeyDown), 1);
    const int next = plugin_->RetournePresetCourant(1);
    EXPECT_NE(next, before);
    // Up steps back by one, returning to the preset before the Down press.
    EXPECT_EQ(request(vst2::effEditKeyDown, 0, vst2::kKeyUp), 1);
    EXPECT_EQ(plugin_->RetournePresetCourant(1), before);
    EXPECT_EQ(request(vst2::effEditKeyDown, 'a', 0), 0) << "other keys are the host's";
    closeWindow();
    EXPECT_EQ(request(vst2::effEditKeyDown, 0, vst2::kKeyDown), 0);
}

TEST_F(EditorInHost, PrivateDrawMouseAndWheelRequestsAnswerAsTheEditorDoes)
{
    openHeadless();
    vst2::ERect area{0, 0, 10, 10};
    // Each private request (-1 draw, -2 mouse, -3 wheel) is followed by its standard counterpart
    // with the same arguments, and both must give the same answer.
    EXPECT_EQ(request(-1, 0, 0, &area), 0);
    EXPECT_EQ(request(vst2::effEditDraw, 0, 0, &area), 0);
    EXPECT_EQ(request(-2, 5, 6), 1);
    EXPECT_EQ(request(vst2::effEditMouse, 5, 6), 1);
    EXPECT_EQ(request(-3, 0, 0, nullptr, 1.0f), 0);
    EXPECT_EQ(request(vst2::effVendorSpecific, vst2::fourCC("stCA"), vst2::fourCC("Whee"), nullptr, 1.0f), 0);
    EXPECT_EQ(request(-16, 0, 0, nullptr, 2.0f), 0);
    EXPECT_EQ(editor_->cocoaMode(), 1);
}

TEST_F(EditorInHost, TheFirstIdleAfterOpenFillsEveryControlOnce)
{
    openHeadless();
    CountingReceiver receiver;
    // Listeners go on every GUI parameter index before the first idle, so every update of the full
    // refresh is counted.
    for (int32_t index = 0; index < kGuiParameterCount; ++index)
        editor_->skinTable()->addParameterListener(index, &receiver);
    idle();
    // The step arrays (237 to 316) redraw the grid and the stick's three values show on the pad (442)
    // instead of controls of their own.
    for (int32_t index = 0; index < 237; ++index)
    {
        if (index < 78 || index > 80)
        {
            EXPECT_GE(receiver.counts[index], 1) << index;
        }
    }
    EXPECT_GE(receiver.counts[442], 1);
    EXPECT_GE(receiver.counts[444], 1) << "the grid redraws for the step arrays";
    // After the refresh, exactly one of the two filter series panels is shown, and exactly one of
    // the envelope, mask and modulation panels.
    EXPECT_NE(editor_->panelShown(EditorPanel::FiltreSerie1), editor_->panelShown(EditorPanel::FiltreSerie2));
    EXPECT_EQ(editor_->panelShown(EditorPanel::EnvLFO) + editor_->panelShown(EditorPanel::LeMasque) +
                  editor_->panelShown(EditorPanel::Modulation),
              1);

    // Cleared so the second idle is judged alone; no index is read before the empty check.
    receiver.counts.clear();
    idle();
    EXPECT_TRUE(receiver.counts.empty()) << "nothing changed, nothing is sent again";

    plugin_->setParameter(12, 0.3f); // a change from elsewhere marks the control for the next idle
    EXPECT_TRUE(receiver.counts.empty());
    idle();
    // The changed index gets exactly one update, at the idle after the change.
    EXPECT_EQ(receiver.counts[12], 1);
    // Receivers are removed before the local receiver goes out of scope, so the table keeps no
    // pointer to it.
    for (int32_t index = 0; index < kGuiParameterCount; ++index)
        editor_->skinTable()->removeParameterListener(index, &receiver);
}

TEST_F(EditorInHost, TheSustainPedalFromMidiReachesTheEditorAtItsNextIdleOnly)
{
    openHeadless();
    idle();
    CountingReceiver receiver;
    editor_->skinTable()->addParameterListener(173, &receiver);
    // Controller 64, the sustain pedal, at 127 on MIDI channel 1 (status 0xb0).
    vst2::MidiEvent pedal{
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), 0, 0, 0, 0, {0xb0, 64, 127, 0}, 0, 0, 0, 0};
    vst2::EventListStorage<1> list;
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<vst2::Event*>(&pedal);
    // Sent as a host would, then a block of 512 is rendered so the audio side handles the event.
    request(vst2::effProcessEvents, 0, 0, list.list());
    renderOutput(*plugin_, 512);
    EXPECT_EQ(receiver.counts[173], 0) << "the audio thread does not call the editor";
    idle();
    EXPECT_EQ(receiver.counts[173], 1);
    editor_->skinTable()->removeParameterListener(173, &receiver);
}

TEST_F(EditorInHost, TheChordSequenceFieldReachesTheProgramWithinItsField)
{
    openHeadless();
    auto enter = [&](const std::string& text)
    {
        // Tag 224 is the chord sequence field. A throwaway text edit carrying that tag is handed
        // to valueChanged as if the user had typed into it.
        SharedPointer<CTextEdit> field = makeOwned<CTextEdit>(CRect(0, 0, 1, 1), editor_, 224);
        field->setText(text);
        editor_->valueChanged(field.get());
        // The result is read back from the first keyboard entry of the current program.
        return std::string(currentProgram(plugin_->zone()).keyboard[0].chordSequence());
    };
    // The entry stored after the sequence field; it shows whether a full sequence spills past its
    // field.
    const float hold = currentProgram(plugin_->zone()).keyboard[0].Entrees[kKeyboardKeybHold];
    EXPECT_EQ(enter("1-12,3"), "1c3");
    std::string steps;
    for (int i = 0; i < 31; ++i)
        steps += "2,";
    EXPECT_EQ(enter(steps), std::string(31, '2')) << "31 steps fill the field";
    EXPECT_EQ(enter(steps + "3"), std::string(31, '2')) << "a 32nd step is refused, the field kept";
    EXPECT_EQ(currentProgram(plugin_->zone()).keyboard[0].Entrees[kKeyboardKeybHold], hold)
        << "the hold entry after the field is untouched";
}

TEST_F(EditorInHost, EveryOptionsEntryWritesItsOptionAndMovesItsMark)
{
    openHeadless();
    struct Case
    {
        int32_t tag;
        int32_t entry;
        const char* line;
        int32_t markedEntry; // -1: no mark to check; kNever: no entry of the skin and knob group is marked
    };
    constexpr int32_t kNever = -2;
    // Tag 415 is the display menu and 414 the misc menu. Each case picks an entry, the option line
    // it must write, and the entry that must then carry the mark.
    const Case cases[] = {
        {415, 0, "!FREQ_AS_BPM#1#", 0},
        {415, 2, "!GUI_FOLLOW_PRESET#", 2},
        {415, 3, "!OUTPUT_LEVEL_FOLLOW_PRESET#", 3},
        {415, 5, "!POP_UP_ACTIVE#0#", -1},
        {415, 6, "!NOM_POP_UP_ACTIVE#0#", -1},
        {415, 7, "!POP_UP_SWITCH_ACTIVE#0#", -1},
        {415, 9, "!RAFRAICHISSEMENT_VUMETRE#0.000000e+00#", 9},
        {415, 10, "!RAFRAICHISSEMENT_VUMETRE#1.000000e+00#", 10},
        {415, 11, "!RAFRAICHISSEMENT_VUMETRE#2.000000e+00#", 11},
        {415, 13, "!CHOIX_TAILLE_GUI#1#", kNever},
        {415, 15, "!CHOIX_TAILLE_GUI#2#", kNever},
        {415, 14, "!CHOIX_TAILLE_GUI#0#", kNever},
        {415, 16, "!CHOIX_KNOB_GUI#1#", kNever},
        {414, 2, "!INCR_WHEEL#0.000000e+00#", 2},
        {414, 3, "!INCR_WHEEL#1.000000e+00#", 3},
        {414, 4, "!INCR_WHEEL#2.000000e+00#", 4},
        {414, 7, "!SUSTAIN_PEDAL#1#", 7},
        {414, 6, "!SUSTAIN_PEDAL#0#", 6},
    };
    CChoix* display = editor_->displayMenu();
    CChoix* misc = editor_->miscMenu();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(misc, nullptr);
    // 17 display entries, 8 misc entries and 6 in the top options menu.
    EXPECT_EQ(display->getNbEntries(), 17);
    EXPECT_EQ(misc->getNbEntries(), 8);
    EXPECT_EQ(editor_->optionsMenu()->getNbEntries(), 6);
    for (const Case& c : cases)
    {
        CChoix* menu = c.tag == 415 ? display : misc;
        // The mark before the choice, for checking that a toggle flips it.
        const bool wasMarked = menu->isCheckEntry(c.entry);
        // Choosing an entry means setting the menu's value to its index and reporting the change.
        menu->setValue(static_cast<float>(c.entry));
        editor_->valueChanged(menu);
        // The options file is reread after every choice, so each case finds its own line.
        const std::string options = readFile(rig_.userFolder() + kOptionsFileName);
        EXPECT_NE(options.find(c.line), std::string::npos) << c.tag << " " << c.entry << "\n" << options;
        if (c.markedEntry == kNever)
        {
            // The skin and knob set take effect in the next window: no mark, whose choice would not be
            // the one this window shows.
            for (int32_t e = 13; e <= 16; ++e)
                EXPECT_FALSE(menu->isCheckEntry(e)) << c.entry << " mark " << e;
        }
        else if (c.markedEntry >= 0 && (c.entry >= 9 || c.tag == 414))
        {
            // Exactly one mark in the entry's group of settings.
            const int32_t first = c.tag == 415 ? 9 : (c.entry >= 6 ? 6 : 2);
            const int32_t count = c.tag == 414 && c.entry >= 6 ? 2 : 3;
            for (int32_t e = first; e < first + count; ++e)
            {
                EXPECT_EQ(menu->isCheckEntry(e), e == c.markedEntry) << c.entry << " mark " << e;
            }
        }
        else if (c.markedEntry >= 0)
        {
            // Display entries 0, 2 and 3 are toggles: each mark must differ from its state before
            // the choice.
            EXPECT_NE(menu->isCheckEntry(c.entry), wasMarked) << "a toggle moves its mark " << c.entry;
        }
    }
    EXPECT_EQ(editor_->background(), CGestionBitMap::getBitmap(10000, 0, 0, 1.0, nullptr, 1))
        << "the skin changes at the next creation only";

    // "Init settings from current settings" makes the shown program the user's default program.
    plugin_->setParameter(0, 0.625f);
    // Misc entry 0. Parameter 0 was set to 0.625 just before, and the user default file must carry
    // that value for it.
    misc->setValue(0.0f);
    editor_->valueChanged(misc);
    EXPECT_NE(readFile(rig_.userFolder() + UserDefaultFile::kFileName)
                  .find("!COARSE_TUNE_OSCILLATEUR1#0#6.250000e-01#"),
              std::string::npos);

    // After an options action a change from elsewhere is marked for the next idle again.
    CountingReceiver receiver;
    editor_->skinTable()->addParameterListener(12, &receiver);
    plugin_->setParameter(12, 0.3f);
    // Nothing reaches the receiver before idle, and exactly one update arrives at it.
    EXPECT_EQ(receiver.counts[12], 0);
    idle();
    EXPECT_EQ(receiver.counts[12], 1);
    editor_->skinTable()->removeParameterListener(12, &receiver);

    CChoix* top = editor_->optionsMenu();
    // Top entry 5 opens the About panel and entry 3 the MIDI2 panel. IsFenetreOuverte still reads
    // 1, and neither entry keeps a mark.
    top->setValue(5.0f);
    editor_->valueChanged(top);
    EXPECT_TRUE(editor_->panelShown(EditorPanel::About));
    EXPECT_EQ(editor_->IsFenetreOuverte(), 1);
    top->setValue(3.0f);
    editor_->valueChanged(top);
    EXPECT_TRUE(editor_->panelShown(EditorPanel::MIDI2));
    EXPECT_FALSE(top->isCheckEntry(3));
    EXPECT_FALSE(top->isCheckEntry(5));
}

TEST_F(EditorInHost, TheHoverPopUpShowsOnTheSixthTickBesideThePointer)
{
    openHeadless();
    // The main panel's drift knob.
    CFrame* frame = editor_->getFrame();
    CBoutonRotatif* knob = nullptr;
    // Only the frame's direct views are searched, so the knob must sit in the frame itself and not
    // in a page container.
    for (int32_t i = 0; i < frame->getNbViews() && !knob; ++i)
        if (auto* k = dynamic_cast<CBoutonRotatif*>(frame->getView(i)); k && k->getTag() == 56)
            knob = k;
    ASSERT_NE(knob, nullptr);
    // Options 325 to 327 are turned on; 326 governs the mouse-over pop-up, as the later part of
    // the test shows.
    for (int32_t option : {325, 326, 327})
        plugin_->setParameter(option, 1.0f);
    idle(); // the full refresh
    const CRect where = knob->getViewSize();
    // Two pixels in from the knob's left edge at half its height, so the point lies inside the
    // knob.
    const CPoint inside(where.left + 2, where.top + where.getHeight() / 2);
    window_->mouseMove(inside.x, inside.y);
    // Five idle ticks at rest show nothing; the sixth shows the pop-up bound to index 56.
    idle(5);
    EXPECT_FALSE(editor_->popUpShown()) << "nothing for five ticks";
    idle();
    ASSERT_TRUE(editor_->popUpShown()) << "the sixth tick shows it";
    CPopUp* popUp = editor_->popUp();
    EXPECT_EQ(popUp->boundIndex(), 56);
    EXPECT_TRUE(editor_->getFrame()->isChild(popUp));
    EXPECT_NE(std::string(popUp->line()).find(" : "), std::string::npos) << "with the name";

    // Just above the knob, centred on it, as wide as its text.
    idle();
    CRect place = popUp->getViewSize();
    place.right = place.left + popUp->getWidthtext();
    // Two pixels of gap between the pop-up's bottom and the knob's top; the centres must agree
    // within a pixel.
    EXPECT_EQ(place.bottom, where.top - 2);
    EXPECT_NEAR(place.left + place.getWidth() / 2, where.left + where.getWidth() / 2, 1.0);

    window_->mouseMove(10, 700); // off every control
    idle();
    EXPECT_FALSE(editor_->popUpShown());
    EXPECT_FALSE(editor_->getFrame()->isChild(popUp));

    plugin_->setParameter(326, 0.0f); // no pop-up on mouse-over
    window_->mouseMove(inside.x, inside.y);
    // Eight ticks, more than the six a pop-up waits, with mouse-over pop-ups off.
    idle(8);
    EXPECT_FALSE(editor_->popUpShown());

    // A drag shows it at once ("PopUp On" alone), and keeps it on the dragged knob off the control too.
    window_->mouseDown(inside.x, inside.y);
    idle();
    EXPECT_TRUE(editor_->popUpShown());
    EXPECT_EQ(popUp->boundIndex(), 56);
    // The pointer moves off every control with the left button held, and the pop-up stays on index
    // 56.
    window_->mouseMove(10, 700, kLButton);
    idle(2);
    EXPECT_TRUE(editor_->popUpShown());
    EXPECT_EQ(popUp->boundIndex(), 56);
    window_->mouseUp(10, 700);
    idle();
    EXPECT_FALSE(editor_->popUpShown()) << "the hover step takes over after the drag";
}

/// The real plug-in's editor with the pop-ups on, and the pages the pointer can rest on.
class HoverInHost : public EditorRig
{
protected:
    // Each hover test starts with the window open, pop-up options 325 to 327 on and the full
    // refresh done.
    void SetUp() override
    {
        EditorRig::SetUp();
        openHeadless();
        for (int32_t option : {325, 326, 327})
            plugin_->setParameter(option, 1.0f);
        idle();
    }

    /// The pages the pointer can rest on (the keyboard and arpeggio pages show no pop-up).
    static constexpr std::string_view kPages[] = {"main", "series1",    "series2", "envelopes",
                                                  "mask", "modulation", "effects"};

    /// The window rectangle of the control of row on page; empty when the window shows none there.
    CRect controlRect(const layout::Page& page, const layout::Control& row) const
    {
        // A page origin of (0, 0) marks controls placed straight in the frame; any other origin is
        // the top-left of the page container holding them.
        const CPoint origin = page.x == 0 && page.y == 0 ? CPoint() : CPoint(page.x, page.y);
        CFrame* frame = editor_->getFrame();
        CRect found;
        // Views are searched one level deep. Matches are controls in a container whose top-left is
        // the origin, or controls straight in the frame when the origin is (0, 0). The last match
        // wins.
        for (int32_t i = 0; i < frame->getNbViews(); ++i)
        {
            CView* v = frame->getView(i);
            auto* holder = dynamic_cast<CViewContainer*>(v);
            for (int32_t j = 0; holder && j < holder->getNbViews(); ++j)
                if (auto* c = dynamic_cast<CControl*>(holder->getView(j));
                    c && c->getViewSize().getTopLeft() == CPoint(row.x, row.y) && holder != frame &&
                    holder->getViewSize().getTopLeft() == origin)
                {
                    // Row coordinates are relative to the container, so the rectangle is moved by
                    // the origin into window coordinates.
                    found = c->getViewSize();
                    found.offset(origin.x, origin.y);
                }
            if (auto* c = dynamic_cast<CControl*>(v);
                c && origin == CPoint() && c->getViewSize().getTopLeft() == CPoint(row.x, row.y))
                found = c->getViewSize();
        }
        return found;
    }

    /// A point of the control of row on page that the hit test gives to tag: a dual knob's part stands for
    /// its parameter.
    CPoint pointOver(const layout::Page& page, const layout::Control& row, int32_t tag) const
    {
        const CRect control = controlRect(page, row);
        CPoint over = control.getCenter();
        // Only dual knobs are scanned, left to right along the centre row, for the first x the hit
        // test gives to tag. Any other kind, or a scan that finds nothing, uses the centre.
        for (CCoord x = control.left; row.kind == layout::Kind::Dual && x < control.right; ++x)
            if (editor_->GetIndexVST(static_cast<int32_t>(x), static_cast<int32_t>(over.y)) == tag)
                return {x, over.y};
        return over;
    }

    /// Moves the pointer off every control and then rests it at point for the ticks a pop-up waits.
    void restAt(const CPoint& point)
    {
        // Moving off first makes each rest a new one, so the six ticks count from this point and
        // not from an earlier hover.
        moveOff();
        window_->mouseMove(point.x, point.y);
        idle(6);
    }
    void moveOff()
    {
        window_->mouseMove(kNowhere.x, kNowhere.y);
        idle();
    }

    const CPoint kNowhere{500, 5}; // the top bar's logo: no control
};

TEST_F(HoverInHost, EverySwitchAndMenuSaysItsNameAndTheValueItShows)
{
    // What the window uses to choose pages and presets and to set itself is no parameter of the sound.
    const std::set<int32_t> notDescribed = {225, 226, 330, 331, 336, 337, 338, 413, 428, 429, 430, 450};
    int32_t checked = 0;
    for (std::string_view name : kPages)
    {
        const layout::Page& page = showPage(name);
        for (const layout::Control& row : page.controls)
        {
            const bool menu = row.kind == layout::Kind::Menu;
            // Only menus, selectors and toggles are checked here; knobs and faders are covered by
            // the placement test.
            if (notDescribed.contains(row.tag) ||
                !(menu || row.kind == layout::Kind::Selector || row.kind == layout::Kind::Toggle))
                continue;
            SCOPED_TRACE(std::string(name) + " tag " + std::to_string(row.tag));
            const CRect control = controlRect(page, row);
            // ASSERT stops at a row whose control the window does not show on that page.
            ASSERT_FALSE(control.isEmpty());
            restAt(control.getCenter());
            ASSERT_TRUE(editor_->popUpShown());
            EXPECT_EQ(editor_->popUp()->boundIndex(), row.tag);
            const std::string line = editor_->popUp()->line();
            const std::size_t colon = line.find(" : ");
            ASSERT_NE(colon, std::string::npos) << line;
            // Each line needs a non-empty name before the separator and a non-empty value after
            // it.
            EXPECT_GT(colon, 0u) << "a name: " << line;
            EXPECT_GT(line.size(), colon + 3) << "a value: " << line;
            if (menu)
            {
                // A menu's value is the choice its field shows.
                const auto* shown =
                    dynamic_cast<const CChoix*>(editor_->getFrame()->getViewAt(control.getCenter(), true));
                ASSERT_NE(shown, nullptr);
                ASSERT_NE(shown->shownTitle(), nullptr);
                EXPECT_EQ(line.substr(colon + 3), shown->shownTitle());
            }
            ++checked;
        }
    }
    // More than 100 such controls over the seven pages, so a lookup that silently finds nothing
    // fails.
    EXPECT_GT(checked, 100);

    // Values as the controls show them, one-character texts and texts the editor gives included.
    struct Case
    {
        const char* page;
        int32_t tag;
        float value;
        std::string line; // empty: the plug-in's name and value text, nothing else
    };
    // Each value is set through the plug-in and refreshed by an idle before the page is shown and
    // the pointer rests.
    const Case cases[] = {
        {"main", 110, 0.3f, ""},
        {"main", 117, 0.9f, ""},
        {"envelopes", 131, 1.0f, "Adsr2 Loop : On"},
        {"envelopes", 132, 0.0f, "Adsr3 Loop : Off"},
        {"series1", 205, 1.0f, "Filter Order : VCF > EQ"},
        {"series1", 206, 1.0f, "Filter Mute : On"},
        {"series2", 205, 0.0f, "Filter Order : EQ > VCF"},
        {"main", 125, 0.5f, "Filter Type : BP1"},
        {"mask", 233, 0.0f, "LeMasque Start Mode : Notes"},
        {"mask", 233, 0.5f, "LeMasque Start Mode : Host Transport"},
        {"mask", 233, 1.0f, "LeMasque Start Mode : Manual Start/Stop"},
        {"mask", 227, 0.625f, "LeMasque Bars : 3 Bars"},
        {"modulation", 199, 0.5f, "Tremolo LFO : LFO 2"},
        {"main", 204, 0.0f, "EQ Filter : None"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.page) + " tag " + std::to_string(c.tag));
        plugin_->setParameter(c.tag, c.value);
        idle();
        const layout::Page& page = showPage(c.page);
        const auto row = std::find_if(page.controls.begin(), page.controls.end(),
                                      [&](const layout::Control& r) { return r.tag == c.tag; });
        ASSERT_NE(row, page.controls.end());
        // pointOver picks a point the hit test gives to this tag; this matters for a dual knob,
        // whose parts may stand for another parameter.
        restAt(pointOver(page, *row, c.tag));
        ASSERT_TRUE(editor_->popUpShown());
        std::string expected = c.line;
        // An empty expectation is built from the plug-in's own name and value texts.
        if (expected.empty())
        {
            expected = plugin_->ParamName(c.tag, 0); // the plug-in's texts share one buffer
            expected += " : ";
            expected += plugin_->ParamToValue(c.tag);
        }
        EXPECT_EQ(std::string(editor_->popUp()->line()), expected);
    }
}

TEST_F(HoverInHost, ARingOfLabelsSaysTheLabelItLights)
{
    std::string error;
    const std::optional<skinart::Manifest> manifest =
        skinart::readManifest(velto::build::kSkinManifest, error);
    ASSERT_TRUE(manifest) << error;
    int32_t checked = 0;
    for (std::string_view name : kPages)
    {
        const layout::Page& page = showPage(name);
        for (const layout::Control& row : page.controls)
        {
            if (row.kind != layout::Kind::Dual)
                continue;
            // The first picture of a dual record's pictures is its ring.
            const skinart::Picture* ring =
                manifest->find(skinart::recordPictures(layout::Kind::Dual, row.record).first);
            ASSERT_NE(ring, nullptr);
            // Only rings drawn with the ring5 art carry labels; the others are skipped.
            if (ring->art != "ring5")
                continue;
            const std::vector<std::string> labels =
                skinart::split(skinart::split(ring->args, '|').at(1), ',');
            ASSERT_EQ(static_cast<int32_t>(labels.size()), ring->frames);
            // The ring lights the label of frame floor(frames x value); both ends of each step.
            for (int32_t frame = 0; frame < ring->frames; ++frame)
                for (double within : {0.0, 0.999})
                {
                    // Worked: with 5 frames, frame 2 is tried at 0.4 and at 2.999 / 5, about 0.6,
                    // and both must show label 2.
                    const float value = static_cast<float>((frame + within) / ring->frames);
                    SCOPED_TRACE(std::string(name) + " tag " + std::to_string(row.tag) + " value " +
                                 std::to_string(value));
                    plugin_->setParameter(row.tag, value);
                    idle();
                    restAt(pointOver(page, row, row.tag));
                    ASSERT_TRUE(editor_->popUpShown());
                    ASSERT_EQ(editor_->popUp()->boundIndex(), row.tag);
                    const std::string line = editor_->popUp()->line();
                    const std::size_t colon = line.find(" : ");
                    ASSERT_NE(colon, std::string::npos) << line;
                    EXPECT_EQ(line.substr(colon + 3), labels[static_cast<std::size_t>(frame)]);
                }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3) << "the two oscillator ranges and the filter type";
}

TEST_F(EditorInHost, NoPopUpShowsOverADialog)
{
    openHeadless();
    for (int32_t option : {325, 326, 327})
        plugin_->setParameter(option, 1.0f);
    plugin_->setParameter(225, 0.0f); // the envelope page, whose third decay knob the dialogs cover
    idle();
    // press builds a throwaway control with the tag and value and passes it to valueChanged, as a
    // click on that button would.
    auto press = [&](int32_t tag, float value)
    {
        SharedPointer<CControl> control = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_, tag);
        control->setValue(value);
        editor_->valueChanged(control.get());
    };
    // A point on the third envelope's decay knob, which the dialogs opened below later cover.
    const CPoint underTheDialog(543, 313);
    window_->mouseMove(underTheDialog.x, underTheDialog.y);
    idle(6);
    ASSERT_TRUE(editor_->popUpShown());
    ASSERT_EQ(editor_->popUp()->boundIndex(), 28) << "the third envelope's decay lies there";

    press(365, 1.0f); // INFO
    ASSERT_TRUE(editor_->panelShown(EditorPanel::SaisieInformation));
    idle();
    EXPECT_FALSE(editor_->popUpShown()) << "the shown pop-up goes with the dialog's opening";
    idle(8);
    EXPECT_FALSE(editor_->popUpShown()) << "resting on the dialog shows nothing of the knob below it";

    // A name given in the name dialog over the information dialog clears the dialog-open flag, while the
    // information dialog stays.
    press(364, 1.0f);
    ASSERT_TRUE(editor_->panelShown(EditorPanel::EditNom));
    CViewContainer* box = editor_->panel(EditorPanel::EditNom);
    CTextEdit* name = nullptr;
    for (int32_t i = 0; i < box->getNbViews() && !name; ++i)
        name = dynamic_cast<CTextEdit*>(box->getView(i));
    ASSERT_NE(name, nullptr);
    // Focus goes to the name field, so the typed text and Return reach it.
    editor_->getFrame()->setFocusView(name);
    window_->type("Over The Dialog");
    window_->keyDown({0, vst2::kKeyReturn, 0});
    ASSERT_FALSE(editor_->panelShown(EditorPanel::EditNom));
    ASSERT_TRUE(editor_->panelShown(EditorPanel::SaisieInformation));
    idle(8);
    EXPECT_FALSE(editor_->popUpShown());

    // CLOSE with the name box open takes both away.
    press(364, 1.0f);
    ASSERT_TRUE(editor_->panelShown(EditorPanel::EditNom));
    press(416, 0.25f); // CLOSE
    ASSERT_FALSE(editor_->panelShown(EditorPanel::SaisieInformation));
    ASSERT_FALSE(editor_->panelShown(EditorPanel::EditNom));
    // With the dialogs gone, the same pointer rest shows the knob's pop-up within six ticks.
    idle(6);
    EXPECT_TRUE(editor_->popUpShown()) << "with the dialog gone the knob shows its value again";
}

TEST(PopUpPlacement, CentredAboveTheControlFlippedAndKeptInsideAtTheWindowsEdges)
{
    // The window size the editor reports, 1000 by 710.
    const CRect window(0, 0, 1000, 710);
    struct Case
    {
        const char* what;
        CRect control;
        CRect expected; // for a pop-up of 100 x 20
    };
    // Worked: control 450 to 490 centres at 470, giving left 420, and its top of 300 gives bottom
    // 298. With top 5 there is no room for 20 above, so the pop-up goes 2 below 45. Left 0 and
    // right 1000 clamp the edges. A full-height control gets the pop-up inside the window, over
    // its lower end.
    const Case cases[] = {
        {"room above", CRect(450, 300, 490, 340), CRect(420, 278, 520, 298)},
        {"too near the top: below", CRect(450, 5, 490, 45), CRect(420, 47, 520, 67)},
        {"at the left edge", CRect(0, 300, 40, 340), CRect(0, 278, 100, 298)},
        {"at the right edge", CRect(970, 300, 1000, 340), CRect(900, 278, 1000, 298)},
        {"a control as tall as the window", CRect(500, 0, 540, 710), CRect(470, 690, 570, 710)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VeltoEdit::placePopUp(c.control, 100, 20, window), c.expected) << c.what;
}

/// The distance between two rectangles, 0 when they touch or overlap.
double gapBetween(const CRect& a, const CRect& b)
{
    // The separation on each axis, 0 when the spans overlap. Worked: a ending at x 100 and b
    // starting at 104 give 4.
    const double dx = std::max({0.0, a.left - b.right, b.left - a.right});
    const double dy = std::max({0.0, a.top - b.bottom, b.top - a.bottom});
    // The larger axis gap, so rectangles set diagonally apart count by their wider separation.
    return std::max(dx, dy);
}

TEST_F(HoverInHost, EveryControlsHoverAndDragPopUpsLieInTheWindowBesideIt)
{
    CFrame* frame = editor_->getFrame();
    const CRect window = frame->getViewSize();
    int32_t checked = 0;
    for (std::string_view name : kPages)
    {
        const layout::Page& page = showPage(name);
        for (const layout::Control& row : page.controls)
        {
            // An empty plug-in name together with an empty hoverName marks a parameter without
            // pop-up text, which is skipped below.
            const std::string named = plugin_->ParamName(row.tag, 0);
            const bool switchKind = row.kind == layout::Kind::Selector || row.kind == layout::Kind::Toggle;
            const bool valueKind = row.kind == layout::Kind::Knob || row.kind == layout::Kind::Dual ||
                                   row.kind == layout::Kind::Fader;
            // Every knob, fader and switch of a named parameter shows its name and value, the switches the
            // editor names too.
            if ((named.empty() && hoverName(row.tag).empty()) || !(valueKind || switchKind))
                continue;
            SCOPED_TRACE(std::string(name) + " tag " + std::to_string(row.tag));
            const CRect control = controlRect(page, row);
            ASSERT_FALSE(control.isEmpty());
            const CPoint centre = control.getCenter();
            auto expectBeside = [&](const char* how)
            {
                ASSERT_TRUE(editor_->popUpShown()) << how;
                const int32_t bound = editor_->popUp()->boundIndex();
                // A dual knob's pop-up may stand for its second parameter, tag2.
                EXPECT_TRUE(bound == row.tag || bound == row.tag2) << how << " shows " << bound;
                idle(); // drawn: as wide as its text
                CRect place = editor_->popUp()->getViewSize();
                place.right = place.left + editor_->popUp()->getWidthtext();
                EXPECT_TRUE(place.left >= window.left && place.top >= window.top &&
                            place.right <= window.right && place.bottom <= window.bottom)
                    << how << " at " << place.left << ", " << place.top << ", " << place.right << ", "
                    << place.bottom;
                // Within 4 pixels of the control and not over it.
                EXPECT_LE(gapBetween(place, control), 4.0) << how;
                EXPECT_FALSE(place.rectOverlap(control)) << how << ": the control stays visible";
            };

            restAt(centre);
            expectBeside("hover");
            // An ASSERT inside the lambda returns only from the lambda, so a fatal failure is
            // checked here to stop the test.
            if (::testing::Test::HasFatalFailure())
                return;

            // A drag that starts without a hover pop-up shows one at once, beside the control wherever
            // the pointer goes.
            moveOff();
            ASSERT_FALSE(editor_->popUpShown());
            window_->mouseDown(centre.x, centre.y);
            idle();
            expectBeside("drag");
            // Dragged 60 pixels up with the left button held, clamped at the window's top. The
            // pop-up must still sit beside the control, not beside the pointer.
            window_->mouseMove(centre.x, std::max<CCoord>(0, centre.y - 60), kLButton);
            idle();
            expectBeside("drag away");
            window_->mouseUp(centre.x, std::max<CCoord>(0, centre.y - 60));
            idle();
            if (::testing::Test::HasFatalFailure())
                return;
            ++checked;
        }
    }
    // More than 150 controls, so a page whose lookup finds nothing cannot pass unnoticed.
    EXPECT_GT(checked, 150);

    // A pointer that leaves the window takes the pop-up with it.
    restAt(CRect(160, 153, 200, 193).getCenter());
    ASSERT_TRUE(editor_->popUpShown());
    // The platform's exit notice alone, with no move, must hide the pop-up at the next idle.
    frame->platformMouseExited();
    idle();
    EXPECT_FALSE(editor_->popUpShown());
}

/// The loudest sample of both outputs over seconds of audio.
float peakOver(CVelto& plugin, double seconds)
{
    // The frame count is seconds at kRenderRate. Left is returned and right filled alongside, and
    // both are read by the same index.
    std::vector<float> right;
    const std::vector<float> left =
        renderOutput(plugin, static_cast<int32_t>(seconds * kRenderRate), 512, &right);
    float peak = 0.0f;
    for (std::size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    return peak;
}

// A key held on the on-screen keyboard when the editor closes stops sounding: the close ends its note through
// the plug-in's editor queue, and the next block plays the note-off, on both channels; so too when the
// plug-in switched the keyboard's page away during the press, which took the keyboard out of the window
// before its release.
TEST_F(EditorInHost, AKeyHeldOnTheOnScreenKeyboardEndsWithTheEditorsClose)
{
    constexpr int32_t kHeldNote = 60;
    struct Case
    {
        const char* name;
        bool pageAway;
    };
    const Case cases[] = {{"the keyboard page shown", false},
                          {"the page switched away during the press", true}};
    // The first second lets the plug-in finish starting: loading its program silences every note.
    peakOver(*plugin_, 1.0);
    tick(*plugin_);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh window, since the case before closed it.
        openHeadless();
        showPage("keyboard");
        CElementClavierNouveau* keys = nullptr;
        CViewContainer* page = editor_->panel(EditorPanel::Keyb);
        for (int32_t i = 0; page && i < page->getNbViews(); ++i)
            if (auto* found = dynamic_cast<CElementClavierNouveau*>(page->getView(i)))
                keys = found;
        ASSERT_NE(keys, nullptr);
        // The key's zone is local to the keyboard view. The point is at the zone's horizontal
        // middle, 4 pixels above its bottom, and is then turned into window coordinates.
        const CRect& zone = keys->zone(keys->NoteMidiToNoteAffiche(kHeldNote)).Zone;
        const CRect size = keys->getViewSize();
        CPoint at(size.left + (zone.left + zone.right) / 2, size.top + zone.bottom - 4);
        keys->localToFrame(at);
        window_->mouseDown(at.x, at.y);
        // Half a second with the key down. No mouse-up ever follows, so only the close can end the
        // note.
        const float held = peakOver(*plugin_, 0.5);
        EXPECT_GT(held, 1e-5f) << "the held key sounds (the test programs play quietly)";
        if (c.pageAway)
            showPage("effects");

        closeWindow();
        peakOver(*plugin_, 1.0); // the note's release
        const float after = peakOver(*plugin_, 1.0);
        EXPECT_LT(after, 1e-3f * held) << "60 dB down on both channels after the close";
        EXPECT_LT(after, 1e-7f) << "silence";
    }
}

} // namespace
} // namespace velto::test
