// The kit's X11 window for real (under the X server the test command starts): a frame opened as the child
// of a parent window is clicked and dragged with XTest, and its picture is read back from the server.
#include "kit_fixture.h"
#include "support/pointer_taker.h"
#include "support/hang_guard.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/knob.h"
#include "platform/gui/option_menu.h"
#include "platform/gui/switches.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names it uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velto::test
{
namespace
{

constexpr unsigned long kMenuBorder = 0x5a5a5a; // the colour of a menu's border

// The test's own connection and a parent window standing for the host's.
class X11Host
{
public:
    X11Host()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return;
        // Low enough on the screen that a drag may go well above the window.
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 300, 320, 200, 0, 0, 0);
        // The host takes keys of its own (its shortcuts); see takeKeys.
        XSelectInput(display_, parent_, KeyPressMask | KeyReleaseMask);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }
    ~X11Host()
    {
        if (!display_)
            return;
        XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
    }

    bool ready() const { return display_ != nullptr; }
    void* parentHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent_)); }

    // Moves the pointer to (x, y) of the parent window.
    void moveTo(int x, int y)
    {
        int rootX = 0;
        int rootY = 0;
        Window child;
        XTranslateCoordinates(display_, parent_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
        XSync(display_, False);
    }
    void key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }
    /// The key presses (+) and releases (-) the parent window received since the last call, by key name.
    std::vector<std::string> takeKeys()
    {
        XSync(display_, False);
        std::vector<std::string> keys;
        XEvent event;
        while (XCheckWindowEvent(display_, parent_, KeyPressMask | KeyReleaseMask, &event))
        {
            const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
            keys.push_back((event.type == KeyPress ? "+" : "-") + std::string(name ? name : "?"));
        }
        return keys;
    }
    /// Sends a key press and release as another program would, to the parent's first child window.
    void sendKeyToChild(KeySym symbol)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, parent_, &root, &parent, &children, &count);
        if (count == 0)
            return;
        XEvent event{};
        event.xkey.display = display_;
        event.xkey.window = children[0];
        event.xkey.root = root;
        event.xkey.keycode = XKeysymToKeycode(display_, symbol);
        event.xkey.same_screen = True;
        for (int type : {KeyPress, KeyRelease})
        {
            event.type = type;
            XSendEvent(display_, children[0], False, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       &event);
        }
        XFree(children);
        XSync(display_, False);
    }
    void focusParent()
    {
        XSetInputFocus(display_, parent_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    /// Gives the keyboard back to whatever window lies under the pointer.
    void focusFollowsPointer()
    {
        XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    /// The first override-redirect window on the screen (an open menu); 0 when none is.
    Window popup()
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.override_redirect &&
                attributes.map_state == IsViewable)
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }
    /// The width of the open menu; 0 when none is.
    int popupWidth()
    {
        XWindowAttributes attributes;
        const Window window = popup();
        return window != 0 && XGetWindowAttributes(display_, window, &attributes) ? attributes.width : 0;
    }
    /// Waits until a menu is open and drawn (it draws itself once it holds the pointer and the keyboard, so
    /// the events sent next reach it): its top left pixel shows the menu's border. False when none comes.
    bool waitForMenu()
    {
        const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < giveUp)
        {
            const Window window = popup();
            if (window != 0 && pixelOf(window, 0, 0) == kMenuBorder)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void button(unsigned int number, bool down)
    {
        XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    /// The left button pressed at (x, y) of the editor's window as a host that passes on its own events
    /// sends it: no grab of the pointer comes with it.
    void sendPress(int x, int y)
    {
        const Window window = child();
        XEvent event{};
        XButtonEvent& press = event.xbutton;
        press.type = ButtonPress;
        press.display = display_;
        press.window = window;
        press.root = DefaultRootWindow(display_);
        press.x = x;
        press.y = y;
        press.button = Button1;
        press.same_screen = True;
        XSendEvent(display_, window, False, ButtonPressMask, &event);
        XSync(display_, False);
    }
    /// The parent's first child window (the frame's); 0 when none.
    Window child()
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, parent_, &root, &parent, &children, &count);
        const Window first = count > 0 ? children[0] : 0;
        if (children)
            XFree(children);
        return first;
    }
    Window parent() const { return parent_; }
    void show(Window window, bool shown)
    {
        if (shown)
            XMapWindow(display_, window);
        else
            XUnmapWindow(display_, window);
        XSync(display_, False);
    }
    /// Moves the parent window into a window of another (a host docking its window), in the same place on
    /// the screen, or back onto the screen's root.
    void dockParent(bool docked)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, parent_, &attributes);
        if (docked)
        {
            int x = 0;
            int y = 0;
            Window child;
            XTranslateCoordinates(display_, parent_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
            dock_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y,
                                        static_cast<unsigned>(attributes.width),
                                        static_cast<unsigned>(attributes.height), 0, 0, 0);
            XReparentWindow(display_, parent_, dock_, 0, 0);
            XMapWindow(display_, dock_);
        }
        else if (dock_ != 0)
        {
            XWindowAttributes place;
            XGetWindowAttributes(display_, dock_, &place);
            XReparentWindow(display_, parent_, DefaultRootWindow(display_), place.x, place.y);
            XDestroyWindow(display_, std::exchange(dock_, 0));
        }
        XSync(display_, False);
    }
    int screenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }
    // Pixel (x, y) of the parent window as 0xRRGGBB.
    unsigned long pixel(int x, int y) { return pixelOf(parent_, x, y); }
    unsigned long pixelOf(Window window, int x, int y)
    {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return value;
    }

private:
    Display* display_ = nullptr;
    Window parent_ = 0;
    Window dock_ = 0;
};

void idleFor(CFrame* frame, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        frame->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class X11Frame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !host.ready())
            GTEST_SKIP() << "no X display (scripts/test.sh starts one)";
    }

    KitResources resources;
    X11Host host;
};

TEST_F(X11Frame, AChildFrameIsClickedAndDraggedAndShowsTheResult)
{
    EditLog log;
    log.knobMode = kLinearMode;
    resources.writeStrip(500, 40, 40, 65);
    SharedPointer<CBitmap> strip = makeOwned<CBitmap>(CResourceDescription(500));
    SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 180), &log);
    auto* knob = new CAnimKnob(CRect(20, 20, 60, 60), &log, 1, 65, 40, strip.get());
    auto* kick = new CKickButton(CRect(100, 20, 140, 60), &log, 2, 20, nullptr);
    frame->addView(knob);
    frame->addView(kick);
    ASSERT_TRUE(frame->open(host.parentHandle()));
    idleFor(frame.get(), 200);
    EXPECT_EQ(host.pixel(30, 30), KitResources::frameColor(0) & 0xffffff);

    // Drag the knob 100 pixels up: half the range in linear mode.
    host.moveTo(40, 140);
    idleFor(frame.get(), 50);
    host.moveTo(40, 50);
    host.button(1, true);
    idleFor(frame.get(), 50);
    host.moveTo(40, -50);
    idleFor(frame.get(), 100);
    host.button(1, false);
    idleFor(frame.get(), 100);
    EXPECT_NEAR(knob->getValue(), 0.5f, 0.01f);
    EXPECT_EQ(host.pixel(30, 30), KitResources::frameColor(32) & 0xffffff);

    // Click the kick button: pressed, then let go.
    log.values.clear();
    host.moveTo(120, 40);
    host.button(1, true);
    host.button(1, false);
    idleFor(frame.get(), 100);
    EXPECT_EQ(log.values, (std::vector<float>{1.0f, 0.0f}));
    frame->close();
}

using test::PointerTaker;

// A knob dragged with the window's pointer: a drag that goes outside the window goes on, but one cut short
// (the host hides the window or a window of its own above it, even to show it again before the frame's next
// idle or before the frame took the press, or moves its window into another; another program takes the
// pointer) gets no release of its own, so
// the frame ends it there as a close does: the knob goes back to where the press found it, the host hears
// the end of its edit once, and the release that comes later, over the window shown again, changes nothing.
// A drag after that works as ever.
TEST_F(X11Frame, ADragThatLosesThePointerEndsThereAndOneThatGoesOutsideGoesOn)
{
    enum class Cut
    {
        Outside,             // the pointer goes outside the window, the button held
        HideFrame,           // the host unmaps the frame's window
        HideHost,            // the host unmaps its own window, the pointer over the frame's
        HideHostOutside,     // the same with the pointer dragged outside first
        HideHostShownAtOnce, // the host unmaps its own window and maps it again before the frame's next idle
        HideHostLetGoHidden, // the button let go while the host's window is unmapped, shown again, then idled
        HideHostAtThePress,  // the host unmaps its own window and maps it again before the frame took the
                             // press
        DockHost,            // the host moves its own window into another, where it shows at once
        TakenFromSentPress   // the press came from the host, which holds no grab; another program grabs
    };
    struct Case
    {
        const char* name;
        Cut cut;
    };
    const Case cases[] = {
        {"the drag goes outside the window", Cut::Outside},
        {"the host hides the frame's window", Cut::HideFrame},
        {"the host hides its own window", Cut::HideHost},
        {"the host hides its own window while the drag is outside", Cut::HideHostOutside},
        {"the host hides its own window and shows it again before the next idle", Cut::HideHostShownAtOnce},
        {"the button is let go while the host's window is hidden", Cut::HideHostLetGoHidden},
        {"the host hides its own window and shows it again before the frame took the press",
         Cut::HideHostAtThePress},
        {"the host moves its own window into another", Cut::DockHost},
        {"another program takes the pointer from a press the host sent", Cut::TakenFromSentPress},
    };
    resources.writeStrip(500, 40, 40, 65);
    SharedPointer<CBitmap> strip = makeOwned<CBitmap>(CResourceDescription(500));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditLog log;
        log.knobMode = kLinearMode;
        SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 180), &log);
        auto* knob = new CAnimKnob(CRect(20, 20, 60, 60), &log, 1, 65, 40, strip.get());
        frame->addView(knob);
        ASSERT_TRUE(frame->open(host.parentHandle()));
        idleFor(frame.get(), 100);
        const auto count = [&log](const std::string& entry)
        { return std::count(log.entries.begin(), log.entries.end(), entry); };

        // Pressed on the knob and dragged 50 pixels up: a quarter of the range.
        host.moveTo(40, 140);
        idleFor(frame.get(), 50);
        host.moveTo(40, 50);
        idleFor(frame.get(), 450); // no double click with the last case's press
        const float pressedAt = knob->getValue();
        const bool sent = c.cut == Cut::TakenFromSentPress;
        if (sent)
            host.sendPress(40, 50);
        else
            host.button(1, true);
        const bool atThePress = c.cut == Cut::HideHostAtThePress;
        if (atThePress)
        {
            host.show(host.parent(), false);
            host.show(host.parent(), true);
        }
        idleFor(frame.get(), 50);
        ASSERT_EQ(count("host begin 1"), 1);
        if (!sent && !atThePress)
        {
            host.moveTo(40, 0);
            idleFor(frame.get(), 100);
            EXPECT_NEAR(knob->getValue(), 0.25f, 0.01f);
        }
        if (c.cut == Cut::Outside || c.cut == Cut::HideHostOutside)
        {
            host.moveTo(40, -50); // above the window
            idleFor(frame.get(), 100);
            EXPECT_NEAR(knob->getValue(), 0.5f, 0.01f) << "the drag follows the pointer outside";
        }

        std::unique_ptr<PointerTaker> taker;
        const Window hidden = c.cut == Cut::HideFrame ? host.child() : host.parent();
        bool held = !sent;
        switch (c.cut)
        {
        case Cut::Outside:
        case Cut::HideHostAtThePress:
            break;
        case Cut::TakenFromSentPress:
            taker = std::make_unique<PointerTaker>();
            ASSERT_TRUE(taker->took());
            break;
        case Cut::DockHost:
            host.dockParent(true);
            break;
        default:
            host.show(hidden, false);
            break;
        }
        if (c.cut == Cut::HideHostShownAtOnce)
            host.show(hidden, true);
        if (c.cut == Cut::HideHostLetGoHidden)
        {
            host.button(1, false);
            held = false;
            host.show(hidden, true);
        }
        idleFor(frame.get(), 100);
        if (c.cut == Cut::Outside)
        {
            EXPECT_EQ(count("host end 1"), 0) << "the drag goes on";
            host.moveTo(40, -100);
            idleFor(frame.get(), 100);
            EXPECT_NEAR(knob->getValue(), 0.75f, 0.01f);
        }
        else
        {
            EXPECT_EQ(count("host end 1"), 1) << "the edit ends with the pointer lost";
            taker.reset();
            if (c.cut != Cut::TakenFromSentPress && c.cut != Cut::DockHost)
                host.show(hidden, true);
            host.moveTo(40, 20);
            idleFor(frame.get(), 100);
            EXPECT_EQ(knob->getValue(), pressedAt) << "the cut drag is undone, and no later move reaches it";
        }
        if (held)
            host.button(1, false);
        idleFor(frame.get(), 100);
        EXPECT_EQ(count("host end 1"), 1) << "one end for the one begin";
        if (c.cut != Cut::Outside)
        {
            EXPECT_EQ(knob->getValue(), pressedAt) << "nor does the release";
        }
        host.dockParent(false);
        idleFor(frame.get(), 50);

        // A later drag works as ever.
        const float settled = knob->getValue();
        host.moveTo(40, 50);
        idleFor(frame.get(), 450);
        host.button(1, true);
        idleFor(frame.get(), 50);
        host.moveTo(40, 30);
        idleFor(frame.get(), 100);
        host.button(1, false);
        idleFor(frame.get(), 100);
        EXPECT_EQ(count("host begin 1"), 2);
        EXPECT_EQ(count("host end 1"), 2);
        EXPECT_NEAR(knob->getValue(), settled + 0.1f, 0.01f) << "dragged 20 pixels up";
        frame->close();
    }
}

TEST_F(X11Frame, AnOptionMenuPopsUpAndTakesAClickOnAnEntry)
{
    EditLog log;
    SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 180), &log);
    auto* menu = new COptionMenu(CRect(20, 20, 120, 40), &log, 3, nullptr, nullptr, COptionMenu::kCheckStyle);
    menu->addEntry("first");
    menu->addEntry("second");
    menu->addEntry("third");
    frame->addView(menu);
    ASSERT_TRUE(frame->open(host.parentHandle()));
    idleFor(frame.get(), 100);

    // The menu runs modally inside the press; a thread of the test picks its third row meanwhile (rows of 20
    // pixels below the control, after one pixel of border). The test's connection is used by that thread only
    // while the frame idles.
    host.moveTo(30, 30);
    host.button(1, true);
    host.button(1, false);
    std::thread picker(
        [this]
        {
            EXPECT_TRUE(host.waitForMenu());
            host.moveTo(40, 40 + 1 + 2 * 20 + 10);
            host.button(1, true);
            host.button(1, false);
        });
    idleFor(frame.get(), 1500);
    picker.join();
    EXPECT_EQ(log.values, (std::vector<float>{2.0f}));
    EXPECT_EQ(menu->getCurrentIndex(), 2);
    frame->close();
}

// A menu of 200 entries, taller than any screen here: it fits the screen and scrolls.
class X11LongMenu : public X11Frame
{
protected:
    void SetUp() override
    {
        X11Frame::SetUp();
        if (IsSkipped())
            return;
        frame = makeOwned<CFrame>(CRect(0, 0, 300, 180), &log);
        menu = new COptionMenu(CRect(20, 20, 120, 40), &log, 3);
        for (int i = 0; i < 200; ++i)
            menu->addEntry("entry " + std::to_string(i));
        frame->addView(menu);
        ASSERT_TRUE(frame->open(host.parentHandle()));
        idleFor(frame.get(), 100);
    }
    void TearDown() override
    {
        if (frame)
            frame->close();
    }

    /// Opens the menu and lets script act on it from a thread of its own while the frame idles.
    void openAndRun(const std::function<void()>& script)
    {
        host.moveTo(30, 30);
        host.button(1, true);
        host.button(1, false);
        std::thread player(
            [&]
            {
                EXPECT_TRUE(host.waitForMenu());
                script();
            });
        idleFor(frame.get(), 2500);
        player.join();
    }

    // Points of the screen given in the parent window's coordinates (the parent lies 300 pixels down).
    static constexpr int kParentTop = 300;
    static constexpr int kMenuX = 60;

    EditLog log;
    SharedPointer<CFrame> frame;
    COptionMenu* menu = nullptr;
};

TEST_F(X11LongMenu, TheWheelScrollsToTheLastEntryWithoutClosingTheMenu)
{
    openAndRun(
        [this]
        {
            host.moveTo(kMenuX, host.screenHeight() / 2 - kParentTop);
            for (int notch = 0; notch < 100; ++notch) // more than the rows need: the view stops at the end
            {
                host.button(5, true);
                host.button(5, false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The last row lies just above the lower arrow (16 pixels) and the border.
            host.moveTo(kMenuX, host.screenHeight() - 1 - 16 - 10 - kParentTop);
            host.button(1, true);
            host.button(1, false);
        });
    EXPECT_EQ(log.values, (std::vector<float>{199.0f}));
    EXPECT_EQ(menu->getCurrentIndex(), 199);
}

TEST_F(X11LongMenu, KeysReachTheLastEntryAndBringItIntoView)
{
    openAndRun(
        [this]
        {
            host.moveTo(kMenuX + 200, 100); // off the menu: the keys alone move the highlight
            // Down to entry 2, then Up past the first entry round to the last...
            for (KeySym key : {XK_Down, XK_Down, XK_Down, XK_Up, XK_Up, XK_Up})
                host.key(key);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // ...which the menu scrolled into its lowest row.
            host.moveTo(kMenuX, host.screenHeight() - 1 - 16 - 10 - kParentTop);
            host.button(1, true);
            host.button(1, false);
        });
    EXPECT_EQ(log.values, (std::vector<float>{199.0f}));
}

TEST_F(X11Frame, AClickGivesTheWindowTheKeysThatNoViewTakes)
{
    EditLog log;
    SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 180), &log);
    ASSERT_TRUE(frame->open(host.parentHandle()));
    idleFor(frame.get(), 100);
    host.focusFollowsPointer();

    host.moveTo(100, 100);
    host.button(1, true);
    host.button(1, false);
    idleFor(frame.get(), 50);
    // The pointer leaves the window; the keyboard stays with it since the click.
    host.moveTo(310, 190);
    host.key(XK_Up);
    idleFor(frame.get(), 100);
    EXPECT_EQ(
        std::count(log.entries.begin(), log.entries.end(), "key " + std::to_string(vst2::kKeyUp) + " 0"), 1);
    frame->close();
}

TEST_F(X11Frame, KeysThatNoViewTakesGoOnToTheHostsWindow)
{
    // An editor that takes the arrow keys and nothing else.
    class ArrowKeys : public EditLog
    {
    public:
        bool onFrameKeyDown(VstKeyCode& key) override
        {
            EditLog::onFrameKeyDown(key);
            return key.virt == vst2::kKeyUp || key.virt == vst2::kKeyDown;
        }
    } log;
    SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 180), &log);
    ASSERT_TRUE(frame->open(host.parentHandle()));
    idleFor(frame.get(), 100);
    host.focusParent();
    host.moveTo(310, 190); // on the host's window beside the editor
    host.key(XK_space);
    idleFor(frame.get(), 50);
    ASSERT_EQ(host.takeKeys(), (std::vector<std::string>{"+space", "-space"})) << "the host has the keyboard";

    // A click on no view: the editor's window takes the keyboard, so that the arrow keys reach it...
    host.moveTo(100, 100);
    host.button(1, true);
    host.button(1, false);
    idleFor(frame.get(), 50);
    host.moveTo(310, 190);
    for (KeySym key : {XK_space, XK_Up, XK_a, XK_F5})
        host.key(key);
    idleFor(frame.get(), 100);
    EXPECT_EQ(
        std::count(log.entries.begin(), log.entries.end(), "key " + std::to_string(vst2::kKeyUp) + " 0"), 1);
    // ...and hands every other key on to the host, its release too.
    EXPECT_EQ(host.takeKeys(), (std::vector<std::string>{"+space", "-space", "+a", "-a", "+F5", "-F5"}));

    // A key that another program sent to the editor is not sent on: a host that hands keys to the editor's
    // window would get them back, and again.
    host.sendKeyToChild(XK_space);
    idleFor(frame.get(), 100);
    EXPECT_TRUE(host.takeKeys().empty());
    frame->close();
}

TEST_F(X11Frame, AMenuIsWideEnoughForItsLongestTitleBetweenTheCheckAndTheArrow)
{
    EditLog log;
    SharedPointer<CFrame> frame = makeOwned<CFrame>(CRect(0, 0, 300, 180), &log);
    auto* menu = new COptionMenu(CRect(20, 20, 60, 40), &log, 3, nullptr, nullptr, COptionMenu::kCheckStyle);
    const std::string longest = "Displayed low Frequency as BPM";
    menu->addEntry("PopUp On");
    menu->addEntry(longest);
    frame->addView(menu);
    ASSERT_TRUE(frame->open(host.parentHandle()));
    idleFor(frame.get(), 100);

    host.moveTo(30, 30);
    host.button(1, true);
    host.button(1, false);
    int width = 0;
    std::thread reader(
        [&]
        {
            EXPECT_TRUE(host.waitForMenu());
            width = host.popupWidth();
            host.key(XK_Escape);
        });
    idleFor(frame.get(), 1200);
    reader.join();
    // Room for the check mark (22), the sub-menu arrow (24) and the border on both sides.
    const int needed =
        static_cast<int>(std::ceil(measureStringWidth(menu->getFont(), longest))) + 22 + 24 + 2;
    EXPECT_GE(width, needed);
    EXPECT_TRUE(log.values.empty()) << "Escape chooses nothing";
    frame->close();
}

} // namespace
} // namespace velto::test
