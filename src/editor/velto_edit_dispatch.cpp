// VeltoEdit: the controls' edits dispatched by tag, the dialogs they open and close, and the file dialog.
#include "controls/choice_menu.h"
#include "controls/file_dialog.h"
#include "controls/parameter_indices.h"
#include "controls/text_controls.h"
#include "platform/gui/option_menu.h"
#include "editor/modulation_menus.h"
#include "editor/text_checks.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"
#include "platform/system/url_opener.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

namespace velto
{
namespace
{

constexpr int32_t kNameLimit = 64;
constexpr int32_t kMidiFieldLimit = 64;
constexpr int32_t kProgramLibrary = 1;
constexpr int32_t kSequencerLibrary = 24;
constexpr std::size_t kFileNameSize = 64; // a file name part: 63 characters and the zero
constexpr int kNoAddress = 3;
constexpr int kNotAnAddress = -4960;

/// The information field behind each of the program list's choice menus 383 to 388, in tag order (0 bank,
/// 1 author, 5 style, 6 type, 4 feeling, 2 project; field 3 has no menu). The browser panel's field menus
/// 390 to 395 come in the same order.
constexpr int32_t kFieldOfChoice[] = {0, 1, 5, 6, 4, 2};
constexpr int32_t kFirstBrowserFieldMenu = 390;
static_assert(std::size(kFieldOfChoice) == kProgramListChoices.last - kProgramListChoices.first + 1);

int32_t fieldOfTag(int32_t tag)
{
    return kFieldOfChoice[tag - kProgramListChoices.first];
}

/// The place of a field's menu in that order; -1 for field 3.
int32_t choiceOfField(int32_t field)
{
    const auto* found = std::find(std::begin(kFieldOfChoice), std::end(kFieldOfChoice), field);
    return found == std::end(kFieldOfChoice) ? -1 : static_cast<int32_t>(found - std::begin(kFieldOfChoice));
}

/// The information dialog's menu tag of a field; -1 for field 3.
int32_t informationTagOfField(int32_t field)
{
    const int32_t choice = choiceOfField(field);
    return choice < 0 ? -1 : kProgramListChoices.first + choice;
}

/// The preset browser panel's menu of a field; -1 for field 3.
int32_t browserTagOfField(int32_t field)
{
    const int32_t choice = choiceOfField(field);
    return choice < 0 ? -1 : kFirstBrowserFieldMenu + choice;
}

bool isPushRelease(float value)
{
    return value < 0.5f;
}

/// What a plain parameter edit may send: a menu's value is the number of one of its entries, every other
/// control's a value from 0 to 1. A menu the plug-in set to a value beyond its list, or a NaN, sends nothing.
std::optional<float> sendableValue(const CControl& control, float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (const auto* menu = dynamic_cast<const COptionMenu*>(&control))
    {
        if (value < 0.0f || value >= static_cast<float>(menu->getNbEntries()))
            return std::nullopt;
        return static_cast<float>(static_cast<int32_t>(value));
    }
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void VeltoEdit::controlBeginEdit(CControl* control)
{
    editInProgress_ = 1;
    // The drag pop-up stands beside this control, wherever the pointer goes.
    editedControl_ = SharedPointer<CControl>(control);
    IControlListener::controlBeginEdit(control);
}

void VeltoEdit::controlEndEdit(CControl* control)
{
    editInProgress_ = 0;
    editedControl_ = SharedPointer<CControl>();
    IControlListener::controlEndEdit(control);
}

void VeltoEdit::valueChanged(CControl* control)
{
    if (!control || !bridge_)
        return;
    dispatchTag(control, control->getTag(), control->getValue());
    idle();
}

void VeltoEdit::dispatchTag(CControl* control, int32_t tag, float value)
{
    if (presetMenuChoice(control, tag, value))
        return;
    const int32_t entry = static_cast<int32_t>(value);
    if (isDestinationMenuTag(tag))
    {
        const auto table = flatDestinationTable();
        if (entry >= 0 && static_cast<std::size_t>(entry) < table.size())
            bridge_->setParameterAutomated(tag, static_cast<float>(table[static_cast<std::size_t>(entry)]));
        return;
    }
    if (isSourceMenuTag(tag))
    {
        const auto table = sourceTable();
        if (entry >= 0 && static_cast<std::size_t>(entry) < table.size())
            bridge_->setParameterAutomated(tag, static_cast<float>(table[static_cast<std::size_t>(entry)]));
        return;
    }
    if (const int32_t category = destinationCategoryOfTag(tag); category != 0)
    {
        const auto table = destinationCategory(category);
        auto* menu = dynamic_cast<CChoix*>(control);
        // Only a destination parameter takes a destination value.
        if (menu && isDestinationMenuTag(menu->GetTagGlobal()) && entry >= 0 &&
            static_cast<std::size_t>(entry) < table.size())
            bridge_->setParameterAutomated(menu->GetTagGlobal(),
                                           static_cast<float>(table[static_cast<std::size_t>(entry)]));
        return;
    }
    if (kProgramListChoices.contains(tag))
    {
        informationFieldChoice(tag, value);
        return;
    }
    switch (tag)
    {
    case kParamChordSequence:
        if (copyFieldText(control) && checkSequenceARP(texte_, sequenceArp_, kSequenceCodeLimit))
            bridge_->setParameterAutomated(kParamChordSequence, 0.0f);
        return;
    case kTagBankMenu:
    case kTagGroupMenu:
        return; // every entry of these two that can be chosen lies in a sub-menu
    case kParamFactoryLook:
        return;
    case 364:
        if (openNameBox())
        {
            pendingNaming_ = 1;
            namingType_ = kProgramLibrary;
        }
        return;
    case kParamSaveAsNew:
        if (value > 0.5f)
            openDialog(EditorPanel::SaisieInformation, [this] { MiseAJourInfoPresets(); });
        return;
    case kTagPresetName:
        if (copyFieldText(control) && checkName(texte_, kNameLimit))
            bridge_->ChangeNomPreset(kProgramLibrary, texte_);
        return;
    case 382:
        nameCommit(control);
        return;
    case kTagOptions:
    case kTagOptionsMisc:
    case kTagOptionsDisplay:
        optionsChoice(tag, entry);
        return;
    case 416:
        if (!isPushRelease(value))
            return;
        closeNameBox(); // the name box belongs to the information dialog and goes with it
        for (EditorPanel p :
             {EditorPanel::SaisieInformation, EditorPanel::MIDI2, EditorPanel::About, EditorPanel::Help})
            if (hidePanel(p))
            {
                dialogOpen_ = 0;
                if (p == EditorPanel::Help)
                    skinTable_->MiseAjourComposantGraphique(kTagHelp, 0.0f);
            }
        return;
    case 417:
    case 418:
        if (isPushRelease(value) && hidePanel(EditorPanel::ChoixInitNouveauPreset))
            dialogOpen_ = 0;
        return;
    case 419:
        if (isPushRelease(value))
        {
            FermetureDialogueOuverts();
            CheckMenuGroupe2();
        }
        return;
    case 425:
        if (!isPushRelease(value))
            return;
        if (control->getParentView() == panel(EditorPanel::EditNom))
            confirmNameBox();
        else
            confirm();
        return;
    case kTagHelp:
        if (value > 0.5f)
            openDialog(EditorPanel::Help);
        else if (hidePanel(EditorPanel::Help))
            dialogOpen_ = 0;
        return;
    case kParamSelectA:
    case kParamSelectB:
        if (const std::optional<float> sent = sendableValue(*control, value))
            bridge_->setParameterAutomated(tag, *sent);
        showProgramSelection();
        return;
    case kParamCopyProgram:
        if (const std::optional<float> sent = sendableValue(*control, value))
            bridge_->setParameterAutomated(tag, *sent);
        if (value > 0.5f)
        {
            // The copy changes nothing on screen; a short notice beside the button says it was done.
            const bool programB = bridge_->getParameter(kParamSelector) >= 0.5f;
            showNotice(programB ? "Program B copied to A" : "Program A copied to B", control);
        }
        return;
    case kParamMidiAssign:
        if (copyFieldText(control) && checkNumMIDI(texte_, kMidiFieldLimit))
            if (const auto number = parseMidiNumber(texte_))
                bridge_->setParameter(kParamMidiAssign, static_cast<float>(*number));
        return;
    case kTagMidiParameterMenu:
        OpenCloseFenetreMIDI(1, entry);
        MiseAjourComposantGraphique(kParamMidiAssign, bridge_->getParameter(kParamMidiAssign));
        bridge_->setMIDI_Index(entry);
        MiseAjourComposantGraphique(kTagMidiStatus, 0.0f);
        return;
    default:
        if (const std::optional<float> sent = sendableValue(*control, value))
            bridge_->setParameterAutomated(tag, *sent);
        return;
    }
}

void VeltoEdit::showProgramSelection()
{
    // The plug-in answers a click on one lamp for that lamp only: both follow the program now shown, so
    // that exactly one is lit, and the copy button points away from it.
    const bool programB = bridge_->getParameter(kParamSelector) >= 0.5f;
    skinTable_->MiseAjourComposantGraphique(kParamSelectA, programB ? 0.0f : 1.0f);
    skinTable_->MiseAjourComposantGraphique(kParamSelectB, programB ? 1.0f : 0.0f);
    ChangementTypeComposant(kParamCopyProgram, programB ? 1 : 0);
}

bool VeltoEdit::copyFieldText(CControl* control)
{
    auto* field = dynamic_cast<CTextLabel*>(control);
    if (!field)
        return false;
    // An edit the user ended with Escape changes nothing.
    if (auto* edit = dynamic_cast<CTextEdit*>(control); edit && edit->bWasEscapePressed())
        return false;
    // A text longer than the buffer fails the field's check: it leaves the buffer empty.
    return copyBounded(texte_, sizeof texte_, field->getText().c_str());
}

void VeltoEdit::nameCommit(CControl* control)
{
    auto* edit = dynamic_cast<CTextEdit*>(control);
    // Only Return confirms a typed name (OK confirms the name box through its button): Escape drops the
    // name box with its request, and a click elsewhere leaves it open with what was typed.
    if (edit && edit->bWasEscapePressed() && control->getParentView() != panel(EditorPanel::EditRename))
    {
        closeNameBox();
        return;
    }
    if (!copyFieldText(control) || !checkName(texte_, kNameLimit) || !edit || !edit->bWasReturnPressed())
        return;
    if (panelShown(EditorPanel::EditNom))
        useName();
    for (int32_t level : {7, 8})
    {
        int32_t& pending = level == 7 ? pendingRename7_ : pendingRename8_;
        if (!pending)
            continue;
        if (std::strcmp(texte_, "Factory") != 0)
            bridge_->ChangeAllNomGroupe(level, texte_);
        pending = 0;
        if (hidePanel(EditorPanel::EditRename))
            dialogOpen_ = 0;
    }
    if (hidePanel(EditorPanel::EditNom))
        dialogOpen_ = 0;
}

void VeltoEdit::useName()
{
    if (pendingNaming_)
    {
        bridge_->ChangeNomPreset(namingType_, texte_);
        bridge_->NouveauPreset(namingType_, 0);
        dialogOpen_ = 0;
        pendingNaming_ = 0;
    }
    for (int32_t field : {1, 0, 6, 5, 4, 2})
        if (pendingField_[static_cast<std::size_t>(field)])
        {
            // An open browser panel takes the new value into its own field menu.
            CChoix* menu = browserOpen_ ? browserFieldMenu(browserTagOfField(field))
                                        : informationMenu(informationTagOfField(field));
            ModifMenuInfo(menu, field, texte_);
            pendingField_[static_cast<std::size_t>(field)] = 0;
        }
}

CTextEdit* VeltoEdit::nameBoxField() const
{
    const CViewContainer* box = panel(EditorPanel::EditNom);
    for (int32_t i = 0; box && i < box->getNbViews(); ++i)
        if (auto* field = dynamic_cast<CTextEdit*>(box->getView(i)))
            return field;
    return nullptr;
}

bool VeltoEdit::openNameBox()
{
    if (!showPanel(EditorPanel::EditNom))
        return false;
    // The box asks for one thing at a time, and the name is the one typed into it now.
    pendingNaming_ = 0;
    pendingField_.fill(0);
    if (CTextEdit* field = nameBoxField())
        field->setText("");
    return true;
}

void VeltoEdit::closeNameBox()
{
    const bool fieldAsked =
        std::any_of(pendingField_.begin(), pendingField_.end(), [](int32_t p) { return p; });
    pendingNaming_ = 0;
    pendingField_.fill(0);
    // A name still being typed ends unconfirmed before the box goes.
    CTextEdit* field = nameBoxField();
    if (frame && field && frame->getFocusView() == field)
        frame->setFocusView(nullptr);
    hidePanel(EditorPanel::EditNom);
    // The menu that offered a new text shows the preset's own again.
    if (fieldAsked)
        MiseAJourInfoPresets();
}

void VeltoEdit::confirmNameBox()
{
    CTextEdit* field = nameBoxField();
    if (!field || !panelShown(EditorPanel::EditNom))
        return;
    const std::string& typed = field->getEditText();
    // A name the check refuses leaves the box open, still asking.
    if (!copyBounded(texte_, sizeof texte_, typed.c_str()) || !checkName(texte_, kNameLimit))
        return;
    useName();
    closeNameBox();
    dialogOpen_ = 0;
}

void VeltoEdit::ModifMenuInfo(CChoix* menu, int32_t field, char* text)
{
    const int32_t t = namingType_;
    switch (field)
    {
    case 0:
        bridge_->ChangeNomBanque(t, text);
        break;
    case 1:
        bridge_->ChangeNomAuteur(t, text);
        break;
    case 2:
        bridge_->ChangeNomProjet(t, text);
        break;
    case 4:
        bridge_->ChangeNomFeeling(t, text);
        break;
    case 5:
        bridge_->ChangeNomGenre(t, text);
        break;
    case 6:
        bridge_->ChangeNomType(t, text);
        break;
    default:
        break;
    }
    const int32_t n = bridge_->RetourneNbrListeChamp(t, field);
    if (menu)
    {
        menu->setEntry(n, text, 1);
        menu->setCurrent(n);
    }
}

void VeltoEdit::informationFieldChoice(int32_t tag, float value)
{
    const int32_t field = fieldOfTag(tag);
    const int32_t n = bridge_->RetourneNbrListeChamp(kProgramLibrary, field);
    if (value < static_cast<float>(n))
        bridge_->setParameterAutomated(tag, value);
    else if (openNameBox())
        pendingField_[static_cast<std::size_t>(field)] = 1;
}

void VeltoEdit::askDeletePreset(int32_t type)
{
    if (!bridge_)
        return;
    PendingDelete& pending = type == kSequencerLibrary ? deleteSequencer_ : deleteProgram_;
    pending = {1, bridge_->RetourneGroupeCourant(type, 7), bridge_->RetourneGroupeCourant(type, 8),
               bridge_->RetournePresetCourant(type)};
    if (showPanel(EditorPanel::ConfirmationDeletePreset))
        dialogOpen_ = 1;
}

void VeltoEdit::askDeleteBank(int32_t level)
{
    if (!bridge_)
        return;
    PendingDelete& pending = level == 7 ? deleteBank7_ : deleteBank8_;
    pending = {1, bridge_->RetourneGroupeCourant(kProgramLibrary, 7),
               bridge_->RetourneGroupeCourant(kProgramLibrary, 8), -1};
    if (showPanel(EditorPanel::ConfirmationDeleteBank))
        dialogOpen_ = 1;
}

void VeltoEdit::askRenameGroup(int32_t level)
{
    (level == 7 ? pendingRename7_ : pendingRename8_) = 1;
    showPanel(EditorPanel::EditRename);
}

void VeltoEdit::confirmDeletePreset(PendingDelete& pending, int32_t type, EditorPanel dialog)
{
    if (!pending.pending)
        return;
    const PendingDelete asked = pending;
    pending = PendingDelete{};
    // Only the preset the user was asked about, and only while it is still the current one.
    if (asked.group7 == bridge_->RetourneGroupeCourant(type, 7) &&
        asked.group8 == bridge_->RetourneGroupeCourant(type, 8) &&
        asked.preset == bridge_->RetournePresetCourant(type))
        bridge_->EffacePreset(type, asked.group7, asked.group8, asked.preset);
    if (hidePanel(dialog))
        dialogOpen_ = 0;
}

void VeltoEdit::confirmDeleteBank(PendingDelete& pending, int32_t level, EditorPanel dialog)
{
    if (!pending.pending)
        return;
    const PendingDelete asked = pending;
    pending = PendingDelete{};
    const int32_t group = level == 7 ? asked.group7 : asked.group8;
    if (group == bridge_->RetourneGroupeCourant(kProgramLibrary, level))
        bridge_->EffaceBanque(level, group);
    if (hidePanel(dialog))
        dialogOpen_ = 0;
}

void VeltoEdit::confirm()
{
    for (int32_t level : {7, 8})
    {
        int32_t& pending = level == 7 ? pendingRename7_ : pendingRename8_;
        // The buffer keeps the last text of any field, a refused one too: a name the check refuses leaves
        // the rename waiting with its dialog open, as the name field does.
        if (!pending || !checkName(texte_, kNameLimit))
            continue;
        if (std::strcmp(texte_, "Factory") != 0)
            bridge_->ChangeAllNomGroupe(level, texte_);
        pending = 0;
        hidePanel(EditorPanel::EditRename);
    }
    confirmDeletePreset(deleteProgram_, kProgramLibrary, EditorPanel::ConfirmationDeletePreset);
    confirmDeletePreset(deleteSequencer_, kSequencerLibrary, EditorPanel::ConfirmationDeletePreset);
    confirmDeleteBank(deleteBank8_, 8, EditorPanel::ConfirmationDeleteBank);
    confirmDeleteBank(deleteBank7_, 7, EditorPanel::ConfirmationDeleteBank);
    if (hidePanel(EditorPanel::MIDI2))
        dialogOpen_ = 0;
}

void VeltoEdit::FermetureDialogueOuverts()
{
    closeNameBox();
    pendingRename7_ = 0;
    pendingRename8_ = 0;
    hidePanel(EditorPanel::EditRename);
    deleteProgram_ = {};
    deleteSequencer_ = {};
    deleteBank7_ = {};
    deleteBank8_ = {};
    dialogOpen_ = 0;
    for (EditorPanel p : {EditorPanel::ConfirmationDeleteBank, EditorPanel::ConfirmationDeletePreset,
                          EditorPanel::ChoixInitNouveauPreset, EditorPanel::SaisieInformation})
        if (hidePanel(p))
            CheckMenuGroupe2();
    if (hidePanel(EditorPanel::About))
        CheckMenuOption();
    if (hidePanel(EditorPanel::Help) && skinTable_)
        skinTable_->MiseAjourComposantGraphique(kTagHelp, 0.0f);
    if (hidePanel(EditorPanel::MIDI2))
        CheckMenuGroupe2();
}

bool VeltoEdit::openDialog(EditorPanel p, const std::function<void()>& before)
{
    if (!frame || !panel(p) || panelShown(p))
        return false;
    // Dialogs lie over one another in the window's middle: the one shown goes, with what it was asked for.
    FermetureDialogueOuverts();
    if (before)
        before();
    showPanel(p);
    dialogOpen_ = 1;
    frame->setDirty(true);
    return true;
}

bool VeltoEdit::dialogShown() const
{
    for (auto p = static_cast<int32_t>(EditorPanel::SaisieInformation);
         p <= static_cast<int32_t>(EditorPanel::ErreurFolder); ++p)
        if (panelShown(static_cast<EditorPanel>(p)))
            return true;
    return false;
}

void VeltoEdit::OpenCloseFenetreMIDI(int32_t open, int32_t midiIndex)
{
    if (!frame)
        return;
    midiIndex_ = midiIndex;
    if (open)
    {
        openDialog(EditorPanel::MIDI2);
        return;
    }
    hidePanel(EditorPanel::MIDI2);
    dialogOpen_ = 0;
    frame->setDirty(true);
}

void VeltoEdit::LectureSequenceArpeggio(char* dst, std::size_t size) const
{
    if (built_)
        copyCut(dst, size, sequenceArp_);
}

void VeltoEdit::LectureVoicesOrderTab(char* dst, std::size_t size) const
{
    if (built_)
        copyCut(dst, size, voicesOrder_);
}

int32_t VeltoEdit::GetIndexVST(int32_t x, int32_t y)
{
    if (!hasWindow())
        return -1;
    return skinTable_->GetIndexVST(x, y);
}

int32_t VeltoEdit::GetViewIndexVST(CView* view, int32_t x, int32_t y)
{
    if (!hasWindow() || !view)
        return -1;
    return skinTable_->GetViewIndexVST(view, x, y);
}

int VeltoEdit::OpenDialogBox(char* name, bool open, int a, int b)
{
    (void)a;
    (void)b;
    if (!frame || !bridge_)
        return -1;
    (void)bridge_->GetPtInstall();
    MBox dialog;
    dialog.setFrame(frame);
    const int result = dialog.FichierDialogue(texte_, open, nullptr, nullptr, nullptr, nullptr);
    // The preset browser reads the chosen path from its own buffer (of the text buffer's size).
    if (result == 1 && name && name != texte_)
    {
        const std::size_t length = strnlen(texte_, kEditorTextSize - 1);
        std::memcpy(name, texte_, length);
        name[length] = '\0';
    }
    return result;
}

void VeltoEdit::CheckNomFichier(const char* path, char* output)
{
    if (!output)
        return;
    output[0] = '\0';
    if (!path || path[0] == '\0')
        return;
    const char* slash = std::strrchr(path + 1, '/');
    const char* start = slash ? slash + 1 : path;
    const std::size_t length = strnlen(start, kFileNameSize - 1);
    std::memcpy(output, start, length);
    output[length] = '\0';
}

int VeltoEdit::OuvrirWebPage(const char* address)
{
    if (!address)
        return kNoAddress;
    if (!platform::isWebAddress(address))
        return kNotAnAddress;
    return platform::openUrl(address) ? 0 : kNotAnAddress;
}

} // namespace velto
