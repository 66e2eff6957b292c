/*
 * Maps a click or drag in a centred zone, cut into one cell per picture, to a switch position, and
 * draws the picture strip frame for that position. Position values are cell centres: computeBounds
 * sets the step and the lowest and highest centres, and every value the switch keeps is pulled
 * into that range. computeCells must succeed before any cell arithmetic, so each mouse path calls
 * it first. A press either picks the cell under the pointer or advances to the next position, and
 * can instead reset to or store the plug-in's default.
 */
#include "controls/multi_position_switch.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

// Takes the centre of rect and hands it to controls::around with the half sizes, so the result is
// centred on rect whatever rect's own size.
CRect centredOn(const CRect& rect, int32_t halfWidth, int32_t halfHeight)
{
    const auto centreX = static_cast<int32_t>((rect.left + rect.right) / 2);
    const auto centreY = static_cast<int32_t>((rect.top + rect.bottom) / 2);
    return controls::around(centreX, centreY, halfWidth, halfHeight);
}

float clamp01(float value)
{
    return controls::sendable(value);
}

} // namespace

CSwitchXPos::CSwitchXPos(const CRect& size, IControlListener* listener, int32_t tag, int32_t pictureCount,
                         int32_t pictureHeight, int64_t reversed, CBitmap* strip, CBitmap* second,
                         const CPoint& offset, CInterfaceEffetVst* proxy, int32_t zoneHalfHeight,
                         int32_t zoneHalfWidth, int32_t positionMode, int32_t horizontal, int32_t discontinue,
                         CViewContainer* container, const CRect& hitRect, int32_t hover)
    : CVerticalSwitch(size, listener, tag, pictureCount, pictureHeight, strip, offset), proxy_(proxy),
      reversed_(reversed), positionMode_(positionMode), horizontal_(horizontal), discontinue_(discontinue),
      container_(container), givenHitRect_(hitRect), hover_(hover), zoneHalfHeight_(zoneHalfHeight),
      zoneHalfWidth_(zoneHalfWidth), ownRect_(size)
{
    value_ = proxy_->getParameter(tag);
    looks_[0] = strip;
    looks_[1] = second;
    // The click zone is centred on the control's rectangle, while the rectangle answered to
    // GetIndexVST is centred on the rectangle given at construction.
    zone_ = centredOn(ownRect_, zoneHalfWidth, zoneHalfHeight);
    hitRect_ = centredOn(givenHitRect_, zoneHalfWidth, zoneHalfHeight);
}

CView* CSwitchXPos::newCopy() const
{
    return controls::copyView(*this);
}

void CSwitchXPos::computeBounds()
{
    // Positions sit at cell centres: with 4 pictures the step is 0.25, the lowest value 0.125 and
    // the highest 0.875.
    step_ = 1.0f / static_cast<float>(count());
    lower_ = 1.0f / (2.0f * static_cast<float>(count()));
    upper_ = 1.0f - lower_;
}

float CSwitchXPos::clampedIntoBounds(float value) const
{
    // A NaN or infinite value falls to the lowest position instead of passing through the clamp.
    return std::isfinite(value) ? std::clamp(value, lower_, upper_) : lower_;
}

void CSwitchXPos::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground())
    {
        computeBounds();
        value_ = clampedIntoBounds(value_);
        // The frame is the value's cell: 0.875 with 4 pictures gives 3.5, truncated to frame 3.
        // Reversed strips count frames from the other end, so frame 3 becomes 0.
        int32_t k = static_cast<int32_t>(value_ * static_cast<float>(count()));
        if (reversed_)
            k = count() - 1 - k;
        context->drawBitmap(background, ownRect_, CPoint(0, heightOfOneImage_ * k), 1.0f);
    }
    setDirty(false);
}

bool CSwitchXPos::computeCells()
{
    const int32_t n = count();
    const auto zoneWidth = static_cast<int32_t>(zone_.getWidth());
    const auto zoneHeight = static_cast<int32_t>(zone_.getHeight());
    // Reset here so that the vertical and single-line layouts add no row offset left over from a
    // multi-line setting.
    rowStep_ = 1.0f;
    if (!horizontal_)
    {
        cellHeight_ = zoneHeight / n;
        return cellHeight_ >= 1;
    }
    if (!multiLine_)
    {
        cellWidth_ = zoneWidth / n;
        return cellWidth_ >= 1;
    }
    // With several lines, the n cells share the lines: 8 positions on 2 lines over 160 pixels give
    // 4 columns 40 pixels wide, and each row adds 1/lines to the value.
    cellWidth_ = lines_ * zoneWidth / n;
    cellHeight_ = zoneHeight / lines_;
    rowStep_ = 1.0f / static_cast<float>(lines_);
    return cellWidth_ >= 1 && cellHeight_ >= 1;
}

float CSwitchXPos::rowOffsetAt(const CPoint& where) const
{
    if (!multiLine_)
        return 0.0f;
    // Counted from the zone's top, so the top row gives offset 0.
    const int32_t row = static_cast<int32_t>(where.y - zone_.top) / cellHeight_;
    return static_cast<float>(row) * rowStep_;
}

float CSwitchXPos::positionValueAt(const CPoint& where) const
{
    if (horizontal_)
    {
        // In the multi-line example, column 1 of row 1 gives 0.0625 + 0.125 + 0.5 = 0.6875, which
        // draws as frame 5, that is row times 4 plus column.
        const int32_t column = static_cast<int32_t>(where.x - zone_.left) / cellWidth_;
        const float rowOffset = rowOffsetAt(where);
        // The patchBrevo variant mirrors the columns, so the leftmost cell takes the highest
        // position.
        if (patchBrevo_)
            return upper_ - static_cast<float>(column) * step_ + rowOffset;
        return lower_ + static_cast<float>(column) * step_ + rowOffset;
    }
    const int32_t row = static_cast<int32_t>(where.y - zone_.top) / cellHeight_;
    // In the vertical layout the top cell holds the highest position and each row down is one step
    // lower.
    return upper_ - static_cast<float>(row) * step_;
}

CMouseEventResult CSwitchXPos::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A zone too small for whole cells of one pixel has no positions to click.
    if (!zone_.pointInside(where) || !computeCells())
        return kMouseEventNotHandled;
    // The proxy is told which buttons are down before any shortcut is checked; onMouseUp clears
    // this with 0.
    proxy_->IndiqueBoutons(buttons, getTag());
    shortcutType_ = proxy_->GetTypeRaccourcis();
    controlModifier_ = (buttons & kControl) != 0 ? 1 : 0;
    if (shortcutType_ == 0)
    {
        momentary_ = (buttons.isRightButton() || (buttons & kShift)) ? 1 : 0;
        // Command with the Control key is the plug-in's MIDI-learn chord.
        if ((buttons & kApple) && (buttons & kControl))
            controlModifier_ = 0;
        left_ = !momentary_ && buttons.isLeftButton() ? 1 : 0;
    }
    else
    {
        momentary_ = (buttons.isRightButton() || (buttons & kControl)) ? 1 : 0;
        left_ = !momentary_ && buttons.isLeftButton() ? 1 : 0;
        // Only Alt alone counts; the value is set to the default and the press ends here, with no
        // valueChanged or beginEdit.
        if (buttons.getModifierState() == kAlt)
        {
            value_ = proxy_->GetValeurDefaut(getTag());
            value_ = clamp01(value_);
            return kMouseEventHandled;
        }
    }
    // With shortcut type 0, Control with the left button resets to the default and sends it, but
    // opens no edit bracket.
    if (shortcutType_ == 0 && controlModifier_ && left_)
    {
        value_ = clamp01(proxy_->GetValeurDefaut(getTag()));
        valueChanged();
        invalid();
        return kMouseEventHandled;
    }
    // Intended: the right button starts switched off, so a store press never happens on the editor's
    // switches; their defaults come from the knobs' and faders' gestures alone.
    if (rightButtonOff_)
        momentary_ = 0;
    // Type 0 stores on Control with a momentary button; any other type stores only on exactly
    // Shift with Control, and then still goes on to select a position.
    const bool store = shortcutType_ == 0 ? controlModifier_ && momentary_
                                          : buttons.getModifierState() == (kShift | kControl);
    if (store)
    {
        proxy_->SetValeurDefaut(getTag(), clamp01(value_));
        if (shortcutType_ == 0)
            return kMouseEventHandled;
    }

    computeBounds();
    value_ = clampedIntoBounds(value_);
    pressValue_ = value_;
    lastPoint_ = where;
    // A clicked value nearer than three quarters of a step to the press value lies in the cell
    // already shown.
    const float threshold = 0.75f * step_;

    if (positionMode_)
    {
        if (horizontal_ && !patchBrevo_ && thumbWheel_)
        {
            // Thumb wheel: a press above the top margin moves one step down, below the bottom
            // margin one step up, and between the margins leaves the value as it is.
            if (where.y < thumbTop_)
                value_ = pressValue_ - step_;
            else if (where.y > thumbBottom_)
                value_ = pressValue_ + step_;
        }
        else if (horizontal_ || !patchBrevo_)
        {
            value_ = positionValueAt(where);
        }
        else
        {
            // Vertical patchBrevo counts rows from the zone's bottom, so the bottom cell holds the
            // lowest position.
            const int32_t row = static_cast<int32_t>(zone_.bottom - where.y) / cellHeight_;
            value_ = lower_ + static_cast<float>(row) * step_;
        }
    }
    else
    {
        if (horizontal_)
        {
            const int32_t column = static_cast<int32_t>(where.x - zone_.left) / cellWidth_;
            // The selection mode reads columns left to right here whatever patchBrevo says.
            value_ = lower_ + static_cast<float>(column) * step_ + rowOffsetAt(where);
        }
        else if (!patchBrevo_)
        {
            const int32_t row = static_cast<int32_t>(where.y - zone_.top) / cellHeight_;
            value_ = upper_ - static_cast<float>(row) * step_;
        }
        else
        {
            const int32_t row = static_cast<int32_t>(zone_.bottom - where.y) / cellHeight_;
            value_ = upper_ - static_cast<float>(row) * step_;
        }
        value_ = clamp01(value_);
        // With discontinue set the distance is forced to 0, so every click advances instead of
        // jumping to the clicked cell.
        const float distance = discontinue_ ? 0.0f : value_ - pressValue_;
        if (distance > -threshold && distance < threshold && !patchBrevo_)
        {
            // A click on the shown position advances to the next one.
            int32_t k = static_cast<int32_t>(0.5f + (pressValue_ - lower_) / step_) + 1;
            if (k >= count())
                k = 0;
            value_ = lower_ + static_cast<float>(k) * step_;
        }
    }
    value_ = clamp01(value_);
    valueChanged();
    invalid();
    // The edit is opened only after the new value has been sent.
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult CSwitchXPos::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Drags matter only in position mode; in selection mode a press's value stays until release.
    if (buttons.getButtonState() == 0 || !positionMode_)
        return kMouseEventHandled;
    if (where != lastPoint_)
    {
        if (!computeCells())
            return kMouseEventHandled;
        // A drag follows positionValueAt alone, so the thumb-wheel steps and the bottom-up
        // vertical patchBrevo rows apply to the press only.
        value_ = clamp01(positionValueAt(where));
        lastPoint_ = where;
        valueChanged();
    }
    else if (count() == 2 && momentary_)
    {
        // A two-picture momentary switch held still shows the other position from the one at the
        // press.
        value_ = clamp01(pressValue_ < 0.5f ? upper_ : lower_);
        valueChanged();
    }
    return kMouseEventHandled;
}

CMouseEventResult CSwitchXPos::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (count() == 2 && momentary_)
    {
        // On release a two-picture momentary switch returns to its value at the press.
        value_ = pressValue_;
        valueChanged();
    }
    proxy_->IndiqueBoutons(0, getTag());
    return CSwitchBase::onMouseUp(where, buttons);
}

CMouseEventResult CSwitchXPos::onMouseEntered(CPoint& where, const CButtonState& buttons)
{
    controls::showHover(*this, hover_, true, looks_[0], looks_[1]);
    return CView::onMouseEntered(where, buttons);
}

CMouseEventResult CSwitchXPos::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    controls::showHover(*this, hover_, false, looks_[0], looks_[1]);
    return CView::onMouseExited(where, buttons);
}

int32_t CSwitchXPos::onKeyDown(VstKeyCode& key)
{
    // Keys are passed on only when keyFlag_ is set; -1 reports them as not handled.
    return keyFlag_ ? CVerticalSwitch::onKeyDown(key) : -1;
}

int32_t CSwitchXPos::onKeyUp(VstKeyCode& key)
{
    return keyFlag_ ? CView::onKeyUp(key) : -1;
}

void CSwitchXPos::setTransparency(bool) {}

void CSwitchXPos::MiseAJourComposant(int32_t, float value)
{
    computeBounds();
    // The plug-in's value is pulled into range, not snapped to a cell centre: with 2 pictures, 0.0
    // becomes 0.25.
    value_ = clampedIntoBounds(value);
    setDirty(true);
    invalid();
}

void CSwitchXPos::ChangementTypeComposant(int32_t, long type)
{
    // A look out of range or without a picture leaves the current background and type, but the
    // control is still redrawn.
    if (type >= 0 && type < kLookCount && looks_[type])
    {
        CControl::setBackground(looks_[type]);
        currentType_ = static_cast<int32_t>(type);
    }
    setDirty(true);
    invalid();
}

void CSwitchXPos::AddRemoveComposant(int32_t, int32_t present)
{
    if (!container_)
        return;
    controls::addRemove(this, container_, shown_, present);
    invalid();
}

int32_t CSwitchXPos::GetIndexVST(int32_t x, int32_t y)
{
    return controls::tagInside(hitRect_, x, y, getTag());
}

int32_t CSwitchXPos::GetTagVST()
{
    return getTag();
}

CBitmap* CSwitchXPos::GetBackground()
{
    return getBackground();
}

void CSwitchXPos::setMouseActive(int32_t, int32_t active)
{
    setMouseEnabled(active != 0);
}

void CSwitchXPos::SetBitmap0(CBitmap* look0, CBitmap* look1)
{
    looks_[0] = look0;
    looks_[1] = look1;
    // Reapplies the current look, so a new picture for looks 0 or 1 shows at once when that look
    // is in use.
    ChangementTypeComposant(getTag(), currentType_);
}

void CSwitchXPos::SetBitmap(CBitmap* look2, CBitmap* look3, CBitmap* look4, CBitmap* look5)
{
    looks_[2] = look2;
    looks_[3] = look3;
    looks_[4] = look4;
    looks_[5] = look5;
    setDirty(true);
    invalid();
}

void CSwitchXPos::SetThumbWheel(int32_t on, int32_t margin)
{
    thumbWheel_ = on;
    // The margins are measured from the zone as it stands at this call.
    thumbTop_ = static_cast<int32_t>(zone_.top + margin);
    thumbBottom_ = static_cast<int32_t>(zone_.bottom - margin);
}

void CSwitchXPos::SetLineNumber(int32_t lines)
{
    multiLine_ = lines > 1 ? 1 : 0;
    // Any count under 2 gives the single-line layout with one line.
    lines_ = std::max(lines, 1);
}

void CSwitchXPos::setNewPosition(int32_t x, int32_t y)
{
    const auto width = static_cast<int32_t>(ownRect_.getWidth());
    const auto height = static_cast<int32_t>(ownRect_.getHeight());
    ownRect_ = CRect(x, y, x + width, y + height);
    setViewSize(ownRect_, true);
    setMouseableArea(ownRect_);
    zone_ = centredOn(ownRect_, zoneHalfWidth_, zoneHalfHeight_);
    // The hit rectangle is rebuilt from the rectangle given at construction, so it does not follow
    // the move; only the view, its mouse area and the click zone do.
    hitRect_ = centredOn(givenHitRect_, zoneHalfWidth_, zoneHalfHeight_);
    setDirty(true);
    invalid();
}

} // namespace velto
