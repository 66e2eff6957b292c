// CAnimationHorizontale — a horizontally scrolling picture of up to three tiles of equal width laid side by
// side. The owner hands it the tiles and a new offset whenever the picture should move; the rate and the
// wrap of the offset are the owner's. [control]
#pragma once

#include "controls/update_receiver.h"
#include "platform/gui/view.h"

#include <array>
#include <cstdint>

namespace velto
{

class CInterfaceEffetVst;
class CViewContainer;

class CAnimationHorizontale : public CView, public CReceptionMiseAJourComposant
{
public:
    CAnimationHorizontale(const CRect& size, int32_t tileWidth, CInterfaceEffetVst* proxy,
                          CViewContainer* container);

    void draw(CDrawContext* context) override;

    /// Tile index (0, 1 or 2) takes bitmap and holds a reference to it; other indices are ignored.
    void SetNewBitmapOffscreen(CBitmap* bitmap, int32_t index);
    /// Only x is used.
    void SetNewOffset(const CPoint& offset);
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }

    void MiseAJourComposant(int32_t index, float value) override;
    void AddRemoveComposant(int32_t index, int32_t present) override;

private:
    CViewContainer* container_;
    int32_t shown_ = 1;
    int32_t height_;
    int32_t width_;
    std::array<SharedPointer<CBitmap>, 3> tiles_;
    int32_t tileWidth_;
    CPoint offset_;
};

} // namespace velto
