// MenuPanel — one open level of a pop-up menu, apart from the window that shows it: where its rows lie, how
// it fits the screen (a menu taller than the screen scrolls, with an arrow at each end), the highlighted row,
// the wheel and key moves, and its picture.
#pragma once

#include "platform/gui/geometry.h"

#include <vector>

namespace velto
{
class CDrawContext;
class COptionMenu;
} // namespace velto

namespace velto::gui
{

class MenuPanel
{
public:
    /// Lays out menu's rows, at least minWidth wide (the widest title sets the width otherwise). The panel
    /// keeps a reference on menu while it lives.
    MenuPanel(COptionMenu* menu, int minWidth);
    ~MenuPanel();
    MenuPanel(const MenuPanel&) = delete;
    MenuPanel& operator=(const MenuPanel&) = delete;

    /// Puts the top-left corner at where, moved as little as needed to lie on screen; a menu taller than
    /// the screen takes the screen's height and scrolls.
    void placeAt(const CPoint& where, const CRect& screen);
    /// Puts a sub-menu beside entry of parent: to its right, or to its left when the right has no room.
    void placeBeside(const MenuPanel& parent, int entry, const CRect& screen);

    COptionMenu* menu() const { return menu_; }
    /// Screen coordinates.
    CRect bounds() const;
    /// Whether the rows are taller than the panel (the arrows are shown).
    bool scrolls() const { return viewHeight_ < contentHeight_; }

    /// The entry whose row lies under the screen point p, or -1 (outside, on an arrow, past the rows).
    int entryAt(const CPoint& p) const;
    /// The scroll arrow under p: -1 the upper, +1 the lower, 0 none.
    int arrowAt(const CPoint& p) const;
    /// The screen top of entry's row as it is shown now.
    int rowTop(int entry) const;
    /// Whether the whole row of entry is in view.
    bool isInView(int entry) const;

    /// Scrolls by pixels (positive shows later rows), within the rows; true when the view moved.
    bool scrollBy(int pixels);
    /// One notch of the vertical wheel per unit of distance (positive upwards, as the kit's wheel events).
    bool wheel(float distance);

    /// Whether the highlight may rest on entry: an entry that can be picked or that opens a sub-menu.
    bool canHighlight(int entry) const;
    int highlight() const { return highlight_; }
    /// Highlights entry (-1 for none; an entry that cannot take the highlight counts as none). True when
    /// the highlight changed.
    bool setHighlight(int entry);
    /// The next entry that can take the highlight in direction (+1 down, -1 up), past the ends round to the
    /// other end, scrolled into view; from no highlight, Down starts at the first entry and Up at the last.
    /// False when no entry can take it.
    bool step(int direction);

    /// Draws the panel with its top-left corner at (0, 0).
    void draw(CDrawContext& context) const;

private:
    int viewTop() const;
    void scrollIntoView(int entry);

    COptionMenu* menu_;
    std::vector<int> rowTop_; // one per entry and one for the end, from the top of the first row
    int width_ = 0;
    int contentHeight_ = 0; // all rows
    int viewHeight_ = 0;    // the rows' part of the panel
    int x_ = 0;
    int y_ = 0;
    int scroll_ = 0; // how far the rows are scrolled up
    int highlight_ = -1;
};

} // namespace velto::gui
