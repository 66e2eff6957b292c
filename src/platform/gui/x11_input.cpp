/*
 * Translates X11 input into the kit's terms. State masks become modifier and held-button bits, and
 * button numbers become button bits or wheel steps. Keysyms, together with their state, become VST
 * key codes. DoubleClickDetector keeps the last press and judges each new press against it, so it
 * must see every press in order.
 */
#include "platform/gui/x11_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace velto::gui
{

namespace
{

constexpr unsigned long kDoubleClickMs = 400;
constexpr int kDoubleClickPixels = 4;
constexpr unsigned long kUnicodeKeysyms = 0x01000000; // keysyms of this bit carry the code point below it

} // namespace

int32_t modifierBits(unsigned int xState)
{
    int32_t bits = 0;
    if (xState & ShiftMask)
        bits |= kShift;
    if (xState & ControlMask)
        bits |= kControl;
    if (xState & Mod1Mask)
        bits |= kAlt;
    // Mod4 maps to kApple, the kit's fourth modifier.
    if (xState & Mod4Mask)
        bits |= kApple;
    return bits;
}

int32_t heldButtonBits(unsigned int xState)
{
    int32_t bits = 0;
    if (xState & Button1Mask)
        bits |= kLButton;
    if (xState & Button2Mask)
        bits |= kMButton;
    if (xState & Button3Mask)
        bits |= kRButton;
    return bits;
}

int32_t buttonBit(unsigned int xButton)
{
    switch (xButton)
    {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    // Buttons 4 to 7 are the wheel and fall to the default, giving 0; wheelStep handles them.
    case 8:
        return kButton4;
    case 9:
        return kButton5;
    default:
        return 0;
    }
}

bool wheelStep(unsigned int xButton, CMouseWheelAxis& axis, float& distance)
{
    switch (xButton)
    {
    case Button4:
        axis = kMouseWheelAxisY;
        distance = 1.0f;
        return true;
    case Button5:
        axis = kMouseWheelAxisY;
        distance = -1.0f;
        return true;
    case 6:
        axis = kMouseWheelAxisX;
        distance = -1.0f;
        return true;
    case 7:
        axis = kMouseWheelAxisX;
        distance = 1.0f;
        return true;
    default:
        return false;
    }
}

bool DoubleClickDetector::press(unsigned int button, unsigned long time, int x, int y)
{
    // The time difference is unsigned, so a press stamped earlier than the stored one wraps to a
    // huge value and never counts as a double click.
    const bool twice = armed_ && button == button_ && time - time_ <= kDoubleClickMs &&
                       std::abs(x - x_) <= kDoubleClickPixels && std::abs(y - y_) <= kDoubleClickPixels;
    // A third press starts a new pair.
    armed_ = !twice;
    button_ = button;
    time_ = time;
    x_ = x;
    y_ = y;
    return twice;
}

vst2::VstKeyCode keyCodeFromX(unsigned long keysym, unsigned int xState)
{
    unsigned char modifiers = 0;
    if (xState & ShiftMask)
        modifiers |= vst2::kModifierShift;
    if (xState & Mod1Mask)
        modifiers |= vst2::kModifierAlternate;
    // Control sets the command modifier and Mod4 sets the control one, matching modifierBits' use
    // of Control in the command role.
    if (xState & ControlMask)
        modifiers |= vst2::kModifierCommand;
    if (xState & Mod4Mask)
        modifiers |= vst2::kModifierControl;

    // Virtual keys carry character 0 plus the virtual code.
    auto virtualKey = [&](unsigned char virt) { return vst2::VstKeyCode{0, virt, modifiers}; };
    switch (keysym)
    {
    case XK_Left:
    case XK_KP_Left:
        return virtualKey(vst2::kKeyLeft);
    case XK_Right:
    case XK_KP_Right:
        return virtualKey(vst2::kKeyRight);
    case XK_Up:
    case XK_KP_Up:
        return virtualKey(vst2::kKeyUp);
    case XK_Down:
    case XK_KP_Down:
        return virtualKey(vst2::kKeyDown);
    case XK_Return:
    case XK_KP_Enter:
        return virtualKey(vst2::kKeyReturn);
    case XK_Escape:
        return virtualKey(vst2::kKeyEscape);
    case XK_BackSpace:
        return virtualKey(vst2::kKeyBackspace);
    case XK_Delete:
    case XK_KP_Delete:
        return virtualKey(vst2::kKeyDelete);
    case XK_Tab:
        return virtualKey(vst2::kKeyTab);
    case XK_Home:
        return virtualKey(vst2::kKeyHome);
    case XK_End:
        return virtualKey(vst2::kKeyEnd);
    case XK_Page_Up:
        return virtualKey(vst2::kKeyPageUp);
    case XK_Page_Down:
        return virtualKey(vst2::kKeyPageDown);
    default:
        break;
    }
    // Example: keysym 0x010020AC has the Unicode bit and yields 0x20AC, and XK_KP_7 yields '7'.
    // Any other keysym gives character 0 with no virtual code.
    int32_t character = 0;
    if (keysym >= 0x20 && keysym <= 0xff) // Latin-1 keysyms are their own code points
        character = static_cast<int32_t>(keysym);
    else if ((keysym & 0xff000000) == kUnicodeKeysyms)
        character = static_cast<int32_t>(keysym & 0x00ffffff);
    else if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        character = static_cast<int32_t>('0' + (keysym - XK_KP_0));
    return {character, 0, modifiers};
}

} // namespace velto::gui
