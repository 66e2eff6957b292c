/*
 * Converts between pointer positions and the slider's value along a track that runs from minPos to
 * maxPos pixels, and draws the handle at the matching place. A press starts a drag through
 * DragControl. Each move then either jumps the value to the pointer, or with Shift shifts it by
 * the pointer's change divided by the zoom factor, using lastPoint_ to remember the previous
 * position.
 */
#include "platform/gui/slider.h"

#include "platform/gui/draw_context.h"

#include <cmath>

namespace velto
{

CSliderBase::CSliderBase(const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos,
                         int32_t maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                         int32_t style)
    : DragControl(size, listener, tag, background), handle_(handle), offset_(offset), minPos_(minPos),
      maxPos_(maxPos), style_(style)
{
}

void CSliderBase::setHandle(CBitmap* handle)
{
    handle_ = SharedPointer<CBitmap>(handle);
    setDirty(true);
}

CCoord CSliderBase::handleLength() const
{
    if (!handle_)
        return 0;
    return isVertical() ? handle_->getHeight() : handle_->getWidth();
}

float CSliderBase::valueAt(const CPoint& where) const
{
    // Travel is the room the handle has left to move. When there is none, because the track is no
    // longer than the handle, the value stays as it is, which also avoids dividing by zero.
    const CCoord travel = maxPos_ - minPos_ - handleLength();
    if (travel <= 0)
        return value_;
    const CCoord along = isVertical() ? where.y - size_.top : where.x - size_.left;
    // Centres the handle on the pointer. With minPos 0, maxPos 110, a 10-pixel handle and the
    // pointer 55 pixels in, travel is 100 and position is (55 - 0 - 5) / 100 = 0.5. The position
    // is not clamped here.
    double position = (along - minPos_ - handleLength() / 2) / travel;
    // The value grows upwards for a vertical slider with the bottom style, rightwards otherwise.
    if (isVertical() && (style_ & kBottom))
        position = 1.0 - position;
    if (!isVertical() && (style_ & kRight))
        position = 1.0 - position;
    return static_cast<float>(min_ + position * (max_ - min_));
}

void CSliderBase::draw(CDrawContext* context)
{
    if (CBitmap* track = getDrawBackground())
        context->drawBitmap(track, size_, offset_);
    if (handle_)
    {
        // Travel is clamped at zero, so a handle longer than the track sits at minPos. The value
        // is normalised to 0..1: a non-finite value draws at the start, and an empty range is
        // divided by 1 instead of 0.
        const CCoord travel = std::fmax(maxPos_ - minPos_ - handleLength(), 0.0);
        float v =
            std::isfinite(value_) ? (value_ - min_) / ((max_ - min_) != 0 ? (max_ - min_) : 1.0f) : 0.0f;
        v = std::fmin(std::fmax(v, 0.0f), 1.0f);
        if ((isVertical() && (style_ & kBottom)) || (!isVertical() && (style_ & kRight)))
            v = 1.0f - v;
        const CCoord along = minPos_ + std::round(v * travel);
        CRect place(size_.getTopLeft() + offsetHandle_, CPoint(handle_->getWidth(), handle_->getHeight()));
        if (isVertical())
            place.offset(0, along);
        else
            place.offset(along, 0);
        context->drawBitmap(handle_.get(), place);
    }
    setDirty(false);
}

CMouseEventResult CSliderBase::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult press = beginDrag(buttons);
    if (press != kMouseEventHandled)
        return press;
    lastPoint_ = where;
    // Without Shift the value jumps to the pointer at once. With Shift nothing changes until the
    // pointer moves, so a fine drag starts from the current value.
    if (!(buttons & kShift))
        return onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CSliderBase::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!isDragging() || !buttons.isLeftButton())
        return kMouseEventNotHandled;
    if (buttons & kShift)
    {
        // Fine: the pointer's movement, divided, moves the value from where it is.
        const float here = valueAt(where);
        const float before = valueAt(lastPoint_);
        value_ += (here - before) / getZoomFactor();
    }
    else
        value_ = valueAt(where);
    // The point is stored before reporting, so the next fine step measures from here.
    lastPoint_ = where;
    bounceValue();
    reportChange();
    return kMouseEventHandled;
}

} // namespace velto
