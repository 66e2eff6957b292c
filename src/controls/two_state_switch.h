// CSwitch — the click-to-toggle switch: one picture of a vertical strip per position; with two pictures
// every click flips it (0.25 and 0.75). Longer strips show their second picture while pressed and toggle
// between the first and the last at the release. Edits go to its listener. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/switches.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CSwitch : public CVerticalSwitch, public CReceptionMiseAJourComposant
{
public:
    CSwitch(const CRect& size, IControlListener* listener, int32_t tag, int32_t pictureCount,
            int32_t pictureHeight, int64_t reversed, CBitmap* strip, CBitmap* second, CBitmap* third,
            CBitmap* fourth, const CPoint& offset, CInterfaceEffetVst* proxy, CViewContainer* container,
            const CRect& hitRect, int32_t hover);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    void setBackground(CBitmap* background) override;
    /// Ignored: the switch is never transparent.
    void setTransparency(bool state) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;
    CBitmap* GetBackground() override;

    void setNewPosition(int32_t x, int32_t y);

private:
    int32_t count() const { return subPixmaps_ > 0 ? subPixmaps_ : 1; }
    void computeBounds();
    void clampIntoBounds();

    CInterfaceEffetVst* proxy_;
    int64_t reversed_;
    CBitmap* pictures_[4];
    CRect hitRect_;
    int32_t hover_;
    CRect ownRect_;
    float upper_ = 1.0f;
    float lower_ = 0.0f;
    float pressValue_ = 0.0f;
};

} // namespace velto
