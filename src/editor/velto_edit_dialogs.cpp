// VeltoEdit: the dialog panels — information, help, about, new-preset start choice, name entry, rename and
// the two delete confirmations.
#include "controls/choice_menu.h"
#include "editor/velto_edit.h"

namespace velto
{
namespace
{

constexpr int32_t kFirstInformationMenu = 383;
constexpr int32_t kLastInformationMenu = 388;

} // namespace

void VeltoEdit::ConstructionSaisieInformation()
{
    buildLayoutPanel(EditorPanel::SaisieInformation, "information",
                     [this](const layout::Control& c, CControl* built)
                     {
                         if (c.tag >= kFirstInformationMenu && c.tag <= kLastInformationMenu)
                             menuInfo_[static_cast<std::size_t>(c.tag - kFirstInformationMenu)] =
                                 dynamic_cast<CChoix*>(built);
                     });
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
}

void VeltoEdit::ConstructionConfirmationDeletePreset()
{
    buildLayoutPanel(EditorPanel::ConfirmationDeletePreset, "confirm");
}

void VeltoEdit::ConstructionConfirmationDeleteBank()
{
    buildLayoutPanel(EditorPanel::ConfirmationDeleteBank, "confirm");
}

void VeltoEdit::ConstructionEditRename()
{
    buildLayoutPanel(EditorPanel::EditRename, "rename");
}

} // namespace velto
