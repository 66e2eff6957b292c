/*
 * Lays out a grid of pins from a layout record and keeps each pin's amount, -1 to +1, in one
 * row-major array. The array is read from and written to the plug-in proxy whole, under the
 * control's tag. ModifMatriceSwitch builds every hit zone, pin rectangle and bar in control-local
 * coordinates, and draw offsets them by the origin. A press resets the gesture and processes the
 * press point. TraitementSouris steps the first pin hit and drags that pin afterwards;
 * EclaireLigneColonne and SetLigneColonneEclairee choose the lit row and column. Disabled rows and
 * columns are skipped by the hit tests of editing and lighting.
 */
#include "extra-controls/pin_matrix.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

// With a range of 0 to 1, each pixel moves the value by 1 / 80 = 0.0125.
constexpr float kDragSteps = 80.0f;  // pixels of drag over the whole range
constexpr float kClickStep = 0.125f; // what a click takes off a connected pin's value
const CPoint kPointerShift(2, 4);    // the pointer's tip inside the cursor picture

// Builds a rectangle of twice the half sizes centred on the point: x 10, y 20 with halves 4 and 3
// give (6, 17, 14, 23).
CRect around(int32_t x, int32_t y, int32_t halfWidth, int32_t halfHeight)
{
    return {static_cast<CCoord>(x - halfWidth), static_cast<CCoord>(y - halfHeight),
            static_cast<CCoord>(x + halfWidth), static_cast<CCoord>(y + halfHeight)};
}

// Half a bitmap's width or height, truncated, so 15 pixels give 7; 0 without a bitmap.
int32_t halfOf(const CBitmap* bitmap, bool width)
{
    if (!bitmap)
        return 0;
    return static_cast<int32_t>((width ? bitmap->getWidth() : bitmap->getHeight()) / 2.0);
}

} // namespace

CMatriceSwitch::CMatriceSwitch(const CRect& size, IControlListener* listener, int32_t tag,
                               CInterfaceEffetVst* proxy, const stMatriceLayout& layout,
                               const stMatriceBitmaps& bitmaps)
    : CControl(size, listener, tag, bitmaps.background), proxy_(proxy), ownRect_(size)
{
    ModifMatriceSwitch(static_cast<int32_t>(size.left), static_cast<int32_t>(size.top), layout, bitmaps);
}

CView* CMatriceSwitch::newCopy() const
{
    return controls::copyView(*this);
}

// Resizes the view to the background's size at (x, y), whatever size was given; a null background
// leaves it empty. Every per-pin and per-bar vector is then rebuilt for the new grid.
void CMatriceSwitch::ModifMatriceSwitch(int32_t x, int32_t y, const stMatriceLayout& layout,
                                        const stMatriceBitmaps& bitmaps)
{
    originX_ = x;
    originY_ = y;
    const CCoord width = bitmaps.background ? bitmaps.background->getWidth() : 0;
    const CCoord height = bitmaps.background ? bitmaps.background->getHeight() : 0;
    setViewSize(CRect(x, y, x + width, y + height), true);
    setMouseableArea(getViewSize());
    setBackground(bitmaps.background);
    bitmaps_ = bitmaps;
    // A grid without rows or columns has no pins.
    rows_ = std::max(layout.rows, 0);
    columns_ = std::max(layout.columns, 0);
    // An odd hit width loses a pixel: 9 gives half 4 and a zone 8 wide.
    const int32_t hitHalfWidth = layout.hitWidth / 2;
    const int32_t hitHalfHeight = layout.hitHeight / 2;
    // Every pin rectangle takes the size of the first positive picture, whichever picture it later
    // shows.
    const int32_t pinHalfWidth = halfOf(bitmaps.positive[0], true);
    const int32_t pinHalfHeight = halfOf(bitmaps.positive[0], false);
    hits_.assign(pins(), CRect());
    pinRects_.assign(pins(), CRect());
    rowBars_.assign(static_cast<std::size_t>(rows_), CRect());
    columnBars_.assign(static_cast<std::size_t>(columns_), CRect());
    for (int32_t i = 0; i < rows_; ++i)
    {
        for (int32_t j = 0; j < columns_; ++j)
        {
            // Pins are stored row-major, so row 1, column 2 of a 4-column grid is index 6.
            const std::size_t k = static_cast<std::size_t>(i * columns_ + j);
            hits_[k] = around(layout.hitCentreX + j * layout.columnPitch,
                              layout.hitCentreY + i * layout.rowPitch, hitHalfWidth, hitHalfHeight);
            pinRects_[k] = around(layout.pinCentreX + j * layout.columnPitch,
                                  layout.pinCentreY + i * layout.rowPitch, pinHalfWidth, pinHalfHeight);
        }
        // Each row bar is centred between the first and last column's pin: 4 columns at pitch 20
        // put it at rowBarBaseX + 30.
        rowBars_[static_cast<std::size_t>(i)] =
            around(layout.rowBarBaseX + layout.columnPitch * (columns_ - 1) / 2,
                   layout.rowBarCentreY + i * layout.rowPitch, halfOf(bitmaps.rowBar, true),
                   halfOf(bitmaps.rowBar, false));
    }
    // With 3 rows at pitch 20, every column bar centres at columnBarBaseY + 30.
    for (int32_t j = 0; j < columns_; ++j)
        // Intended: column bars centre on half of all the rows' pitch, not of the rows between the ends.
        columnBars_[static_cast<std::size_t>(j)] =
            around(layout.columnBarCentreX + j * layout.columnPitch,
                   layout.columnBarBaseY + layout.rowPitch * rows_ / 2, halfOf(bitmaps.columnBar, true),
                   halfOf(bitmaps.columnBar, false));
    // The amounts are zeroed, then filled from the proxy; an empty grid makes no call. Rebuilding
    // also enables every row and column again.
    amounts_.assign(pins(), 0.0f);
    if (!amounts_.empty())
        proxy_->GetMatriceFloat(getTag(), amounts_.data(), static_cast<int32_t>(amounts_.size()));
    rowDisabled_.assign(static_cast<std::size_t>(rows_), 0);
    columnDisabled_.assign(static_cast<std::size_t>(columns_), 0);
}

void CMatriceSwitch::MiseAJourComposant(int32_t, float)
{
    if (!amounts_.empty())
        proxy_->GetMatriceFloat(getTag(), amounts_.data(), static_cast<int32_t>(amounts_.size()));
    setDirty(true);
    invalid();
}

// Reads outside the grid give 0, and writes outside it are dropped.
float CMatriceSwitch::amount(int32_t row, int32_t column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return 0.0f;
    return amounts_[static_cast<std::size_t>(row * columns_ + column)];
}

void CMatriceSwitch::setAmount(int32_t row, int32_t column, float value)
{
    if (row >= 0 && row < rows_ && column >= 0 && column < columns_)
        amounts_[static_cast<std::size_t>(row * columns_ + column)] = value;
}

// Larger magnitudes pick lower indexes, and the tests are strict: 0.8 shows positive[0], exactly
// 0.75 shows positive[1], -0.3 shows negative[2] and -0.1 shows negative[3]. Negative zero fails a
// < 0 and gets no picture.
CBitmap* CMatriceSwitch::pinImage(float a) const
{
    if (a < 0.0f)
    {
        if (a < -0.75f)
            return bitmaps_.negative[0];
        if (a < -0.5f)
            return bitmaps_.negative[1];
        if (a < -0.25f)
            return bitmaps_.negative[2];
        return bitmaps_.negative[3];
    }
    if (a > 0.75f)
        return bitmaps_.positive[0];
    if (a > 0.5f)
        return bitmaps_.positive[1];
    if (a > 0.25f)
        return bitmaps_.positive[2];
    if (a > 0.0f)
        return bitmaps_.positive[3];
    return nullptr; // 0 (and not a number) is no connection
}

// Bars are drawn only while lighting_ is not -1 and the lit index and its bar picture exist; pins
// are drawn last, over the bars.
void CMatriceSwitch::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground())
        context->drawBitmap(background, ownRect_, CPoint(0, 0), 1.0f);
    const CPoint origin(originX_, originY_);
    if (lighting_ != -1)
    {
        if (litRow_ >= 0 && litRow_ < rows_ && bitmaps_.rowBar)
            context->drawBitmap(bitmaps_.rowBar,
                                CRect(rowBars_[static_cast<std::size_t>(litRow_)]).offset(origin));
        if (litColumn_ >= 0 && litColumn_ < columns_ && bitmaps_.columnBar)
            context->drawBitmap(bitmaps_.columnBar,
                                CRect(columnBars_[static_cast<std::size_t>(litColumn_)]).offset(origin));
    }
    for (std::size_t k = 0; k < amounts_.size(); ++k)
        if (CBitmap* image = pinImage(amounts_[k]))
            context->drawBitmap(image, CRect(pinRects_[k]).offset(origin), CPoint(0, 0), 1.0f);
    setDirty(false);
}

// Converts from container to control-local coordinates, less the pointer shift: origin (100, 50)
// and point (130, 70) give (28, 16).
CPoint CMatriceSwitch::localPosition(const CPoint& point) const
{
    return point - CPoint(originX_, originY_) - kPointerShift;
}

bool CMatriceSwitch::insideHit(const CRect& rect, const CPoint& local)
{
    return local.x >= rect.left && local.x < rect.right && local.y > rect.top && local.y <= rect.bottom;
}

bool CMatriceSwitch::isRightOrShiftButton(const CButtonState& buttons)
{
    return buttons.getButtonState() == kRButton;
}

// lastProcessed_ at (-1, -1) makes the press point be processed, and valueAtPress_ keeps the
// control's value as the drag's base. Clearing dragged_, changed_ and dragPin_ makes the first pin
// hit take a click step. beginEdit pairs with endEdit in onMouseUp.
CMouseEventResult CMatriceSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    lastProcessed_ = CPoint(-1, -1);
    local_ = localPosition(where);
    buttons_ = buttons;
    previousButtons_ = buttons;
    press_ = where;
    valueAtPress_ = value_;
    step_ = (max_ - min_) / kDragSteps;
    proxy_->IndiqueBoutons(buttons, getTag());
    dragged_ = 0;
    changed_ = 0;
    dragPin_ = -1;
    beginEdit();
    invalid();
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CMatriceSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons.getButtonState() == 0)
        return kMouseEventHandled;
    buttons_ = buttons;
    // A right press edits nothing; its buttons were still reported to the proxy in onMouseDown.
    if (!isRightOrShiftButton(buttons))
        TraitementSouris(where, buttons);
    // Intended: the editing step tests the position of the previous event, so a drag trails by one event.
    local_ = localPosition(where);
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

// An unchanged position only refreshes previousButtons_ when the button bits differ, so holding
// still never steps a pin twice.
void CMatriceSwitch::TraitementSouris(const CPoint& point, const CButtonState& buttons)
{
    if (local_ == lastProcessed_)
    {
        if (buttons.getButtonState() != (previousButtons_ & kMouseButtonMask))
            previousButtons_ = buttons;
        return;
    }
    for (int32_t i = 0; i < rows_; ++i)
    {
        if (rowDisabled_[static_cast<std::size_t>(i)])
            continue;
        for (int32_t j = 0; j < columns_; ++j)
        {
            const std::size_t k = static_cast<std::size_t>(i * columns_ + j);
            if (columnDisabled_[static_cast<std::size_t>(j)] || !insideHit(hits_[k], local_))
                continue;
            // The first pin hit in a gesture is clicked. A double click clears it, and a pin at 0
            // goes to value 1, amount +1. A connected pin takes 0.125 off the control's value_,
            // not off its own amount, wrapping below 0 back to 1: from value_ 1, 0.875 gives
            // amount 0.75 by 2 * value - 1.
            if (!dragged_)
            {
                if (buttons.isDoubleClick())
                {
                    amounts_[k] = 0.0f;
                    value_ = 0.0f;
                }
                else
                {
                    if (amounts_[k] == 0.0f)
                    {
                        value_ = 1.0f;
                    }
                    else
                    {
                        value_ -= kClickStep;
                        if (value_ < 0.0f)
                            value_ = 1.0f;
                    }
                    amounts_[k] = 2.0f * value_ - 1.0f;
                }
                changed_ = 1;
                dragged_ = 1;
                dragPin_ = static_cast<int32_t>(k);
            }
            else if (dragPin_ >= 0)
            {
                // Intended: the drag starts from the control's value before the press, whatever pin it held.
                const auto offset = static_cast<int64_t>((press_.y - point.y) + (point.x - press_.x));
                value_ = valueAtPress_ + static_cast<float>(offset) * step_;
                bounceValue();
                amounts_[static_cast<std::size_t>(dragPin_)] = 2.0f * value_ - 1.0f;
            }
            // Once a click has set changed_, every later processed hit sends the whole grid.
            if (changed_)
                proxy_->SetMatriceFloat(getTag(), amounts_.data(), static_cast<int32_t>(amounts_.size()));
            setDirty(true);
        }
    }
    lastProcessed_ = local_;
}

// Reports no buttons to the proxy, then closes the edit begun at the press.
CMouseEventResult CMatriceSwitch::onMouseUp(CPoint&, const CButtonState&)
{
    proxy_->IndiqueBoutons(0, getTag());
    if (isDirty())
        invalid();
    endEdit();
    buttons_ = 0;
    return kMouseEventHandled;
}

// Any lighting is turned off first, so a point outside the view returns -1 with nothing lit.
// Otherwise the first enabled pin under the point sets the lit row and column; if none is hit,
// they keep their last values. A single-row or single-column grid never lights that bar.
int32_t CMatriceSwitch::EclaireLigneColonne(int32_t noRow, int32_t noColumn, const CPoint& point)
{
    if (lighting_ != -1)
    {
        lighting_ = -1;
        setDirty(true);
    }
    if (!getViewSize().pointInside(point))
        return -1;
    lighting_ = 1;
    const CPoint local = localPosition(point);
    bool found = false;
    for (int32_t i = 0; i < rows_ && !found; ++i)
    {
        if (rowDisabled_[static_cast<std::size_t>(i)])
            continue;
        for (int32_t j = 0; j < columns_ && !found; ++j)
        {
            if (columnDisabled_[static_cast<std::size_t>(j)] ||
                !insideHit(hits_[static_cast<std::size_t>(i * columns_ + j)], local))
                continue;
            litRow_ = i;
            litColumn_ = j;
            found = true;
        }
    }
    if (noRow || rows_ < 2)
        litRow_ = -1;
    if (noColumn || columns_ < 2)
        litColumn_ = -1;
    setDirty(true);
    return 1;
}

// -1 is accepted and means no bar, since draw checks the index; any active value except -1 lights.
void CMatriceSwitch::SetLigneColonneEclairee(int32_t row, int32_t column, int32_t active)
{
    if (row < -1 || row >= rows_ || column < -1 || column >= columns_)
        return;
    litRow_ = row;
    litColumn_ = column;
    lighting_ = active;
    setDirty(true);
}

// A nonzero flag removes the row from the hit tests of editing and lighting; indexes outside the
// grid are ignored.
void CMatriceSwitch::DisableLigne(int32_t row, int32_t disabled)
{
    if (row >= 0 && row < rows_)
        rowDisabled_[static_cast<std::size_t>(row)] = disabled;
}

void CMatriceSwitch::DisableColonne(int32_t column, int32_t disabled)
{
    if (column >= 0 && column < columns_)
        columnDisabled_[static_cast<std::size_t>(column)] = disabled;
}

} // namespace velto
