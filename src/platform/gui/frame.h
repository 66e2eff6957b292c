// CFrame — the top container of an editor window. It owns the back buffer the views are drawn into, keeps
// the areas that need drawing and redraws them in idle, routes the window's events (capture of the press
// under way, hover, focus, wheel, keys) and tells the editor binding when an edit begins and ends.
#pragma once

#include "platform/gui/bitmap.h"
#include "platform/gui/platform_frame.h"
#include "platform/gui/view_container.h"

#include <memory>
#include <mutex>
#include <vector>

namespace velto
{

class COptionMenu;

/// What a frame asks of the editor that shows it.
class EditorInterface
{
public:
    virtual ~EditorInterface() = default;
    virtual void beginEdit(int32_t index) { (void)index; }
    virtual void endEdit(int32_t index) { (void)index; }
    /// 0 circular, 1 relative circular, 2 linear.
    virtual int32_t getKnobMode() const { return 0; }
    /// A key the window received that no view took; true when the editor used it.
    virtual bool onFrameKeyDown(VstKeyCode& key)
    {
        (void)key;
        return false;
    }
    /// The window lost the pointer in the middle of a press (it was hidden, or another program took the
    /// pointer), so no release will come: true when the editor ended the gesture under way itself, as its
    /// close does; false leaves it to the frame (CFrame::endGesture).
    virtual bool onFrameGestureLost() { return false; }
};

enum CCursorType
{
    kCursorDefault = 0,
};

class CFrame : public CViewContainer
{
public:
    /// size is given at (0, 0); editor may be null.
    CFrame(const CRect& size, EditorInterface* editor);
    ~CFrame() override;

    /// Opens the frame as an X11 child window of parentWindow (a window id); false when no display or
    /// window could be had. The calling thread becomes the only one that may idle and close it. [control]
    bool open(void* parentWindow);
    /// Shows the frame through platform instead (headless frames). [control]
    void attachPlatform(std::unique_ptr<PlatformFrame> platform);
    /// Ends the gesture under way (endGesture), then closes the window; the views stay. [control]
    void close();
    /// Ends what the gesture under way began, as when the window goes: the view that holds the mouse hears a
    /// cancel (down to the innermost view: a key of a keyboard ends its note, a drag its edit), then every
    /// control of the frame whose edit is still open ends it (CControl::endOpenEdit). A release that comes
    /// afterwards reaches no view. [control]
    void endGesture();
    bool isOpen() const { return platform_ != nullptr; }
    PlatformFrame* getPlatformFrame() const { return platform_.get(); }

    /// Takes the window's pending events, then draws what is dirty and shows it. [control]
    void idle();
    /// Draws the dirty areas into the back buffer and shows them; the area drawn, empty when none. [control]
    CRect redrawDirty();

    EditorInterface* getEditor() const { return editor_; }
    void beginEdit(int32_t index);
    void endEdit(int32_t index);
    int32_t getKnobMode() const;

    /// The view that takes keys; the old one loses the focus first.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView_; }
    void setCursor(CCursorType cursor) { cursor_ = cursor; }
    CCursorType getCursor() const { return cursor_; }

    /// Marks area (frame coordinates) for the next redraw. Safe from any thread: updates the plug-in sends
    /// from its event thread only record the area. [any]
    void invalidFrameRect(const CRect& area);
    void invalidRect(const CRect& rect) override { invalidFrameRect(rect); }
    void setDirty(bool state = true) override;
    bool hasDirtyArea() const;

    /// The picture the views are drawn into (frame size, ARGB32); null before the first redraw.
    CPlatformBitmap* getBackBuffer() const { return backBuffer_.get(); }
    /// Where the pointer was at the last mouse event (frame coordinates).
    const CPoint& getCurrentMouseLocation() const { return mouseLocation_; }
    /// Whether the pointer is over the window: false until the first mouse event and after it left.
    bool isMouseInside() const { return mouseInside_; }

    /// Runs menu as a pop-up at where (frame coordinates); false when dismissed or no window is open.
    bool popupMenu(COptionMenu* menu, const CPoint& where, MenuChoice& choice);

    // Events from the window, in frame coordinates. Each runs as one event: what it releases is destroyed
    // when it returns. [control]
    CMouseEventResult platformMouseDown(const CPoint& where, const CButtonState& buttons);
    CMouseEventResult platformMouseMoved(const CPoint& where, const CButtonState& buttons);
    CMouseEventResult platformMouseUp(const CPoint& where, const CButtonState& buttons);
    void platformMouseExited();
    /// The window lost the pointer in the middle of a press: no release will come, so the gesture under way
    /// ends here, through the editor (EditorInterface::onFrameGestureLost) or else endGesture.
    void platformGestureLost();
    bool platformWheel(const CPoint& where, CMouseWheelAxis axis, float distance,
                       const CButtonState& buttons);
    /// The view with the focus takes the key first, else the editor (onFrameKeyDown): 1 when used.
    int32_t platformKeyDown(VstKeyCode& key);
    int32_t platformKeyUp(VstKeyCode& key);

    /// A view is leaving the frame: no event goes to it any more.
    void onViewRemoved(CView* view);

private:
    void updateHover(const CPoint& where, const CButtonState& buttons);
    void trackPointer(const CPoint& where);
    void invalidateDirtyViews(CViewContainer* container);
    void endOpenEdits(CViewContainer* container);
    bool holds(const CView* outer, const CView* view) const;

    EditorInterface* editor_;
    std::unique_ptr<PlatformFrame> platform_;
    std::shared_ptr<CPlatformBitmap> backBuffer_;
    mutable std::mutex dirtyMutex_;
    std::vector<CRect> dirtyAreas_;
    CView* focusView_ = nullptr;
    CView* mouseOverView_ = nullptr;
    CPoint mouseLocation_;
    bool mouseInside_ = false;
    CCursorType cursor_ = kCursorDefault;
};

} // namespace velto
