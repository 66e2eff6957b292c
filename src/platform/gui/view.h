// CView — the base of everything the editor shows: a rectangle in its container's coordinates, a background
// bitmap, mouse, wheel and key handlers, the dirty mark, and the control mark that tells the editor's
// controls from its other views.
#pragma once

#include "platform/gui/base_object.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/button_state.h"
#include "platform/gui/geometry.h"

#include "platform/vst2/abi.h"

#include <cstdint>

namespace velto
{

class CDrawContext;
class CFrame;
class CViewContainer;
using vst2::VstKeyCode;

class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    CView(const CView& other);
    ~CView() override;
    CView& operator=(const CView&) = delete;

    /// Draws the background bitmap over the view. [control]
    virtual void draw(CDrawContext* context);
    /// Draws the part updateRect (the view's coordinates, like its size) of the view.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    // Mouse points are in the coordinates of the view's container, like its size.
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    /// The press under way ends without a release (the window lost the pointer).
    virtual CMouseEventResult onMouseCancel();
    /// True when the view used the wheel.
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState& buttons);
    /// 1 when the key was used, -1 when not.
    virtual int32_t onKeyDown(VstKeyCode& key);
    virtual int32_t onKeyUp(VstKeyCode& key);

    virtual void takeFocus() {}
    virtual void looseFocus() {}
    virtual bool wantsFocus() const { return wantsFocus_; }
    void setWantsFocus(bool state) { wantsFocus_ = state; }

    /// A copy of the view; plain views are not copied (null).
    virtual CView* newCopy() const { return nullptr; }

    /// Moves or resizes the view; the mouse area follows. With invalid, both places redraw.
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    const CRect& getViewSize() const { return size_; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea_ = rect; }
    const CRect& getMouseableArea() const { return mouseableArea_; }
    CRect& getMouseableArea(CRect& rect) const { return rect = mouseableArea_; }
    /// True when where (container coordinates) lies in the mouse area.
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = {}) const;

    /// The view keeps a reference on its backgrounds.
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background_.get(); }
    virtual void setDisabledBackground(CBitmap* background);
    CBitmap* getDisabledBackground() const { return disabledBackground_.get(); }
    /// The disabled background while mouse input is off and one is set, else the background.
    CBitmap* getDrawBackground() const;

    /// With true the view is drawn again at the next idle.
    virtual void setDirty(bool state = true);
    virtual bool isDirty() const { return dirty_; }
    /// Redraws the whole view at the next idle.
    virtual void invalid() { invalidRect(size_); }
    /// Redraws rect (container coordinates) at the next idle.
    virtual void invalidRect(const CRect& rect);

    virtual void setMouseEnabled(bool state) { mouseEnabled_ = state; }
    bool getMouseEnabled() const { return mouseEnabled_; }
    virtual void setTransparency(bool state);
    bool getTransparency() const { return transparent_; }

    /// The mark that makes a view one of the editor's controls; false until set.
    void setControl(bool state) { controlMark_ = state; }
    bool getControl() const { return controlMark_; }

    CView* getParentView() const { return parent_; }
    CFrame* getFrame() const { return frame_; }
    bool isAttached() const { return parent_ != nullptr; }

    /// Called by the container that takes the view in or lets it go.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    /// Sets the frame the view is shown in (null when its container is not in one).
    virtual void updateFrame(CFrame* frame) { frame_ = frame; }

    /// Converts a point of the view's container to frame coordinates and back.
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;

protected:
    CRect size_;
    CRect mouseableArea_;
    CView* parent_ = nullptr;
    CFrame* frame_ = nullptr;

private:
    SharedPointer<CBitmap> background_;
    SharedPointer<CBitmap> disabledBackground_;
    bool dirty_ = false;
    bool mouseEnabled_ = true;
    bool transparent_ = false;
    bool wantsFocus_ = false;
    bool controlMark_ = false;
};

} // namespace velto
