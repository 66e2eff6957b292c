/*
 * Indicator light that shows one image of a vertical strip. The value starts from the plug-in's
 * parameter, and draw may replace it with the plug-in's LED state before clamping it and mapping
 * it to an image. Updates store a new value and ask for a redraw, and a control-type change swaps
 * among up to three strips.
 */
#include "extra-controls/led.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>

namespace velto
{

CLed::CLed(const CRect& size, IControlListener* listener, int32_t tag, int32_t imageCount,
           int32_t imageHeight, int32_t inverted, CBitmap* strip, CBitmap* second, const CPoint& offset,
           CInterfaceEffetVst* proxy, CViewContainer* container)
    : CVerticalSwitch(size, listener, tag, imageCount, imageHeight, strip, offset), ownRect_(size),
      proxy_(proxy), inverted_(inverted), strips_{strip, second, nullptr}, container_(container),
      hitRect_(size)
{
    value_ = proxy_->getParameter(tag);
    // The hit rectangle is the view size moved by the strip offset, and GetIndexVST tests points
    // against it.
    hitRect_.offset(offset);
}

CView* CLed::newCopy() const
{
    return controls::copyView(*this);
}

void CLed::limit()
{
    const float n = static_cast<float>(count());
    // Clamping to half an image inside either end keeps value times n below n. With n = 4 the
    // range is 0.125 to 0.875, and 0.875 x 4 = 3.5 truncates to image 3. A non-finite value falls
    // to the low end, which is image 0.
    const float low = 0.5f / n;
    const float high = 1.0f - 0.5f / n;
    value_ = std::isfinite(value_) ? std::clamp(value_, low, high) : low;
}

void CLed::draw(CDrawContext* context)
{
    if (ledState_)
        value_ = proxy_->getEtatLed(getTag());
    if (CBitmap* background = getDrawBackground())
    {
        limit();
        int32_t i = static_cast<int32_t>(value_ * static_cast<float>(count()));
        // An inverted strip counts from the other end, so image 0 becomes image n - 1.
        if (inverted_)
            i = count() - 1 - i;
        context->drawBitmap(background, ownRect_, CPoint(0, heightOfOneImage_ * i), 1.0f);
    }
    setDirty(false);
}

CMouseEventResult CLed::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    proxy_->setParameterAutomated(getTag(), 0.0f);
    return kMouseEventHandled;
}

CMouseEventResult CLed::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotHandled;
}

void CLed::setTransparency(bool) {}

void CLed::MiseAJourComposant(int32_t, float value)
{
    if (value == value_)
        return;
    value_ = value;
    limit();
    setDirty(true);
    invalid();
}

void CLed::ChangementTypeComposant(int32_t, long type)
{
    if (type >= 0 && type <= 2 && strips_[type])
        CControl::setBackground(strips_[type]);
    // Redraw at once so the new strip shows without waiting for another change.
    setDirty(true);
    invalid();
}

int32_t CLed::GetIndexVST(int32_t x, int32_t y)
{
    return controls::tagInside(hitRect_, x, y, getTag());
}

int32_t CLed::GetTagVST()
{
    return getTag();
}

CBitmap* CLed::GetBackground()
{
    return getBackground();
}

void CLed::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
}

} // namespace velto
