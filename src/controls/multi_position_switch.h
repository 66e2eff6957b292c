// CSwitchXPos — the selector of n positions: one picture per position and a zone cut into n cells, laid out
// vertically or horizontally. A click selects the cell's position; a click on the selected position
// advances to the next one, wrapping to the first. The class also offers a position mode (the position
// follows the pointer), a thumb-wheel mode, several lines of cells and a momentary right button. Edits go
// to its listener. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/switches.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CSwitchXPos : public CVerticalSwitch, public CReceptionMiseAJourComposant
{
public:
    static constexpr int32_t kLookCount = 6;

    CSwitchXPos(const CRect& size, IControlListener* listener, int32_t tag, int32_t pictureCount,
                int32_t pictureHeight, int64_t reversed, CBitmap* strip, CBitmap* second,
                const CPoint& offset, CInterfaceEffetVst* proxy, int32_t zoneHalfHeight,
                int32_t zoneHalfWidth, int32_t positionMode, int32_t horizontal, int32_t discontinue,
                CViewContainer* container, const CRect& hitRect, int32_t hover);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;
    /// Ignored: the switch is never transparent.
    void setTransparency(bool state) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;
    CBitmap* GetBackground() override;
    void setMouseActive(int32_t index, int32_t active) override;

    void SetBitmap0(CBitmap* look0, CBitmap* look1);
    void SetBitmap(CBitmap* look2, CBitmap* look3, CBitmap* look4, CBitmap* look5);
    void ForceDiscontinue(int32_t on) { discontinue_ = on; }
    void SetPatchBrevo(int32_t on) { patchBrevo_ = on; }
    void SetThumbWheel(int32_t on, int32_t margin);
    void SetLineNumber(int32_t lines);
    void DisableBoutonDroit(int32_t off) { rightButtonOff_ = off; }
    void setNewPosition(int32_t x, int32_t y);

private:
    int32_t count() const { return subPixmaps_ > 0 ? subPixmaps_ : 1; }
    void computeBounds();
    float clampedIntoBounds(float value) const;
    /// Cell sizes for the zone; false when a cell would be under one pixel.
    bool computeCells();
    float rowOffsetAt(const CPoint& where) const;
    float positionValueAt(const CPoint& where) const;

    int32_t momentary_ = 0;
    CInterfaceEffetVst* proxy_;
    int64_t reversed_;
    int32_t positionMode_;
    int32_t horizontal_;
    int32_t patchBrevo_ = 0;
    int32_t discontinue_;
    int32_t multiLine_ = 0;
    int32_t lines_ = 1;
    int32_t thumbWheel_ = 0;
    int32_t thumbTop_ = 0;
    int32_t thumbBottom_ = 0;
    int32_t keyFlag_ = 0;
    CBitmap* looks_[kLookCount] = {};
    int32_t currentType_ = 0;
    CViewContainer* container_;
    int32_t shown_ = 1;
    CRect zone_;
    CRect hitRect_;
    CRect givenHitRect_;
    int32_t hover_;
    int32_t shortcutType_ = 0;
    int32_t zoneHalfHeight_;
    int32_t zoneHalfWidth_;
    int32_t rightButtonOff_ = 1;
    CRect ownRect_;
    int32_t left_ = 0;
    float upper_ = 1.0f;
    float lower_ = 0.0f;
    float step_ = 1.0f;
    float pressValue_ = 0.0f;
    CPoint lastPoint_;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    float rowOffset_ = 0.0f;
    float rowStep_ = 1.0f;
    int32_t controlModifier_ = 0;
};

} // namespace velto
