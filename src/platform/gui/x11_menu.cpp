#include "platform/gui/x11_menu.h"

#include "platform/gui/bitmap.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/menu_panel.h"
#include "platform/gui/option_menu.h"
#include "platform/gui/x11_input.h"

#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace velto::gui
{

namespace
{

constexpr int kMinWidth = 80;
constexpr unsigned long kOpeningClickMs =
    300;                              // a release this soon after opening belongs to the opening click
constexpr int kIdleWaitMs = 100;      // how long the loop sleeps with nothing to do
constexpr int kAutoScrollMs = 40;     // the pointer resting on an arrow scrolls this often...
constexpr int kAutoScrollPixels = 10; // ...by this much
constexpr int kArrowClickPixels = 20; // a click on an arrow scrolls a row

using Clock = std::chrono::steady_clock;

struct Level
{
    std::unique_ptr<MenuPanel> panel;
    Window window = 0;
    cairo_surface_t* surface = nullptr;
};

class MenuSession
{
public:
    MenuSession(Display* display, const std::function<void(const XEvent&)>& other)
        : display_(display), other_(other), screen_(0, 0, DisplayWidth(display, DefaultScreen(display)),
                                                    DisplayHeight(display, DefaultScreen(display)))
    {
    }

    ~MenuSession()
    {
        while (!levels_.empty())
            closeLevel();
        XUngrabPointer(display_, CurrentTime);
        XUngrabKeyboard(display_, CurrentTime);
        XFlush(display_);
    }

    bool run(COptionMenu* menu, int rootX, int rootY, MenuChoice& choice)
    {
        auto panel = std::make_unique<MenuPanel>(
            menu, std::max<int>(kMinWidth, static_cast<int>(menu->getViewSize().getWidth())));
        panel->placeAt(CPoint(rootX, rootY), screen_);
        openLevel(std::move(panel));
        Window first = levels_.front().window;
        if (XGrabPointer(display_, first, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess)
            return false;
        XGrabKeyboard(display_, first, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        bool openingRelease = true;
        Time opened = CurrentTime;
        for (;;)
        {
            if (XPending(display_) == 0)
            {
                // With the pointer on an arrow the loop wakes to scroll.
                const bool scrolling = arrowUnderPointer() != 0;
                pollfd entry{ConnectionNumber(display_), POLLIN, 0};
                poll(&entry, 1, scrolling ? kAutoScrollMs : kIdleWaitMs);
                autoScroll();
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            switch (event.type)
            {
            case Expose:
                if (Level* level = levelOf(event.xexpose.window))
                    paint(*level);
                else
                    other_(event);
                break;
            case MotionNotify:
                track(event.xmotion.x_root, event.xmotion.y_root);
                autoScroll();
                break;
            case ButtonPress:
            {
                const XButtonEvent& press = event.xbutton;
                if (opened == CurrentTime)
                    opened = press.time;
                CMouseWheelAxis axis;
                float distance = 0;
                if (wheelStep(press.button, axis, distance))
                {
                    // The wheel scrolls the menu under the pointer; it never picks or closes.
                    if (axis == kMouseWheelAxisY)
                        wheel(press.x_root, press.y_root, distance);
                    break;
                }
                if (!hit(press.x_root, press.y_root))
                    return false; // a click outside closes the menu
                openingRelease = false;
                if (Level* level = levelAt(press.x_root, press.y_root))
                    if (const int arrow = level->panel->arrowAt(CPoint(press.x_root, press.y_root)))
                        scroll(*level, arrow * kArrowClickPixels);
                track(press.x_root, press.y_root);
                break;
            }
            case ButtonRelease:
            {
                const XButtonEvent& release = event.xbutton;
                CMouseWheelAxis axis;
                float distance = 0;
                if (wheelStep(release.button, axis, distance))
                    break;
                if (opened == CurrentTime)
                    opened = release.time;
                if (openingRelease && release.time - opened < kOpeningClickMs)
                {
                    openingRelease = false;
                    break;
                }
                openingRelease = false;
                track(release.x_root, release.y_root);
                if (pick(choice))
                    return true;
                break;
            }
            case KeyPress:
            {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Escape)
                    return false;
                if (key == XK_Up || key == XK_Down)
                    step(key == XK_Down ? 1 : -1);
                else if (key == XK_Right)
                    enterSubmenu();
                else if (key == XK_Left && levels_.size() > 1)
                    closeLevel();
                else if (key == XK_Return || key == XK_KP_Enter)
                {
                    if (pick(choice))
                        return true;
                    enterSubmenu();
                }
                break;
            }
            default:
                other_(event);
                break;
            }
        }
    }

private:
    Level* levelOf(Window window)
    {
        for (Level& level : levels_)
            if (level.window == window)
                return &level;
        return nullptr;
    }

    /// The deepest level under the screen point, or null.
    Level* levelAt(int x, int y)
    {
        for (size_t depth = levels_.size(); depth-- > 0;)
            if (levels_[depth].panel->bounds().pointInside(CPoint(x, y)))
                return &levels_[depth];
        return nullptr;
    }

    bool hit(int x, int y) { return levelAt(x, y) != nullptr; }

    int arrowUnderPointer()
    {
        Level* level = levelAt(pointerX_, pointerY_);
        return level ? level->panel->arrowAt(CPoint(pointerX_, pointerY_)) : 0;
    }

    void openLevel(std::unique_ptr<MenuPanel> panel)
    {
        Level level;
        const CRect bounds = panel->bounds();
        const auto width = static_cast<unsigned>(bounds.getWidth());
        const auto height = static_cast<unsigned>(bounds.getHeight());
        level.panel = std::move(panel);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        level.window =
            XCreateWindow(display_, DefaultRootWindow(display_), static_cast<int>(bounds.left),
                          static_cast<int>(bounds.top), width, height, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        level.surface = cairo_xlib_surface_create(display_, level.window,
                                                  DefaultVisual(display_, DefaultScreen(display_)),
                                                  static_cast<int>(width), static_cast<int>(height));
        XMapRaised(display_, level.window);
        XFlush(display_);
        levels_.push_back(std::move(level));
    }

    void closeLevel()
    {
        Level& level = levels_.back();
        cairo_surface_destroy(level.surface);
        XDestroyWindow(display_, level.window);
        levels_.pop_back();
        if (!levels_.empty())
            paint(levels_.back());
    }

    /// Closes the levels below depth.
    void closeBelow(size_t depth)
    {
        while (levels_.size() > depth + 1)
            closeLevel();
    }

    void paint(Level& level)
    {
        const CRect bounds = level.panel->bounds();
        auto picture = CPlatformBitmap::create(static_cast<int32_t>(bounds.getWidth()),
                                               static_cast<int32_t>(bounds.getHeight()));
        if (!picture)
            return;
        {
            CDrawContext context(picture->surface());
            level.panel->draw(context);
        }
        cairo_t* cr = cairo_create(level.surface);
        cairo_set_source_surface(cr, picture->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(level.surface);
        XFlush(display_);
    }

    void track(int x, int y)
    {
        pointerX_ = x;
        pointerY_ = y;
        const CPoint where(x, y);
        for (size_t depth = levels_.size(); depth-- > 0;)
        {
            MenuPanel& panel = *levels_[depth].panel;
            if (!panel.bounds().pointInside(where))
                continue;
            const int row = panel.entryAt(where);
            if (levels_.size() > depth + 1 &&
                levels_[depth + 1].panel->menu() != panel.menu()->getSubMenu(row))
                closeBelow(depth);
            if (panel.setHighlight(row))
            {
                paint(levels_[depth]);
                if (panel.menu()->getSubMenu(panel.highlight()) && levels_.size() == depth + 1)
                    openSubmenu(depth);
            }
            return;
        }
    }

    /// Scrolls level; the sub-menus beside it close, as their rows moved away.
    void scroll(Level& level, int pixels)
    {
        if (!level.panel->scrollBy(pixels))
            return;
        const size_t depth = static_cast<size_t>(&level - levels_.data());
        closeBelow(depth);
        paint(levels_[depth]);
    }

    void wheel(int x, int y, float distance)
    {
        Level* level = levelAt(x, y);
        if (!level)
            return;
        const size_t depth = static_cast<size_t>(level - levels_.data());
        if (!level->panel->wheel(distance))
            return;
        closeBelow(depth);
        // The highlight follows the row that came under the pointer.
        levels_[depth].panel->setHighlight(levels_[depth].panel->entryAt(CPoint(x, y)));
        paint(levels_[depth]);
    }

    void autoScroll()
    {
        const int arrow = arrowUnderPointer();
        const Clock::time_point now = Clock::now();
        if (arrow == 0)
        {
            lastAutoScroll_ = now;
            return;
        }
        if (now - lastAutoScroll_ < std::chrono::milliseconds(kAutoScrollMs))
            return;
        lastAutoScroll_ = now;
        scroll(*levelAt(pointerX_, pointerY_), arrow * kAutoScrollPixels);
    }

    void openSubmenu(size_t depth)
    {
        const MenuPanel& parent = *levels_[depth].panel;
        const int row = parent.highlight();
        COptionMenu* sub = parent.menu()->getSubMenu(row);
        CMenuItem* item = parent.menu()->getEntry(row);
        if (!sub || !item || !item->isEnabled() || sub->getNbEntries() == 0 || !parent.isInView(row))
            return;
        auto panel = std::make_unique<MenuPanel>(sub, kMinWidth);
        panel->placeBeside(parent, row, screen_);
        openLevel(std::move(panel));
    }

    void step(int direction)
    {
        Level& level = levels_.back();
        if (level.panel->step(direction))
            paint(level);
    }

    void enterSubmenu()
    {
        const size_t depth = levels_.size() - 1;
        const MenuPanel& panel = *levels_[depth].panel;
        if (!panel.menu()->getSubMenu(panel.highlight()))
            return;
        openSubmenu(depth);
        if (levels_.size() > depth + 1)
            step(1);
    }

    bool pick(MenuChoice& choice)
    {
        const MenuPanel& deepest = *levels_.back().panel;
        if (deepest.highlight() < 0 || !deepest.menu()->isSelectable(deepest.highlight()))
            return false;
        choice.path.clear();
        for (const Level& level : levels_)
            choice.path.push_back(level.panel->highlight());
        return true;
    }

    Display* display_;
    const std::function<void(const XEvent&)>& other_;
    const CRect screen_;
    std::vector<Level> levels_;
    int pointerX_ = -1;
    int pointerY_ = -1;
    Clock::time_point lastAutoScroll_ = Clock::now();
};

} // namespace

bool runX11Menu(Display* display, COptionMenu* menu, int rootX, int rootY, MenuChoice& choice,
                const std::function<void(const XEvent&)>& other)
{
    if (!display || !menu || menu->getNbEntries() == 0)
        return false;
    MenuSession session(display, other);
    return session.run(menu, rootX, rootY, choice);
}

} // namespace velto::gui
