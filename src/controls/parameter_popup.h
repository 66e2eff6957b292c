// CPopUp — the label the editor shows beside the pointer: one line of white text (the parameter's name,
// " : ", its value text and unit) on a background picture, as wide as its text. Takes no mouse input and
// never counts as a control under the pointer. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/view.h"

#include <cstdint>

namespace velto
{

class CFontDesc;
class CInterfaceEffetVst;
class CViewContainer;

class CPopUp : public CView, public CReceptionMiseAJourComposant
{
public:
    static constexpr int32_t kLineSize = 256; // the line with its terminator

    CPopUp(const CRect& size, CBitmap* first, CBitmap* second, CBitmap* third, CBitmap* fourth,
           const CPoint& unused, CInterfaceEffetVst* proxy, CViewContainer* container);

    void draw(CDrawContext* context) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;

    /// Binds the pop-up to a parameter and builds its line; -1 only stores -1. The line is cut at 255
    /// characters.
    void SetIndexParametre(int32_t index, int32_t withName, const char* text);
    /// Shows text as the whole line (cut at 255 characters), bound to index (-1: to no parameter).
    void SetLine(const char* text, int32_t index = -1);
    void SetPosition(int32_t x, int32_t y);
    void SelectTaille();
    void setFont(CFontDesc* font);
    int32_t getWidthtext() const { return textWidth_; }
    /// The width the next drawing gives the pop-up: its line's width in its font, plus 5.
    int32_t lineWidth() const;

    const char* line() const { return texte_; }
    int32_t boundIndex() const { return index_; }

private:
    void append(const char* text);
    void placeOver(CBitmap* background);

    CInterfaceEffetVst* proxy_;
    CBitmap* backgrounds_[4];
    CBitmap* current_;
    CViewContainer* container_;
    int32_t present_ = 1;
    int32_t index_ = -1;
    int32_t positionX_ = 10;
    int32_t positionY_ = 10;
    int32_t textWidth_ = 10;
    char texte_[kLineSize] = " ";
    CFontDesc* font_;
};

} // namespace velto
