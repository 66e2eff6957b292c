// VeltoEdit: the plug-in's updates of controls and panels, and the hover pop-up.
#include "controls/choice_menu.h"
#include "controls/mask_grid.h"
#include "controls/parameter_indices.h"
#include "controls/parameter_popup.h"
#include "editor/hover_texts.h"
#include "editor/modulation_menus.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{

constexpr int32_t kLastPopUpParameter = kGlobalKnobs.last;
constexpr int32_t kFirstSwitchParameter =
    kLayerSwitches.first; // the switches' parameters, from the oscillator ranges
constexpr int32_t kLastSwitchParameter = kParamGeneralOn; // to the general on/off (then come the buttons)
constexpr int32_t kTicksBeforePopUp = 5;                  // the pop-up shows on the sixth tick over one index
constexpr CCoord kPopUpGap = 2;                           // pixels between the control and its pop-up
constexpr int32_t kNoticeTicks = 45;                      // about one and a half seconds of idle

/// The window rectangle of view.
CRect frameRectOf(const CView& view)
{
    CRect rect = view.getViewSize();
    CPoint origin = rect.getTopLeft();
    view.localToFrame(origin);
    rect.offset(origin.x - rect.left, origin.y - rect.top);
    return rect;
}

} // namespace

CRect VeltoEdit::placePopUp(const CRect& control, CCoord width, CCoord height, const CRect& window)
{
    // Centred on the control, just above it, or just below it where the window's top is too near; always
    // wholly inside the window.
    CCoord left = std::floor(control.left + (control.getWidth() - width) / 2);
    left = std::max(window.left, std::min(left, window.right - width));
    CCoord top = control.top - kPopUpGap - height;
    if (top < window.top)
        top = control.bottom + kPopUpGap;
    top = std::max(window.top, std::min(top, window.bottom - height));
    return CRect(left, top, left + width, top + height);
}

CRect VeltoEdit::popUpAnchor(const CPoint& mouse) const
{
    if (editInProgress_ && editedControl_)
        return frameRectOf(*editedControl_);
    CView* view = frame->getViewAt(mouse, true);
    if (view && view->getControl())
        return frameRectOf(*view);
    return CRect(mouse.x, mouse.y, mouse.x + 1, mouse.y + 1);
}

void VeltoEdit::MiseAjourComposantGraphique(int32_t index, float value)
{
    if (!hasWindow())
        return;
    if (isDestinationMenuTag(index))
    {
        int32_t category = 0;
        int32_t entry = 0;
        if (destinationPosition(storedMenuNumber(value, kDestinationNumbers), category, entry))
            skinTable_->MiseAJourMenuSousMenu(index, static_cast<float>(category), static_cast<float>(entry));
        return;
    }
    if (isSourceMenuTag(index))
    {
        skinTable_->MiseAjourComposantGraphique(
            index, static_cast<float>(sourceEntry(storedMenuNumber(value, kSourceNumbers))));
        return;
    }
    // The joystick's parameters have no controls of their own: the pad shows them under its tag, so that
    // it follows the wheel, the bend and the pressure the plug-in reports from MIDI.
    if (kStickParameters.contains(index))
        index = kParamStickControl;
    if (index == kParamStickControl && dialogOpen_)
        return;
    skinTable_->MiseAjourComposantGraphique(index, value);
}

void VeltoEdit::ChangementTypeComposant(int32_t index, int32_t type)
{
    if (built_ && skinTable_)
        skinTable_->ChangementTypeComposantGraphique(index, type);
}

void VeltoEdit::AddRemoveComposant(int32_t index, int32_t present)
{
    if (frame && skinTable_)
        skinTable_->AddRemoveComposant(index, present);
}

void VeltoEdit::MiseAJourClavier(int32_t index, int32_t note, int32_t state)
{
    if (built_ && skinTable_)
        skinTable_->MiseAJourClavier(index, note, state);
}

void VeltoEdit::MiseAJourTempsGrid(float time, float second)
{
    if (built_ && grid_)
        grid_->MajPositionCourante(time, second);
}

void VeltoEdit::MiseAJourGrid(int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (built_ && grid_)
        grid_->SetMesure(a, b, c, d);
}

void VeltoEdit::ZoomGrid(float zoom, float offset)
{
    if (built_ && frame && grid_)
        grid_->setZoom(zoom, offset);
}

void VeltoEdit::MiseAJourFiltreSerie(float value)
{
    if (built_ && frame)
        SelectionFiltreSerie(value);
}

void VeltoEdit::MiseAJourSettings(float value)
{
    if (built_ && frame)
        SelectionAffichageEnvLfo(value);
}

void VeltoEdit::MiseAJourKeyb(float value)
{
    if (built_ && frame)
        SelectionAffichageKeyb(value);
}

// ---------------------------------------------------------------------------------------------------------
// Hover pop-ups

int32_t VeltoEdit::IsIndexPopup(int32_t index)
{
    return (index >= 0 && index <= kLastPopUpParameter) || kLfoRateShortcuts.contains(index) ? 1 : 0;
}

int32_t VeltoEdit::IsMouseInContainer(const CPoint& mouse, int32_t* x, int32_t* y, CViewContainer* container)
{
    if (container && container->getViewSize().pointInside(mouse))
    {
        *x = static_cast<int32_t>(container->getViewSize().left);
        *y = static_cast<int32_t>(container->getViewSize().top);
        return 1;
    }
    *x = 0;
    *y = 0;
    return 0;
}

bool VeltoEdit::hasPopUp(int32_t index)
{
    if (IsIndexPopup(index))
        return true;
    // The switches and menus show their name and value too, as the help page says: those of the
    // parameters the plug-in names, and those the editor names itself.
    if (!hoverName(index).empty())
        return true;
    if (index < kFirstSwitchParameter || index > kLastSwitchParameter || !bridge_)
        return false;
    const char* name = bridge_->ParamName(index, 0);
    return name && name[0] != '\0';
}

CChoix* VeltoEdit::shownMenu(int32_t tag) const
{
    auto menuIn = [tag](const CViewContainer* container) -> CChoix*
    {
        for (int32_t i = 0; container && i < container->getNbViews(); ++i)
            if (auto* menu = dynamic_cast<CChoix*>(container->getView(i)); menu && menu->getTag() == tag)
                return menu;
        return nullptr;
    };
    if (CChoix* menu = menuIn(frame))
        return menu;
    for (const PanelState& state : panels_)
        if (state.shown)
            if (CChoix* menu = menuIn(state.container.get()))
                return menu;
    return nullptr;
}

std::string VeltoEdit::controlLine(int32_t index, int32_t withName)
{
    std::string name = bridge_->ParamName(index, 0);
    if (name.empty())
        name = hoverName(index);
    std::string value;
    if (const CChoix* menu = isHoverMenu(index) ? shownMenu(index) : nullptr)
        value = menu->shownTitle() ? menu->shownTitle() : "";
    else if (const std::string_view position = switchPositionText(index, bridge_->getParameter(index));
             !position.empty())
        value = position;
    else
    {
        // Every value text counts here, one character long too (a range's "8").
        value = bridge_->ParamToValue(index);
        const std::string unit = bridge_->ParamToUnit(index);
        if (!unit.empty())
            value += " " + unit;
    }
    return withName ? name + " : " + value : value;
}

float VeltoEdit::option(int32_t index)
{
    return bridge_ ? bridge_->getParameter(index) : 0.0f;
}

void VeltoEdit::SetPositionPopUp(int32_t index, int32_t withName, int32_t unused)
{
    (void)unused;
    if (!built_ || !popUp_)
        return;
    if (index < 0)
    {
        if (popUpHost_ && popUpShown_)
        {
            popUpHost_->removeView(popUp_.get(), true);
            popUpHost_->setDirty(true);
        }
        popUpHost_ = nullptr;
        popUpShown_ = 0;
        return;
    }
    if (IsIndexPopup(index))
        popUp_->SetIndexParametre(index, withName, nullptr);
    else
        popUp_->SetLine(controlLine(index, withName).c_str(), index);
    const CRect window = frame->getViewSize();
    const CCoord width = popUp_->lineWidth();
    const CCoord height = popUp_->getViewSize().getHeight();
    if (!popUpShown_)
    {
        // The pop-up sits next to the control it describes (the dragged one during a drag) and stays
        // there while it is shown.
        showPopUpBeside(popUpAnchor(frame->getCurrentMouseLocation()));
        return;
    }
    if (popUpX_ + width > window.right)
    {
        // A longer value text moves the pop-up left rather than past the window's edge.
        popUpX_ = static_cast<int32_t>(placePopUp(popUpAnchor_, width, height, window).left);
        popUp_->SetPosition(popUpX_, popUpY_);
        popUp_->SelectTaille();
    }
    popUp_->setDirty(true);
    popUp_->invalid();
}

void VeltoEdit::showPopUpBeside(const CRect& control)
{
    popUpAnchor_ = control;
    const CRect place =
        placePopUp(control, popUp_->lineWidth(), popUp_->getViewSize().getHeight(), frame->getViewSize());
    popUpX_ = static_cast<int32_t>(place.left);
    popUpY_ = static_cast<int32_t>(place.top);
    popUp_->SetPosition(popUpX_, popUpY_);
    popUp_->SelectTaille();
    popUpHost_ = frame;
    popUp_->remember();
    frame->addView(popUp_.get());
    popUpShown_ = 1;
    popUp_->setDirty(true);
    popUp_->invalid();
}

void VeltoEdit::showNotice(const char* text, CControl* control)
{
    if (!built_ || !popUp_ || !control)
        return;
    SetPositionPopUp(-1, 0, -1);
    popUp_->SetLine(text);
    showPopUpBeside(frameRectOf(*control));
    noticeTicks_ = kNoticeTicks;
}

void VeltoEdit::hidePopUp()
{
    if (popUpShown_)
        SetPositionPopUp(-1, 0, -1);
    noticeTicks_ = 0;
    lastIndex_ = -1;
    tickCount_ = 0;
}

void VeltoEdit::hoverTick()
{
    if (noticeTicks_ > 0)
    {
        // A notice holds the pop-up until its time is up; the hover pop-ups wait meanwhile.
        if (--noticeTicks_ == 0)
            hidePopUp();
        return;
    }

    originX_ = 0;
    originY_ = 0;
    int32_t current = -1;
    bool inPanel = false;
    bool overSequencerMenu = false;
    const CPoint mouse = frame->getCurrentMouseLocation();
    const int32_t mx = static_cast<int32_t>(mouse.x);
    const int32_t my = static_cast<int32_t>(mouse.y);
    const int32_t withName = option(kParamPopUpName) > 0.5f ? 1 : 0;
    const bool popUpsOn = option(kParamPopUpOn) > 0.5f;
    const bool overOn = option(kParamPopUpOver) > 0.5f;

    if (!editInProgress_)
    {
        if (panelShown(EditorPanel::Keyb) || panelShown(EditorPanel::InfoPr))
            for (EditorPanel p : {EditorPanel::Keyb, EditorPanel::InfoPr})
                if (IsMouseInContainer(mouse, &originX_, &originY_, panel(p)))
                    inPanel = true;
        for (EditorPanel p : {EditorPanel::Effect, EditorPanel::FiltreSerie1, EditorPanel::FiltreSerie2,
                              EditorPanel::EnvLFO, EditorPanel::LeMasque, EditorPanel::Modulation})
        {
            if (!panelShown(p) || !IsMouseInContainer(mouse, &originX_, &originY_, panel(p)))
                continue;
            inPanel = true;
            if (p == EditorPanel::LeMasque && grid_ && grid_->GetIndexVST(mx - originX_, my - originY_) < 0)
                grid_->ReDrawAll();
            // The container looks up its views in its own coordinates.
            const CPoint local(mouse.x - originX_, mouse.y - originY_);
            CView* under = panel(p)->getViewAt(local);
            current = GetViewIndexVST(under, mx, my);
            if (auto* menu = dynamic_cast<CChoix*>(under); current < 0 && menu && isHoverMenu(menu->getTag()))
                current = menu->getTag();
            // Menus are no controls the view lookup answers: the sequencer preset menu is recognised itself.
            overSequencerMenu = under && under == menuPresetsSequencer_;
        }
        if (!inPanel)
        {
            current = GetIndexVST(mx, my);
            // A page's menu answers for its rectangle in its page's coordinates, wherever the page lies:
            // the control under the pointer counts instead.
            CView* under = frame->getViewAt(mouse, true);
            if (auto* menu = dynamic_cast<CChoix*>(under); menu && isHoverMenu(menu->getTag()))
                current = menu->getTag();
            else if (isHoverMenu(current))
                current = GetViewIndexVST(under, mx, my);
        }
        // A pointer that left the window rests on no control: its pop-up goes.
        if (!frame->isMouseInside())
            current = -1;
        if (current < 0)
        {
            tickCount_ = 0;
            if (popUpShown_)
                SetPositionPopUp(-1, 0, -1);
        }
        else
        {
            if (current != lastIndex_)
            {
                tickCount_ = 0;
                if (popUpShown_)
                    SetPositionPopUp(-1, 0, -1);
            }
            if (++tickCount_ > kTicksBeforePopUp)
            {
                if (hasPopUp(current) && popUpsOn && overOn)
                    SetPositionPopUp(current, withName, -1);
                else
                    current = -1;
            }
        }
        lastIndex_ = current;
    }
    else
    {
        if (lastIndex_ < 0)
        {
            current = bridge_->RetourneIndexEnCours();
            if (hasPopUp(current))
            {
                lastIndex_ = current;
                if (popUpsOn && overOn)
                    SetPositionPopUp(lastIndex_, withName, -1);
            }
        }
        if (popUpShown_)
            SetPositionPopUp(lastIndex_, withName, -1);
        else if (hasPopUp(lastIndex_) && popUpsOn)
            SetPositionPopUp(lastIndex_, withName, -1);
    }

    if (current == kTagSequencerMenu || overSequencerMenu)
    {
        ChangementTypeComposant(kTagSequencerMenu, 1);
        hover450_ = 1;
    }
    else if (hover450_)
    {
        hover450_ = 0;
        ChangementTypeComposant(kTagSequencerMenu, 0);
    }
}

void VeltoEdit::dialogHoverTick()
{
    if (!panelShown(EditorPanel::MIDI2))
        return;
    originX_ = midiOriginX_;
    originY_ = midiOriginY_;
    const CPoint mouse = frame->getCurrentMouseLocation();
    const int32_t index =
        GetIndexVST(static_cast<int32_t>(mouse.x) - originX_, static_cast<int32_t>(mouse.y) - originY_);
    if (index == kTagMidiParameterMenu)
    {
        ChangementTypeComposant(kTagMidiParameterMenu, 0);
        hover448_ = 1;
    }
    else if (hover448_)
    {
        hover448_ = 0;
        ChangementTypeComposant(kTagMidiParameterMenu, 1);
    }
}

} // namespace velto
