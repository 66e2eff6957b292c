// VeltoEdit: the settings area's mask-sequencer and modulation pages, and the MIDI settings panel.
#include "controls/choice_menu.h"
#include "controls/mask_grid.h"
#include "editor/velto_edit.h"

namespace velto
{
namespace
{

constexpr int32_t kSequencerMenuTag = 450;
constexpr int32_t kGridTag = 444;

} // namespace

void VeltoEdit::ConstructionLeMasque()
{
    buildLayoutPanel(EditorPanel::LeMasque, "mask",
                     [this](const layout::Control& c, CControl* built)
                     {
                         if (c.tag == kSequencerMenuTag)
                             menuPresetsSequencer_ = dynamic_cast<CChoix*>(built);
                         else if (c.tag == kGridTag)
                             grid_ = dynamic_cast<CAffichageGrid*>(built);
                     });
}

void VeltoEdit::ConstructionModulation()
{
    buildLayoutPanel(EditorPanel::Modulation, "modulation");
}

void VeltoEdit::ConstructionMIDI2()
{
    buildLayoutPanel(EditorPanel::MIDI2, "midi");
}

} // namespace velto
