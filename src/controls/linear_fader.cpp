/*
 * Implements CBoutonLineaire on the kit's vertical slider. The value comes from the plug-in proxy
 * at construction and afterwards through MiseAJourComposant. handleRect turns a value from 0 to 1
 * into a rectangle placed by start_ and travel_, with 1 at the top of a vertical fader and at the
 * right of a horizontal one. A press records pressValue_, may apply a default gesture or jump the
 * handle, and then opens the edit that onMouseUp closes; each move derives the value from the
 * pointer's offset since the press. Without a handle picture the fader is drawn as coloured
 * rectangles (drawnMode_).
 */
#include "controls/linear_fader.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>

namespace velto
{

CBoutonLineaire::CBoutonLineaire(const CRect& size, IControlListener* listener, int32_t tag,
                                 int32_t startPosition, int32_t endPosition, CBitmap* handle, CBitmap* track,
                                 const CPoint& offset, CInterfaceEffetVst* proxy, CViewContainer* container,
                                 float fineFactor, const CRect& windowRect, int32_t horizontal,
                                 int32_t bipolar)
    : CVerticalSlider(size, listener, tag, startPosition, endPosition, handle, track, offset, kBottom),
      proxy_(proxy), container_(container), fineFactor_(fineFactor), handle_(handle),
      positionX_(static_cast<int32_t>(size.left)), positionY_(static_cast<int32_t>(size.top)),
      width_(static_cast<int32_t>(size.getWidth())), height_(static_cast<int32_t>(size.getHeight())),
      handleOffsetX_(static_cast<int32_t>(offset.x)), handleOffsetY_(static_cast<int32_t>(offset.y)),
      start_(startPosition), travel_(endPosition - startPosition), horizontal_(horizontal), bipolar_(bipolar),
      windowZone_(windowRect), sizeRect_(size)
{
    value_ = proxy_->getParameter(tag);
    wheelStep_ = proxy_->RetourneIncrementMolette();
    // windowZone_ moves with the handle offset and serves GetIndexVST's hit test.
    windowZone_.offset(offset);
    if (handle)
    {
        handleWidth_ = static_cast<int32_t>(handle->getWidth());
        handleHeight_ = static_cast<int32_t>(handle->getHeight());
    }
    else
    {
        // Without a handle picture the handle takes the control's whole size, and every press with
        // travel jumps.
        drawnMode_ = 1;
        colour1_ = kGreyCColor;
        colour2_ = kGreyCColor;
        colour3_ = kBlackCColor;
        colour4_ = kBlackCColor;
        CRect moved = size;
        moved.offset(offset);
        handleWidth_ = static_cast<int32_t>(moved.getWidth());
        handleHeight_ = static_cast<int32_t>(moved.getHeight());
    }
}

CView* CBoutonLineaire::newCopy() const
{
    return controls::copyView(*this);
}

CRect CBoutonLineaire::handleRect(float v) const
{
    CCoord left = 0;
    CCoord top = 0;
    if (horizontal_)
    {
        // Centres the handle on start_ + v * travel_. Example: positionX_ 10, offset 0, travel
        // 100, start 5, handle width 20, v 0.5 gives left = 10 + 50 + 5 - 10 = 55.
        left = positionX_ + handleOffsetX_ + static_cast<int32_t>(v * travel_) + start_ - handleWidth_ / 2;
        top = positionY_;
    }
    else
    {
        left = positionX_ + handleOffsetX_;
        // Vertical values are inverted, so v 1 puts the handle's centre at positionY_ + start_,
        // the top of the track.
        top = positionY_ + static_cast<int32_t>((1 - v) * travel_) + start_ - handleHeight_ / 2;
    }
    return {left, top, left + handleWidth_, top + handleHeight_};
}

bool CBoutonLineaire::fineFor(const CButtonState& buttons) const
{
    // Scheme 0 takes the right button or Shift as fine; other schemes take the right button or
    // Control.
    if (shortcutType_ == 0)
        return buttons.isRightButton() || (buttons & kShift) != 0;
    return buttons.isRightButton() || (buttons & kControl) != 0;
}

bool CBoutonLineaire::defaultGestureFor(const CButtonState& buttons) const
{
    // Control together with Apple is not a default gesture; Control alone or a double click is.
    if ((buttons & kControl) && (buttons & kApple))
        return false;
    return (buttons & kControl) != 0 || buttons.isDoubleClick();
}

CMouseEventResult CBoutonLineaire::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    pressed_ = true;
    pressValue_ = value_;
    dragging_ = false;
    shortcutType_ = proxy_->GetTypeRaccourcis();
    fine_ = fineFor(buttons);
    defaultGesture_ = false;
    if (shortcutType_ == 0)
    {
        defaultGesture_ = defaultGestureFor(buttons);
        leftHeld_ = buttons.isLeftButton() && !fine_;
        // A left-button default gesture recalls the default and returns before IndiqueBoutons, the
        // drag and beginEdit.
        if (defaultGesture_ && leftHeld_)
        {
            value_ = proxy_->GetValeurDefaut(getTag());
            bounceValue();
            valueChanged();
            invalid();
            return kMouseEventHandled;
        }
        // The same gesture with a fine button stores the current value as the user default
        // instead.
        if (defaultGesture_ && fine_)
            proxy_->SetValeurDefaut(getTag(), controls::sendable(value_));
    }
    else if (buttons.getModifierState() == (kShift | kControl))
    {
        proxy_->SetValeurDefaut(getTag(), controls::sendable(value_));
    }
    else if (buttons.getModifierState() == kAlt)
    {
        value_ = proxy_->GetValeurDefaut(getTag());
        bounceValue();
    }
    proxy_->IndiqueBoutons(buttons, getTag());

    pressHandle_ = handleRect(value_);
    // A fader without travel (no picture to slide) neither jumps nor drags.
    const bool jump = travel_ > 0 && (drawnMode_ || (jumpOnPress_ && !pressHandle_.pointInside(where)));
    // Offset of the pointer along the track; the vertical offset also leaves out start_.
    pressOffset_ = horizontal_ ? static_cast<int32_t>(where.x - positionX_)
                               : static_cast<int32_t>(where.y - positionY_ - start_);
    pressX_ = static_cast<int32_t>(where.x - positionX_);
    if (jump)
    {
        // Example: vertical fader, travel 100, pointer 25 pixels down the track gives along 0.25
        // and value 0.75; offsets outside the track are clamped to its ends.
        pressOffset_ = std::clamp(pressOffset_, 0, travel_);
        const float along = static_cast<float>(pressOffset_) / static_cast<float>(travel_);
        value_ = horizontal_ ? along : 1.0f - along;
        if (value_ != drawnValue_)
            valueChanged();
    }
    // The drag starts from the value after any jump, so the first move does not step.
    startValue_ = value_;
    dragging_ = true;
    invalid();
    beginEdit();
    return kMouseEventHandled;
}

float CBoutonLineaire::dragValue(const CPoint& where, float factor) const
{
    // Pixels moved since the press, divided by travel times factor. Example: travel 100 and factor
    // 1, pointer 20 pixels above the press point adds 0.2; a fine factor of 4 adds 0.05. The cast
    // drops fractional pixels.
    const float scale = static_cast<float>(travel_) * factor;
    if (horizontal_)
        return startValue_ +
               static_cast<float>(static_cast<int32_t>(where.x - positionX_ - pressOffset_)) / scale;
    return startValue_ -
           static_cast<float>(static_cast<int32_t>(where.y - positionY_ - start_ - pressOffset_)) / scale;
}

CMouseEventResult CBoutonLineaire::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // A move with no button held is left for the kit to handle.
    if (buttons.getButtonState() == 0)
        return kMouseEventNotHandled;
    if (!pressed_ || !dragging_)
        return kMouseEventHandled;
    // The fine state is read again on every move, so the modifier can change during a drag.
    fine_ = fineFor(buttons);
    proxy_->IndiqueBoutons(buttons, getTag());
    if (travel_ > 0)
    {
        const float factor = fine_ ? fineFactor_ : normalFactor_;
        const int32_t sideways = static_cast<int32_t>(where.x - positionX_) - pressX_;
        // Sideways mode: the value goes to a neighbouring parameter getTag() + k instead, with k =
        // sideways / mouseStep_ truncated toward zero (step 30 and 65 pixels give 2, -40 gives
        // -1). It is sent only when mouseBase_ + k lies within mouseLowest_..mouseHighest_, and
        // the fader's own value stays put.
        if (mouseMode_ == 1 && !horizontal_ && mouseStep_ > 0 && !fine_ && std::abs(sideways) >= mouseStep_)
        {
            const int32_t k = sideways / mouseStep_;
            if (mouseBase_ + k >= mouseLowest_ && mouseBase_ + k <= mouseHighest_)
                proxy_->setParameter(getTag() + k, controls::sendable(dragValue(where, factor)));
            return kMouseEventHandled;
        }
        value_ = dragValue(where, factor);
        bounceValue();
        if (value_ != drawnValue_)
            valueChanged();
    }
    if (isDirty())
        invalid();
    // In scheme 0, a fine default gesture makes the stored default follow the value during the
    // drag.
    if (shortcutType_ == 0 && defaultGesture_ && fine_)
        proxy_->SetValeurDefaut(getTag(), controls::sendable(value_));
    return kMouseEventHandled;
}

CMouseEventResult CBoutonLineaire::onMouseUp(CPoint&, const CButtonState&)
{
    // 0 tells the proxy that the buttons were released.
    proxy_->IndiqueBoutons(0, getTag());
    pressed_ = false;
    dragging_ = false;
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonLineaire::onMouseCancel()
{
    // With no press of its own under way, the kit handles the cancel.
    if (!pressed_)
        return CVerticalSlider::onMouseCancel();
    pressed_ = false;
    dragging_ = false;
    proxy_->IndiqueBoutons(0, getTag());
    // pressValue_ was taken before any recalled default or jump.
    putBackPressValue(pressValue_);
    return kMouseEventHandled;
}

bool CBoutonLineaire::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance,
                              const CButtonState& buttons)
{
    if (buttons.getButtonState() != 0)
        proxy_->IndiqueBoutons(buttons, getTag());
    wheelStep_ = proxy_->RetourneIncrementMolette();
    const float factor = (buttons & kShift) ? fineFactor_ : normalFactor_;
    // Example: wheelStep_ 0.01, distance 1 and Shift with fineFactor_ 4 add 0.0025.
    value_ += distance * wheelStep_ / factor;
    bounceValue();
    // Each wheel step that changes the value gets its own begin and end edit; with no listener,
    // value_ changes without valueChanged.
    if (value_ != drawnValue_ && getListener())
    {
        beginEdit();
        valueChanged();
        endEdit();
        invalid();
    }
    return true;
}

void CBoutonLineaire::draw(CDrawContext* context)
{
    if (CBitmap* track = getBackground())
        context->drawBitmap(track, sizeRect_);
    // Clamped for drawing only; value_ itself is left as it is, and a non-finite value draws as 0.
    const float v = std::isfinite(value_) ? std::clamp(value_, 0.0f, 1.0f) : 0.0f;
    if (!drawnMode_)
    {
        if (CBitmap* handle = getHandle())
            context->drawBitmap(handle, handleRect(v));
    }
    else
    {
        context->setFillColor(colour3_);
        context->setFrameColor(colour4_);
        context->drawRect(sizeRect_, kDrawFilledAndStroked);
        CRect bar = sizeRect_;
        if (!horizontal_)
        {
            // A vertical bar runs from the value's height down to the bottom, rounded to the
            // nearest pixel.
            bar.top = positionY_ + static_cast<int32_t>((1 - v) * travel_ + 0.5f) + start_;
        }
        else if (!bipolar_)
        {
            bar.left = positionX_ + handleOffsetX_;
            bar.right = bar.left + static_cast<int32_t>(v * travel_ + 0.5f) + start_;
        }
        else
        {
            // Bipolar bars grow from the middle. With travel 100 and start 0, v 0.75 gives right =
            // middle + 25 and v 0.25 gives left = middle - 25.
            const CCoord middle = (sizeRect_.left + sizeRect_.right) / 2;
            if (v > 0.5f)
            {
                bar.left = middle;
                bar.right = middle + static_cast<int32_t>((v - 0.5f) * travel_) + start_;
            }
            else
            {
                bar.right = middle;
                bar.left = middle - (static_cast<int32_t>((0.5f - v) * travel_) - start_);
            }
        }
        context->setFillColor(colour2_);
        context->setFrameColor(colour1_);
        context->drawRect(bar, kDrawFilledAndStroked);
    }
    // Cleared after drawing, so the isDirty checks in moves and release redraw only after a new
    // change.
    setDirty(false);
}

void CBoutonLineaire::MiseAJourComposant(int32_t, float value)
{
    // No valueChanged is called, so the listener does not hear this update.
    value_ = controls::sendable(value);
    setDirty(true);
    invalid();
}

void CBoutonLineaire::ChangementTypeComposant(int32_t, long type)
{
    // A type whose picture was never set keeps the current handle.
    if (type == 0 && handle_)
        setHandle(handle_);
    else if (type == 1 && alternative1_)
        setHandle(alternative1_);
    else if (type == 2 && alternative2_)
        setHandle(alternative2_);
    if (CBitmap* handle = getHandle())
    {
        handleWidth_ = static_cast<int32_t>(handle->getWidth());
        handleHeight_ = static_cast<int32_t>(handle->getHeight());
    }
    // Travel follows the handle. Example: track height 200 and handle height 20 give start 10 and
    // travel 200 - 10 - 10 = 180; with no track, travel becomes negative and presses neither jump
    // nor drag.
    const int32_t half = (horizontal_ ? handleWidth_ : handleHeight_) / 2;
    CBitmap* track = getBackground();
    const int32_t length =
        track ? static_cast<int32_t>(horizontal_ ? track->getWidth() : track->getHeight()) : 0;
    start_ = half;
    travel_ = (length - half) - start_;
    invalid();
    setDirty(true);
}

void CBoutonLineaire::setImageBouton(int32_t which, CBitmap* bitmap)
{
    if (!bitmap)
        return;
    if (which == 0)
        handle_ = bitmap;
    else if (which == 1)
        alternative1_ = bitmap;
    else if (which == 2)
        alternative2_ = bitmap;
}

void CBoutonLineaire::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
}

int32_t CBoutonLineaire::GetIndexVST(int32_t x, int32_t y)
{
    return controls::tagInside(windowZone_, x, y, getTag());
}

int32_t CBoutonLineaire::GetTagVST()
{
    return getTag();
}

CBitmap* CBoutonLineaire::GetBackground()
{
    return getBackground();
}

void CBoutonLineaire::setTypeSouris(int32_t mode, int32_t step, int32_t base, int32_t lowest, int32_t highest)
{
    // Stored for the sideways mode read in onMouseMoved.
    mouseMode_ = mode;
    mouseStep_ = step;
    mouseBase_ = base;
    mouseLowest_ = lowest;
    mouseHighest_ = highest;
}

void CBoutonLineaire::setColor(int32_t which, const CColor& colour)
{
    // 0 outlines and 1 fills the track rectangle; 2 outlines and 3 fills the value bar.
    if (which == 0)
        colour4_ = colour;
    else if (which == 1)
        colour3_ = colour;
    else if (which == 2)
        colour1_ = colour;
    else if (which == 3)
        colour2_ = colour;
}

void CBoutonLineaire::setNewSize(int32_t width, int32_t height)
{
    // Only drawn faders resize. A negative size keeps that dimension, travel spans the whole width
    // or height, and start_ is left as it was.
    if (!drawnMode_)
        return;
    if (width >= 0)
        width_ = width;
    if (height >= 0)
        height_ = height;
    sizeRect_ = CRect(positionX_, positionY_, positionX_ + width_, positionY_ + height_);
    travel_ = horizontal_ ? width_ : height_;
    setViewSize(sizeRect_);
    setMouseableArea(sizeRect_);
    setDirty(true);
}

void CBoutonLineaire::setNewPosition(int32_t x, int32_t y)
{
    // The view and windowZone_ move by the same delta, so hit tests keep matching the drawing.
    const CCoord dx = x - positionX_;
    const CCoord dy = y - positionY_;
    positionX_ = x;
    positionY_ = y;
    sizeRect_.offset(dx, dy);
    windowZone_.offset(dx, dy);
    setViewSize(sizeRect_);
    setMouseableArea(sizeRect_);
    setDirty(true);
    invalid();
}

} // namespace velto
