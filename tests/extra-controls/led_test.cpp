/*
 * Tests the LED control that InitLed places at (100, 50) over the fixture's two-image LED strips.
 * The cases check which strip image the LED shows, given the plug-in's LED state or a pushed
 * value. They also check how values are limited and when the LED redraws, its clicks and hit area,
 * strip swaps on control type changes, and hiding and showing through the skin container.
 * shownImage draws and then matches one pixel against the strip frame colours, and drop removes
 * each LED before the next one is built.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/led.h"

#include "extra_controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 12;

class Led : public ExtraControlsTest
{
protected:
    /// The strip image the LED at (100, 50) shows.
    int32_t shownImage()
    {
        idle();
        // The centre of the 20 × 10 LED.
        const uint32_t c = window.pixel(110, 55);
        // Six frames cover the largest LED strip the fixture writes; -1 means no frame colour
        // matched.
        for (int k = 0; k < 6; ++k)
            if (c == KitResources::frameColor(k))
                return k;
        return -1;
    }
};

TEST_F(Led, ShowsThePluginStateOrThePushedValue)
{
    struct Case
    {
        int record; // 1 is inverted
        int32_t ledFlag;
        float ledState;
        float pushed;
        int32_t image;
        float value;
    };
    // A stored value is limited to 0.25 (unlit) or 0.75 (lit), and 0.5 already lights the LED; a
    // flag of 1 makes the LED follow GetEtatLed.
    const Case cases[] = {
        {0, 1, 0.0f, 1.0f, 0, 0.25f},  // the plug-in's state wins over any pushed value
        {1, 1, 0.0f, 1.0f, 1, 0.25f},  // ... inverted
        {0, 1, 1.0f, 0.0f, 1, 0.75f},  // a lit state
        {0, 0, 1.0f, 0.0f, 0, 0.25f},  // flag cleared: the pushed value, limited
        {0, 0, 0.0f, 1.0f, 1, 0.75f},  //
        {0, 0, 0.0f, 0.5f, 1, 0.5f},   // half way lights it
        {1, 0, 0.0f, 1.0f, 0, 0.75f},  // inverted
        {0, 0, 0.0f, -7.0f, 0, 0.25f}, // out of range
    };
    for (const Case& c : cases)
    {
        plugin.ledState = c.ledState;
        CLed* led = InitLed(skins, 100, 50, kTag, c.record, &log, nullptr);
        ASSERT_NE(led, nullptr);
        led->setLedParametre(c.ledFlag);
        led->MiseAJourComposant(kTag, c.pushed);
        EXPECT_EQ(shownImage(), c.image) << c.record << " " << c.ledFlag << " " << c.pushed;
        EXPECT_FLOAT_EQ(led->getValue(), c.value);
        // The next case builds a new LED at the same place and tag.
        drop(led, led, kTag);
    }
}

TEST_F(Led, PushingTheHeldValueRedrawsNothing)
{
    CLed* led = InitLed(skins, 100, 50, kTag, 0, &log, nullptr);
    led->setLedParametre(0);
    led->MiseAJourComposant(kTag, 0.0f);
    idle();
    EXPECT_FLOAT_EQ(led->getValue(), 0.25f);
    // Equal to the held value, so nothing is marked for redraw.
    led->MiseAJourComposant(kTag, 0.25f);
    EXPECT_FALSE(led->isDirty());
    led->MiseAJourComposant(kTag, 0.0f); // differs from 0.25: stored, limited, redrawn
    EXPECT_TRUE(led->isDirty());
    EXPECT_FLOAT_EQ(led->getValue(), 0.25f);
}

TEST_F(Led, LeftClickResetsTheParameterAndOtherButtonsDoNothing)
{
    InitLed(skins, 100, 50, kTag, 0, &log, nullptr);
    // A right click sends nothing to the plug-in; a left click automates parameter 12 with 0, and
    // the editor log stays empty.
    window.click(110, 55, kRButton);
    EXPECT_TRUE(plugin.log.empty());
    window.click(110, 55);
    ASSERT_EQ(plugin.log, std::vector<std::string>{"automated 12"});
    EXPECT_EQ(plugin.sent, std::vector<float>{0.0f});
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(Led, HitTestIsItsRectangleMovedOnePixelRight)
{
    CLed* led = InitLed(skins, 100, 50, kTag, 0, &log, nullptr);
    // Hits run from x 101 to 120 inclusive, and y 60 is past the 10-pixel height.
    EXPECT_EQ(led->GetIndexVST(100, 55), -1);
    EXPECT_EQ(led->GetIndexVST(101, 55), kTag);
    EXPECT_EQ(led->GetIndexVST(120, 55), kTag);
    EXPECT_EQ(led->GetIndexVST(121, 55), -1);
    EXPECT_EQ(led->GetIndexVST(110, 60), -1);
    // The skin table finds the LED by position too.
    EXPECT_EQ(skins.GetIndexVST(101, 50), kTag);
}

TEST_F(Led, ControlTypeSwapsStripsThatAreSet)
{
    CLed* led = InitLed(skins, 100, 50, kTag, 0, &log, nullptr);
    led->setLedParametre(0);
    led->MiseAJourComposant(kTag, 1.0f);
    // Type 2 needs a strip set with SetBitmap2; without one, the background and the lit image
    // stay.
    led->ChangementTypeComposant(kTag, 2); // no third strip yet
    EXPECT_EQ(led->GetBackground(), picture(kLedStrip));
    EXPECT_EQ(shownImage(), 1);
    led->ChangementTypeComposant(kTag, 1);
    EXPECT_EQ(led->GetBackground(), picture(kLedSecond));
    EXPECT_EQ(shownImage(), 1);
    led->SetBitmap2(picture(kLedThird));
    // A type change through the skin table reaches the LED by its tag.
    skins.ChangementTypeComposantGraphique(kTag, 2);
    EXPECT_EQ(led->GetBackground(), picture(kLedThird));
    led->ChangementTypeComposant(kTag, 3);
    EXPECT_EQ(led->GetBackground(), picture(kLedThird));
}

TEST_F(Led, HidesAndShowsAgainInItsContainer)
{
    CLed* led = InitLed(skins, 100, 50, kTag, 0, &log, nullptr);
    // 0 takes the LED out of its container, a second 0 leaves it out, and 1 puts it back.
    skins.AddRemoveComposant(kTag, 0);
    EXPECT_FALSE(led->isAttached());
    skins.AddRemoveComposant(kTag, 0);
    skins.AddRemoveComposant(kTag, 1);
    EXPECT_TRUE(led->isAttached());
    // Only records 0 and 1 exist, so record 5 gives null.
    EXPECT_EQ(InitLed(skins, 0, 0, kTag, 5, &log, nullptr), nullptr); // no such record
}

} // namespace
} // namespace velto::test
