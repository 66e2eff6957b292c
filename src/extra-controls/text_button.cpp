/*
 * Shows a parameter as a percentage and changes it by drag, by wheel, and by modifier shortcuts
 * that store or recall a default through the proxy. A press records the start point, start value
 * and value per pixel. Each move recomputes the value from the total distance since the press, and
 * re-bases when the buttons change. beginEdit on press pairs with endEdit on release.
 */
#include "extra-controls/text_button.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"
#include "platform/system/number_text.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

constexpr float kDragPixels = 200.0f; // a plain drag over the whole range

} // namespace

// Type 0 shows the main picture and type 1 the alternate. Other types, or a missing picture, keep
// the one given to CControl.
CBoutonText::CBoutonText(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                         CBitmap* alternate, CInterfaceEffetVst* proxy, CViewContainer* container, int32_t,
                         int32_t, float sensitivity, const CRect& hitRect, int32_t blankAtZero)
    : CControl(size, listener, tag, background), container_(container), proxy_(proxy),
      sensitivity_(sensitivity), background_(background), alternate_(alternate), blankAtZero_(blankAtZero),
      ownRect_(size), hitRect_(hitRect)
{
    value_ = controls::sendable(proxy_->getParameter(tag));
    wheelStep_ = proxy_->RetourneIncrementMolette();
    const int32_t type = proxy_->GetTypeComposantGraphique(tag);
    if (type == 0 && background_)
        CControl::setBackground(background_);
    else if (type == 1 && alternate_)
        CControl::setBackground(alternate_);
}

CView* CBoutonText::newCopy() const
{
    return controls::copyView(*this);
}

// Truncates rather than rounds: 0.4567 gives 456, printed as 45.6. Exactly 1 prints as 100.
std::string CBoutonText::valueText(float value)
{
    if (value == 1.0f)
        return "100";
    const int32_t n = static_cast<int32_t>(1000.0f * value);
    return platform::formatC("%.1f", static_cast<double>(n) * 0.1);
}

void CBoutonText::DrawStringCross(CDrawContext* context, const char* text, const CRect& rect)
{
    context->drawString(text ? text : "", rect, kCenterText, true);
}

// With blankAtZero_ set, exactly 0 paints a grey block instead of text. grey_ covers the whole
// rectangle either way.
void CBoutonText::draw(CDrawContext* context)
{
    const std::string text = valueText(value_);
    if (font_)
        context->setFont(font_);
    if (blankAtZero_ && value_ == 0.0f)
    {
        context->setFillColor(kModeGrisCColor);
        context->drawRect(ownRect_, kDrawFilled);
    }
    else
    {
        DrawStringCross(context, text.c_str(), ownRect_);
    }
    if (grey_)
    {
        context->setFillColor(kModeGrisCColor);
        context->setFrameColor(kModeGrisCColor);
        context->drawRect(ownRect_, kDrawFilledAndStroked);
    }
    setDirty(false);
}

// Under a nonzero scheme, right button or Control means fine. Under scheme 0, right button or
// Shift means fine, and Control without Apple is the shortcut.
void CBoutonText::readModifiers(const CButtonState& buttons)
{
    const int32_t state = static_cast<int32_t>(buttons);
    if (shortcutType_ != 0)
    {
        fine_ = (state & (kRButton | kControl)) != 0;
        controlKey_ = 0;
    }
    else
    {
        fine_ = (state & (kRButton | kShift)) != 0;
        controlKey_ = (state & kControl) != 0 && (state & kApple) == 0;
    }
    left_ = (state & kLButton) != 0 && !fine_;
}

// A plain drag covers the range in 200 pixels. Sensitivity 5 makes a fine drag need 1000.
float CBoutonText::dragRange() const
{
    return fine_ ? sensitivity_ * kDragPixels : kDragPixels;
}

CMouseEventResult CBoutonText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (grey_)
        return kMouseEventHandled;
    if (!ownRect_.pointInside(where))
        return kMouseEventNotHandled;
    mouseDown_ = 1;
    shortcutType_ = proxy_->GetTypeRaccourcis();
    readModifiers(buttons);
    const int32_t modifiers = static_cast<int32_t>(buttons) & kModifierMask;
    // Needs the exact modifier set: Shift+Control stores the default, and Alt recalls it without
    // sending.
    if (shortcutType_ != 0)
    {
        if (modifiers == (kShift | kControl))
            proxy_->SetValeurDefaut(getTag(), value_);
        else if (modifiers == kAlt)
            value_ = proxy_->GetValeurDefaut(getTag());
    }
    else
    {
        if (controlKey_ && left_)
        {
            value_ = proxy_->GetValeurDefaut(getTag());
            valueChanged();
        }
        else if (controlKey_ && fine_)
        {
            proxy_->SetValeurDefaut(getTag(), value_);
        }
    }
    proxy_->IndiqueBoutons(static_cast<int32_t>(buttons), getTag());
    startValue_ = value_;
    range_ = dragRange();
    // A zero sensitivity would make a fine drag divide by zero: that drag then stands still.
    valuePerPixel_ = range_ > 0.0f ? (max_ - min_) / range_ : 0.0f;
    dragButtons_ = static_cast<int32_t>(buttons);
    start_ = where;
    // No move lands here, so the first move always counts.
    last_ = CPoint(-1, -1);
    invalid();
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult CBoutonText::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if ((static_cast<int32_t>(buttons) & kMouseButtonMask) == 0 || !mouseDown_ || grey_)
        return kMouseEventHandled;
    readModifiers(buttons);
    if ((static_cast<int32_t>(buttons) & kMouseButtonMask) != 0)
        proxy_->IndiqueBoutons(static_cast<int32_t>(buttons), getTag());
    if (where != last_)
    {
        last_ = where;
        // Pixels up plus pixels right: from (10, 50) to (30, 40) gives 30. With a range of 1 over
        // 200 pixels, that adds 0.15.
        distance_ = static_cast<int64_t>((start_.y - where.y) + (where.x - start_.x));
        if (static_cast<int32_t>(buttons) != dragButtons_)
        {
            // Re-base the drag so that a change of modifier changes the rate, not the value.
            range_ = dragRange();
            const float perPixel = range_ > 0.0f ? (max_ - min_) / range_ : 0.0f;
            // Keeps the value still: with d 30 and the rate dropping from 0.005 to 0.001,
            // startValue grows by 0.12.
            startValue_ += static_cast<float>(distance_) * (valuePerPixel_ - perPixel);
            valuePerPixel_ = perPixel;
            dragButtons_ = static_cast<int32_t>(buttons);
        }
        value_ = startValue_ + static_cast<float>(distance_) * valuePerPixel_;
        bounceValue();
        valueChanged();
        if (isDirty())
            invalid();
    }
    else if ((static_cast<int32_t>(buttons) & kMouseButtonMask) != (dragButtons_ & kMouseButtonMask))
    {
        // Same point but different buttons: the current value is sent again.
        valueChanged();
    }
    return kMouseEventHandled;
}

CMouseEventResult CBoutonText::onMouseUp(CPoint&, const CButtonState& buttons)
{
    if (grey_)
        return kMouseEventHandled;
    const int32_t modifiers = static_cast<int32_t>(buttons) & kModifierMask;
    if (shortcutType_ != 0)
    {
        if (modifiers == (kShift | kControl))
            proxy_->SetValeurDefaut(getTag(), value_);
        else if (modifiers == kAlt)
            value_ = proxy_->GetValeurDefaut(getTag());
    }
    else if (controlKey_ && fine_)
    {
        proxy_->SetValeurDefaut(getTag(), value_);
    }
    proxy_->IndiqueBoutons(0, getTag());
    mouseDown_ = 0;
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

bool CBoutonText::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance,
                          const CButtonState& buttons)
{
    const int32_t state = static_cast<int32_t>(buttons);
    if ((state & kMouseButtonMask) != 0)
        proxy_->IndiqueBoutons(state, getTag());
    wheelStep_ = proxy_->RetourneIncrementMolette();
    const int32_t type = proxy_->GetTypeRaccourcis();
    const bool fine = type != 0 ? (state & kApple) != 0 : (state & kShift) != 0;
    float step = distance * wheelStep_;
    if (fine && sensitivity_ != 0.0f)
        step /= sensitivity_;
    value_ += step;
    bounceValue();
    if (isDirty() && getListener())
    {
        beginEdit();
        valueChanged();
        endEdit();
    }
    return true;
}

void CBoutonText::MiseAJourComposant(int32_t, float value)
{
    value_ = controls::sendable(value);
    setDirty(true);
    invalid();
}

void CBoutonText::ChangementTypeComposant(int32_t, long type)
{
    // Other types keep the current background but still repaint.
    if (type == 0 && background_)
        CControl::setBackground(background_);
    else if (type == 1 && alternate_)
        CControl::setBackground(alternate_);
    setDirty(true);
    invalid();
}

void CBoutonText::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, shown_, present);
}

int32_t CBoutonText::GetIndexVST(int32_t x, int32_t y)
{
    return shown_ ? controls::tagInside(hitRect_, x, y, getTag()) : -1;
}

CBitmap* CBoutonText::GetBackground()
{
    return getBackground();
}

int32_t CBoutonText::GetTagVST()
{
    return getTag();
}

// Moves the view and its hit rectangle together, keeping their relative placement.
void CBoutonText::setNewPosition(int32_t x, int32_t y)
{
    const CPoint shift(x - ownRect_.left, y - ownRect_.top);
    ownRect_.offset(shift);
    hitRect_.offset(shift);
    setViewSize(ownRect_, true);
    setMouseableArea(ownRect_);
    setDirty(true);
    invalid();
}

} // namespace velto
