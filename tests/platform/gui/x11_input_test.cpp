// X11 input as the kit takes it: buttons, wheel steps, modifiers, double clicks and keys (no display).
#include "platform/gui/x11_input.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names it uses.
#include <X11/X.h>
#include <X11/keysym.h>

namespace velto::gui
{
namespace
{

// Buttons 1 to 3 and the side buttons 8 and 9 each map to a kit bit, while Button4 maps to 0
// because the next test treats it as a wheel step, not a held button.
TEST(X11Input, ButtonsAndModifiersMapToTheKitBits)
{
    EXPECT_EQ(buttonBit(Button1), kLButton);
    EXPECT_EQ(buttonBit(Button2), kMButton);
    EXPECT_EQ(buttonBit(Button3), kRButton);
    EXPECT_EQ(buttonBit(8), kButton4);
    EXPECT_EQ(buttonBit(9), kButton5);
    EXPECT_EQ(buttonBit(Button4), 0);
    // The four X modifier masks each map to one kit bit, so the combined mask gives the union of
    // the four bits.
    EXPECT_EQ(modifierBits(ShiftMask | ControlMask | Mod1Mask | Mod4Mask), kShift | kControl | kAlt | kApple);
    // A Control click is a left click with the command bit, never a right click.
    EXPECT_EQ(buttonBit(Button1) | modifierBits(ControlMask), kLButton | kControl);
    // heldButtonBits reads an event's state masks, unlike buttonBit, which takes a button number.
    EXPECT_EQ(heldButtonBits(Button1Mask | Button3Mask), kLButton | kRButton);
}

TEST(X11Input, WheelButtonsStepTheirAxis)
{
    struct Case
    {
        unsigned int button;
        CMouseWheelAxis axis;
        float distance;
    };
    // Buttons 4 and 5 step the vertical axis by +1 and -1; buttons 6 and 7 step the horizontal
    // axis by -1 and +1.
    for (const Case& c : {Case{Button4, kMouseWheelAxisY, 1.0f}, Case{Button5, kMouseWheelAxisY, -1.0f},
                          Case{6, kMouseWheelAxisX, -1.0f}, Case{7, kMouseWheelAxisX, 1.0f}})
    {
        // Starting at X, the Y cases show that wheelStep really writes the axis.
        CMouseWheelAxis axis = kMouseWheelAxisX;
        float distance = 0;
        ASSERT_TRUE(wheelStep(c.button, axis, distance)) << c.button;
        EXPECT_EQ(axis, c.axis);
        EXPECT_EQ(distance, c.distance);
    }
    CMouseWheelAxis axis;
    float distance;
    // Only the return value is checked, because axis and distance are never set before the call.
    EXPECT_FALSE(wheelStep(Button1, axis, distance));
}

TEST(X11Input, ASecondPressCloseInTimeAndPlaceIsADoubleClick)
{
    struct Case
    {
        const char* what;
        unsigned int button;
        unsigned long time;
        int x;
        bool twice;
    };
    // The first press is Button1 at time 1000, x 100; 400 later and 4 pixels off pairs, while 401
    // later or 5 pixels off does not, so the window ends at 400 and the distance at 4.
    const Case cases[] = {
        {"near and soon", Button1, 1400, 104, true},
        {"too late", Button1, 1401, 100, false},
        {"too far", Button1, 1100, 105, false},
        {"other button", Button3, 1100, 100, false},
    };
    for (const Case& c : cases)
    {
        // A fresh detector for each case keeps an earlier case's presses from pairing with this
        // one.
        DoubleClickDetector detector;
        EXPECT_FALSE(detector.press(Button1, 1000, 100, 100));
        EXPECT_EQ(detector.press(c.button, c.time, c.x, 100), c.twice) << c.what;
    }
    DoubleClickDetector detector;
    // Three close presses: the second completes a pair, so the third starts over instead of
    // pairing with the second.
    detector.press(Button1, 0, 0, 0);
    EXPECT_TRUE(detector.press(Button1, 100, 0, 0));
    EXPECT_FALSE(detector.press(Button1, 200, 0, 0)); // a third press starts a new pair
}

TEST(X11Input, KeysBecomeVirtualCodesOrCharacters)
{
    struct Case
    {
        unsigned long keysym;
        unsigned int state;
        int32_t character;
        unsigned char virt;
        unsigned char modifier;
    };
    // Each key yields either a virtual code or a character, never both; Control maps to
    // kModifierCommand and Mod4 to kModifierControl, and a lone modifier key yields nothing.
    const Case cases[] = {
        {XK_Up, 0, 0, vst2::kKeyUp, 0},
        {XK_Down, 0, 0, vst2::kKeyDown, 0},
        {XK_Left, 0, 0, vst2::kKeyLeft, 0},
        {XK_Right, ShiftMask, 0, vst2::kKeyRight, vst2::kModifierShift},
        {XK_Return, 0, 0, vst2::kKeyReturn, 0},
        {XK_KP_Enter, 0, 0, vst2::kKeyReturn, 0},
        {XK_Escape, 0, 0, vst2::kKeyEscape, 0},
        {XK_BackSpace, 0, 0, vst2::kKeyBackspace, 0},
        {XK_Delete, 0, 0, vst2::kKeyDelete, 0},
        {XK_a, 0, 'a', 0, 0},
        {XK_A, ShiftMask, 'A', 0, vst2::kModifierShift},
        {XK_eacute, 0, 0xe9, 0, 0},
        {0x10020ac, 0, 0x20ac, 0, 0}, // euro sign, a Unicode keysym
        {XK_KP_7, 0, '7', 0, 0},
        {XK_c, ControlMask | Mod1Mask | Mod4Mask, 'c', 0,
         vst2::kModifierCommand | vst2::kModifierAlternate | vst2::kModifierControl},
        {XK_Shift_L, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const vst2::VstKeyCode key = keyCodeFromX(c.keysym, c.state);
        EXPECT_EQ(key.character, c.character) << std::hex << c.keysym;
        EXPECT_EQ(key.virt, c.virt) << std::hex << c.keysym;
        EXPECT_EQ(key.modifier, c.modifier) << std::hex << c.keysym;
    }
}

} // namespace
} // namespace velto::gui
