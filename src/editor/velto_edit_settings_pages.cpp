// VeltoEdit: the settings area's mask-sequencer and modulation pages, and the MIDI settings panel.
#include "controls/bitmap_cache.h"
#include "controls/choice_menu.h"
#include "controls/linear_fader.h"
#include "controls/mask_grid.h"
#include "controls/modulation_pad.h"
#include "controls/parameter_indices.h"
#include "editor/modulation_menus.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/view_container.h"

#include <array>
#include <cstring>

namespace velto
{
namespace
{

constexpr int32_t kLocatorCount = 16;
constexpr int32_t kMenuRecord = 9;
constexpr int32_t kSubMenuRecord = 3; // no picture: a sub-menu is never drawn or clicked by itself
constexpr int32_t kMidiParameterCount = kLastMidiLearnable + 1;
constexpr std::size_t kParameterNameSize = 64;

/// The joystick's two elements: picture, horizontal and vertical parameters, hit height.
struct PadElement
{
    int32_t picture, xTag, yTag, hitHeight;
};
constexpr std::array<PadElement, 2> kPadElements = {{{112, 79, 78, 1}, {111, 80, 78, 2}}};

} // namespace

void VeltoEdit::ConstructionLeMasque()
{
    // Builds the mask page from the layout named "mask", and runs afterMaskControl on each control
    // as it is made.
    buildLayoutPanel(EditorPanel::LeMasque, "mask",
                     [this](const layout::Control& c, CControl* built) { afterMaskControl(c, built); });
}

void VeltoEdit::afterMaskControl(const layout::Control& c, CControl* built)
{
    // A control that failed to build gets no extra setup.
    if (!built)
        return;
    if (c.tag == kParamGridPosition)
    {
        // Handle images 0 to 2 go with zoom steps 1, 4 and 8; the plug-in picks one by the zoom.
        if (auto* fader = dynamic_cast<CBoutonLineaire*>(built))
            for (int32_t i = 0; i < 3; ++i)
                fader->setImageBouton(
                    i, CGestionBitMap::getBitmap(gestionFullReduced(22 + i), 0, 0, 1.0, nullptr, 1));
    }
    else if (c.tag == kTagSequencerMenu)
    {
        // This is null when the control is not a CChoix. The hover flag is cleared so that
        // hoverTick starts with the sequencer menu in its non-hovered state.
        menuPresetsSequencer_ = dynamic_cast<CChoix*>(built);
        hover450_ = 0;
    }
    else if (c.tag == kTagMaskGrid)
    {
        // The grid pointer is kept for the later grid updates. A control of another class leaves
        // it null, and those updates then do nothing.
        grid_ = dynamic_cast<CAffichageGrid*>(built);
        if (!grid_)
            return;
        for (int32_t n = 0; n < kLocatorCount; ++n)
        {
            // Each locator owns a block of kLocatorParamStride parameters and uses the first five
            // of them, plus its own select parameter. For locator 2, that block starts at
            // kFirstLocatorParam + 2 × stride.
            const int32_t first = kFirstLocatorParam + kLocatorParamStride * n;
            grid_->AddElement(first, first + 1, first + 2, kFirstLocatorSelectParam + n, first + 3,
                              first + 4);
        }
        grid_->setOnlyRefresh(2, 0);
        // Skins 1 and 2 take mask colour 1, and every other skin takes colour 2.
        grid_->setColorMasque(skin_ == 1 || skin_ == 2 ? 1 : 2);
    }
}

void VeltoEdit::ConstructionModulation()
{
    const layout::Page* page = layout::findPage("modulation");
    PanelState& state = panelState(EditorPanel::Modulation);
    // The panel is marked hidden before the page lookup. A missing page therefore leaves it hidden
    // and without a container.
    state.shown = 0;
    if (!page)
        return;
    state.container = makePanel(gestionFondReduced(page->background), page->x, page->y);
    CViewContainer* container = state.container.get();
    for (const layout::Control& c : page->controls)
    {
        if (isDestinationMenuTag(c.tag))
        {
            // Destination menus skip buildControl, because each needs a top menu with one sub-menu
            // per category.
            InitChoixDestination(TX(c.x), TY(c.y), c.tag, container);
            continue;
        }
        CControl* built = buildControl(c, container, page->x, page->y);
        // Only the pad carrying the stick tag receives the two joystick elements. Any other pad is
        // left as built.
        if (auto* pad = dynamic_cast<CComposant2D*>(built); pad && c.tag == kParamStickControl)
        {
            for (const PadElement& e : kPadElements)
            {
                CBitmap* picture =
                    CGestionBitMap::getBitmap(gestionFullReduced(e.picture), 0, 0, 1.0, nullptr, 1);
                pad->AddElement(picture, picture, e.xTag, e.yTag, -1, 1, 0, 1, e.hitHeight, 1, 0);
            }
        }
        else if (auto* menu = dynamic_cast<CChoix*>(built); menu && isSourceMenuTag(c.tag))
        {
            for (const MenuEntry& entry : sourceMenu())
                menu->AjoutMenu(entry.text, 1);
            // The same value-to-entry mapping as the plug-in's updates: never a separator.
            const int32_t source = storedMenuNumber(bridge_->getParameter(c.tag), kSourceNumbers);
            menu->MiseAJourComposant(c.tag, static_cast<float>(sourceEntry(source)));
        }
    }
}

CChoix* VeltoEdit::InitChoixDestination(int32_t x, int32_t y, int32_t tag, CViewContainer* container)
{
    // If the skin table cannot make the top menu, the caller gets null and no sub-menus are built.
    CChoix* top = skinTable_->InitChoix(x, y, tag, kMenuRecord, 0, nullptr, this, container);
    if (!top)
        return nullptr;
    top->AjoutMenu(destinationMenuTitle(0), 1);
    for (int32_t category = 1; category <= kDestinationCategoryCount; ++category)
    {
        CChoix* sub = skinTable_->InitChoix(x, y, destinationSubMenuTag(category), kSubMenuRecord, 0, nullptr,
                                            this, container);
        // A category whose sub-menu cannot be made is left out of the top menu.
        if (!sub)
            continue;
        for (const MenuEntry& entry : destinationSubMenu(category))
            sub->AjoutMenu(entry.text, 1);
        // Choices in the sub-menu are reported under the top menu's tag, not under the sub-menu's
        // own tag.
        sub->SetTagGlobal(tag);
        top->AjoutSousMenu(sub, destinationMenuTitle(category));
    }
    top->SetSousMenuDisplayMode(1, 0);
    return top;
}

void VeltoEdit::ConstructionMIDI2()
{
    // The lambda fills this in while the panel is built. If no parameter menu appears, it stays
    // null and the name loop below does not run.
    CChoix* parameters = nullptr;
    CViewContainer* container = buildLayoutPanel(EditorPanel::MIDI2, "midi",
                                                 [&parameters](const layout::Control& c, CControl* built)
                                                 {
                                                     if (c.tag == kTagMidiParameterMenu)
                                                         parameters = dynamic_cast<CChoix*>(built);
                                                 });
    // Item i stands for parameter i; a parameter without a long name gives an empty item.
    for (int32_t i = 0; parameters && i < kMidiParameterCount; ++i)
    {
        // The buffer starts zeroed and strncpy copies at most 63 characters, so the last byte
        // always terminates the name.
        char name[kParameterNameSize] = {};
        if (const char* text = bridge_->ParamName(i, 1))
            std::strncpy(name, text, sizeof name - 1);
        parameters->AjoutMenu(name, 1);
    }
    if (container)
    {
        // dialogHoverTick subtracts this origin from the mouse position to find the control under
        // the pointer.
        midiOriginX_ = static_cast<int32_t>(container->getViewSize().left);
        midiOriginY_ = static_cast<int32_t>(container->getViewSize().top);
    }
    midiIndex_ = 0;
    // The parameter menu starts in type 0 with its hover flag clear. So dialogHoverTick changes
    // nothing until the pointer first enters the menu, and switches it to type 1 when the pointer
    // leaves.
    ChangementTypeComposant(kTagMidiParameterMenu, 0);
    hover448_ = 0;
}

} // namespace velto
