// CBoutonRotatifDouble — one control over two parameters: an inner knob (parameter A) drawn from a film strip
// in the middle and a ring (parameter B) around it. A press inside the inner disc drags A; on the ring it
// drags B or, with a click that does not move, sets B from the angle of the click. Edits go straight to the
// plug-in through the proxy; the listener only hears the edit brackets. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/control.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CBoutonRotatifDouble : public CControl, public CReceptionMiseAJourComposant
{
public:
    CBoutonRotatifDouble(const CRect& size, IControlListener* listener, int32_t parameterB,
                         int32_t parameterA, int32_t ringFrames, int32_t knobFrames, int32_t ringFrameHeight,
                         int32_t knobFrameHeight, CBitmap* ring, CBitmap* knobStrip, int32_t centreX,
                         int32_t centreY, int32_t innerHalfSize, int32_t zoneHalfHeight,
                         int32_t zoneHalfWidth, int32_t spare, int32_t ringInversion, const CPoint& offset,
                         CInterfaceEffetVst* proxy, CViewContainer* container, float fineFactor,
                         const CRect& windowRect);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    /// A press cut short (its window closed, hidden or robbed of the pointer): the part it pressed goes back
    /// to where the press found it, before any recalled default, and the press's edit ends.
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    /// The parameter under the pointer's last hover position (window coordinates), else -1.
    int32_t getTag() const;

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;
    CBitmap* GetBackground() override;

    void ForceDrawExtAfter(int32_t order) { drawOrder_ = order; }
    void SetBackGround(CBitmap* background);

    float valueA() const { return valueA_; }
    float valueB() const { return valueB_; }

private:
    static constexpr float kKnobRange = 200.0f; // pixels for the inner knob's whole range
    static constexpr float kRingRange = 150.0f; // pixels for the ring's whole range

    /// The part under a window point: A, B or -1.
    int32_t partAt(const CPoint& window) const;
    int32_t distanceFromCentre(const CPoint& where) const;
    void setCurrentValue(float value);
    void send(int32_t parameter, float value);

    CInterfaceEffetVst* proxy_;
    CViewContainer* container_;
    int32_t present_ = 1;
    int32_t parameterA_;
    int32_t parameterB_;
    float valueA_ = 0.0f;
    float valueB_ = 0.0f;
    CBitmap* ring_;
    CBitmap* knobStrip_;
    int32_t ringFrames_;
    int32_t knobFrames_;
    int32_t ringFrameHeight_;
    int32_t knobFrameHeight_;
    int32_t ringWidth_;
    int32_t knobWidth_;
    float fineFactor_;
    float wheelStep_ = 0.0f;
    int32_t mode_ = 0;
    int32_t ringInversion_;
    int32_t innerHalfSize_;
    int32_t radius_;
    int32_t positionX_;
    int32_t positionY_;
    int32_t centreX_;
    int32_t centreY_;
    CPoint windowOffset_; // window coordinates minus container coordinates
    CRect windowZone_;
    CRect innerSquare_;
    int32_t drawOrder_ = 0;
    CBitmap* extraBackground_ = nullptr;
    int32_t extraWidth_ = 0;
    int32_t extraHeight_ = 0;

    // The press under way.
    bool pressed_ = false;
    int32_t current_ = 0;
    float baseRange_ = kKnobRange;
    float range_ = kKnobRange;
    float coefficient_ = 1.0f / kKnobRange;
    float startValue_ = 0.0f;
    float pressValue_ = 0.0f; // the value the press found
    CPoint pressPoint_;
    CPoint lastPoint_{-1, -1};
    CPoint hoverPoint_{-1, -1};
    CButtonState pressButtons_;
    CButtonState lastButtons_;
    CButtonState dragButtons_;
    int32_t moved_ = 0;
    int32_t recalled_ = 0;
    float clickAngle_ = 0.0f;
    int64_t dragDistance_ = 0;
};

} // namespace velto
