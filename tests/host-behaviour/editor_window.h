// EditorWindow — the plug-in's editor open in a window of the test host's, on the thread that made it (an
// editor's window belongs to its opening thread). Its gestures are real X events over a rotary knob of the
// editor's first page, sent to the editor's window through the host's connection, which the editor takes in
// its idle calls as when a user turns the wheel or drags there.
#pragma once

#include "controls/parameter_indices.h"
#include "platform/vst2/abi.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names it uses.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace velto::test
{

inline constexpr int32_t kDriftKnob = 56; // a rotary knob of the editor's first page

/// Instance: an opened instance whose dispatch() sends a host request.
template <class Instance> class EditorWindow
{
public:
    explicit EditorWindow(Instance& instance) : instance_(instance)
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
        {
            failure_ = "cannot open the X display";
            return;
        }
        vst2::ERect* rect = nullptr;
        if (instance_.dispatch(vst2::effEditGetRect, 0, 0, &rect) != 1 || !rect)
        {
            failure_ = "no editor rectangle";
            return;
        }
        const int width = rect->right - rect->left;
        const int height = rect->bottom - rect->top;
        // Beyond the screen's right edge: the events reach the editor's window wherever it stands, and a
        // window there covers none that the suites beside this one click in.
        const int beyondTheScreen = DisplayWidth(display_, DefaultScreen(display_));
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), beyondTheScreen, 0,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
        openedFrom_ = std::chrono::steady_clock::now();
        const intptr_t opened = instance_.dispatch(vst2::effEditOpen, 0, 0,
                                                   reinterpret_cast<void*>(static_cast<uintptr_t>(parent_)));
        openedTo_ = std::chrono::steady_clock::now();
        if (opened != 1)
        {
            failure_ = "the editor did not open";
            return;
        }
        open_ = true;
        editor_ = onlyChild();
        findKnob(width, height);
        if (editor_ == 0)
            failure_ = "the editor made no window in the host's";
        else if (knobX_ < 0)
            failure_ = "no knob found on the editor's first page";
    }
    ~EditorWindow()
    {
        if (open_)
            instance_.dispatch(vst2::effEditClose);
        if (parent_)
            XDestroyWindow(display_, parent_);
        if (display_)
            XCloseDisplay(display_);
    }
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    /// Why the editor cannot be edited; empty when it can.
    const std::string& failure() const { return failure_; }
    /// When the editor's opening request began and when it returned.
    std::chrono::steady_clock::time_point openedFrom() const { return openedFrom_; }
    std::chrono::steady_clock::time_point openedTo() const { return openedTo_; }

    /// One wheel step over the knob, up or down, for the editor's next idle call.
    void turnKnob(bool up) { button(ButtonPress, up ? Button4 : Button5, 0, 0); }

    /// The left button pressed over the knob: a drag starts there.
    void pressOnKnob() { button(ButtonPress, Button1, 0, 0); }
    /// The pointer moved with the left button held, dy pixels from the knob (up when negative).
    void dragTo(int dy)
    {
        XEvent event{};
        XMotionEvent& motion = event.xmotion;
        motion.type = MotionNotify;
        motion.display = display_;
        motion.window = editor_;
        motion.root = DefaultRootWindow(display_);
        motion.time = time_;
        motion.x = motion.x_root = knobX_;
        motion.y = motion.y_root = knobY_ + dy;
        motion.state = Button1Mask;
        motion.same_screen = True;
        XSendEvent(display_, editor_, False, PointerMotionMask, &event);
        XSync(display_, False);
    }
    /// The left button let go dy pixels from the knob: the drag ends.
    void releaseAt(int dy) { button(ButtonRelease, Button1, Button1Mask, dy); }

private:
    static constexpr int kKnobSearchStep = 4; // pixels between the points asked for the control under them
    // Milliseconds between two button events: two presses never count as a double click.
    static constexpr Time kApart = 10000;

    void button(int type, unsigned which, unsigned state, int dy)
    {
        XEvent event{};
        XButtonEvent& press = event.xbutton;
        press.type = type;
        press.display = display_;
        press.window = editor_;
        press.root = DefaultRootWindow(display_);
        press.time = time_ += kApart;
        press.x = press.x_root = knobX_;
        press.y = press.y_root = knobY_ + dy;
        press.button = which;
        press.state = state;
        press.same_screen = True;
        XSendEvent(display_, editor_, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
        XSync(display_, False);
    }
    Window onlyChild()
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, parent_, &root, &parent, &children, &count);
        const Window child = count == 1 ? children[0] : 0;
        if (children)
            XFree(children);
        return child;
    }
    /// The middle of the points where the editor finds the knob.
    void findKnob(int width, int height)
    {
        long sumX = 0;
        long sumY = 0;
        long found = 0;
        for (int y = 0; y < height; y += kKnobSearchStep)
            for (int x = 0; x < width; x += kKnobSearchStep)
                if (instance_.dispatch(kRequestControlIndex, x, 0, nullptr, static_cast<float>(y)) ==
                    kDriftKnob)
                {
                    sumX += x;
                    sumY += y;
                    ++found;
                }
        if (found == 0)
            return;
        knobX_ = static_cast<int>(sumX / found);
        knobY_ = static_cast<int>(sumY / found);
    }

    Instance& instance_;
    Display* display_ = nullptr;
    Window parent_ = 0;
    Window editor_ = 0;
    bool open_ = false;
    int knobX_ = -1;
    int knobY_ = -1;
    Time time_ = 0; // the time of the latest event sent
    std::chrono::steady_clock::time_point openedFrom_{};
    std::chrono::steady_clock::time_point openedTo_{};
    std::string failure_;
};

} // namespace velto::test
