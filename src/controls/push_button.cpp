/*
 * A momentary button that takes its starting value and picture set from the proxy and draws one
 * frame of its strip chosen from value_. Presses and releases reach its listener through
 * valueChanged. While a press lasts, IndiqueBoutons tells the plug-in which mouse buttons are
 * down, and a release resets that to 0. The plug-in talks back through the
 * CReceptionMiseAJourComposant calls: a new value, a new picture set, or showing and hiding the
 * button.
 */
#include "controls/push_button.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>

namespace velto
{

CKick::CKick(const CRect& size, IControlListener* listener, int32_t tag, int32_t pictureCount,
             int32_t pictureHeight, int64_t reversed, CBitmap* strip, CBitmap* second, CBitmap* third,
             CBitmap* fourth, const CPoint& offset, int32_t popUp, CInterfaceEffetVst* proxy,
             CViewContainer* container, const CRect& hitRect, int32_t hover)
    : CKickButton(size, listener, tag, pictureHeight, strip, offset), proxy_(proxy), reversed_(reversed),
      hitRect_(hitRect), popUp_(popUp), hover_(hover),
      container_(container), pictures_{strip, second, third, fourth}, pictureCount_(pictureCount),
      ownRect_(size)
{
    value_ = proxy_->getParameter(tag);
    const int32_t look = proxy_->GetTypeComposantGraphique(tag);
    // look picks one of the four pictures. An index outside 0..3, or an empty slot, keeps the
    // strip given to CKickButton.
    if (look >= 0 && look <= 3 && pictures_[look])
        CControl::setBackground(pictures_[look]);
    // hitRect_ is shifted by offset once, here, and GetIndexVST then tests points against the
    // shifted rectangle.
    hitRect_.offset(offset);
}

CView* CKick::newCopy() const
{
    return controls::copyView(*this);
}

void CKick::draw(CDrawContext* context)
{
    if (CBitmap* background = getDrawBackground())
    {
        // NaN or infinity falls back to released, and any other value is held within 0.25..0.75
        // before a frame is chosen.
        value_ = std::isfinite(value_) ? std::clamp(value_, kReleased, kPressed) : kReleased;
        // Example with pictureCount_ 2: 0.25 gives k 0, and 0.75 gives 1.5, truncated to k 1.
        int32_t k = static_cast<int32_t>(value_ * static_cast<float>(pictureCount_));
        // With reversed_ set, k 0 becomes 1 and k 1 becomes 0, so the two frames swap.
        if (reversed_)
            k = 1 - k;
        if (value_ > 0.5f)
            value_ = kPressed;
        // Frame k starts heightOfOneImage_ * k pixels down the strip.
        context->drawBitmap(background, ownRect_, CPoint(0, heightOfOneImage_ * k), 1.0f);
    }
    // The dirty flag is cleared whether or not a background was drawn.
    setDirty(false);
}

CMouseEventResult CKick::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The plug-in hears of the buttons only when at least one is down.
    if (buttons.getButtonState() != 0)
        proxy_->IndiqueBoutons(buttons, getTag());
    sent_ = 0;
    value_ = kPressed;
    sent_ = 1;
    valueChanged();
    invalid();
    return CKickButton::onMouseDown(where, buttons);
}

CMouseEventResult CKick::onMouseMoved(CPoint&, const CButtonState& buttons)
{
    // A move with no button held is left unhandled.
    if (buttons.getButtonState() == 0)
        return kMouseEventNotHandled;
    // The button stays pressed wherever the pointer goes until the release.
    value_ = kPressed;
    // sent_ stops a second valueChanged for a press that has already been reported.
    if (!sent_)
    {
        sent_ = 1;
        valueChanged();
    }
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKick::onMouseUp(CPoint&, const CButtonState&)
{
    value_ = kReleased;
    valueChanged();
    invalid();
    // 0 tells the plug-in that no mouse button is down any more.
    proxy_->IndiqueBoutons(0, getTag());
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CKick::onMouseEntered(CPoint& where, const CButtonState& buttons)
{
    // pictures_[0] and pictures_[1] are the two looks that the helper can swap between, depending
    // on hover_.
    controls::showHover(*this, hover_, true, pictures_[0], pictures_[1]);
    return CView::onMouseEntered(where, buttons);
}

CMouseEventResult CKick::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    controls::showHover(*this, hover_, false, pictures_[0], pictures_[1]);
    return CView::onMouseExited(where, buttons);
}

int32_t CKick::onKeyDown(VstKeyCode& key)
{
    // -1 reports the key as not handled. The base class sees keys only while keyFlag_ is nonzero.
    return keyFlag_ ? CKickButton::onKeyDown(key) : -1;
}

int32_t CKick::onKeyUp(VstKeyCode& key)
{
    return keyFlag_ ? CKickButton::onKeyUp(key) : -1;
}

void CKick::setTransparency(bool) {}

void CKick::AddRemoveComposant(int32_t, int32_t present)
{
    // A button placed on the frame has no container to leave.
    if (!container_)
        return;
    controls::addRemove(this, container_, shown_, present);
    invalid();
}

void CKick::MiseAJourComposant(int32_t, float value)
{
    // An equal value returns before any redraw, so repeated identical updates from the plug-in
    // cost nothing.
    if (value == value_)
        return;
    value_ = value;
    setDirty(true);
    invalid();
}

void CKick::ChangementTypeComposant(int32_t, long type)
{
    // This uses the same 0..3 rule as the constructor, and an unknown type still marks the button
    // dirty.
    if (type >= 0 && type <= 3 && pictures_[type])
        CControl::setBackground(pictures_[type]);
    setDirty(true);
}

int32_t CKick::GetIndexVST(int32_t x, int32_t y)
{
    // Without popUp_, the button never claims a point and answers -1.
    return popUp_ ? controls::tagInside(hitRect_, x, y, getTag()) : -1;
}

int32_t CKick::GetTagVST()
{
    return getTag();
}

CBitmap* CKick::GetBackground()
{
    return getBackground();
}

} // namespace velto
