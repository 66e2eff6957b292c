// CVuMetreMulti — a multi-channel level meter: one narrow column of lit segments per channel over a
// background. The levels (linear amplitudes) are read from the plug-in's row of values under the tag at
// every redraw; an update only asks for the redraw. The meter ignores the mouse. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/control.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;

class CVuMetreMulti : public CControl, public CReceptionMiseAJourComposant
{
public:
    CVuMetreMulti(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                  int32_t channels, int32_t segments, CBitmap* background, CBitmap* unlit, CBitmap* low,
                  CBitmap* high, CBitmap* top);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    void ModifVuMetreMulti(int32_t channels, int32_t segments, CBitmap* background, CBitmap* unlit,
                           CBitmap* low, CBitmap* high, CBitmap* top);
    void MiseAJourComposant(int32_t index, float value) override;

    /// The bitmap segment s of a column shows when lit (top, high or low zone).
    CBitmap* segmentBitmap(int32_t s) const;
    const std::vector<float>& decibels() const { return decibels_; }

private:
    CInterfaceEffetVst* proxy_;
    CRect ownRect_;
    CBitmap* background_ = nullptr;
    CBitmap* unlit_ = nullptr; // kept; unlit segments show the background
    CBitmap* low_ = nullptr;
    CBitmap* high_ = nullptr;
    CBitmap* top_ = nullptr;
    int32_t baseY_ = 0;
    int32_t firstX_ = 0;
    int32_t left_;
    int32_t topEdge_;
    int32_t channels_ = 0;
    int32_t segments_ = 0;
    std::vector<float> values_;
    std::vector<float> decibels_;
    std::vector<float> amplitudes_;
};

} // namespace velto
