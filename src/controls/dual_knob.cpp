/*
 * A two-part rotary control: an outer ring edits parameter B and an inner knob edits parameter A,
 * each drawn from its own strip of frames stacked top to bottom. A press picks the part by its
 * distance from the centre, opens an edit and starts a drag. While dragging, moving up or right
 * raises the value, scaled by 1/range. A press on the ring that does not move sets the value from
 * the clicked angle when the button is released. The values are kept in valueA_ and valueB_, sent
 * to the plug-in through the proxy, and updated from the plug-in through MiseAJourComposant.
 */
#include "controls/dual_knob.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velto
{

namespace
{

/// Clockwise from straight below the centre, in radians; dy grows upwards.
double clickAngle(double dx, double dy)
{
    // Worked values: (dx -1, dy -1), below-left, gives atan(1) = pi/4; straight left gives pi/2;
    // straight up gives pi; straight right gives 3pi/2; (1, 1) gives 3pi/2 - pi/4 = 5pi/4. Results
    // lie in [0, 2pi).
    if (dx < 0)
    {
        if (dy < 0)
            return std::atan(dx / dy);
        if (dy == 0)
            return std::numbers::pi / 2;
        // Above-left: dx is negative, so -dy/dx is positive. For example (-1, 1) gives pi/2 + pi/4
        // = 3pi/4.
        return std::numbers::pi / 2 + std::atan(-dy / dx);
    }
    if (dx == 0)
        return dy < 0 ? 0.0 : std::numbers::pi;
    if (dy < 0)
        return 3 * std::numbers::pi / 2 + std::atan(-dy / dx);
    if (dy == 0)
        return 3 * std::numbers::pi / 2;
    return 3 * std::numbers::pi / 2 - std::atan(dy / dx);
}

bool rightAlone(const CButtonState& buttons)
{
    return buttons.getButtonState() == kRButton;
}

bool commandOrControl(const CButtonState& buttons)
{
    return (buttons & (kControl | kApple)) != 0;
}

} // namespace

// The unnamed int32_t and CPoint arguments are ignored. A negative centre coordinate means half
// the ring width or half the ring frame height. For example, centreX -1 with a 64-pixel ring gives
// centreX_ = left + 32. The click radius is half the smaller of the ring's width and frame height.
CBoutonRotatifDouble::CBoutonRotatifDouble(
    const CRect& size, IControlListener* listener, int32_t parameterB, int32_t parameterA, int32_t ringFrames,
    int32_t knobFrames, int32_t ringFrameHeight, int32_t knobFrameHeight, CBitmap* ring, CBitmap* knobStrip,
    int32_t centreX, int32_t centreY, int32_t innerHalfSize, int32_t zoneHalfHeight, int32_t zoneHalfWidth,
    int32_t, int32_t ringInversion, const CPoint&, CInterfaceEffetVst* proxy, CViewContainer* container,
    float fineFactor, const CRect& windowRect)
    : CControl(size, listener, parameterA, ring), proxy_(proxy), container_(container),
      parameterA_(parameterA), parameterB_(parameterB), ring_(ring), knobStrip_(knobStrip),
      ringFrames_(ringFrames), knobFrames_(knobFrames), ringFrameHeight_(ringFrameHeight),
      knobFrameHeight_(knobFrameHeight), ringWidth_(ring ? static_cast<int32_t>(ring->getWidth()) : 0),
      knobWidth_(knobStrip ? static_cast<int32_t>(knobStrip->getWidth()) : 0), fineFactor_(fineFactor),
      ringInversion_(ringInversion), innerHalfSize_(innerHalfSize),
      radius_(std::min(ringWidth_, ringFrameHeight_) / 2), positionX_(static_cast<int32_t>(size.left)),
      positionY_(static_cast<int32_t>(size.top))
{
    // The proxy is dereferenced at once, so it must not be null.
    wheelStep_ = proxy_->RetourneIncrementMolette();
    mode_ = proxy_->RetourneModeDualKnob();
    centreX_ = positionX_ + (centreX < 0 ? ringWidth_ / 2 : centreX);
    centreY_ = positionY_ + (centreY < 0 ? ringFrameHeight_ / 2 : centreY);
    // windowOffset_ turns a local hover point into window coordinates for partAt. Both zones are
    // centred on the middle of windowRect.
    windowOffset_ = CPoint(windowRect.left - size.left, windowRect.top - size.top);
    const CCoord middleX = static_cast<int32_t>((windowRect.left + windowRect.right) / 2);
    const CCoord middleY = static_cast<int32_t>((windowRect.top + windowRect.bottom) / 2);
    windowZone_ = controls::around(middleX, middleY, zoneHalfWidth, zoneHalfHeight);
    innerSquare_ = controls::around(middleX, middleY, innerHalfSize, innerHalfSize);
    valueB_ = proxy_->getParameter(parameterB);
    valueA_ = proxy_->getParameter(parameterA);
}

CView* CBoutonRotatifDouble::newCopy() const
{
    return controls::copyView(*this);
}

int32_t CBoutonRotatifDouble::partAt(const CPoint& window) const
{
    // The inner square is tested first, so it wins where the two zones overlap. A point outside
    // both gives -1.
    if (innerSquare_.pointInside(window))
        return parameterA_;
    if (windowZone_.pointInside(window))
        return parameterB_;
    return -1;
}

int32_t CBoutonRotatifDouble::distanceFromCentre(const CPoint& where) const
{
    const double dx = where.x - centreX_;
    const double dy = centreY_ - where.y;
    // The distance is truncated, for example (3, 4) gives 5. dy is flipped so that up is positive,
    // as clickAngle expects.
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

void CBoutonRotatifDouble::setCurrentValue(float value)
{
    value_ = value;
    if (current_ == parameterA_)
        valueA_ = value;
    else
        valueB_ = value;
}

void CBoutonRotatifDouble::send(int32_t parameter, float value)
{
    proxy_->setParameterAutomated(parameter, controls::sendable(value));
}

CMouseEventResult CBoutonRotatifDouble::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    moved_ = 0;
    mode_ = proxy_->RetourneModeDualKnob();
    pressButtons_ = buttons;
    lastButtons_ = buttons;
    const double dx = where.x - centreX_;
    const double dy = centreY_ - where.y;
    const int32_t distance = distanceFromCentre(where);
    // A press outside the ring's radius begins no edit, and none of the later calls see it as
    // pressed.
    if (distance > radius_)
        return kMouseEventNotHandled;
    clickAngle_ = static_cast<float>(clickAngle(dx, dy));

    // The inner part is chosen by round distance here, while partAt uses a square.
    if (distance < innerHalfSize_)
    {
        current_ = parameterA_;
        value_ = valueA_;
        baseRange_ = kKnobRange;
    }
    else
    {
        current_ = parameterB_;
        value_ = valueB_;
        const bool left = dx < 0;
        // With mode 0 the drag direction depends on which half, left or right, was pressed, and
        // ringInversion_ swaps it. With any other mode the direction is fixed.
        if (mode_ != 0)
            baseRange_ = ringInversion_ ? -kRingRange : kRingRange;
        else if (ringInversion_)
            baseRange_ = left ? kRingRange : -kRingRange;
        else
            baseRange_ = left ? -kRingRange : kRingRange;
    }
    range_ = baseRange_;
    startValue_ = value_;
    pressValue_ = value_;
    setTag(current_);
    recalled_ = 0;

    // Left button with Control or Command recalls the parameter's default value. recalled_ stops
    // the release from then jumping to the clicked angle.
    if (buttons.getButtonState() == kLButton && commandOrControl(buttons))
    {
        setCurrentValue(proxy_->GetValeurDefaut(current_));
        bounceValue();
        setCurrentValue(value_);
        startValue_ = value_;
        send(current_, value_);
        setDirty(true);
        invalid();
        recalled_ = 1;
    }
    // Right button with Control or Command stores the current value as the new default.
    // onMouseMoved keeps it updated while dragging.
    if (rightAlone(buttons) && commandOrControl(buttons))
    {
        setCurrentValue(value_);
        proxy_->SetValeurDefaut(current_, controls::sendable(value_));
    }
    proxy_->IndiqueBoutons(buttons, current_);
    coefficient_ = 1.0f / range_;
    dragButtons_ = buttons;
    // The right button alone makes a fine drag, its range scaled by fineFactor_. Setting moved_
    // means the release never jumps to the angle.
    if (rightAlone(buttons))
    {
        moved_ = 1;
        range_ = baseRange_ * fineFactor_;
    }
    pressPoint_ = where;
    // (-1, -1) makes the first move count as a change.
    lastPoint_ = CPoint(-1, -1);
    dragDistance_ = 0;
    coefficient_ = 1.0f / range_;
    pressed_ = true;
    if (isDirty())
        invalid();
    // The edit begun here is closed by endEdit in onMouseUp or by endOpenEdit in onMouseCancel.
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatifDouble::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // The hover point is tracked even when no button is down, because getTag reads it.
    hoverPoint_ = where;
    if (buttons.getButtonState() == 0 || !pressed_)
        return kMouseEventHandled;
    lastButtons_ = buttons;
    proxy_->IndiqueBoutons(buttons, current_);
    if (where != lastPoint_)
    {
        lastPoint_ = where;
        // The distance is measured from the press point, with up and right positive. For example,
        // a press at (10, 10) moved to (15, 5) gives 5 + 5 = 10, and the value becomes startValue_
        // + 10/range.
        dragDistance_ = static_cast<int64_t>((pressPoint_.y - where.y) + (where.x - pressPoint_.x));
        // A move of one pixel or less does not count as a drag, so the release can still jump to
        // the angle.
        if (dragDistance_ > 1 || dragDistance_ < -1)
            moved_ = 1;
        // When the buttons change, startValue_ is moved so that the new coefficient gives the same
        // value at the current distance, which stops a jump: start + d*old equals start' + d*new.
        if (buttons != dragButtons_)
        {
            if (rightAlone(buttons))
                range_ = baseRange_ * fineFactor_;
            const float coefficient = 1.0f / range_;
            startValue_ += static_cast<float>(dragDistance_) * (coefficient_ - coefficient);
            coefficient_ = coefficient;
            dragButtons_ = buttons;
        }
        value_ = startValue_ + static_cast<float>(dragDistance_) * coefficient_;
        bounceValue();
        setCurrentValue(value_);
        send(current_, value_);
        if (isDirty())
            invalid();
    }
    if (rightAlone(buttons) && commandOrControl(buttons))
        proxy_->SetValeurDefaut(current_, controls::sendable(value_));
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatifDouble::onMouseUp(CPoint&, const CButtonState&)
{
    // For example, a still click straight above the centre gives pi / 2pi = 0.5. With inversion,
    // valueB_ becomes 1 - value.
    if (pressed_ && moved_ == 0 && !(lastButtons_ & kControl) && current_ == parameterB_ && recalled_ == 0)
    {
        value_ = clickAngle_ / static_cast<float>(2 * std::numbers::pi);
        valueB_ = ringInversion_ ? 1.0f - value_ : value_;
        send(parameterB_, valueB_);
        setDirty(true);
    }
    pressed_ = false;
    // Sending 0 tells the proxy that the buttons are up. The tag is the one set at the press.
    proxy_->IndiqueBoutons(0, CControl::getTag());
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatifDouble::onMouseCancel()
{
    if (!pressed_)
        return CControl::onMouseCancel();
    pressed_ = false;
    proxy_->IndiqueBoutons(0, CControl::getTag());
    // The press's edit is open: the value goes back inside it, straight to the plug-in as every edit here.
    setCurrentValue(pressValue_);
    send(current_, pressValue_);
    setDirty(true);
    invalid();
    endOpenEdit();
    return kMouseEventHandled;
}

// Each wheel step is its own edit, whether or not a drag is open. Shift divides the step by
// fineFactor_ only on the inner knob, so on the ring it has no effect.
bool CBoutonRotatifDouble::onWheel(const CPoint& where, const CMouseWheelAxis&, const float& distance,
                                   const CButtonState& buttons)
{
    wheelStep_ = proxy_->RetourneIncrementMolette();
    const bool inner = distanceFromCentre(where) < innerHalfSize_;
    const int32_t parameter = inner ? parameterA_ : parameterB_;
    const float divisor = inner ? fineFactor_ : 1.0f;
    if (buttons.getButtonState() != 0)
        proxy_->IndiqueBoutons(buttons, parameter);
    float step = distance * wheelStep_;
    if (buttons & kShift)
        step /= divisor;
    value_ = (inner ? valueA_ : valueB_) + step;
    bounceValue();
    beginEdit();
    send(parameter, value_);
    endEdit();
    if (inner)
        valueA_ = value_;
    else
        valueB_ = value_;
    setDirty(true);
    invalid();
    return true;
}

// This reports the part under the last hover point rather than the stored tag. GetTagVST gives the
// stored tag, which the press set to the part it chose.
int32_t CBoutonRotatifDouble::getTag() const
{
    return partAt(hoverPoint_ + windowOffset_);
}

// drawOrder_ 0 draws the ring under the knob and 1 draws it over. With any other value no ring is
// drawn.
void CBoutonRotatifDouble::draw(CDrawContext* context)
{
    if (extraBackground_)
        context->drawBitmap(extraBackground_, CRect(positionX_, positionY_, positionX_ + extraWidth_,
                                                    positionY_ + extraHeight_));
    auto drawRing = [&]
    {
        if (!ring_ || ringFrames_ <= 0)
            return;
        int32_t frame = 0;
        // For example, with 8 frames, a value of 0.5 gives frame 4 and a value of 1.0 gives 8,
        // capped to 7. A negative value shows frame 0.
        if (valueB_ >= 0)
            frame =
                static_cast<int32_t>(std::min(std::floor(ringFrames_ * double{valueB_}), ringFrames_ - 1.0));
        context->drawBitmap(
            ring_, CRect(positionX_, positionY_, positionX_ + ringWidth_, positionY_ + ringFrameHeight_),
            CPoint(0, static_cast<CCoord>(ringFrameHeight_) * frame));
    };
    if (drawOrder_ == 0)
        drawRing();
    if (knobStrip_ && knobFrameHeight_ > 0)
    {
        int64_t offset = 0;
        if (valueA_ >= 0)
        {
            const double shown = std::min(double{valueA_}, 1.0); // a value past the strip shows its end
            // For example, a value of 0.5 with 40-pixel frames and 11 frames gives 0.5*40*10 =
            // 200, frame 5. The modulo rounds down to the start of a frame.
            offset = static_cast<int64_t>(shown * knobFrameHeight_ * (knobFrames_ - 1));
            offset -= offset % knobFrameHeight_;
        }
        // The knob frame is centred on the control's centre point, whatever the ring's size.
        const CCoord left = centreX_ - knobWidth_ / 2;
        const CCoord top = centreY_ - knobFrameHeight_ / 2;
        context->drawBitmap(knobStrip_, CRect(left, top, left + knobWidth_, top + knobFrameHeight_),
                            CPoint(0, static_cast<CCoord>(offset)));
    }
    if (drawOrder_ == 1)
        drawRing();
    setDirty(false);
}

void CBoutonRotatifDouble::MiseAJourComposant(int32_t index, float value)
{
    value = controls::sendable(value);
    // Any index other than parameter A updates the ring value. A redraw happens only when the
    // value changes.
    float& shown = index == parameterA_ ? valueA_ : valueB_;
    if (shown != value)
    {
        shown = value;
        setDirty(true);
        invalid();
    }
}

void CBoutonRotatifDouble::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
}

int32_t CBoutonRotatifDouble::GetIndexVST(int32_t x, int32_t y)
{
    return partAt(CPoint(x, y));
}

int32_t CBoutonRotatifDouble::GetTagVST()
{
    return CControl::getTag();
}

CBitmap* CBoutonRotatifDouble::GetBackground()
{
    // This is the bitmap given to CControl, which is the ring. The background set by SetBackGround
    // is separate.
    return getBackground();
}

void CBoutonRotatifDouble::SetBackGround(CBitmap* background)
{
    // A null background is stored with a size of 0, and draw then skips it.
    extraBackground_ = background;
    extraWidth_ = background ? static_cast<int32_t>(background->getWidth()) : 0;
    extraHeight_ = background ? static_cast<int32_t>(background->getHeight()) : 0;
}

} // namespace velto
