/*
 * Drives the text button through the fixture's window and plug-in fakes. The tests cover the value
 * text under two locales, plain and fine drag rates, modifier clicks that store or recall the
 * default under both shortcut types, wheel steps, grey mode, the blank drawing at zero, hit
 * testing after hiding or moving, and the background chosen by component type. make() writes the
 * starting value into plugin.values before building, so each button opens at that value. Looping
 * tests call drop() on each button before the next case builds another.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/text_button.h"

#include "extra_controls_fixture.h"
#include "support/scoped_locale.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 14;

class TextButton : public ExtraControlsTest
{
protected:
    CBoutonText* make(float value, int record = 0)
    {
        // The button starts from this value, so it must be in place before the builder runs.
        plugin.values[kTag] = value;
        return InitBoutonText(skins, 100, 50, kTag, record, 0, 0, &log, nullptr);
    }
};

// A host running under a comma-decimal locale still shows a decimal point.
TEST(CBoutonTextText, ShowsTheValueTimesAHundredWithOneDecimal)
{
    // The value is scaled by 100 and cut, not rounded, to one decimal, so 0.9999 gives 99.99 and
    // shows "99.9". Exactly 100 drops its decimal, while 0.0 keeps it.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "50.0"}, {0.12345f, "12.3"}, {0.9999f, "99.9"}, {1.0f, "100"}, {0.001f, "0.1"}, {0.0f, "0.0"},
    };
    for (const char* locale : {"C", kCommaLocale})
    {
        const ScopedLocale scope(locale);
        // Skipping ends the whole test, so the comma locale is checked only where the system has
        // it. "C" comes first and always runs.
        if (!scope.active())
            GTEST_SKIP() << "locale " << locale << " is not installed";
        for (const auto& [value, text] : cases)
            EXPECT_EQ(CBoutonText::valueText(value), text) << value << " under " << locale;
    }
}

TEST_F(TextButton, DragsMoveTheValueAtTheirRate)
{
    struct Case
    {
        float start;
        int dx, dy;
        int32_t buttons;
        float expected;
    };
    // A plain drag covers the whole range in 200 pixels, 0.005 per pixel. The fine rate is four
    // times slower, so 100 pixels add 100 / 800 = 0.125. Motion to the right or upward adds, and
    // the result is held within 0 to 1.
    const Case cases[] = {
        {0.2f, 100, 0, kLButton, 0.7f},            // 200 pixels for the whole range
        {0.2f, -100, -100, kLButton, 0.2f},        // up and left cancel
        {0.2f, 0, -40, kLButton, 0.4f},            // up raises
        {0.2f, 100, 0, kLButton | kShift, 0.325f}, // fine: sensitivity 4 x 200 pixels
        {0.2f, 100, 0, kRButton, 0.325f},          // the right button is fine too
        {0.9f, 100, 0, kLButton, 1.0f},            // kept in range
        {0.1f, -100, 0, kLButton, 0.0f},
    };
    for (const Case& c : cases)
    {
        CBoutonText* button = make(c.start);
        // Cleared so the last value checked is the one the listener got from this drag.
        log.values.clear();
        window.mouseDown(110, 55, c.buttons);
        window.mouseMove(110 + c.dx, 55 + c.dy, c.buttons);
        window.mouseUp(110 + c.dx, 55 + c.dy, c.buttons);
        EXPECT_NEAR(button->getValue(), c.expected, 1e-5f) << c.dx << " " << c.dy << " " << c.buttons;
        ASSERT_FALSE(log.values.empty());
        EXPECT_NEAR(log.values.back(), c.expected, 1e-5f);
        drop(button, button, kTag);
    }
}

TEST_F(TextButton, FineModifierInTheMiddleOfADragChangesOnlyTheRate)
{
    CBoutonText* button = make(0.2f);
    window.mouseDown(110, 55);
    window.mouseMove(160, 55, kLButton);
    EXPECT_NEAR(button->getValue(), 0.45f, 1e-5f);
    // The 50 pixels up to this event count at the plain rate, 0.45 + 0.25 = 0.7; the shift applies
    // only to motion after it.
    window.mouseMove(210, 55, kLButton | kShift); // no jump: where a plain drag would be
    EXPECT_NEAR(button->getValue(), 0.7f, 1e-5f);
    window.mouseMove(290, 55, kLButton | kShift); // 80 more pixels at the fine rate
    EXPECT_NEAR(button->getValue(), 0.8f, 1e-5f);
    window.mouseUp(290, 55, kLButton | kShift);
    // The drag opens with a begin and closes with the host's end for tag 14.
    EXPECT_EQ(log.entries.front(), "begin 14");
    EXPECT_EQ(log.entries.back(), "host end 14");
}

TEST_F(TextButton, ModifierClicksStoreOrRecallTheDefault)
{
    struct Case
    {
        int32_t shortcutType;
        int32_t buttons;
        const char* expectedLog; // what the plug-in hears besides button reports
        float expectedValue;
        bool listenerTold;
    };
    // Type 0 uses control to recall and control with shift to store; type 1 uses shift with
    // control to store and alt to recall. A store keeps the value at 0.3 and is logged twice, at
    // press and at release. A recall sets 0.6, but only under type 0 is the listener told. Apple
    // added to control, or shift added to alt, does nothing.
    const Case cases[] = {
        {0, kLButton | kControl, "", 0.6f, true},                           // recall
        {0, kLButton | kControl | kShift, "store default 14", 0.3f, false}, // store, at press and release
        {0, kLButton | kControl | kApple, "", 0.3f, false},                 // apple cancels the control key
        {1, kLButton | kShift | kControl, "store default 14", 0.3f, false},
        {1, kLButton | kAlt, "", 0.6f, false}, // recalled silently
        {1, kLButton | kAlt | kShift, "", 0.3f, false},
    };
    for (const Case& c : cases)
    {
        plugin.shortcutType = c.shortcutType;
        plugin.defaults[kTag] = 0.6f;
        CBoutonText* button = make(0.3f);
        // Cleared after building so that only what the press and release bring is compared.
        plugin.log.clear();
        log.values.clear();
        window.mouseDown(110, 55, c.buttons);
        EXPECT_NEAR(button->getValue(), c.expectedValue, 1e-6f) << c.shortcutType << " " << c.buttons;
        EXPECT_EQ(!log.values.empty(), c.listenerTold) << c.shortcutType << " " << c.buttons;
        window.mouseUp(110, 55, c.buttons);
        const std::string expected = c.expectedLog;
        if (expected.empty())
            EXPECT_TRUE(plugin.log.empty()) << c.shortcutType << " " << c.buttons;
        else
            EXPECT_EQ(plugin.log, std::vector<std::string>(2, expected))
                << c.shortcutType << " " << c.buttons;
        drop(button, button, kTag);
    }
}

TEST_F(TextButton, WheelStepsAndShiftStepsFiner)
{
    CBoutonText* button = make(0.5f);
    // One wheel notch moves 0.05, and with shift a quarter of that: 0.55 - 0.0125 = 0.5375.
    window.wheel(110, 55, 1.0f);
    EXPECT_NEAR(button->getValue(), 0.55f, 1e-6f);
    window.wheel(110, 55, -1.0f, kMouseWheelAxisY, kShift);
    EXPECT_NEAR(button->getValue(), 0.5375f, 1e-6f);
    // Each notch tells the listener once.
    ASSERT_EQ(log.values.size(), 2u);
    EXPECT_EQ(log.entries[0], "begin 14");
}

TEST_F(TextButton, GreyModeIgnoresTheMouseButNotTheWheel)
{
    CBoutonText* button = make(0.5f);
    button->setModeGris(1);
    // The press is still reported as handled, yet neither the drag nor the release changes the
    // value or logs anything.
    EXPECT_EQ(window.mouseDown(110, 55), kMouseEventHandled);
    window.mouseMove(200, 55, kLButton);
    window.mouseUp(200, 55);
    EXPECT_FLOAT_EQ(button->getValue(), 0.5f);
    EXPECT_TRUE(log.entries.empty());
    window.wheel(110, 55, 1.0f);
    EXPECT_NEAR(button->getValue(), 0.55f, 1e-6f);
}

TEST_F(TextButton, BlankAtZeroDrawsAGreyBlock)
{
    CBoutonText* plain = make(0.0f, 0);
    idle();
    // Reference pixel just inside the top-left corner of a button drawn without the blank mode.
    const uint32_t untouched = window.pixel(101, 51);
    drop(plain, plain, kTag);
    CBoutonText* blank = make(0.0f, 1);
    idle();
    EXPECT_NE(window.pixel(101, 51), untouched);
    // Any value above 0, even 0.001, brings back the normal drawing.
    blank->MiseAJourComposant(kTag, 0.001f);
    idle();
    EXPECT_EQ(window.pixel(101, 51), untouched);
}

TEST_F(TextButton, HiddenOrMovedHitTest)
{
    CBoutonText* button = make(0.5f);
    // The hit test matches the control's top-left pixel.
    EXPECT_EQ(button->GetIndexVST(100, 50), kTag);
    skins.AddRemoveComposant(kTag, 0);
    EXPECT_EQ(button->GetIndexVST(100, 50), -1);
    skins.AddRemoveComposant(kTag, 1);
    button->setNewPosition(300, 200);
    EXPECT_EQ(button->GetIndexVST(100, 50), -1);
    // The 40 × 16 rectangle excludes its right and bottom edges, so (339, 215) is the last pixel
    // inside.
    EXPECT_EQ(button->GetIndexVST(339, 215), kTag);
    EXPECT_EQ(button->getViewSize(), CRect(300, 200, 340, 216));
}

TEST_F(TextButton, ComponentTypePicksTheBackground)
{
    plugin.componentType = 1;
    CBoutonText* button = make(0.5f);
    // Component type 1, read at construction, picks the alternate background; types 0 and 7 both
    // give kTextBack.
    EXPECT_EQ(button->GetBackground(), picture(kTextAlternate));
    button->ChangementTypeComposant(kTag, 0);
    EXPECT_EQ(button->GetBackground(), picture(kTextBack));
    button->ChangementTypeComposant(kTag, 7);
    EXPECT_EQ(button->GetBackground(), picture(kTextBack));
}

} // namespace
} // namespace velto::test
