// VeltoEdit: the options menu — display and pop-up behaviour, GUI update speed, skin and knob set, wheel
// step and sustain-pedal polarity, the MIDI settings and about panels.
#include "controls/choice_menu.h"
#include "editor/velto_edit.h"
#include "controls/parameter_indices.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/frame.h"

namespace velto
{
namespace
{

// Both sub-menus are built by the window's menu builder at this one place with this record, and
// are then taken out of the frame.
constexpr int32_t kSubMenuX = 30;
constexpr int32_t kSubMenuY = 10;
constexpr int32_t kSubMenuRecord = 3;

// The separators count as entries, so entry 3 is the MIDI panel and entry 5 is the about panel.
// optionsChoice and CheckMenuOption use these numbers, so reordering the list means changing both.
constexpr const char* kTopEntries[] = {"Display", "Misc",       "-", "Open MIDI settings panel",
                                       "-",       "Velto About"};
// Entry numbers as used by optionsChoice and CheckMenuOption: 0 is BPM, 2 and 3 are the follow
// options, 5 to 7 are the pop-ups, 9 to 11 are the update speeds, and 13 to 16 are skins and
// knobs.
constexpr const char* kDisplayEntries[] = {"Displayed low Frequency as BPM",
                                           "-",
                                           "GUI follows preset",
                                           "Output Level follows preset",
                                           "-",
                                           "PopUp On",
                                           "PopUp Name On",
                                           "PopUp Over On",
                                           "-",
                                           "GUI update : low",
                                           "GUI update : mid",
                                           "GUI update : fast",
                                           "-",
                                           "Rust skin (needs relaunch)",
                                           "Orange skin (needs relaunch)",
                                           "Ice skin (needs relaunch)",
                                           "Change Knobs (needs relaunch)"};
// Entry 0 is the default-table update, 2 to 4 are wheel steps, and 6 and 7 are pedal polarity.
constexpr const char* kMiscEntries[] = {"Init settings from current settings",
                                        "-",
                                        "Wheel Incr : 0.01",
                                        "Wheel Incr : 0.05",
                                        "Wheel Incr : 0.1",
                                        "-",
                                        "Sustain Pedal Closed",
                                        "Sustain Pedal Opened"};

/// The mark of one of three settings 0, 1 and anything else.
int32_t threeWayEntry(float value)
{
    // The comparison is exact. For example, 0.5 or 2.0 both give 2, which marks the third of the
    // three entries.
    if (value == 0.0f)
        return 0;
    if (value == 1.0f)
        return 1;
    return 2;
}

} // namespace

// Does nothing without the options menu or the skin table. If either sub-menu fails to build, it
// returns before any entry is added, so the options menu stays empty.
void VeltoEdit::ConstructionMenuOption()
{
    if (!menuOption_ || !skinTable_)
        return;
    menuDisplay_ = skinTable_->InitChoix(TX(kSubMenuX), TY(kSubMenuY), kTagOptionsDisplay, kSubMenuRecord, 0,
                                         nullptr, this, frame);
    menuMisc_ = skinTable_->InitChoix(TX(kSubMenuX), TY(kSubMenuY), kTagOptionsMisc, kSubMenuRecord, 0,
                                      nullptr, this, frame);
    if (!menuDisplay_ || !menuMisc_)
        return;
    for (const char* text : kDisplayEntries)
        menuDisplay_->AjoutMenu(text, 1);
    for (const char* text : kMiscEntries)
        menuMisc_->AjoutMenu(text, 1);
    menuOption_->AjoutSousMenu(menuDisplay_, kTopEntries[0]);
    menuOption_->AjoutSousMenu(menuMisc_, kTopEntries[1]);
    for (std::size_t i = 2; i < std::size(kTopEntries); ++i)
        menuOption_->AjoutMenu(kTopEntries[i], 1);
    // The sub-menus live in their entries; they are no views of the window.
    menuDisplay_->SetTagGlobal(kTagOptions);
    menuMisc_->SetTagGlobal(kTagOptions);
    frame->removeView(menuDisplay_, true);
    frame->removeView(menuMisc_, true);
    CheckMenuOption();
}

void VeltoEdit::CheckMenuOption()
{
    if (!menuOption_ || !menuDisplay_ || !menuMisc_ || !bridge_)
        return;
    // Toggles count as on above 0.5, matching toggleOption, which treats anything below 0.5 as
    // off.
    auto on = [this](int32_t index) { return bridge_->getParameter(index) > 0.5f; };
    // Entries 3 and 5 are actions, never settings, so they are always left unmarked.
    menuOption_->checkEntry(3, false);
    menuOption_->checkEntry(5, false);
    menuDisplay_->checkEntry(0, on(kParamFrequencyAsBpm));
    menuDisplay_->checkEntry(2, on(kParamGuiFollowsPreset));
    menuDisplay_->checkEntry(3, on(kParamLevelFollowsPreset));
    menuDisplay_->checkEntry(5, on(kParamPopUpOn));
    menuDisplay_->checkEntry(6, on(kParamPopUpName));
    menuDisplay_->checkEntry(7, on(kParamPopUpOver));
    // GUI update and wheel step store 0, 1 or 2. For example, a wheel value of 1.0 marks misc
    // entry 3, "0.05".
    const int32_t update = threeWayEntry(bridge_->getParameter(kParamGuiUpdate));
    for (int32_t i = 0; i < 3; ++i)
        menuDisplay_->checkEntry(9 + i, i == update);
    // The skin and knob entries carry no mark: a choice shows in the next window, not in this one.
    for (int32_t entry = 13; entry <= 16; ++entry)
        menuDisplay_->checkEntry(entry, false);
    menuMisc_->checkEntry(0, false);
    const int32_t wheel = threeWayEntry(bridge_->getParameter(kParamWheelOption));
    for (int32_t i = 0; i < 3; ++i)
        menuMisc_->checkEntry(2 + i, i == wheel);
    // A pedal value of 0 marks "Closed" and 1 marks "Opened", which matches the values
    // optionsChoice sends for entries 6 and 7.
    const bool opened = bridge_->getParameter(kParamSustainPedal) >= 0.5f;
    menuMisc_->checkEntry(6, !opened);
    menuMisc_->checkEntry(7, opened);
}

void VeltoEdit::toggleOption(int32_t index)
{
    // A current value of 0.7 sends 0, and 0.2 sends 1.
    setOption(index, bridge_->getParameter(index) < 0.5f ? 1.0f : 0.0f);
}

void VeltoEdit::setOption(int32_t index, float value)
{
    // The flag is lowered only around this one setParameter call, and there is no path that leaves
    // it lowered.
    bridge_->SetProgramEnCours(0);
    bridge_->setParameter(index, value);
    // Back to the resting state, so that later changes from other threads are marked for the next idle
    // instead of reaching the editor from there.
    bridge_->SetProgramEnCours(1);
}

// The tag says which of the three menus was used, and entry is a position in its list above.
// Separators and sub-menu titles reach no case and only refresh the marks.
void VeltoEdit::optionsChoice(int32_t tag, int32_t entry)
{
    if (tag == kTagOptions)
    {
        if (entry == 3)
        {
            // Opens the MIDI panel through openDialog, which first closes any other dialog. The
            // plug-in's MIDI index is then set to -1 before the assign field reads its value back.
            OpenCloseFenetreMIDI(1, 0);
            bridge_->setMIDI_Index(-1);
            MiseAjourComposantGraphique(kParamMidiAssign, bridge_->getParameter(kParamMidiAssign));
        }
        else if (entry == 5)
            openDialog(EditorPanel::About);
        // The marks are read again from the parameters, so they reflect the action just taken.
        CheckMenuOption();
        return;
    }
    if (tag == kTagOptionsDisplay)
    {
        switch (entry)
        {
        case 0:
            toggleOption(kParamFrequencyAsBpm);
            break;
        case 2:
            toggleOption(kParamGuiFollowsPreset);
            break;
        case 3:
            toggleOption(kParamLevelFollowsPreset);
            break;
        case 5:
            toggleOption(kParamPopUpOn);
            break;
        case 6:
            toggleOption(kParamPopUpName);
            break;
        case 7:
            toggleOption(kParamPopUpOver);
            break;
        case 9:
        case 10:
        case 11:
            // Entries 9, 10 and 11 send 0, 1 and 2. For example, 10 sends 1, which threeWayEntry
            // maps back to entry 9 + 1.
            setOption(kParamGuiUpdate, static_cast<float>(entry - 9));
            break;
        case 13:
            // The skin entries do not follow the skin values: Rust (13) sends 1, Orange (14) sends
            // 0 and Ice (15) sends 2.
            setOption(kParamSkin, 1.0f);
            break;
        case 14:
            setOption(kParamSkin, 0.0f);
            break;
        case 15:
            setOption(kParamSkin, 2.0f);
            break;
        case 16:
            toggleOption(kParamKnobOption);
            break;
        default:
            break;
        }
    }
    else if (tag == kTagOptionsMisc)
    {
        switch (entry)
        {
        case 0:
            // This one is not a parameter, so it goes straight to the plug-in without the flag
            // handling in setOption.
            bridge_->MiseAJourTableValeurDefaut(1);
            break;
        case 2:
        case 3:
        case 4:
            // Entries 2, 3 and 4 send 0, 1 and 2, the same mapping as the GUI update entries.
            setOption(kParamWheelOption, static_cast<float>(entry - 2));
            break;
        case 6:
            setOption(kParamSustainPedal, 0.0f);
            break;
        case 7:
            setOption(kParamSustainPedal, 1.0f);
            break;
        default:
            break;
        }
    }
    CheckMenuOption();
}

} // namespace velto
