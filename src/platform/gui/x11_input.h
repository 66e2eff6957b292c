// How X11 input becomes the kit's: mouse buttons, wheel steps, modifier bits, double clicks and keys.
#pragma once

#include "platform/gui/button_state.h"

#include "platform/vst2/abi.h"

#include <cstdint>

namespace velto::gui
{

/// Shift 16, Control 32 (the command role), Alt 64, Super 128; from an X event's state.
int32_t modifierBits(unsigned int xState);
/// The buttons held during a motion: left 2, middle 4, right 8.
int32_t heldButtonBits(unsigned int xState);
/// The bit of a pressed or released X button: 1 left (2), 2 middle (4), 3 right (8), 8 and 9 the fourth and
/// fifth (256, 512); 0 for the wheel buttons.
int32_t buttonBit(unsigned int xButton);
/// Buttons 4 and 5 turn the vertical wheel (+1 up, -1 down), 6 and 7 the horizontal one (-1 left, +1 right).
bool wheelStep(unsigned int xButton, CMouseWheelAxis& axis, float& distance);

/// A second press of the same button within 400 ms and 4 pixels of the first is a double click.
class DoubleClickDetector
{
public:
    /// time in milliseconds (the X server's clock).
    bool press(unsigned int button, unsigned long time, int x, int y);

private:
    unsigned int button_ = 0;
    unsigned long time_ = 0;
    int x_ = 0;
    int y_ = 0;
    bool armed_ = false;
};

/// The key of an X key event (its keysym and state) as the editor takes keys: arrows, Return, Escape,
/// BackSpace, Delete, Tab, Home, End, Page Up and Down as virtual codes, other keys as their character.
vst2::VstKeyCode keyCodeFromX(unsigned long keysym, unsigned int xState);

} // namespace velto::gui
