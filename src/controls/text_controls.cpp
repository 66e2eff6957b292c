/*
 * Two text controls tied to a parameter tag: CAfficheTexte draws a fixed prefix followed by the
 * plug-in's display text, and CEditTexte is an editable field refilled with that text. Both ask
 * the proxy for the text by tag when they draw or update, and both pass presence changes to the
 * shared add/remove helper.
 */
#include "controls/text_controls.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

#include <cstdio>

namespace velto
{

CAfficheTexte::CAfficheTexte(const CRect& size, IControlListener*, int32_t tag, CBitmap* background,
                             long style, CInterfaceEffetVst* proxy, CViewContainer* container,
                             const char* text)
    : CParamDisplay(size, background, static_cast<int32_t>(style)), rect_(size), proxy_(proxy),
      container_(container)
{
    value_ = proxy_->getParameter(tag);
    setTag(tag);
    // A null text becomes an empty prefix, and a longer one is cut to the buffer size.
    std::snprintf(prefix_, sizeof(prefix_), "%s", text ? text : "");
}

CView* CAfficheTexte::newCopy() const
{
    return controls::copyView(*this);
}

void CAfficheTexte::draw(CDrawContext* context)
{
    // The display text is asked for anew on every draw instead of being built from value_. A null
    // result leaves the prefix alone.
    const char* text = proxy_->ParamToValue(getTag());
    // What does not fit in the shown text is cut.
    std::snprintf(shown_, sizeof(shown_), "%s%s", prefix_, text ? text : "");
    drawBack(context);
    drawPlatformText(context, shown_);
    setDirty(false);
}

void CAfficheTexte::drawBack(CDrawContext* context, CBitmap* background)
{
    CParamDisplay::drawBack(context, background);
}

void CAfficheTexte::MiseAJourComposant(int32_t, float value)
{
    value_ = value;
    // Marking the label dirty and invalid makes the next draw fetch the display text again.
    setDirty(true);
    invalid();
}

void CAfficheTexte::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
}

CEditTexte::CEditTexte(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                       long style, CInterfaceEffetVst* proxy, CViewContainer* container)
    : CTextEdit(size, listener, tag, nullptr, background, static_cast<int32_t>(style)), proxy_(proxy),
      container_(container), x_(static_cast<int32_t>(size.left)), y_(static_cast<int32_t>(size.top))
{
    setTag(tag);
}

CView* CEditTexte::newCopy() const
{
    return controls::copyView(*this);
}

void CEditTexte::draw(CDrawContext* context)
{
    CTextEdit::draw(context);
}

CMouseEventResult CEditTexte::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The field takes the focus before the base handler sees the press. With no frame, only the
    // base handler runs.
    if (CFrame* frame = getFrame())
        frame->setFocusView(this);
    return CTextEdit::onMouseDown(where, buttons);
}

void CEditTexte::MiseAJourComposant(int32_t, float)
{
    // The pushed value is ignored: the field shows the proxy's display text for its tag, and null
    // shows as empty.
    const char* text = proxy_->ParamToValue(getTag());
    setText(text ? text : "");
    setDirty(true);
    invalid();
}

void CEditTexte::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
    invalid();
}

void CEditTexte::setNewPosition(int32_t x, int32_t y)
{
    CRect size = getViewSize();
    // x_ and y_ hold the last placed corner, so the move is the difference. Going from x_ 10 to x
    // 30 shifts the rect by 20 at any size.
    size.offset(x - x_, y - y_);
    setViewSize(size);
    setMouseableArea(size);
    x_ = x;
    y_ = y;
    setDirty(true);
    invalid();
}

} // namespace velto
