// CLed — an indicator light: a strip of n stacked images, one shown per value. By default it shows the
// plug-in's LED state of its tag at every redraw; with that cleared it shows the pushed value. A left click
// sets its parameter to 0. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/switches.h"

#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CLed : public CVerticalSwitch, public CReceptionMiseAJourComposant
{
public:
    CLed(const CRect& size, IControlListener* listener, int32_t tag, int32_t imageCount, int32_t imageHeight,
         int32_t inverted, CBitmap* strip, CBitmap* second, const CPoint& offset, CInterfaceEffetVst* proxy,
         CViewContainer* container);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    /// Ignored: the LED keeps the kit's setting.
    void setTransparency(bool state) override;

    /// 1 shows the plug-in's LED state, 0 the pushed value.
    void setLedParametre(int32_t flag) { ledState_ = flag; }
    /// The strip of control type 2.
    void SetBitmap2(CBitmap* strip) { strips_[2] = strip; }

    void MiseAJourComposant(int32_t index, float value) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;
    CBitmap* GetBackground() override;
    void AddRemoveComposant(int32_t index, int32_t present) override;

private:
    int32_t count() const { return subPixmaps_ > 0 ? subPixmaps_ : 1; }
    void limit();

    CRect ownRect_;
    CInterfaceEffetVst* proxy_;
    int32_t inverted_;
    int32_t ledState_ = 1;
    CBitmap* strips_[3];
    CViewContainer* container_;
    int32_t present_ = 1;
    CRect hitRect_;
};

} // namespace velto
