// Small helpers the controls share.
#pragma once

#include "platform/gui/base_object.h"
#include "platform/gui/button_state.h"
#include "platform/gui/geometry.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velto::controls
{

/// A value as the plug-in may take it: finite and within 0..1 (not a number becomes 0).
inline float sendable(float value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : (value > 0.0f ? 1.0f : 0.0f);
}

/// A member-wise copy of a kit view; the caller receives the copy's one reference.
template <typename View> View* copyView(const View& view)
{
    SharedPointer<View> copy = makeOwned<View>(view);
    copy->remember();
    return copy.get();
}

/// The mouse buttons held, without modifiers.
inline int32_t buttonsOnly(const CButtonState& buttons)
{
    return buttons.getButtonState();
}

/// The rectangle of two half sizes around a point.
inline CRect around(CCoord x, CCoord y, CCoord halfWidth, CCoord halfHeight)
{
    return {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
}

/// AddRemoveComposant's work: present 0 takes the view out of its container (it stays alive), 1 puts it back
/// at the end; shown follows. A view without a container stays where it is. True when the view moved.
inline bool addRemove(CView* view, CViewContainer* container, int32_t& shown, int32_t present)
{
    if (!container)
        return false;
    if (present == 0 && shown)
    {
        shown = 0;
        container->removeView(view, false);
        return true;
    }
    if (present != 0 && !shown)
    {
        shown = 1;
        container->addView(view);
        return true;
    }
    return false;
}

/// GetIndexVST's answer for a zone in window coordinates: tag when the point lies inside, else -1.
inline int32_t tagInside(const CRect& zone, int32_t x, int32_t y, int32_t tag)
{
    return zone.pointInside(CPoint(x, y)) ? tag : -1;
}

/// The hover look of the buttons and switches: with hover set and a second picture, the second picture
/// while the pointer is over the view and the first once it leaves. The view redraws either way.
inline void showHover(CView& view, int32_t hover, bool over, CBitmap* first, CBitmap* second)
{
    if (hover && second)
        view.setBackground(over ? second : first);
    view.invalid();
}

} // namespace velto::controls
