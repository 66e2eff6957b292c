// CKnobBase and CAnimKnob — the knob bases: a value set by dragging (linearly or around the knob, by the
// editor's knob mode), by the wheel and by the arrow keys (DragControl); CAnimKnob shows the value as one
// frame of a vertical film strip.
#pragma once

#include "platform/gui/drag_control.h"

namespace velto
{

enum KnobMode : int32_t
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

class CKnobBase : public DragControl
{
public:
    CKnobBase(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

protected:
    /// Value at an angle of the pointer around the centre (7:30 o'clock is 0, 4:30 is 1).
    float valueFromPoint(const CPoint& where) const;

private:
    CPoint firstPoint_;
    int32_t mode_ = kCircularMode;
};

class CAnimKnob : public CKnobBase
{
public:
    /// offset is where the strip starts within the background; frames of heightOfOneImage lie top to bottom.
    CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = {});

    void draw(CDrawContext* context) override;

    void setInverseBitmap(bool state) { inverseBitmap_ = state; }
    bool getInverseBitmap() const { return inverseBitmap_; }
    int32_t getNumSubPixmaps() const { return subPixmaps_; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage_; }

protected:
    int32_t subPixmaps_;
    CCoord heightOfOneImage_;
    CPoint offset_;
    bool inverseBitmap_ = false;
};

} // namespace velto
