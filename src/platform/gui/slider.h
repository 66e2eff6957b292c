// CSliderBase, CSlider, CVerticalSlider — a handle bitmap that slides along a track (the background): the
// value follows the pointer, the wheel and the arrow keys (DragControl).
#pragma once

#include "platform/gui/drag_control.h"

namespace velto
{

enum CSliderStyle : int32_t
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kLeft = 1 << 2,
    kRight = 1 << 3,
    kTop = 1 << 4,
    kBottom = 1 << 5, // value 0 at the bottom (vertical) or left (horizontal)
};

class CSliderBase : public DragControl
{
public:
    /// The handle travels from minPos to maxPos (pixels from the track's start, handle included); offset is
    /// where the track starts within the background.
    CSliderBase(const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos, int32_t maxPos,
                CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    /// The slider keeps a reference on its handle.
    void setHandle(CBitmap* handle);
    CBitmap* getHandle() const { return handle_.get(); }
    void setOffsetHandle(const CPoint& offset) { offsetHandle_ = offset; }
    const CPoint& getOffsetHandle() const { return offsetHandle_; }
    void setStyle(int32_t style) { style_ = style; }
    int32_t getStyle() const { return style_; }

protected:
    bool isVertical() const { return (style_ & kVertical) != 0; }
    /// Handle length along the track.
    CCoord handleLength() const;
    /// Value at a pointer position along the track.
    float valueAt(const CPoint& where) const;

    SharedPointer<CBitmap> handle_;
    CPoint offset_;
    CPoint offsetHandle_;
    int32_t minPos_;
    int32_t maxPos_;
    int32_t style_;

private:
    CPoint lastPoint_;
};

class CSlider : public CSliderBase
{
public:
    using CSliderBase::CSliderBase;
};

class CVerticalSlider : public CSlider
{
public:
    CVerticalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos,
                    int32_t maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset = {},
                    int32_t style = kBottom)
        : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style | kVertical)
    {
    }
};

} // namespace velto
