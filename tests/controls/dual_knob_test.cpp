/*
 * Drives a dual rotary control, an inner knob on tag 0 inside a ring on tag 110, through mouse and
 * wheel events on a test window, and checks what reaches the fixture's plug-in and the control's
 * own values. Each case builds a fresh control with build, which seeds both parameter values
 * before construction and clears the plug-in's log and sent values after the first idle, so the
 * assertions see only that case's traffic. dropKnob then detaches the control from both tags
 * before the next case is built.
 */
#include "controls/dual_knob.h"

#include "controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTagA = 0;   // inner knob
constexpr int32_t kTagB = 110; // ring
// The control's centre is 100 + 100 / 2 = 150 on both axes, so kCentre + d addresses a point d
// pixels from the centre.
constexpr int kCentre = 150;   // built at (100, 100): 100 x 100, radius 50, inner half size 20

class DualKnob : public ControlsTest
{
protected:
    // Seeds both tags before construction so the control starts from a and b; record is passed
    // straight to the skins, and in the cases below 0 and 1 turn the ring in opposite directions.
    CBoutonRotatifDouble* build(int record, float a, float b)
    {
        plugin.values[kTagA] = a;
        plugin.values[kTagB] = b;
        CBoutonRotatifDouble* knob =
            skins.InitBoutonRotatifDouble(100, 100, kTagB, kTagA, record, 0, 0, &log, nullptr);
        // Clearing after the first idle keeps whatever construction and that idle produced out of
        // each case's assertions.
        idle();
        plugin.log.clear();
        plugin.sent.clear();
        return knob;
    }
    // The control is registered on both tags, so it is removed as listener of the inner tag here,
    // and drop receives the ring tag.
    void dropKnob(CBoutonRotatifDouble* knob)
    {
        skins.removeParameterListener(kTagA, knob);
        drop(knob, knob, kTagB);
    }
};

TEST_F(DualKnob, ARingClickSetsTheRingFromItsAngle)
{
    struct Case
    {
        int record; // 0 inverted, 1 not
        int dx, dy;
        float expected;
    };
    // Each click lands 40 pixels from the centre, on the ring; with record 0 the top gives 0.5,
    // the left 0.75 and the right 0.25, while record 1 mirrors left and right and straight down
    // gives 0.0.
    const Case cases[] = {{0, 0, -40, 0.5f},  {0, -40, 0, 0.75f}, {0, 40, 0, 0.25f},
                          {1, -40, 0, 0.25f}, {1, 40, 0, 0.75f},  {1, 0, 40, 0.0f}};
    for (const Case& c : cases)
    {
        CBoutonRotatifDouble* knob = build(c.record, 0.5f, 0.1f);
        window.click(kCentre + c.dx, kCentre + c.dy);
        // A plain click must produce exactly one automation, on the ring tag, whatever the angle.
        ASSERT_EQ(plugin.log, std::vector<std::string>{"automated 110"}) << c.dx << " " << c.dy;
        EXPECT_NEAR(plugin.sent.back(), c.expected, 1e-6f);
        EXPECT_TRUE(log.values.empty()); // edits go to the plug-in, not the listener
        dropKnob(knob);
    }
}

TEST_F(DualKnob, TheInnerHalfSizeSplitsTheKnobFromTheRing)
{
    struct Case
    {
        int distance;
        int32_t edited;
    };
    // Distance 20 is already on the ring, so the inner knob takes only distances below the half
    // size; 49 is still inside the radius of 50.
    for (const Case& c : {Case{20, kTagB}, Case{19, kTagA}, Case{0, kTagA}, Case{49, kTagB}})
    {
        CBoutonRotatifDouble* knob = build(0, 0.5f, 0.5f);
        window.mouseDown(kCentre + c.distance, kCentre);
        // A 10-pixel upward drag makes the pressed part report an edit, whose tag is then checked.
        window.mouseMove(kCentre + c.distance, kCentre - 10, kLButton);
        window.mouseUp(kCentre + c.distance, kCentre - 10);
        ASSERT_FALSE(plugin.log.empty());
        EXPECT_EQ(plugin.log.front(), "automated " + std::to_string(c.edited)) << c.distance;
        dropKnob(knob);
    }
    // The press at (+37, +37) from the centre lies past the radius of 50, so the control must
    // decline it.
    CBoutonRotatifDouble* knob = build(0, 0.5f, 0.5f);
    EXPECT_EQ(window.mouseDown(kCentre + 37, kCentre + 37), kMouseEventNotHandled); // 52 pixels away
    dropKnob(knob);
}

TEST_F(DualKnob, DragRangesOfTheRingAndTheInnerKnob)
{
    struct Case
    {
        int record;
        int startX;
        int32_t buttons;
        int up;
        float start, expected;
    };
    // The expectations give the drag rates: the ring spans its whole range in 150 pixels (two
    // pixels give 2 / 150 = 0.0133333), the inner knob in 200 pixels with the left button and at
    // 1/20 of that with the right, so 200 pixels give 0.05.
    const Case cases[] = {
        {0, kCentre + 30, kLButton, 150, 1.0f, 0.0f},     // inverted ring: up lowers
        {1, kCentre + 30, kLButton, 150, 0.0f, 1.0f},     // ring: up raises
        {0, kCentre, kLButton, 200, 0.0f, 1.0f},          // inner knob
        {0, kCentre, kRButton, 200, 0.0f, 0.05f},         // inner knob, fine
        {1, kCentre + 30, kLButton, 2, 0.0f, 0.0133333f}, // moved two pixels: a drag, no angle
    };
    for (const Case& c : cases)
    {
        // Starting 30 pixels right of the centre is past the inner half size of 20, so those cases
        // drag the ring; the dragged part starts at c.start and the other part sits at 0.5.
        const bool ring = c.startX != kCentre;
        CBoutonRotatifDouble* knob = build(c.record, ring ? 0.5f : c.start, ring ? c.start : 0.5f);
        window.mouseDown(c.startX, kCentre, c.buttons);
        window.mouseMove(c.startX, kCentre - c.up, c.buttons);
        window.mouseUp(c.startX, kCentre - c.up, c.buttons);
        EXPECT_NEAR(plugin.sent.back(), c.expected, 1e-5f) << c.record << " " << c.up;
        // The control's own value must agree with what was sent to the plug-in.
        EXPECT_NEAR(ring ? knob->valueB() : knob->valueA(), c.expected, 1e-5f);
        dropKnob(knob);
    }
}

TEST_F(DualKnob, TheRingShowsTheFrameOfItsValue)
{
    struct Case
    {
        int record;
        float b;
        int frame;
    };
    // With record 0, 0.19 and 0.2 fall on either side of the first frame boundary and 1.0 shows
    // frame 4; with record 2, 0.99 shows frame 64.
    for (const Case& c : {Case{0, 0.19f, 0}, Case{0, 0.2f, 1}, Case{0, 1.0f, 4}, Case{2, 0.99f, 64}})
    {
        CBoutonRotatifDouble* knob = build(c.record, 0.0f, c.b);
        // (102, 102) is two pixels inside the control's top-left corner, outside the circle, and
        // is compared with the colour the test resources give the expected frame.
        EXPECT_EQ(window.pixel(102, 102), KitResources::frameColor(c.frame)) << c.b;
        dropKnob(knob);
    }
}

TEST_F(DualKnob, WheelStepsTheRingWholeAndTheInnerKnobFineWithShift)
{
    plugin.wheelStep = 0.01f;
    struct Case
    {
        int x;
        int32_t buttons;
        float delta;
    };
    // From 0.5 with a wheel step of 0.01, the ring moves a whole step with or without Shift, while
    // the inner knob moves a whole step plainly and 1/20 of it (0.0005) with Shift.
    for (const Case& c : {Case{kCentre + 30, 0, 0.01f}, Case{kCentre + 30, kShift, 0.01f},
                          Case{kCentre, kShift, 0.0005f}, Case{kCentre, 0, 0.01f}})
    {
        CBoutonRotatifDouble* knob = build(0, 0.5f, 0.5f);
        window.wheel(c.x, kCentre, 1.0f, kMouseWheelAxisY, c.buttons);
        EXPECT_NEAR(plugin.sent.back(), 0.5f + c.delta, 1e-6f) << c.x << " " << c.buttons;
        dropKnob(knob);
    }
}

TEST_F(DualKnob, RecallAndStoreOfDefaults)
{
    plugin.defaults[kTagA] = 0.3f;
    CBoutonRotatifDouble* knob = build(0, 0.6f, 0.5f);
    // Control with the left button on the inner knob recalls its default at the press, sending 0.3
    // and nothing else.
    window.mouseDown(kCentre, kCentre, kLButton | kControl);
    EXPECT_EQ(plugin.sent, std::vector<float>{0.3f});
    // Moving 20 pixels up at 1/200 per pixel adds 0.1 to the recalled 0.3, not to the 0.6 set at
    // build.
    window.mouseMove(kCentre, kCentre - 20, kLButton | kControl);
    EXPECT_NEAR(plugin.sent.back(), 0.4f, 1e-5f); // the drag starts from the default
    window.mouseUp(kCentre, kCentre - 20);
    dropKnob(knob);

    knob = build(0, 0.6f, 0.5f);
    // Control with the right button stores the default rather than recalling it, and each of the
    // two one-pixel moves stores it again.
    window.mouseDown(kCentre, kCentre, kRButton | kControl);
    window.mouseMove(kCentre, kCentre - 1, kRButton | kControl);
    window.mouseMove(kCentre, kCentre - 2, kRButton | kControl);
    window.mouseUp(kCentre, kCentre - 2, kRButton);
    const auto stores = std::count(plugin.log.begin(), plugin.log.end(), "store default 0");
    EXPECT_EQ(stores, 3); // the press and every move
    dropKnob(knob);
}

TEST_F(DualKnob, AnswersBothPartsUnderThePointerEvenOutOfItsContainer)
{
    CBoutonRotatifDouble* knob = build(0, 0.5f, 0.5f);
    // Even after AddRemoveComposant(kTagA, 0), lookups by point still resolve: the centre to the
    // inner knob, 30 pixels out to the ring, and 60 pixels out, past the radius, to -1.
    knob->AddRemoveComposant(kTagA, 0);
    EXPECT_EQ(skins.GetIndexVST(kCentre, kCentre), kTagA);
    EXPECT_EQ(skins.GetIndexVST(kCentre + 30, kCentre), kTagB);
    EXPECT_EQ(skins.GetIndexVST(kCentre + 60, kCentre), -1);
    knob->AddRemoveComposant(kTagA, 1);
    // After the part is restored with 1, updates by tag reach each part's value separately.
    skins.MiseAjourComposantGraphique(kTagB, 0.8f);
    skins.MiseAjourComposantGraphique(kTagA, 0.1f);
    EXPECT_FLOAT_EQ(knob->valueB(), 0.8f);
    EXPECT_FLOAT_EQ(knob->valueA(), 0.1f);
}

} // namespace
} // namespace velto::test
