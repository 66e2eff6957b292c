/*
 * A filmstrip knob driven through the proxy. The constructor reads the starting value, the wheel
 * step and the picture set, and after that mouse, wheel and plug-in updates move value_. A drag
 * turns pointer travel into value through coefficient_, the reciprocal of a pixel range that
 * depends on fine mode. When the modifiers change mid-drag, startValue_ is rebased so the value
 * does not jump. Modifier gestures store or recall the plug-in's default value, using one of two
 * key layouts that GetTypeRaccourcis reports at each press. Presses, drags and releases tell the
 * plug-in the button state through IndiqueBoutons, and every release sends 0.
 */
#include "controls/rotary_knob.h"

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

/// Only these modifiers, among Shift, Command, Option and the Control key.
bool onlyModifiers(const CButtonState& buttons, int32_t wanted)
{
    // This is an exact match, so extra modifiers make it false. For example, Shift+Control+Alt
    // does not count as Shift+Control.
    return buttons.getModifierState() == wanted;
}

/// Command or a double click, cancelled by Command with the Control key (the plug-in's MIDI-learn chord).
bool defaultGestureFor(const CButtonState& buttons)
{
    if ((buttons & kControl) && (buttons & kApple))
        return false;
    return (buttons & kControl) != 0 || buttons.isDoubleClick();
}

} // namespace

CBoutonRotatif::CBoutonRotatif(const CRect& size, IControlListener* listener, int32_t tag, int32_t frameCount,
                               int32_t frameHeight, CBitmap* strip, CBitmap* alternativeStrip,
                               const CPoint& offset, CInterfaceEffetVst* proxy, CViewContainer* container,
                               int32_t halfHeight, int32_t halfWidth, int32_t centreX, int32_t centreY,
                               float fineFactor, const CRect& windowRect, bool invertedStrip)
    : CAnimKnob(size, listener, tag, frameCount, frameHeight, strip, offset), container_(container),
      proxy_(proxy), fineFactor_(fineFactor), strip_(strip), alternativeStrip_(alternativeStrip),
      positionX_(static_cast<int32_t>(size.left)), positionY_(static_cast<int32_t>(size.top)),
      halfWidth_(halfWidth), halfHeight_(halfHeight), radius_(std::min(halfWidth, halfHeight))
{
    value_ = controls::sendable(proxy_->getParameter(tag));
    // The step is read here and again at every wheel event, so a change in the plug-in applies
    // from the next turn.
    wheelStep_ = proxy_->RetourneIncrementMolette();
    setInverseBitmap(invertedStrip);
    // hitZone_ is a box of half-sizes around (centreX, centreY), measured from the knob's corner.
    // windowZone_ is the same box measured from windowRect. Example: size.left 100, centreX 20 and
    // halfWidth 15 give left 105 and right 135.
    hitZone_ = CRect(size.left + centreX - halfWidth, size.top + centreY - halfHeight,
                     size.left + centreX + halfWidth, size.top + centreY + halfHeight);
    windowZone_ = CRect(windowRect.left + centreX - halfWidth, windowRect.top + centreY - halfHeight,
                        windowRect.left + centreX + halfWidth, windowRect.top + centreY + halfHeight);
    // The centre is taken from hitZone_, so it is already in view coordinates.
    centreX_ = static_cast<int32_t>((hitZone_.left + hitZone_.right) / 2);
    centreY_ = static_cast<int32_t>((hitZone_.top + hitZone_.bottom) / 2);
    const int32_t look = proxy_->GetTypeComposantGraphique(tag);
    // Any type other than 0 or 1, or a missing strip, keeps the strip that was passed to
    // CAnimKnob.
    if (look == 1 && alternativeStrip_)
        setBackground(alternativeStrip_);
    else if (look == 0 && strip_)
        setBackground(strip_);
}

CView* CBoutonRotatif::newCopy() const
{
    return controls::copyView(*this);
}

bool CBoutonRotatif::fineFor(const CButtonState& buttons) const
{
    // Layout 0 uses Shift for fine and the other layout uses Control. The right button gives fine
    // mode in both.
    if (shortcutType_ == 0)
        return buttons.isRightButton() || (buttons & kShift) != 0;
    return buttons.isRightButton() || (buttons & kControl) != 0;
}

bool CBoutonRotatif::hit(const CPoint& where) const
{
    // Zone mode tests the rectangle. Otherwise the point must lie within radius_ of the centre.
    // Example: centre (120,80), radius 15 and point (129,92) give a distance of 15, which is
    // inside.
    if (zoneHitMode_)
        return hitZone_.pointInside(where);
    const double dx = where.x - centreX_;
    const double dy = centreY_ - where.y;
    // Truncation toward zero means a distance just under radius_+1 still counts as a hit.
    const auto distance = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
    return distance <= radius_;
}

void CBoutonRotatif::storeDefault()
{
    proxy_->SetValeurDefaut(getTag(), controls::sendable(value_));
}

void CBoutonRotatif::recallDefault()
{
    value_ = proxy_->GetValeurDefaut(getTag());
    bounceValue();
}

void CBoutonRotatif::startDrag(const CPoint& where, const CButtonState& buttons, bool fine)
{
    proxy_->IndiqueBoutons(buttons, getTag());
    // Each move recomputes the value from the total travel since pressPoint_, added to
    // startValue_, rather than adding up the steps of single moves.
    startValue_ = value_;
    pixelRange_ = pixelRangeFor(fine);
    // Example: a pixelRange_ of 200 gives 0.005 per pixel, so 40 pixels of travel add 0.2.
    coefficient_ = 1.0f / pixelRange_;
    dragButtons_ = buttons;
    pressPoint_ = where;
    // (-1,-1) makes the first move count as a new position.
    lastPoint_ = CPoint(-1, -1);
    dragDistance_ = 0;
    dragging_ = true;
    invalid();
    beginEdit();
}

CMouseEventResult CBoutonRotatif::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A greyed knob reports the press as handled but does nothing with it.
    if (greyMode_)
        return kMouseEventHandled;
    if (!hit(where))
        return kMouseEventNotHandled;
    pressed_ = 1;
    // pressValue_ is kept so that onMouseCancel can put it back.
    pressValue_ = value_;
    dragging_ = false;
    // The layout is read again at every press, so a change in the plug-in applies from the next
    // click.
    shortcutType_ = proxy_->GetTypeRaccourcis();
    fine_ = fineFor(buttons);
    if (shortcutType_ == 0)
    {
        defaultGesture_ = defaultGestureFor(buttons);
        leftHeld_ = buttons.isLeftButton();
        // In layout 0, a left-button default gesture without the fine modifier recalls the default
        // and ends there, without a drag. With the fine modifier, it stores the current value as
        // the default instead.
        if (defaultGesture_ && !fine_ && leftHeld_)
        {
            recallDefault();
            valueChanged();
            invalid();
            return kMouseEventHandled;
        }
        if (defaultGesture_ && fine_)
        {
            storeDefault();
            return kMouseEventHandled;
        }
    }
    else if (onlyModifiers(buttons, kShift | kControl))
    {
        storeDefault();
        fine_ = true;
    }
    else if (onlyModifiers(buttons, kAlt))
    {
        recallDefault();
    }
    startDrag(where, buttons, fine_);
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatif::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Moves count only during a drag that this knob began.
    if (greyMode_ || buttons.getButtonState() == 0 || !pressed_ || !dragging_)
        return kMouseEventHandled;
    fine_ = fineFor(buttons);
    proxy_->IndiqueBoutons(buttons, getTag());
    if (where != lastPoint_)
    {
        lastPoint_ = where;
        // Moving up and moving right both add travel. Example: 30 up and 10 left give 30 + (-10) =
        // 20.
        dragDistance_ = static_cast<int64_t>((pressPoint_.y - where.y) + (where.x - pressPoint_.x));
        if (buttons != dragButtons_)
        {
            // The value keeps what the old rate gave for the whole distance; the new rate applies from here.
            pixelRange_ = pixelRangeFor(fine_);
            const float coefficient = 1.0f / pixelRange_;
            // Example: after 100 pixels at 1/100, switching to 1/400 raises startValue_ by
            // 100*(0.01-0.0025) = 0.75. The start plus 100/400 then still equals the old start
            // plus 1.0.
            startValue_ += static_cast<float>(dragDistance_) * (coefficient_ - coefficient);
            coefficient_ = coefficient;
            dragButtons_ = buttons;
        }
        const float delta = static_cast<float>(dragDistance_) * coefficient_;
        // A nonzero dragInversion_ makes upward or rightward travel lower the value.
        value_ = dragInversion_ ? startValue_ - delta : startValue_ + delta;
        bounceValue();
        valueChanged();
        // The knob redraws only when the bounced value differs from the value last drawn.
        if (value_ != drawnValue_)
            invalid();
    }
    else if (buttons != dragButtons_)
    {
        // With the pointer still, a change of buttons alone sends the value again.
        valueChanged();
    }
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatif::onMouseUp(CPoint&, const CButtonState& buttons)
{
    if (greyMode_)
        return kMouseEventHandled;
    if (shortcutType_ == 0)
    {
        // Layout 0 stores the default again on release when the press was the fine default
        // gesture.
        if (defaultGesture_ && fine_)
            storeDefault();
    }
    else if (onlyModifiers(buttons, kShift | kControl))
    {
        storeDefault();
    }
    else if (onlyModifiers(buttons, kAlt))
    {
        // The shown value stays what the plug-in holds.
        recallDefault();
        valueChanged();
    }
    // This tells the plug-in that no buttons are down, whichever branch the release took.
    proxy_->IndiqueBoutons(0, getTag());
    pressed_ = 0;
    dragging_ = false;
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonRotatif::onMouseCancel()
{
    // A cancel with no press on this knob goes to CAnimKnob.
    if (!pressed_)
        return CAnimKnob::onMouseCancel();
    pressed_ = 0;
    dragging_ = false;
    proxy_->IndiqueBoutons(0, getTag());
    putBackPressValue(pressValue_);
    return kMouseEventHandled;
}

bool CBoutonRotatif::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance,
                             const CButtonState& buttons)
{
    if (buttons.getButtonState() != 0)
        proxy_->IndiqueBoutons(buttons, getTag());
    // The step is fetched again on each turn, so the plug-in can change it between turns.
    wheelStep_ = proxy_->RetourneIncrementMolette();
    float step = distance * wheelStep_;
    // Fine wheel mode uses Shift in layout 0 and kApple in the other, with the layout taken from
    // the last press.
    const bool fine = shortcutType_ == 0 ? (buttons & kShift) != 0 : (buttons & kApple) != 0;
    if (fine)
        step /= fineFactor_;
    value_ += step;
    bounceValue();
    // Without a listener, or with no visible change after bouncing, nothing is sent or redrawn.
    if (value_ != drawnValue_ && getListener())
    {
        beginEdit();
        valueChanged();
        endEdit();
        invalid();
    }
    // The wheel is always reported as used, even when value_ did not change.
    return true;
}

int32_t CBoutonRotatif::onKeyDown(VstKeyCode&)
{
    // The knob never handles keys.
    return -1;
}

void CBoutonRotatif::draw(CDrawContext* context)
{
    // With drawingMode_ set, the knob draws nothing but still clears its dirty flag.
    if (drawingMode_)
    {
        setDirty(false);
        return;
    }
    CAnimKnob::draw(context);
    if (greyMode_)
    {
        // The grey fill covers hitZone_ only, not the whole view.
        context->setFillColor(greyColour_);
        context->setFrameColor(greyColour_);
        context->drawRect(hitZone_, kDrawFilledAndStroked);
    }
}

void CBoutonRotatif::MiseAJourComposant(int32_t, float value)
{
    value_ = controls::sendable(value);
    setDirty(true);
    invalid();
}

void CBoutonRotatif::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
}

int32_t CBoutonRotatif::GetIndexVST(int32_t x, int32_t y)
{
    // A hidden knob answers -1. A shown one tests windowZone_, the box measured from the window.
    return present_ ? controls::tagInside(windowZone_, x, y, getTag()) : -1;
}

void CBoutonRotatif::ChangementTypeComposant(int32_t, long type)
{
    if (type == 0 && strip_)
        setBackground(strip_);
    else if (type == 1 && alternativeStrip_)
        setBackground(alternativeStrip_);
    setDirty(true);
    invalid();
}

CBitmap* CBoutonRotatif::GetBackground()
{
    return getBackground();
}

int32_t CBoutonRotatif::GetTagVST()
{
    return getTag();
}

void CBoutonRotatif::getCentreTaille(int32_t, int32_t x, int32_t y, int32_t* centreX, int32_t* centreY,
                                     int32_t* halfWidth, int32_t* halfHeight)
{
    // Outside windowZone_, all four outputs are -1. Inside, they give the centre in view
    // coordinates and the half-sizes.
    if (windowZone_.pointInside(CPoint(x, y)))
    {
        *centreX = centreX_;
        *centreY = centreY_;
        *halfWidth = halfWidth_;
        *halfHeight = halfHeight_;
        return;
    }
    *centreX = *centreY = *halfWidth = *halfHeight = -1;
}

void CBoutonRotatif::setImageSeparee(int32_t, CBitmap*) {}

void CBoutonRotatif::setInversion(int32_t strip, int32_t drag)
{
    setInverseBitmap(strip != 0);
    // This sets the direction that onMouseMoved applies to drag travel.
    dragInversion_ = drag;
}

void CBoutonRotatif::setColor(int32_t which, const CColor& colour)
{
    // which 0 sets colour2_, 1 sets colour1_ and 2 sets colour3_. Any other value changes nothing.
    if (which == 0)
        colour2_ = colour;
    else if (which == 1)
        colour1_ = colour;
    else if (which == 2)
        colour3_ = colour;
}

void CBoutonRotatif::setNewPosition(int32_t x, int32_t y)
{
    // Everything moves by the difference from the stored corner, so each rectangle and the centre
    // shift together. Example: moving positionX_ from 100 to x 130 shifts hitZone_, windowZone_
    // and the view 30 to the right.
    const CCoord dx = x - positionX_;
    const CCoord dy = y - positionY_;
    positionX_ = x;
    positionY_ = y;
    centreX_ += static_cast<int32_t>(dx);
    centreY_ += static_cast<int32_t>(dy);
    hitZone_.offset(dx, dy);
    windowZone_.offset(dx, dy);
    CRect size = getViewSize();
    size.offset(dx, dy);
    setViewSize(size);
    // The mouseable area follows the moved view rectangle, so clicks land where the knob is now
    // drawn.
    setMouseableArea(size);
    setDirty(true);
    invalid();
}

} // namespace velto
