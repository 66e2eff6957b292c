// CViewPreset — layout of the option buttons, drawing of the columns, rows, icons, scroll bar, arrows, menu
// and confirmation box, and the placing of the name field.
#include "extra-controls/preset_browser.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

#include <algorithm>

namespace velto
{

// Places the three option buttons for the layout style. Each rectangle takes its own picture's
// width and height, so SetImage must have set pictures 6, 7 and 8 before this runs, or the
// rectangles are empty. Styles 1 to 7 scale their offsets by factor_ through TX, which truncates;
// any other style uses raw pixels. In most styles the star follows the factory button's right edge
// and the reject mark follows the star, so a wider picture pushes the next one to the right.
void CViewPreset::placeOptionButtons()
{
    const Picture& factory = pictures_[8];
    const Picture& star = pictures_[7];
    const Picture& reject = pictures_[6];
    const bool scaled = layout_ >= 1 && layout_ <= 7;
    auto s = [&](int v) { return scaled ? TX(v) : v; };
    CRect& f = options_[2].rect;
    CRect& fav = options_[0].rect;
    CRect& rej = options_[1].rect;
    auto place = [](CRect& rect, int top, int left, const Picture& p)
    { rect = CRect(left, top, left + p.width, top + p.height); };
    switch (layout_)
    {
    // Style 1 alone uses an absolute top rather than one measured up from top_. Example with
    // factor_ 1.5: top 168, factory left 240, and the star's left edge at the factory's right edge
    // plus 3.
    case 1:
        place(f, s(112), s(160), factory);
        place(fav, s(112), static_cast<int>(f.right) + s(2), star);
        place(rej, s(112), static_cast<int>(fav.right) + s(10), reject);
        break;
    case 2:
        place(f, top_ - s(60), s(166), factory);
        // Intended: this one gap is not scaled.
        place(fav, top_ - s(60), static_cast<int>(f.right) + 2, star);
        place(rej, top_ - s(60), static_cast<int>(fav.right) + s(10), reject);
        break;
    case 3:
        place(f, top_ - s(100), s(372), factory);
        place(fav, top_ - s(100), static_cast<int>(f.right) + s(20), star);
        place(rej, top_ - s(100), static_cast<int>(fav.right) + s(20), reject);
        break;
    // Style 4 gives each button a fixed left edge instead of chaining them, and sets the star
    // about 7 scaled pixels lower than the other two.
    case 4:
        place(f, top_ - s(40), s(63), factory);
        place(fav, top_ - s(33), s(73), star);
        place(rej, top_ - s(40), s(83), reject);
        break;
    case 5:
        place(f, top_ - s(40), s(100), factory);
        place(fav, top_ - s(40), static_cast<int>(f.right) + s(10), star);
        place(rej, top_ - s(40), static_cast<int>(fav.right) + s(10), reject);
        break;
    case 6:
        place(f, top_ - s(50), s(166), factory);
        place(fav, top_ - s(50), static_cast<int>(f.right) + s(4), star);
        place(rej, top_ - s(50), static_cast<int>(fav.right) + s(10), reject);
        break;
    case 7:
        place(f, top_ - s(80), s(200), factory);
        place(fav, top_ - s(80), static_cast<int>(f.right) + s(20), star);
        place(rej, top_ - s(80), static_cast<int>(fav.right) + s(20), reject);
        break;
    // Any other style uses the offsets of style 2 without scaling.
    default:
        place(f, top_ - 60, 166, factory);
        place(fav, top_ - 60, static_cast<int>(f.right) + 2, star);
        place(rej, top_ - 60, static_cast<int>(fav.right) + 10, reject);
        break;
    }
}

// An option outside 0 to 2 gives an empty rectangle.
CRect CViewPreset::optionRect(int option) const
{
    return (option >= 0 && option < 3) ? options_[option].rect : CRect();
}

// Every column, the preset column too, starts one field width plus gap after the previous one, so
// the preset column starts at left_ + 6 * (fieldWidth_ + gap_); only its right edge uses
// presetWidth_. Example: left_ 10, fieldWidth_ 80 and gap_ 4 put column 2 at 178.
int CViewPreset::columnLeft(int column) const
{
    return left_ + column * (fieldWidth_ + gap_);
}

int CViewPreset::columnRight(int column) const
{
    return columnLeft(column) + (column == kPresetColumn ? presetWidth_ : fieldWidth_);
}

// Spans the visible rows only; the title above and the arrows below lie outside it.
CRect CViewPreset::columnRect(int column) const
{
    return CRect(columnLeft(column), top_, columnRight(column), top_ + visibleRows_ * rowHeight_);
}

CRect CViewPreset::rowRect(int column, int row) const
{
    return CRect(columnLeft(column), top_ + row * rowHeight_, columnRight(column),
                 top_ + (row + 1) * rowHeight_);
}

// Both arrows sit 2 pixels under the last visible row, 5 pixels either side of the column's
// centre: the up arrow to the right, the down arrow to the left, each arrowWidth_ wide.
CRect CViewPreset::upArrowRect(int column) const
{
    const int cx = (columnLeft(column) + columnRight(column)) / 2;
    const int arrowTop = top_ + visibleRows_ * rowHeight_ + 2;
    return CRect(cx + 5, arrowTop, cx + 5 + arrowWidth_, arrowTop + arrowHeight_);
}

CRect CViewPreset::downArrowRect(int column) const
{
    const int cx = (columnLeft(column) + columnRight(column)) / 2;
    const int arrowTop = top_ + visibleRows_ * rowHeight_ + 2;
    return CRect(cx - 5 - arrowWidth_, arrowTop, cx - 5, arrowTop + arrowHeight_);
}

// Pictures are strips of stacked sub-images, and the source offset moves down one picture height
// per index, so sub-image 1 of a 20-pixel-high picture starts at y 20. A missing bitmap draws
// nothing.
void CViewPreset::drawPicture(CDrawContext* context, const Picture& picture, const CRect& rect, int subImage)
{
    if (picture.bitmap == nullptr)
        return;
    context->drawBitmap(picture.bitmap, rect, CPoint(0, subImage * picture.height), 1.0f);
}

void CViewPreset::DrawStringCross(CDrawContext* context, const std::string& text, const CRect& rect)
{
    context->drawString(text, rect, kCenterText, true);
}

void CViewPreset::drawButtonBox(CDrawContext* context, const CRect& rect, const char* label)
{
    context->drawRect(rect, kDrawFilledAndStroked);
    DrawStringCross(context, label, rect);
}

// While the tables are not ready or no background is set, this only restores the font colour.
// Otherwise it saves the state and moves the origin to the view's top-left, so every rectangle
// below is in view coordinates. It then draws the background, option buttons, columns, menu and
// confirmation box in that order, so the box covers everything under it. The view is marked clean
// in both cases.
void CViewPreset::draw(CDrawContext* context)
{
    const CColor savedText = context->getFontColor();
    if (tableReady_ != 0)
    {
        if (CBitmap* background = getBackground())
        {
            context->saveGlobalState();
            context->setOffset(context->getOffset() + size_.getTopLeft());
            if (font_ != nullptr)
                context->setFont(font_);
            context->drawBitmap(background, CRect(0, 0, size_.getWidth(), size_.getHeight()));
            // Intended: the factory button's lit picture is its second, the two others' their first.
            drawPicture(context, pictures_[8], options_[2].rect, options_[2].state != 0 ? 1 : 0);
            // The star and reject buttons show sub-image 0 when on and 1 when off.
            drawPicture(context, pictures_[7], options_[0].rect, options_[0].state != 0 ? 0 : 1);
            drawPicture(context, pictures_[6], options_[1].rect, options_[1].state != 0 ? 0 : 1);
            for (int c = 0; c < kColumns; ++c)
                drawColonne(context, c);
            if (menuShown_ != 0)
            {
                context->setFillColor(colors_[kButtonFill]);
                context->setFontColor(colors_[kButtonText]);
                // A factory preset's menu offers only export, in the first item's place. Other
                // menus show delete, rename and export in that order, matching the items pressMenu
                // tests.
                if (factoryMenu_ != 0)
                    drawButtonBox(context, menuItems_[0], "Export Selected");
                else
                {
                    drawButtonBox(context, menuItems_[0], "Delete");
                    drawButtonBox(context, menuItems_[1], "Rename");
                    drawButtonBox(context, menuItems_[2], "Export Selected");
                }
            }
            // A rename asked for in pressMenu takes effect here, on the next draw; openNameField
            // clears the pending flag first.
            if (nameFieldPending_ != 0)
                openNameField();
            if (confirmDelete_ != 0 || confirmExport_ != 0)
            {
                context->setFillColor(colors_[kBoxFill]);
                context->setFontColor(colors_[kBoxText]);
                context->drawRect(boxRect_, kDrawFilledAndStroked);
                if (confirmDelete_ != 0)
                {
                    // The first line names the entry that editName_ held when the menu opened.
                    DrawStringCross(context, "Are you sure you want to Delete: " + editName_ + " ?", line1_);
                    DrawStringCross(context, "All the users presets tagged by this field will be deleted !",
                                    line2_);
                }
                else
                {
                    DrawStringCross(context, "Are you sure you want to export the selected items ?", line1_);
                    DrawStringCross(
                        context, "All the presets tagged by the selected field will be exported !", line2_);
                }
                context->setFillColor(colors_[kButtonFill]);
                context->setFontColor(colors_[kButtonText]);
                drawButtonBox(context, yesRect_, "Yes");
                drawButtonBox(context, noRect_, "No");
            }
            context->restoreGlobalState();
        }
    }
    context->setFontColor(savedText);
    setDirty(false);
}

void CViewPreset::drawColonne(CDrawContext* context, int c)
{
    if (tableReady_ == 0 || c < 0 || c >= kColumns)
        return;
    const int x0 = columnLeft(c);
    const int x1 = columnRight(c);
    const int count = entryCount(c);
    // The scroll-bar flag is rebuilt on each draw of the preset column, so the mouse code sees the
    // bar only if the last draw showed it.
    if (c == kPresetColumn)
        scrollBarShown_ = 0;
    const int n = std::min(count, visibleRows_);
    // The bar and the arrows appear once the column has at least as many entries as visible rows,
    // even when none are hidden.
    if (count >= visibleRows_)
    {
        if (c == kPresetColumn)
        {
            scrollBarShown_ = 1;
            const int height = visibleRows_ * rowHeight_;
            context->drawRect(CRect(x1 + 1, top_, x1 + 1 + margin_, top_ + height), kDrawStroked);
            const int s = scroll_[c];
            int thumbTop = 0;
            // With fewer hidden entries than visible rows, the thumb moves one row per scroll step
            // and is 2 * visibleRows_ - count rows tall. With visibleRows_ 16, rowHeight_ 20 and
            // count 20, a 12-row thumb sits at y 80 at offset 4 and ends at 320. Longer lists
            // place a one-row thumb in proportion: count 100 at offset 84 gives 84/100 * 320 +
            // 0.5, which is 269, capped at 300.
            if (count - visibleRows_ < visibleRows_)
                thumbTop = s * rowHeight_;
            else
                thumbTop = std::min(static_cast<int>(static_cast<float>(s) / static_cast<float>(count) *
                                                         static_cast<float>(visibleRows_) *
                                                         static_cast<float>(rowHeight_) +
                                                     0.5f),
                                    (visibleRows_ - 1) * rowHeight_);
            const int thumbRows = std::max(1, 2 * visibleRows_ - count);
            // The height is cut so the thumb never hangs below the bar.
            const int thumbHeight = std::min(thumbRows * rowHeight_, height - thumbTop);
            thumbRect_ = CRect(x1 + 1, top_ + thumbTop, x1 + 1 + margin_, top_ + thumbTop + thumbHeight);
            context->setFillColor(colors_[kSelectedFill]);
            context->drawRect(thumbRect_, kDrawFilledAndStroked);
            context->setFrameColor(colors_[kSelectedFrame]);
        }
        // The up arrow shows only when the column is scrolled, the down arrow only before the last
        // offset; each uses sub-image 1 while pressed.
        if (scroll_[c] > 0)
            drawPicture(context, pictures_[0], upArrowRect(c), upPressed_[c] != 0 ? 1 : 0);
        if (scroll_[c] < count - visibleRows_)
            drawPicture(context, pictures_[1], downArrowRect(c), downPressed_[c] != 0 ? 1 : 0);
    }
    context->setFontColor(colors_[kTitleText]);
    DrawStringCross(context, titles_[c], CRect(x0, top_ - TY(30), x1, top_));
    for (int r = 0; r < n; ++r)
    {
        // In field columns entry 0 stays pinned on the first row and the offset moves only the
        // rows below it, so at offset 3 row 1 shows entry 4. The preset column scrolls every row.
        const int entry = (c != kPresetColumn && r == 0) ? 0 : r + scroll_[c];
        if (entry < count)
            drawItem(context, c, entry, r);
    }
}

// Colours come from the entry's flags. The preset column uses its selection flag and the current
// index and treats every preset as enabled; field columns use their filter, current and enabled
// arrays. A selection wins over the current mark, which wins over a disabled state. In
// current-only mode selection and enabled are forced off, so each row shows as either current or
// disabled.
void CViewPreset::drawItem(CDrawContext* context, int c, int entry, int row)
{
    const bool preset = c == kPresetColumn;
    const CRect rect = rowRect(c, row);
    int selected = 0;
    int current = 0;
    int enabled = 0;
    if (preset)
    {
        selected = selection_[entry] != 0 ? 1 : 0;
        current = entry == currentIndex_ ? 1 : 0;
        enabled = 1;
    }
    else
    {
        const FieldColumn& f = fields_[c];
        selected = f.filter[entry] != 0 ? 1 : 0;
        current = f.current[entry] != 0 ? 1 : 0;
        enabled = f.enabled[entry] != 0 ? 1 : 0;
    }
    if (currentOnly_ != 0)
        selected = enabled = 0;
    ColorRole frame = kFrame, text = kEnabledText, fill = kEnabledFill;
    if (selected && current)
        frame = kSelectedFrame, text = kSelectedCurrentText, fill = kSelectedCurrentFill;
    else if (selected)
        frame = kSelectedFrame, text = kSelectedText, fill = kSelectedFill;
    else if (current && enabled)
        fill = kCurrentFill;
    else if (current)
        text = kCurrentDisabledText, fill = kCurrentFill;
    else if (!enabled)
        text = kDisabledText, fill = kDisabledFill;
    context->setFrameColor(colors_[frame]);
    context->setFillColor(colors_[fill]);
    context->drawRect(rect, kDrawFilledAndStroked);

    // Preset rows lay out the star, reject mark and factory marker left to right from margin_,
    // bottom-aligned one pixel above the row's bottom, then the play icon for type 3. The marker
    // keeps its place even when it is not drawn, so the play icon stands at the same x in every
    // row.
    if (preset)
    {
        const int bottom = static_cast<int>(rect.bottom) - 1;
        auto iconRect = [&](int x, const Picture& p)
        { return CRect(x, bottom - p.height, x + p.width, bottom); };
        const Picture& star = pictures_[7];
        const Picture& reject = pictures_[6];
        const Picture& marker = pictures_[2];
        const Picture& play = pictures_[4];
        const int fav = favourite_[entry];
        const CRect starRect = iconRect(static_cast<int>(rect.left) + margin_, star);
        // The favourite value is 1 for a star, -1 for a reject and 0 for neither, so at most one
        // of the two is lit.
        drawPicture(context, star, starRect, fav > 0 ? 0 : 1);
        // Each row drawn rewrites these x ranges. Every row places its icons at the same x, so
        // pressIcon can test x against them and find the row from y.
        starLeft_ = static_cast<int>(starRect.left);
        starRight_ = static_cast<int>(starRect.right);
        const CRect rejectRect = iconRect(starRight_, reject);
        drawPicture(context, reject, rejectRect, fav < 0 ? 0 : 1);
        rejectLeft_ = static_cast<int>(rejectRect.left);
        rejectRight_ = static_cast<int>(rejectRect.right);
        const CRect markerRect = iconRect(rejectRight_, marker);
        if (factory_[entry] != 0)
            drawPicture(context, marker, markerRect, 0);
        if (type_ == 3)
        {
            const CRect playRect = iconRect(static_cast<int>(markerRect.right) + 1, play);
            drawPicture(context, play, playRect, playing_[entry] != 0 ? 1 : 0);
            playLeft_ = static_cast<int>(playRect.left);
            playRight_ = static_cast<int>(playRect.right);
        }
    }
    const std::string& name = preset ? presetNames_[entry] : fields_[c].names[entry];
    // The limit counts the cut too: presetTextLimit_ 30 draws at most 29 characters, and
    // fieldTextLimit_ 15 at most 14.
    const size_t limit = static_cast<size_t>((preset ? presetTextLimit_ : fieldTextLimit_) - 1);
    context->setFontColor(colors_[text]);
    DrawStringCross(context, name.substr(0, limit), rect);
}

// Puts the name field over the row the menu opened on, shifted by the edit offset and as wide as
// that column, loads it with editName_ and gives it the focus. The pending flag is cleared before
// the checks, so a missing frame or menu position drops the request instead of retrying it on
// every draw.
void CViewPreset::openNameField()
{
    nameFieldPending_ = 0;
    CFrame* frame = getFrame();
    if (frame == nullptr || menuColumn_ < 0 || menuColumn_ >= kColumns || menuRow_ < 0)
        return;
    const int x0 = columnLeft(menuColumn_) + editX_;
    const int x1 = x0 + (menuColumn_ == kPresetColumn ? presetWidth_ : fieldWidth_);
    const int y0 = top_ + menuRow_ * rowHeight_ + editY_;
    const CRect rect(x0, y0, x1, y0 + rowHeight_);
    nameField_->setViewSize(rect);
    nameField_->setMouseableArea(rect);
    nameField_->setText(editName_);
    // The field is added to the frame only once; a later open just moves it.
    if (!nameField_->isAttached())
    {
        nameField_->remember(); // the frame takes this reference; the view keeps its own
        frame->addView(nameField_);
    }
    frame->setFocusView(nameField_);
    nameFieldOpen_ = 1;
}

// Closing alone renames nothing; SuiviValueChanged sends the rename before it calls this. The true
// passed to removeView releases the reference taken before addView.
void CViewPreset::closeNameField()
{
    nameFieldOpen_ = 0;
    if (nameField_->isAttached())
        if (auto* parent = dynamic_cast<CViewContainer*>(nameField_->getParentView()))
            parent->removeView(nameField_, true);
    invalid();
}

} // namespace velto
