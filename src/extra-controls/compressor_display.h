// CAffichageNivComp — a display of up to eight compressor channels: over its background, each channel's
// threshold curve as a black polyline and a trail of its recent level pairs as small green marks. Both
// axes run from 0 to 1 across the background, y upward. The owner feeds points and level pairs; an update
// only redraws. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/control.h"

#include <array>
#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

inline constexpr int32_t kNivCompChannels = 8; // channels of the display
inline constexpr int32_t kNivCompPoints = 8;   // curve points per channel
inline constexpr int32_t kNivCompHistory = 20; // level pairs kept per channel
inline constexpr int32_t kNivCompDrawn = 18;   // of which the trail draws the middle ones

class CAffichageNivComp : public CControl, public CReceptionMiseAJourComposant
{
public:
    CAffichageNivComp(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                      int32_t channels, CBitmap* bitmap);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    void SetNbThrehold(int32_t channel, int32_t count);
    void SetThreshold(int32_t channel, int32_t point, float x, float y);
    void SetValueComp(int32_t channel, float first, float second);
    /// Clears the channel's trail, once in the display's life.
    void ReinitValueComp(int32_t channel);
    void SetCouleurGUI(int32_t) {}
    void MiseAJourLevelComp(int32_t, float, float) {}
    void setImageBouton(int32_t kind, CBitmap* bitmap);
    /// For the owner: the container the display is shown in and taken out of.
    void setContainer(CViewContainer* container) { container_ = container; }

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    int32_t GetTagVST() override;

    /// Where a point (u, v) of the 0..1 axes lies, in the display's own coordinates.
    CPoint place(float u, float v) const;
    int32_t writePosition() const { return write_; }
    /// The level pair of history entry k of a channel.
    std::pair<float, float> historyEntry(int32_t channel, int32_t k) const;

private:
    CInterfaceEffetVst* proxy_;
    std::array<CBitmap*, 3> bitmaps_{};
    int32_t width_;
    int32_t height_;
    std::array<int32_t, kNivCompChannels> pointCount_{};
    std::array<std::array<float, kNivCompPoints>, kNivCompChannels> curveX_{};
    std::array<std::array<float, kNivCompPoints>, kNivCompChannels> curveY_{};
    std::array<std::array<float, kNivCompHistory>, kNivCompChannels> first_{};
    std::array<std::array<float, kNivCompHistory>, kNivCompChannels> second_{};
    CViewContainer* container_ = nullptr;
    int32_t shown_ = 1;
    int32_t channels_;
    int32_t write_ = 0;
    int32_t cleared_ = 0;
    CRect ownRect_;
};

} // namespace velto
