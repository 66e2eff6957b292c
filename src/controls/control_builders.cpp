// The control factory's builders: each takes a skin record, makes the control with the factory's proxy,
// adds it to its container and registers its receiver under its tag.
#include "controls/control_factory.h"
#include "controls/builder_helpers.h"
#include "controls/dual_knob.h"
#include "controls/linear_fader.h"
#include "controls/mask_grid.h"
#include "controls/modulation_pad.h"
#include "controls/on_screen_keyboard.h"
#include "controls/choice_menu.h"
#include "controls/text_controls.h"
#include "controls/multi_position_switch.h"
#include "controls/parameter_popup.h"
#include "controls/plugin_proxy.h"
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

} // namespace

using controls::place;
using controls::sizeRect;
using controls::windowRect;

// Returns null when n names no rotary type. x, y, tag and n are narrowed to 32 bits on their way
// in.
CBoutonRotatif* CInterfaceComposantGraphique::InitBoutonRotatif(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                                int32_t dx, int32_t dy,
                                                                IControlListener* listener,
                                                                CViewContainer* container)
{
    const CTypeBoutonRotatif* type = GetTypeBoutonRotatif(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    // For example x=10, y=20, StripWidth 40 and FrameHeight 50 give the rectangle (10, 20, 50,
    // 70): one frame of the strip.
    const CRect size = sizeRect(x, y, type->StripWidth, type->FrameHeight);
    CViewContainer* into = controls::target(*this, container);
    // The knob receives into, so a missing container becomes the factory's frame. The window
    // rectangle is offset only when the caller gave a container, e.g. dx=100 and dy=30 turn (10,
    // 20, 50, 70) into (110, 50, 150, 100).
    SharedPointer<CBoutonRotatif> knob = makeOwned<CBoutonRotatif>(
        size, listener, static_cast<int32_t>(tag), type->FrameCount, type->FrameHeight, type->Strip,
        type->AlternativeStrip, kBuilderOffset, proxy_, into, type->HalfHeight, type->HalfWidth,
        type->CentreX, type->CentreY, type->FineFactor, windowRect(size, dx, dy, container),
        type->InvertedStrip);
    knob->setTransparency(type->Transparent);
    knob->setControl(true);
    // place adds a reference and hands the view to into before registering it, so the raw pointer
    // returned is owned by the container.
    return place(*this, knob, into, tag);
}

// Returns null when n names no double-knob type.
CBoutonRotatifDouble* CInterfaceComposantGraphique::InitBoutonRotatifDouble(int64_t x, int64_t y,
                                                                            int64_t tagB, int64_t tagA,
                                                                            int64_t n, int32_t dx, int32_t dy,
                                                                            IControlListener* listener,
                                                                            CViewContainer* container)
{
    const CTypeBoutonRotatifDouble* type = GetTypeBoutonRotatifDouble(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    // The view's size comes from the ring picture: its width and the height of one ring frame.
    const CRect size = sizeRect(x, y, type->RingWidth, type->RingFrameHeight);
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CBoutonRotatifDouble> knob = makeOwned<CBoutonRotatifDouble>(
        size, listener, static_cast<int32_t>(tagB), static_cast<int32_t>(tagA), type->RingFrameCount,
        type->KnobFrameCount, type->RingFrameHeight, type->KnobFrameHeight, type->Ring, type->KnobStrip,
        type->CentreX, type->CentreY, type->InnerHalfSize, type->ZoneHalfHeight, type->ZoneHalfWidth,
        type->Spare, type->RingInversion, kBuilderOffset, proxy_, into, type->FineFactor,
        windowRect(size, dx, dy, container));
    knob->setTransparency(type->Transparent);
    knob->setControl(true);
    // The same control is registered under both tags: tagB through place and tagA just after, so
    // updates of either parameter reach it.
    CBoutonRotatifDouble* placed = place(*this, knob, into, tagB);
    addParameterListener(static_cast<int32_t>(tagA), placed);
    return placed;
}

CBoutonLineaire* CInterfaceComposantGraphique::InitBoutonLineaire(int64_t x, int64_t y, int64_t tag,
                                                                  int64_t n, int32_t dx, int32_t dy,
                                                                  IControlListener* listener,
                                                                  CViewContainer* container)
{
    const CTypeBoutonLineaire* type = GetTypeBoutonLineaire(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    // The size comes from the track bitmap, truncated to whole pixels, e.g. a width of 30.7
    // becomes 30. With no track the rectangle is empty at x, y.
    const auto width = static_cast<int32_t>(type->Track ? type->Track->getWidth() : 0);
    const auto height = static_cast<int32_t>(type->Track ? type->Track->getHeight() : 0);
    const CRect size = sizeRect(x, y, width, height);
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CBoutonLineaire> fader = makeOwned<CBoutonLineaire>(
        size, listener, static_cast<int32_t>(tag), type->StartPosition, type->EndPosition, type->Handle,
        type->Track, CPoint(type->HandleOffset, 0), proxy_, into, type->FineFactor,
        windowRect(size, dx, dy, container), type->Horizontal, type->Bipolar);
    fader->setTransparency(type->Transparent);
    fader->setControl(true);
    return place(*this, fader, into, tag);
}

// Returns null when n names no switch type.
CSwitch* CInterfaceComposantGraphique::InitSwitch(int64_t x, int64_t y, int64_t tag, int64_t n, int32_t dx,
                                                  int32_t dy, IControlListener* listener,
                                                  CViewContainer* container)
{
    const CTypeSwitch* type = GetTypeSwitch(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->PictureHeight);
    CViewContainer* into = controls::target(*this, container);
    // The constructor is given the caller's container as passed, which may be null, while the view
    // is still added to into.
    SharedPointer<CSwitch> control = makeOwned<CSwitch>(
        size, listener, static_cast<int32_t>(tag), type->PictureCount, type->PictureHeight, type->Reversed,
        type->Strip, type->Second, type->Third, type->Fourth, kBuilderOffset, proxy_, container,
        windowRect(size, dx, dy, container), type->Hover);
    // Transparency is always switched on here rather than taken from the type.
    control->setTransparency(true);
    control->setControl(true);
    return place(*this, control, into, tag);
}

CSwitchXPos* CInterfaceComposantGraphique::InitSwitchXPos(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                          int32_t dx, int32_t dy, IControlListener* listener,
                                                          CViewContainer* container)
{
    const CTypeSwitchXPos* type = GetTypeSwitchXPos(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->PictureHeight);
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CSwitchXPos> control = makeOwned<CSwitchXPos>(
        size, listener, static_cast<int32_t>(tag), type->PictureCount, type->PictureHeight, type->Reversed,
        type->Strip, type->Second, kBuilderOffset, proxy_, type->ZoneHalfHeight, type->ZoneHalfWidth,
        type->PositionMode, type->Horizontal, type->Discontinue, into, windowRect(size, dx, dy, container),
        type->Hover);
    control->setTransparency(true);
    control->setControl(true);
    return place(*this, control, into, tag);
}

// Returns null when n names no push-button type.
CKick* CInterfaceComposantGraphique::InitKick(int64_t x, int64_t y, int32_t popUp, int64_t tag, int64_t n,
                                              int32_t dx, int32_t dy, IControlListener* listener,
                                              CViewContainer* container)
{
    const CTypeKick* type = GetTypeKick(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->PictureHeight);
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CKick> button =
        makeOwned<CKick>(size, listener, static_cast<int32_t>(tag), type->PictureCount, type->PictureHeight,
                         type->Reversed, type->Strip, type->Second, type->Third, type->Fourth, kBuilderOffset,
                         popUp, proxy_, container, windowRect(size, dx, dy, container), type->Hover);
    button->setTransparency(true);
    // Unlike the knobs, faders and switches, no setControl(true) call is made here.
    return place(*this, button, into, tag);
}

// Takes no listener, and no window rectangle is computed. The pop-up is registered under index
// where the other builders use a tag.
CPopUp* CInterfaceComposantGraphique::InitPopUp(int64_t x, int64_t y, int64_t index, int64_t n,
                                                CViewContainer* container)
{
    const CTypePopUp* type = GetTypePopUp(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    // Without Bitmap1 the pop-up gets a zero-size rectangle at x, y.
    const double width = type->Bitmap1 ? type->Bitmap1->getWidth() : 0;
    const double height = type->Bitmap1 ? type->Bitmap1->getHeight() : 0;
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CPopUp> popUp =
        makeOwned<CPopUp>(sizeRect(x, y, width, height), type->Bitmap1, type->Bitmap2, type->Bitmap3,
                          type->Bitmap4, kBuilderOffset, proxy_, into);
    return place(*this, popUp, into, index);
}

CElementClavierNouveau* CInterfaceComposantGraphique::InitClavierNouveau(int64_t x, int64_t y, int64_t tag,
                                                                         int64_t n,
                                                                         IControlListener* listener,
                                                                         CViewContainer* container)
{
    // The keyboard is handed the type record itself, besides its octave range, note range and
    // background.
    CTypeClavierNouveau* type = GetTypeClavierNouveau(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CElementClavierNouveau> keyboard = makeOwned<CElementClavierNouveau>(
        sizeRect(x, y, type->Width, type->Height), listener, static_cast<int32_t>(tag), proxy_,
        type->FirstOctave, type->LastOctave, type->FirstNote, type->LastNote, type, type->Background);
    keyboard->setControl(true);
    return place(*this, keyboard, into, tag);
}

CAffichageGrid* CInterfaceComposantGraphique::InitAffichageGrid(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                                IControlListener* listener,
                                                                CViewContainer* container)
{
    // Returns null when n names no grid type.
    const CTypeAffichageGrid* type = GetTypeAffichageGrid(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CAffichageGrid> grid = makeOwned<CAffichageGrid>(
        sizeRect(x, y, type->Width, type->Height), listener, static_cast<int32_t>(tag), proxy_,
        type->Background, type->Capacity, type->ColourFlag);
    return place(*this, grid, into, tag);
}

CComposant2D* CInterfaceComposantGraphique::InitComposant2D(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                            IControlListener* listener,
                                                            CViewContainer* container)
{
    // Returns null when n names no 2D pad type.
    const CTypeComposant2D* type = GetTypeComposant2D(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CComposant2D> pad = makeOwned<CComposant2D>(sizeRect(x, y, type->Width, type->Height),
                                                              listener, static_cast<int32_t>(tag), proxy_,
                                                              type->Background, type->Second, type->Capacity);
    // The pad is always made transparent.
    pad->setTransparency(true);
    return place(*this, pad, into, tag);
}

CChoix* CInterfaceComposantGraphique::InitChoix(int64_t x, int64_t y, int64_t tag, int64_t n, int64_t count,
                                                const char* const* texts, IControlListener* listener,
                                                CViewContainer* container)
{
    // Returns null when n names no menu type.
    const CTypeChoix* type = GetTypeChoix(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    // A type with no Bitmap1 places the menu in an empty rectangle at the origin, ignoring x and
    // y.
    const CRect size = type->Bitmap1 ? sizeRect(x, y, type->Width, type->Height) : CRect(0, 0, 0, 0);
    CViewContainer* into = controls::target(*this, container);
    // The argument order gives Bitmap3 the pressed role (the picture ChangementTypeComposant
    // switches to for type 0) and Bitmap2 the second one.
    SharedPointer<CChoix> menu =
        makeOwned<CChoix>(size, listener, static_cast<int32_t>(tag), type->Bitmap1, type->Bitmap3,
                          type->Bitmap2, type->Style, type->Number, proxy_);
    // The pointer place returns is not needed, because menu.get() is returned at the end.
    place(*this, menu, into, tag);
    // A null texts array or a count of zero or less adds no entry. Every entry added is enabled.
    for (int64_t i = 0; texts && i < count; ++i)
        menu->AjoutMenu(texts[i], 1);
    // Runs after the entries exist, so the entry named by the parameter's current value can be
    // made current. It reads proxy_ without a null check.
    menu->MiseAJourComposant(static_cast<int32_t>(tag), proxy_->getParameter(static_cast<int32_t>(tag)));
    menu->setFont(type->Font);
    menu->setFontColor(type->Colour1);
    return menu.get();
}

CAfficheTexte* CInterfaceComposantGraphique::InitAfficheTexte(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                              IControlListener* listener,
                                                              CViewContainer* container)
{
    // Returns null when n names no text type.
    const CTypeAfficheTexte* type = GetTypeAfficheTexte(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CAfficheTexte> label = makeOwned<CAfficheTexte>(
        sizeRect(x, y, type->Width, type->Height), listener, static_cast<int32_t>(tag), type->Background,
        type->Style, proxy_, into, type->Texte);
    label->setFontColor(type->FontColour);
    label->setFont(type->Font);
    // setStyle(0) runs after construction, once the type's style has already been given to the
    // constructor.
    label->setStyle(0);
    label->setTransparency(true);
    return place(*this, label, into, tag);
}

CEditTexte* CInterfaceComposantGraphique::InitEditTexte(int64_t x, int64_t y, int64_t tag, int64_t n,
                                                        IControlListener* listener, CViewContainer* container)
{
    // Edit fields are looked up in the same type table as the labels, and no Texte is passed to
    // them.
    const CTypeAfficheTexte* type = GetTypeAfficheTexte(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    CViewContainer* into = controls::target(*this, container);
    SharedPointer<CEditTexte> field =
        makeOwned<CEditTexte>(sizeRect(x, y, type->Width, type->Height), listener, static_cast<int32_t>(tag),
                              type->Background, type->Style, proxy_, into);
    field->setFontColor(type->FontColour);
    field->setFont(type->Font);
    field->setStyle(0);
    // SecondColour becomes the field's back colour, which only edit fields are given.
    field->setBackColor(type->SecondColour);
    field->setTransparency(true);
    return place(*this, field, into, tag);
}

} // namespace velto
