// CMatriceSwitch — the older pin matrix: a grid of pins, each a bipolar amount from -1 to +1 shown by one
// of eight images by sign and size. A click steps the pressed pin, a drag sets it, and the whole grid goes
// to and from the plug-in as one row of floats under the tag. A row bar and a column bar light the row and
// column under the pointer when the owner asks. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/control.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CInterfaceEffetVst;

/// The grid's sizes and positions (pixels from the control's corner), in the order the control takes them.
struct stMatriceLayout
{
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t hitCentreY = 0;
    int32_t hitCentreX = 0;
    int32_t rowBarCentreY = 0;
    int32_t rowBarBaseX = 0;
    int32_t columnBarBaseY = 0;
    int32_t columnBarCentreX = 0;
    int32_t pinCentreY = 0;
    int32_t pinCentreX = 0;
    int32_t columnPitch = 0;
    int32_t rowPitch = 0;
    int32_t hitHeight = 0;
    int32_t hitWidth = 0;
};

/// The control's pictures: pins above 0.75, 0.5, 0.25 and 0, then below -0.75, -0.5, -0.25 and 0.
struct stMatriceBitmaps
{
    std::array<CBitmap*, 4> positive{};
    std::array<CBitmap*, 4> negative{};
    CBitmap* spare = nullptr;
    CBitmap* background = nullptr;
    CBitmap* rowBar = nullptr;
    CBitmap* columnBar = nullptr;
};

class CMatriceSwitch : public CControl, public CReceptionMiseAJourComposant
{
public:
    CMatriceSwitch(const CRect& size, IControlListener* listener, int32_t tag, CInterfaceEffetVst* proxy,
                   const stMatriceLayout& layout, const stMatriceBitmaps& bitmaps);

    CView* newCopy() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    /// Rebuilds the layout at a new origin and reads the grid from the plug-in.
    void ModifMatriceSwitch(int32_t x, int32_t y, const stMatriceLayout& layout,
                            const stMatriceBitmaps& bitmaps);
    void MiseAJourComposant(int32_t index, float value) override;

    /// Lights the row and column of the pin under point (container coordinates); -1 when it lies outside.
    int32_t EclaireLigneColonne(int32_t noRow, int32_t noColumn, const CPoint& point);
    int32_t GetLigneEclairee() const { return litRow_; }
    int32_t GetColonneEclairee() const { return litColumn_; }
    int32_t lighting() const { return lighting_; }
    /// Rows and columns outside the grid (other than -1) are refused.
    void SetLigneColonneEclairee(int32_t row, int32_t column, int32_t active);
    void DisableLigne(int32_t row, int32_t disabled);
    void DisableColonne(int32_t column, int32_t disabled);
    void SelectPin(int32_t pin) { selectedPin_ = pin; }

    float amount(int32_t row, int32_t column) const;
    void setAmount(int32_t row, int32_t column, float amount);
    /// The picture a pin of that amount shows; null for 0 or a missing picture.
    CBitmap* pinImage(float amount) const;

private:
    void TraitementSouris(const CPoint& point, const CButtonState& buttons);
    static bool isRightOrShiftButton(const CButtonState& buttons);
    CPoint localPosition(const CPoint& point) const;
    /// Hit test: left and bottom edges inside, right and top edges outside.
    static bool insideHit(const CRect& rect, const CPoint& local);
    std::size_t pins() const { return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_); }

    CInterfaceEffetVst* proxy_;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    stMatriceBitmaps bitmaps_;
    int32_t litColumn_ = -1;
    int32_t litRow_ = -1;
    int32_t lighting_ = -1;
    std::vector<CRect> hits_;
    std::vector<CRect> pinRects_;
    std::vector<CRect> rowBars_;
    std::vector<CRect> columnBars_;
    std::vector<float> amounts_;
    std::vector<int32_t> rowDisabled_;
    std::vector<int32_t> columnDisabled_;
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    int32_t selectedPin_ = -1;
    CRect ownRect_;
    int32_t buttons_ = 0;
    int32_t previousButtons_ = 0;
    CPoint lastProcessed_{-1, -1};
    CPoint local_;
    CPoint press_;
    float valueAtPress_ = 0.0f;
    int32_t dragged_ = 0;
    int32_t changed_ = 0;
    int32_t dragPin_ = -1;
    float step_ = 0.0f;
};

} // namespace velto
