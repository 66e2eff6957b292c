/*
 * Drives the multi-position switch, the two-state switch and the push button through the headless
 * window, checking the values logged for each click. Multi-position values are cell centres: n
 * positions send (2i + 1)/(2n), so 3 positions send 1/6, 1/2 and 5/6. The checks also cover
 * refused presses, the default chord, toggling, press-then-release, and the hover picture chosen
 * by each skin record.
 */
#include "controls/multi_position_switch.h"
#include "controls/push_button.h"
#include "controls/two_state_switch.h"

#include "controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 9;

class Switches : public ControlsTest
{
};

// The cases show both rules: a click on another cell can select a position directly, and a click
// on the shown one advances it. The patch flag changes the vertical order only.
TEST_F(Switches, MultiPositionClicksSendCellCentres)
{
    // Record 0: vertical, 3 positions, zone (50, 400)-(80, 420), cells 6 pixels high.
    // Record 1: horizontal, 4 positions, zone (50, 400)-(90, 410), cells 10 pixels wide.
    // Record 3: vertical, 3 positions, every click advances.
    struct Case
    {
        int record;
        int32_t patchBrevo;
        float start;
        int x, y;
        float expected;
    };
    const Case cases[] = {
        {0, 0, 1.0f / 6, 60, 401, 5.0f / 6}, // top cell: the last position
        {0, 0, 1.0f / 6, 60, 413, 0.5f},     // the shown position advances
        {0, 0, 5.0f / 6, 60, 401, 1.0f / 6}, // ... wrapping to the first
        {0, 1, 1.0f / 6, 60, 419, 5.0f / 6}, // flag: the bottom cell is the last position
        {0, 1, 5.0f / 6, 60, 419, 5.0f / 6}, // flag: the shown position is sent again
        {1, 0, 0.125f, 75, 405, 0.625f},     // column 2
        {1, 1, 0.125f, 75, 405, 0.625f},     // the flag changes nothing across
        {1, 0, 0.625f, 75, 405, 0.875f},
        {3, 0, 1.0f / 6, 60, 401, 0.5f}, // discontinue: advances wherever it lands
    };
    for (const Case& c : cases)
    {
        plugin.values[kTag] = c.start;
        CSwitchXPos* control = skins.InitSwitchXPos(50, 400, kTag, c.record, 0, 0, &log, nullptr);
        // The flag is set after creation and before the click; the logged values are cleared after
        // both steps.
        control->SetPatchBrevo(c.patchBrevo);
        log.values.clear();
        window.click(c.x, c.y);
        ASSERT_EQ(log.values.size(), 1u);
        EXPECT_NEAR(log.values[0], c.expected, 1e-6f) << c.record << " " << c.start << " " << c.y;
        drop(control, control, kTag);
    }
}

TEST_F(Switches, MultiPositionRefusesPressesItCannotPlace)
{
    // Record 2's cells are under a pixel, so no press can be placed. The second switch refuses x
    // 49, one pixel left of its zone, and reports nothing.
    CSwitchXPos* tiny = skins.InitSwitchXPos(50, 400, kTag, 2, 0, 0, &log, nullptr); // cells under 1 px
    EXPECT_EQ(window.mouseDown(51, 401), kMouseEventNotHandled);
    drop(tiny, tiny, kTag);
    CSwitchXPos* control = skins.InitSwitchXPos(50, 400, kTag, 0, 0, 0, &log, nullptr);
    EXPECT_EQ(window.mouseDown(49, 401), kMouseEventNotHandled);
    EXPECT_TRUE(plugin.reports.empty());
    EXPECT_TRUE(log.values.empty());
    drop(control, control, kTag);
}

TEST_F(Switches, MultiPositionCommandClickSendsTheDefaultOnly)
{
    plugin.values[kTag] = 1.0f / 6;
    plugin.defaults[kTag] = 0.5f;
    skins.InitSwitchXPos(50, 400, kTag, 0, 0, 0, &log, nullptr);
    window.click(60, 401, kLButton | kControl);
    EXPECT_EQ(log.values, std::vector<float>{0.5f});
    log.values.clear();
    // The chord acts as an ordinary click: from 1/6, the top cell gives 5/6 as in the first case.
    window.click(60, 401, kLButton | kControl | kApple); // the MIDI-learn chord is an ordinary click
    EXPECT_NEAR(log.values.at(0), 5.0f / 6, 1e-6f);
}

TEST_F(Switches, TwoStateSwitchToggles)
{
    struct Case
    {
        float start;
        int32_t buttons;
        float sent;
        bool edit;
    };
    // A start of 0.5 counts as on and sends 0.25. The right button toggles the value too, but
    // opens no begin/end edit.
    for (const Case& c : {Case{0.0f, kLButton, 0.75f, true}, Case{1.0f, kLButton, 0.25f, true},
                          Case{0.5f, kLButton, 0.25f, true}, Case{0.0f, kRButton, 0.75f, false}})
    {
        plugin.values[kTag] = c.start;
        CSwitch* control = skins.InitSwitch(10, 10, kTag, 0, 0, 0, &log, nullptr);
        log.values.clear();
        log.entries.clear();
        window.click(20, 15, c.buttons);
        EXPECT_EQ(log.values, std::vector<float>{c.sent}) << c.start;
        EXPECT_EQ(std::count(log.entries.begin(), log.entries.end(), "begin 9"), c.edit ? 1 : 0);
        EXPECT_FALSE(control->isEditing());
        drop(control, control, kTag);
    }
}

TEST_F(Switches, PushButtonSendsPressThenRelease)
{
    plugin.values[kTag] = 0.25f;
    CKick* button = skins.InitKick(10, 10, 0, kTag, 0, 0, 0, &log, nullptr);
    window.mouseDown(20, 15);
    window.mouseMove(200, 200, kLButton);
    window.mouseMove(20, 15, kLButton);
    // The release sends 0.25 even after the pointer has left and come back; no value is sent while
    // the pointer moves.
    window.mouseUp(200, 200);
    EXPECT_EQ(log.values, (std::vector<float>{0.75f, 0.25f}));

    log.values.clear();
    window.click(20, 15, kRButton);
    EXPECT_EQ(log.values, std::vector<float>{0.75f});
    EXPECT_EQ(skins.GetIndexVST(20, 15), -1); // the editor's buttons never answer

    idle();
    // An update with the value it already shows marks nothing dirty.
    button->MiseAJourComposant(kTag, button->getValue());
    EXPECT_FALSE(window.frame()->hasDirtyArea());
    button->AddRemoveComposant(kTag, 0); // placed on the frame: no container to leave
    EXPECT_TRUE(window.frame()->isChild(button));
}

TEST_F(Switches, TheHoverLookShowsTheSecondPictureWhileThePointerIsOver)
{
    enum Kind
    {
        kTwoState,
        kMultiPosition,
        kPushButton
    };
    struct Row
    {
        const char* name;
        Kind kind;
        int64_t record;
        int32_t first;
        int32_t over; // the picture shown while the pointer is over the control
    };
    // The record chooses whether hovering shows the second picture. Record 0 never swaps. Leaving
    // always restores the first picture.
    const Row rows[] = {
        {"switch_hover", kTwoState, 1, kTwoStrip, kKickStrip},
        {"switch_no_hover", kTwoState, 2, kTwoStrip, kTwoStrip},
        {"switch_hover_without_second", kTwoState, 0, kTwoStrip, kTwoStrip},
        {"selector_hover", kMultiPosition, 4, kThreeStrip, kFourStrip},
        {"selector_no_hover", kMultiPosition, 5, kThreeStrip, kThreeStrip},
        {"selector_hover_without_second", kMultiPosition, 0, kThreeStrip, kThreeStrip},
        {"button_hover", kPushButton, 1, kKickStrip, kTwoStrip},
        {"button_no_hover", kPushButton, 2, kKickStrip, kKickStrip},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CReceptionMiseAJourComposant* receiver = nullptr;
        if (row.kind == kTwoState)
            receiver = skins.InitSwitch(10, 10, kTag, row.record, 0, 0, &log, nullptr);
        else if (row.kind == kMultiPosition)
            receiver = skins.InitSwitchXPos(10, 10, kTag, row.record, 0, 0, &log, nullptr);
        else
            receiver = skins.InitKick(10, 10, 0, kTag, row.record, 0, 0, &log, nullptr);
        auto* control = dynamic_cast<CControl*>(receiver);
        ASSERT_NE(control, nullptr);
        CPoint where(15, 15);
        control->onMouseEntered(where, CButtonState());
        EXPECT_EQ(receiver->GetBackground(), TestSkins::picture(row.over));
        control->onMouseExited(where, CButtonState());
        EXPECT_EQ(receiver->GetBackground(), TestSkins::picture(row.first));
        drop(receiver, control, kTag);
    }
}

} // namespace
} // namespace velto::test
