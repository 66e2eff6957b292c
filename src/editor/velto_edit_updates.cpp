// VeltoEdit: the plug-in's updates of controls and panels, and the hover pop-up.
#include "controls/choice_menu.h"
#include "controls/mask_grid.h"
#include "controls/parameter_popup.h"
#include "editor/modulation_menus.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

namespace velto
{
namespace
{

constexpr int32_t kModulationPad = 442;
constexpr int32_t kSequencerPresetMenu = 450;
constexpr int32_t kMidiParameterMenu = 448;
constexpr int32_t kParamPopUpOn = 325;
constexpr int32_t kParamPopUpOver = 326;
constexpr int32_t kParamPopUpName = 327;
constexpr int32_t kLastPopUpParameter = 109;
constexpr int32_t kTicksBeforePopUp = 5; // the pop-up shows on the sixth tick over one index
constexpr int32_t kPopUpGap = 15;        // pixels between the pointer and the pop-up
constexpr int32_t kPopUpTopMargin = 30;
// Intended: a fixed right edge, whatever the window's width.
constexpr int32_t kPopUpRightLimit = 489;

} // namespace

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
    if (index == kModulationPad && dialogOpen_)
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
    return (index >= 0 && index <= kLastPopUpParameter) || index == 460 || index == 461 || index == 462 ? 1
                                                                                                        : 0;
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
    popUp_->SetIndexParametre(index, withName, nullptr);
    if (!popUpShown_)
    {
        popUp_->SelectTaille();
        const CPoint mouse = frame->getCurrentMouseLocation();
        CView* under = frame->getViewAt(mouse);
        popUpHost_ = frame;
        popUp_->remember();
        frame->addView(popUp_.get());
        if (under)
        {
            const int32_t w = static_cast<int32_t>(popUp_->getViewSize().getWidth());
            const int32_t h = static_cast<int32_t>(popUp_->getViewSize().getHeight());
            const int32_t mx = static_cast<int32_t>(mouse.x);
            const int32_t my = static_cast<int32_t>(mouse.y);
            popUpY_ = my - h - kPopUpGap >= kPopUpTopMargin ? my - kPopUpGap - h : my + kPopUpGap + h;
            popUpX_ = mx + kPopUpGap + w > kPopUpRightLimit ? mx - kPopUpGap - w : mx + kPopUpGap;
        }
        popUp_->SetPosition(popUpX_, popUpY_);
        popUpShown_ = 1;
    }
    popUp_->setDirty(true);
    popUp_->invalid();
}

void VeltoEdit::hoverTick()
{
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
            // Menus are no controls the view lookup answers: the sequencer preset menu is recognised itself.
            overSequencerMenu = under && under == menuPresetsSequencer_;
        }
        if (!inPanel)
            current = GetIndexVST(mx, my);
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
                if (IsIndexPopup(current) && popUpsOn && overOn)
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
            if (IsIndexPopup(current))
            {
                lastIndex_ = current;
                if (popUpsOn && overOn)
                    SetPositionPopUp(lastIndex_, withName, -1);
            }
        }
        if (popUpShown_)
            SetPositionPopUp(lastIndex_, withName, -1);
        else if (IsIndexPopup(lastIndex_) && popUpsOn)
            SetPositionPopUp(lastIndex_, withName, -1);
    }

    if (current == kSequencerPresetMenu || overSequencerMenu)
    {
        ChangementTypeComposant(kSequencerPresetMenu, 1);
        hover450_ = 1;
    }
    else if (hover450_)
    {
        hover450_ = 0;
        ChangementTypeComposant(kSequencerPresetMenu, 0);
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
    if (index == kMidiParameterMenu)
    {
        ChangementTypeComposant(kMidiParameterMenu, 0);
        hover448_ = 1;
    }
    else if (hover448_)
    {
        hover448_ = 0;
        ChangementTypeComposant(kMidiParameterMenu, 1);
    }
}

} // namespace velto
