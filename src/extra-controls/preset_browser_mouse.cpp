// CViewPreset — pointer, wheel and keys: option buttons, filters and selection, loading, favourite and reject
// marks, scrolling, the right-click menu with its confirmation box, and renaming through the name field.
#include "extra-controls/preset_browser.h"

#include "platform/gui/frame.h"

#include <algorithm>
#include <cstring>

namespace velto
{

// Turns a pointer position into view coordinates, the ones the layout rectangles use.
CPoint CViewPreset::relative(const CPoint& where) const
{
    return CPoint(where.x - originX_, where.y - originY_);
}

// Takes an unconverted pointer position and subtracts the origin itself. Both edges count, so with
// no gap a shared edge goes to the lower-numbered column; a point in a gap or outside all columns
// gives -1.
int CViewPreset::GetColClick(const CPoint& where) const
{
    const int x = static_cast<int>(where.x - originX_);
    for (int c = 0; c < kColumns; ++c)
        if (columnLeft(c) <= x && x <= columnRight(c))
            return c;
    return -1;
}

// Only the first rows rows are tested, so callers pass the number of rows actually drawn. A y on
// the border between two rows picks the upper one.
int CViewPreset::GetLigneClick(const CPoint& where, int rows) const
{
    const int y = static_cast<int>(where.y - originY_);
    for (int r = 0; r < rows; ++r)
        if (top_ + r * rowHeight_ <= y && y <= top_ + (r + 1) * rowHeight_)
            return r;
    return -1;
}

void CViewPreset::scrollBy(int column, int step)
{
    // The list holds still while a confirmation or the name field names an entry of it.
    if (confirmDelete_ != 0 || confirmExport_ != 0 || nameFieldOpen_ != 0 || nameFieldPending_ != 0)
        return;
    limitScroll(column, scroll_[column] + step);
}

// Matching both number and name finds the menu's preset at its new index after a rebuild. A preset
// renamed or deleted in the meantime gives -1.
int CViewPreset::menuPresetEntry() const
{
    if (menuNumber_ < 0)
        return -1;
    for (int entry = 0; entry < presetCount_; ++entry)
        if (numbers_[entry] == menuNumber_ && presetNames_[entry] == editName_)
            return entry;
    return -1;
}

void CViewPreset::PressFlecheKb(int direction)
{
    // Direction 0 scrolls the preset column one row further down the list; any other value scrolls
    // one row up.
    scrollBy(kPresetColumn, direction == 0 ? 1 : -1);
    invalid();
}

// For each field column, asks the library which values remain possible under all six filters.
// answer[i - 1] belongs to entry i, since entry 0 is not a library value and stays enabled.
// Example: count 10 with 5 values listed updates entries 1 to 5 and leaves 6 to 9 as they were. A
// null answer leaves the column untouched.
void CViewPreset::UpdateEnableList(int)
{
    std::array<int*, 6> f = filterArrays();
    for (int c = 0; c < kPresetColumn; ++c)
    {
        const int field = sTableIndirection[c];
        const int* answer = proxy_->getListChampEnable(type_, field, f[0], f[1], f[2], f[3], f[4], f[5]);
        if (answer == nullptr)
            continue;
        FieldColumn& column = fields_[c];
        // The library's array holds one flag per listed value: read no further than it does.
        const int listed = std::max(0, proxy_->RetourneNbrListeChamp(type_, field));
        const int last = std::min(column.count - 1, listed);
        for (int i = 1; i <= last && i < static_cast<int>(column.enabled.size()); ++i)
            column.enabled[i] = answer[i - 1];
        if (!column.enabled.empty())
            column.enabled[0] = 1;
    }
}

// Opens the right-click menu at a row. It remembers the column, row, preset number and the name
// that a later delete, rename or export acts on. The three items stack one row apart, starting
// half a row above the clicked row and two thirds of a field width into the column. With top_ 100,
// rowHeight_ 20 and row 3, the items start at y 150, 170 and 190. A factory preset sets
// factoryMenu_, which cuts the menu down to export.
void CViewPreset::gestionClickDroit(int row, int column, int isPresetColumn)
{
    menuShown_ = 1;
    presetMenu_ = isPresetColumn;
    const int entry = row + scroll_[column];
    factoryMenu_ = (isPresetColumn != 0 && validPreset(entry) && factory_[entry] != 0) ? 1 : 0;
    const int xL = columnLeft(column) + (2 * fieldWidth_) / 3;
    const int xR = xL + fieldWidth_;
    const int h = rowHeight_ / 2;
    for (int k = 0; k < 3; ++k)
        menuItems_[k] =
            CRect(xL, top_ + (row + k) * rowHeight_ - h, xR, top_ + (row + k + 1) * rowHeight_ - h);
    menuColumn_ = column;
    menuRow_ = row;
    menuNumber_ = isPresetColumn != 0 && validPreset(entry) ? numbers_[entry] : -1;
    if (isPresetColumn != 0)
        editName_ = validPreset(entry) ? presetNames_[entry] : std::string();
    else
    {
        const FieldColumn& f = fields_[column];
        editName_ = (entry >= 0 && entry < static_cast<int>(f.names.size())) ? f.names[entry] : std::string();
    }
}

// Handles a left click while the confirmation box shows. Yes on delete sends the column's library
// field, the filters, the name cut to 127 characters and the preset number (-1 for a field
// column), then rebuilds the tables. Yes on export asks the owner for a save path, takes the file
// name from it and exports. No closes either box. Every click clears the menu position, so after a
// click outside both buttons the box stays up, and a later Yes closes it without acting.
void CViewPreset::pressConfirmation(const CPoint& p)
{
    const bool validColumn = menuColumn_ >= 0 && menuColumn_ < kColumns;
    if (yesRect_.pointInside(p) && confirmDelete_ != 0)
    {
        confirmDelete_ = 0;
        const bool presetMenu = menuColumn_ == kPresetColumn;
        const int entry = presetMenu ? menuPresetEntry() : -1;
        // A box whose menu position was lost, or whose preset is no longer listed under the name it showed,
        // closes without asking the library anything.
        if (validColumn && (!presetMenu || validPreset(entry)))
        {
            const int number = presetMenu ? numbers_[entry] : -1;
            std::array<int*, 6> f = filterArrays();
            char name[kTextSize] = {};
            editName_.copy(name, kTextSize - 1);
            proxy_->EffaceChamp(type_, sTableIndirection[menuColumn_], f[0], f[1], f[2], f[3], f[4], f[5],
                                name, number);
            InitTablePresetMajCurrent(type_);
        }
        invalid();
    }
    else if (yesRect_.pointInside(p) && confirmExport_ != 0)
    {
        confirmExport_ = 0;
        if (validColumn && callback_ != nullptr &&
            callback_->OpenDialogBox(exportPath_.data(), false, 0, type_) == 1)
        {
            // The owner writes into the 512-byte buffers; setting each last byte to zero keeps
            // them terminated whatever it wrote.
            exportPath_.back() = '\0';
            callback_->CheckNomFichier(exportPath_.data(), exportName_.data());
            exportName_.back() = '\0';
            ExportSelectedPreset(exportPath_.data(), exportName_.data());
        }
        invalid();
    }
    else if (noRect_.pointInside(p))
    {
        confirmDelete_ = confirmExport_ = 0;
        invalid();
    }
    menuColumn_ = menuRow_ = -1;
}

// Any click while the menu shows closes it and clears the multiple-selection flag. In a menu that
// is not a factory preset's, item 0 asks to delete, item 1 renames and item 2 asks to export; a
// factory preset's single item asks to export. Rename hides the menu and leaves the name field to
// the next draw.
void CViewPreset::pressMenu(const CPoint& p)
{
    if (menuColumn_ != kPresetColumn || factoryMenu_ == 0)
    {
        if (menuItems_[1].pointInside(p))
        {
            menuShown_ = 0;
            nameFieldPending_ = 1;
        }
        else if (menuItems_[0].pointInside(p))
            confirmDelete_ = 1;
        else if (menuItems_[2].pointInside(p))
            confirmExport_ = 1;
    }
    else if (menuItems_[0].pointInside(p))
        confirmExport_ = 1;
    menuShown_ = presetMenu_ = factoryMenu_ = 0;
    multiple_ = 0;
    invalid();
}

bool CViewPreset::pressIcon(const CPoint& p, int left, int right, int kind)
{
    // An icon not drawn yet has no range.
    const int x = static_cast<int>(p.x);
    if (right <= left || x < left || x > right)
        return false;
    // p is in view coordinates but GetLigneClick subtracts the origin, so the origin is added back
    // before the row lookup.
    const int row =
        GetLigneClick(CPoint(p.x + originX_, p.y + originY_), std::min(presetCount_, visibleRows_));
    const int entry = row < 0 ? -1 : row + scroll_[kPresetColumn];
    // Play marks the entry as sounding, which its play icon shows as sub-image 1 until the button
    // is released, and asks the library to play that preset's sample.
    if (kind == 4)
    {
        if (!validPreset(entry))
            return false;
        lastPlaying_ = entry;
        playing_[entry] = 1;
        invalid();
        proxy_->PlaySample(numbers_[entry]);
        return true;
    }
    if (validPreset(entry))
    {
        // The star toggles between 1 and 0 and the reject mark between -1 and 0, so a star on a
        // rejected preset replaces the reject: -1 becomes 1. Only the mark and the preset number
        // go to the library.
        int& value = favourite_[entry];
        if (kind == 7)
            value = value > 0 ? 0 : 1;
        else
            value = value < 0 ? 0 : -1;
        proxy_->ChangeNomChamp(type_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, value,
                               numbers_[entry]);
    }
    invalid();
    // A star or reject hit in the icon's x range is consumed even below the last row, where no
    // preset changes.
    return true;
}

CMouseEventResult CViewPreset::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Takes the focus for this view unless the name field holds it.
    if (CFrame* frame = getFrame(); frame != nullptr && !nameFieldOpen_)
        frame->setFocusView(this);
    const CPoint p = relative(where);
    arrowHold_ = 0;
    // In current-only mode, or before a type is set, clicks do nothing.
    if (currentOnly_ != 0 || type_ < 0)
        return kMouseEventHandled;

    // Option buttons flip when pressed but reach the library only on release, in onMouseUp.
    for (int option : {0, 1, 2})
        if (options_[option].rect.pointInside(p))
        {
            options_[option].state = options_[option].state != 0 ? 0 : 1;
            options_[option].pending = 1;
            invalid();
            return kMouseEventHandled;
        }

    // While the name field is open every click is consumed, and one outside it closes the field
    // without renaming. The field's rectangle carries the edit offset, which is removed here
    // before comparing with p.
    if (nameFieldOpen_ != 0)
    {
        CRect field = nameField_->getViewSize();
        field.offset(-editX_, -editY_);
        if (!field.pointInside(p))
            closeNameField();
        return kMouseEventHandled;
    }

    // A right click skips the box, the menu and the icons and goes straight to the column code,
    // where it opens a menu.
    const bool right = buttons.isRightButton();
    if (!right)
    {
        if (confirmDelete_ != 0 || confirmExport_ != 0)
        {
            pressConfirmation(p);
            return kMouseEventHandled;
        }
        if (menuShown_ != 0 && menuColumn_ >= 0 && menuRow_ >= 0)
        {
            pressMenu(p);
            return kMouseEventHandled;
        }
        if (type_ == 3 && pressIcon(p, playLeft_, playRight_, 4))
            return kMouseEventHandled;
        if (pressIcon(p, starLeft_, starRight_, 7) || pressIcon(p, rejectLeft_, rejectRight_, 6))
            return kMouseEventHandled;
    }

    dragging_ = 0;
    // A press on the thumb starts a drag from this y, and the press still goes on to the column
    // tests below.
    if (scrollBarShown_ != 0 && thumbRect_.pointInside(p))
    {
        dragReference_ = static_cast<int>(p.y);
        dragging_ = 1;
    }

    const int c = GetColClick(where);
    arrowColumn_ = c;
    if (c < 0)
        return kMouseEventHandled;
    const int n = entryCount(c);
    const int rows = std::min(n, visibleRows_);

    if (n >= visibleRows_)
    {
        const int last = n - visibleRows_;
        // Down is tested at every offset except the last one, but when the list fills the window
        // exactly, last is 0 and down is still tested at offset 0. Up is tested only when the
        // column is scrolled.
        const bool testDown = scroll_[c] == 0 || scroll_[c] != last;
        const bool testUp = scroll_[c] != 0;
        if (testUp && upArrowRect(c).pointInside(p))
        {
            upPressed_[c] = 1;
            scrollBy(c, -1);
            invalid();
            return kMouseEventHandled;
        }
        if (testDown && downArrowRect(c).pointInside(p))
        {
            downPressed_[c] = 1;
            scrollBy(c, 1);
            invalid();
            return kMouseEventHandled;
        }
    }

    const int row = GetLigneClick(where, rows);
    int entry = -1;
    // Field row 0 is always entry 0, matching the drawn rows; an entry past the end of the list
    // counts as a miss.
    if (c == kPresetColumn)
        entry = row < 0 ? -1 : row + scroll_[c];
    else
        entry = row <= 0 ? row : row + scroll_[c];
    if (entry >= n)
        entry = -1;

    if (c == kPresetColumn && entry >= 0 && !right)
    {
        selected_ = entry;
        // A double click loads the preset and leaves it as the only one selected, skipping
        // pressEntry.
        if (buttons.isDoubleClick())
        {
            selection_[entry] = 1;
            proxy_->LecturePresetMaj(type_, numbers_[entry]);
            std::fill(selection_.begin(), selection_.end(), 0);
            selection_[entry] = 1;
            invalid();
            return kMouseEventHandled;
        }
        invalid();
    }
    if (entry >= 0)
        pressEntry(c, entry, row, buttons);
    return kMouseEventHandled;
}

// Updates filter flags in field columns or selection flags in the preset column. Entry 0 of a
// field column resets the filter to that entry alone, with any button. A plain left click selects
// only the clicked entry. Control toggles it and, in a field column, clears entry 0. Shift sets
// every flag from the highest set entry (1 if none) to the clicked one, skipping entry 0 and
// disabled field values: with flags at 2 and 4, a shift-click on 7 sets 4 to 7. With both keys,
// control toggles first and shift then fills the range.
void CViewPreset::pressEntry(int c, int entry, int row, const CButtonState& buttons)
{
    const bool preset = c == kPresetColumn;
    std::vector<int>& flags = preset ? selection_ : fields_[c].filter;
    const int n = static_cast<int>(flags.size());
    const bool shift = (buttons & kShift) != 0;
    const bool control = (buttons & kControl) != 0;
    if (!preset && entry == 0)
    {
        std::fill(flags.begin(), flags.end(), 0);
        flags[0] = 1;
    }
    else if (!buttons.isRightButton() && !shift && !control)
    {
        std::fill(flags.begin(), flags.end(), 0);
        flags[entry] = 1;
    }
    else if (buttons.isRightButton())
    {
        // Intended: entry 0 is never counted, in the preset column too.
        int set = 0;
        int highest = -1;
        for (int i = 1; i < n; ++i)
            if (flags[i] != 0)
                ++set, highest = i;
        if (set < 2)
        {
            std::fill(flags.begin(), flags.end(), 0);
            flags[entry] = 1;
            gestionClickDroit(row, c, preset ? 1 : 0);
        }
        else
            gestionClickDroit(highest - scroll_[c], c, preset ? 1 : 0);
    }
    else
    {
        if (control)
        {
            flags[entry] = flags[entry] != 0 ? 0 : 1;
            if (!preset)
                flags[0] = 0;
        }
        if (shift)
        {
            int highest = 1;
            for (int i = 1; i < n; ++i)
                if (flags[i] != 0)
                    highest = i;
            for (int i = std::min(highest, entry); i <= std::max(highest, entry) && i < n; ++i)
                if (preset || (i > 0 && fields_[c].enabled[i] != 0))
                    flags[i] = 1;
        }
    }
    // Every change refreshes which field values are enabled. A filter change also rebuilds the
    // preset list and drops selected_. A preset change sets multiple_ when more than one preset is
    // selected, and otherwise keeps selected_ as the single selection.
    UpdateEnableList();
    if (!preset)
    {
        multiple_ = 0;
        selected_ = -1;
        InitListePreset();
    }
    else
    {
        multiple_ = 0;
        singleSelection_ = -1;
        const auto count = std::count_if(selection_.begin(), selection_.end(), [](int f) { return f != 0; });
        if (count > 1)
        {
            multiple_ = 1;
            selected_ = -1;
        }
        else
            singleSelection_ = selected_;
    }
    invalid();
}

// Ends every press: it releases the arrows and the thumb drag, sends each pending option to the
// library and reads the option's state back, so each button shows the library's state. The factory
// option also refreshes the current preset. The last played preset's play icon goes back to its
// idle picture.
CMouseEventResult CViewPreset::onMouseUp(CPoint&, const CButtonState&)
{
    if (currentOnly_ != 0 || type_ < 0)
        return kMouseEventHandled;
    dragging_ = 0;
    if (arrowColumn_ >= 0)
        upPressed_[arrowColumn_] = downPressed_[arrowColumn_] = 0;
    static constexpr int kOptions[3] = {12, 13, 11}; // favourites only, rejected hidden, factory shown
    for (int option : {0, 1, 2})
        if (options_[option].pending != 0)
        {
            options_[option].pending = 0;
            proxy_->ChangementUsine(type_, kOptions[option]);
            options_[option].state = proxy_->RetourneUseFactory(type_, kOptions[option]);
            if (option == 2)
                MiseAJourCurrentPreset(type_, -1);
        }
    if (validPreset(lastPlaying_) && lastPlaying_ < static_cast<int>(playing_.size()))
        playing_[lastPlaying_] = 0;
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CViewPreset::onMouseMoved(CPoint& where, const CButtonState&)
{
    if (type_ < 0)
        return kMouseEventHandled;
    // A drag maps the pointer's travel from the reference, capped at the bar height less one row,
    // onto the hidden entries, with rounding. With visibleRows_ 16, rowHeight_ 20 and 100 presets,
    // 30 pixels gives 30/300 * 84 + 0.5, so 8 rows. When that rounds to 0, a move of more than
    // half a row still gives one step: 20 presets and 15 pixels scroll 1. The reference moves only
    // after a step, so small moves add up.
    if (scrollBarShown_ != 0 && dragging_ != 0)
    {
        const int n = presetCount_;
        const int range = (visibleRows_ - 1) * rowHeight_;
        const int y = static_cast<int>(where.y - originY_);
        const int d = std::clamp(y - dragReference_, -range, range);
        int steps = 0;
        // A zero-height row gives no range to divide by: nothing scrolls.
        if (n > visibleRows_ && range > 0)
        {
            steps = static_cast<int>(static_cast<float>(d) / static_cast<float>(range) *
                                         static_cast<float>(n - visibleRows_) +
                                     0.5f);
            if (steps == 0)
                steps = d > rowHeight_ / 2 ? 1 : d < -(rowHeight_ / 2) ? -1 : 0;
        }
        if (steps != 0)
            dragReference_ = y;
        scrollBy(kPresetColumn, steps);
        invalid();
    }
    // While an arrow is held, every fourth move event scrolls one row, in the direction of the
    // pointer's vertical motion.
    if (arrowColumn_ >= 0 && (upPressed_[arrowColumn_] != 0 || downPressed_[arrowColumn_] != 0))
    {
        // Intended: the direction follows the pointer's motion, not the arrow first pressed.
        const int step = where.y >= lastPointer_.y ? 1 : -1;
        downPressed_[arrowColumn_] = step > 0 ? 1 : 0;
        upPressed_[arrowColumn_] = step > 0 ? 0 : 1;
        // onMouseDown resets arrowHold_ to 0: events 1 to 3 wait, and event 4 scrolls and restarts
        // the count.
        if (++arrowHold_ > 3)
        {
            arrowHold_ = 0;
            scrollBy(arrowColumn_, step);
            invalid();
        }
    }
    lastPointer_ = where;
    return kMouseEventHandled;
}

// Takes the pointer unconverted, as GetColClick expects. A wheel turn scrolls the column under the
// pointer by one row, up for a positive distance, but only once that column has at least a window
// of entries. The wheel is always reported as handled.
bool CViewPreset::onWheel(const CPoint& where, const CMouseWheelAxis&, const float& distance,
                          const CButtonState&)
{
    if (type_ < 0)
        return true;
    const int c = GetColClick(where);
    const int n = c < 0 ? 0 : entryCount(c);
    if (c >= 0 && n >= visibleRows_ && distance != 0.0f)
    {
        scrollBy(c, distance > 0.0f ? -1 : 1);
        invalid();
    }
    return true;
}

int32_t CViewPreset::onKeyDown(VstKeyCode& key)
{
    if (type_ < 0)
        return -1;
    // Escape closes the name field without renaming.
    if (key.virt == vst2::kKeyEscape || key.character == 6)
    {
        closeNameField();
        return -1;
    }
    // Up and down move a single selection one step from the first selected preset, clamped to the
    // list. When the list is longer than the window, the preset column also scrolls one row the
    // same way on each press. Nothing moves when no preset is selected.
    if (key.virt == vst2::kKeyUp || key.virt == vst2::kKeyDown)
    {
        const auto first = std::find_if(selection_.begin(), selection_.end(), [](int f) { return f != 0; });
        if (first == selection_.end())
            return -1;
        const int down = key.virt == vst2::kKeyDown ? 1 : -1;
        const int i = std::clamp(static_cast<int>(first - selection_.begin()) + down, 0, presetCount_ - 1);
        selected_ = i;
        if (presetCount_ > visibleRows_)
            scrollBy(kPresetColumn, down);
        std::fill(selection_.begin(), selection_.end(), 0);
        selection_[i] = 1;
        invalid();
        return -1;
    }
    // Return loads the selected preset only when exactly one is selected, as a double click does.
    if (key.virt == vst2::kKeyReturn && currentOnly_ == 0)
    {
        const auto count = std::count_if(selection_.begin(), selection_.end(), [](int f) { return f != 0; });
        const auto first = std::find_if(selection_.begin(), selection_.end(), [](int f) { return f != 0; });
        if (count == 1)
        {
            const int entry = static_cast<int>(first - selection_.begin());
            selection_[entry] = 1;
            proxy_->LecturePresetMaj(type_, numbers_[entry]);
            std::fill(selection_.begin(), selection_.end(), 0);
            selection_[entry] = 1;
            invalid();
        }
    }
    return -1;
}

// Applies the name typed in the field, then closes the field. A preset is found again through
// menuPresetEntry and renamed under library field 9 with its number, and only the preset list is
// rebuilt. A field value is renamed under its column's field with number -1, and the whole table
// is rebuilt. An unchanged name, or one of 128 characters or more, renames nothing.
void CViewPreset::SuiviValueChanged()
{
    if (nameFieldOpen_ == 0)
        return;
    const std::string& text = nameField_->getText();
    // A name too long for the library's fields is refused: the entry keeps its name.
    const bool tooLong = text.size() >= static_cast<size_t>(kTextSize);
    newName_ = tooLong ? std::string() : text;
    if (!tooLong && newName_ != editName_ && menuColumn_ >= 0 && menuColumn_ < kColumns)
    {
        char oldName[kTextSize] = {};
        char newName[kTextSize] = {};
        editName_.copy(oldName, kTextSize - 1);
        newName_.copy(newName, kTextSize - 1);
        std::array<int*, 6> f = filterArrays();
        if (menuColumn_ == kPresetColumn)
        {
            const int entry = menuPresetEntry();
            if (validPreset(entry))
            {
                proxy_->RenameChamp(type_, 9, f[0], f[1], f[2], f[3], f[4], f[5], oldName, newName,
                                    numbers_[entry]);
                InitListePreset();
                MiseAJourCurrentPreset(type_, -1);
                editName_ = newName_;
            }
        }
        else
        {
            proxy_->RenameChamp(type_, sTableIndirection[menuColumn_], f[0], f[1], f[2], f[3], f[4], f[5],
                                oldName, newName, -1);
            InitTablePreset(type_);
            MiseAJourCurrentPreset(type_, -1);
            editName_ = newName_;
        }
    }
    // The field is reset to editName_ before it closes: the new name after a rename, the old one
    // otherwise.
    nameField_->setText(editName_);
    closeNameField();
}

} // namespace velto
