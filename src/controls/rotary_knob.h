// CBoutonRotatif — the library's knob: one frame of a film strip per value, dragged up or right to raise
// it (fine with the right button or Shift), turned by the wheel, and with gestures that store the value as
// the parameter's user default or bring that default back. Edits go to its listener; the plug-in's
// updates arrive through the receiver part. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/knob.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CBoutonRotatif : public CAnimKnob, public CReceptionMiseAJourComposant
{
public:
    CBoutonRotatif(const CRect& size, IControlListener* listener, int32_t tag, int32_t frameCount,
                   int32_t frameHeight, CBitmap* strip, CBitmap* alternativeStrip, const CPoint& offset,
                   CInterfaceEffetVst* proxy, CViewContainer* container, int32_t halfHeight,
                   int32_t halfWidth, int32_t centreX, int32_t centreY, float fineFactor,
                   const CRect& windowRect, bool invertedStrip);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    /// A press cut short (its window closed, hidden or robbed of the pointer): the value goes back to where
    /// the press found it, and the press's edit ends.
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    CBitmap* GetBackground() override;
    int32_t GetTagVST() override;
    void getCentreTaille(int32_t index, int32_t x, int32_t y, int32_t* centreX, int32_t* centreY,
                         int32_t* halfWidth, int32_t* halfHeight) override;
    virtual void setImageSeparee(int32_t frame, CBitmap* bitmap);

    void setModeRoue(int32_t on) { zoneHitMode_ = on != 0 ? 1 : 0; }
    void setModeGris(int32_t on) { greyMode_ = on != 0 ? 1 : 0; }
    void setInversion(int32_t strip, int32_t drag);
    void SetKnobDessin(int32_t on) { drawingMode_ = on != 0 ? 1 : 0; }
    void setColor(int32_t which, const CColor& colour);
    void setNewPosition(int32_t x, int32_t y);

    bool isPressed() const { return pressed_ != 0; }

private:
    static constexpr float kPixelRange = 200.0f; // pointer travel for the whole range

    /// Fine mode for these buttons under the current shortcut scheme.
    bool fineFor(const CButtonState& buttons) const;
    bool hit(const CPoint& where) const;
    float pixelRangeFor(bool fine) const { return fine ? kPixelRange * fineFactor_ : kPixelRange; }
    void startDrag(const CPoint& where, const CButtonState& buttons, bool fine);
    void storeDefault();
    void recallDefault();

    CViewContainer* container_;
    CInterfaceEffetVst* proxy_;
    float fineFactor_;
    float wheelStep_ = 0.0f;
    CBitmap* strip_;
    CBitmap* alternativeStrip_;
    int32_t positionX_;
    int32_t positionY_;
    int32_t halfWidth_;
    int32_t halfHeight_;
    int32_t radius_;
    int32_t centreX_ = 0;
    int32_t centreY_ = 0;
    CRect hitZone_;
    CRect windowZone_;
    int32_t present_ = 1;
    int32_t pressed_ = 0;
    int32_t shortcutType_ = 0;
    bool fine_ = false;
    bool leftHeld_ = false;
    bool defaultGesture_ = false;
    bool dragging_ = false; // a press that drags (not a store or recall press)
    CPoint pressPoint_;
    CPoint lastPoint_{-1, -1};
    float pixelRange_ = kPixelRange;
    float coefficient_ = 1.0f / kPixelRange;
    float startValue_ = 0.0f;
    float pressValue_ = 0.0f; // the value the press found
    CButtonState dragButtons_;
    int64_t dragDistance_ = 0;
    int32_t zoneHitMode_ = 0;
    int32_t greyMode_ = 0;
    int32_t drawingMode_ = 0;
    int32_t dragInversion_ = 0;
    CColor colour1_ = kBlackCColor;
    CColor colour2_ = kGreyCColor;
    CColor colour3_ = kGreyCColor;
    CColor greyColour_{0, 0, 0, 80};
};

} // namespace velto
