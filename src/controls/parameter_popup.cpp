/*
 * Builds the one-line label in a fixed 256-byte buffer, from the plug-in's parameter name, value
 * text and unit or from a given text. It places the label at a stored position over the current
 * background picture. Drawing then resizes it to the measured text width and draws the
 * background's frame and the centred white text. SetPosition only stores coordinates, which take
 * effect at the next line change, SelectTaille or drawing.
 */
#include "controls/parameter_popup.h"

#include "controls/control_helpers.h"
#include "controls/plugin_proxy.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/font.h"
#include "platform/gui/view_container.h"

#include <cstring>

namespace velto
{

namespace
{
constexpr CCoord kTextMargin = 5; // pixels the pop-up adds to its line's width
constexpr CCoord kEdgeWidth = 6;  // the background's right end, drawn at the pop-up's right edge
} // namespace

CPopUp::CPopUp(const CRect& size, CBitmap* first, CBitmap* second, CBitmap* third, CBitmap* fourth,
               const CPoint&, CInterfaceEffetVst* proxy, CViewContainer* container)
    : CView(size), proxy_(proxy), backgrounds_{first, second, third, fourth}, current_(first),
      container_(container), font_(kNormalFont)
{
    if (first)
        setBackground(first);
    setMouseEnabled(false);
}

void CPopUp::append(const char* text)
{
    if (!text)
        return;
    const std::size_t used = std::strlen(texte_);
    // Room keeps one byte for the terminator: with 250 characters used, room is 5, so at most 5
    // more are copied and the line stops at 255.
    const std::size_t room = kLineSize - 1 - used;
    std::strncat(texte_, text, room);
}

void CPopUp::placeOver(CBitmap* background)
{
    // With no background the view shrinks to an empty rectangle at the stored position.
    const CCoord width = background ? background->getWidth() : 0;
    const CCoord height = background ? background->getHeight() : 0;
    setViewSize(CRect(positionX_, positionY_, positionX_ + width, positionY_ + height));
}

void CPopUp::SetIndexParametre(int32_t index, int32_t withName, const char* text)
{
    index_ = index;
    // Returns before clearing, so the previous line stays in the buffer while the pop-up is bound
    // to no parameter.
    if (index == -1)
        return;
    texte_[0] = '\0';
    if (withName)
    {
        append(proxy_->ParamName(index, 0));
        append(" : ");
    }
    if (!text)
    {
        const char* value = proxy_->ParamToValue(index);
        // A value text of zero or one character adds neither itself nor the unit.
        if (value && std::strlen(value) > 1)
        {
            append(value);
            append(" ");
            append(proxy_->ParamToUnit(index));
        }
    }
    else
    {
        // A given text replaces the value and unit, after its own " : ".
        append(" : ");
        append(text);
    }
    placeOver(current_);
}

void CPopUp::SetLine(const char* text, int32_t index)
{
    index_ = index;
    texte_[0] = '\0';
    append(text);
    placeOver(current_);
}

void CPopUp::SetPosition(int32_t x, int32_t y)
{
    positionX_ = x;
    positionY_ = y;
}

void CPopUp::SelectTaille()
{
    // Always the first of the four backgrounds.
    current_ = backgrounds_[0];
    if (current_)
        setBackground(current_);
    placeOver(current_);
}

void CPopUp::setFont(CFontDesc* font)
{
    font_ = font;
}

int32_t CPopUp::lineWidth() const
{
    return static_cast<int32_t>(measureStringWidth(font_, texte_) + kTextMargin);
}

void CPopUp::draw(CDrawContext* context)
{
    context->setFont(font_);
    // The width is measured in the drawing font: a 40-pixel text gives 45.
    textWidth_ = static_cast<int32_t>(context->getStringWidth(texte_) + kTextMargin);
    const CCoord height = current_ ? current_->getHeight() : 0;
    const CRect place(positionX_, positionY_, positionX_ + textWidth_, positionY_ + height);
    if (place != getViewSize())
        setViewSize(place, false);
    CBitmap* background = getDrawBackground();
    // Example: a 100-pixel background under a 45-pixel place is split 6 pixels from the right
    // edge, and that last piece is taken from the background at x = 94.
    if (background && background->getWidth() > place.getWidth() + kEdgeWidth)
    {
        // A background wider than the text: its left part, then its own right end, so that the label keeps
        // its frame on both sides.
        const CCoord split = place.right - kEdgeWidth;
        context->drawBitmap(background, CRect(place.left, place.top, split, place.bottom));
        context->drawBitmap(background, CRect(split, place.top, place.right, place.bottom),
                            CPoint(background->getWidth() - kEdgeWidth, 0));
    }
    else
        CView::draw(context);
    context->setFont(font_);
    context->setFontColor(kWhiteCColor);
    context->drawString(texte_, place, kCenterText, true);
    // Drawn now, so the pop-up waits for the next update to redraw.
    setDirty(false);
}

void CPopUp::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
}

void CPopUp::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, present_, present);
}

int32_t CPopUp::GetIndexVST(int32_t, int32_t)
{
    // Always -1, so the pop-up never names a parameter under the pointer.
    return -1;
}

int32_t CPopUp::GetTagVST()
{
    return -1;
}

} // namespace velto
