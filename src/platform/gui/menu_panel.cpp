/*
 * Lays out one level of a pop-up menu as a column of rows, and keeps its screen place, scroll
 * offset and highlight. The constructor measures the titles once and stores each row's top in
 * content coordinates. placeAt, or placeBeside for a sub-menu, must run next, because it fixes the
 * visible height and so decides whether scroll arrows appear. Hit tests, scrolling and drawing all
 * convert between screen points and content offsets through viewTop and scroll_. The panel holds a
 * reference on its menu from construction to destruction, and it reads entries and flags from the
 * menu live while drawing.
 */
#include "platform/gui/menu_panel.h"

#include "platform/gui/bitmap.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/option_menu.h"

#include <algorithm>
#include <cmath>

namespace velto::gui
{

namespace
{

constexpr int kRowHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kBorder = 1;
constexpr int kArrowHeight = 16; // the strip at each end of a menu that scrolls
constexpr int kWheelRows = 3;    // rows scrolled by one notch of the wheel
constexpr int kTextLeft = 22;    // room for the check mark
constexpr int kTextRight = 24;   // room for the sub-menu arrow
constexpr int kSubmenuOverlap = 2;
constexpr CColor kMenuBack{248, 248, 248, 255};
constexpr CColor kMenuText{20, 20, 20, 255};
constexpr CColor kMenuDisabled{150, 150, 150, 255};
constexpr CColor kMenuHighlight{52, 101, 164, 255};
constexpr CColor kMenuBorder{90, 90, 90, 255};

/// A chevron of half-width w around centre, pointing by (dx, dy): right (1, 0), up (0, -1), down (0, 1).
void drawChevron(CDrawContext& context, const CPoint& centre, CCoord w, int dx, int dy)
{
    // The tip sits w/2 ahead of centre and both arms sit w/2 behind it, spread w to either side.
    // For right (1, 0) and w 4, the points are tip (cx+2, cy), a (cx-2, cy-4) and b (cx-2, cy+4).
    const CPoint tip(centre.x + dx * w / 2, centre.y + dy * w / 2);
    const CPoint a(centre.x - dx * w / 2 - dy * w, centre.y - dy * w / 2 - dx * w);
    const CPoint b(centre.x - dx * w / 2 + dy * w, centre.y - dy * w / 2 + dx * w);
    context.drawLine(a, tip);
    context.drawLine(tip, b);
}

} // namespace

MenuPanel::MenuPanel(COptionMenu* menu, int minWidth) : menu_(menu)
{
    // The reference is held until forget in the destructor, so the menu outlives every read the
    // panel makes of it.
    menu_->remember();
    // Width from the longest title, measured with the menu's font.
    auto scratch = CPlatformBitmap::create(1, 1);
    // The 1-by-1 bitmap only gives the context a surface to measure text on; nothing drawn on it
    // is kept.
    CDrawContext measure(scratch->surface());
    measure.setFont(menu_->getFont());
    int textWidth = 0;
    int top = 0;
    for (int i = 0; i < menu_->getNbEntries(); ++i)
    {
        CMenuItem* item = menu_->getEntry(i);
        // Each entry gets one top, and the end is pushed after the loop, so row i spans rowTop_[i]
        // to rowTop_[i + 1]. For a row, a separator and a row, the tops are 0, 20, 27 and 47.
        rowTop_.push_back(top);
        top += item->isSeparator() ? kSeparatorHeight : kRowHeight;
        // Widths are rounded up, so a fractional measure never leaves a title a pixel short. A
        // widest title of 100 pixels gives a panel width of 100 + 22 + 24 + 2 = 148, unless
        // minWidth is larger.
        textWidth =
            std::max(textWidth, static_cast<int>(std::ceil(measure.getStringWidth(item->getTitle()))));
    }
    rowTop_.push_back(top);
    contentHeight_ = top;
    // Until placeAt runs, the whole column counts as visible and nothing scrolls.
    viewHeight_ = top;
    // The rows lie inside the border: the widest title must fit between the check and the sub-menu arrow
    // without being cut.
    width_ = std::max(minWidth, textWidth + kTextLeft + kTextRight + 2 * kBorder);
}

MenuPanel::~MenuPanel()
{
    menu_->forget();
}

void MenuPanel::placeAt(const CPoint& where, const CRect& screen)
{
    // The visible height is settled first, because bounds() and scrolls() below depend on it.
    // Example: on a 500-pixel screen, an 800-pixel column gets 500 - 2 - 32 = 466 visible pixels,
    // the panel fills the screen, and scroll_ may range from 0 to 334.
    const int screenTop = static_cast<int>(screen.top);
    const int screenHeight = static_cast<int>(screen.getHeight());
    // Rows taller than the screen share it with the two arrows.
    viewHeight_ = contentHeight_ + 2 * kBorder <= screenHeight
                      ? contentHeight_
                      : std::max(kRowHeight, screenHeight - 2 * kBorder - 2 * kArrowHeight);
    // Clamping keeps an earlier scroll valid after the view changes size.
    scroll_ = std::clamp(scroll_, 0, contentHeight_ - viewHeight_);
    const CRect size = bounds();
    // The min pulls the panel back from the right edge and the max then wins over it, so a panel
    // wider than the screen starts at the screen's left. The vertical clamp below works the same
    // way against the top.
    x_ = static_cast<int>(std::max(screen.left, std::min(where.x, screen.right - size.getWidth())));
    y_ = std::max(screenTop, std::min(static_cast<int>(where.y),
                                      screenTop + screenHeight - static_cast<int>(size.getHeight())));
}

void MenuPanel::placeBeside(const MenuPanel& parent, int entry, const CRect& screen)
{
    const CRect outer = parent.bounds();
    CCoord x = outer.right - kSubmenuOverlap;
    // The panel flips to the parent's left only when the right side overflows and the left side
    // fits entirely. Otherwise it stays on the right, and placeAt pushes it back on screen.
    if (x + width_ > screen.right && outer.left - width_ + kSubmenuOverlap >= screen.left)
        x = outer.left - width_ + kSubmenuOverlap;
    // Taking away the border puts the sub-menu's first row level with entry's row when the
    // sub-menu does not scroll; placeAt may still shift it.
    placeAt(CPoint(x, parent.rowTop(entry) - kBorder), screen);
}

CRect MenuPanel::bounds() const
{
    // The arrows add 16 pixels at each end, but only while the rows scroll.
    const int height = viewHeight_ + 2 * kBorder + (scrolls() ? 2 * kArrowHeight : 0);
    return CRect(x_, y_, x_ + width_, y_ + height);
}

int MenuPanel::viewTop() const
{
    // This is the screen y of the first visible content pixel, below the border and below the
    // upper arrow if there is one.
    return y_ + kBorder + (scrolls() ? kArrowHeight : 0);
}

int MenuPanel::entryAt(const CPoint& p) const
{
    // Points on the border or on an arrow strip fall outside this band and give -1.
    if (p.x < x_ || p.x >= x_ + width_ || p.y < viewTop() || p.y >= viewTop() + viewHeight_)
        return -1;
    // local is the point's offset into the whole column, counting the rows scrolled out of view
    // above.
    const int local = static_cast<int>(std::floor(p.y)) - viewTop() + scroll_;
    // The first row that ends below the point.
    const auto end = std::upper_bound(rowTop_.begin() + 1, rowTop_.end(), local);
    return end == rowTop_.end() ? -1 : static_cast<int>(end - rowTop_.begin()) - 1;
}

int MenuPanel::arrowAt(const CPoint& p) const
{
    // Without scrolling there are no arrow strips, so the answer is 0.
    if (!scrolls() || p.x < x_ || p.x >= x_ + width_)
        return 0;
    // The upper strip starts just inside the top border; the lower strip starts right after the
    // visible rows.
    const int upper = y_ + kBorder;
    const int lower = viewTop() + viewHeight_;
    if (p.y >= upper && p.y < upper + kArrowHeight)
        return -1;
    if (p.y >= lower && p.y < lower + kArrowHeight)
        return 1;
    return 0;
}

int MenuPanel::rowTop(int entry) const
{
    // Indices are clamped, so an entry equal to the count gives the bottom of the last row and a
    // negative entry gives the first row's top. The result can lie outside the panel when the row
    // is scrolled away.
    const int index = std::clamp(entry, 0, static_cast<int>(rowTop_.size()) - 1);
    return viewTop() + rowTop_[static_cast<size_t>(index)] - scroll_;
}

bool MenuPanel::isInView(int entry) const
{
    // This also returns false for -1 and for the end marker.
    if (entry < 0 || entry + 1 >= static_cast<int>(rowTop_.size()))
        return false;
    return rowTop_[static_cast<size_t>(entry)] >= scroll_ &&
           rowTop_[static_cast<size_t>(entry) + 1] <= scroll_ + viewHeight_;
}

bool MenuPanel::scrollBy(int pixels)
{
    // The range is 0 to contentHeight_ - viewHeight_, so the last row can sit at the bottom of the
    // view but never rise above it.
    const int next = std::clamp(scroll_ + pixels, 0, contentHeight_ - viewHeight_);
    if (next == scroll_)
        return false;
    scroll_ = next;
    return true;
}

bool MenuPanel::wheel(float distance)
{
    if (!std::isfinite(distance))
        return false;
    // A positive distance scrolls toward earlier rows. One notch is 3 rows of 20 pixels, so
    // distance 1 gives -60 pixels and 0.5 gives -30; NaN or infinite distances do nothing.
    return scrollBy(static_cast<int>(std::lround(-distance * kWheelRows * kRowHeight)));
}

bool MenuPanel::canHighlight(int entry) const
{
    // getEntry returns null for an index outside the menu, so -1 and out-of-range entries are
    // rejected here.
    CMenuItem* item = menu_->getEntry(entry);
    if (!item)
        return false;
    // Sub-menu entries fail isSelectable but still take the highlight so they can be opened,
    // provided they are enabled and are neither a title nor a separator.
    return menu_->isSelectable(entry) ||
           (item->getSubmenu() && item->isEnabled() && !item->isTitle() && !item->isSeparator());
}

bool MenuPanel::setHighlight(int entry)
{
    // An entry that refuses the highlight clears it, rather than leaving the old highlight in
    // place.
    const int next = canHighlight(entry) ? entry : -1;
    if (next == highlight_)
        return false;
    highlight_ = next;
    return true;
}

bool MenuPanel::step(int direction)
{
    const int count = menu_->getNbEntries();
    // With no highlight, the walk starts just outside the end it moves from: before the first row
    // going down, after the last row going up.
    int row = highlight_ >= 0 ? highlight_ : (direction > 0 ? -1 : count);
    // count tries visit every other entry once and come back to the start last, so a lone
    // highlightable entry still succeeds. An empty menu returns false at once.
    for (int tries = 0; tries < count; ++tries)
    {
        // Adding count keeps the sum non-negative before the modulo: with 5 entries and row 0
        // going up, (0 - 1 + 5) % 5 gives 4.
        row = (row + direction + count) % count;
        if (canHighlight(row))
        {
            highlight_ = row;
            scrollIntoView(row);
            return true;
        }
    }
    return false;
}

void MenuPanel::scrollIntoView(int entry)
{
    // entry must be a valid index, because rowTop_ is read here without a check.
    const int top = rowTop_[static_cast<size_t>(entry)];
    const int bottom = rowTop_[static_cast<size_t>(entry) + 1];
    // A row above the view is scrolled to the view's top edge and a row below to its bottom edge;
    // a row already in view leaves the scroll alone.
    if (top < scroll_)
        scrollBy(top - scroll_);
    else if (bottom > scroll_ + viewHeight_)
        scrollBy(bottom - scroll_ - viewHeight_);
}

void MenuPanel::draw(CDrawContext& context) const
{
    const CRect size = bounds();
    const CCoord width = size.getWidth();
    const CCoord height = size.getHeight();
    context.setFillColor(kMenuBack);
    context.drawRect(CRect(0, 0, width, height), kDrawFilled);
    context.setFrameColor(kMenuBorder);
    context.drawRect(CRect(0, 0, width, height), kDrawStroked);
    context.setFont(menu_->getFont());

    // Drawing uses panel coordinates, so the screen y_ is taken away.
    const int top = viewTop() - y_; // the rows' top inside the panel
    // The clip stops rows that are partly scrolled out from painting over the arrow strips and the
    // border.
    context.setClipRect(CRect(kBorder, top, width - kBorder, top + viewHeight_));
    for (int i = 0; i < menu_->getNbEntries(); ++i)
    {
        const int rowTop = top + rowTop_[static_cast<size_t>(i)] - scroll_;
        const int rowBottom = top + rowTop_[static_cast<size_t>(i) + 1] - scroll_;
        // Rows lying wholly outside the visible band are skipped.
        if (rowBottom <= top || rowTop >= top + viewHeight_)
            continue;
        CMenuItem* item = menu_->getEntry(i);
        const CRect row(kBorder, rowTop, width - kBorder, rowBottom);
        if (item->isSeparator())
        {
            context.setFrameColor(kMenuDisabled);
            // floor puts the one-pixel line on a whole pixel.
            const CCoord y = std::floor(row.getCenter().y);
            context.drawLine(CPoint(row.left + 4, y), CPoint(row.right - 4, y));
            continue;
        }
        const bool lit = i == highlight_;
        if (lit)
        {
            context.setFillColor(kMenuHighlight);
            context.drawRect(row, kDrawFilled);
        }
        // A highlighted row is written in white on the highlight fill; rows that cannot take the
        // highlight are written in grey.
        const CColor ink = lit ? kWhiteCColor : (canHighlight(i) ? kMenuText : kMenuDisabled);
        context.setFontColor(ink);
        context.drawString(item->getTitle(),
                           CRect(row.left + kTextLeft, row.top, row.right - kTextRight, row.bottom),
                           kLeftText);
        context.setFrameColor(ink);
        context.setLineWidth(2);
        // The tick is drawn between x 7 and x 16, inside the 22 pixels the text leaves free on the
        // left.
        if (menu_->isShownChecked(i))
        {
            const CCoord y = row.getCenter().y;
            context.drawLine(CPoint(7, y), CPoint(10, y + 3));
            context.drawLine(CPoint(10, y + 3), CPoint(16, y - 4));
        }
        if (item->getSubmenu())
            drawChevron(context, CPoint(row.right - 10, row.getCenter().y), 4, 1, 0);
        // The width goes back to 1, so a later row's separator is drawn as a thin line.
        context.setLineWidth(1);
    }
    context.resetClipRect();

    if (!scrolls())
        return;
    // The arrows: dark while there is more to see that way.
    context.setLineWidth(2);
    const CCoord middle = std::floor(width / 2);
    context.setFrameColor(scroll_ > 0 ? kMenuText : kMenuDisabled);
    // The upper chevron is centred in the top strip and the lower one in the strip just below the
    // visible rows.
    drawChevron(context, CPoint(middle, kBorder + kArrowHeight / 2), 5, 0, -1);
    context.setFrameColor(scroll_ < contentHeight_ - viewHeight_ ? kMenuText : kMenuDisabled);
    drawChevron(context, CPoint(middle, top + viewHeight_ + kArrowHeight / 2), 5, 0, 1);
    context.setLineWidth(1);
}

} // namespace velto::gui
