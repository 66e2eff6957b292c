// The X11 window of a frame: a child of the host's window on a display connection of its own, drained in
// the frame's idle, ending a press whose pointer the window loses (hidden by the host, or taken by another
// grab), handing the keys the frame does not use back to the host's window, and option menus as pop-up
// windows.
#pragma once

#include "platform/gui/platform_frame.h"

#include <memory>

namespace velto
{
class CFrame;
}

namespace velto::gui
{

/// Opens frame's window as a child of parent (an X11 window id); null when no display can be opened or
/// parent is not a window. The calling thread is the only one that may use it afterwards. [control]
std::unique_ptr<PlatformFrame> openX11Window(CFrame* frame, void* parent);

} // namespace velto::gui
