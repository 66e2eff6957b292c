/*
 * Displays a value or a text in a control's box, and provides a single-line text editor on top of
 * that. CParamDisplay draws the background (bitmap, or fill and frame) and writes text shrunk to
 * fit. CTextLabel shows a stored string, and CTextEdit edits a separate copy of it with a caret
 * while it has focus. The caret is a byte offset into UTF-8 text, and every move or deletion steps
 * over whole code points using the continuation-byte test. Gaining focus copies the text into the
 * buffer; losing focus commits it unless Escape was pressed, and reports a change either way.
 */
#include "platform/gui/param_display.h"

#include "platform/gui/frame.h"

#include "platform/system/number_text.h"

#include <cmath>

namespace velto
{

namespace
{

constexpr CCoord kCaretWidth = 1;
constexpr CCoord kFittedTextAir = 2; // pixels a fitted text leaves at each end

// One code point as UTF-8.
std::string utf8(int32_t code)
{
    // Code points of 0x110000 or more, and negative ones that the unsigned cast turns large, give
    // an empty string. For example, 0xE9 takes two bytes and 0x20AC takes three.
    std::string out;
    const auto c = static_cast<uint32_t>(code);
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x110000)
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool continuation(char byte)
{
    // Bytes of the form 10xxxxxx continue a code point and never start one.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

// The control starts with no listener, tag -1 and the normal font.
CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, -1, background), font_(kNormalFont), style_(style)
{
}

CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other), font_(other.font_), fontColor_(other.fontColor_), backColor_(other.backColor_),
      frameColor_(other.frameColor_), horiAlign_(other.horiAlign_), style_(other.style_),
      textInset_(other.textInset_), backOffset_(other.backOffset_), antialias_(other.antialias_)
{
}

void CParamDisplay::draw(CDrawContext* context)
{
    if (!(style_ & kNoDrawStyle))
    {
        drawBack(context);
        // A NaN or infinite value is shown as 0.00.
        const double shown = std::isfinite(value_) ? value_ : 0.0;
        drawPlatformText(context, platform::formatC("%.2f", shown));
    }
    setDirty(false);
}

void CParamDisplay::drawBack(CDrawContext* context, CBitmap* background)
{
    // A background passed in overrides the control's own.
    CBitmap* bitmap = background ? background : getDrawBackground();
    if (bitmap)
    {
        context->drawBitmap(bitmap, size_, backOffset_);
        return;
    }
    // Without a bitmap, a transparent control draws nothing, not even its frame.
    if (getTransparency())
        return;
    context->setFillColor(backColor_);
    context->drawRect(size_, kDrawFilled);
    if (!(style_ & kNoFrame))
    {
        context->setLineWidth(1);
        context->setLineStyle(kLineSolid);
        context->setFrameColor(frameColor_);
        context->drawRect(size_, kDrawStroked);
    }
}

void CParamDisplay::drawPlatformText(CDrawContext* context, const std::string& text, const CRect* rect)
{
    if (style_ & kNoTextStyle)
        return;
    // Without rect the whole control is used, then shrunk by the text inset.
    CRect area = rect ? *rect : size_;
    // After the inset, an area 100 pixels wide leaves 96 pixels for the fitted text.
    area.inset(textInset_.x, textInset_.y);
    // A text too long for the display is narrowed, then made smaller, rather than cut; it keeps a
    // little air at the display's ends.
    const SharedPointer<CFontDesc> font =
        fitFont(*context, font_.get(), text, area.getWidth() - 2 * kFittedTextAir);
    context->setFont(font.get());
    context->setFontColor(fontColor_);
    context->drawString(text, area, horiAlign_, antialias_);
}

void CParamDisplay::setFont(CFontDesc* font)
{
    // A null font falls back to the normal font.
    font_ = SharedPointer<CFontDesc>(font ? font : kNormalFont);
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& color)
{
    // Each setter marks the control dirty, so it redraws with the new setting.
    fontColor_ = color;
    setDirty(true);
}

void CParamDisplay::setBackColor(const CColor& color)
{
    backColor_ = color;
    setDirty(true);
}

void CParamDisplay::setFrameColor(const CColor& color)
{
    frameColor_ = color;
    setDirty(true);
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    horiAlign_ = align;
    setDirty(true);
}

void CParamDisplay::setStyle(int32_t style)
{
    style_ = style;
    setDirty(true);
}

// A null text becomes an empty string.
CTextLabel::CTextLabel(const CRect& size, const char* text, CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style), text_(text ? text : "")
{
}

void CTextLabel::setText(const std::string& text)
{
    // An unchanged text does not mark the control dirty.
    if (text == text_)
        return;
    text_ = text;
    setDirty(true);
}

void CTextLabel::draw(CDrawContext* context)
{
    drawBack(context);
    drawPlatformText(context, text_);
    setDirty(false);
}

CTextEdit::CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, const char* text,
                     CBitmap* background, int32_t style)
    : CTextLabel(size, text, background, style)
{
    setListener(listener);
    setTag(tag);
    setWantsFocus(true);
}

CTextEdit::~CTextEdit() = default;

void CTextEdit::setText(const std::string& text)
{
    // While editing, a new text replaces the buffer and puts the caret at its end, so whatever was
    // typed is lost.
    CTextLabel::setText(text);
    if (editing_)
    {
        editText_ = text;
        caret_ = editText_.size();
        setDirty(true);
    }
}

void CTextEdit::draw(CDrawContext* context)
{
    if (!editing_)
    {
        CTextLabel::draw(context);
        return;
    }
    drawBack(context);
    // drawBack leaves a transparent field without a bitmap undrawn, so the fill is added here.
    if (!getBackground() && getTransparency())
    {
        // An editor needs a ground to be read on, even over a transparent field.
        context->setFillColor(backColor_);
        context->drawRect(size_, kDrawFilled);
    }
    CRect area = size_;
    area.inset(textInset_.x, textInset_.y);
    context->setFont(font_.get());
    context->setFontColor(fontColor_);
    context->drawString(editText_, area, horiAlign_, antialias_);
    const CCoord total = context->getStringWidth(editText_);
    // The caret's x is the text's start for the alignment plus the width of the bytes before the
    // caret. Example: with left 10, width 100 and a 40-pixel text centred, the text starts at 40.
    CCoord start = area.left;
    if (horiAlign_ == kCenterText)
        start = area.left + (area.getWidth() - total) / 2;
    else if (horiAlign_ == kRightText)
        start = area.right - total;
    const CCoord x = std::round(start + context->getStringWidth(editText_.substr(0, caret_)));
    context->setFillColor(fontColor_);
    // The caret is 1 pixel wide and stops 2 pixels short of the area's top and bottom.
    context->drawRect(CRect(x, area.top + 2, x + kCaretWidth, area.bottom - 2), kDrawFilled);
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const CButtonState&)
{
    // Editing starts when the frame hands over focus; a press on the field that already has focus
    // changes nothing.
    if (CFrame* frame = getFrame(); frame && frame->getFocusView() != this)
        frame->setFocusView(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus()
{
    // A second focus gain keeps the current buffer and caret.
    if (editing_)
        return;
    editing_ = true;
    // Both flags are cleared, so a key from an earlier session does not decide how this one ends.
    returnPressed_ = false;
    escapePressed_ = false;
    editText_ = text_;
    caret_ = editText_.size();
    setDirty(true);
}

void CTextEdit::looseFocus()
{
    if (!editing_)
        return;
    editing_ = false;
    // Escape discards the buffer; Return or any other loss of focus keeps it.
    if (!escapePressed_)
        text_ = editText_;
    editText_.clear();
    // Reported whether or not the text changed.
    SharedPointer<CTextEdit> keep(this);
    // The reference taken above holds the field across the listener's call, which may remove it.
    beginEdit();
    valueChanged();
    endEdit();
    setDirty(true);
}

int32_t CTextEdit::onKeyDown(VstKeyCode& key)
{
    // -1 tells the caller the key was not used.
    if (!editing_)
        return -1;
    switch (key.virt)
    {
    case vst2::kKeyReturn:
    case vst2::kKeyEscape:
        // The flags are set before focus leaves, so looseFocus knows whether to keep the text.
        returnPressed_ = key.virt == vst2::kKeyReturn;
        escapePressed_ = key.virt == vst2::kKeyEscape;
        // If this field has the frame's focus, clearing the frame's focus ends editing; otherwise
        // looseFocus runs directly.
        if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
            frame->setFocusView(nullptr);
        else
            looseFocus();
        return 1;
    case vst2::kKeyBackspace:
        if (caret_ > 0)
        {
            // The loop walks back over continuation bytes to the lead byte. With "aé" (bytes a,
            // 0xC3, 0xA9) and the caret at 3, from goes 2 then 1, and two bytes are erased.
            size_t from = caret_ - 1;
            while (from > 0 && continuation(editText_[from]))
                --from;
            editText_.erase(from, caret_ - from);
            caret_ = from;
        }
        break;
    case vst2::kKeyDelete:
        if (caret_ < editText_.size())
        {
            // Forward delete removes the lead byte and every continuation byte after it.
            size_t to = caret_ + 1;
            while (to < editText_.size() && continuation(editText_[to]))
                ++to;
            editText_.erase(caret_, to - caret_);
        }
        break;
    case vst2::kKeyLeft:
        if (caret_ > 0)
        {
            --caret_;
            // Arrow moves land only on code-point boundaries, never inside a multi-byte character.
            while (caret_ > 0 && continuation(editText_[caret_]))
                --caret_;
        }
        break;
    case vst2::kKeyRight:
        if (caret_ < editText_.size())
        {
            ++caret_;
            while (caret_ < editText_.size() && continuation(editText_[caret_]))
                ++caret_;
        }
        break;
    case vst2::kKeyHome:
        caret_ = 0;
        break;
    case vst2::kKeyEnd:
        caret_ = editText_.size();
        break;
    case 0:
        // A virtual code of 0 means a typed character. Control characters below 32 and DEL (127)
        // are returned unused.
        if (key.character < 32 || key.character == 127)
            return -1;
        {
            const std::string bytes = utf8(key.character);
            editText_.insert(caret_, bytes);
            // The caret moves past every inserted byte; an out-of-range code point inserts nothing
            // and leaves the caret in place.
            caret_ += bytes.size();
        }
        break;
    default:
        return -1;
    }
    setDirty(true);
    return 1;
}

} // namespace velto
