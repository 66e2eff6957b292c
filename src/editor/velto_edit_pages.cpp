// VeltoEdit: the main panel in the frame, the filter-series, envelope/LFO pages and the keyboard area's
// keyboard, effect and arpeggio pages.
#include "controls/choice_menu.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface_gui.h"

namespace velto
{
namespace
{

constexpr int32_t kOptionsTag = 413;
constexpr int32_t kBankMenuTag = 336;
constexpr int32_t kGroupMenuTag = 337;
constexpr int32_t kPresetMenuTag = 338;

} // namespace

void VeltoEdit::OpenWithFull()
{
    dialogOpen_ = 0;
    const layout::Page* page = layout::findPage("main");
    if (!page)
        return;
    buildControls(page->controls, nullptr, 0, 0,
                  [this](const layout::Control& c, CControl* built)
                  {
                      auto* menu = dynamic_cast<CChoix*>(built);
                      switch (c.tag)
                      {
                      case kOptionsTag:
                          menuOption_ = menu;
                          if (menuOption_)
                              ConstructionMenuOption();
                          break;
                      case kBankMenuTag:
                          menuGroupe2_ = menu;
                          break;
                      case kGroupMenuTag:
                          menuGroupe1_ = menu;
                          break;
                      case kPresetMenuTag:
                          menuPresets_ = menu;
                          break;
                      default:
                          break;
                      }
                  });
}

void VeltoEdit::ConstructionFiltreSerie1()
{
    buildLayoutPanel(EditorPanel::FiltreSerie1, "series1");
}

void VeltoEdit::ConstructionFiltreSerie2()
{
    buildLayoutPanel(EditorPanel::FiltreSerie2, "series2");
}

void VeltoEdit::ConstructionEnvLFO()
{
    buildLayoutPanel(EditorPanel::EnvLFO, "envelopes");
}

void VeltoEdit::ConstructionKeyb()
{
    buildLayoutPanel(EditorPanel::Keyb, "keyboard");
}

void VeltoEdit::ConstructionEffect()
{
    buildLayoutPanel(EditorPanel::Effect, "effects");
}

void VeltoEdit::ConstructionInfoPr()
{
    buildLayoutPanel(EditorPanel::InfoPr, "arpeggio");
}

} // namespace velto
