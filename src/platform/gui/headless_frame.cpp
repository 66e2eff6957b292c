/*
 * HeadlessFrame drives a CFrame through a stub platform whose events and presents do nothing;
 * menus are counted and answered by a chooser. The constructor attaches the stub, and the
 * destructor closes the frame, ending any press under way. Injected events go straight to the
 * frame's platform handlers, and pixel reads the back buffer's cairo surface.
 */
#include "platform/gui/headless_frame.h"

#include <cairo.h>

namespace velto::gui
{

class HeadlessFrame::Platform : public PlatformFrame
{
public:
    void processEvents() override {}
    void present(const CRect&) override {}
    bool popupMenu(COptionMenu* menu, const CPoint& where, MenuChoice& choice) override
    {
        // Every pop-up is counted; with no chooser set, the menu is dismissed.
        ++shown;
        return chooser && chooser(menu, where, choice);
    }

    MenuChooser chooser;
    int32_t shown = 0;
};

HeadlessFrame::HeadlessFrame(const CRect& size, EditorInterface* editor)
    : HeadlessFrame(makeOwned<CFrame>(size, editor).get())
{
}

HeadlessFrame::HeadlessFrame(CFrame* frame) : frame_(frame)
{
    auto platform = std::make_unique<Platform>();
    platform_ = platform.get();
    // The frame owns the stub from here; the raw pointer stays valid while the frame keeps it. Any
    // platform the frame had is replaced.
    frame_->attachPlatform(std::move(platform));
}

HeadlessFrame::~HeadlessFrame()
{
    // The gesture ends and the stub is detached before frame_ is released.
    frame_->close();
}

CMouseEventResult HeadlessFrame::mouseDown(CCoord x, CCoord y, int32_t buttons)
{
    return frame_->platformMouseDown(CPoint(x, y), buttons);
}

CMouseEventResult HeadlessFrame::mouseMove(CCoord x, CCoord y, int32_t buttons)
{
    return frame_->platformMouseMoved(CPoint(x, y), buttons);
}

CMouseEventResult HeadlessFrame::mouseUp(CCoord x, CCoord y, int32_t buttons)
{
    return frame_->platformMouseUp(CPoint(x, y), buttons);
}

void HeadlessFrame::click(CCoord x, CCoord y, int32_t buttons)
{
    // No move is sent between press and release.
    mouseDown(x, y, buttons);
    mouseUp(x, y, buttons);
}

bool HeadlessFrame::wheel(CCoord x, CCoord y, float distance, CMouseWheelAxis axis, int32_t buttons)
{
    return frame_->platformWheel(CPoint(x, y), axis, distance, buttons);
}

int32_t HeadlessFrame::keyDown(vst2::VstKeyCode key)
{
    return frame_->platformKeyDown(key);
}

int32_t HeadlessFrame::keyUp(vst2::VstKeyCode key)
{
    return frame_->platformKeyUp(key);
}

void HeadlessFrame::type(const std::string& text)
{
    for (unsigned char c : text)
    {
        // Each byte of text goes as the key's first field with the others zero, so a multi-byte
        // UTF-8 character becomes several presses.
        keyDown({c, 0, 0});
        keyUp({c, 0, 0});
    }
}

void HeadlessFrame::setMenuChooser(MenuChooser chooser)
{
    platform_->chooser = std::move(chooser);
}

int32_t HeadlessFrame::menusShown() const
{
    return platform_->shown;
}

uint32_t HeadlessFrame::pixel(int32_t x, int32_t y) const
{
    CPlatformBitmap* bitmap = picture();
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->getSize().x || y >= bitmap->getSize().y)
        return 0;
    cairo_surface_t* surface = bitmap->surface();
    // The flush makes sure pending cairo drawing has reached memory before it is read.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are stride bytes apart and pixels 4 bytes wide: with stride 1600, (3,2) is at byte
    // 3212.
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
}

bool HeadlessFrame::writePng(const std::string& path) const
{
    return picture() && picture()->writePng(path);
}

} // namespace velto::gui
