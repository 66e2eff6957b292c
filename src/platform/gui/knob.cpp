/*
 * The knob maps pointer motion to a value. A press begins the drag through DragControl and reads
 * the knob mode from the frame; each move computes the value by that mode, bounds it and reports
 * it. CAnimKnob draws the value as one frame of a strip.
 */
#include "platform/gui/knob.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

#include <cmath>
#include <numbers>

namespace velto
{

namespace
{

constexpr float kDragRange = 200.0f;                    // pixels for the whole range in linear mode
constexpr double kStartAngle = 1.25 * std::numbers::pi; // value 0, measured counter-clockwise from 3 o'clock
constexpr double kSweep = 1.5 * std::numbers::pi;       // angle of the whole range, clockwise

} // namespace

CKnobBase::CKnobBase(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background)
    : DragControl(size, listener, tag, background)
{
}

float CKnobBase::valueFromPoint(const CPoint& where) const
{
    const CPoint centre = size_.getCenter();
    // y is negated because it grows downwards. The pointer straight above the centre gives angle
    // π/2, travelled 0.75π, so the value is 0.5.
    double angle = std::atan2(centre.y - where.y, where.x - centre.x); // counter-clockwise
    double travelled = kStartAngle - angle;                            // clockwise from the start
    while (travelled < 0)
        travelled += 2 * std::numbers::pi;
    while (travelled >= 2 * std::numbers::pi)
        travelled -= 2 * std::numbers::pi;
    // The 0.5π gap at the bottom splits in half: the side nearer 4:30 gives 1, the side nearer
    // 7:30 gives 0. Straight below lands exactly at the split and gives 0.
    if (travelled > kSweep)
        return travelled - kSweep < (2 * std::numbers::pi - kSweep) / 2 ? 1.0f : 0.0f;
    return static_cast<float>(travelled / kSweep);
}

CMouseEventResult CKnobBase::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Any result but handled is returned without starting the drag.
    const CMouseEventResult press = beginDrag(buttons);
    if (press != kMouseEventHandled)
        return press;
    firstPoint_ = where;
    mode_ = getFrame() ? getFrame()->getKnobMode() : kCircularMode;
    // Circular mode jumps the value to the pointer at the press.
    if (mode_ == kCircularMode)
        return onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CKnobBase::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!isDragging() || !buttons.isLeftButton())
        return kMouseEventNotHandled;
    // With Shift held, motion is divided by getZoomFactor, giving finer steps.
    const float fine = (buttons & kShift) ? getZoomFactor() : 1.0f;
    if (mode_ == kLinearMode)
    {
        // Moving up and moving right both add. In a 0..1 range with no Shift, 50 px up adds 50/200
        // = 0.25 to the start value.
        const double distance = (firstPoint_.y - where.y) + (where.x - firstPoint_.x);
        value_ = getStartValue() + static_cast<float>(distance / (kDragRange * fine)) * (max_ - min_);
    }
    else if (mode_ == kRelativCircularMode)
    {
        // Only the turn since the press counts, so the knob does not jump to the pointer.
        float turn = valueFromPoint(where) - valueFromPoint(firstPoint_);
        value_ = getStartValue() + turn / fine * (max_ - min_);
    }
    else
        value_ = min_ + valueFromPoint(where) * (max_ - min_);
    bounceValue();
    reportChange();
    return kMouseEventHandled;
}

CAnimKnob::CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnobBase(size, listener, tag, background), subPixmaps_(subPixmaps),
      heightOfOneImage_(heightOfOneImage), offset_(offset)
{
}

void CAnimKnob::draw(CDrawContext* context)
{
    CBitmap* strip = getDrawBackground();
    if (strip && subPixmaps_ > 0 && heightOfOneImage_ > 0)
    {
        // A non-finite value draws as 0; a zero range divides by 1 instead.
        float v =
            std::isfinite(value_) ? (value_ - min_) / ((max_ - min_) != 0 ? (max_ - min_) : 1.0f) : 0.0f;
        v = std::fmin(std::fmax(v, 0.0f), 1.0f);
        if (inverseBitmap_)
            v = 1.0f - v;
        // With 31 frames of 40 px and v 0.5, top is 0.5·30·40 = 600, which is frame 15. The second
        // floor keeps top on a multiple of the frame height.
        double top = std::floor(v * (subPixmaps_ - 1) * heightOfOneImage_);
        top = std::floor(top / heightOfOneImage_) * heightOfOneImage_; // a whole frame
        context->drawBitmap(strip, size_, CPoint(0, top));
    }
    setDirty(false);
}

} // namespace velto
