// VeltoEdit: the dialog panels — information, help, about, new-preset start choice, name entry, rename, the
// two delete confirmations and the two notices — and the information dialog's refresh from the current
// preset.
#include "controls/choice_menu.h"
#include "editor/velto_edit.h"
#include "controls/parameter_indices.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "extra-controls/preset_browser.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

namespace velto
{
namespace
{

constexpr int32_t kProgramType = 1;
// The information menus in the order the refresh sets them: bank, type, style, author, feeling, project.
constexpr int32_t kRefreshOrder[] = {383, 386, 385, 384, 387, 388};

} // namespace

CChoix* VeltoEdit::informationMenu(int32_t tag) const
{
    if (tag < kProgramListChoices.first || tag > kProgramListChoices.last)
        return nullptr;
    return menuInfo_[static_cast<std::size_t>(tag - kProgramListChoices.first)];
}

void VeltoEdit::ConstructionSaisieInformation()
{
    buildLayoutPanel(EditorPanel::SaisieInformation, "information",
                     [this](const layout::Control& c, CControl* built)
                     {
                         if (c.tag >= kProgramListChoices.first && c.tag <= kProgramListChoices.last)
                             menuInfo_[static_cast<std::size_t>(c.tag - kProgramListChoices.first)] =
                                 dynamic_cast<CChoix*>(built);
                     });
    MiseAJourInfoPresets();
}

void VeltoEdit::MiseAJourInfoPresets()
{
    // Also called while open builds the window: the frame and the skin table exist from its start.
    if (!frame || !skinTable_ || !bridge_)
        return;
    // The registry is reached directly: the window's update entry waits for the end of the building, and
    // none of these tags needs its conversions.
    for (int32_t tag : kRefreshOrder)
    {
        const auto item = static_cast<int32_t>(bridge_->getParameter(tag));
        if (CChoix* menu = informationMenu(tag))
            menu->setCurrent(item);
        skinTable_->MiseAjourComposantGraphique(tag, static_cast<float>(item));
    }
    skinTable_->MiseAjourComposantGraphique(kTagPresetName, 0.0f); // the field reads the name again
    // An open browser showing program presets marks the new current preset and refreshes its fields.
    if (browserOpen_ && viewPreset_ && viewPreset_->getPresetType() == kProgramType)
    {
        viewPreset_->ChargeNewPreset(kProgramType);
        UpdateMenuField(kProgramType);
    }
    frame->setDirty(true);
    for (CChoix* menu : {menuPresets_, menuGroupe1_, menuGroupe2_})
        if (menu)
            menu->looseFocus();
}

void VeltoEdit::ConstructionHelp()
{
    buildLayoutPanel(EditorPanel::Help, "help");
}

void VeltoEdit::ConstructionAbout()
{
    buildLayoutPanel(EditorPanel::About, "about");
}

void VeltoEdit::ConstructionChoixInitNouveauPreset()
{
    buildLayoutPanel(EditorPanel::ChoixInitNouveauPreset, "new-preset");
}

void VeltoEdit::ConstructionEditNom()
{
    buildLayoutPanel(EditorPanel::EditNom, "name");
    // The new-preset naming is not the builder's: it waits, set or not, across windows.
    pendingField_.fill(0);
}

void VeltoEdit::ConstructionConfirmationDeletePreset()
{
    buildLayoutPanel(EditorPanel::ConfirmationDeletePreset, "confirm");
    deleteProgram_ = {};
    deleteSequencer_ = {};
}

void VeltoEdit::ConstructionConfirmationDeleteBank()
{
    buildLayoutPanel(EditorPanel::ConfirmationDeleteBank, "confirm");
    deleteBank7_ = {};
    deleteBank8_ = {};
}

void VeltoEdit::ConstructionEditRename()
{
    buildLayoutPanel(EditorPanel::EditRename, "rename");
    pendingRename7_ = 0;
    pendingRename8_ = 0;
}

void VeltoEdit::ConstructionRelaunch()
{
    if (frame) // a notice lives with the window that built it
        buildLayoutPanel(EditorPanel::Relaunch, "relaunch");
}

void VeltoEdit::ConstructionErreurFolder()
{
    if (frame)
        buildLayoutPanel(EditorPanel::ErreurFolder, "folder-error");
}

void VeltoEdit::OuvrirRelaunch()
{
    if (!showPanel(EditorPanel::Relaunch))
        return;
    dialogOpen_ = 1;
    frame->setDirty(true);
}

void VeltoEdit::OuvrirErreurFolder()
{
    if (!built_ || !showPanel(EditorPanel::ErreurFolder))
        return;
    dialogOpen_ = 1;
    frame->setDirty(true);
}

} // namespace velto
