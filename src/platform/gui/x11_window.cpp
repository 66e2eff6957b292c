#include "platform/gui/x11_window.h"

#include "platform/gui/frame.h"
#include "platform/gui/x11_input.h"
#include "platform/gui/x11_menu.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <bitset>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velto::gui
{

namespace
{

// Xlib keeps one error handler for the whole process, and its default one ends the process. The editor's
// windows live on display connections of their own: an error on one of them (a parent window the host has
// already destroyed, say) is counted here for the window that caused it; an error on any other connection
// goes on to the handler that was in place before, so that a host's own handling stays as it was. The
// handler is put in place once, when the first window opens, and taken out again when the module is
// unloaded, if it is still the process's handler then.
using ErrorHandler = int (*)(Display*, XErrorEvent*);

class OwnConnections
{
public:
    static OwnConnections& instance()
    {
        static OwnConnections connections;
        return connections;
    }

    void watch(Display* display)
    {
        std::call_once(installed_, [this] { previous_ = XSetErrorHandler(&OwnConnections::handle); });
        const std::lock_guard<std::mutex> lock(mutex_);
        errors_.emplace_back(display, 0);
    }

    void forget(Display* display)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        errors_.erase(std::remove_if(errors_.begin(), errors_.end(),
                                     [display](const auto& entry) { return entry.first == display; }),
                      errors_.end());
    }

    /// The errors counted on display since it was watched.
    int errorsOf(Display* display)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [watched, count] : errors_)
            if (watched == display)
                return count;
        return 0;
    }

    ~OwnConnections()
    {
        if (!previous_)
            return;
        // Put back what was there before, unless another handler has been put over this one meanwhile.
        const ErrorHandler current = XSetErrorHandler(previous_);
        if (current != &OwnConnections::handle)
            XSetErrorHandler(current);
    }

private:
    OwnConnections() = default;

    static int handle(Display* display, XErrorEvent* event)
    {
        OwnConnections& self = instance();
        {
            const std::lock_guard<std::mutex> lock(self.mutex_);
            for (auto& [watched, count] : self.errors_)
                if (watched == display)
                {
                    ++count;
                    return 0;
                }
        }
        return self.previous_ ? self.previous_(display, event) : 0;
    }

    std::once_flag installed_;
    ErrorHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<std::pair<Display*, int>> errors_;
};

// No skin comes near; a frame that asks for more comes from damaged pictures.
constexpr int kLargestSide = 16384;

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                            StructureNotifyMask | FocusChangeMask;

/// The window of the host that takes the keys a child of parent does not: the nearest of parent and its
/// ancestors below the root on which some program asks for them, as if the child had not asked for keys
/// itself; 0 when none does. below is the window under it on the way (the event's subwindow).
Window hostKeyWindow(Display* display, Window parent, Window child, Window& below)
{
    below = child;
    for (Window window = parent; window != 0;)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || window == attributes.root)
            return 0;
        if (attributes.all_event_masks & KeyPressMask)
            return window;
        if (attributes.do_not_propagate_mask & KeyPressMask)
            return 0;
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &up, &children, &count))
            return 0;
        if (children)
            XFree(children);
        below = window;
        window = up;
    }
    return 0;
}

class X11Window : public PlatformFrame
{
public:
    X11Window(CFrame* frame, Display* display, Window parent, Window window)
        : frame_(frame), display_(display), parent_(parent), window_(window),
          owner_(std::this_thread::get_id())
    {
        watchHolders();
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window_, &attributes);
        surface_ = cairo_xlib_surface_create(display_, window_, attributes.visual, attributes.width,
                                             attributes.height);
    }

    ~X11Window() override
    {
        // Only the opening thread may touch the connection; elsewhere it is left to the process's end.
        if (!onOwnerThread())
            return;
        cairo_surface_destroy(surface_);
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        OwnConnections::instance().forget(display_);
        XCloseDisplay(display_);
    }

    void processEvents() override
    {
        if (!onOwnerThread())
            return;
        while (XPending(display_) > 0)
        {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
    }

    void present(const CRect& area) override
    {
        if (!onOwnerThread())
            return;
        CPlatformBitmap* buffer = frame_->getBackBuffer();
        if (!buffer)
            return;
        cairo_t* cr = cairo_create(surface_);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, buffer->surface(), 0, 0);
        cairo_rectangle(cr, area.left, area.top, area.getWidth(), area.getHeight());
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
        XFlush(display_);
    }

    void takeKeyboardFocus() override
    {
        if (!onOwnerThread())
            return;
        // Only a window on screen can take the focus; asking for it otherwise is an X error.
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable)
            return;
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XFlush(display_);
    }

    bool popupMenu(COptionMenu* menu, const CPoint& where, MenuChoice& choice) override
    {
        if (!onOwnerThread())
            return false;
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), static_cast<int>(where.x),
                              static_cast<int>(where.y), &rootX, &rootY, &child);
        const bool picked = runX11Menu(display_, menu, rootX, rootY, choice,
                                       [this](const XEvent& event) { exposeOnly(event); });
        // The menu took the pointer from the press that opened it, and its release with it.
        buttonsDown_ = 0;
        return picked;
    }

    void serviceModal() override
    {
        if (!onOwnerThread())
            return;
        while (XPending(display_) > 0)
        {
            XEvent event;
            XNextEvent(display_, &event);
            exposeOnly(event);
        }
    }

private:
    bool onOwnerThread() const { return std::this_thread::get_id() == owner_; }

    void exposeOnly(const XEvent& event)
    {
        if (event.type == Expose && event.xexpose.window == window_)
            present(CRect(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                          event.xexpose.y + event.xexpose.height));
    }

    void handle(XEvent& event)
    {
        switch (event.type)
        {
        case Expose:
            if (frame_->getBackBuffer())
                exposeOnly(event);
            else
                frame_->setDirty(true);
            break;
        case ButtonPress:
        {
            const XButtonEvent& press = event.xbutton;
            const CPoint where(press.x, press.y);
            CMouseWheelAxis axis;
            float distance = 0;
            if (wheelStep(press.button, axis, distance))
            {
                frame_->platformWheel(where, axis, distance,
                                      heldButtonBits(press.state) | modifierBits(press.state));
                break;
            }
            // A click gives the window the keyboard, as clicking any window does: the arrow keys then
            // reach the editor whether or not the host hands keys on, and the keys the editor does not use
            // go on to the host's window.
            takeKeyboardFocus();
            int32_t buttons = buttonBit(press.button) | modifierBits(press.state);
            if (doubleClick_.press(press.button, press.time, press.x, press.y))
                buttons |= kDoubleClick;
            buttonsDown_ |= buttonBit(press.button);
            frame_->platformMouseDown(where, buttons);
            break;
        }
        case ButtonRelease:
        {
            const XButtonEvent& release = event.xbutton;
            if (buttonBit(release.button) == 0)
                break;
            buttonsDown_ &= ~buttonBit(release.button);
            frame_->platformMouseUp(CPoint(release.x, release.y),
                                    buttonBit(release.button) | modifierBits(release.state));
            break;
        }
        case MotionNotify:
        {
            // Only the latest position of a burst matters.
            while (XCheckTypedWindowEvent(display_, window_, MotionNotify, &event))
            {
            }
            const XMotionEvent& motion = event.xmotion;
            frame_->platformMouseMoved(CPoint(motion.x, motion.y),
                                       heldButtonBits(motion.state) | modifierBits(motion.state));
            break;
        }
        case LeaveNotify:
        {
            const bool lost = buttonsDown_ != 0 && pointerTaken(event.xcrossing);
            if (lost)
                pressCutShort();
            // A drag that leaves the window goes on: the window keeps the pointer until the release.
            if (buttonsDown_ == 0 || !heldButtonBits(event.xcrossing.state))
                frame_->platformMouseExited();
            break;
        }
        case UnmapNotify:
            // The window, or one that holds it, is hidden (a host that reparents a window hides it on the
            // way): the server ends the press's hold on the pointer with it, so its release goes to another
            // window, or comes without that hold over the window shown again, even when the host shows it
            // again before this idle.
            if (buttonsDown_ != 0 && (event.xunmap.window == window_ || holds(event.xunmap.window)))
                pressCutShort();
            break;
        case ReparentNotify:
            if (event.xreparent.window == window_ || holds(event.xreparent.window))
                watchHolders();
            break;
        case KeyPress:
            if (!takeKeyDown(event.xkey))
                handOnKey(event.xkey);
            break;
        case KeyRelease:
            // A release follows its press: to the frame when the frame took the press, else to the host.
            if (keysTaken_.test(event.xkey.keycode))
            {
                keysTaken_.reset(event.xkey.keycode);
                vst2::VstKeyCode key = keyCodeOf(event.xkey);
                frame_->platformKeyUp(key);
            }
            else
                handOnKey(event.xkey);
            break;
        default:
            break;
        }
    }

    /// Whether the pointer left the window for good in the middle of a press. Through a press the window
    /// holds the pointer (the server's grab of the press) and hears the release wherever it happens: a leave
    /// in the usual mode while the window is still viewable is a drag going outside. The hold ends without a
    /// release when another grab takes the pointer (a leave in grab mode: a press the host sent holds no
    /// grab), when it ends as the window becomes unviewable with the pointer outside (a leave in ungrab mode
    /// with the press still held), or with the pointer inside (the usual mode, the window no longer viewable:
    /// the host hid it or a window above it).
    bool pointerTaken(const XCrossingEvent& leave)
    {
        if (leave.mode == NotifyGrab || leave.mode == NotifyUngrab)
            return true;
        XWindowAttributes attributes;
        return !XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable;
    }

    /// No release will come for the buttons held: the frame (through its editor) ends the gesture under way.
    void pressCutShort()
    {
        buttonsDown_ = 0;
        frame_->platformGestureLost();
    }

    /// The window hears when a window that holds it is hidden (UnmapNotify; it is told nothing of its own
    /// then, but stops being viewable) or moved into another (ReparentNotify, and the windows that hold it
    /// are found afresh). They are watched from the open on, so that what befalls them reaches the idle in
    /// its order among the presses, whenever the host idles the editor.
    void watchHolders()
    {
        for (const Window window : holders_)
            XSelectInput(display_, window, NoEventMask);
        holders_.clear();
        for (Window window = window_;;)
        {
            Window root = 0;
            Window up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, window, &root, &up, &children, &count))
                break;
            if (children)
                XFree(children);
            if (up == 0 || up == root)
                break;
            // Each program has its own selection on a window: the host's stays as it is.
            XSelectInput(display_, up, StructureNotifyMask);
            holders_.push_back(up);
            window = up;
        }
    }

    bool holds(Window window) const
    {
        return std::find(holders_.begin(), holders_.end(), window) != holders_.end();
    }

    static vst2::VstKeyCode keyCodeOf(XKeyEvent& press)
    {
        KeySym keysym = 0;
        char text[8];
        XLookupString(&press, text, sizeof text, &keysym, nullptr);
        return keyCodeFromX(keysym, press.state);
    }

    /// Whether a view or the editor used the key.
    bool takeKeyDown(XKeyEvent& press)
    {
        vst2::VstKeyCode key = keyCodeOf(press);
        const bool taken = (key.character != 0 || key.virt != 0) && frame_->platformKeyDown(key) == 1;
        keysTaken_.set(press.keycode, taken);
        return taken;
    }

    /// Gives a key the editor does not use to the host's window, which would have had it had the editor's
    /// window not taken the keyboard (hosts bind the space bar and other keys). Keys that another program
    /// sent to the editor stay here: a host that hands its keys to the editor's window would get them back.
    void handOnKey(XKeyEvent key)
    {
        if (key.send_event)
            return;
        Window below = 0;
        const Window host = hostKeyWindow(display_, parent_, window_, below);
        if (host == 0)
            return;
        Window child = 0;
        XTranslateCoordinates(display_, window_, host, key.x, key.y, &key.x, &key.y, &child);
        key.window = host;
        key.subwindow = below;
        XEvent event{};
        event.xkey = key;
        XSendEvent(display_, host, False, key.type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(display_);
    }

    CFrame* frame_;
    Display* display_;
    Window parent_;
    Window window_;
    std::thread::id owner_;
    cairo_surface_t* surface_ = nullptr;
    DoubleClickDetector doubleClick_;
    int32_t buttonsDown_ = 0;     // the buttons of the press under way whose release has not come (buttonBit)
    std::vector<Window> holders_; // the windows that hold this one up to the root's child, watched
    std::bitset<256> keysTaken_;  // by X key code: the presses a view or the editor used
};

} // namespace

std::unique_ptr<PlatformFrame> openX11Window(CFrame* frame, void* parent)
{
    const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    if (!frame || parentWindow == 0)
        return nullptr;
    const CRect size = frame->getViewSize();
    if (!(size.getWidth() >= 1 && size.getHeight() >= 1 && size.getWidth() <= kLargestSide &&
          size.getHeight() <= kLargestSide))
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    OwnConnections& connections = OwnConnections::instance();
    connections.watch(display);
    const auto giveUp = [&]
    {
        XSync(display, False);
        connections.forget(display);
        XCloseDisplay(display);
        return nullptr;
    };
    // A parent that is not a window of this display ends here, its error counted, not reported.
    XWindowAttributes parentAttributes;
    const Status known = XGetWindowAttributes(display, parentWindow, &parentAttributes);
    XSync(display, False);
    if (!known || connections.errorsOf(display) != 0)
        return giveUp();
    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.background_pixmap = None;
    const Window window = XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(size.getWidth()),
                                        static_cast<unsigned>(size.getHeight()), 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    if (connections.errorsOf(display) != 0) // the parent went away meanwhile, or the server refused
        return giveUp();
    return std::make_unique<X11Window>(frame, display, parentWindow, window);
}

} // namespace velto::gui
