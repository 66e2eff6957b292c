// CParamDisplay, CTextLabel and CTextEdit — controls that show a line of text over a background: the value,
// a fixed text, or a text the user edits in place (the field takes the keyboard while it has the focus).
#pragma once

#include "platform/gui/color.h"
#include "platform/gui/control.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/font.h"

#include <string>

namespace velto
{

class CParamDisplay : public CControl
{
public:
    enum Style : int32_t
    {
        kNoTextStyle = 1 << 3, // no text is drawn
        kNoDrawStyle = 1 << 4, // the display draws nothing
        kNoFrame = 1 << 6,     // no outline around a background of colour
    };

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    CParamDisplay(const CParamDisplay& other);

    /// The value as text (two decimals) over the background.
    void draw(CDrawContext* context) override;
    /// Draws background instead of the view's own when given: the bitmap at the background offset, else
    /// (unless transparent) the back colour with an outline in the frame colour.
    virtual void drawBack(CDrawContext* context, CBitmap* background = nullptr);
    /// One line of text in rect (the view when null) with the display's font, colour, alignment and inset.
    virtual void drawPlatformText(CDrawContext* context, const std::string& text,
                                  const CRect* rect = nullptr);

    void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font_.get(); }
    void setFontColor(const CColor& color);
    const CColor& getFontColor() const { return fontColor_; }
    void setBackColor(const CColor& color);
    const CColor& getBackColor() const { return backColor_; }
    void setFrameColor(const CColor& color);
    const CColor& getFrameColor() const { return frameColor_; }
    void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiAlign_; }
    void setStyle(int32_t style);
    int32_t getStyle() const { return style_; }
    void setTextInset(const CPoint& inset) { textInset_ = inset; }
    const CPoint& getTextInset() const { return textInset_; }
    void setBackOffset(const CPoint& offset) { backOffset_ = offset; }
    const CPoint& getBackOffset() const { return backOffset_; }
    void setAntialias(bool state) { antialias_ = state; }

protected:
    SharedPointer<CFontDesc> font_;
    CColor fontColor_ = kWhiteCColor;
    CColor backColor_ = kBlackCColor;
    CColor frameColor_ = kBlackCColor;
    CHoriTxtAlign horiAlign_ = kCenterText;
    int32_t style_;
    CPoint textInset_;
    CPoint backOffset_;
    bool antialias_ = true;
};

class CTextLabel : public CParamDisplay
{
public:
    CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr,
               int32_t style = 0);

    virtual void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void draw(CDrawContext* context) override;

protected:
    std::string text_;
};

class CTextEdit : public CTextLabel
{
public:
    CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, const char* text = nullptr,
              CBitmap* background = nullptr, int32_t style = 0);
    ~CTextEdit() override;

    /// Also replaces the text being edited.
    void setText(const std::string& text) override;
    void draw(CDrawContext* context) override;
    /// Any press gives the field the focus (which starts editing).
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    /// While editing: characters, BackSpace, Delete, Left, Right, Home, End; Return and Escape end it.
    int32_t onKeyDown(VstKeyCode& key) override;
    void takeFocus() override;
    /// Ends editing and reports it, changed or not: the edited text becomes the text, unless Escape ended
    /// the edit, which keeps the text the field had.
    void looseFocus() override;

    bool isEditing() const { return editing_; }
    /// The text as edited so far (the text itself while not editing).
    const std::string& getEditText() const { return editing_ ? editText_ : text_; }
    /// Whether Return ended the last edit.
    bool bWasReturnPressed() const { return returnPressed_; }
    /// Whether Escape ended the last edit: the user dropped what was typed.
    bool bWasEscapePressed() const { return escapePressed_; }

private:
    bool editing_ = false;
    bool returnPressed_ = false;
    bool escapePressed_ = false;
    std::string editText_;
    size_t caret_ = 0; // byte position in editText_
};

} // namespace velto
