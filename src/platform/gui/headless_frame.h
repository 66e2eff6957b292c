// HeadlessFrame — a frame shown in no window: it draws into its back buffer and takes mouse, wheel and key
// events injected in window coordinates; option menus pop up through a chooser the caller sets. Tests and
// tools use it where no display exists.
#pragma once

#include "platform/gui/frame.h"
#include "platform/gui/option_menu.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velto::gui
{

/// Answers an option menu that pops up: fill the path of the picked entry and return true, or false to
/// dismiss it.
using MenuChooser = std::function<bool(COptionMenu* menu, const CPoint& where, MenuChoice& choice)>;

class HeadlessFrame
{
public:
    /// A new frame of that size.
    explicit HeadlessFrame(const CRect& size, EditorInterface* editor = nullptr);
    /// Shows an existing frame (an editor's) headless; the frame stays its owner's.
    explicit HeadlessFrame(CFrame* frame);
    ~HeadlessFrame();
    HeadlessFrame(const HeadlessFrame&) = delete;
    HeadlessFrame& operator=(const HeadlessFrame&) = delete;

    CFrame* frame() const { return frame_.get(); }

    CMouseEventResult mouseDown(CCoord x, CCoord y, int32_t buttons = kLButton);
    CMouseEventResult mouseMove(CCoord x, CCoord y, int32_t buttons = 0);
    CMouseEventResult mouseUp(CCoord x, CCoord y, int32_t buttons = kLButton);
    /// Press and release at one place.
    void click(CCoord x, CCoord y, int32_t buttons = kLButton);
    bool wheel(CCoord x, CCoord y, float distance, CMouseWheelAxis axis = kMouseWheelAxisY,
               int32_t buttons = 0);
    int32_t keyDown(vst2::VstKeyCode key);
    int32_t keyUp(vst2::VstKeyCode key);
    /// One key press (and release) per character of text.
    void type(const std::string& text);

    void setMenuChooser(MenuChooser chooser);
    /// How many menus popped up so far.
    int32_t menusShown() const;

    /// The frame's idle: the redraw of what is dirty.
    void idle() { frame_->idle(); }
    /// The picture after an idle; null before the first.
    CPlatformBitmap* picture() const { return frame_->getBackBuffer(); }
    /// Pixel (x, y) of the picture as 0xAARRGGBB (premultiplied), 0 outside it.
    uint32_t pixel(int32_t x, int32_t y) const;
    bool writePng(const std::string& path) const;

private:
    class Platform;
    SharedPointer<CFrame> frame_;
    Platform* platform_;
};

} // namespace velto::gui
