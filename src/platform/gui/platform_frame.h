// PlatformFrame — what a frame needs of the window system it is shown in: the X11 child window, or the
// headless stand-in that tests drive.
#pragma once

#include "platform/gui/geometry.h"

#include <cstdint>
#include <vector>

namespace velto
{

class COptionMenu;

/// An entry picked in an option menu: the entry numbers from the root menu down to the menu that holds it.
struct MenuChoice
{
    std::vector<int32_t> path;
};

/// Every call comes from the thread that opened the frame. [control]
class PlatformFrame
{
public:
    virtual ~PlatformFrame() = default;

    /// Delivers the window system's pending input and exposure to the frame.
    virtual void processEvents() = 0;
    /// Shows area (frame coordinates) of the frame's back buffer in the window.
    virtual void present(const CRect& area) = 0;
    /// Makes the window take keys (a text field started editing).
    virtual void takeKeyboardFocus() {}
    /// Runs menu as a pop-up whose top-left corner lies at where (frame coordinates) until the user picks an
    /// entry (true, with its path) or dismisses it (false).
    virtual bool popupMenu(COptionMenu* menu, const CPoint& where, MenuChoice& choice) = 0;
    /// While a modal dialog of another process runs: keep the window drawn, take no input.
    virtual void serviceModal() {}
};

} // namespace velto
