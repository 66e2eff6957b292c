// Velto's editor in a real X11 window (under the X server the test command starts): opened through the
// host's request inside a parent window, clicked with XTest, idled through the host's request.
#include "controls/two_state_switch.h"
#include "editor/editor_fixture.h"
#include "editor/velto_interface_gui.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names it uses.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace velto::test
{
namespace
{

constexpr int32_t kEqSwitch = 180; // a two-state switch of the instrument

class VeltoEditorX11 : public EditorRig
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts one)";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        EditorRig::SetUp();
        vst2::ERect* rect = nullptr;
        ASSERT_EQ(request(vst2::effEditGetRect, 0, 0, &rect), 1);
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                      static_cast<unsigned>(rect->right), static_cast<unsigned>(rect->bottom),
                                      0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }
    void TearDown() override
    {
        if (!display_)
            return;
        EditorRig::TearDown();
        XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
    }

    void* parentHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent_)); }
    void idleFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void pointerTo(int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        Window child;
        XTranslateCoordinates(display_, parent_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
        XSync(display_, False);
    }
    void clickAt(int x, int y)
    {
        pointerTo(x, y);
        idleFor(50);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XSync(display_, False);
        idleFor(50);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
        idleFor(100);
    }
    void pressKey(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
        idleFor(100);
    }
    /// The editor's child windows inside the parent.
    unsigned childCount()
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, parent_, &root, &parent, &children, &count);
        if (children)
            XFree(children);
        return count;
    }

    Display* display_ = nullptr;
    Window parent_ = 0;
};

TEST_F(VeltoEditorX11, TheEditorOpensInsideTheHostsWindowAndAClickOnASwitchEditsThePlugIn)
{
    ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
    idleFor(100);
    EXPECT_EQ(childCount(), 1u) << "one child window in the host's window";
    ASSERT_TRUE(editor_->getFrame()->isOpen());

    // A switch where a page puts one.
    CSwitch* eq = editor_->skinTable()->InitSwitch(300, 300, kEqSwitch, 0, 0, 0, editor_, nullptr);
    ASSERT_NE(eq, nullptr);
    idleFor(100);
    const float before = plugin_->getParameter(kEqSwitch);
    const CRect where = eq->getViewSize();
    clickAt(static_cast<int>(where.left + where.getWidth() / 2),
            static_cast<int>(where.top + where.getHeight() / 2));
    EXPECT_NE(plugin_->getParameter(kEqSwitch), before) << "the click reached the plug-in";

    request(vst2::effEditClose);
    XSync(display_, False);
    EXPECT_EQ(childCount(), 0u) << "close takes the window away";
    EXPECT_EQ(request(-13, 300, 0, nullptr, 300.0f), -1);

    // Open again: a complete window again.
    ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
    idleFor(50);
    EXPECT_EQ(childCount(), 1u);
    request(vst2::effEditClose);
}

TEST_F(VeltoEditorX11, AfterAClickTheArrowKeysStepThePresetsAndTheSpaceBarReachesTheHost)
{
    ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
    idleFor(100);
    // The keyboard follows the pointer until the editor is clicked.
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
    XSelectInput(display_, parent_, KeyPressMask); // the host's shortcuts
    const int32_t first = plugin_->RetournePresetCourant(1);
    clickAt(448, 15);   // the logo of the top bar: no control
    pointerTo(1010, 5); // beside the window: the keys stay with the editor since the click
    pressKey(XK_Down);
    const int32_t next = plugin_->RetournePresetCourant(1);
    EXPECT_NE(next, first) << "Down stepped to the next preset";
    pressKey(XK_Up);
    EXPECT_EQ(plugin_->RetournePresetCourant(1), first) << "Up stepped back";

    // The space bar is the host's (its transport): it reaches the host's window, and the arrows did not.
    pressKey(XK_space);
    std::vector<std::string> hostKeys;
    XEvent event;
    while (XCheckWindowEvent(display_, parent_, KeyPressMask, &event))
        hostKeys.push_back(XKeysymToString(XLookupKeysym(&event.xkey, 0)));
    EXPECT_EQ(hostKeys, std::vector<std::string>{"space"});
    request(vst2::effEditClose);
}

} // namespace
} // namespace velto::test
