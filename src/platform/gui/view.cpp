/*
 * Gives every view its default behaviour: it draws the background, declines all mouse, wheel and
 * key input, and tracks its container and frame. Redraw requests travel up through invalidRect,
 * which adds each ancestor's origin up to the frame to turn container coordinates into frame
 * coordinates. localToFrame and frameToLocal walk the same chain. attached and removed keep
 * parent_ and frame_ in step with the container that holds the view.
 */
#include "platform/gui/view.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

namespace velto
{

CView::CView(const CRect& size) : size_(size), mouseableArea_(size) {}

// Copies the geometry, backgrounds and flags but not parent_ or frame_, so a copy starts detached.
CView::CView(const CView& other)
    : CBaseObject(), size_(other.size_), mouseableArea_(other.mouseableArea_), background_(other.background_),
      disabledBackground_(other.disabledBackground_), dirty_(other.dirty_),
      mouseEnabled_(other.mouseEnabled_), transparent_(other.transparent_), wantsFocus_(other.wantsFocus_),
      controlMark_(other.controlMark_)
{
}

CView::~CView() = default;

void CView::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        context->drawBitmap(bitmap, size_);
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    (void)updateRect;
    // The whole view is drawn, whatever part was asked for.
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseCancel()
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&)
{
    return false;
}

int32_t CView::onKeyDown(VstKeyCode&)
{
    return -1;
}

int32_t CView::onKeyUp(VstKeyCode&)
{
    return -1;
}

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    // Invalidating both before and after the change redraws the old place and the new one.
    if (invalidate)
        invalid();
    size_ = rect;
    mouseableArea_ = rect;
    if (invalidate)
        invalid();
}

bool CView::hitTest(const CPoint& where, const CButtonState&) const
{
    return mouseableArea_.pointInside(where);
}

void CView::setBackground(CBitmap* background)
{
    background_ = SharedPointer<CBitmap>(background);
    setDirty(true);
}

void CView::setDisabledBackground(CBitmap* background)
{
    disabledBackground_ = SharedPointer<CBitmap>(background);
    setDirty(true);
}

CBitmap* CView::getDrawBackground() const
{
    // The disabled background is used only while mouse input is off. Otherwise, or when none is
    // set, the normal background is returned, which may be null.
    if (disabledBackground_ && !mouseEnabled_)
        return disabledBackground_.get();
    return background_.get();
}

void CView::setDirty(bool state)
{
    dirty_ = state;
    // Only setting the mark asks for a redraw; clearing it after drawing requests nothing.
    if (state)
        invalid();
}

void CView::invalidRect(const CRect& rect)
{
    // A view without a frame or a container has nowhere to be redrawn, so the request is dropped.
    if (!frame_ || !parent_)
        return;
    CRect area = rect;
    // Each container's size is in its own container's coordinates, so adding the origins up to the
    // frame gives frame coordinates. A rect at (5,5) in a container placed at (10,20) becomes
    // (15,25).
    for (CView* view = parent_; view && view != frame_; view = view->parent_)
        area.offset(view->size_.left, view->size_.top);
    frame_->invalidFrameRect(area);
}

void CView::setTransparency(bool state)
{
    transparent_ = state;
    setDirty(true);
}

bool CView::attached(CView* parent)
{
    parent_ = parent;
    // The frame comes from the new container, and is null while that container is not in a frame.
    updateFrame(parent ? parent->getFrame() : nullptr);
    return true;
}

bool CView::removed(CView*)
{
    parent_ = nullptr;
    updateFrame(nullptr);
    return true;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    for (CView* view = parent_; view && view != frame_; view = view->parent_)
        point.offset(view->size_.left, view->size_.top);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    for (CView* view = parent_; view && view != frame_; view = view->parent_)
        point.offset(-view->size_.left, -view->size_.top);
    return point;
}

} // namespace velto
