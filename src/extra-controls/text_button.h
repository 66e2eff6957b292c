// CBoutonText — a parameter's value shown as a number (value x 100, one decimal) and edited like a knob:
// drags right or up raise it, the wheel steps it, a modifier gives a finer drag, and modifier clicks store
// or recall the parameter's default through the plug-in. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/control.h"
#include "platform/gui/font.h"

#include <cstdint>
#include <string>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

inline constexpr CColor kModeGrisCColor{255, 255, 255, 20}; // the veil of grey mode and the blank block

class CBoutonText : public CControl, public CReceptionMiseAJourComposant
{
public:
    CBoutonText(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                CBitmap* alternate, CInterfaceEffetVst* proxy, CViewContainer* container, int32_t height,
                int32_t width, float sensitivity, const CRect& hitRect, int32_t blankAtZero);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

    void MiseAJourComposant(int32_t index, float value) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    CBitmap* GetBackground() override;
    int32_t GetTagVST() override;

    void setFont(CFontDesc* font) { font_ = font; }
    void setModeGris(int32_t state) { grey_ = state; }
    void setNewPosition(int32_t x, int32_t y);
    void DrawStringCross(CDrawContext* context, const char* text, const CRect& rect);

    /// The text drawn for a value: "100" at 1, else the value x 100 with one decimal.
    static std::string valueText(float value);

private:
    /// Works out the fine and left flags (and the control-key flag for shortcut type 0) from buttons.
    void readModifiers(const CButtonState& buttons);
    float dragRange() const;

    CViewContainer* container_;
    CInterfaceEffetVst* proxy_;
    float sensitivity_;
    float wheelStep_;
    CBitmap* background_;
    CBitmap* alternate_;
    CFontDesc* font_ = nullptr;
    int32_t blankAtZero_;
    int32_t grey_ = 0;
    CRect ownRect_;
    CRect hitRect_;
    int32_t shown_ = 1;
    int32_t mouseDown_ = 0;
    int32_t shortcutType_ = 0;
    int32_t fine_ = 0;
    int32_t left_ = 0;
    CPoint start_;
    float range_ = 200.0f;
    float valuePerPixel_ = 0.0f;
    int32_t dragButtons_ = 0;
    float startValue_ = 0.0f;
    int64_t distance_ = 0;
    CPoint last_;
    int32_t controlKey_ = 0;
};

} // namespace velto
