/*
 * Keeps an ordered list of child views, each holding one reference, and acts as their parent.
 * Children draw in list order, so the last added is on top. Mouse and wheel events go to the
 * children from the end of the list backwards. A press that a child handles is remembered in
 * mouseDownView_, so the later moves, the release and a cancel go to that child. forgetEventTarget
 * clears that pointer whenever a child leaves.
 */
#include "platform/gui/view_container.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

#include <algorithm>

namespace velto
{

CViewContainer::CViewContainer(const CRect& size) : CView(size) {}

CViewContainer::~CViewContainer()
{
    // Released now: the container itself is going.
    for (CView* view : views_)
    {
        // Each child gets removed() and then forget(), the same order removeView uses with
        // withForget.
        view->removed(this);
        view->forget();
    }
    views_.clear();
}

bool CViewContainer::addView(CView* view)
{
    return addView(view, nullptr);
}

bool CViewContainer::addView(CView* view, CView* before)
{
    // A view already in some container, or the container itself, is refused, so no view sits in
    // two lists or contains itself.
    if (!view || view->isAttached() || view == this)
        return false;
    // When before is null or not a child, find yields end and the view is appended, which places
    // it on top of the others.
    auto place = std::find(views_.begin(), views_.end(), before);
    views_.insert(place, view);
    view->attached(this);
    view->invalid();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    auto found = std::find(views_.begin(), views_.end(), view);
    if (found == views_.end())
        return false;
    // The view is invalidated while still attached so that the area it covered is redrawn. The
    // event target is dropped before the erase so that no pointer to the view survives it.
    view->invalid();
    forgetEventTarget(view);
    views_.erase(found);
    view->removed(this);
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    // Removing from the back makes each erase happen at the end of the list, and no iterator is
    // held across removeView.
    while (!views_.empty())
        removeView(views_.back(), withForget);
    return true;
}

bool CViewContainer::isChild(const CView* view) const
{
    return std::find(views_.begin(), views_.end(), view) != views_.end();
}

bool CViewContainer::isChildDeep(const CView* view) const
{
    for (CView* child : views_)
    {
        if (child == view)
            return true;
        if (auto* container = dynamic_cast<CViewContainer*>(child); container && container->isChildDeep(view))
            return true;
    }
    return false;
}

CView* CViewContainer::getView(int32_t index) const
{
    // Out-of-range indexes, negative ones included, give null.
    return index >= 0 && index < getNbViews() ? views_[static_cast<size_t>(index)] : nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    // Walks backwards so the topmost view wins. Views without mouse input are skipped even when
    // they cover the point.
    for (auto it = views_.rbegin(); it != views_.rend(); ++it)
    {
        CView* view = *it;
        if (!view->getMouseEnabled() || !view->hitTest(where))
            continue;
        if (deep)
            if (auto* container = dynamic_cast<CViewContainer*>(view))
            {
                // A container's children are in its own coordinates, so the point is shifted by
                // its top-left corner. When nothing inside is hit, the container itself is
                // returned.
                CPoint local = where - container->getViewSize().getTopLeft();
                if (CView* inner = container->getViewAt(local, true))
                    return inner;
            }
        return view;
    }
    return nullptr;
}

void CViewContainer::setBackgroundColor(const CColor& color)
{
    backgroundColor_ = color;
    setDirty(true);
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size_);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (!getTransparency())
    {
        context->setFillColor(backgroundColor_);
        context->drawRect(rect, kDrawFilled);
    }
    // The bitmap is drawn over the whole container at backgroundOffset_, not only over rect. The
    // clip set by drawRect limits what lands.
    if (CBitmap* bitmap = getDrawBackground())
    {
        CRect all(CPoint(), size_.getSize());
        context->drawBitmap(bitmap, all, backgroundOffset_);
    }
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // Example: for a container at (10,10)-(110,110) and an update of (0,0)-(50,50), bounding gives
    // (10,10)-(50,50), and the shift below gives (0,0)-(40,40) in own coordinates.
    CRect area = updateRect;
    area.bound(size_);
    if (area.isEmpty())
        return;
    const CPoint origin = size_.getTopLeft();
    area.offset(-origin.x, -origin.y); // own coordinates
    context->saveGlobalState();
    // Moving the offset by the container's origin lets children draw with their own-coordinate
    // rectangles. The outer restoreGlobalState undoes it.
    context->setOffset(context->getOffset() + origin);
    context->setClipRect(area);
    drawBackgroundRect(context, area);
    // Views may change the list while drawing (rare): walk a copy that holds them.
    const std::vector<CView*> views = views_;
    for (CView* view : views)
    {
        CRect viewArea = area;
        viewArea.bound(view->getViewSize());
        // isChild skips views that an earlier child's drawing took out of the list.
        if (viewArea.isEmpty() || !isChild(view))
            continue;
        context->saveGlobalState();
        context->setClipRect(viewArea);
        view->drawRect(context, viewArea);
        view->setDirty(false);
        context->restoreGlobalState();
    }
    context->restoreGlobalState();
    CView::setDirty(false);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    CPoint local = where - size_.getTopLeft();
    const std::vector<CView*> views = views_;
    for (auto it = views.rbegin(); it != views.rend(); ++it)
    {
        CView* view = *it;
        if (!isChild(view) || !view->getMouseEnabled() || !view->hitTest(local, buttons))
            continue;
        CPoint point = local;
        const CMouseEventResult result = view->onMouseDown(point, buttons);
        if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented)
            continue; // the views below get their chance
        // Only a plain Handled result captures the mouse, and only if the view is still a child
        // after its handler ran. Any other handled result is passed up without capture.
        if (result == kMouseEventHandled && isChild(view))
            mouseDownView_ = view;
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    // The capture is cleared before the view's handler runs. The release counts as handled
    // whatever the view returns.
    CView* view = std::exchange(mouseDownView_, nullptr);
    if (!view)
        return kMouseEventNotHandled;
    CPoint local = where - size_.getTopLeft();
    view->onMouseUp(local, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    CPoint local = where - size_.getTopLeft();
    if (!mouseDownView_)
    {
        // No view holds the mouse: the move goes to the topmost view under the pointer, so that views can
        // follow a hovering pointer.
        const std::vector<CView*> views = views_;
        for (auto it = views.rbegin(); it != views.rend(); ++it)
        {
            CView* view = *it;
            if (!isChild(view) || !view->getMouseEnabled() || !view->hitTest(local, buttons))
                continue;
            CPoint point = local;
            const CMouseEventResult result = view->onMouseMoved(point, buttons);
            // The first view hit takes the move even when it doesn't handle it, so lower views
            // never see it.
            return result == kMouseEventHandled ? kMouseEventHandled : kMouseEventNotHandled;
        }
        return kMouseEventNotHandled;
    }
    const CMouseEventResult result = mouseDownView_->onMouseMoved(local, buttons);
    if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented)
        return kMouseEventNotHandled;
    return kMouseEventHandled;
}

CMouseEventResult CViewContainer::onMouseCancel()
{
    CView* view = std::exchange(mouseDownView_, nullptr);
    if (view)
        view->onMouseCancel();
    return kMouseEventHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const CButtonState& buttons)
{
    const CPoint local = where - size_.getTopLeft();
    const std::vector<CView*> views = views_;
    for (auto it = views.rbegin(); it != views.rend(); ++it)
    {
        CView* view = *it;
        // Unlike a move, an unhandled wheel falls through to the views below.
        if (isChild(view) && view->getMouseEnabled() && view->hitTest(local, buttons) &&
            view->onWheel(local, axis, distance, buttons))
            return true;
    }
    return false;
}

void CViewContainer::updateFrame(CFrame* frame)
{
    CView::updateFrame(frame);
    for (CView* view : views_)
        view->updateFrame(frame);
}

void CViewContainer::forgetEventTarget(CView* view)
{
    if (mouseDownView_ == view)
        mouseDownView_ = nullptr;
    // The frame is told as well, so it can drop its own pointers to the view.
    if (CFrame* frame = getFrame())
        frame->onViewRemoved(view);
}

} // namespace velto
