/*
 * Exercises a fader whose handle moves along a track: the handle's placement, press and drag
 * editing, the fine mode of Shift, wheel steps, and the Control gestures that recall or store a
 * default. Most cases go through build, which seeds the fixture plug-in's value and creates the
 * fader at (200, y) through the skins. Two tests construct the fader directly to choose its
 * positions. Values the fader reports are read from log.values, and default traffic from
 * plugin.log.
 */
#include "controls/linear_fader.h"

#include "controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 7;
constexpr int kTop = 100; // vertical fader at (200, 100): track 20 x 120, handle 20 x 20, travel 100
constexpr int kLeft = 200;

class LinearFader : public ControlsTest
{
protected:
    CBoutonLineaire* build(int record, float value, int y = kTop)
    {
        plugin.values[kTag] = value;
        CBoutonLineaire* fader = skins.InitBoutonLineaire(kLeft, y, kTag, record, 0, 0, &log, nullptr);
        idle();
        return fader;
    }
};

TEST_F(LinearFader, PlacesItsHandleAlongTheTravel)
{
    CBoutonLineaire* fader = build(0, 0.25f);
    // The travel is the track length less the handle, 120 - 20 = 100, and it starts half a handle
    // (10) from the end.
    EXPECT_EQ(fader->startPosition(), 10);
    EXPECT_EQ(fader->travel(), 100);
    // Value 0 sits at the bottom, so the handle top is kTop + (1 - 0.25) * 100 = kTop + 75 and the
    // rect is the 20 x 20 handle from there.
    EXPECT_EQ(fader->handleRect(0.25f), CRect(kLeft, kTop + 75, kLeft + 20, kTop + 95));
}

TEST_F(LinearFader, APressBesideTheHandleJumpsAndAPressOnItDrags)
{
    struct Case
    {
        int record;
        float start;
        int pressX, pressY;
        int32_t buttons;
        float atPress; // < 0: nothing reported at the press
        int moveX, moveY;
        float afterMove;
    };
    // Case 1 presses 30 pixels down, off the handle (kTop + 75..95), and jumps to 1 - (30 - 10) /
    // 100 = 0.8. Case 2 presses on the handle, reports nothing, and drags 50 pixels up by 0.5 to
    // 0.75. Shift makes that 0.05, a tenth. Record 1 is driven along x, where 10 pixels right add
    // 0.1.
    const Case cases[] = {
        {0, 0.25f, kLeft + 5, kTop + 30, kLButton, 0.8f, kLeft + 5, kTop + 20, 0.9f},
        {0, 0.25f, kLeft + 5, kTop + 85, kLButton, -1, kLeft + 5, kTop + 35, 0.75f},
        {0, 0.25f, kLeft + 5, kTop + 85, kLButton | kShift, -1, kLeft + 5, kTop + 35, 0.275f},
        {1, 0.0f, kLeft + 40, kTop + 5, kLButton, 0.4f, kLeft + 50, kTop + 5, 0.5f},
    };
    for (const Case& c : cases)
    {
        CBoutonLineaire* fader = build(c.record, c.start);
        // Cleared so atPress checks only what the press itself reported.
        log.values.clear();
        window.mouseDown(c.pressX, c.pressY, c.buttons);
        if (c.atPress < 0)
            EXPECT_TRUE(log.values.empty());
        else
            EXPECT_NEAR(log.values.at(0), c.atPress, 1e-5f);
        window.mouseMove(c.moveX, c.moveY, c.buttons);
        EXPECT_NEAR(fader->getValue(), c.afterMove, 1e-5f) << c.record << " " << c.pressY;
        window.mouseUp(c.moveX, c.moveY, c.buttons);
        drop(fader, fader, kTag);
    }
}

TEST_F(LinearFader, FineModeAppliesToTheWholeDistanceSinceThePress)
{
    CBoutonLineaire* fader = build(0, 0.25f);
    window.mouseDown(kLeft + 5, kTop + 85);
    window.mouseMove(kLeft + 5, kTop + 35, kLButton);
    EXPECT_NEAR(fader->getValue(), 0.75f, 1e-5f);
    // Pressing Shift mid-drag recomputes from the press: the same 50 pixels give 0.25 + 0.05, not
    // 0.75 plus more.
    window.mouseMove(kLeft + 5, kTop + 35, kLButton | kShift);
    EXPECT_NEAR(fader->getValue(), 0.275f, 1e-5f);
    window.mouseUp(kLeft + 5, kTop + 35);
}

TEST_F(LinearFader, WithoutTravelItNeitherJumpsNorDrags)
{
    // Built directly with equal position arguments (10, 10), leaving no travel, and added to the
    // frame so the mouse events reach it.
    SharedPointer<CBoutonLineaire> fader =
        makeOwned<CBoutonLineaire>(CRect(kLeft, kTop, kLeft + 20, kTop + 120), &log, kTag, 10, 10,
                                   TestSkins::picture(kHandle), TestSkins::picture(kTrackV), CPoint(), &proxy,
                                   window.frame(), 20.0f, CRect(kLeft, kTop, 220, 220), 0, 0);
    fader->remember();
    window.frame()->addView(fader.get());
    window.mouseDown(kLeft + 5, kTop + 100);
    window.mouseMove(kLeft + 5, kTop + 50, kLButton);
    window.mouseUp(kLeft + 5, kTop + 50);
    EXPECT_TRUE(log.values.empty());
    EXPECT_FLOAT_EQ(fader->getValue(), 0.0f);
}

TEST_F(LinearFader, ANewLookRecomputesTheTravelFromTheHandle)
{
    // Built with positions 20 and 60 that do not match the 20 x 120 track; the change of look
    // below recomputes them.
    SharedPointer<CBoutonLineaire> fader = makeOwned<CBoutonLineaire>(
        CRect(kLeft, kTop, kLeft + 20, kTop + 120), &log, kTag, 20, 60, TestSkins::picture(kHandle),
        TestSkins::picture(kTrackV), CPoint(), &proxy, nullptr, 20.0f, CRect(kLeft, kTop, 220, 220), 0, 0);
    fader->ChangementTypeComposant(kTag, 2); // no second alternative handle: the handle stays
    EXPECT_EQ(fader->getHandle(), TestSkins::picture(kHandle));
    // Recomputed as for a built fader: start 10, travel 120 - 20 = 100.
    EXPECT_EQ(fader->startPosition(), 10);
    EXPECT_EQ(fader->travel(), 100);
}

TEST_F(LinearFader, WheelAndDefaultGestures)
{
    CBoutonLineaire* fader = build(0, 0.25f);
    // One notch raises 0.25 to 0.30, a step of 0.05; with Shift the next notch adds 0.0025, a
    // twentieth of it.
    window.wheel(kLeft + 5, kTop + 50, 1.0f);
    EXPECT_NEAR(log.values.back(), 0.30f, 1e-6f);
    window.wheel(kLeft + 5, kTop + 50, 1.0f, kMouseWheelAxisY, kShift);
    EXPECT_NEAR(log.values.back(), 0.3025f, 1e-6f);

    plugin.defaults[kTag] = 0.6f;
    log.values.clear();
    // Control with the left button recalls the default 0.6 at the press, and the following move is
    // not taken as a drag.
    window.mouseDown(kLeft + 5, kTop + 85, kLButton | kControl);
    window.mouseMove(kLeft + 5, kTop + 20, kLButton | kControl);
    window.mouseUp(kLeft + 5, kTop + 20);
    EXPECT_EQ(log.values, std::vector<float>{0.6f}); // recalled once, no drag
    EXPECT_FLOAT_EQ(fader->getValue(), 0.6f);

    // Running idle and clearing the plug-in's log leave only the next gesture's entries to count.
    idle();
    plugin.log.clear();
    // Pressing 5 pixels below the handle's top lands on the handle itself, wherever the recalled
    // value placed it.
    const int handleY = static_cast<int>(fader->handleRect(fader->getValue()).top) + 5;
    window.mouseDown(kLeft + 5, handleY, kLButton | kShift | kControl);
    window.mouseMove(kLeft + 5, handleY - 10, kLButton | kShift | kControl);
    window.mouseMove(kLeft + 5, handleY - 20, kLButton | kShift | kControl);
    window.mouseUp(kLeft + 5, handleY - 20);
    EXPECT_EQ(plugin.log.size(), 3u); // the press and every move
}

} // namespace
} // namespace velto::test
