// CAffichageStepSeq — a step-sequencer grid over a background: lines cut into beats of equal width, each
// beat into its own number of steps; each step is a cell with an active flag, a highlight flag, a parameter
// tag and a number of ticks. A left click toggles a cell and sends its state as the value of the cell's
// parameter. A horizontal zoom stretches the grid, and a scope trace can be drawn as a line of dots.
// [control]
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
class COffscreenContext;

inline constexpr CColor kColorMesure_Zorb{215, 39, 67, 255};
inline constexpr CColor kColorBeat_Zorb{255, 255, 255, 255};
inline constexpr CColor kColorFond_Zorb{80, 80, 80, 255};
inline constexpr CColor kColorFondActif_Zorb{130, 130, 130, 255};
inline constexpr CColor kColorFondSelect_Zorb{143, 196, 231, 255};
inline constexpr CColor kColorFondActifSelect_Zorb{100, 100, 100, 255};
inline constexpr CColor kColorTour_Zorb{133, 133, 133, 255};
inline constexpr CColor kColorTourActif_Zorb{255, 255, 255, 255};
inline constexpr CColor kColorTourSelect_Zorb{199, 227, 248, 255};
inline constexpr CColor kColorTourActifSelect_Zorb{199, 227, 248, 255};

class CAffichageStepSeq : public CControl, public CReceptionMiseAJourComposant
{
public:
    CAffichageStepSeq(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                      CBitmap* background, int32_t lines, int32_t steps, int32_t spare);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    // Step and line arguments outside the grid are ignored (0 answered).
    void SetNbrBeat(int32_t beats);
    void SetNbrStepBeat(int32_t count, int32_t beat, int32_t line);
    void SetTagStep(int32_t tag, int32_t step, int32_t line);
    void SetDivisionStep(int32_t count, int32_t step, int32_t line);
    void SetActifStep(int32_t flag, int32_t step, int32_t line);
    void SetHighlightStep(int32_t step, int32_t line, int32_t flag);
    void ReDrawAll();
    int32_t GetPositionStep(int32_t which, int32_t line, int32_t step) const;
    void setZoom(float zoom, float position);
    int32_t TraiteZoomInH(int32_t x) const;
    int32_t TraiteZoomOutH(int32_t x) const;
    void setTypeColorSeq(int32_t type);
    void MajPositionCourante(int32_t, int32_t, int32_t) { setDirty(true); }
    /// The trace the scope draws: values from -1 to 1 and opacities from 0 to 1, the newest first, and
    /// the column of the newest; the dot picture is borrowed.
    void SetScope(CBitmap* dot, const std::vector<float>& values, const std::vector<float>& opacities,
                  int32_t position);
    void AfficheScope(COffscreenContext* context);
    void DrawMoveTo(int32_t x, int32_t y);
    void DrawLineTo(int32_t x, int32_t y, float opacity, COffscreenContext* context);
    static bool isLeftButton(const CButtonState& buttons);
    void TestMouseStep(int32_t step, int32_t line, const CPoint& where);

    void MiseAJourComposant(int32_t index, float value) override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;
    int32_t GetTagVST() override;

    /// A cell's hit area in local coordinates (empty outside the grid).
    CRect cellRect(int32_t step, int32_t line) const;
    int32_t activeStep(int32_t step, int32_t line) const;
    float zoomOffset() const { return zoomOffset_; }
    float zoomFactor() const { return zoomFactor_; }

private:
    /// Entry of a cell (or of a beat, for the steps per beat) in the tables; -1 outside the grid.
    int32_t entry(int32_t step, int32_t line) const;
    /// Lays the grid out; calls cell(step, line, left, top, right, bottom, x, y) for every cell.
    template <typename Visit> void layout(Visit visit) const;
    void dot(int32_t u, int32_t v, uint8_t alpha, COffscreenContext* context);

    CInterfaceEffetVst* proxy_;
    int32_t width_;
    int32_t height_;
    int32_t originX_;
    int32_t originY_;
    CBitmap* background_;
    float verticalFill_ = 0.8f;
    float horizontalFill_ = 0.8f;
    int32_t lines_;
    int32_t steps_;
    int32_t beats_ = 4;
    std::vector<int32_t> tags_;
    std::vector<int32_t> xs_;
    std::vector<int32_t> ys_;
    std::vector<int32_t> divisions_;
    std::vector<int32_t> stepsPerBeat_;
    std::vector<int32_t> active_;
    std::vector<int32_t> highlight_;
    std::vector<CRect> cells_;
    float zoomOffset_ = 0.0f;
    float zoomFactor_ = 1.0f;
    int32_t updated_ = 0;
    std::array<CColor, 10> colours_{};
    CBitmap* dot_ = nullptr;
    int32_t dotHeight_ = 0;
    int32_t dotWidth_ = 0;
    int32_t penY_ = 0;
    int32_t penX_ = 0;
    int32_t tracePosition_ = 0;
    std::vector<float> trace_;
    std::vector<float> opacities_;
    int32_t buttons_ = 0;
};

} // namespace velto
