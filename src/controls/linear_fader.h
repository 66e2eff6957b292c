// CBoutonLineaire — the library's fader: a handle that slides along a track, vertically or horizontally. A
// press beside the handle moves it under the pointer; a drag moves it with the pointer (fine with the right
// button or Shift); the wheel steps it; gestures store the value as the parameter's user default or bring
// the default back. Edits go to its listener. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/slider.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CBoutonLineaire : public CVerticalSlider, public CReceptionMiseAJourComposant
{
public:
    CBoutonLineaire(const CRect& size, IControlListener* listener, int32_t tag, int32_t startPosition,
                    int32_t endPosition, CBitmap* handle, CBitmap* track, const CPoint& offset,
                    CInterfaceEffetVst* proxy, CViewContainer* container, float fineFactor,
                    const CRect& windowRect, int32_t horizontal, int32_t bipolar);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    /// A press cut short (its window closed, hidden or robbed of the pointer): the value goes back to where
    /// the press found it, before any jump of the press, and the press's edit ends.
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    /// 0 the handle, 1 and 2 the alternative handles (each only when set); the travel follows the handle.
    void ChangementTypeComposant(int32_t index, long type) override;
    int32_t GetTagVST() override;
    CBitmap* GetBackground() override;

    /// 0 the handle, 1 and 2 the alternatives; the look changes at the next ChangementTypeComposant.
    void setImageBouton(int32_t which, CBitmap* bitmap);
    void setTypeSouris(int32_t mode, int32_t step, int32_t base, int32_t lowest, int32_t highest);
    void setFacteurNormal(float factor) { normalFactor_ = factor; }
    void setForceInit(int32_t on) { jumpOnPress_ = on; }
    void setColor(int32_t which, const CColor& colour);
    void setNewSize(int32_t width, int32_t height);
    void setNewPosition(int32_t x, int32_t y);

    /// The handle's rectangle for value v.
    CRect handleRect(float v) const;
    int32_t travel() const { return travel_; }
    int32_t startPosition() const { return start_; }

private:
    bool fineFor(const CButtonState& buttons) const;
    bool defaultGestureFor(const CButtonState& buttons) const;
    float dragValue(const CPoint& where, float factor) const;

    CInterfaceEffetVst* proxy_;
    CViewContainer* container_;
    int32_t present_ = 1;
    float fineFactor_;
    float normalFactor_ = 1.0f;
    int32_t jumpOnPress_ = 1;
    float wheelStep_ = 0.0f;
    CBitmap* handle_;
    CBitmap* alternative1_ = nullptr;
    CBitmap* alternative2_ = nullptr;
    int32_t positionX_;
    int32_t positionY_;
    int32_t width_;
    int32_t height_;
    int32_t handleOffsetX_;
    int32_t handleOffsetY_;
    int32_t start_;
    int32_t travel_;
    int32_t horizontal_;
    int32_t bipolar_;
    int32_t drawnMode_ = 0;
    int32_t handleWidth_ = 0;
    int32_t handleHeight_ = 0;
    CColor colour1_ = kGreyCColor;
    CColor colour2_ = kGreyCColor;
    CColor colour3_ = kBlackCColor;
    CColor colour4_ = kBlackCColor;
    CRect windowZone_;
    CRect sizeRect_;

    // The press under way.
    bool pressed_ = false;
    bool dragging_ = false;
    int32_t shortcutType_ = 0;
    bool fine_ = false;
    bool leftHeld_ = false;
    bool defaultGesture_ = false;
    CRect pressHandle_;
    float startValue_ = 0.0f;
    float pressValue_ = 0.0f; // the value the press found
    int32_t pressOffset_ = 0;
    int32_t pressX_ = 0;

    // Several parameters from one vertical fader dragged sideways.
    int32_t mouseMode_ = 0;
    int32_t mouseStep_ = -1;
    int32_t mouseBase_ = 0;
    int32_t mouseLowest_ = 0;
    int32_t mouseHighest_ = 0;
};

} // namespace velto
