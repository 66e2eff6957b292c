// Velto's editor in a real X11 window (under the X server the test command starts): opened through the
// host's request inside a parent window, clicked and dragged with XTest, idled through the host's request.
#include "controls/dual_knob.h"
#include "controls/linear_fader.h"
#include "controls/modulation_pad.h"
#include "controls/on_screen_keyboard.h"
#include "controls/parameter_indices.h"
#include "controls/rotary_knob.h"
#include "controls/two_state_switch.h"
#include "editor/editor_fixture.h"
#include "editor/velto_interface_gui.h"
#include "plugin/plugin_audio.h"
#include "support/pointer_taker.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names it uses.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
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
    void button(unsigned int number, bool down, unsigned long delayMs = CurrentTime)
    {
        XTestFakeButtonEvent(display_, number, down ? True : False, delayMs);
        XSync(display_, False);
    }
    void holdKey(KeySym symbol, bool down)
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False, CurrentTime);
        XSync(display_, False);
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

// Knob gestures that ride on modifiers and on the double click, from the X server through the window to the
// controls: the drift knob and the cutoff's dual knob of the main panel.
TEST_F(VeltoEditorX11, ModifiersAndDoubleClicksReachTheKnobs)
{
    constexpr int32_t kDrift = 56;
    constexpr int32_t kCutoff = 8; // the dual knob's centre
    ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
    idleFor(100);
    auto centreOf = [this](const std::type_info& kind, int32_t tag)
    {
        CFrame* frame = editor_->getFrame();
        for (int32_t i = 0; i < frame->getNbViews(); ++i)
        {
            CView* view = frame->getView(i);
            auto* control = dynamic_cast<CReceptionMiseAJourComposant*>(view);
            if (typeid(*view) == kind && control && control->GetTagVST() == tag)
                return view->getViewSize().getCenter();
        }
        return CPoint(-1, -1);
    };

    struct Case
    {
        const char* gesture;
        const std::type_info& kind;
        int32_t tag;
        KeySym modifier;    // held throughout, or 0
        unsigned int mouse; // the button
        int rise;           // pixels dragged up; 0 for clicks
        int secondPressMs;  // a second click this long after the first; 0 for one press
        float start;
        float expected; // -1: the parameter's default
    };
    const Case cases[] = {
        {"drag", typeid(CBoutonRotatif), kDrift, 0, 1, 20, 0, 0.3f, 0.4f},
        {"drag with Shift is fine", typeid(CBoutonRotatif), kDrift, XK_Shift_L, 1, 100, 0, 0.3f, 0.325f},
        {"drag with the right button is fine", typeid(CBoutonRotatif), kDrift, 0, 3, 100, 0, 0.3f, 0.325f},
        {"double click 40 ms", typeid(CBoutonRotatif), kDrift, 0, 1, 0, 40, 0.3f, -1},
        {"double click 150 ms", typeid(CBoutonRotatif), kDrift, 0, 1, 0, 150, 0.3f, -1},
        {"two clicks 600 ms apart", typeid(CBoutonRotatif), kDrift, 0, 1, 0, 600, 0.3f, 0.3f},
        {"Ctrl-click", typeid(CBoutonRotatif), kDrift, XK_Control_L, 1, 0, 0, 0.3f, -1},
        {"dual knob, right-button drag is fine", typeid(CBoutonRotatifDouble), kCutoff, 0, 3, 100, 0, 0.3f,
         0.325f},
        {"dual knob, Ctrl-click", typeid(CBoutonRotatifDouble), kCutoff, XK_Control_L, 1, 0, 0, 0.3f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gesture);
        const CPoint centre = centreOf(c.kind, c.tag);
        ASSERT_GE(centre.x, 0);
        const int x = static_cast<int>(centre.x);
        const int y = static_cast<int>(centre.y);
        plugin_->setParameter(c.tag, c.start);
        pointerTo(x, y);
        idleFor(450); // the knob shows the start value, and no press pairs with the last case's
        if (c.modifier)
            holdKey(c.modifier, true);
        button(c.mouse, true);
        idleFor(50);
        if (c.rise)
        {
            pointerTo(x, y - c.rise);
            idleFor(50);
        }
        button(c.mouse, false);
        if (c.secondPressMs)
        {
            button(c.mouse, true, static_cast<unsigned long>(c.secondPressMs));
            button(c.mouse, false);
        }
        idleFor(c.secondPressMs + 100);
        if (c.modifier)
            holdKey(c.modifier, false);
        const float expected = c.expected < 0 ? plugin_->GetValeurDefaut(c.tag) : c.expected;
        ASSERT_TRUE(c.expected >= 0 || std::fabs(expected - c.start) > 0.01f)
            << "a default apart from the start";
        EXPECT_NEAR(plugin_->getParameter(c.tag), expected, 1e-4f);
    }
    request(vst2::effEditClose);
}

// The name box through real keys: typing, the space bar included, stays in its field; Escape leaves it
// without a preset; Return saves the name typed; once the box is gone the space bar is the host's again.
TEST_F(VeltoEditorX11, TheNameBoxKeepsItsKeysAndSavesOnlyOnReturn)
{
    ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
    idleFor(100);
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
    XSelectInput(display_, parent_, KeyPressMask);
    auto clickOn = [this](const CViewContainer* holder, int32_t tag)
    {
        for (int32_t i = 0; holder && i < holder->getNbViews(); ++i)
            if (auto* control = dynamic_cast<CControl*>(holder->getView(i));
                control && control->getTag() == tag)
            {
                CPoint at = control->getViewSize().getCenter();
                control->localToFrame(at);
                clickAt(static_cast<int>(at.x), static_cast<int>(at.y));
                return true;
            }
        return false;
    };
    auto typeText = [this](const char* text)
    {
        for (const char* c = text; *c; ++c)
            pressKey(*c == ' ' ? XK_space : static_cast<KeySym>(*c));
    };
    auto hostKeys = [this]
    {
        std::vector<std::string> keys;
        XEvent event;
        while (XCheckWindowEvent(display_, parent_, KeyPressMask, &event))
            keys.push_back(XKeysymToString(XLookupKeysym(&event.xkey, 0)));
        return keys;
    };
    auto presetsNamed = [this](const std::string& name)
    {
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(rig_.userFolder(), error))
        {
            if (entry.path().extension() != ".inf")
                continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("!NOM_PRESET#" + name + "#") != std::string::npos)
                ++count;
        }
        return count;
    };
    CFrame* frame = editor_->getFrame();
    ASSERT_TRUE(clickOn(frame, 365)); // INFO
    ASSERT_TRUE(editor_->panelShown(EditorPanel::SaisieInformation));

    for (KeySym ending : {XK_Escape, XK_Return})
    {
        SCOPED_TRACE(XKeysymToString(ending));
        ASSERT_TRUE(clickOn(editor_->panel(EditorPanel::SaisieInformation), 364)); // NEW
        ASSERT_TRUE(editor_->panelShown(EditorPanel::EditNom));
        ASSERT_TRUE(clickOn(editor_->panel(EditorPanel::EditNom), 382));
        typeText("slim moss"); // XTest sends the keys unshifted
        pressKey(ending);
        EXPECT_FALSE(editor_->panelShown(EditorPanel::EditNom));
        EXPECT_EQ(presetsNamed("slim moss"), ending == XK_Return ? 1 : 0);
        EXPECT_EQ(hostKeys(), std::vector<std::string>{}) << "the field kept every key";
    }

    ASSERT_TRUE(clickOn(editor_->panel(EditorPanel::SaisieInformation), 416)); // CLOSE
    clickAt(448, 15);                                                          // the logo: no control
    pressKey(XK_space);
    EXPECT_EQ(hostKeys(), std::vector<std::string>{"space"});
    request(vst2::effEditClose);
}

// The joystick pad over the bundle's own pictures, dragged with real pointer events on the modulation page:
// the handle and the sound's stick follow the pointer while the button is held, and after the release the
// stick springs back and the pad looks as it did before the press, whether the press took the handle or drew
// a selection square on the empty pad.
class JoystickPadX11 : public VeltoEditorX11
{
protected:
    static constexpr int kModulationTabX = 582;
    static constexpr int kModulationTabY = 48;
    static constexpr int kStep = 5; // pixels the pointer moves at a time
    static constexpr int kRise = 30;
    static constexpr int32_t kStickUp = 1; // the engine's output of the upper half of the vertical stick

    void SetUp() override
    {
        VeltoEditorX11::SetUp();
        if (IsSkipped())
            return;
        gui::setResourceFolderOverride(std::string(velto::build::kBundleDir) + "/Resources");
    }

    /// The pad's pixels as the X server shows them, 0xRRGGBB.
    std::vector<uint32_t> padPicture()
    {
        XSync(display_, False);
        int rootX = 0;
        int rootY = 0;
        Window child;
        XTranslateCoordinates(display_, parent_, DefaultRootWindow(display_), static_cast<int>(padArea_.left),
                              static_cast<int>(padArea_.top), &rootX, &rootY, &child);
        const auto width = static_cast<unsigned>(padArea_.getWidth());
        const auto height = static_cast<unsigned>(padArea_.getHeight());
        XImage* image =
            XGetImage(display_, DefaultRootWindow(display_), rootX, rootY, width, height, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image)
            return pixels;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                pixels.push_back(static_cast<uint32_t>(
                    XGetPixel(image, static_cast<int>(x), static_cast<int>(y)) & 0xffffffu));
        XDestroyImage(image);
        return pixels;
    }
    /// One host idle and one block of sound.
    void step()
    {
        idle();
        renderOutput(*plugin_, 512);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    /// Idles and plays until condition holds; false when it still does not after the hang guard.
    template <class Condition> bool stepUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + kHangGuard;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            step();
        }
        return true;
    }
    /// Opens the editor on the modulation page, finds the pad and its place in the window, and has the
    /// sound take the stick's output.
    void openOnThePad()
    {
        ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
        idleFor(100);
        clickAt(kModulationTabX, kModulationTabY);
        ASSERT_TRUE(editor_->panelShown(EditorPanel::Modulation));
        CViewContainer* page = editor_->panel(EditorPanel::Modulation);
        for (int32_t i = 0; i < page->getNbViews(); ++i)
            if (auto* pad = dynamic_cast<CComposant2D*>(page->getView(i));
                pad && pad->getTag() == kParamStickControl)
                pad_ = pad;
        ASSERT_NE(pad_, nullptr);
        const CRect padSize = pad_->getViewSize();
        CPoint padOrigin = padSize.getTopLeft();
        pad_->localToFrame(padOrigin);
        padArea_ = CRect(padOrigin.x, padOrigin.y, padOrigin.x + padSize.getWidth(),
                         padOrigin.y + padSize.getHeight());
        ASSERT_NE(plugin_->engine().GetStructureSortie(kStickUp, 0), nullptr);
    }
    float stick() { return plugin_->getParameter(kParamStickVertical); }
    float stickHeard() { return plugin_->engine().stickOutput(kStickUp)[0]; }

    CComposant2D* pad_ = nullptr;
    CRect padArea_; // in the window
};

TEST_F(JoystickPadX11, TheStickFollowsADragAndSpringsBackAfterTheRelease)
{
    ASSERT_NO_FATAL_FAILURE(openOnThePad());
    const CRect padSize = pad_->getViewSize();
    const CPoint padOrigin = padArea_.getTopLeft();

    // The pad at rest, once two pictures a while apart agree.
    std::vector<uint32_t> rest;
    ASSERT_TRUE(stepUntil(
        [&]
        {
            std::vector<uint32_t> now = padPicture();
            idleFor(100);
            const bool same = !now.empty() && now == padPicture();
            rest = std::move(now);
            return same;
        }));
    ASSERT_EQ(stick(), 0.5f);
    const CRect restHandle = pad_->hitRect(0);

    struct Case
    {
        const char* press;
        bool onHandle; // else on the middle of the pad, where no element lies: a selection square
    };
    const Case cases[] = {{"on the handle", true}, {"on the empty pad", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.press);
        CPoint at =
            c.onHandle ? restHandle.getCenter() : CPoint(padSize.getWidth() / 2, padSize.getHeight() / 2);
        at.offset(padOrigin.x, padOrigin.y);
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        pointerTo(x, y);
        idleFor(600); // no double click with the last case's press
        button(1, true);
        idleFor(50);
        for (int rise = kStep; rise <= kRise; rise += kStep)
        {
            pointerTo(x, y - rise);
            idleFor(30);
        }

        // Held: the handle and the stick follow the pointer; a square's outline shows where it was drawn.
        ASSERT_TRUE(stepUntil([&] { return padPicture() != rest && (!c.onHandle || stickHeard() > 0.5f); }));
        EXPECT_TRUE(plugin_->stickHeld());
        if (c.onHandle)
        {
            EXPECT_EQ(pad_->hitRect(0).top, restHandle.top - kRise);
            EXPECT_GT(stick(), 0.75f);
        }
        else
        {
            EXPECT_EQ(pad_->hitRect(0), restHandle);
            EXPECT_EQ(stick(), 0.5f);
            EXPECT_EQ(stickHeard(), 0.0f);
        }

        // Released: the stick springs back to its very centre, the sound follows, the stick is let go, and
        // the pad shows its rest picture again.
        button(1, false);
        const bool back = stepUntil(
            [&] {
                return stick() == 0.5f && !plugin_->stickHeld() && stickHeard() == 0.0f &&
                       padPicture() == rest;
            });
        EXPECT_TRUE(back) << "all of it within the hang guard";
        EXPECT_EQ(stick(), 0.5f);
        EXPECT_FALSE(plugin_->stickHeld());
        EXPECT_EQ(stickHeard(), 0.0f);
        EXPECT_EQ(pad_->hitRect(0), restHandle);
        EXPECT_TRUE(padPicture() == rest) << "the pad looks as it did before the press";
    }
    plugin_->engine().LibereStructureSortie(kStickUp, 0);
    request(vst2::effEditClose);
}

// The editor closed while the stick is held up, or at once after its release while it springs back: no idle
// of that window brings it back any more, so the close centres it, and the sound follows in the next block.
TEST_F(JoystickPadX11, AStickTheEditorLeavesDeflectedIsCentredByTheClose)
{
    const bool releasedFirst[] = {false, true};
    for (const bool released : releasedFirst)
    {
        SCOPED_TRACE(released ? "released just before the close" : "held through the close");
        pad_ = nullptr;
        ASSERT_NO_FATAL_FAILURE(openOnThePad());
        CPoint at = pad_->hitRect(0).getCenter();
        at.offset(padArea_.left, padArea_.top);
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        pointerTo(x, y);
        idleFor(50);
        button(1, true);
        idleFor(50);
        for (int rise = kStep; rise <= kRise; rise += kStep)
        {
            pointerTo(x, y - rise);
            idleFor(30);
        }
        ASSERT_TRUE(stepUntil([&] { return stick() > 0.75f && stickHeard() > 0.5f; }));
        if (released)
        {
            // Closed once the spring-back has begun, well before it ends.
            const float held = stick();
            button(1, false);
            ASSERT_TRUE(stepUntil([&] { return stick() < held; }));
            ASSERT_GT(stick(), 0.5f);
        }

        request(vst2::effEditClose);
        EXPECT_EQ(stick(), 0.5f);
        EXPECT_FALSE(plugin_->stickHeld());
        // The sound glides to the centre over some blocks (it stayed deflected for good before).
        int block = 0;
        for (; block < 400 && stickHeard() != 0.0f; ++block)
            renderOutput(*plugin_, 512);
        EXPECT_EQ(stickHeard(), 0.0f) << "after " << block << " blocks";
        if (!released)
            button(1, false);
        idleFor(100);
    }
    plugin_->engine().LibereStructureSortie(kStickUp, 0);
}

// The stick held when the host hides its window: no release will come, so the pad lets go there as at a
// release, and the stick springs back in the idles that go on while the window is hidden. Shown again, the
// pad takes presses as ever: one on the empty pad draws a selection square and leaves the stick alone, one on
// the handle moves it.
TEST_F(JoystickPadX11, AStickHeldWhenTheHostHidesTheWindowSpringsBack)
{
    ASSERT_NO_FATAL_FAILURE(openOnThePad());
    CPoint handle = pad_->hitRect(0).getCenter();
    handle.offset(padArea_.left, padArea_.top);
    const int x = static_cast<int>(handle.x);
    const int y = static_cast<int>(handle.y);
    const auto raise = [&](int fromX, int fromY)
    {
        pointerTo(fromX, fromY);
        idleFor(450); // no double click with the press before
        button(1, true);
        idleFor(50);
        for (int rise = kStep; rise <= kRise; rise += kStep)
        {
            pointerTo(fromX, fromY - rise);
            idleFor(30);
        }
    };
    raise(x, y);
    ASSERT_TRUE(stepUntil([&] { return stick() > 0.75f && stickHeard() > 0.5f; }));

    XUnmapWindow(display_, parent_);
    XSync(display_, False);
    EXPECT_TRUE(stepUntil([&] { return stick() == 0.5f && !plugin_->stickHeld() && stickHeard() == 0.0f; }));
    XMapWindow(display_, parent_);
    XSync(display_, False);
    idleFor(50);
    button(1, false);
    idleFor(100);

    // A point of the pad that no element covers, low enough for the drag up.
    const CRect padSize = pad_->getViewSize();
    const CPoint empty(3, padSize.getHeight() - 4);
    for (int32_t e = 0; e < pad_->elementCount(); ++e)
        ASSERT_FALSE(pad_->hitRect(e).pointInside(empty)) << "element " << e;
    raise(static_cast<int>(padArea_.left + empty.x), static_cast<int>(padArea_.top + empty.y));
    EXPECT_EQ(stick(), 0.5f) << "a press on the empty pad moves no handle";
    button(1, false);
    idleFor(100);

    raise(x, y);
    EXPECT_TRUE(stepUntil([&] { return stick() > 0.75f; }));
    button(1, false);
    EXPECT_TRUE(stepUntil([&] { return stick() == 0.5f && !plugin_->stickHeld(); }));
    request(vst2::effEditClose);
    plugin_->engine().LibereStructureSortie(kStickUp, 0);
}

// The editor closed in the middle of a gesture made with real pointer events: what the gesture began ends
// with the close. A host that records the edit notices it hears, on which thread and whether inside its
// closing request.
struct HeardNotice
{
    int32_t opcode;
    int32_t index;
    std::thread::id thread;
    bool inClose;
};
std::mutex gHeardMutex;
std::vector<HeardNotice> gHeard;
bool gClosing = false; // the test thread is inside a closing request

intptr_t recordingHost(vst2::Descriptor* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt)
{
    if (opcode == vst2::audioMasterBeginEdit || opcode == vst2::audioMasterEndEdit)
    {
        const std::lock_guard<std::mutex> lock(gHeardMutex);
        gHeard.push_back({opcode, index, std::this_thread::get_id(), gClosing});
        return 1;
    }
    return drivingHost(effect, opcode, index, value, ptr, opt);
}

class EditorCloseX11 : public VeltoEditorX11
{
protected:
    static constexpr int32_t kKeyboardAreaPage = 226; // below 1/3 the keyboard area shows the on-screen keys
    static constexpr int32_t kDrift = 56;             // a knob of the main panel
    static constexpr int32_t kHeldNote = 60;

    void SetUp() override
    {
        VeltoEditorX11::SetUp();
        if (IsSkipped())
            return;
        plugin_.reset();
        plugin_ = rig_.make(&recordingHost);
        editor_ = plugin_->editor();
        const std::lock_guard<std::mutex> lock(gHeardMutex);
        gHeard.clear();
    }

    void TearDown() override
    {
        // A case that failed while the button was down leaves the display's pointer as it found it.
        if (held_)
            hold(false);
        VeltoEditorX11::TearDown();
    }
    void hold(bool down)
    {
        button(1, down);
        held_ = down;
    }

    std::vector<HeardNotice> heard(int32_t opcode, int32_t index)
    {
        const std::lock_guard<std::mutex> lock(gHeardMutex);
        std::vector<HeardNotice> out;
        for (const HeardNotice& notice : gHeard)
            if (notice.opcode == opcode && notice.index == index)
                out.push_back(notice);
        return out;
    }
    /// A host request that closes: the editor's (effEditClose) or the plug-in's (effClose, then the host lets
    /// the instance go).
    void closing(bool plugIn)
    {
        gClosing = true;
        if (plugIn)
        {
            request(vst2::effClose);
            plugin_.reset();
            editor_ = nullptr;
        }
        else
            request(vst2::effEditClose);
        gClosing = false;
    }
    /// The window point of the middle of the lower half of the on-screen key of note.
    CPoint keyPoint(int32_t note)
    {
        CViewContainer* page = editor_->panel(EditorPanel::Keyb);
        for (int32_t i = 0; page && i < page->getNbViews(); ++i)
            if (auto* keys = dynamic_cast<CElementClavierNouveau*>(page->getView(i)))
            {
                const CRect& zone = keys->zone(keys->NoteMidiToNoteAffiche(note)).Zone;
                const CRect size = keys->getViewSize();
                CPoint at(size.left + (zone.left + zone.right) / 2, size.top + zone.bottom - 4);
                keys->localToFrame(at);
                return at;
            }
        return CPoint(-1, -1);
    }
    /// The tag of the on-screen keyboard; -1 when its page is not built.
    int32_t keyboardTag()
    {
        CViewContainer* page = editor_->panel(EditorPanel::Keyb);
        for (int32_t i = 0; page && i < page->getNbViews(); ++i)
            if (auto* keys = dynamic_cast<CElementClavierNouveau*>(page->getView(i)))
                return keys->getTag();
        return -1;
    }
    /// Whether the engine holds note after one more block: what the editor queue brought it so far.
    bool sounding(int32_t note)
    {
        renderOutput(*plugin_, 512);
        return plugin_->engine().IsNoteActive(note) != 0;
    }
    CPoint knobPoint(int32_t tag)
    {
        CFrame* frame = editor_->getFrame();
        for (int32_t i = 0; i < frame->getNbViews(); ++i)
            if (auto* knob = dynamic_cast<CBoutonRotatif*>(frame->getView(i)); knob && knob->getTag() == tag)
                return knob->getViewSize().getCenter();
        return CPoint(-1, -1);
    }
    /// The loudest sample of both outputs over seconds of audio.
    float peakOver(double seconds)
    {
        std::vector<float> right;
        const std::vector<float> left =
            renderOutput(*plugin_, static_cast<int32_t>(seconds * kRenderRate), 512, &right);
        float peak = 0.0f;
        for (const std::vector<float>* channel : {&left, static_cast<const std::vector<float>*>(&right)})
            for (float x : *channel)
                peak = std::max(peak, std::fabs(x));
        return peak;
    }

    bool held_ = false; // the test holds button 1 down
};

TEST_F(EditorCloseX11, AKeyHeldOnTheOnScreenKeyboardWhenTheEditorClosesStopsSounding)
{
    struct Case
    {
        const char* name;
        bool reopen; // the editor opens again before the release, which then goes to its new window
    };
    const Case cases[] = {{"the editor closes", false}, {"the editor closes and opens again", true}};
    // The first second lets the plug-in finish starting: loading its program silences every note.
    peakOver(1.0);
    tick(*plugin_);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
        plugin_->setParameter(kKeyboardAreaPage, 0.0f);
        idleFor(100);
        ASSERT_TRUE(editor_->panelShown(EditorPanel::Keyb));
        const CPoint key = keyPoint(kHeldNote);
        ASSERT_GE(key.x, 0);
        pointerTo(static_cast<int>(key.x), static_cast<int>(key.y));
        idleFor(450); // no double click with the last case's press
        hold(true);
        idleFor(100);
        const float held = peakOver(0.5);
        EXPECT_GT(held, 1e-5f) << "the held key sounds (the test programs play quietly)";

        closing(false);
        if (c.reopen)
        {
            ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
            idleFor(50);
        }
        hold(false);
        idleFor(100);
        peakOver(1.0); // the note's release
        const float after = peakOver(1.0);
        EXPECT_LT(after, 1e-3f * held) << "60 dB down on both channels after the close";
        EXPECT_LT(after, 1e-7f) << "silence";
        if (c.reopen)
            request(vst2::effEditClose);
    }
}

using test::PointerTaker;

Window onlyChildOf(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    const Window child = count == 1 ? children[0] : 0;
    if (children)
        XFree(children);
    return child;
}

// A key held on the on-screen keyboard while the editor stays open but its window loses the pointer: the
// host hides it (some hosts unmap the editor's window, most the top-level window that holds theirs), or
// another program takes the pointer from a press the host passed on. No release will come, so the key ends
// its note there, through the editor queue as at a close, and the host hears the end of the keyboard's edit
// once, in that idle. A drag that merely goes outside the window keeps its key until the release. Either way
// a click on a key afterwards plays as ever.
TEST_F(EditorCloseX11, AKeyHeldWhenTheWindowIsHiddenOrLosesThePointerStopsThere)
{
    enum class Cut
    {
        Outside,           // the pointer leaves the window, the button held
        HideEditor,        // the host unmaps the editor's window
        HideHostTopLevel,  // the host unmaps its top-level window, which holds the one the editor opened in
        TakenFromSentPress // the host sent the press (no grab comes with it); another program grabs
    };
    struct Case
    {
        const char* name;
        Cut cut;
    };
    const Case cases[] = {
        {"the pointer leaves the window", Cut::Outside},
        {"the host hides the editor's window", Cut::HideEditor},
        {"the host hides its top-level window", Cut::HideHostTopLevel},
        {"another program takes the pointer from a press the host sent", Cut::TakenFromSentPress},
    };
    constexpr int32_t kLaterNote = 64;
    // The host opens the editor in a window of its own inside its top-level window.
    XWindowAttributes host;
    ASSERT_TRUE(XGetWindowAttributes(display_, parent_, &host));
    const Window inner = XCreateSimpleWindow(display_, parent_, 0, 0, static_cast<unsigned>(host.width),
                                             static_cast<unsigned>(host.height), 0, 0, 0);
    XMapWindow(display_, inner);
    XSync(display_, False);
    // Beside the window when the screen leaves room there, else below it.
    const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    const bool roomBeside = host.width + 40 < screenWidth;
    peakOver(1.0); // the plug-in finishes starting: loading its program silences every note
    tick(*plugin_);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            const std::lock_guard<std::mutex> lock(gHeardMutex);
            gHeard.clear();
        }
        ASSERT_EQ(request(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(inner))),
                  1);
        plugin_->setParameter(kKeyboardAreaPage, 0.0f);
        idleFor(100);
        ASSERT_TRUE(editor_->panelShown(EditorPanel::Keyb));
        const Window window = onlyChildOf(display_, inner);
        ASSERT_NE(window, 0u);
        const int32_t keys = keyboardTag();
        const CPoint key = keyPoint(kHeldNote);
        ASSERT_GE(key.x, 0);
        const int x = static_cast<int>(key.x);
        const int y = static_cast<int>(key.y);
        pointerTo(x, y);
        idleFor(450); // no double click with the last case's press
        const bool sent = c.cut == Cut::TakenFromSentPress;
        if (sent)
        {
            XEvent event{};
            XButtonEvent& press = event.xbutton;
            press.type = ButtonPress;
            press.window = window;
            press.root = DefaultRootWindow(display_);
            press.x = x;
            press.y = y;
            press.button = Button1;
            press.same_screen = True;
            XSendEvent(display_, window, False, ButtonPressMask, &event);
            XSync(display_, False);
        }
        else
            hold(true);
        idleFor(100);
        ASSERT_TRUE(sounding(kHeldNote)) << "the key plays";
        ASSERT_EQ(heard(vst2::audioMasterBeginEdit, keys).size(), 1u);

        std::unique_ptr<PointerTaker> taker;
        switch (c.cut)
        {
        case Cut::Outside:
            pointerTo(roomBeside ? host.width + 20 : x, roomBeside ? y : host.height + 20);
            break;
        case Cut::HideEditor:
            XUnmapWindow(display_, window);
            break;
        case Cut::HideHostTopLevel:
            XUnmapWindow(display_, parent_);
            break;
        case Cut::TakenFromSentPress:
            taker = std::make_unique<PointerTaker>();
            ASSERT_TRUE(taker->took());
            break;
        }
        XSync(display_, False);
        idleFor(100);
        const bool cut = c.cut != Cut::Outside;
        EXPECT_EQ(sounding(kHeldNote), !cut);
        const std::vector<HeardNotice> ends = heard(vst2::audioMasterEndEdit, keys);
        EXPECT_EQ(ends.size(), cut ? 1u : 0u);
        for (const HeardNotice& end : ends)
            EXPECT_FALSE(end.inClose) << "in the idle that found the pointer gone";

        // The window shown again and the button let go.
        taker.reset();
        XMapWindow(display_, c.cut == Cut::HideEditor ? window : parent_);
        XSync(display_, False);
        pointerTo(x, y);
        idleFor(50);
        if (!sent)
            hold(false);
        idleFor(100);
        EXPECT_FALSE(sounding(kHeldNote));
        EXPECT_EQ(heard(vst2::audioMasterEndEdit, keys).size(), 1u) << "one end for the one begin";

        // A later click on another key plays it while it lasts.
        const CPoint later = keyPoint(kLaterNote);
        pointerTo(static_cast<int>(later.x), static_cast<int>(later.y));
        idleFor(450);
        hold(true);
        idleFor(100);
        EXPECT_TRUE(sounding(kLaterNote));
        hold(false);
        idleFor(100);
        EXPECT_FALSE(sounding(kLaterNote));
        request(vst2::effEditClose);
    }
    XDestroyWindow(display_, inner);
}

/// The first view of that kind in container or the containers inside it that takes a press at its centre
/// for parameter; any of that kind for -1; null when none does.
template <class Kind> Kind* controlFor(CViewContainer* container, int32_t parameter)
{
    for (int32_t i = 0; container && i < container->getNbViews(); ++i)
    {
        CView* view = container->getView(i);
        if (auto* found = dynamic_cast<Kind*>(view))
        {
            CPoint centre = found->getViewSize().getCenter();
            container->localToFrame(centre);
            if (parameter < 0 || found->GetIndexVST(static_cast<int32_t>(centre.x),
                                                    static_cast<int32_t>(centre.y)) == parameter)
                return found;
        }
        if (auto* found = controlFor<Kind>(dynamic_cast<CViewContainer*>(view), parameter))
            return found;
    }
    return nullptr;
}

// A knob, the dual knob's inner knob or a fader dragged when the host hides the window that holds the
// editor's: the server ends the press's hold on the pointer, so the drag ends there as a close ends it, the
// control goes back to where the press found it and the host hears the begin and the end of its edit
// once, however the host hides the window (its top-level unmapped, withdrawn or moved into another window,
// or the window it gave the editor unmapped), whether it shows it again before the editor's next idle, and
// whether the button is let go while the window is hidden, over the window shown again or after a drag
// that went on there.
TEST_F(EditorCloseX11, AControlDraggedWhenTheHostHidesTheWindowGoesBackToWhereThePressFoundIt)
{
    enum class Control
    {
        Knob,
        DualKnob,
        Fader
    };
    enum class Hide
    {
        TopLevel,                 // unmapped, idled hidden, shown again, then let go
        TopLevelShownAtOnce,      // unmapped and shown again before the next idle; the drag goes on
        TopLevelLetGoWhileHidden, // let go while hidden, shown again, and only then idled
        TopLevelWhileOutside,     // the drag went outside the window first
        TopLevelWithdrawn,        // withdrawn, as a host takes a window off the screen for good
        TopLevelMoved,            // reparented into another window, under the pointer again at once
        HostWindow,               // the window the host gave the editor unmapped and shown again
    };
    struct Case
    {
        const char* name;
        Control control;
        Hide hide;
    };
    const Case cases[] = {
        {"knob, the top-level hidden", Control::Knob, Hide::TopLevel},
        {"knob, the top-level hidden and shown before the next idle", Control::Knob,
         Hide::TopLevelShownAtOnce},
        {"knob, let go while the top-level is hidden", Control::Knob, Hide::TopLevelLetGoWhileHidden},
        {"knob, the top-level hidden while the drag is outside", Control::Knob, Hide::TopLevelWhileOutside},
        {"knob, the top-level withdrawn", Control::Knob, Hide::TopLevelWithdrawn},
        {"knob, the top-level moved into another window", Control::Knob, Hide::TopLevelMoved},
        {"knob, the host's window hidden", Control::Knob, Hide::HostWindow},
        {"dual knob, the top-level hidden", Control::DualKnob, Hide::TopLevel},
        {"dual knob, the top-level hidden and shown before the next idle", Control::DualKnob,
         Hide::TopLevelShownAtOnce},
        {"fader, the top-level hidden", Control::Fader, Hide::TopLevel},
        {"fader, the top-level hidden and shown before the next idle", Control::Fader,
         Hide::TopLevelShownAtOnce},
    };
    constexpr int32_t kCutoff = 8; // the dual knob's inner knob
    constexpr int kDrag = 15;      // pixels up and right, twice
    // The host opens the editor in a window of its own inside its top-level window.
    XWindowAttributes host;
    ASSERT_TRUE(XGetWindowAttributes(display_, parent_, &host));
    const Window inner = XCreateSimpleWindow(display_, parent_, 0, 0, static_cast<unsigned>(host.width),
                                             static_cast<unsigned>(host.height), 0, 0, 0);
    XMapWindow(display_, inner);
    XSync(display_, False);
    const auto show = [this](Window window, bool shown)
    {
        if (shown)
            XMapWindow(display_, window);
        else
            XUnmapWindow(display_, window);
        XSync(display_, False);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            const std::lock_guard<std::mutex> lock(gHeardMutex);
            gHeard.clear();
        }
        ASSERT_EQ(request(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(inner))),
                  1);
        idleFor(100);
        CFrame* frame = editor_->getFrame();
        CControl* control = nullptr;
        int32_t tag = -1;
        switch (c.control)
        {
        case Control::Knob:
            tag = kDrift;
            control = controlFor<CBoutonRotatif>(frame, tag);
            break;
        case Control::DualKnob:
            tag = kCutoff;
            control = controlFor<CBoutonRotatifDouble>(frame, tag);
            break;
        case Control::Fader:
            control = controlFor<CBoutonLineaire>(frame, -1);
            tag = control ? control->getTag() : -1;
            break;
        }
        ASSERT_NE(control, nullptr);
        plugin_->setParameter(tag, 0.3f);
        const float start = plugin_->getParameter(tag);
        idleFor(450); // the control shows the start, and no press pairs with the last case's
        CPoint at = control->getViewSize().getCenter();
        if (auto* fader = dynamic_cast<CBoutonLineaire*>(control))
            at = fader->handleRect(fader->getValue()).getCenter(); // on the handle: the press drags
        control->getParentView()->localToFrame(at);
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        pointerTo(x, y);
        idleFor(50);
        hold(true);
        idleFor(50);
        for (int step = 1; step <= 2; ++step)
        {
            pointerTo(x + step * kDrag, y - step * kDrag);
            idleFor(50);
        }
        ASSERT_NE(plugin_->getParameter(tag), start) << "the drag moved the parameter";
        ASSERT_EQ(heard(vst2::audioMasterBeginEdit, tag).size(), 1u);
        if (c.hide == Hide::TopLevelWhileOutside)
        {
            pointerTo(host.width + 20, y);
            idleFor(50);
        }

        const bool moved = c.hide == Hide::TopLevelMoved;
        Window dock = 0;
        if (moved)
        {
            dock = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                       static_cast<unsigned>(host.width), static_cast<unsigned>(host.height),
                                       0, 0, 0);
            XReparentWindow(display_, parent_, dock, 0, 0);
            XMapWindow(display_, dock);
            XSync(display_, False);
        }
        else if (c.hide == Hide::TopLevelWithdrawn)
        {
            XWithdrawWindow(display_, parent_, DefaultScreen(display_));
            XSync(display_, False);
        }
        else
            show(c.hide == Hide::HostWindow ? inner : parent_, false);
        const Window hidden = c.hide == Hide::HostWindow ? inner : parent_;
        switch (c.hide)
        {
        case Hide::TopLevelShownAtOnce:
            show(hidden, true);
            break;
        case Hide::TopLevelLetGoWhileHidden:
            hold(false);
            show(hidden, true);
            break;
        default:
            break;
        }
        idleFor(100);
        if (!moved)
            show(hidden, true);
        // The drag goes on over the window shown again, then the button is let go there.
        pointerTo(x + 3 * kDrag, y - 3 * kDrag);
        idleFor(50);
        if (held_)
            hold(false);
        idleFor(100);
        EXPECT_EQ(plugin_->getParameter(tag), start) << "the parameter is back where the press found it";
        EXPECT_EQ(control->getValue(), start) << "and the control shows it there";
        EXPECT_EQ(heard(vst2::audioMasterBeginEdit, tag).size(), 1u);
        EXPECT_EQ(heard(vst2::audioMasterEndEdit, tag).size(), 1u) << "one end for the one begin";

        request(vst2::effEditClose);
        if (moved)
        {
            XReparentWindow(display_, parent_, DefaultRootWindow(display_), 0, 0);
            XDestroyWindow(display_, dock);
            XSync(display_, False);
        }
    }
    XDestroyWindow(display_, inner);
}

TEST_F(EditorCloseX11, AKnobDragCutByACloseEndsItsEditOnceInTheClosingRequest)
{
    struct Case
    {
        const char* name;
        bool plugIn; // the host closes the plug-in with the editor open, else the editor
    };
    const Case cases[] = {{"the editor closes", false}, {"the host closes the plug-in", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!plugin_)
        {
            plugin_ = rig_.make(&recordingHost);
            editor_ = plugin_->editor();
        }
        {
            const std::lock_guard<std::mutex> lock(gHeardMutex);
            gHeard.clear();
        }
        ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
        idleFor(100);
        const CPoint centre = knobPoint(kDrift);
        ASSERT_GE(centre.x, 0);
        const int x = static_cast<int>(centre.x);
        const int y = static_cast<int>(centre.y);
        pointerTo(x, y);
        idleFor(450);
        hold(true);
        idleFor(50);
        pointerTo(x, y - 20);
        idleFor(50);
        ASSERT_EQ(heard(vst2::audioMasterBeginEdit, kDrift).size(), 1u) << "the drag began an edit";
        ASSERT_EQ(heard(vst2::audioMasterEndEdit, kDrift).size(), 0u);

        closing(c.plugIn);
        const std::vector<HeardNotice> ends = heard(vst2::audioMasterEndEdit, kDrift);
        EXPECT_EQ(ends.size(), 1u) << "one end for the one begin";
        for (const HeardNotice& end : ends)
        {
            EXPECT_TRUE(end.inClose) << "before the close returned";
            EXPECT_EQ(end.thread, std::this_thread::get_id()) << "on the closing thread";
        }

        // The release comes after the close; with the editor open again, over its new window.
        if (!c.plugIn)
        {
            ASSERT_EQ(request(vst2::effEditOpen, 0, 0, parentHandle()), 1);
            idleFor(50);
        }
        hold(false);
        if (!c.plugIn)
        {
            idleFor(100);
            request(vst2::effEditClose);
        }
        EXPECT_EQ(heard(vst2::audioMasterEndEdit, kDrift).size(), 1u) << "the release sent nothing";
        EXPECT_EQ(heard(vst2::audioMasterBeginEdit, kDrift).size(), 1u);
    }
}

} // namespace
} // namespace velto::test
