/*
 * Drives a 60 x 60 rotary knob through the headless window and checks the values it reports to the
 * listener log. It covers drawn frames, the hit circle, coarse and fine drags, wheel steps and
 * default gestures. Each case builds a knob on the fixture plug-in's stored value and drops it
 * afterwards.
 */
#include "controls/rotary_knob.h"

#include "controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 5;
constexpr int kCentreX = 330; // the knob at (300, 400): 60 x 60, radius 30
constexpr int kCentreY = 430;

class RotaryKnob : public ControlsTest
{
protected:
    // The stored value is set before the knob is created, because the knob takes its start value
    // from the plug-in. The idle draws it.
    CBoutonRotatif* build(float value)
    {
        plugin.values[kTag] = value;
        CBoutonRotatif* knob = skins.InitBoutonRotatif(300, 400, kTag, 0, 0, 0, &log, nullptr);
        idle();
        return knob;
    }
};

TEST_F(RotaryKnob, ShowsTheFrameOfItsValueAndClampsUpdates)
{
    struct Case
    {
        float start;
        float update; // < 0: none
        int frame;
    };
    // Frame is value times 64: 0.25 shows 16. An update of 1.3 is clamped to 1.0 and shows 64.
    const Case cases[] = {
        {0.25f, -1, 16}, {0.0f, -1, 0}, {1.0f, -1, 64}, {0.5f, 1.3f, 64}, {0.5f, 0.25f, 16}};
    for (const Case& c : cases)
    {
        CBoutonRotatif* knob = build(c.start);
        if (c.update >= 0)
        {
            skins.MiseAjourComposantGraphique(kTag, c.update);
            idle();
            EXPECT_LE(knob->getValue(), 1.0f);
        }
        EXPECT_EQ(window.pixel(kCentreX, kCentreY), KitResources::frameColor(c.frame))
            << c.start << " " << c.update;
        EXPECT_TRUE(log.values.empty()); // updates are not edits
        drop(knob, knob, kTag);
    }
}

TEST_F(RotaryKnob, TakesPressesOnTheCircleAndRefusesThemOutside)
{
    build(0.5f);
    // (22, 22) is about 31.1 pixels from the centre, just past the radius of 30; exactly 30 pixels
    // is still taken.
    EXPECT_EQ(window.mouseDown(kCentreX + 22, kCentreY + 22), kMouseEventNotHandled); // 31 pixels away
    EXPECT_TRUE(plugin.reports.empty());
    EXPECT_EQ(window.mouseDown(kCentreX - 30, kCentreY), kMouseEventHandled); // on the circle
    window.mouseUp(kCentreX - 30, kCentreY);
}

TEST_F(RotaryKnob, DragsByTwoHundredPixelsOrTwentyTimesThatWhenFine)
{
    struct Case
    {
        int dx, dy;
        int32_t buttons;
        float expected;
    };
    // Up and right both raise the value, at 200 pixels for the full range. A move of 100 left and
    // 100 up cancels out to 0.2. A move of 300 up clamps to 1.0. Shift or the right button is 20
    // times finer, so 100 pixels gives 0.025.
    const Case cases[] = {
        {0, -100, kLButton, 0.7f}, {-100, -100, kLButton, 0.2f},         {0, -300, kLButton, 1.0f},
        {100, 0, kLButton, 0.7f},  {0, -100, kLButton | kShift, 0.225f}, {0, -100, kRButton, 0.225f},
    };
    for (const Case& c : cases)
    {
        CBoutonRotatif* knob = build(0.2f);
        log.values.clear();
        window.mouseDown(kCentreX, kCentreY, c.buttons);
        window.mouseMove(kCentreX + c.dx, kCentreY + c.dy, c.buttons);
        window.mouseUp(kCentreX + c.dx, kCentreY + c.dy, c.buttons);
        ASSERT_FALSE(log.values.empty());
        EXPECT_NEAR(log.values.back(), c.expected, 1e-5f) << c.dx << " " << c.dy << " " << c.buttons;
        drop(knob, knob, kTag);
    }
}

TEST_F(RotaryKnob, FineModeTakingOverMidDragDoesNotJump)
{
    build(0.2f);
    window.mouseDown(kCentreX, kCentreY, kLButton);
    window.mouseMove(kCentreX, kCentreY - 100, kLButton);
    // The first move with Shift still counts its pixel coarsely, 0.7 + 1/200 = 0.705. The next 99
    // pixels are fine, adding 99/4000 = 0.02475 for 0.72975, with no jump at the switch.
    EXPECT_NEAR(log.values.back(), 0.7f, 1e-5f);
    for (int d = 101; d <= 200; ++d)
    {
        window.mouseMove(kCentreX, kCentreY - d, kLButton | kShift);
        if (d == 101)
        {
            EXPECT_NEAR(log.values.back(), 0.705f, 1e-5f);
        }
    }
    EXPECT_NEAR(log.values.back(), 0.72975f, 1e-5f);
    window.mouseUp(kCentreX, kCentreY - 200, kLButton);
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kTag));
}

TEST_F(RotaryKnob, WheelStepsByThePluginsIncrementDividedWhenShiftIsHeld)
{
    struct Case
    {
        float step;
        float start;
        int32_t buttons;
        float expected; // < 0: nothing reported
    };
    // One notch adds the plug-in's wheel step, or a twentieth of it with Shift: 0.05/20 gives
    // 0.2025. A knob already at 1.0 reports nothing, and any reported value comes after a begin
    // entry.
    const Case cases[] = {{0.05f, 0.2f, 0, 0.25f},
                          {0.05f, 0.2f, kShift, 0.2025f},
                          {0.01f, 0.2f, 0, 0.21f},
                          {0.1f, 0.2f, 0, 0.3f},
                          {0.05f, 1.0f, 0, -1.0f}};
    for (const Case& c : cases)
    {
        plugin.wheelStep = c.step;
        CBoutonRotatif* knob = build(c.start);
        log.values.clear();
        log.entries.clear();
        window.wheel(kCentreX, kCentreY, 1.0f, kMouseWheelAxisY, c.buttons);
        if (c.expected < 0)
        {
            EXPECT_TRUE(log.values.empty());
        }
        else
        {
            ASSERT_EQ(log.values.size(), 1u);
            EXPECT_NEAR(log.values[0], c.expected, 1e-6f);
            EXPECT_EQ(log.entries.front(), "begin 5");
        }
        drop(knob, knob, kTag);
    }
}

TEST_F(RotaryKnob, DefaultGesturesRecallOrStoreByModifierAndButton)
{
    struct Case
    {
        int32_t buttons;
        int recalls; // values reported at the press, none while moving
        int stores;  // SetValeurDefaut calls, press and release
        bool drags;  // the move reports a value
    };
    // Double-click and Control-left recall the default 0.5 at the press. Right-Control and
    // Shift-Control-left store the current 0.2 as the default at both the press and the release.
    // Middle-Control, the Control-Apple chord and a plain press drag instead.
    const Case cases[] = {
        {kLButton | kDoubleClick, 1, 0, false},
        {kLButton | kControl, 1, 0, false},
        {kRButton | kControl, 0, 2, false},
        {kLButton | kShift | kControl, 0, 2, false},
        {kMButton | kControl, 0, 0, true},
        {kLButton | kControl | kApple, 0, 0, true},
        {kLButton, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        plugin.defaults[kTag] = 0.5f;
        CBoutonRotatif* knob = build(0.2f);
        log.values.clear();
        plugin.log.clear();
        window.mouseDown(kCentreX, kCentreY, c.buttons);
        EXPECT_EQ(static_cast<int>(log.values.size()), c.recalls) << c.buttons;
        if (c.recalls)
        {
            EXPECT_FLOAT_EQ(log.values.back(), 0.5f);
        }
        window.mouseMove(kCentreX, kCentreY - 40, c.buttons);
        EXPECT_EQ(static_cast<int>(log.values.size()) > c.recalls, c.drags) << c.buttons;
        window.mouseUp(kCentreX, kCentreY - 40, c.buttons);
        EXPECT_EQ(static_cast<int>(plugin.log.size()), c.stores) << c.buttons;
        if (c.stores)
        {
            EXPECT_FLOAT_EQ(plugin.defaults[kTag], 0.2f);
        }
        drop(knob, knob, kTag);
    }
}

TEST_F(RotaryKnob, OutOfItsContainerItKeepsItsCentreButIsNotUnderThePointer)
{
    CBoutonRotatif* knob = build(0.5f);
    EXPECT_EQ(skins.GetIndexVST(kCentreX, kCentreY), kTag);
    // Out of its container the knob no longer answers hit tests. GetViewPositionActive still gives
    // its centre and half sizes of 30.
    knob->AddRemoveComposant(kTag, 0);
    EXPECT_EQ(skins.GetIndexVST(kCentreX, kCentreY), -1);
    int32_t cx = 0, cy = 0, hw = 0, hh = 0;
    skins.GetViewPositionActive(kTag, kCentreX, kCentreY, &cx, &cy, &hw, &hh);
    EXPECT_EQ(std::vector<int32_t>({cx, cy, hw, hh}), std::vector<int32_t>({kCentreX, kCentreY, 30, 30}));
    knob->AddRemoveComposant(kTag, 1);
    EXPECT_EQ(skins.GetIndexVST(kCentreX, kCentreY), kTag);
}

} // namespace
} // namespace velto::test
