// VeltoEdit: the main panel in the frame, the filter-series, envelope/LFO pages and the keyboard area's
// keyboard, effect and arpeggio pages.
#include "controls/choice_menu.h"
#include "controls/multi_position_switch.h"
#include "controls/parameter_indices.h"
#include "controls/text_controls.h"
#include "controls/update_receiver.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"

#include <initializer_list>
#include <string>

namespace velto
{
namespace
{

// Tags of the two selectors in the main layout that OpenWithFull calls SetPatchBrevo(1) on.
constexpr int32_t kSettingsSelectorTag = 225;
constexpr int32_t kKeyboardSelectorTag = 226;
constexpr int32_t kVoiceCount = 16;
// Tag of the arpeggio page menu that receives kArpeggioModes.
constexpr int32_t kArpeggioModeTag = 223;
// Tags 451 to 455, both included, are the five comment labels that ConstructionInfoPr aligns left.
constexpr int32_t kFirstCommentTag = 451;
constexpr int32_t kLastCommentTag = 455;

// The position of each text is the entry index that the plug-in's value selects. For example, a
// value of 4.0 makes "FRMT FILTER" current.
constexpr std::initializer_list<const char*> kMixerDestinations = {"None", "EQ LP 12", "EQ HP 12", "EQ BP 6",
                                                                   "FRMT FILTER"};
constexpr std::initializer_list<const char*> kUnisonEntries = {"Unison Off",          "Unison On: 2 voices",
                                                               "Unison On: 3 voices", "Unison On: 4 voices",
                                                               "Unison On: 5 voices", "Unison On: 6 voices"};
constexpr std::initializer_list<const char*> kPlayModes = {
    "POLY Reset",         "POLY Circular1",      "POLY Circular2",     "POLY Assign",
    "POLY Random",        "MONO Low priority",   "MONO High priority", "MONO Last priority",
    "MONO Legato Low p.", "MONO Legato High p.", "MONO Legato Last p."};
// Both the group-sort and the bank-sort menus receive this same list.
constexpr std::initializer_list<const char*> kSortEntries = {"Bank",  "Author",  "Project", "Type",
                                                             "Style", "Feeling", "All"};
constexpr std::initializer_list<const char*> kOctaveEntries = {"1", "2", "3"};
constexpr std::initializer_list<const char*> kArpeggioModes = {"Free", "Changed by Note", "Changed by Cycle"};

// Appends the texts in list order, so an entry's index is its position in the list.
void appendEntries(CChoix& menu, std::initializer_list<const char*> entries)
{
    for (const char* text : entries)
        menu.AjoutMenu(text, 1);
}

} // namespace

/// The fixed entries of a value-list menu, then the entry of the plug-in's value made current.
void VeltoEdit::fillValueMenu(CChoix& menu, int32_t tag)
{
    // A tag with no fixed list returns before the plug-in is asked, so the menu is left as built.
    switch (tag)
    {
    case kParamMixerDestination:
        appendEntries(menu, kMixerDestinations);
        break;
    case kParamVoiceCount:
        for (int32_t n = 1; n <= kVoiceCount; ++n)
            menu.AjoutMenu(std::to_string(n).c_str(), 1);
        break;
    case kParamVoicesPerNote:
        appendEntries(menu, kUnisonEntries);
        break;
    case kParamPlayMode:
        appendEntries(menu, kPlayModes);
        break;
    // Falls through, so both sort tags get kSortEntries.
    case kParamGroupSort:
    case kParamBankSort:
        appendEntries(menu, kSortEntries);
        break;
    default:
        return;
    }
    // setCurrent ignores a value that names no entry (negative, NaN or beyond the list).
    const float value = bridge_->getParameter(tag);
    // The comparison is false for NaN as well. With the five mixer entries, a value of 4.7
    // truncates to entry 4, and a value of 5.0 is skipped.
    if (value >= 0.0f && value < static_cast<float>(menu.getNbEntries()))
        menu.setCurrent(static_cast<int32_t>(value));
}

// Resets the preset-menu counts and the dialog flag even when the "main" page is missing. Then it
// builds that page's controls, and the callback runs once for each control as it is built.
void VeltoEdit::OpenWithFull()
{
    presetMenuCounts_ = PresetMenuCounts{};
    dialogOpen_ = 0;
    const layout::Page* page = layout::findPage("main");
    if (!page)
        return;
    buildControls(page->controls, nullptr, 0, 0,
                  [this](const layout::Control& c, CControl* built)
                  {
                      // Null when the built control is not a CChoix, so the menu pointers stored
                      // below can be null.
                      auto* menu = dynamic_cast<CChoix*>(built);
                      switch (c.tag)
                      {
                      case kTagOptions:
                          menuOption_ = menu;
                          // The option entries are only built when the options control really is a
                          // menu.
                          if (menuOption_)
                              ConstructionMenuOption();
                          break;
                      case kTagBankMenu:
                          menuGroupe2_ = menu;
                          break;
                      case kTagGroupMenu:
                          menuGroupe1_ = menu;
                          break;
                      case kTagPresetMenu:
                          menuPresets_ = menu;
                          break;
                      case kParamCopyProgram:
                          // The look shows the direction of the copy: from A, or from B.
                          if (auto* button = dynamic_cast<CReceptionMiseAJourComposant*>(built))
                              button->ChangementTypeComposant(
                                  kParamCopyProgram, bridge_->getParameter(kParamSelector) < 0.5f ? 0 : 1);
                          break;
                      case kSettingsSelectorTag:
                      case kKeyboardSelectorTag:
                          if (auto* selector = dynamic_cast<CSwitchXPos*>(built))
                              selector->SetPatchBrevo(1);
                          break;
                      default:
                          // Any other menu on the main page gets its fixed value list and current
                          // entry here.
                          if (menu)
                              fillValueMenu(*menu, c.tag);
                          break;
                      }
                  });
}

// Each page builder pairs an editor panel with the layout page of the given name.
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
    // The InfoPr panel is built from the "arpeggio" page. Its callback fills the two arpeggio
    // menus and aligns the comment labels.
    buildLayoutPanel(EditorPanel::InfoPr, "arpeggio",
                     [](const layout::Control& c, CControl* built)
                     {
                         auto* menu = dynamic_cast<CChoix*>(built);
                         // A menu with any other tag gets no entries from this callback.
                         if (menu && c.tag == kParamArpeggiatorOctaves)
                             appendEntries(*menu, kOctaveEntries);
                         if (menu && c.tag == kArpeggioModeTag)
                             appendEntries(*menu, kArpeggioModes);
                         // The preset's comment lines read from the left.
                         if (c.tag >= kFirstCommentTag && c.tag <= kLastCommentTag)
                             if (auto* label = dynamic_cast<CAfficheTexte*>(built))
                                 label->setHoriAlign(kLeftText);
                     });
}

} // namespace velto
