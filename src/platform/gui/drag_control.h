// DragControl — what the knob and slider bases share: a drag that a left press starts, the release that
// closes its edit, a cancel that puts back the value the press started from, and steps of a tenth of the
// range by the wheel and the arrow keys; Shift divides drags and steps by the zoom factor.
#pragma once

#include "platform/gui/control.h"

namespace velto
{

class DragControl : public CControl
{
public:
    using CControl::CControl;

    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    /// Puts back the value the press started from and reports it, and ends the edit; a press of a derived
    /// control that drags in its own way ends its edit with the value as it stands (CControl).
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    /// Up and Right step up, Down and Left step down.
    int32_t onKeyDown(VstKeyCode& key) override;

    /// Divides drags, wheel and key steps while Shift is held.
    void setZoomFactor(float factor) { zoomFactor_ = factor; }
    float getZoomFactor() const { return zoomFactor_; }

protected:
    /// The press's edit (see beginPressEdit); when it goes on, the drag starts from the current value.
    CMouseEventResult beginDrag(const CButtonState& buttons);
    bool isDragging() const { return dragging_; }
    float getStartValue() const { return startValue_; }
    /// Moves the value by delta of the range in an edit of its own, reported only when it changed.
    void stepBy(float delta);

private:
    float zoomFactor_ = 10.0f;
    float startValue_ = 0.0f;
    bool dragging_ = false;
};

} // namespace velto
