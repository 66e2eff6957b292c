/*
 * Lays out a uniform grid of cells from the first cell's corner and the cell size, with a pin
 * rectangle about each cell's centre. Each cell's amount, -1 to +1, lives in one row-major array
 * read from and sent to the plug-in proxy. Pins show either one picture for any nonzero amount or
 * one frame of a vertical strip chosen by amount. A press captures the first enabled cell under
 * the pointer and sets it. The gesture then either drags that cell's amount, sent element by
 * element, or, in mouse mode 1, draws a line whose cells are filled on release and sent whole.
 * EclaireLigneColonne traces the lit row and column and reports the amount under the pointer.
 */
#include "extra-controls/pin_matrix_grid.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

constexpr float kDragSteps = 80.0f;    // pixels of drag over the whole range
// A drag that lands on 0.9995 is set to 1 before bounceValue.
constexpr float kFullLevel = 0.999f;   // a level drag past it lands on full amount
constexpr int32_t kReportOnly = 0x400; // the double-click bit with no button: "the wheel or a key"
// Compared with the whole modifier field in onKeyDown.
constexpr unsigned char kShiftModifier = 1;
const CPoint kPointerShift(2, 4); // the pointer's tip inside the cursor picture

} // namespace

// With no strip, the control runs in single-image mode, which toggles pins on click and ignores
// moves.
CMatriceSwitchNouvelle::CMatriceSwitchNouvelle(const CRect& size, IControlListener* listener, int32_t tag,
                                               CInterfaceEffetVst* proxy, const stMatriceGridLayout& layout,
                                               CBitmap* pinImage, CBitmap* pinStrip, int32_t frames,
                                               CBitmap* background)
    : CControl(size, listener, tag, background), proxy_(proxy), singleImage_(pinStrip ? 0 : 1),
      frames_(frames), ownRect_(size)
{
    ModifMatriceSwitch(static_cast<int32_t>(size.left), static_cast<int32_t>(size.top), layout, pinImage,
                       pinStrip, background);
}

CView* CMatriceSwitchNouvelle::newCopy() const
{
    return controls::copyView(*this);
}

// Resizes the view to the background at (x, y), with a null background leaving it empty. Cells,
// pins, bands and amounts are rebuilt for the new grid, and any capture is dropped.
void CMatriceSwitchNouvelle::ModifMatriceSwitch(int32_t x, int32_t y, const stMatriceGridLayout& layout,
                                                CBitmap* pinImage, CBitmap* pinStrip, CBitmap* background)
{
    originX_ = x;
    originY_ = y;
    const CCoord width = background ? background->getWidth() : 0;
    const CCoord height = background ? background->getHeight() : 0;
    setViewSize(CRect(x, y, x + width, y + height), true);
    setMouseableArea(getViewSize());
    setBackground(background);
    pinImage_ = pinImage;
    pinStrip_ = pinStrip;
    // The pin image's height serves both as the pin rectangle's height and as one frame's height
    // in the strip.
    frameHeight_ = pinImage ? static_cast<int32_t>(pinImage->getHeight()) : 0;
    const int32_t pinWidth = pinImage ? static_cast<int32_t>(pinImage->getWidth()) : 0;
    rows_ = std::max(layout.rows, 0);
    columns_ = std::max(layout.columns, 0);
    const int32_t x0 = layout.firstCellX;
    const int32_t y0 = layout.firstCellY;
    const int32_t w = layout.cellWidth;
    const int32_t h = layout.cellHeight;
    cells_.assign(cells(), CRect());
    pinRects_.assign(cells(), CRect());
    rowBands_.assign(static_cast<std::size_t>(rows_), CRect());
    columnBands_.assign(static_cast<std::size_t>(columns_), CRect());
    for (int32_t i = 0; i < rows_; ++i)
        for (int32_t j = 0; j < columns_; ++j)
        {
            const auto k = static_cast<std::size_t>(i * columns_ + j);
            // Cells tile edge to edge: with x0 10 and width 16, column 2 spans 42 to 58.
            cells_[k] = CRect(x0 + j * w, y0 + i * h, x0 + (j + 1) * w, y0 + (i + 1) * h);
            // The centre is truncated, and the pin sits pinOffset up and left of it: cell (42, 20,
            // 58, 36) gives centre (50, 28); offsets 6, 6 and a 12 by 12 pin give (44, 22, 56,
            // 34).
            const auto cx = static_cast<int32_t>((cells_[k].left + cells_[k].right) / 2.0);
            const auto cy = static_cast<int32_t>((cells_[k].top + cells_[k].bottom) / 2.0);
            pinRects_[k] = CRect(cx - layout.pinOffsetX, cy - layout.pinOffsetY,
                                 cx + pinWidth - layout.pinOffsetX, cy + frameHeight_ - layout.pinOffsetY);
        }
    // Intended: the bands swap the cell's width and height and count the first cell's offset twice at their
    // far end; with square cells from the corner they cover the row or column exactly.
    for (int32_t i = 0; i < rows_; ++i)
        rowBands_[static_cast<std::size_t>(i)] =
            CRect(x0, y0 + i * w, 2 * x0 + columns_ * h, y0 + (i + 1) * w);
    // From the corner, with 16-pixel squares and 3 rows, column band j spans x 16j to 16j + 16 and
    // y 0 to 48.
    for (int32_t j = 0; j < columns_; ++j)
        columnBands_[static_cast<std::size_t>(j)] =
            CRect(x0 + j * h, y0, x0 + (j + 1) * h, 2 * y0 + rows_ * w);
    // Zeroed, then filled from the proxy; an empty grid makes no call. Every row and column is
    // enabled again.
    amounts_.assign(cells(), 0.0f);
    if (!amounts_.empty())
        proxy_->GetMatriceFloat(getTag(), amounts_.data(), static_cast<int32_t>(amounts_.size()));
    rowDisabled_.assign(static_cast<std::size_t>(rows_), 0);
    columnDisabled_.assign(static_cast<std::size_t>(columns_), 0);
    capturedIndex_ = capturedColumn_ = capturedRow_ = -1;
    captured_ = 0;
}

void CMatriceSwitchNouvelle::MiseAJourComposant(int32_t, float)
{
    if (!amounts_.empty())
        proxy_->GetMatriceFloat(getTag(), amounts_.data(), static_cast<int32_t>(amounts_.size()));
    setDirty(true);
    invalid();
}

float CMatriceSwitchNouvelle::amount(int32_t row, int32_t column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return 0.0f;
    return amounts_[static_cast<std::size_t>(row * columns_ + column)];
}

void CMatriceSwitchNouvelle::setAmount(int32_t row, int32_t column, float value)
{
    if (row >= 0 && row < rows_ && column >= 0 && column < columns_)
        amounts_[static_cast<std::size_t>(row * columns_ + column)] = value;
}

// Maps -1 to +1 onto frames 0 to frames - 1 through pixel offsets. Height 20 and 5 frames give 80:
// amount 0.5 gives 0.75 * 80 = 60, frame 3; -0.3 gives 28, frame 1; +1 gives frame 4. No height,
// no frames or a non-finite amount give frame 0.
int32_t CMatriceSwitchNouvelle::frameOf(float a) const
{
    if (frameHeight_ <= 0 || frames_ < 1 || !std::isfinite(a))
        return 0;
    const int32_t total = frameHeight_ * (frames_ - 1);
    const auto target = static_cast<int32_t>((0.5f + 0.5f * a) * static_cast<float>(total));
    return std::clamp(target / frameHeight_, 0, frames_ - 1);
}

void CMatriceSwitchNouvelle::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground())
        context->drawBitmap(background, ownRect_, CPoint(0, 0), 1.0f);
    // Only during a mode 1 drag, the line runs in container coordinates from the press to the
    // latest point.
    if (mouseMode_ == 1 && line_)
        context->drawLine(lineStart_, lineEnd_);
    const CPoint origin(originX_, originY_);
    if (lighting_ != -1)
    {
        context->setFrameColor(kColorContourMatrice_DORN3);
        const bool row = litRow_ >= 0 && litRow_ < rows_;
        const bool column = litColumn_ >= 0 && litColumn_ < columns_;
        const CRect r = row ? CRect(rowBands_[static_cast<std::size_t>(litRow_)]).offset(origin) : CRect();
        const CRect c =
            column ? CRect(columnBands_[static_cast<std::size_t>(litColumn_)]).offset(origin) : CRect();
        // Half the band's height and width, truncated to whole pixels, place the centre lines.
        const auto h = static_cast<CCoord>(static_cast<int32_t>((r.bottom - r.top) / 2));
        const auto w = static_cast<CCoord>(static_cast<int32_t>((c.right - c.left) / 2));
        // With both lit, the trace runs from the row's left end to the column's centre line, then
        // up to the column band's top, turning where the two centre lines cross.
        if (row && column)
        {
            context->drawLine(CPoint(r.left, r.top + h), CPoint(c.left + w, r.top + h));
            context->drawLine(CPoint(c.left + w, r.top + h), CPoint(c.left + w, c.top));
        }
        else if (row)
        {
            context->drawLine(CPoint(r.left, r.top + h), CPoint(r.right, r.top + h));
        }
        else if (column)
        {
            context->drawLine(CPoint(c.left + w, c.top), CPoint(c.left + w, c.bottom));
        }
    }
    for (std::size_t k = 0; k < amounts_.size(); ++k)
    {
        const float a = amounts_[k];
        // Zero and non-finite amounts draw nothing; in single-image mode any other amount, of
        // either sign, shows the same picture.
        if (a == 0.0f || !std::isfinite(a))
            continue;
        const CRect where = CRect(pinRects_[k]).offset(origin);
        if (singleImage_)
        {
            if (pinImage_)
                context->drawBitmap(pinImage_, where, CPoint(0, 0), 1.0f);
        }
        else if (pinStrip_)
        {
            // The strip is read at whole-frame offsets, so frame 3 of 20-pixel frames starts 60
            // pixels down.
            context->drawBitmap(pinStrip_, where, CPoint(0, frameOf(a) * frameHeight_), 1.0f);
        }
    }
    setDirty(false);
}

CPoint CMatriceSwitchNouvelle::localPosition(const CPoint& point) const
{
    return point - CPoint(originX_, originY_) - kPointerShift;
}

bool CMatriceSwitchNouvelle::insideHit(const CRect& rect, const CPoint& local)
{
    return local.x >= rect.left && local.x < rect.right && local.y > rect.top && local.y <= rect.bottom;
}

bool CMatriceSwitchNouvelle::isRightOrShiftButton(const CButtonState& buttons)
{
    return buttons.getButtonState() == kRButton;
}

// Returns the first enabled cell containing the point, searched row by row, or -1 when there is
// none.
int32_t CMatriceSwitchNouvelle::cellAt(const CPoint& local) const
{
    for (int32_t i = 0; i < rows_; ++i)
    {
        if (rowDisabled_[static_cast<std::size_t>(i)])
            continue;
        for (int32_t j = 0; j < columns_; ++j)
        {
            const int32_t k = i * columns_ + j;
            if (!columnDisabled_[static_cast<std::size_t>(j)] &&
                insideHit(cells_[static_cast<std::size_t>(k)], local))
                return k;
        }
    }
    return -1;
}

void CMatriceSwitchNouvelle::sendAll()
{
    if (!amounts_.empty())
        proxy_->SetMatriceFloat(getTag(), amounts_.data(), static_cast<int32_t>(amounts_.size()));
}

// Resets the gesture: the line starts at the press, the control's value becomes the drag base, and
// no cell is pressed, hovered or captured. A double click is not reported to the proxy. The press
// is processed at once, and if it changed a cell the whole grid is sent.
CMouseEventResult CMatriceSwitchNouvelle::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    lastProcessed_ = CPoint(-1, -1);
    lineStart_ = where;
    press_ = where;
    buttons_ = buttons;
    previousButtons_ = buttons;
    rightButton_ = isRightOrShiftButton(buttons) ? 1 : 0;
    valueAtPress_ = value_;
    step_ = (max_ - min_) / kDragSteps;
    if (!buttons.isDoubleClick())
        proxy_->IndiqueBoutons(buttons, getTag());
    fill_ = 0;
    line_ = 0;
    captured_ = 0;
    changed_ = 0;
    pressedColumn_ = pressedRow_ = -1;
    hoveredColumn_ = hoveredRow_ = -1;
    beginEdit();
    invalid();
    TraitementSouris(where, buttons);
    if (changed_)
        sendAll();
    return kMouseEventHandled;
}

void CMatriceSwitchNouvelle::TraitementSouris(const CPoint& point, const CButtonState& buttons)
{
    // The line's end follows every call, even when the position repeats.
    lineEnd_ = point;
    const CPoint local = localPosition(point);
    // An unchanged position only refreshes previousButtons_ when the button bits differ.
    if (local == lastProcessed_)
    {
        if (buttons.getButtonState() != (previousButtons_ & kMouseButtonMask))
            previousButtons_ = buttons;
        return;
    }
    const int32_t k = cellAt(local);
    // The first enabled cell hit captures the gesture and becomes the start cell of any line.
    if (!captured_ && k >= 0)
    {
        capturedIndex_ = k;
        capturedColumn_ = pressedColumn_ = k % columns_;
        capturedRow_ = pressedRow_ = k / columns_;
        float& a = amounts_[static_cast<std::size_t>(k)];
        // A right press by the masked button bits clears the cell and makes a later line fill with
        // 0.
        if ((buttons_ & kMouseButtonMask) == kRButton)
        {
            a = 0.0f;
            value_ = 0.5f;
            fill_ = 0;
        }
        else
        {
            fill_ = 1;
            // An empty cell becomes +1 with value 1. In single-image mode a connected cell is
            // cleared instead, so clicks toggle. With a strip, the cell keeps its amount and the
            // drag starts from it: amount -0.5 gives value 0.25.
            if (a == 0.0f)
            {
                a = 1.0f;
                value_ = valueAtPress_ = 1.0f;
            }
            else if (singleImage_)
            {
                a = 0.0f;
                value_ = 0.5f;
                fill_ = 0;
            }
            else
            {
                value_ = valueAtPress_ = 0.5f + 0.5f * a;
            }
        }
        changed_ = 1;
        captured_ = 1;
        setDirty(true);
    }
    else if (captured_ && k >= 0)
    {
        // Once captured, later hits only move the hovered cell, the far end of the line filled on
        // release.
        hoveredColumn_ = k % columns_;
        hoveredRow_ = k / columns_;
        setDirty(true);
    }
    lastProcessed_ = local;
}

CMouseEventResult CMatriceSwitchNouvelle::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (singleImage_ || buttons.getButtonState() == 0)
        return kMouseEventHandled;
    // rightButton_ comes from the previous event's buttons, before buttons_ is replaced.
    rightButton_ = isRightOrShiftButton(buttons_) ? 1 : 0;
    buttons_ = buttons;
    // Mouse mode 1 shows the line and tracks the hovered cell instead of dragging.
    if (mouseMode_ == 1)
    {
        line_ = 1;
        if (captured_)
            TraitementSouris(where, buttons);
        setDirty(true);
    }
    else if (captured_ && !rightButton_ && capturedIndex_ >= 0)
    {
        // Counts pixels up plus pixels right from the press: press (100, 100) and point (104, 92)
        // give 12, adding 0.15 at step 0.0125.
        const auto offset = static_cast<int64_t>((press_.y - where.y) + (where.x - press_.x));
        value_ = valueAtPress_ + static_cast<float>(offset) * step_;
        if (value_ > kFullLevel)
            value_ = 1.0f;
        bounceValue();
        float& a = amounts_[static_cast<std::size_t>(capturedIndex_)];
        a = 2.0f * value_ - 1.0f;
        // Only the captured cell goes to the proxy, with its index, row and column.
        proxy_->SetMatriceElement(getTag(), a, capturedIndex_, capturedRow_, capturedColumn_);
    }
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

// Sets cells from the pressed cell to the hovered one to 1 when the press filled and to 0 when it
// cleared; setAmount drops cells outside the grid.
void CMatriceSwitchNouvelle::fillLine()
{
    const int32_t c0 = pressedColumn_, r0 = pressedRow_, c1 = hoveredColumn_, r1 = hoveredRow_;
    // A gesture that pressed or hovered no cell has no line to fill.
    if (c0 < 0 || r0 < 0 || c1 < 0 || r1 < 0)
        return;
    const float f = fill_ ? 1.0f : 0.0f;
    // A row or column run covers both ends and is empty when the hovered end lies before the
    // pressed one.
    if (r0 == r1)
    {
        for (int32_t c = c0; c <= c1; ++c)
            setAmount(r0, c, f);
    }
    else if (c0 == c1)
    {
        for (int32_t r = r0; r <= r1; ++r)
            setAmount(r, c0, f);
    }
    else
    {
        // Each column gets the row on the line through both cells, rounded: from row 0, column 0
        // to row 2, column 4 the slope is 0.5, and columns 0 to 4 get rows 0, 1, 1, 2, 2.
        const float slope = static_cast<float>(r0 - r1) / static_cast<float>(c0 - c1);
        const float intercept = static_cast<float>(r0) - slope * static_cast<float>(c0);
        // Intended: lines fill toward higher columns only.
        for (int32_t c = c0; c <= c1; ++c)
            setAmount(static_cast<int32_t>(slope * static_cast<float>(c) + intercept + 0.5f), c, f);
    }
}

// Releases the capture; a mode 1 gesture that drew a line fills it and sends the whole grid before
// the edit closes.
CMouseEventResult CMatriceSwitchNouvelle::onMouseUp(CPoint&, const CButtonState&)
{
    proxy_->IndiqueBoutons(0, getTag());
    capturedIndex_ = capturedColumn_ = capturedRow_ = -1;
    captured_ = 0;
    if (mouseMode_ == 1 && line_)
    {
        fillLine();
        setDirty(true);
        sendAll();
    }
    line_ = 0;
    pressedColumn_ = pressedRow_ = -1;
    if (isDirty())
        invalid();
    endEdit();
    buttons_ = 0;
    return kMouseEventHandled;
}

// Changes no amount; it only reports kReportOnly to the proxy and returns true.
bool CMatriceSwitchNouvelle::onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&)
{
    proxy_->IndiqueBoutons(kReportOnly, getTag());
    return true;
}

int32_t CMatriceSwitchNouvelle::onKeyDown(VstKeyCode& key)
{
    // Reports only when the modifier field equals kShiftModifier exactly; every key returns 1.
    if (key.modifier == kShiftModifier)
        proxy_->IndiqueBoutons(kReportOnly, getTag());
    return 1;
}

int32_t CMatriceSwitchNouvelle::EclaireLigneColonne(int32_t noRow, int32_t noColumn, const CPoint& point,
                                                    int32_t* row, int32_t* column, float* amountOut)
{
    if (lighting_ != -1)
    {
        lighting_ = -1;
        setDirty(true);
    }
    // Writes through only the out-pointers that are non-null.
    auto report = [&](float a)
    {
        if (amountOut)
            *amountOut = a;
        if (row)
            *row = litRow_;
        if (column)
            *column = litColumn_;
    };
    const float capturedAmount =
        capturedIndex_ >= 0 ? amounts_[static_cast<std::size_t>(capturedIndex_)] : 0.0f;
    // While a cell is captured, the caller gets its amount and the current lit row and column,
    // whether or not the point is inside. Outside and without a capture, nothing is written.
    if (!getViewSize().pointInside(point))
    {
        if (capturedIndex_ >= 0)
            report(capturedAmount);
        return -1;
    }
    lighting_ = 1;
    // A capture keeps the lit row and column where they were.
    if (capturedIndex_ >= 0)
    {
        report(capturedAmount);
        return 1;
    }
    const int32_t k = cellAt(localPosition(point));
    // With no cell hit, the lit row and column keep their last values and the reported amount is
    // 0.
    if (k >= 0)
    {
        litRow_ = k / columns_;
        litColumn_ = k % columns_;
    }
    // A single-row or single-column grid never lights that direction.
    if (noRow || rows_ < 2)
        litRow_ = -1;
    if (noColumn || columns_ < 2)
        litColumn_ = -1;
    setDirty(true);
    invalid();
    report(k >= 0 ? amounts_[static_cast<std::size_t>(k)] : 0.0f);
    return 1;
}

// Repaints only when something was lit, then clears all three.
void CMatriceSwitchNouvelle::StopEclairage()
{
    if (litColumn_ != -1 || litRow_ != -1 || lighting_ != -1)
    {
        setDirty(true);
        invalid();
    }
    litColumn_ = litRow_ = lighting_ = -1;
}

// -1 is accepted as no row or column; any active value except -1 lights.
void CMatriceSwitchNouvelle::SetLigneColonneEclairee(int32_t row, int32_t column, int32_t active)
{
    if (row < -1 || row >= rows_ || column < -1 || column >= columns_)
        return;
    litRow_ = row;
    litColumn_ = column;
    lighting_ = active;
    setDirty(true);
}

// A nonzero flag removes the row from cellAt, and so from capture and lighting; indexes outside
// the grid are ignored.
void CMatriceSwitchNouvelle::DisableLigne(int32_t row, int32_t disabled)
{
    if (row >= 0 && row < rows_)
        rowDisabled_[static_cast<std::size_t>(row)] = disabled;
}

void CMatriceSwitchNouvelle::DisableColonne(int32_t column, int32_t disabled)
{
    if (column >= 0 && column < columns_)
        columnDisabled_[static_cast<std::size_t>(column)] = disabled;
}

} // namespace velto
