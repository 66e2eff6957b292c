/*
 * Holds a menu's entries as reference-counted items and turns a pick from the pop-up into a value
 * change. Each item keeps one reference on its sub-menu and the menu keeps one on each item, so
 * items and sub-menus outlive any single holder. onMouseDown opens the frame's pop-up and hands
 * the returned path to applyChoice. applyChoice walks the sub-menus down to the holding menu,
 * records it as the last pick and reports the change inside the root's edit. addEntry and
 * removeEntry keep current_ on the same item and keep the control's range at 0 to the count minus
 * 1.
 */
#include "platform/gui/option_menu.h"

#include "platform/gui/frame.h"

#include <cmath>

namespace velto
{

CMenuItem::CMenuItem(const std::string& title, COptionMenu* submenu, int32_t flags)
    : title_(title), submenu_(submenu), flags_(flags)
{
    // This reference is released by forget in the destructor, or when setSubmenu replaces the
    // sub-menu.
    if (submenu_)
        submenu_->remember();
}

CMenuItem::~CMenuItem()
{
    if (submenu_)
        submenu_->forget();
}

void CMenuItem::setEnabled(bool state)
{
    flags_ = state ? (flags_ & ~kDisabled) : (flags_ | kDisabled);
}

void CMenuItem::setChecked(bool state)
{
    flags_ = state ? (flags_ | kChecked) : (flags_ & ~kChecked);
}

void CMenuItem::setIsTitle(bool state)
{
    flags_ = state ? (flags_ | kTitle) : (flags_ & ~kTitle);
}

void CMenuItem::setIsSeparator(bool state)
{
    flags_ = state ? (flags_ | kSeparator) : (flags_ & ~kSeparator);
}

void CMenuItem::setSubmenu(COptionMenu* submenu)
{
    // The new menu is remembered before the old one is forgotten, so setting the same sub-menu
    // again never drops its count to zero in between.
    if (submenu)
        submenu->remember();
    if (submenu_)
        submenu_->forget();
    submenu_ = submenu;
}

COptionMenu::COptionMenu(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                         CBitmap* bgWhenClick, int32_t style)
    : CParamDisplay(size, background, style), bgWhenClick_(bgWhenClick)
{
    setListener(listener);
    setTag(tag);
    rangeFollowsEntries();
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other), current_(other.current_), bgWhenClick_(other.bgWhenClick_)
{
    // The copy shares the same items, each gaining a reference, instead of duplicating them.
    for (CMenuItem* item : other.entries_)
    {
        item->remember();
        entries_.push_back(item);
    }
    rangeFollowsEntries();
}

COptionMenu::~COptionMenu()
{
    for (CMenuItem* item : entries_)
        item->forget();
}

void COptionMenu::rangeFollowsEntries()
{
    min_ = 0;
    // Four entries give a range of 0 to 3; an empty menu gives 0 to 0.
    max_ = entries_.empty() ? 0.0f : static_cast<float>(entries_.size() - 1);
}

CMenuItem* COptionMenu::addEntry(CMenuItem* item, int32_t index)
{
    if (!item)
        return nullptr;
    // Any index outside the entries, -1 included, appends. The item is not remembered, because the
    // caller's reference passes to the menu.
    if (index < 0 || index >= getNbEntries())
        entries_.push_back(item);
    else
    {
        entries_.insert(entries_.begin() + index, item);
        // The current entry keeps pointing at the same item: with current 2, inserting at 1 or at
        // 2 moves it to 3.
        if (current_ >= index)
            ++current_;
    }
    rangeFollowsEntries();
    return item;
}

CMenuItem* COptionMenu::addEntry(const std::string& title, int32_t index, int32_t flags)
{
    if (title == "-")
        flags |= CMenuItem::kSeparator;
    return addEntry(new CMenuItem(title, nullptr, flags), index);
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const std::string& title)
{
    return addEntry(new CMenuItem(title, submenu));
}

CMenuItem* COptionMenu::addSeparator(int32_t index)
{
    return addEntry(new CMenuItem("-", nullptr, CMenuItem::kSeparator), index);
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    CMenuItem* item = entries_[static_cast<size_t>(index)];
    entries_.erase(entries_.begin() + index);
    // Removing the current entry leaves no entry current; removing an entry before it shifts it
    // down by one.
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    rangeFollowsEntries();
    // The item is released only after the menu is consistent again, so anything its release
    // triggers sees the updated entries.
    item->forget();
    return true;
}

bool COptionMenu::removeAllEntry()
{
    std::vector<CMenuItem*> items;
    // Swapping empties entries_ before any item is released. The last pick is cleared as well,
    // since its menu may be released along with the items.
    items.swap(entries_);
    current_ = -1;
    lastMenu_ = nullptr;
    lastResult_ = -1;
    rangeFollowsEntries();
    for (CMenuItem* item : items)
        item->forget();
    return true;
}

CMenuItem* COptionMenu::getEntry(int32_t index) const
{
    return index >= 0 && index < getNbEntries() ? entries_[static_cast<size_t>(index)] : nullptr;
}

COptionMenu* COptionMenu::getSubMenu(int32_t index) const
{
    CMenuItem* item = getEntry(index);
    return item ? item->getSubmenu() : nullptr;
}

bool COptionMenu::setCurrent(int32_t index)
{
    CMenuItem* item = getEntry(index);
    // Separators cannot become current, but a disabled entry can.
    if (!item || item->isSeparator())
        return false;
    current_ = index;
    // value_ follows the index, so the control's value and the current entry agree.
    value_ = static_cast<float>(index);
    if (style_ & kMultipleCheckStyle)
        item->setChecked(!item->isChecked());
    setDirty(true);
    return true;
}

void COptionMenu::setValue(float value)
{
    // Negative, NaN and too-large values are ignored; 2.7 truncates to entry 2.
    if (!std::isfinite(value) || value < 0 || value >= static_cast<float>(getNbEntries()))
        return;
    setCurrent(static_cast<int32_t>(value));
}

bool COptionMenu::checkEntry(int32_t index, bool state)
{
    CMenuItem* item = getEntry(index);
    if (!item || item->isSeparator())
        return false;
    item->setChecked(state);
    return true;
}

bool COptionMenu::isCheckEntry(int32_t index) const
{
    CMenuItem* item = getEntry(index);
    return item && item->isChecked();
}

bool COptionMenu::isShownChecked(int32_t index) const
{
    CMenuItem* item = getEntry(index);
    if (!item || item->isSeparator())
        return false;
    // The multiple-check style takes precedence over the single-check style.
    if (style_ & kMultipleCheckStyle)
        return item->isChecked();
    if (style_ & kCheckStyle)
        return index == current_;
    return false;
}

bool COptionMenu::isSelectable(int32_t index) const
{
    CMenuItem* item = getEntry(index);
    // An entry without a title holds a place and offers nothing to pick.
    return item && item->isEnabled() && !item->isTitle() && !item->isSeparator() && !item->getSubmenu() &&
           !item->getTitle().empty();
}

COptionMenu* COptionMenu::getLastItemMenu(int32_t& index) const
{
    // index is -1 whenever no pick has been recorded, whatever lastResult_ holds.
    index = lastMenu_ ? lastResult_ : -1;
    return lastMenu_;
}

bool COptionMenu::applyChoice(const MenuChoice& choice)
{
    if (choice.path.empty())
        return false;
    ReleasePool pool; // the listener may empty menus or remove views: they live until we are done
    COptionMenu* holder = this;
    // Every element of the path but the last picks a sub-menu, and the last picks an entry in it.
    // Path {1, 3} means entry 3 of entry 1's sub-menu; a missing sub-menu on the way returns
    // false.
    for (size_t level = 0; level + 1 < choice.path.size(); ++level)
    {
        holder = holder->getSubMenu(choice.path[level]);
        if (!holder)
            return false;
    }
    const int32_t index = choice.path.back();
    if (!holder->isSelectable(index))
        return false;
    // Both menus are held, so neither is destroyed while the listener runs.
    SharedPointer<COptionMenu> keepRoot(this);
    SharedPointer<COptionMenu> keepHolder(holder);
    // The pick is recorded on the root before the value changes, so the listener can read it
    // through getLastItemMenu.
    lastMenu_ = holder;
    lastResult_ = index;
    // The edit brackets the root, while the value change and the report go to the holding menu.
    beginEdit();
    holder->setValue(static_cast<float>(index));
    holder->valueChanged();
    endEdit();
    return true;
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    // Without a frame or without entries, the press is taken but nothing opens.
    if (!frame || entries_.empty())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    SharedPointer<COptionMenu> keep(this);
    // With the popup style the pop-up opens at the control's top-left corner, otherwise at its
    // bottom-left; the point is then converted to frame coordinates.
    CPoint where = (style_ & kPopupStyle) ? size_.getTopLeft() : CPoint(size_.left, size_.bottom);
    localToFrame(where);
    popupOpen_ = true;
    setDirty(true);
    // The redraw happens before popupMenu runs, so the click background is shown while the pop-up
    // is open.
    frame->redrawDirty();
    MenuChoice choice;
    const bool picked = frame->popupMenu(this, where, choice);
    popupOpen_ = false;
    setDirty(true);
    if (picked)
        applyChoice(choice);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::drawBackground(CDrawContext* context)
{
    // The click background applies only while the pop-up is open and one was given; otherwise
    // drawBack picks the normal background.
    drawBack(context, popupOpen_ && bgWhenClick_ ? bgWhenClick_.get() : nullptr);
}

void COptionMenu::draw(CDrawContext* context)
{
    drawBackground(context);
    // Nothing is written when there is no current entry or the current entry is a separator.
    if (CMenuItem* item = getCurrent(); item && !item->isSeparator())
        drawPlatformText(context, item->getTitle());
    setDirty(false);
}

} // namespace velto
