// CMatriceSwitchNouvelle — the newer pin matrix: a regular grid of cells, each a bipolar amount from -1
// to +1. With one pin image a click switches a connection on or off; with a strip of images the amount
// picks a frame, a click connects at full amount and a drag sets the level. In line mode a drag from one
// cell to another fills the cells along the line at the release. The whole grid goes to and from the
// plug-in as one row of floats under the tag; level drags also send the changed element. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/color.h"
#include "platform/gui/control.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;

inline constexpr CColor kColorContourMatrice_DORN3{255, 255, 255, 255};

/// The grid's sizes and positions (pixels from the control's corner).
struct stMatriceGridLayout
{
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t firstCellY = 0;
    int32_t firstCellX = 0;
    int32_t pinOffsetX = 0;
    int32_t pinOffsetY = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t spare1 = 0;
    int32_t spare2 = 0;
};

class CMatriceSwitchNouvelle : public CControl, public CReceptionMiseAJourComposant
{
public:
    /// pinStrip null selects single-image mode for the control's life.
    CMatriceSwitchNouvelle(const CRect& size, IControlListener* listener, int32_t tag,
                           CInterfaceEffetVst* proxy, const stMatriceGridLayout& layout, CBitmap* pinImage,
                           CBitmap* pinStrip, int32_t frames, CBitmap* background);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;

    void ModifMatriceSwitch(int32_t x, int32_t y, const stMatriceGridLayout& layout, CBitmap* pinImage,
                            CBitmap* pinStrip, CBitmap* background);
    void MiseAJourComposant(int32_t index, float value) override;
    /// 1 line mode, any other value level mode.
    void ModeSouris(int32_t mode) { mouseMode_ = mode; }

    /// Lights the row and column of the cell under point and reports it; -1 when point lies outside.
    int32_t EclaireLigneColonne(int32_t noRow, int32_t noColumn, const CPoint& point, int32_t* row,
                                int32_t* column, float* amount);
    void StopEclairage();
    int32_t GetLigneEclairee() const { return litRow_; }
    int32_t GetColonneEclairee() const { return litColumn_; }
    /// Rows and columns outside the grid (other than -1) are refused.
    void SetLigneColonneEclairee(int32_t row, int32_t column, int32_t active);
    void DisableLigne(int32_t row, int32_t disabled);
    void DisableColonne(int32_t column, int32_t disabled);
    void SelectPin(int32_t pin) { selectedPin_ = pin; }

    float amount(int32_t row, int32_t column) const;
    void setAmount(int32_t row, int32_t column, float amount);
    /// The strip frame an amount shows.
    int32_t frameOf(float amount) const;
    const CRect& rowBand(int32_t row) const { return rowBands_[static_cast<std::size_t>(row)]; }

private:
    void TraitementSouris(const CPoint& point, const CButtonState& buttons);
    static bool isRightOrShiftButton(const CButtonState& buttons);
    CPoint localPosition(const CPoint& point) const;
    static bool insideHit(const CRect& rect, const CPoint& local);
    /// The first cell of an enabled row and column that holds local, else -1.
    int32_t cellAt(const CPoint& local) const;
    void fillLine();
    void sendAll();
    std::size_t cells() const { return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_); }

    CInterfaceEffetVst* proxy_;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    int32_t mouseMode_ = 0;
    int32_t singleImage_;
    int32_t capturedIndex_ = -1;
    int32_t capturedColumn_ = -1;
    int32_t capturedRow_ = -1;
    CBitmap* pinImage_ = nullptr;
    CBitmap* pinStrip_ = nullptr;
    int32_t frameHeight_ = 0;
    int32_t frames_;
    int32_t litColumn_ = -1;
    int32_t litRow_ = -1;
    int32_t lighting_ = -1;
    std::vector<CRect> cells_;
    std::vector<CRect> pinRects_;
    std::vector<CRect> rowBands_;
    std::vector<CRect> columnBands_;
    std::vector<float> amounts_;
    std::vector<int32_t> rowDisabled_;
    std::vector<int32_t> columnDisabled_;
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    int32_t selectedPin_ = -1;
    int32_t rightButton_ = 0;
    int32_t buttons_ = 0;
    int32_t previousButtons_ = 0;
    CRect ownRect_;
    CPoint lastProcessed_{-1, -1};
    CPoint lineStart_;
    CPoint lineEnd_;
    int32_t pressedColumn_ = -1;
    int32_t pressedRow_ = -1;
    int32_t hoveredColumn_ = -1;
    int32_t hoveredRow_ = -1;
    CPoint press_;
    float valueAtPress_ = 0.0f;
    int32_t fill_ = 0;
    int32_t line_ = 0;
    int32_t captured_ = 0;
    int32_t changed_ = 0;
    float step_ = 0.0f;
};

} // namespace velto
