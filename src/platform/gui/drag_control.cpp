/*
 * Gives knob and slider bases a drag that starts only when the press's edit is handled, and saves
 * the value it started from so that a cancel can put it back. A release ends the edit. Wheel
 * notches and arrow keys both go through stepBy, which moves the value by a fraction of the range,
 * bounces it back into range, and reports it in its own edit only when it really changed.
 */
#include "platform/gui/drag_control.h"

#include <cmath>

namespace velto
{

namespace
{

// With the default zoom factor of 10, Shift makes a step 0.01 of the range; on a range of 0 to 2
// an unshifted step moves the value by 0.2.
constexpr float kStep = 0.1f; // of the range, per wheel notch or arrow key

} // namespace

CMouseEventResult DragControl::beginDrag(const CButtonState& buttons)
{
    const CMouseEventResult press = beginPressEdit(buttons);
    if (press == kMouseEventHandled)
    {
        startValue_ = value_;
        dragging_ = true;
    }
    return press;
}

CMouseEventResult DragControl::onMouseUp(CPoint&, const CButtonState&)
{
    if (!dragging_)
        return kMouseEventNotHandled;
    dragging_ = false;
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult DragControl::onMouseCancel()
{
    // A press of a derived control that drags in its own way still ends its edit.
    if (!dragging_)
        return CControl::onMouseCancel();
    dragging_ = false;
    closeEditAt(startValue_);
    endOpenEdit();
    return kMouseEventHandled;
}

void DragControl::stepBy(float delta)
{
    const float before = value_;
    value_ += delta * (max_ - min_);
    bounceValue();
    if (value_ == before)
        return;
    beginEdit();
    valueChanged();
    endEdit();
    invalid();
}

bool DragControl::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance,
                          const CButtonState& buttons)
{
    if (!std::isfinite(distance))
        return false;
    stepBy(distance * kStep / ((buttons & kShift) ? zoomFactor_ : 1.0f));
    return true;
}

int32_t DragControl::onKeyDown(VstKeyCode& key)
{
    const float step = kStep / ((key.modifier & vst2::kModifierShift) ? zoomFactor_ : 1.0f);
    switch (key.virt)
    {
    case vst2::kKeyUp:
    case vst2::kKeyRight:
        stepBy(step);
        return 1;
    case vst2::kKeyDown:
    case vst2::kKeyLeft:
        stepBy(-step);
        return 1;
    default:
        return -1;
    }
}

} // namespace velto
