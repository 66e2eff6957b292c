/*
 * Switches map their value to one picture of a vertical strip and back. pictureIndex rounds the
 * normalised value to a picture, choose turns a picture into an evenly spaced value, and a press
 * picks the picture whose cell lies under the pointer. A press keeps the value it started from so
 * that a cancel can close the edit at that value. The kick button holds its maximum while pressed
 * over it, and closes its edit at the minimum on release, on cancel or when Return is let go.
 */
#include "platform/gui/switches.h"

#include "platform/gui/draw_context.h"

#include <cmath>

namespace velto
{

CSwitchBase::CSwitchBase(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
                         CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), subPixmaps_(subPixmaps), heightOfOneImage_(heightOfOneImage),
      offset_(offset)
{
}

int32_t CSwitchBase::pictureIndex() const
{
    // A single picture, a non-finite value or an empty range all show picture 0; this also keeps
    // the division below from dividing by zero.
    if (subPixmaps_ < 2 || !std::isfinite(value_) || max_ == min_)
        return 0;
    const float v = std::fmin(std::fmax((value_ - min_) / (max_ - min_), 0.0f), 1.0f);
    // For example, five pictures and a normalised value of 0.6 give lround(2.4) = 2.
    return static_cast<int32_t>(std::lround(v * (subPixmaps_ - 1)));
}

void CSwitchBase::choose(int32_t index)
{
    if (subPixmaps_ < 2)
        return;
    index = std::max(0, std::min(index, subPixmaps_ - 1));
    // The index is clamped first, so a press above or below the control still lands on the first
    // or last picture. Index 2 of five pictures over 0..1 gives 0 + 1 * 2 / 4 = 0.5.
    value_ = min_ + (max_ - min_) * static_cast<float>(index) / static_cast<float>(subPixmaps_ - 1);
    reportChange();
}

void CSwitchBase::draw(CDrawContext* context)
{
    if (CBitmap* strip = getDrawBackground())
        context->drawBitmap(strip, size_, offset_ + CPoint(0, pictureIndex() * heightOfOneImage_));
    setDirty(false);
}

CMouseEventResult CSwitchBase::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult press = beginPressEdit(buttons);
    if (press != kMouseEventHandled)
        return press;
    startValue_ = value_;
    pressed_ = true;
    return onMouseMoved(where, buttons);
}

CMouseEventResult CSwitchBase::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!pressed_ || !buttons.isLeftButton())
        return kMouseEventNotHandled;
    // The control's height is split into equal cells, one per picture. With a height of 100 and
    // four pictures, a pointer 60 below the top gives floor(60 / 25) = cell 2. A control of zero
    // height picks nothing.
    const CCoord cell = size_.getHeight() / std::max(subPixmaps_, 1);
    if (cell > 0)
        choose(static_cast<int32_t>(std::floor((where.y - size_.top) / cell)));
    return kMouseEventHandled;
}

CMouseEventResult CSwitchBase::onMouseUp(CPoint&, const CButtonState&)
{
    pressed_ = false;
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CSwitchBase::onMouseCancel()
{
    // A press of a derived switch that presses in its own way still ends its edit.
    if (!pressed_)
        return CControl::onMouseCancel();
    pressed_ = false;
    // The edit is closed at the value the press started from, so a cancelled press does not keep
    // the position it picked.
    closeEditAt(startValue_);
    endOpenEdit();
    return kMouseEventHandled;
}

int32_t CVerticalSwitch::onKeyDown(VstKeyCode& key)
{
    if (key.virt != vst2::kKeyUp && key.virt != vst2::kKeyDown)
        return -1;
    // Down moves to the next picture lower in the strip and up to the one before; choose clamps at
    // both ends. Each key step is wrapped in its own edit.
    const int32_t index = pictureIndex() + (key.virt == vst2::kKeyDown ? 1 : -1);
    beginEdit();
    choose(index);
    endEdit();
    return 1;
}

CKickButton::CKickButton(const CRect& size, IControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                         CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), heightOfOneImage_(heightOfOneImage), offset_(offset)
{
}

void CKickButton::draw(CDrawContext* context)
{
    if (CBitmap* strip = getDrawBackground())
    {
        // The second picture shows while the value is above the middle of the range, the first
        // otherwise.
        const CCoord top = value_ > (min_ + max_) / 2 ? heightOfOneImage_ : 0;
        context->drawBitmap(strip, size_, offset_ + CPoint(0, top));
    }
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    beginEdit();
    pressed_ = true;
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!pressed_ || !buttons.isLeftButton())
        return kMouseEventNotHandled;
    // Pressed while the pointer is over the button.
    value_ = size_.pointInside(where) ? max_ : min_;
    reportChange();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    return letGo();
}

CMouseEventResult CKickButton::onMouseCancel()
{
    // A cancel during a press lets the button go and also ends the open edit; without a press it
    // goes to CControl.
    if (letGo() == kMouseEventHandled)
    {
        endOpenEdit();
        return kMouseEventHandled;
    }
    return CControl::onMouseCancel();
}

CMouseEventResult CKickButton::letGo()
{
    if (!pressed_)
        return kMouseEventNotHandled;
    pressed_ = false;
    closeEditAt(min_);
    return kMouseEventHandled;
}

int32_t CKickButton::onKeyDown(VstKeyCode& key)
{
    if (key.virt != vst2::kKeyReturn)
        return -1;
    // Further key downs while the button is pressed change nothing and only report the key as
    // used.
    if (!pressed_)
    {
        beginEdit();
        pressed_ = true;
        value_ = max_;
        valueChanged();
        invalid();
    }
    return 1;
}

int32_t CKickButton::onKeyUp(VstKeyCode& key)
{
    if (key.virt != vst2::kKeyReturn || !pressed_)
        return -1;
    // Only a Return release that follows a Return press is used; the value goes back to the
    // minimum, as it does with the mouse.
    pressed_ = false;
    closeEditAt(min_);
    return 1;
}

} // namespace velto
