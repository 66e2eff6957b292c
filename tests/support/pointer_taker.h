// PointerTaker — another program on the X display, which takes the pointer for itself for as long as it
// lives: what a window manager or a host's pop-up does in the middle of a press. For the suites that drive
// real X11 windows.
#pragma once

#include <X11/Xlib.h>

namespace velto::test
{

class PointerTaker
{
public:
    PointerTaker() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            return;
        status_ = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync,
                               GrabModeAsync, None, None, CurrentTime);
        XSync(display_, False);
    }
    ~PointerTaker()
    {
        if (!display_)
            return;
        XUngrabPointer(display_, CurrentTime);
        XCloseDisplay(display_);
    }
    PointerTaker(const PointerTaker&) = delete;
    PointerTaker& operator=(const PointerTaker&) = delete;

    bool took() const { return display_ && status_ == GrabSuccess; }

private:
    Display* display_;
    int status_ = -1;
};

} // namespace velto::test
