// COptionMenu and CMenuItem — a menu shown in a display and opened as a pop-up: entries with a title, an
// enabled flag, a check mark, title and separator marks and an optional sub-menu; the current entry; and
// the choice reported on the menu that holds the chosen entry.
#pragma once

#include "platform/gui/param_display.h"
#include "platform/gui/platform_frame.h"

#include <string>
#include <vector>

namespace velto
{

class COptionMenu;

class CMenuItem : public CBaseObject
{
public:
    enum Flags : int32_t
    {
        kNoFlags = 0,
        kDisabled = 1 << 0,
        kTitle = 1 << 1,
        kChecked = 1 << 2,
        kSeparator = 1 << 3,
    };

    /// The item keeps a reference on submenu.
    explicit CMenuItem(const std::string& title, COptionMenu* submenu = nullptr, int32_t flags = kNoFlags);
    ~CMenuItem() override;

    void setTitle(const std::string& title) { title_ = title; }
    const std::string& getTitle() const { return title_; }
    void setEnabled(bool state);
    bool isEnabled() const { return !(flags_ & kDisabled); }
    void setChecked(bool state);
    bool isChecked() const { return (flags_ & kChecked) != 0; }
    void setIsTitle(bool state);
    bool isTitle() const { return (flags_ & kTitle) != 0; }
    void setIsSeparator(bool state);
    bool isSeparator() const { return (flags_ & kSeparator) != 0; }
    void setSubmenu(COptionMenu* submenu);
    COptionMenu* getSubmenu() const { return submenu_; }

private:
    std::string title_;
    COptionMenu* submenu_; // one reference held
    int32_t flags_;
};

class COptionMenu : public CParamDisplay
{
public:
    enum MenuStyle : int32_t
    {
        kPopupStyle = 1 << 8,          // opens over the control at its top-left corner, else below it
        kCheckStyle = 1 << 9,          // the open menu marks the current entry
        kMultipleCheckStyle = 1 << 10, // each entry shows its own mark; making an entry current toggles it
    };

    /// bgWhenClick is the background while the pop-up is open.
    COptionMenu(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background = nullptr,
                CBitmap* bgWhenClick = nullptr, int32_t style = 0);
    COptionMenu(const COptionMenu& other);
    ~COptionMenu() override;

    /// Appends (or inserts at index) item, taking over the caller's reference; null for a null item.
    CMenuItem* addEntry(CMenuItem* item, int32_t index = -1);
    /// A new entry; the title "-" makes a separator.
    CMenuItem* addEntry(const std::string& title, int32_t index = -1, int32_t flags = CMenuItem::kNoFlags);
    /// An entry that opens submenu.
    CMenuItem* addEntry(COptionMenu* submenu, const std::string& title);
    CMenuItem* addSeparator(int32_t index = -1);
    bool removeEntry(int32_t index);
    /// Empties the menu. Entries and sub-menus released during an event live until it returns.
    bool removeAllEntry();

    int32_t getNbEntries() const { return static_cast<int32_t>(entries_.size()); }
    CMenuItem* getEntry(int32_t index) const;
    COptionMenu* getSubMenu(int32_t index) const;
    CMenuItem* getCurrent() const { return getEntry(current_); }
    int32_t getCurrentIndex() const { return current_; }
    /// Makes entry index current; refuses a missing entry or a separator. With the multiple-check style the
    /// entry's check mark toggles.
    bool setCurrent(int32_t index);
    /// Makes entry (int)value current as setCurrent does; values outside the entries are ignored.
    void setValue(float value) override;

    bool checkEntry(int32_t index, bool state);
    bool isCheckEntry(int32_t index) const;
    /// Whether the open menu shows entry index with a check mark (by the check styles).
    bool isShownChecked(int32_t index) const;
    /// Whether the open menu lets the user pick entry index: enabled, no title mark, no separator, no
    /// sub-menu, and a text to show.
    bool isSelectable(int32_t index) const;

    int32_t getMenuStyle() const { return style_; }

    /// The entry last picked and the menu that holds it.
    int32_t getLastResult() const { return lastResult_; }
    COptionMenu* getLastItemMenu(int32_t& index) const;

    /// Opens the pop-up on a left press; the press is then over.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void draw(CDrawContext* context) override;
    /// Draws the background the display shows now (the click background while open).
    void drawBackground(CDrawContext* context);
    bool isPopupOpen() const { return popupOpen_; }

    /// Applies a pick: checks the entry, sets the holding menu's value to it and reports it there, inside
    /// this menu's edit. False (and nothing reported) for an entry the menu refuses.
    bool applyChoice(const MenuChoice& choice);

    CBitmap* getBackgroundWhenClick() const { return bgWhenClick_.get(); }

private:
    void rangeFollowsEntries();

    std::vector<CMenuItem*> entries_; // each holds one reference
    int32_t current_ = -1;
    SharedPointer<CBitmap> bgWhenClick_;
    bool popupOpen_ = false;
    int32_t lastResult_ = -1;
    COptionMenu* lastMenu_ = nullptr;
};

} // namespace velto
