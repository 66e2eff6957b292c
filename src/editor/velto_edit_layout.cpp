// VeltoEdit: building a page or dialog from its layout table — the container with its background picture,
// then each control with the skin table's builder of its kind.
#include "controls/bitmap_cache.h"
#include "controls/choice_menu.h"
#include "controls/dual_knob.h"
#include "controls/linear_fader.h"
#include "controls/mask_grid.h"
#include "controls/modulation_pad.h"
#include "controls/multi_position_switch.h"
#include "controls/on_screen_keyboard.h"
#include "controls/push_button.h"
#include "controls/rotary_knob.h"
#include "controls/text_controls.h"
#include "controls/two_state_switch.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/view_container.h"

namespace velto
{

// Loads the picture by its id and sizes the container to it, placed at x and y. A picture that
// fails to load gives an empty container of zero size with no background, and the controls are
// still built into it.
SharedPointer<CViewContainer> VeltoEdit::makePanel(int32_t pictureId, int32_t x, int32_t y)
{
    CBitmap* picture = CGestionBitMap::getBitmap(pictureId, 0, 0, 1.0, nullptr, 1);
    const CCoord width = picture ? picture->getWidth() : 0;
    const CCoord height = picture ? picture->getHeight() : 0;
    auto container = makeOwned<CViewContainer>(CRect(x, y, x + width, y + height));
    if (picture)
        container->setBackground(picture);
    return container;
}

// Centred on the background's width, or on the editor rectangle's right edge when there is no
// background. Only the picture's half-width is floored before the subtraction, and the result is
// truncated. For example, a window 801 wide and a picture 301 wide give 400.5 - 150 = 250.5, which
// becomes 250.
int32_t VeltoEdit::dialogLeft(int32_t pictureId) const
{
    // Centred on the window: W / 2 - floor(w / 2), W the background's width as a real number.
    const CPoint size = CGestionBitMap::getSizeBitmap(pictureId, 0, 0);
    const double windowWidth = background_ ? background_->getWidth() : rect.right;
    const auto width = static_cast<int32_t>(size.x);
    return static_cast<int32_t>(windowWidth / 2.0 - width / 2);
}

// Turns the layout's coordinates into window coordinates with TX and TY, then hands them to the
// skin table's builder for the kind. A kind outside the listed cases builds nothing and yields
// nullptr.
CControl* VeltoEdit::buildControl(const layout::Control& c, CViewContainer* container, int32_t x0, int32_t y0)
{
    using layout::Kind;
    CInterfaceComposantGraphique& table = *skinTable_;
    const int64_t x = TX(c.x);
    const int64_t y = TY(c.y);
    switch (c.kind)
    {
    case Kind::Knob:
        return table.InitBoutonRotatif(x, y, c.tag, c.record, x0, y0, this, container);
    case Kind::Dual:
        return table.InitBoutonRotatifDouble(x, y, c.tag, c.tag2, c.record, x0, y0, this, container);
    case Kind::Fader:
        return table.InitBoutonLineaire(x, y, c.tag, c.record, x0, y0, this, container);
    case Kind::Selector:
        return table.InitSwitchXPos(x, y, c.tag, c.record, x0, y0, this, container);
    case Kind::Toggle:
        return table.InitSwitch(x, y, c.tag, c.record, x0, y0, this, container);
    case Kind::Button: // never a hover pop-up
        return table.InitKick(x, y, 0, c.tag, c.record, x0, y0, this, container);
    // A menu gets 0 and nullptr where the other kinds get the panel origin x0 and y0.
    case Kind::Menu:
        return table.InitChoix(x, y, c.tag, c.record, 0, nullptr, this, container);
    case Kind::Label:
        return table.InitAfficheTexte(x, y, c.tag, c.record, this, container);
    case Kind::Field:
        return table.InitEditTexte(x, y, c.tag, c.record, this, container);
    case Kind::Pad:
        return table.InitComposant2D(x, y, c.tag, c.record, this, container);
    case Kind::Grid:
        return table.InitAffichageGrid(x, y, c.tag, c.record, this, container);
    case Kind::Keyboard:
        return table.InitClavierNouveau(x, y, c.tag, c.record, this, container);
    }
    return nullptr;
}

// The callback runs for every layout entry, including those whose builder returned nullptr. A
// callback must therefore accept a null control, as the information dialog's dynamic_cast does
// when it stores a null menu slot.
void VeltoEdit::buildControls(std::span<const layout::Control> controls, CViewContainer* container,
                              int32_t x0, int32_t y0, const AfterBuild& after)
{
    for (const layout::Control& c : controls)
    {
        CControl* built = buildControl(c, container, x0, y0);
        if (after)
            after(c, built);
    }
}

// Marks the panel hidden before anything else, even when no page has this name. In that case it
// returns nullptr and leaves the earlier container in place. A dialog page keeps its background
// and is centred horizontally. Any other page uses gestionFondReduced of its background at the
// page's own x. The panel's left edge and page->y become the origin handed to every control.
CViewContainer* VeltoEdit::buildLayoutPanel(EditorPanel p, std::string_view layoutName,
                                            const AfterBuild& after)
{
    const layout::Page* page = layout::findPage(layoutName);
    PanelState& state = panelState(p);
    state.shown = 0;
    if (!page)
        return nullptr;
    const int32_t picture = page->dialog ? page->background : gestionFondReduced(page->background);
    const int32_t x = page->dialog ? dialogLeft(picture) : page->x;
    state.container = makePanel(picture, x, page->y);
    buildControls(page->controls, state.container.get(), x, page->y, after);
    return state.container.get();
}

} // namespace velto
