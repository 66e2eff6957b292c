// CViewContainer — a view that holds views: it owns every view added to it, draws them over its background in
// the order they were added, and hands mouse, wheel and key events to the topmost view under the pointer.
// Its views' rectangles are in its own coordinates (its top-left corner is their origin).
#pragma once

#include "platform/gui/color.h"
#include "platform/gui/view.h"

#include <vector>

namespace velto
{

class CViewContainer : public CView
{
public:
    explicit CViewContainer(const CRect& size);
    ~CViewContainer() override;

    /// Takes over the caller's reference on view (the container releases it when it lets the view go).
    /// False when view is null or already in a container.
    virtual bool addView(CView* view);
    /// The same, placed below before when before is one of this container's views.
    virtual bool addView(CView* view, CView* before);
    /// Takes view out; with withForget the container's reference is released (after the running event, when
    /// one runs), without it the caller takes that reference over.
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    /// True when view is this container's view or lies inside one of its containers.
    bool isChildDeep(const CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(views_.size()); }
    CView* getView(int32_t index) const;
    /// The topmost view with mouse input whose mouse area holds where (this container's coordinates);
    /// with deep, searched down through containers.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    void setBackgroundColor(const CColor& color);
    const CColor& getBackgroundColor() const { return backgroundColor_; }
    void setBackgroundOffset(const CPoint& offset) { backgroundOffset_ = offset; }
    const CPoint& getBackgroundOffset() const { return backgroundOffset_; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    /// Draws the background (colour unless transparent, then the bitmap) into rect (own coordinates).
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseCancel() override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

    void updateFrame(CFrame* frame) override;

    /// The view that took the press under way, if any.
    CView* getMouseDownView() const { return mouseDownView_; }

protected:
    /// Forgets any pointer to view (or to a view inside it) kept for events under way.
    virtual void forgetEventTarget(CView* view);

private:
    std::vector<CView*> views_; // each holds one reference
    CView* mouseDownView_ = nullptr;
    CColor backgroundColor_ = kBlackCColor;
    CPoint backgroundOffset_;
};

} // namespace velto
