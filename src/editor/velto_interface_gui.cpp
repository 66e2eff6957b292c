#include "editor/velto_interface_gui.h"

#include "controls/bitmap_cache.h"

namespace velto
{

namespace
{

constexpr double kUnscaled = 1.0;

/// Every record picture comes from the process-wide cache, unscaled and without a frame.
CBitmap* cachedPicture(int32_t id, int32_t subImages)
{
    return CGestionBitMap::getBitmap(id, 0, 0, kUnscaled, nullptr, subImages);
}

} // namespace

CVeltoInterfaceGUI::CVeltoInterfaceGUI(CFrame* frame)
    : CInterfaceComposantGraphique(frame), skins_(cachedPicture)
{
}

} // namespace velto
