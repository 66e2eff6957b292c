/*
 * A switch drawn from a vertical picture strip, with up to four alternative backgrounds chosen by
 * the plug-in's picture type. Its value is held between the centres of the first and last picture
 * bands, so value times count floors to a picture index. With two pictures a press flips the
 * value. With more pictures the proxy is told of the buttons, the second picture shows while
 * dragging, and the release settles on an end. Updates only clamp and redraw.
 */
#include "controls/two_state_switch.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"

#include <algorithm>

namespace velto
{

CSwitch::CSwitch(const CRect& size, IControlListener* listener, int32_t tag, int32_t pictureCount,
                 int32_t pictureHeight, int64_t reversed, CBitmap* strip, CBitmap* second, CBitmap* third,
                 CBitmap* fourth, const CPoint& offset, CInterfaceEffetVst* proxy, CViewContainer*,
                 const CRect& hitRect, int32_t hover)
    : CVerticalSwitch(size, listener, tag, pictureCount, pictureHeight, strip, offset), proxy_(proxy),
      reversed_(reversed), pictures_{strip, second, third, fourth}, hitRect_(hitRect), hover_(hover),
      ownRect_(size)
{
    value_ = proxy_->getParameter(tag);
    // Types 0 to 3 pick one of the four bitmaps. A type out of range, or one naming a null bitmap,
    // keeps the strip given to the base.
    const int32_t look = proxy_->GetTypeComposantGraphique(tag);
    if (look >= 0 && look <= 3 && pictures_[look])
        CControl::setBackground(pictures_[look]);
    hitRect_.offset(offset);
}

CView* CSwitch::newCopy() const
{
    return controls::copyView(*this);
}

void CSwitch::computeBounds()
{
    // The bounds are the centres of the first and last bands of width 1/count: 0.25 and 0.75 for
    // two pictures, 0.125 and 0.875 for four. count() is at least 1, so there is no division by
    // zero.
    lower_ = 0.5f / static_cast<float>(count());
    upper_ = 1.0f - 0.5f / static_cast<float>(count());
}

void CSwitch::clampIntoBounds()
{
    computeBounds();
    // NaN or infinity falls back to the first picture instead of reaching the index cast.
    value_ = std::isfinite(value_) ? std::clamp(value_, lower_, upper_) : lower_;
}

void CSwitch::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground())
    {
        clampIntoBounds();
        // Because the value is clamped to upper, value*count stays below count: for four pictures
        // 0.875 gives 3.5, which floors to 3.
        int32_t k = static_cast<int32_t>(value_ * static_cast<float>(count()));
        if (reversed_)
            k = count() - 1 - k;
        context->drawBitmap(background, ownRect_, CPoint(0, heightOfOneImage_ * k), 1.0f);
    }
    setDirty(false);
}

CMouseEventResult CSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    clampIntoBounds();
    if (count() == 2)
    {
        if (buttons.getButtonState() != 0)
        {
            // For two pictures the step is 0.5: 0.25 goes to 0.75, and 0.75 goes to 1.25, which is
            // past upper and wraps back to 0.25.
            value_ += 1.0f / static_cast<float>(count());
            if (value_ > upper_)
                value_ = lower_;
            valueChanged();
        }
    }
    else
    {
        proxy_->IndiqueBoutons(buttons, getTag());
        // The value found at the press decides which end the release settles on.
        pressValue_ = value_;
    }
    invalid();
    return CSwitchBase::onMouseDown(where, buttons);
}

CMouseEventResult CSwitch::onMouseMoved(CPoint&, const CButtonState& buttons)
{
    if (buttons.getButtonState() == 0 || count() == 2)
        return kMouseEventHandled;
    computeBounds();
    // lower plus one band width is the centre of the second picture: 0.125 + 0.25 = 0.375 for
    // four.
    value_ = lower_ + 1.0f / static_cast<float>(count());
    if (isDirty())
        valueChanged();
    return kMouseEventHandled;
}

CMouseEventResult CSwitch::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (count() != 2)
    {
        computeBounds();
        // A press that found the value below 0.5 ends on the last picture, and any other press
        // ends on the first.
        value_ = pressValue_ < 0.5f ? upper_ : lower_;
        valueChanged();
        if (pictures_[1])
            CControl::setBackground(value_ < 0.5f ? pictures_[0] : pictures_[1]);
        proxy_->IndiqueBoutons(buttons, getTag());
    }
    return CSwitchBase::onMouseUp(where, buttons);
}

CMouseEventResult CSwitch::onMouseEntered(CPoint&, const CButtonState&)
{
    controls::showHover(*this, hover_, true, pictures_[0], pictures_[1]);
    return kMouseEventHandled;
}

CMouseEventResult CSwitch::onMouseExited(CPoint&, const CButtonState&)
{
    controls::showHover(*this, hover_, false, pictures_[0], pictures_[1]);
    return kMouseEventHandled;
}

void CSwitch::setBackground(CBitmap* background)
{
    CVerticalSwitch::setBackground(background);
}

void CSwitch::setTransparency(bool) {}

void CSwitch::MiseAJourComposant(int32_t, float value)
{
    // Updates are clamped like edits but never call valueChanged.
    value_ = value;
    clampIntoBounds();
    setDirty(true);
    invalid();
}

void CSwitch::ChangementTypeComposant(int32_t, long type)
{
    if (type >= 0 && type <= 3 && pictures_[type])
        CControl::setBackground(pictures_[type]);
    setDirty(true);
}

int32_t CSwitch::GetIndexVST(int32_t x, int32_t y)
{
    return controls::tagInside(hitRect_, x, y, getTag());
}

int32_t CSwitch::GetTagVST()
{
    return getTag();
}

CBitmap* CSwitch::GetBackground()
{
    return getBackground();
}

void CSwitch::setNewPosition(int32_t x, int32_t y)
{
    const auto width = static_cast<int32_t>(ownRect_.getWidth());
    const auto height = static_cast<int32_t>(ownRect_.getHeight());
    // The size is kept and only the corner moves: a 40 by 20 rect moved to (100, 50) becomes
    // 100,50,140,70, and the hit rect is rebuilt around its centre (120, 60).
    ownRect_ = CRect(x, y, x + width, y + height);
    setViewSize(ownRect_, true);
    setMouseableArea(ownRect_);
    const auto centreX = static_cast<int32_t>((ownRect_.left + ownRect_.right) / 2);
    const auto centreY = static_cast<int32_t>((ownRect_.top + ownRect_.bottom) / 2);
    hitRect_ = controls::around(centreX, centreY, width, height);
    setDirty(true);
    invalid();
}

} // namespace velto
