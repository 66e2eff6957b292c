// Small helpers the controls share.
#pragma once

#include "platform/gui/base_object.h"
#include "platform/gui/button_state.h"
#include "platform/gui/geometry.h"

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

} // namespace velto::controls
