// CAffichageCourbe — shows and edits step curves (values 0 to 1) with trigger rows that say where a note
// sounds and which steps are tied. Curves come in pairs, a value curve and its velocity curve sharing one
// trigger row. Each note is a short bar at its curve's value, as long as the note's duration. The vertical
// range zooms by 2 or 4 over taller, scrolled backgrounds; a grid marks the steps and a marker the play
// position. A click creates, ties or deletes a note; a vertical drag sets the edited curve's value. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/control.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

inline constexpr CColor kCouleur1{251, 0, 23, 255};
inline constexpr CColor kCouleur1bis{255, 254, 212, 255};
inline constexpr CColor kCouleur2{228, 143, 65, 255};
inline constexpr CColor kCouleur3{255, 0, 255, 255};
inline constexpr CColor kCouleur4{194, 195, 114, 255};
inline constexpr CColor kCouleur5{179, 196, 223, 255};
inline constexpr CColor kCouleur6{71, 190, 202, 255};
inline constexpr CColor kCouleur7{71, 190, 202, 255};
inline constexpr CColor kCouleur8{71, 190, 202, 255};
inline constexpr CColor kCouleurNoirFonce{0, 0, 0, 255};
inline constexpr CColor kCouleurNoirMoyen{15, 15, 15, 255};
inline constexpr CColor kCouleurNoirClair{25, 25, 25, 255};
inline constexpr CColor kCouleurLight{255, 255, 255, 255};

class CAffichageCourbe : public CControl, public CReceptionMiseAJourComposant
{
public:
    CAffichageCourbe(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                     int32_t capacity, int32_t curves, int32_t triggerRows, int32_t leftOffset1,
                     int32_t leftOffset2, int32_t leftOffset4, int32_t legendX, int32_t legendY,
                     int32_t legendSpacing, int32_t legendLength, CBitmap* background);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    // Counts beyond the step capacity are cut to it; curves and rows outside the control are ignored.
    void MiseAJourCourbe(int32_t curve, const float* values, int32_t count);
    void MiseAJourTrigg(int32_t row, const float* values, int32_t count);
    void ExtractionCourbe(int32_t curve, float* values, int32_t count);
    void ExtractionTrigg(int32_t row, float* values, int32_t count);
    void SelectEdit(int32_t number);
    void SelectCourbe(int32_t number, int32_t shown);
    void SelectVelocite(int32_t mode);
    void DisableSelectVelocite(int32_t flag) { velocityOff_ = flag; }
    void DisableDoubleNew(int32_t flag) { pairingOff_ = flag; }
    void SetTemps(int32_t curve, float duration);
    void SelectZoomOctave(int32_t octaves, float position);
    void setImageBouton(int32_t which, CBitmap* bitmap);
    void SetMarge(int32_t zone, int32_t right, int32_t top, int32_t bottom, int32_t thickness);
    void SetCouleurGUI(int32_t variant);
    void MiseAJourTimeSlotCourant(int32_t slot);
    /// For the owner: the container the control is shown in and taken out of.
    void setContainer(CViewContainer* container) { container_ = container; }

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;
    void ChangementTypeComposant(int32_t index, long type) override;
    int32_t GetTagVST() override;

    int32_t editedCurve() const { return edited_; }
    int32_t shownCurve(int32_t curve) const;
    int32_t zoomFactor() const { return zoom_; }
    float zoomPosition() const { return zoomPosition_; }
    float curveValue(int32_t curve, int32_t step) const;
    float trigger(int32_t row, int32_t step) const;
    /// The colour number curve c is drawn in.
    int32_t colourNumber(int32_t curve) const;
    const CColor& colour(int32_t curve) const { return colours_[static_cast<std::size_t>(curve)]; }
    /// The layout for the current zoom (plot origin, sizes, step width); false when nothing can be laid out.
    bool layout();
    CPoint plotOrigin() const { return {static_cast<CCoord>(originX_), static_cast<CCoord>(originY_)}; }
    float stepWidth() const { return stepWidth_; }
    int32_t plotHeight() const { return plotHeight_; }

private:
    int32_t curveOf(int32_t number) const;
    int32_t triggerRowOf(int32_t curve) const;
    int32_t partnerOf(int32_t curve) const;
    int32_t zoneIndex() const { return zoom_ == 4 ? 2 : (zoom_ == 2 ? 1 : 0); }
    CBitmap* zoomBackground() const;
    int32_t rowOf(float value) const;
    int32_t columnOf(int32_t step) const;
    static CColor paletteColour(int32_t index, int32_t variant);

    CInterfaceEffetVst* proxy_;
    int32_t left_;
    int32_t top_;
    std::array<CBitmap*, 3> backgrounds_{};
    int32_t width_;
    int32_t height_;
    int32_t plotWidth_ = 0;
    int32_t plotHeight_ = 0;
    int32_t rightMargin_ = 0;
    std::array<int32_t, 3> leftOffsets_;
    int32_t legendX_;
    int32_t legendY_;
    int32_t legendSpacing_;
    int32_t legendLength_;
    int32_t topMargin_ = 0;
    int32_t bottomMargin_ = 0;
    int32_t thickness_ = 0;
    CViewContainer* container_ = nullptr;
    int32_t shown_ = 1;
    int32_t capacity_;
    int32_t steps_ = 0;
    int32_t slot_ = 0;
    int32_t zoom_ = 1;
    float zoomPosition_ = 0.0f;
    int32_t curves_;
    int32_t triggerRows_;
    std::vector<std::vector<float>> values_;
    std::vector<std::vector<float>> triggers_;
    std::vector<CColor> colours_;
    std::vector<CColor> greyed_;
    std::vector<int32_t> shownCurves_;
    std::vector<float> durations_;
    float stepWidth_ = 10.0f;
    int32_t variant_ = 0;
    int32_t edited_ = -1;
    int32_t velocityMode_ = 0;
    int32_t velocityOff_ = 0;
    int32_t pairingOff_ = 0;
    std::array<std::array<int32_t, 4>, 3> zones_{{{6, 3, 5, 2}, {7, 9, 8, 4}, {7, 9, 8, 8}}};
    int32_t buttons_ = 0;
    CPoint last_{-1e9, -1e9};
    CRect ownRect_;
    int32_t pressedStep_ = -1;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    float scroll_ = 0.0f;
};

} // namespace velto
