// VeltoEdit: what a choice in the preset menus does — load a preset or pattern, ask to delete, open the
// information dialog, save a pattern or open the preset browser.
#include "controls/choice_menu.h"
#include "controls/parameter_indices.h"
#include "editor/preset_menu_tags.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "platform/gui/frame.h"

namespace velto
{
namespace
{

using namespace presetmenu;

/// A library's count as the choices read it: a library that reports no group still lets group 0 through.
int32_t atLeastOne(int32_t count)
{
    return count == 0 ? 1 : count;
}

} // namespace

bool VeltoEdit::presetMenuChoice(CControl* control, int32_t tag, float value)
{
    const int32_t entry = static_cast<int32_t>(value);
    if (tag >= kFirstGroupTag && tag < kFirstBankTag)
    {
        const int32_t group7 = tag - kFirstGroupTag;
        if (group7 < atLeastOne(bridge_->RetourneNombreGroupe(kProgramType, 7, -1)))
            bridge_->ChangeGroupePreset(group7, bridge_->RetourneGroupeCourant(kProgramType, 8), entry);
        return true;
    }
    if (tag >= kFirstBankTag)
    {
        if (tag >= kBankTagLimit)
            return true;
        const BankTag groups = decodeBankTag(tag);
        if (groups.group8 < atLeastOne(bridge_->RetourneNombreGroupe(kProgramType, 8, -1)) &&
            groups.group7 < atLeastOne(bridge_->RetourneNombreSousGroupe(kProgramType, 8, groups.group8)))
            bridge_->ChangeGroupePreset(groups.group7, groups.group8, entry);
        return true;
    }
    switch (tag)
    {
    case kPatternSubMenuTag:
        if (auto* menu = dynamic_cast<CChoix*>(control))
            bridge_->ChangeGroupePresetSequencer(menu->GetTagGlobal(), 0, entry);
        return true;
    case kTagPresetMenu:
        programPresetChoice(entry);
        return true;
    case kTagSequencerMenu:
        sequencerPresetChoice(entry);
        return true;
    default:
        return false;
    }
}

void VeltoEdit::programPresetChoice(int32_t entry)
{
    const int32_t g7 = bridge_->RetourneGroupeCourant(kProgramType, 7);
    const int32_t g8 = bridge_->RetourneGroupeCourant(kProgramType, 8);
    const int32_t presets = bridge_->RetourneNombrePreset(kProgramType, 7, g7, g8);
    if (entry < presets)
    {
        bridge_->ChangePreset(entry);
        return;
    }
    if (entry == presets + kPresetDeleteOffset)
    {
        FermetureDialogueOuverts();
        askDeletePreset(kProgramType);
        // The menu goes on showing the preset the question is about, not the command's text.
        CheckMenuGroupe2();
        frame->setDirty(true);
        return;
    }
    if (entry == presets + kPresetInformationOffset)
    {
        openDialog(EditorPanel::SaisieInformation);
        CheckMenuGroupe2();
    }
}

void VeltoEdit::sequencerPresetChoice(int32_t entry)
{
    // Without groups the commands start one place later; the base follows the builder's.
    const int32_t base = sequencerCommandBase(bridge_->RetourneNombreGroupe(kSequencerType, 7, 0));
    if (entry == base + kSequencerDeleteOffset)
    {
        askDeletePreset(kSequencerType);
        CheckMenuSequencer();
        frame->setDirty(true);
        return;
    }
    if (entry == base + kSequencerSaveOffset)
    {
        // Intended: the pattern's save is a plug-in parameter that stores nothing; only the marks follow.
        bridge_->setParameterAutomated(kParamPatternSave, 0.0f);
        CheckMenuSequencer();
        return;
    }
    if (entry == base + kSequencerSaveAsOffset)
    {
        OpenViewPreset(kSequencerType);
        bridge_->setParameterAutomated(kParamBrowserSave, 1.0f);
        return;
    }
    if (entry == base + kSequencerViewOffset)
    {
        OpenViewPreset(kSequencerType);
        bridge_->setParameterAutomated(kParamBrowserView, 1.0f);
    }
}

} // namespace velto
