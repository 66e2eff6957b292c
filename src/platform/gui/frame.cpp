/*
 * CFrame is the top container that turns view changes into pixels and window events into view
 * calls. Areas to draw may be recorded from any thread into a list under a mutex; idle takes the
 * window's events, then redrawDirty swaps that list out, draws each area into the back buffer and
 * presents it. Mouse events pass through the platform handlers, which record the pointer and
 * update hover and focus before the container's own handlers run. The focus and hover pointers are
 * raw, so they are cleared whenever their view leaves and before the children are destroyed.
 */
#include "platform/gui/frame.h"

#include "platform/gui/control.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/x11_window.h"

namespace velto
{

namespace
{

// Past this many separate areas, one area covering them all is drawn instead.
constexpr size_t kMaxDirtyAreas = 16;

} // namespace

CFrame::CFrame(const CRect& size, EditorInterface* editor)
    : CViewContainer(CRect(CPoint(), size.getSize())), editor_(editor)
{
    updateFrame(this);
}

CFrame::~CFrame()
{
    // No gesture is ended here: the listeners and the editor may be gone already.
    platform_.reset();
    // The views go with the container; none of them may reach back into the frame while they do.
    focusView_ = nullptr;
    mouseOverView_ = nullptr;
    removeAll(true);
}

bool CFrame::open(void* parentWindow)
{
    // A second open keeps the existing window and reports success.
    if (platform_)
        return true;
    platform_ = gui::openX11Window(this, parentWindow);
    // The whole frame is queued, so the first idle after opening draws everything.
    if (platform_)
        setDirty(true);
    return platform_ != nullptr;
}

void CFrame::attachPlatform(std::unique_ptr<PlatformFrame> platform)
{
    platform_ = std::move(platform);
    // Any platform already attached is replaced, and the whole frame is queued for drawing.
    setDirty(true);
}

void CFrame::close()
{
    // The gesture ends while the window is still attached; once it is gone no release can arrive
    // to end it.
    endGesture();
    platform_.reset();
}

void CFrame::endGesture()
{
    // Objects released while the gesture ends stay alive until this call returns.
    ReleasePool pool;
    // A cancel is sent only when some view holds the press.
    if (getMouseDownView())
        onMouseCancel();
    endOpenEdits(this);
}

void CFrame::endOpenEdits(CViewContainer* container)
{
    // Both casts are checked, so a container that is also a control ends its own edit and then its
    // children's edits.
    for (int32_t i = 0; i < container->getNbViews(); ++i)
    {
        CView* view = container->getView(i);
        if (auto* control = dynamic_cast<CControl*>(view))
            control->endOpenEdit();
        if (auto* inner = dynamic_cast<CViewContainer*>(view))
            endOpenEdits(inner);
    }
}

void CFrame::idle()
{
    ReleasePool pool;
    // Events come first, so the areas they invalidate are drawn in this same idle.
    if (platform_)
        platform_->processEvents();
    redrawDirty();
}

void CFrame::invalidateDirtyViews(CViewContainer* container)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i)
    {
        CView* view = container->getView(i);
        // Views flagged dirty are turned into areas before the list is taken, so their changes
        // land in this redraw.
        if (view->isDirty())
            view->invalid();
        if (auto* inner = dynamic_cast<CViewContainer*>(view))
            invalidateDirtyViews(inner);
    }
}

CRect CFrame::redrawDirty()
{
    ReleasePool pool;
    invalidateDirtyViews(this);
    std::vector<CRect> areas;
    {
        std::lock_guard<std::mutex> lock(dirtyMutex_);
        // The list is swapped out under the lock, so other threads can go on adding areas while
        // drawing runs; those areas wait for the next redraw.
        areas.swap(dirtyAreas_);
    }
    if (areas.empty())
        return {};
    const CPoint size = getViewSize().getSize();
    // A new buffer holds nothing yet, so the whole frame is drawn. For example, after a resize
    // from 400x300 to 500x300 the areas become the single rectangle (0,0,500,300).
    if (!backBuffer_ || backBuffer_->getSize() != size)
    {
        backBuffer_ = CPlatformBitmap::create(static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
        if (!backBuffer_)
            return {};
        areas.assign(1, getViewSize());
    }
    CRect drawn;
    {
        // The context lives only in this block, so drawing has finished before any area is
        // presented.
        CDrawContext context(backBuffer_->surface());
        for (const CRect& area : areas)
        {
            // Clipping to each area keeps drawRect from painting outside it.
            context.setClipRect(area);
            drawRect(&context, area);
            // drawn starts empty, and unite takes the first area as it is.
            drawn.unite(area);
        }
    }
    // Without a platform the buffer is still updated but nothing is shown.
    if (platform_)
        for (const CRect& area : areas)
            platform_->present(area);
    return drawn;
}

void CFrame::beginEdit(int32_t index)
{
    if (editor_)
        editor_->beginEdit(index);
}

void CFrame::endEdit(int32_t index)
{
    if (editor_)
        editor_->endEdit(index);
}

int32_t CFrame::getKnobMode() const
{
    // Without an editor the mode is 0, which is circular.
    return editor_ ? editor_->getKnobMode() : 0;
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView_)
        return;
    CView* old = focusView_;
    focusView_ = view;
    if (old)
        old->looseFocus();
    // looseFocus may itself move the focus, so the new view takes it only if it is still the one
    // chosen.
    if (view && focusView_ == view)
    {
        view->takeFocus();
        // Keyboard focus is asked of the window only for views that want it.
        if (platform_ && view->wantsFocus())
            platform_->takeKeyboardFocus();
    }
}

void CFrame::invalidFrameRect(const CRect& area)
{
    // Clipped to the frame: (-10,-10,50,50) in a 400x300 frame becomes (0,0,50,50). An area wholly
    // outside becomes empty and is ignored.
    CRect bounded = area;
    bounded.bound(getViewSize());
    if (bounded.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(dirtyMutex_);
    // A new area merges into the first one it overlaps. Areas that only touch, such as (0,0,10,10)
    // and (10,0,20,10), stay separate because the overlap test is strict.
    for (CRect& existing : dirtyAreas_)
        if (existing.rectOverlap(bounded))
        {
            existing.unite(bounded);
            return;
        }
    dirtyAreas_.push_back(bounded);
    // The 17th separate area collapses the list into one bounding rectangle.
    if (dirtyAreas_.size() > kMaxDirtyAreas)
    {
        CRect all;
        for (const CRect& existing : dirtyAreas_)
            all.unite(existing);
        dirtyAreas_.assign(1, all);
    }
}

void CFrame::setDirty(bool state)
{
    // Clearing the flag queues no area.
    CView::setDirty(state);
    if (state)
        invalidFrameRect(getViewSize());
}

bool CFrame::hasDirtyArea() const
{
    std::lock_guard<std::mutex> lock(dirtyMutex_);
    return !dirtyAreas_.empty();
}

bool CFrame::popupMenu(COptionMenu* menu, const CPoint& where, MenuChoice& choice)
{
    if (!platform_ || !menu)
        return false;
    return platform_->popupMenu(menu, where, choice);
}

bool CFrame::holds(const CView* outer, const CView* view) const
{
    if (!outer || !view)
        return false;
    if (outer == view)
        return true;
    const auto* container = dynamic_cast<const CViewContainer*>(outer);
    // Only a container can hold other views; isChildDeep also searches nested containers.
    return container && container->isChildDeep(view);
}

void CFrame::onViewRemoved(CView* view)
{
    // Focus is cleared without calling looseFocus on a view that is leaving.
    if (holds(view, focusView_))
        focusView_ = nullptr;
    if (holds(view, mouseOverView_))
        mouseOverView_ = nullptr;
}

CMouseEventResult CFrame::platformMouseDown(const CPoint& where, const CButtonState& buttons)
{
    ReleasePool pool;
    // The pointer is recorded first, so getCurrentMouseLocation is the press point while the press
    // is handled.
    trackPointer(where);
    // A press anywhere but on the view that has the focus ends its editing.
    if (focusView_ && getViewAt(where, true) != focusView_)
        setFocusView(nullptr);
    // onMouseDown takes a non-const point, so a copy is passed.
    CPoint point = where;
    return onMouseDown(point, buttons);
}

CMouseEventResult CFrame::platformMouseMoved(const CPoint& where, const CButtonState& buttons)
{
    ReleasePool pool;
    trackPointer(where);
    // While a press is held, hover does not change and moves go straight to the pressed view.
    if (getMouseDownView())
    {
        CPoint point = where;
        return onMouseMoved(point, buttons);
    }
    updateHover(where, buttons);
    CPoint point = where;
    return onMouseMoved(point, buttons);
}

CMouseEventResult CFrame::platformMouseUp(const CPoint& where, const CButtonState& buttons)
{
    ReleasePool pool;
    trackPointer(where);
    CPoint point = where;
    const CMouseEventResult result = onMouseUp(point, buttons);
    // After a release, hover is recomputed with no buttons, so a view reached during the drag
    // hears its enter only now.
    updateHover(where, 0);
    return result;
}

void CFrame::platformMouseExited()
{
    ReleasePool pool;
    mouseInside_ = false;
    // The pointer is cleared before onMouseExited, so code it runs sees no hover view.
    if (CView* view = std::exchange(mouseOverView_, nullptr))
    {
        CPoint point = mouseLocation_;
        view->frameToLocal(point);
        view->onMouseExited(point, 0);
    }
}

void CFrame::platformGestureLost()
{
    ReleasePool pool;
    // The frame ends the gesture only when no editor exists or the editor declines to.
    if (!editor_ || !editor_->onFrameGestureLost())
        endGesture();
}

bool CFrame::platformWheel(const CPoint& where, CMouseWheelAxis axis, float distance,
                           const CButtonState& buttons)
{
    ReleasePool pool;
    trackPointer(where);
    return onWheel(where, axis, distance, buttons);
}

int32_t CFrame::platformKeyDown(VstKeyCode& key)
{
    ReleasePool pool;
    // -1 means the key was not used; any other value is returned as it is.
    if (focusView_)
        if (const int32_t used = focusView_->onKeyDown(key); used != -1)
            return used;
    // The editor's answer becomes 1 or -1.
    return editor_ && editor_->onFrameKeyDown(key) ? 1 : -1;
}

int32_t CFrame::platformKeyUp(VstKeyCode& key)
{
    ReleasePool pool;
    // Key releases go only to the focus view, never to the editor.
    return focusView_ ? focusView_->onKeyUp(key) : -1;
}

void CFrame::trackPointer(const CPoint& where)
{
    mouseLocation_ = where;
    // A drag goes on reporting the pointer outside the window.
    mouseInside_ = getViewSize().pointInside(where);
}

void CFrame::updateHover(const CPoint& where, const CButtonState& buttons)
{
    CView* view = getViewAt(where, true);
    if (view == mouseOverView_)
        return;
    // The old view is unset before it hears the exit.
    if (CView* old = std::exchange(mouseOverView_, nullptr))
    {
        CPoint point = where;
        old->frameToLocal(point);
        old->onMouseExited(point, buttons);
    }
    // A view attached to another frame never becomes the hover view.
    if (view && view->getFrame() == this)
    {
        mouseOverView_ = view;
        CPoint point = where;
        view->frameToLocal(point);
        view->onMouseEntered(point, buttons);
    }
}

} // namespace velto
