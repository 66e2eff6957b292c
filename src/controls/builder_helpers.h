// The steps every builder of the control factory shares, for the controls and the extra controls alike.
#pragma once

#include "controls/control_factory.h"
#include "platform/gui/base_object.h"
#include "platform/gui/frame.h"
#include "platform/gui/geometry.h"

#include <cstdint>

namespace velto::controls
{

/// The rectangle of a control at x, y.
inline CRect sizeRect(int64_t x, int64_t y, double width, double height)
{
    const auto left = static_cast<CCoord>(x);
    const auto top = static_cast<CCoord>(y);
    return {left, top, left + width, top + height};
}

/// The size rectangle moved by the container's place in the window; the size rectangle itself without one.
inline CRect windowRect(const CRect& size, int32_t dx, int32_t dy, const CViewContainer* container)
{
    CRect window = size;
    if (container)
        window.offset(dx, dy);
    return window;
}

/// The container a builder adds its control to: the one given, else the factory's frame.
inline CViewContainer* target(const CInterfaceComposantGraphique& factory, CViewContainer* container)
{
    return container ? container : factory.getFrame();
}

/// Adds the control to its container (which holds it from then on) and registers it under tag.
template <typename Control>
Control* place(CInterfaceComposantGraphique& factory, SharedPointer<Control>& control, CViewContainer* into,
               int64_t tag)
{
    control->remember();
    into->addView(control.get());
    factory.addParameterListener(static_cast<int32_t>(tag), control.get());
    return control.get();
}

} // namespace velto::controls
