// The control factory's builders: each takes a skin record, makes the control with the factory's proxy,
// adds it to its container and registers its receiver under its tag.
#include "controls/control_factory.h"
#include "controls/dual_knob.h"
#include "controls/linear_fader.h"
#include "controls/multi_position_switch.h"
#include "controls/parameter_popup.h"
#include "controls/push_button.h"
#include "controls/rotary_knob.h"
#include "controls/two_state_switch.h"
#include "platform/gui/frame.h"

namespace velto
{

namespace
{

// The offset point the knobs, switches, push button and pop-up are given.
const CPoint kBuilderOffset(1, 0);

CRect sizeRect(int64_t x, int64_t y, double width, double height)
{
    const auto left = static_cast<CCoord>(x);
    const auto top = static_cast<CCoord>(y);
    return {left, top, left + width, top + height};
}

/// The size rectangle moved by the container's place in the window; the size rectangle itself without one.
CRect windowRect(const CRect& size, int32_t dx, int32_t dy, const CViewContainer* container)
{
    CRect window = size;
    if (container)
        window.offset(dx, dy);
    return window;
}

} // namespace

CBoutonRotatif* CInterfaceComposantGraphique::InitBoutonRotatif(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                                int32_t dx, int32_t dy,
                                                                IControlListener* listener,
                                                                CViewContainer* container)
{
    const CTypeBoutonRotatif* type = GetTypeBoutonRotatif(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->StripWidth, type->FrameHeight);
    CViewContainer* into = target(container);
    SharedPointer<CBoutonRotatif> knob = makeOwned<CBoutonRotatif>(
        size, listener, static_cast<int32_t>(tag), type->FrameCount, type->FrameHeight, type->Strip,
        type->AlternativeStrip, kBuilderOffset, proxy_, into, type->HalfHeight, type->HalfWidth,
        type->CentreX, type->CentreY, type->FineFactor, windowRect(size, dx, dy, container),
        type->InvertedStrip);
    knob->setTransparency(type->Transparent);
    knob->setControl(true);
    knob->remember(); // the container's reference
    into->addView(knob.get());
    addParameterListener(static_cast<int32_t>(tag), knob.get());
    return knob.get();
}

CBoutonRotatifDouble* CInterfaceComposantGraphique::InitBoutonRotatifDouble(int64_t x, int64_t y,
                                                                            int64_t tagB, int64_t tagA,
                                                                            int64_t n, int32_t dx, int32_t dy,
                                                                            IControlListener* listener,
                                                                            CViewContainer* container)
{
    const CTypeBoutonRotatifDouble* type = GetTypeBoutonRotatifDouble(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->RingWidth, type->RingFrameHeight);
    CViewContainer* into = target(container);
    SharedPointer<CBoutonRotatifDouble> knob = makeOwned<CBoutonRotatifDouble>(
        size, listener, static_cast<int32_t>(tagB), static_cast<int32_t>(tagA), type->RingFrameCount,
        type->KnobFrameCount, type->RingFrameHeight, type->KnobFrameHeight, type->Ring, type->KnobStrip,
        type->CentreX, type->CentreY, type->InnerHalfSize, type->ZoneHalfHeight, type->ZoneHalfWidth,
        type->Spare, type->RingInversion, kBuilderOffset, proxy_, into, type->FineFactor,
        windowRect(size, dx, dy, container));
    knob->setTransparency(type->Transparent);
    knob->setControl(true);
    knob->remember();
    into->addView(knob.get());
    addParameterListener(static_cast<int32_t>(tagB), knob.get());
    addParameterListener(static_cast<int32_t>(tagA), knob.get());
    return knob.get();
}

CBoutonLineaire* CInterfaceComposantGraphique::InitBoutonLineaire(int64_t x, int64_t y, int64_t tag,
                                                                  int64_t n, int32_t dx, int32_t dy,
                                                                  IControlListener* listener,
                                                                  CViewContainer* container)
{
    const CTypeBoutonLineaire* type = GetTypeBoutonLineaire(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const auto width = static_cast<int32_t>(type->Track ? type->Track->getWidth() : 0);
    const auto height = static_cast<int32_t>(type->Track ? type->Track->getHeight() : 0);
    const CRect size = sizeRect(x, y, width, height);
    CViewContainer* into = target(container);
    SharedPointer<CBoutonLineaire> fader = makeOwned<CBoutonLineaire>(
        size, listener, static_cast<int32_t>(tag), type->StartPosition, type->EndPosition, type->Handle,
        type->Track, CPoint(type->HandleOffset, 0), proxy_, into, type->FineFactor,
        windowRect(size, dx, dy, container), type->Horizontal, type->Bipolar);
    fader->setTransparency(type->Transparent);
    fader->setControl(true);
    fader->remember();
    into->addView(fader.get());
    addParameterListener(static_cast<int32_t>(tag), fader.get());
    return fader.get();
}

CSwitch* CInterfaceComposantGraphique::InitSwitch(int64_t x, int64_t y, int64_t tag, int64_t n, int32_t dx,
                                                  int32_t dy, IControlListener* listener,
                                                  CViewContainer* container)
{
    const CTypeSwitch* type = GetTypeSwitch(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->PictureHeight);
    CViewContainer* into = target(container);
    SharedPointer<CSwitch> control = makeOwned<CSwitch>(
        size, listener, static_cast<int32_t>(tag), type->PictureCount, type->PictureHeight, type->Reversed,
        type->Strip, type->Second, type->Third, type->Fourth, kBuilderOffset, proxy_, container,
        windowRect(size, dx, dy, container), type->Hover);
    control->setTransparency(true);
    control->setControl(true);
    control->remember();
    into->addView(control.get());
    addParameterListener(static_cast<int32_t>(tag), control.get());
    return control.get();
}

CSwitchXPos* CInterfaceComposantGraphique::InitSwitchXPos(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                          int32_t dx, int32_t dy, IControlListener* listener,
                                                          CViewContainer* container)
{
    const CTypeSwitchXPos* type = GetTypeSwitchXPos(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->PictureHeight);
    CViewContainer* into = target(container);
    SharedPointer<CSwitchXPos> control = makeOwned<CSwitchXPos>(
        size, listener, static_cast<int32_t>(tag), type->PictureCount, type->PictureHeight, type->Reversed,
        type->Strip, type->Second, kBuilderOffset, proxy_, type->ZoneHalfHeight, type->ZoneHalfWidth,
        type->PositionMode, type->Horizontal, type->Discontinue, into, windowRect(size, dx, dy, container),
        type->Hover);
    control->setTransparency(true);
    control->setControl(true);
    control->remember();
    into->addView(control.get());
    addParameterListener(static_cast<int32_t>(tag), control.get());
    return control.get();
}

CKick* CInterfaceComposantGraphique::InitKick(int64_t x, int64_t y, int32_t popUp, int64_t tag, int64_t n,
                                              int32_t dx, int32_t dy, IControlListener* listener,
                                              CViewContainer* container)
{
    const CTypeKick* type = GetTypeKick(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->PictureHeight);
    CViewContainer* into = target(container);
    SharedPointer<CKick> button =
        makeOwned<CKick>(size, listener, static_cast<int32_t>(tag), type->PictureCount, type->PictureHeight,
                         type->Reversed, type->Strip, type->Second, type->Third, type->Fourth, kBuilderOffset,
                         popUp, proxy_, container, windowRect(size, dx, dy, container), type->Hover);
    button->setTransparency(true);
    button->remember();
    into->addView(button.get());
    addParameterListener(static_cast<int32_t>(tag), button.get());
    return button.get();
}

CPopUp* CInterfaceComposantGraphique::InitPopUp(int64_t x, int64_t y, int64_t index, int64_t n,
                                                CViewContainer* container)
{
    const CTypePopUp* type = GetTypePopUp(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const double width = type->Bitmap1 ? type->Bitmap1->getWidth() : 0;
    const double height = type->Bitmap1 ? type->Bitmap1->getHeight() : 0;
    CViewContainer* into = target(container);
    SharedPointer<CPopUp> popUp =
        makeOwned<CPopUp>(sizeRect(x, y, width, height), type->Bitmap1, type->Bitmap2, type->Bitmap3,
                          type->Bitmap4, kBuilderOffset, proxy_, into);
    popUp->remember();
    into->addView(popUp.get());
    addParameterListener(static_cast<int32_t>(index), popUp.get());
    return popUp.get();
}

} // namespace velto
