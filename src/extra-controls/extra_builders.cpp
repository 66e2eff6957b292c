/*
 * Thirteen builders that each turn record n of one kind from the factory into a live control. Each
 * looks the record up by n and returns null before building anything when the record is absent or
 * lacks a bitmap that it needs. Each then takes its rectangle from the record's width and height
 * or from its background bitmap, and asks controls::target for the container. It makes the control
 * with makeOwned, passing the factory's proxy, sets the flags its kind needs, and hands the
 * control with its tag to place. The value place returns is what the caller gets back.
 */
#include "extra-controls/extra_builders.h"

#include "controls/builder_helpers.h"
#include "controls/control_factory.h"
#include "extra-controls/bar_meter.h"
#include "extra-controls/compressor_display.h"
#include "extra-controls/led.h"
#include "extra-controls/multi_meter.h"
#include "extra-controls/needle_meter.h"
#include "extra-controls/older_keyboard.h"
#include "extra-controls/pin_matrix.h"
#include "extra-controls/pin_matrix_grid.h"
#include "extra-controls/scrolling_animation.h"
#include "extra-controls/frequency_display.h"
#include "extra-controls/step_curve_display.h"
#include "extra-controls/step_sequencer_display.h"
#include "extra-controls/text_button.h"
#include "platform/gui/frame.h"

namespace velto
{

namespace
{

// Only InitLed uses this offset, and it passes the value to the CLed constructor unchanged.
const CPoint kLedOffset(1, 0); // the LED answers the hit test one pixel to the right of its picture

} // namespace

using controls::place;
using controls::sizeRect;

// Besides a missing record, a record whose Strip bitmap is null also yields null, because the
// strip is what the LED draws. The rectangle comes from the record's Width and ImageHeight, not
// from the bitmap's own size.
CLed* InitLed(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag, int64_t n,
              IControlListener* listener, CViewContainer* container)
{
    const CTypeLed* type = factory.GetTypeLed(static_cast<int32_t>(n));
    if (!type || !type->Strip)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->ImageHeight);
    // The same container goes to the constructor and to place, so the LED is built for the
    // container it is added to.
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CLed> led = makeOwned<CLed>(
        size, listener, static_cast<int32_t>(tag), type->ImageCount, type->ImageHeight, type->Inverted,
        type->Strip, type->SecondStrip, kLedOffset, factory.getInterfaceEffetVst(), into);
    // Transparency is always on for LEDs and is not read from the record, unlike the VU meters.
    led->setTransparency(true);
    return place(factory, led, into, tag);
}

// Only this builder uses dx and dy. They shift the button's rectangle into window coordinates to
// give the hit rectangle that the button receives besides its own rectangle.
CBoutonText* InitBoutonText(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                            int64_t n, int32_t dx, int32_t dy, IControlListener* listener,
                            CViewContainer* container)
{
    const CTypeBoutonText* type = factory.GetTypeBoutonText(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->Height);
    // windowRect gets the caller's container, which may be null, not the one target picks on the
    // next line.
    const CRect hit = controls::windowRect(size, dx, dy, container);
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CBoutonText> button =
        makeOwned<CBoutonText>(size, listener, static_cast<int32_t>(tag), type->Background, type->Alternate,
                               factory.getInterfaceEffetVst(), into, type->Height, type->Width,
                               type->Sensitivity, hit, type->BlankAtZero);
    // setControl(true) is also called on both matrices and the keyboard. The other builders leave
    // it as constructed.
    button->setControl(true);
    return place(factory, button, into, tag);
}

// No listener is taken, and the constructor gets no tag, yet place still receives the tag. Nothing
// but the record's presence is checked, so a record with no bitmaps still builds a view.
CAnimationHorizontale* InitAnimation(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                                     int64_t n, CViewContainer* container)
{
    const CTypeAnimation* type = factory.GetTypeAnimation(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->Height);
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CAnimationHorizontale> view =
        makeOwned<CAnimationHorizontale>(size, type->TileWidth, factory.getInterfaceEffetVst(), into);
    return place(factory, view, into, tag);
}

// A missing Background bitmap also gives null, because the rectangle is measured from it on the
// next lines.
CVuMetre* InitVuMetre(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag, int64_t n,
                      IControlListener* listener, CViewContainer* container)
{
    const CTypeVuMetre* type = factory.GetTypeVuMetre(static_cast<int32_t>(n));
    if (!type || !type->Background)
        return nullptr;
    // This line dereferences Background, so the null check above must stay in front of it.
    const CRect size = sizeRect(x, y, type->Background->getWidth(), type->Background->getHeight());
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CVuMetre> meter = makeOwned<CVuMetre>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), into, type->ScaleVariant,
        type->SegmentCount, type->SegmentPitch, type->ColumnOffsetX, type->ColumnOffsetY, type->ReferenceX,
        type->ReferenceY, type->Background, type->Unlit, type->OneThird, type->TwoThirds, type->Full);
    // The record's Transparent field decides transparency here and in InitVuMetreMulti and both
    // matrix builders.
    meter->setTransparency(type->Transparent);
    return place(factory, meter, into, tag);
}

CVuMetreMulti* InitVuMetreMulti(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                                int64_t n, IControlListener* listener, CViewContainer* container)
{
    const CTypeVuMetreMulti* type = factory.GetTypeVuMetreMulti(static_cast<int32_t>(n));
    if (!type || !type->Background)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Background->getWidth(), type->Background->getHeight());
    CViewContainer* into = controls::target(factory, container);
    // Unlike InitVuMetre, this constructor is not given the container. `into` is used only by
    // place.
    SharedPointer<CVuMetreMulti> meter = makeOwned<CVuMetreMulti>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), type->Channels,
        type->Segments, type->Background, type->Unlit, type->Low, type->High, type->Top);
    meter->setTransparency(type->Transparent);
    return place(factory, meter, into, tag);
}

// Needs a Background bitmap for its size, like the other meters. The Needle bitmap is passed
// through without a check.
CVuMetreAiguille* InitVuMetreAiguille(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                      int64_t tag, int64_t n, IControlListener* listener,
                                      CViewContainer* container)
{
    const CTypeVuMetreAiguille* type = factory.GetTypeVuMetreAiguille(static_cast<int32_t>(n));
    if (!type || !type->Background)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Background->getWidth(), type->Background->getHeight());
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CVuMetreAiguille> meter =
        makeOwned<CVuMetreAiguille>(size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(),
                                    type->ImageCount, type->Case, type->Background, type->Needle);
    // Transparency is forced on, whatever the record's settings are.
    meter->setTransparency(true);
    return place(factory, meter, into, tag);
}

CAffichageNivComp* InitAffichageNivComp(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                        int64_t tag, int64_t n, IControlListener* listener,
                                        CViewContainer* container)
{
    const CTypeAffichageNivComp* type = factory.GetTypeAffichageNivComp(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    // Width and Height are cast to double explicitly before sizing, as in InitAffichageCourbe.
    const CRect size = sizeRect(x, y, static_cast<double>(type->Width), static_cast<double>(type->Height));
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CAffichageNivComp> display =
        makeOwned<CAffichageNivComp>(size, listener, static_cast<int32_t>(tag),
                                     factory.getInterfaceEffetVst(), type->Channels, type->Background);
    display->setTransparency(true);
    // The container is attached after construction through setContainer, as InitAffichageCourbe
    // also does, and not through the constructor.
    display->setContainer(into);
    return place(factory, display, into, tag);
}

CMatriceSwitch* InitMatriceSwitch(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                                  int64_t n, IControlListener* listener, CViewContainer* container)
{
    const CTypeMatriceSwitch* type = factory.GetTypeMatriceSwitch(static_cast<int32_t>(n));
    // Three things must be present: the record, its Background, and the first entry of its
    // Positive bitmaps. Any one missing gives null.
    if (!type || !type->Background || !type->Positive[0])
        return nullptr;
    const CRect size = sizeRect(x, y, type->Background->getWidth(), type->Background->getHeight());
    CViewContainer* into = controls::target(factory, container);
    // The layout is copied field by field from the record. A field added to the record reaches the
    // matrix only if it is also copied here.
    stMatriceLayout layout;
    layout.rows = type->Rows;
    layout.columns = type->Columns;
    layout.hitCentreY = type->HitCentreY;
    layout.hitCentreX = type->HitCentreX;
    layout.rowBarCentreY = type->RowBarCentreY;
    layout.rowBarBaseX = type->RowBarBaseX;
    layout.columnBarBaseY = type->ColumnBarBaseY;
    layout.columnBarCentreX = type->ColumnBarCentreX;
    layout.pinCentreY = type->PinCentreY;
    layout.pinCentreX = type->PinCentreX;
    layout.columnPitch = type->ColumnPitch;
    layout.rowPitch = type->RowPitch;
    layout.hitHeight = type->HitHeight;
    layout.hitWidth = type->HitWidth;
    // The bitmap set is gathered the same way. Only Background and Positive[0] were checked, so
    // the other bitmaps may be null here.
    stMatriceBitmaps bitmaps;
    bitmaps.positive = type->Positive;
    bitmaps.negative = type->Negative;
    bitmaps.spare = type->Spare;
    bitmaps.background = type->Background;
    bitmaps.rowBar = type->RowBar;
    bitmaps.columnBar = type->ColumnBar;
    SharedPointer<CMatriceSwitch> matrix = makeOwned<CMatriceSwitch>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), layout, bitmaps);
    matrix->setTransparency(type->Transparent);
    matrix->setControl(true);
    return place(factory, matrix, into, tag);
}

CMatriceSwitchNouvelle* InitMatriceSwitchNouvelle(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                                  int64_t tag, int64_t n, IControlListener* listener,
                                                  CViewContainer* container)
{
    const CTypeMatriceSwitchNouvelle* type = factory.GetTypeMatriceSwitchNouvelle(static_cast<int32_t>(n));
    // Requires a Pin bitmap as well as a Background. PinStrip is passed without a check.
    if (!type || !type->Background || !type->Pin)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Background->getWidth(), type->Background->getHeight());
    CViewContainer* into = controls::target(factory, container);
    // As in InitMatriceSwitch, each grid field is copied from the record by hand, including Spare1
    // and Spare2.
    stMatriceGridLayout layout;
    layout.rows = type->Rows;
    layout.columns = type->Columns;
    layout.firstCellY = type->FirstCellY;
    layout.firstCellX = type->FirstCellX;
    layout.pinOffsetX = type->PinOffsetX;
    layout.pinOffsetY = type->PinOffsetY;
    layout.cellWidth = type->CellWidth;
    layout.cellHeight = type->CellHeight;
    layout.spare1 = type->Spare1;
    layout.spare2 = type->Spare2;
    SharedPointer<CMatriceSwitchNouvelle> matrix = makeOwned<CMatriceSwitchNouvelle>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), layout, type->Pin,
        type->PinStrip, type->Frames, type->Background);
    matrix->setTransparency(type->Transparent);
    matrix->setControl(true);
    return place(factory, matrix, into, tag);
}

// No bitmap is checked and no flag is set. The rectangle comes only from the record's Width and
// Height.
CAffichageStepSeq* InitAffichageStepSeq(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                        int64_t tag, int64_t n, IControlListener* listener,
                                        CViewContainer* container)
{
    const CTypeAffichageStepSeq* type = factory.GetTypeAffichageStepSeq(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->Height);
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CAffichageStepSeq> display = makeOwned<CAffichageStepSeq>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), type->Background,
        type->Lines, type->Steps, type->Spare);
    return place(factory, display, into, tag);
}

CElementClavier* InitClavier(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                             int64_t n, IControlListener* listener, CViewContainer* container)
{
    const CTypeClavier* type = factory.GetTypeClavier(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->Height);
    CViewContainer* into = controls::target(factory, container);
    // The record pointer itself is handed to the keyboard, along with the octave and semitone
    // ranges read from it.
    SharedPointer<CElementClavier> keyboard = makeOwned<CElementClavier>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), type->FirstOctave,
        type->LastOctave, type->FirstSemitone, type->LastSemitone, type, type->Background);
    keyboard->setControl(true);
    return place(factory, keyboard, into, tag);
}

// The two int32_t parameters are accepted and ignored. Unlike InitBoutonText, no window-relative
// hit rectangle is computed.
CAffichageDisplay* InitDisplay(CInterfaceComposantGraphique& factory, int64_t x, int64_t y, int64_t tag,
                               int64_t n, int32_t, int32_t, IControlListener* listener,
                               CViewContainer* container)
{
    const CTypeAffichageDisplay* type = factory.GetTypeDisplay(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, type->Width, type->Height);
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CAffichageDisplay> display = makeOwned<CAffichageDisplay>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), type->Background,
        type->Second, type->ColumnsPerPixel, type->LineMode);
    // Transparency is forced on, as the frequency display always draws its own background bitmap.
    display->setTransparency(true);
    return place(factory, display, into, tag);
}

CAffichageCourbe* InitAffichageCourbe(CInterfaceComposantGraphique& factory, int64_t x, int64_t y,
                                      int64_t tag, int64_t n, IControlListener* listener,
                                      CViewContainer* container)
{
    const CTypeAffichageCourbe* type = factory.GetTypeAffichageCourbe(static_cast<int32_t>(n));
    if (!type)
        return nullptr;
    const CRect size = sizeRect(x, y, static_cast<double>(type->Width), static_cast<double>(type->Height));
    CViewContainer* into = controls::target(factory, container);
    SharedPointer<CAffichageCourbe> display = makeOwned<CAffichageCourbe>(
        size, listener, static_cast<int32_t>(tag), factory.getInterfaceEffetVst(), type->Capacity,
        type->Curves, type->TriggerRows, type->LeftOffset1, type->LeftOffset2, type->LeftOffset4,
        type->LegendX, type->LegendY, type->LegendSpacing, type->LegendLength, type->Background);
    display->setTransparency(true);
    display->setContainer(into);
    return place(factory, display, into, tag);
}

} // namespace velto
