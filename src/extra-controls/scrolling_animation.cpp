/*
 * Draws a horizontally scrolling strip from up to three tile bitmaps. The owner stores tiles by
 * index and then pushes a new offset, which marks the view dirty and requests a redraw. draw lays
 * the tiles edge to edge from the view's corner, shifted left by the offset's whole-pixel x.
 */
#include "extra-controls/scrolling_animation.h"

#include "controls/control_helpers.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/view_container.h"

#include <cmath>

namespace velto
{

CAnimationHorizontale::CAnimationHorizontale(const CRect& size, int32_t tileWidth, CInterfaceEffetVst*,
                                             CViewContainer* container)
    : CView(size), container_(container), height_(static_cast<int32_t>(size.getHeight())),
      width_(static_cast<int32_t>(size.getWidth())), tileWidth_(tileWidth)
{
}

void CAnimationHorizontale::SetNewBitmapOffscreen(CBitmap* bitmap, int32_t index)
{
    // Indices outside 0 to 2 are ignored, and the stored pointer shares ownership of the bitmap.
    if (index >= 0 && index < static_cast<int32_t>(tiles_.size()))
        tiles_[static_cast<std::size_t>(index)] = SharedPointer<CBitmap>(bitmap);
}

void CAnimationHorizontale::SetNewOffset(const CPoint& offset)
{
    offset_ = offset;
    setDirty(true);
    invalid();
}

void CAnimationHorizontale::draw(CDrawContext* context)
{
    // Tiles are placed from the view's own corner, so the view may lie anywhere in its container.
    const CCoord left = size_.left;
    const CCoord top = size_.top;
    // A NaN or infinite x draws as offset 0, and a finite x is cut toward zero, so 30.9 draws as
    // 30.
    const double x = std::isfinite(offset_.x) ? offset_.x : 0.0;
    const auto a = static_cast<CCoord>(static_cast<int64_t>(x));
    const auto t = static_cast<CCoord>(tileWidth_);
    const auto w = static_cast<CCoord>(width_);
    const auto h = static_cast<CCoord>(height_);
    auto drawTile = [&](std::size_t k, const CRect& where, CCoord from)
    {
        if (tiles_[k] && where.getWidth() > 0)
            context->drawBitmap(tiles_[k].get(), CRect(where).offset(left, top), CPoint(from, 0), 1.0f);
    };
    // With t=100, w=250 and a=30, tile 0 fills 0 to 70 from its own x 30, tile 1 fills 70 to 170,
    // and tile 2 fills the last 80 pixels. A slot of zero or negative width is skipped.
    if (w > t)
    {
        drawTile(0, CRect(0, 0, t - a, h), a);
        drawTile(1, CRect(t - a, 0, 2 * t - a, h), 0);
        drawTile(2, CRect(2 * t - a, 0, w, h), 0);
    }
    else
    {
        drawTile(0, CRect(0, 0, w - a, h), a);
        drawTile(1, CRect(w - a, 0, w, h), 0);
    }
    setDirty(false);
}

void CAnimationHorizontale::MiseAJourComposant(int32_t, float)
{
    setDirty(true);
}

void CAnimationHorizontale::AddRemoveComposant(int32_t, int32_t present)
{
    controls::addRemove(this, container_, shown_, present);
}

} // namespace velto
