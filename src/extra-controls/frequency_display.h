// CAffichageDisplay — up to six curves of linear magnitudes over a frequency axis (a spectrum's bins on a
// logarithmic axis from 20 Hz to 20 kHz, or a row of values spread evenly), on a pseudo-decibel scale. Each
// curve is resampled to the control's columns, smoothed, and drawn as a trace of a small point picture or
// as line segments; a curve can be frozen and faded out. Grid lines and a parameter text box complete it.
// The control ignores the mouse. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/control.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;

inline constexpr int32_t kDisplayCurves = 6;
inline constexpr int32_t kDisplayGrades = 16;    // extra graduations at most
inline constexpr int32_t kDisplayTableSize = 13; // 5 dB steps of a scale
inline constexpr int32_t kDisplayTextSize = 128; // the text box's text with its terminator
extern const float sTablePseudodB1[kDisplayTableSize];
extern const float sTablePseudodB2[kDisplayTableSize];

inline constexpr CColor kColorSpectre0{240, 240, 240, 255};
inline constexpr CColor kColorSpectre1{76, 138, 166, 255};
inline constexpr CColor kColorFreq{255, 39, 255, 255};
inline constexpr CColor kColorGrad{170, 255, 0, 255};

class CAffichageDisplay : public CControl, public CReceptionMiseAJourComposant
{
public:
    CAffichageDisplay(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                      CBitmap* background, CBitmap* second, int32_t columnsPerPixel, int32_t lineMode);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    void setMarges(int32_t left, int32_t right, float lowest, float highest);
    void setNbrCourbe(int32_t curves, int32_t points, float sampleRate);
    /// Copies the point count's values into the curve (which the display reads no further).
    void setPointeurZone(const float* values, int32_t curve);
    void setEchelLog(int32_t flag, int32_t curve);
    void setImagePoint(CBitmap* image, int32_t scale, int32_t curve);
    void StartRemanence(int32_t on, int32_t curve);
    void setNbrOtherGrad(int32_t count);
    void setOtherGrad(int32_t index, float frequency);
    void AddPopup() { textShown_ = 1; }
    void RemovePopup() { textShown_ = 0; }
    void SetPopupPosition(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetIndexParametre(int32_t index, int32_t withName);
    void setZoom(float factor, float position);
    int32_t TraiteZoomInH(int32_t x) const;
    int32_t TraiteZoomOutH(int32_t x) const;
    float PseudodB(float amplitude) const;
    static float TableVersParam(float value, const float* table, int32_t count);
    static float ParamVersTable(float position, const float* table, int32_t count);
    float PseudoLog(float x) const;

    void MiseAJourComposant(int32_t index, float value) override;
    int32_t GetTagVST() override;
    int32_t GetIndexVST(int32_t x, int32_t y) override;

    int32_t curveCount() const { return curves_; }
    int32_t pointCount() const { return points_; }
    float binPosition(int32_t bin) const;
    int32_t gridColumn(int32_t k) const { return gridColumns_[static_cast<std::size_t>(k)]; }
    int32_t otherGradColumn(int32_t k) const { return gradColumns_[static_cast<std::size_t>(k)]; }
    float remanenceLevel(int32_t curve) const { return remanenceLevels_[static_cast<std::size_t>(curve)]; }
    const std::string& text() const { return text_; }
    CRect textBox() const { return CRect(boxX_, boxY_, boxX_ + boxWidth_, boxY_ + boxHeight_); }
    float value(int32_t curve, int32_t point) const;
    /// The rows of the last curve drawn, one per pixel column (before the trace or line is drawn).
    const std::vector<float>& lastRows() const { return lastRows_; }

private:
    void AfficheSpectreInterp(int32_t offset, float level, CDrawContext* context, const CPoint& origin);
    void DrawLineVertAntiAlias(int32_t column, float row, CDrawContext* context, float level,
                               const CPoint& origin);
    void AffichePointAA(int32_t column, float row, CDrawContext* context, float level, const CPoint& origin);
    void DrawLineTo(int32_t column, int32_t row, CDrawContext* context, const CPoint& origin);
    int32_t frequencyColumn(float frequency) const;
    int32_t totalColumns() const { return width_ * columnsPerPixel_; }

    CInterfaceEffetVst* proxy_;
    int32_t width_;
    int32_t height_;
    CBitmap* background_;
    CBitmap* second_; // kept, not drawn
    int32_t textShown_ = 0;
    std::string text_ = " ";
    int32_t boxX_ = 0;
    int32_t boxY_ = 0;
    int32_t boxWidth_ = 10;
    int32_t boxHeight_ = 10;
    int32_t lineMode_;
    int32_t gradCount_ = 0;
    std::array<int32_t, kDisplayGrades> gradColumns_{};
    CRect ownRect_;
    float zoomOffset_ = 0.0f;
    float zoomFactor_ = 1.0f;
    std::array<int32_t, kDisplayCurves> logarithmic_{1, 1, 1, 1, 1, 1};
    std::array<CBitmap*, kDisplayCurves> images_{};
    std::array<std::vector<float>, kDisplayCurves> values_{};
    std::array<int32_t, kDisplayCurves> valid_{};
    std::vector<float> positions_;
    std::vector<int32_t> pointColumns_;
    std::vector<float> pointRows_;
    std::array<int32_t, 5> gridColumns_{};
    int32_t points_ = 0;
    int32_t curves_ = 0;
    float lowest_ = 20.0f;
    float highest_ = 20000.0f;
    int32_t leftMargin_ = 10;
    int32_t rightMargin_ = 10;
    CBitmap* image_ = nullptr;
    int32_t imageHeight_ = 0;
    int32_t imageWidth_ = 0;
    int32_t penRow_ = 0;
    int32_t penColumn_ = -1;
    std::vector<float> columnBuffer_;
    std::vector<float> filtered_;
    int32_t columnsPerPixel_;
    float tracePenRow_ = 0.0f;
    std::array<CColor, kDisplayCurves> colours_{};
    std::array<int32_t, kDisplayCurves> remanence_{};
    std::array<float, kDisplayCurves> remanenceLevels_{1, 1, 1, 1, 1, 1};
    std::array<int32_t, kDisplayCurves> scales_{};
    const float* table_ = sTablePseudodB1;
    std::array<float, 5> filter_{}; // b0, b1, b2, a1, a2
    std::array<float, 3> chordSlope_{};
    std::array<float, 3> chordOffset_{};
    std::vector<float> lastRows_;
};

} // namespace velto
