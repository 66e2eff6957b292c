/*
 * Keeps a control's value, its edit brackets and its redraw state. Nested edits are counted, and
 * only the outermost begin and end reach the listener and the frame. valueChanged clamps the value
 * before it is reported. isDirty compares the value with the one setDirty(false) recorded after a
 * draw. The press helpers build on these brackets to open, close or undo an edit.
 */
#include "platform/gui/control.h"

#include "platform/gui/frame.h"

#include <algorithm>
#include <cmath>

namespace velto
{

CControl::CControl(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag)
{
    if (background)
        setBackground(background);
}

CControl::CControl(const CControl& other)
    : CView(other), value_(other.value_), drawnValue_(other.drawnValue_), min_(other.min_), max_(other.max_),
      default_(other.default_), listener_(other.listener_), tag_(other.tag_)
{
}

void CControl::bounceValue()
{
    // NaN fails every comparison, so std::clamp would let it through; it becomes min first.
    if (std::isnan(value_))
        value_ = min_;
    // Min and max may be in either order: with min 1, max 0, a value of 1.5 becomes 1.
    value_ = std::clamp(value_, std::min(min_, max_), std::max(min_, max_));
}

void CControl::valueChanged()
{
    bounceValue();
    if (listener_)
        listener_->valueChanged(this);
}

void CControl::beginEdit()
{
    // Only the step from 0 to 1 tells anyone.
    if (editing_++ > 0)
        return;
    if (listener_)
        listener_->controlBeginEdit(this);
    if (CFrame* frame = getFrame())
        frame->beginEdit(tag_);
}

void CControl::endEdit()
{
    // An end without a begin leaves the count at zero instead of going negative.
    if (editing_ == 0)
        return;
    if (--editing_ > 0)
        return;
    if (listener_)
        listener_->controlEndEdit(this);
    if (CFrame* frame = getFrame())
        frame->endEdit(tag_);
}

void CControl::endOpenEdit()
{
    if (editing_ == 0)
        return;
    // Setting the count to 1 makes the single endEdit notify once, for example at depth 3.
    editing_ = 1;
    endEdit();
}

CMouseEventResult CControl::onMouseCancel()
{
    if (!isEditing())
        return kMouseEventNotHandled;
    endOpenEdit();
    return kMouseEventHandled;
}

void CControl::setDirty(bool state)
{
    forceDraw_ = state;
    if (!state)
        drawnValue_ = value_;
    CView::setDirty(state);
}

bool CControl::isDirty() const
{
    // NaN never equals itself, so two NaN values count as the same; otherwise the control would
    // redraw forever.
    const bool sameValue = value_ == drawnValue_ || (std::isnan(value_) && std::isnan(drawnValue_));
    return forceDraw_ || CView::isDirty() || !sameValue;
}

bool CControl::checkDefaultValue(const CButtonState& buttons)
{
    // An extra modifier, such as Shift with Control, means this is not the gesture.
    if (!buttons.isLeftButton() || buttons.getModifierState() != kControl)
        return false;
    // At the default already, the gesture is used up with no edit and no report.
    if (value_ != default_)
    {
        beginEdit();
        value_ = default_;
        valueChanged();
        endEdit();
        invalid();
    }
    return true;
}

CMouseEventResult CControl::beginPressEdit(const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    beginEdit();
    // The gesture nests its own bracket inside the one just opened, so this endEdit closes the
    // outer one.
    if (checkDefaultValue(buttons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventHandled;
}

void CControl::reportChange()
{
    if (isDirty())
    {
        valueChanged();
        invalid();
    }
}

void CControl::closeEditAt(float value)
{
    value_ = value;
    valueChanged();
    invalid();
    endEdit();
}

void CControl::putBackPressValue(float found)
{
    // No edit is open: a press that acted at once has already closed its edit.
    if (!isEditing())
    {
        if (value_ == found)
            return;
        beginEdit();
    }
    closeEditAt(found);
    // closeEditAt removes only one level; endOpenEdit closes whatever depth remains.
    endOpenEdit();
}

} // namespace velto
