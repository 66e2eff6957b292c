// Option menus on X11: override-redirect pop-up windows that grab the pointer and the keyboard while open,
// with sub-menus beside their entry, driven by the mouse or by Up, Down, Right, Left, Return and Escape. A
// menu taller than the screen scrolls with the wheel, the arrows at its ends and the keys.
#pragma once

#include "platform/gui/platform_frame.h"

#include <X11/Xlib.h>

#include <functional>

namespace velto::gui
{

/// Runs menu at the screen point (rootX, rootY) until an entry is picked (true, with its path) or the menu
/// is dismissed. Events for other windows go to other (the editor keeps drawing). [control]
bool runX11Menu(Display* display, COptionMenu* menu, int rootX, int rootY, MenuChoice& choice,
                const std::function<void(const XEvent&)>& other);

} // namespace velto::gui
