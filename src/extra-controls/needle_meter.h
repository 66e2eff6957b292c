// CVuMetreAiguille — a needle meter: a background with one needle image picked from a strip of n images
// by the pushed value, through the threshold scale of the meter's case (decibel scales, a linear scale of 0
// to 10, or a direct position). The meter ignores the mouse. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/control.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;

class CVuMetreAiguille : public CControl, public CReceptionMiseAJourComposant
{
public:
    CVuMetreAiguille(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                     int32_t imageCount, int32_t scaleCase, CBitmap* background, CBitmap* needle);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void MiseAJourComposant(int32_t index, float value) override;

    // The image index of the stored value, by case: 0 and 6, 1, 2, 3, 4 and 5.
    int32_t RechercheCas64Marvik(float value) const;
    int32_t RechercheCas27Dorn3(float value) const;
    int32_t RechercheCas65LussarReduction(float value) const;
    int32_t RechercheCas65LussarInOut(float value) const;
    int32_t RechercheCas12Femtar88(float value) const;
    int32_t RechercheCas11Welka(float value) const;
    /// The image the meter shows for its stored value.
    int32_t imageIndex() const;

    const std::vector<float>& decibels() const { return decibels_; }

private:
    /// The largest i whose threshold is at most value: 0 below the first, the last from the last on.
    int32_t search(float value) const;

    CRect ownRect_;
    int32_t imageHeight_;
    CBitmap* needle_;
    int32_t imageCount_;
    int32_t case_;
    float level_ = 0.0f;
    std::vector<float> decibels_;
    std::vector<float> amplitudes_;
};

} // namespace velto
