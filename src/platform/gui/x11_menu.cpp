/*
 * Shows an option menu and its sub-menus as a stack of override-redirect X windows, one Level per
 * open menu. It runs a private event loop until an entry is picked or the menu is dismissed.
 * MenuSession::run grabs the pointer and keyboard and routes events. Pointer positions go through
 * track, which finds the deepest level under the pointer, closes levels that no longer match and
 * opens the sub-menu of a newly highlighted row. Keys go through step, enterSubmenu and
 * closeLevel, and pick turns the highlights of all open levels into the chosen path. Each level
 * holds a reference on its menu from openLevel to closeLevel, and the destructor closes every
 * level and drops the grabs.
 */
#include "platform/gui/x11_menu.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/option_menu.h"

#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velto::gui
{

namespace
{

constexpr int kRowHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kTextLeft = 22;  // room for the check mark
constexpr int kTextRight = 24; // room for the sub-menu arrow
constexpr int kMinWidth = 80;
constexpr unsigned long kOpeningClickMs =
    300; // a release this soon after opening belongs to the opening click
constexpr CColor kMenuBack{248, 248, 248, 255};
constexpr CColor kMenuText{20, 20, 20, 255};
constexpr CColor kMenuDisabled{150, 150, 150, 255};
constexpr CColor kMenuHighlight{52, 101, 164, 255};
constexpr CColor kMenuBorder{90, 90, 90, 255};

// One open menu window: its screen rectangle, a cairo surface over the window, the row layout in
// window coordinates, and the highlighted row (-1 for none).
struct Level
{
    COptionMenu* menu = nullptr;
    Window window = 0;
    cairo_surface_t* surface = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<int> rowTop; // one per entry, plus the bottom
    int highlight = -1;
};

class MenuSession
{
public:
    MenuSession(Display* display, const std::function<void(const XEvent&)>& other)
        : display_(display), other_(other)
    {
    }

    ~MenuSession()
    {
        // Closing the deepest level first keeps each level's parent in levels_ when closeLevel
        // repaints it. This also runs when run returns early, as after a failed grab.
        while (!levels_.empty())
            closeLevel();
        XUngrabPointer(display_, CurrentTime);
        XUngrabKeyboard(display_, CurrentTime);
        XFlush(display_);
    }

    bool run(COptionMenu* menu, int rootX, int rootY, MenuChoice& choice)
    {
        openLevel(menu, rootX, rootY,
                  std::max<int>(kMinWidth, static_cast<int>(menu->getViewSize().getWidth())));
        Window first = levels_.front().window;
        if (XGrabPointer(display_, first, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess)
            return false;
        XGrabKeyboard(display_, first, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        bool openingRelease = true;
        Time opened = CurrentTime;
        for (;;)
        {
            // Waits on the connection's socket for at most 100 ms instead of blocking in
            // XNextEvent, then checks again.
            if (XPending(display_) == 0)
            {
                pollfd entry{ConnectionNumber(display_), POLLIN, 0};
                poll(&entry, 1, 100);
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
                break;
            case ButtonPress:
                if (opened == CurrentTime)
                    opened = event.xbutton.time;
                // Any press outside every open level ends the session with no choice.
                if (!hit(event.xbutton.x_root, event.xbutton.y_root))
                    return false; // a click outside closes the menu
                openingRelease = false;
                track(event.xbutton.x_root, event.xbutton.y_root);
                break;
            case ButtonRelease:
            {
                if (opened == CurrentTime)
                    opened = event.xbutton.time;
                // A release that comes before any press inside the menu sets opened to its own
                // time, so the difference is 0 and it is ignored as the end of the opening click.
                // After that first button event, releases are handled.
                if (openingRelease && event.xbutton.time - opened < kOpeningClickMs)
                {
                    openingRelease = false;
                    break;
                }
                openingRelease = false;
                track(event.xbutton.x_root, event.xbutton.y_root);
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
                    // Return picks a selectable row; otherwise it tries to enter the highlighted
                    // row's sub-menu.
                    if (pick(choice))
                        return true;
                    enterSubmenu();
                }
                break;
            }
            default:
                // Events the menu doesn't use, including those for other windows, go to other so
                // that the editor keeps running.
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

    bool hit(int x, int y) const
    {
        for (const Level& level : levels_)
            if (x >= level.x && x < level.x + level.width && y >= level.y && y < level.y + level.height)
                return true;
        return false;
    }

    static bool usable(COptionMenu* menu, int index)
    {
        CMenuItem* item = menu->getEntry(index);
        return item && item->isEnabled() && !item->isTitle() && !item->isSeparator();
    }

    void openLevel(COptionMenu* menu, int x, int y, int minWidth)
    {
        // This is paired with forget in closeLevel, so the menu stays alive while its window is
        // open.
        menu->remember();
        Level level;
        level.menu = menu;
        // Width from the longest title, measured with the kit's font.
        auto scratch = CPlatformBitmap::create(1, 1);
        CDrawContext measure(scratch->surface());
        measure.setFont(menu->getFont());
        int textWidth = 0;
        // Rows start at 1, inside the top border. Example: an item, a separator and an item give
        // rowTop 1, 21, 28 and a bottom of 48, so the height is 49.
        int top = 1;
        for (int i = 0; i < menu->getNbEntries(); ++i)
        {
            CMenuItem* item = menu->getEntry(i);
            level.rowTop.push_back(top);
            top += item->isSeparator() ? kSeparatorHeight : kRowHeight;
            textWidth =
                std::max(textWidth, static_cast<int>(std::ceil(measure.getStringWidth(item->getTitle()))));
        }
        level.rowTop.push_back(top);
        // The rows lie inside the one-pixel border: the widest title must fit between the check and the
        // sub-menu arrow without being cut.
        level.width = std::max(minWidth, textWidth + kTextLeft + kTextRight + 2);
        level.height = top + 1;
        // Keep the menu on the screen.
        const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
        const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
        // Example: x 1900 on a 1920-wide screen with width 108 becomes 1812. A menu wider than the
        // screen goes to 0.
        level.x = std::max(0, std::min(x, screenWidth - level.width));
        level.y = std::max(0, std::min(y, screenHeight - level.height));

        XSetWindowAttributes attributes{};
        // Override-redirect keeps the window manager from placing or decorating the pop-up.
        attributes.override_redirect = True;
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        level.window = XCreateWindow(display_, DefaultRootWindow(display_), level.x, level.y,
                                     static_cast<unsigned>(level.width), static_cast<unsigned>(level.height),
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWEventMask, &attributes);
        level.surface = cairo_xlib_surface_create(display_, level.window,
                                                  DefaultVisual(display_, DefaultScreen(display_)),
                                                  level.width, level.height);
        XMapRaised(display_, level.window);
        XFlush(display_);
        levels_.push_back(level);
    }

    void closeLevel()
    {
        Level& level = levels_.back();
        cairo_surface_destroy(level.surface);
        XDestroyWindow(display_, level.window);
        level.menu->forget();
        levels_.pop_back();
        // The parent is repainted because the closed window may have covered part of it.
        if (!levels_.empty())
            paint(levels_.back());
    }

    void paint(Level& level)
    {
        // Drawing goes to an offscreen bitmap first and is copied to the window in one paint, so
        // the window is updated as a whole.
        auto picture = CPlatformBitmap::create(level.width, level.height);
        if (!picture)
            return;
        {
            CDrawContext context(picture->surface());
            COptionMenu* menu = level.menu;
            context.setFillColor(kMenuBack);
            context.drawRect(CRect(0, 0, level.width, level.height), kDrawFilled);
            context.setFrameColor(kMenuBorder);
            context.drawRect(CRect(0, 0, level.width, level.height), kDrawStroked);
            context.setFont(menu->getFont());
            for (int i = 0; i < menu->getNbEntries(); ++i)
            {
                CMenuItem* item = menu->getEntry(i);
                const CRect row(1, level.rowTop[static_cast<size_t>(i)], level.width - 1,
                                level.rowTop[static_cast<size_t>(i) + 1]);
                if (item->isSeparator())
                {
                    context.setFrameColor(kMenuDisabled);
                    const CCoord y = std::floor(row.getCenter().y);
                    context.drawLine(CPoint(row.left + 4, y), CPoint(row.right - 4, y));
                    continue;
                }
                // The highlight is shown only on rows that can be picked or that open a sub-menu.
                const bool lit = i == level.highlight && (usable(menu, i) || item->getSubmenu());
                if (lit)
                {
                    context.setFillColor(kMenuHighlight);
                    context.drawRect(row, kDrawFilled);
                }
                const CColor ink = lit ? kWhiteCColor : (usable(menu, i) ? kMenuText : kMenuDisabled);
                context.setFontColor(ink);
                context.drawString(item->getTitle(),
                                   CRect(row.left + kTextLeft, row.top, row.right - kTextRight, row.bottom),
                                   kLeftText);
                context.setFrameColor(ink);
                context.setLineWidth(2);
                if (menu->isShownChecked(i))
                {
                    const CCoord y = row.getCenter().y;
                    context.drawLine(CPoint(7, y), CPoint(10, y + 3));
                    context.drawLine(CPoint(10, y + 3), CPoint(16, y - 4));
                }
                if (item->getSubmenu())
                {
                    const CCoord y = row.getCenter().y;
                    context.drawLine(CPoint(row.right - 12, y - 4), CPoint(row.right - 8, y));
                    context.drawLine(CPoint(row.right - 8, y), CPoint(row.right - 12, y + 4));
                }
                context.setLineWidth(1);
            }
        }
        cairo_t* cr = cairo_create(level.surface);
        cairo_set_source_surface(cr, picture->surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(level.surface);
        XFlush(display_);
    }

    int rowAt(const Level& level, int y) const
    {
        // y is a screen coordinate. Outside every row, the border pixels included, the result is
        // -1.
        const int local = y - level.y;
        for (size_t i = 0; i + 1 < level.rowTop.size(); ++i)
            if (local >= level.rowTop[i] && local < level.rowTop[i + 1])
                return static_cast<int>(i);
        return -1;
    }

    void track(int x, int y)
    {
        // Searches from the deepest level up, so an overlapping sub-menu wins over its parent.
        for (size_t depth = levels_.size(); depth-- > 0;)
        {
            Level& level = levels_[depth];
            if (x < level.x || x >= level.x + level.width || y < level.y || y >= level.y + level.height)
                continue;
            // Deeper levels survive only while the next one is the sub-menu of the row under the
            // pointer. Moving to another row of a parent closes them.
            while (levels_.size() > depth + 1 &&
                   levels_[depth + 1].menu != level.menu->getSubMenu(rowAt(level, y)))
                closeLevel();
            Level& current = levels_[depth];
            const int row = rowAt(current, y);
            if (row != current.highlight)
            {
                current.highlight = row;
                paint(current);
                // A sub-menu opens only when the highlight changed and nothing deeper is open.
                if (COptionMenu* sub = current.menu->getSubMenu(row); sub && levels_.size() == depth + 1)
                    openSubmenu(depth, row);
            }
            return;
        }
    }

    void openSubmenu(size_t depth, int row)
    {
        Level& level = levels_[depth];
        COptionMenu* sub = level.menu->getSubMenu(row);
        CMenuItem* item = level.menu->getEntry(row);
        // Disabled entries and empty sub-menus open nothing.
        if (!sub || !item || !item->isEnabled() || sub->getNbEntries() == 0)
            return;
        // The sub-menu overlaps the parent's right edge by 2 pixels, and the -1 cancels its
        // 1-pixel border so its first row lines up with the row. With the level at y 100 and
        // rowTop 21, the sub-menu goes to 120 and its first row starts at 121.
        openLevel(sub, level.x + level.width - 2, level.y + level.rowTop[static_cast<size_t>(row)] - 1,
                  kMinWidth);
    }

    void step(int direction)
    {
        Level& level = levels_.back();
        const int count = level.menu->getNbEntries();
        // Wraps around the entries and stops after one full turn. From no highlight (-1), a step
        // down lands first on row 0. If no row is usable, the highlight stays as it was.
        for (int tries = 0, row = level.highlight; tries < count; ++tries)
        {
            row = (row + direction + count) % count;
            if (usable(level.menu, row) || level.menu->getSubMenu(row))
            {
                level.highlight = row;
                paint(level);
                return;
            }
        }
    }

    void enterSubmenu()
    {
        const size_t depth = levels_.size() - 1;
        const int row = levels_[depth].highlight;
        if (!levels_[depth].menu->getSubMenu(row))
            return;
        openSubmenu(depth, row);
        // If the sub-menu opened, levels_.back() is now that sub-menu, so step highlights its
        // first usable row.
        if (levels_.size() > depth + 1)
            step(1);
    }

    bool pick(MenuChoice& choice)
    {
        const Level& deepest = levels_.back();
        if (deepest.highlight < 0 || !deepest.menu->isSelectable(deepest.highlight))
            return false;
        choice.path.clear();
        // The path lists one highlight per level, from the top menu down to the picked entry.
        for (const Level& level : levels_)
            choice.path.push_back(level.highlight);
        return true;
    }

    Display* display_;
    // Refers to the caller's function; the session lives only inside runX11Menu, while that
    // argument is alive.
    const std::function<void(const XEvent&)>& other_;
    std::vector<Level> levels_;
};

} // namespace

bool runX11Menu(Display* display, COptionMenu* menu, int rootX, int rootY, MenuChoice& choice,
                const std::function<void(const XEvent&)>& other)
{
    // Nothing is opened or grabbed for a missing display, a missing menu or an empty menu.
    if (!display || !menu || menu->getNbEntries() == 0)
        return false;
    MenuSession session(display, other);
    return session.run(menu, rootX, rootY, choice);
}

} // namespace velto::gui
