// CKick — the momentary button: it sends 0.75 when pressed and 0.25 when released, and shows its pressed
// picture in between. Edits go to its listener. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/switches.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CKick : public CKickButton, public CReceptionMiseAJourComposant
{
public:
    // These are the only two values the button sends, and draw clamps value_ to the range between
    // them.
    static constexpr float kPressed = 0.75f;
    static constexpr float kReleased = 0.25f;

    CKick(const CRect& size, IControlListener* listener, int32_t tag, int32_t pictureCount,
          int32_t pictureHeight, int64_t reversed, CBitmap* strip, CBitmap* second, CBitmap* third,
          CBitmap* fourth, const CPoint& offset, int32_t popUp, CInterfaceEffetVst* proxy,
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
    /// Ignored: the button is never transparent.
    void setTransparency(bool state) override;

    void AddRemoveComposant(int32_t index, int32_t present) override;
    void MiseAJourComposant(int32_t index, float value) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;
    CBitmap* GetBackground() override;

private:
    CInterfaceEffetVst* proxy_;
    // A nonzero value swaps the two frames in draw.
    int64_t reversed_;
    // This is shifted by the offset in the constructor and is tested only when popUp_ is nonzero.
    CRect hitRect_;
    int32_t popUp_;
    int32_t hover_;
    CViewContainer* container_; // null for a button placed on the frame
    int32_t shown_ = 1;
    // A nonzero value lets key events reach CKickButton. With 0, both key handlers return -1.
    int32_t keyFlag_ = 0;
    // Indexed by the proxy's component type 0..3, and any slot may be null.
    CBitmap* pictures_[4];
    int32_t pictureCount_;
    CRect ownRect_;
    // Set to 1 once a press has been reported, so that onMouseMoved does not report it again.
    int32_t sent_ = 0;
};

} // namespace velto
