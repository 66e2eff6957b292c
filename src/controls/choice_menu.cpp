/*
 * Implements CChoix, an option menu driven both by the host and by the mouse. Host updates store
 * the raw value in value_, make the matching entry current (and, for nested menus, the current
 * entry of one or two sub-menu levels), drop the keyboard focus and invalidate. The entry setters,
 * the display mode and the alternative text (otherFlag_, other_) decide what the closed menu
 * shows. draw asks showsDropMark first, so the text area can give up room on the right before any
 * title is drawn.
 */
#include "controls/choice_menu.h"

#include "controls/control_helpers.h"
#include "platform/gui/frame.h"

#include <cmath>
#include <cstring>

namespace velto
{

namespace
{

// value_ starts here, so until the first update getValueMenu and getValueSousMenu return -1.
constexpr float kNoEntry = -1.0f;
// The drop-down mark a menu that shows its choice draws at its right end: a triangle of kMarkRows pixel
// rows, the widest kMarkWidth pixels, its right edge kMarkRight pixels from the menu's; the text keeps
// clear of it.
constexpr CCoord kMarkWidth = 7;
constexpr int kMarkRows = 4;
constexpr CCoord kMarkRight = 5;
// The text area loses 14 pixels on the right, more than the 12 the mark takes (7 wide plus a
// 5-pixel gap to the edge).
constexpr CCoord kMarkRoom = 14;
// The mark uses 70% of the font colour's alpha, e.g. 255 becomes 178 once the product 178.5 is
// truncated.
constexpr float kMarkAlpha = 0.7f;

/// The entry a float names, truncated; -1 for a value that names none.
int32_t entryOf(float value)
{
    // NaN and the infinities give -1. A value just above -1 truncates toward zero, e.g. -0.5 gives
    // 0 and 2.9 gives 2. The upper bound keeps the cast inside the int32_t range.
    return std::isfinite(value) && value > -1.0f && value < 2147483520.0f ? static_cast<int32_t>(value) : -1;
}

} // namespace

// x_ and y_ record the top-left corner so setNewPosition can work in deltas. hover_ starts as the
// view size. The pressed bitmap is stored as alternative_, the picture ChangementTypeComposant
// switches to.
CChoix::CChoix(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
               CBitmap* pressedBitmap, CBitmap* secondBitmap, long style, long number,
               CInterfaceEffetVst* proxy)
    : COptionMenu(size, listener, tag, background, pressedBitmap, static_cast<int32_t>(style)),
      x_(static_cast<int32_t>(size.left)), y_(static_cast<int32_t>(size.top)), proxy_(proxy), number_(number),
      normal_(background), second_(secondBitmap), alternative_(pressedBitmap), hover_(size), globalTag_(tag)
{
    value_ = kNoEntry;
}

CView* CChoix::newCopy() const
{
    return controls::copyView(*this);
}

int32_t CChoix::onKeyDown(VstKeyCode&)
{
    return -1;
}

// Clears the focus only when this menu holds it, so another view's focus is left alone.
void CChoix::dropFocus()
{
    if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
}

// The index is ignored. value_ keeps the raw float even when it names no entry, and the getters
// report it as it is.
void CChoix::MiseAJourComposant(int32_t, float value)
{
    value_ = value;
    setValue(value);
    // Intended: the entry is made current a second time, so with the multiple-check style its check mark
    // toggles twice and ends as it was.
    setCurrent(entryOf(value));
    dropFocus();
    invalid();
}

// All check marks are cleared first, so only the entries set here stay marked. MiseAJourComposant
// must run before getSubMenu, because the sub-menu is found through the current index it sets.
void CChoix::MiseAJourMenuSousMenu(int32_t index, float entry, float subEntry)
{
    UncheckAll();
    MiseAJourComposant(index, entry);
    if (COptionMenu* sub = getSubMenu(getCurrentIndex()))
        sub->setCurrent(entryOf(subEntry));
    dropFocus();
    invalid();
}

// Same as MiseAJourMenuSousMenu, one level deeper, with no check marks cleared first.
void CChoix::MiseAJourMenuSousMenu2(int32_t index, float entry, float subEntry, float subSubEntry)
{
    MiseAJourComposant(index, entry);
    if (COptionMenu* sub = getSubMenu(getCurrentIndex()))
    {
        sub->setCurrent(entryOf(subEntry));
        if (COptionMenu* subSub = sub->getSubMenu(sub->getCurrentIndex()))
            subSub->setCurrent(entryOf(subSubEntry));
    }
    dropFocus();
    invalid();
}

void CChoix::MiseAJourEnableMenu(float entry, int32_t enabled)
{
    const int32_t n = entryOf(entry);
    // An entry that names none gives -1 and is acted on only if getEntry returns an item. The flag
    // also reaches every entry of that item's sub-menu, one level deep.
    if (CMenuItem* item = getEntry(n))
    {
        item->setEnabled(enabled != 0);
        if (COptionMenu* sub = item->getSubmenu())
            for (int32_t i = 0; i < sub->getNbEntries(); ++i)
                sub->getEntry(i)->setEnabled(enabled != 0);
    }
    dropFocus();
    invalid();
}

void CChoix::ChangementTypeComposant(int32_t, long type)
{
    // Type 0 shows the pressed bitmap and any other type the normal one. A missing bitmap leaves
    // the current background in place.
    CBitmap* wanted = type == 0 ? alternative_ : normal_;
    if (wanted)
        setBackground(wanted);
    setDirty(true);
}

int32_t CChoix::GetIndexVST(int32_t x, int32_t y)
{
    // Returns -1 while mouseActive_ is zero. Otherwise the hover rectangle and the tag decide the
    // result through controls::tagInside.
    return mouseActive_ ? controls::tagInside(hover_, x, y, getTag()) : -1;
}

int32_t CChoix::GetTagVST()
{
    return getTag();
}

CBitmap* CChoix::GetBackground()
{
    return getBackground();
}

const char* CChoix::GetItemName(int32_t n)
{
    CMenuItem* item = getEntry(n);
    // Null for an index that has no entry.
    return item ? item->getTitle().c_str() : nullptr;
}

void CChoix::AjoutMenu(const char* text, int32_t enabled)
{
    // A null text becomes an empty title. The entry gets tag -1, and enabled zero adds it
    // disabled.
    addEntry(text ? text : "", -1, enabled ? CMenuItem::kNoFlags : CMenuItem::kDisabled);
}

void CChoix::AjoutSousMenu(CChoix* subMenu, const char* title)
{
    addEntry(subMenu, title ? title : "");
}

void CChoix::setEntry(int32_t n, const char* text, int32_t enabled)
{
    CMenuItem* item = getEntry(n);
    // An index that has no entry is ignored.
    if (!item)
        return;
    const std::string title = text ? text : "";
    item->setEnabled(enabled != 0);
    item->setTitle(title);
    // Intended: any text other than "-" marks the entry as a title, which the open menu refuses to choose.
    const bool separator = title == "-";
    item->setIsSeparator(separator);
    item->setIsTitle(!separator);
}

void CChoix::setEnable(int32_t n, int32_t enabled)
{
    if (CMenuItem* item = getEntry(n))
        item->setEnabled(enabled != 0);
}

void CChoix::SetSousMenuDisplayMode(int32_t mode, int32_t)
{
    // The second argument is not used.
    displayMode_ = mode;
}

void CChoix::SetOtherString(int32_t flag, const char* text)
{
    // On rejection other_ keeps its old text, but with the flag at 0 nothing reads it.
    if (!text || std::strlen(text) >= sizeof(other_))
    {
        otherFlag_ = 0;
        return;
    }
    otherFlag_ = flag;
    // A 511-character text copies 512 bytes, terminator included, which exactly fills other_.
    std::memcpy(other_, text, std::strlen(text) + 1);
}

float CChoix::getValueMenu() const
{
    // In a display mode, when the current entry opens a sub-menu, the value reported is that
    // entry's index; otherwise it is the last stored value.
    if (displayMode_ != 0 && getSubMenu(getCurrentIndex()))
        return static_cast<float>(getCurrentIndex());
    return value_;
}

float CChoix::getValueSousMenu() const
{
    if (displayMode_ != 0)
        if (COptionMenu* sub = getSubMenu(getCurrentIndex()))
            return sub->getValue();
    return value_;
}

void CChoix::UncheckAll()
{
    for (int32_t i = 0; i < getNbEntries(); ++i)
    {
        CMenuItem* item = getEntry(i);
        item->setChecked(false);
        if (COptionMenu* sub = item->getSubmenu())
            for (int32_t j = 0; j < sub->getNbEntries(); ++j)
                sub->getEntry(j)->setChecked(false);
    }
}

void CChoix::setNewPosition(int32_t x, int32_t y)
{
    // Deltas from the stored corner, e.g. moving from (10, 20) to (15, 18) offsets by (5, -2). The
    // view, its mouseable area and hover_ move together, and the new corner is then stored so the
    // next move is relative to it.
    const double dx = x - x_;
    const double dy = y - y_;
    CRect size = getViewSize();
    size.offset(dx, dy);
    setViewSize(size);
    CRect area = getMouseableArea();
    area.offset(dx, dy);
    setMouseableArea(area);
    hover_.offset(dx, dy);
    x_ = x;
    y_ = y;
    setDirty(true);
    invalid();
}

const char* CChoix::shownTitle() const
{
    // A separator, or no current item, gives null.
    const auto titleOf = [](const COptionMenu* menu) -> const char*
    {
        CMenuItem* item = menu ? menu->getCurrent() : nullptr;
        return item && !item->isSeparator() ? item->getTitle().c_str() : nullptr;
    };
    // The order of precedence is the alternative text, then the sub-menu choice in modes 1 and 2
    // (mode 2 preferring the sub-sub-menu's), then the menu's own current entry. Any other mode,
    // or the lack of a sub-menu, falls through to the last.
    if (otherFlag_)
        return other_;
    COptionMenu* sub = getSubMenu(getCurrentIndex());
    if (displayMode_ == 1 && sub)
        return titleOf(sub);
    if (displayMode_ == 2 && sub)
    {
        COptionMenu* subSub = sub->getSubMenu(sub->getCurrentIndex());
        return titleOf(subSub ? subSub : sub);
    }
    return titleOf(this);
}

bool CChoix::showsDropMark()
{
    // Menus whose pictures carry their own face (and hidden ones) draw no text and no mark.
    return getDrawBackground() && !(getStyle() & (kNoTextStyle | kNoDrawStyle));
}

void CChoix::drawDropMark(CDrawContext* context)
{
    const CRect& size = getViewSize();
    const CCoord right = size.right - kMarkRight;
    // Centres the 4 rows vertically, e.g. a menu 20 pixels high starts the mark 8 pixels below its
    // top.
    const CCoord top = std::floor(size.top + (size.getHeight() - kMarkRows) / 2);
    CColor ink = getFontColor();
    ink.alpha = static_cast<uint8_t>(ink.alpha * kMarkAlpha);
    context->setFillColor(ink);
    // Each row narrows by one pixel on both sides, giving widths 7, 5, 3 and 1: a downward
    // triangle.
    for (int row = 0; row < kMarkRows; ++row)
        context->drawRect(CRect(right - kMarkWidth + row, top + row, right - row, top + row + 1),
                          kDrawFilled);
}

void CChoix::draw(CDrawContext* context)
{
    const bool mark = showsDropMark();
    CRect textArea = getViewSize();
    if (mark)
        textArea.right -= kMarkRoom;
    if (otherFlag_)
    {
        // With the alternative text on, the background bitmap is drawn directly across the whole
        // view instead of through drawBackground.
        if (CBitmap* background = getDrawBackground())
            context->drawBitmap(background, getViewSize(), getBackOffset(), 1.0f);
        drawPlatformText(context, other_, &textArea);
    }
    else
    {
        drawBackground(context);
        if (const char* title = shownTitle())
            drawPlatformText(context, title, &textArea);
    }
    // The mark is drawn last so it sits on top of the background and the text.
    if (mark)
        drawDropMark(context);
    setDirty(false);
}

} // namespace velto
