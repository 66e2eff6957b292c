// VeltoEdit: the preset browser panel — the browser view with its library switches, command buttons, name
// field and field menus — and keeping it in line with the libraries. Open never builds the panel: its own
// controls' actions are not settled and it has no way to close, so the window stays without it and every
// operation here that needs it does nothing.
#include "controls/bitmap_cache.h"
#include "controls/choice_menu.h"
#include "controls/parameter_indices.h"
#include "controls/push_button.h"
#include "controls/text_controls.h"
#include "editor/skin_style.h"
#include "editor/velto_edit.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "extra-controls/preset_browser.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

#include <string>

namespace velto
{
namespace
{

// The type that OpenViewPreset answers by switching the programs switch on and the patterns switch
// off.
constexpr int32_t kProgramType = 1;
// Goes through gestionFullReduced both before its size is read and before the panel is made.
constexpr int32_t kPanelPicture = 8030;
// The panel's top edge. The same value is given to SetPositionEdit and used as the offset for
// buildControls.
constexpr int32_t kPanelTop = 80;
constexpr int32_t kBrowserStyle = 4;
// The panel's size factor and bitmap scale: the window is drawn at one size, as the other panels ask.
constexpr double kBrowserFactor = 1.0;
// Every image in kBrowserImages is loaded at this scale.
constexpr double kBrowserBitmapScale = 1.0;
// The six field-menu tags, 390 to 395. A tag minus kFirstFieldMenu indexes browserMenus_, so tag
// 393 uses slot 3.
constexpr int32_t kFirstFieldMenu = 390;
constexpr int32_t kLastFieldMenu = 395;
// The tag of the name field; it lies outside 390 to 395, so browserFieldMenu returns null for it.
constexpr int32_t kNameField = 389;
// Controls with either of these two tags fill browserButtons_ in layout order, until the array is
// full.
constexpr int32_t kPairATag = 372;
constexpr int32_t kPairCTag = 371;
// UpdateMenuField sets both of these to 0.0 at the end of every call.
constexpr int32_t kSelectionReports[] = {526, 527};
constexpr std::size_t kTextSize = 256; // room for any library text (they hold 63 characters at most)

// One SetImage call: an image kind, a count and a bitmap id, passed through as they are.
struct BrowserImage
{
    int kind;
    int count;
    int32_t id;
};
constexpr BrowserImage kBrowserImages[] = {{0, 2, 8036}, {1, 2, 8035}, {2, 1, 8031}, {4, 2, 8034},
                                           {6, 2, 8039}, {7, 2, 8040}, {8, 2, 8038}};

// One field menu: its tag, the library field it lists, and the text of its final entry.
struct FieldMenu
{
    int32_t tag;
    int32_t field;
    const char* last;
};
// In filling order: bank, author, type, style, feeling, project.
constexpr FieldMenu kFieldMenus[] = {{390, 0, " New Bank .."},    {391, 1, " New Author .."},
                                     {393, 6, " New Type .."},    {392, 5, " New Style .."},
                                     {394, 4, " New Feeling .."}, {395, 2, " New Project .."}};
// The order a save-mode update sets them: author, bank, style, feeling, type, project.
constexpr int32_t kSaveModeOrder[] = {391, 390, 392, 394, 393, 395};

// Maps a field-menu tag to its library field by scanning kFieldMenus. For example, 393 gives 6,
// and a tag that is not in the table gives -1.
int32_t fieldOf(int32_t tag)
{
    for (const FieldMenu& f : kFieldMenus)
        if (f.tag == tag)
            return f.field;
    return -1;
}

} // namespace

// Gives null for any tag outside 390 to 395, and also for a slot whose control was not a CChoix.
CChoix* VeltoEdit::browserFieldMenu(int32_t tag) const
{
    if (tag < kFirstFieldMenu || tag > kLastFieldMenu)
        return nullptr;
    return browserMenus_[static_cast<std::size_t>(tag - kFirstFieldMenu)];
}

CKick* VeltoEdit::browserButton(int32_t button) const
{
    // Button indexes outside 0 to kBrowserButtons - 1 give null, so callers can pass any number.
    if (button < 0 || button >= kBrowserButtons)
        return nullptr;
    return browserButtons_[static_cast<std::size_t>(button)];
}

bool VeltoEdit::browserButtonShown(int32_t button) const
{
    // Reports false for an index out of range as well as for a hidden button.
    return button >= 0 && button < kBrowserButtons && buttonShown_[static_cast<std::size_t>(button)] != 0;
}

void VeltoEdit::ConstructionPresetView()
{
    const layout::Page* page = layout::findPage("browser");
    // Needs the frame, the skin table, the bridge and the "browser" page; without any one of them,
    // nothing is built.
    if (!frame || !skinTable_ || !bridge_ || !page)
        return;
    PanelState& state = panelState(EditorPanel::PresetView);
    // A second call on the same window returns here and keeps the panel already built.
    if (state.container) // built once per window
        return;
    const int32_t picture = gestionFullReduced(kPanelPicture);
    const double windowWidth = background_ ? background_->getWidth() : rect.right;
    const CPoint size = CGestionBitMap::getSizeBitmap(picture, 0, 0);
    // Centres the panel horizontally. A window 800 wide and a picture 400 wide give x0 = 200. The
    // background's width is used when there is a background, otherwise rect.right.
    const auto x0 = static_cast<int32_t>(windowWidth / 2.0 - size.x / 2.0);
    state.container = makePanel(picture, TX(x0), TY(kPanelTop));
    CViewContainer* container = state.container.get();

    const CRect area(0, 0, container->getViewSize().getWidth(), container->getViewSize().getHeight());
    // The browser view fills the whole panel, from 0,0 to the container's width and height.
    auto* browser = new CViewPreset(this, area, this, kTagBrowser, bridge_.get(), container->getBackground(),
                                    kBrowserStyle, kBrowserFactor);
    browser->SetPositionEdit(x0, kPanelTop);
    browser->setFont(kNormalFontSmall);
    for (const BrowserImage& image : kBrowserImages)
        browser->SetImage(
            image.kind, image.count,
            CGestionBitMap::getBitmap(gestionFullReduced(image.id), 0, 0, kBrowserBitmapScale, nullptr, 1));
    container->addView(browser);
    // Registers the browser under kTagBrowser, so that parameter updates for that tag reach it.
    skinTable_->addParameterListener(kTagBrowser, browser);
    viewPreset_ = browser;

    // Cleared before the build so that no pointer from an earlier panel remains. A control whose
    // cast fails leaves its slot null.
    browserMenus_ = {};
    browserName_ = nullptr;
    std::size_t button = 0;
    buildControls(page->controls, container, x0, kPanelTop,
                  [&](const layout::Control& c, CControl* built)
                  {
                      if (c.tag >= kFirstFieldMenu && c.tag <= kLastFieldMenu)
                          browserMenus_[static_cast<std::size_t>(c.tag - kFirstFieldMenu)] =
                              dynamic_cast<CChoix*>(built);
                      else if (c.tag == kNameField)
                          browserName_ = dynamic_cast<CEditTexte*>(built);
                      else if ((c.tag == kPairATag || c.tag == kPairCTag) && button < browserButtons_.size())
                          browserButtons_[button++] = dynamic_cast<CKick*>(built);
                  });
    // All buttons start out flagged shown because buildControls has just put each of them in the
    // container. The panel itself is not shown, and the browser does not yet count as open.
    state.shown = 0;
    browserOpen_ = 0;
    fieldMenusBuilt_ = 0;
    buttonShown_.fill(1);
}

void VeltoEdit::releasePresetView()
{
    // A hidden button holds the reference its container gave up; back in the container, it goes with it.
    for (std::size_t b = 0; b < browserButtons_.size(); ++b)
        if (browserButtons_[b] && buttonShown_[b] == 0)
            browserButtons_[b]->AddRemoveComposant(browserButtons_[b]->getTag(), 1);
    // Clears every pointer and flag, so later browser calls find no view and return early.
    viewPreset_ = nullptr;
    browserMenus_ = {};
    browserName_ = nullptr;
    browserButtons_ = {};
    buttonShown_ = {};
    browserOpen_ = 0;
    fieldMenusBuilt_ = 0;
}

void VeltoEdit::OpenViewPreset(int32_t type)
{
    // The two library switches are set even when no browser was built. A type other than 1 or 24
    // changes neither switch.
    constexpr int32_t kProgramsSwitch = 465;
    constexpr int32_t kPatternsSwitch = 466;
    constexpr int32_t kSequencerType = 24;
    if (type == kProgramType)
    {
        MiseAjourComposantGraphique(kProgramsSwitch, 1.0f);
        MiseAjourComposantGraphique(kPatternsSwitch, 0.0f);
    }
    else if (type == kSequencerType)
    {
        MiseAjourComposantGraphique(kProgramsSwitch, 0.0f);
        MiseAjourComposantGraphique(kPatternsSwitch, 1.0f);
    }
    // Open dialogs are closed first, on every path.
    FermetureDialogueOuverts();
    // Forces the next UpdateMenuField to refill the field menus from the library.
    fieldMenusBuilt_ = 0;
    if (!viewPreset_ || !frame)
        return;
    // An open browser is only brought in line with the new type; it is not shown a second time.
    if (browserOpen_)
    {
        viewPreset_->InitTablePresetMajCurrent(type);
        UpdateMenuField(type);
        return;
    }
    viewPreset_->InitTablePresetMajCurrent(type);
    // Intended: the fields are brought in line before the browser counts as open, so the command buttons
    // keep their state until the next update, and the field menus are filled again then.
    UpdateMenuField(type);
    browserOpen_ = 1;
    fieldMenusBuilt_ = 0;
    showPanel(EditorPanel::PresetView);
    frame->setDirty(true);
    viewPreset_->takeFocus();
}

// Does nothing unless the browser is open. It also marks the field menus for refilling at the next
// update.
void VeltoEdit::MiseAjourTableViewPreset(int32_t type)
{
    if (!browserOpen_ || !viewPreset_)
        return;
    viewPreset_->InitTablePreset(type);
    fieldMenusBuilt_ = 0;
}

// A negative type stands for the browser's own type. A type different from the one shown returns
// without changing anything.
void VeltoEdit::UpdateMenuField(int32_t type)
{
    if (!viewPreset_ || !bridge_)
        return;
    CViewPreset& browser = *viewPreset_;
    if (type < 0)
        type = browser.getPresetType();
    if (type != browser.getPresetType())
        return;
    // The save-mode parameter is truncated, so any value from 0.0 up to just under 1.0 counts as
    // "not saving".
    const auto saveMode = static_cast<int32_t>(bridge_->getParameter(kParamBrowserSave));

    // The menus are filled once after each reset of fieldMenusBuilt_. Later updates only set their
    // current entries and texts.
    if (!fieldMenusBuilt_)
    {
        fieldMenusBuilt_ = 1;
        char value[kTextSize] = {};
        for (const FieldMenu& f : kFieldMenus)
        {
            CChoix* menu = browserFieldMenu(f.tag);
            if (!menu)
                continue;
            menu->removeAllEntry();
            const int32_t n = bridge_->RetourneNbrListeChamp(type, f.field);
            for (int32_t i = 0; i < n; ++i)
            {
                value[0] = '\0';
                bridge_->RetourneNomListeChamp(type, f.field, value, i);
                // Terminates the text even when the library filled the whole buffer.
                value[kTextSize - 1] = '\0';
                // The "Factory" bank entry is added as it stands, with flag 0. Every other name
                // gets a leading blank and flag 1.
                if (f.field == 0 && std::string(value) == "Factory")
                    menu->AjoutMenu(value, 0);
                else
                    menu->AjoutMenu((" " + std::string(value)).c_str(), 1);
            }
            // The final "New ..." entry is added with flag 0.
            menu->AjoutMenu(f.last, 0);
        }
    }

    // Writes only when a name field exists, and writes an empty text in place of null.
    auto setName = [this](const char* text)
    {
        if (browserName_)
            browserName_->setText(text ? text : "");
    };
    // Save mode: the name comes from GetNomPresetEdit(1), and each field menu shows the browser's
    // index for its field, set in kSaveModeOrder.
    if (saveMode != 0)
    {
        setName(browser.GetNomPresetEdit(1));
        for (int32_t tag : kSaveModeOrder)
            if (CChoix* menu = browserFieldMenu(tag))
            {
                menu->setCurrent(browser.GetIndexChamp(fieldOf(tag)));
                menu->SetOtherString(0, "Multiple");
            }
        // Shows pair A; hides B; shows pair C only for a preset that is not factory. The last
        // argument 1 picks the second button of each pair.
        MiseAJourBoutonSave(1, 0, browser.GetFactory() ? 0 : 1, 1);
        browser.SetCurrentPresetOnly(1);
    }
    else
    {
        // A negative result means nothing is selected. Every field then reads "Unknown" and all
        // command buttons are hidden.
        if (browser.IsPresetSelected() < 0)
        {
            for (const FieldMenu& f : kFieldMenus)
                if (CChoix* menu = browserFieldMenu(f.tag))
                    menu->SetOtherString(1, "Unknown");
            MiseAJourBoutonSave(0, 0, 0, 0);
            setName("No Preset Selected");
        }
        else
        {
            for (const FieldMenu& f : kFieldMenus)
            {
                CChoix* menu = browserFieldMenu(f.tag);
                if (!menu)
                    continue;
                // A negative value means the selected presets differ in this field, so the menu
                // shows "Multiple" rather than an entry.
                const int32_t shared = browser.IsMultiple(f.field);
                if (shared < 0)
                    menu->SetOtherString(1, "Multiple");
                else
                {
                    menu->SetOtherString(0, "Multiple");
                    menu->setCurrent(shared);
                }
            }
            // A selection of several presets shows only button B.
            if (browser.isMultipleSelection())
            {
                MiseAJourBoutonSave(0, 1, 0, 0);
                setName("Multi Selection");
            }
            else
            {
                MiseAJourBoutonSave(1, 0, browser.GetFactory() ? 0 : 1, 0);
                setName(browser.GetNomPresetEdit(0));
            }
        }
        browser.SetCurrentPresetOnly(0);
    }
    for (int32_t index : kSelectionReports)
        MiseAjourComposantGraphique(index, 0.0f);
}

// Does nothing while the browser is closed, so the buttonShown_ flags keep their earlier state.
void VeltoEdit::MiseAJourBoutonSave(int32_t pairA, int32_t buttonB, int32_t pairC, int32_t second)
{
    if (!browserOpen_)
        return;
    auto shown = [this](int32_t button, bool show)
    {
        int32_t& flag = buttonShown_[static_cast<std::size_t>(button)];
        CKick* kick = browserButton(button);
        // Returns when the button is missing or already in the state asked for, so
        // AddRemoveComposant runs only on a real change, and the flag follows it.
        if (!kick || (flag != 0) == show)
            return;
        kick->AddRemoveComposant(kick->getTag(), show ? 1 : 0);
        flag = show ? 1 : 0;
    };
    // Hide before show, so that the two buttons of a pair never stand in the container together.
    shown(second ? kButtonA1 : kButtonA2, false);
    shown(second ? kButtonA2 : kButtonA1, pairA != 0);
    // Button B has no pair partner, so it is simply shown or hidden.
    shown(kButtonB, buttonB != 0);
    shown(second ? kButtonC1 : kButtonC2, false);
    shown(second ? kButtonC2 : kButtonC1, pairC != 0);
}

} // namespace velto
