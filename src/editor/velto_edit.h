// VeltoEdit — the plug-in's editor: the window's life-cycle in the host's window, the bridge and the skin
// table of each open window, the dispatch of the controls' edits by tag, the plug-in's updates of controls
// and panels, the hover pop-up and the options menu. Every operation runs on the host's user-interface
// thread; the plug-in calls in only from that thread (its other threads mark controls for the next idle).
// [control]
#pragma once

#include "controls/fonctions_vst.h"
#include "editor/page_layout.h"
#include "editor/text_checks.h"
#include "extra-controls/preset_browser_callback.h"
#include "platform/gui/base_object.h"
#include "platform/gui/control.h"
#include "platform/gui/gui_editor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto
{

class CAffichageGrid;
class CBitmap;
class CChoix;
class CEditTexte;
class CKick;
class CTextEdit;
class CPopUp;
class CVeltoInterface;
class CVeltoInterfaceGUI;
class CView;
class CViewContainer;
class CViewPreset;

inline constexpr std::size_t kEditorTextSize = 512;     // the shared text buffer: 511 characters and the zero
inline constexpr std::size_t kVoicesOrderTextSize = 64; // the voices-order text with its zero

/// The switchable panels and dialogs, in the order open builds them; the two notices and the preset
/// browser panel last (open builds none of them).
enum class EditorPanel : int32_t
{
    FiltreSerie1,
    FiltreSerie2,
    EnvLFO,
    LeMasque,
    Modulation,
    Keyb,
    Effect,
    InfoPr, // the arpeggio page
    SaisieInformation,
    Help,
    About,
    ChoixInitNouveauPreset,
    EditNom,
    ConfirmationDeletePreset,
    ConfirmationDeleteBank,
    MIDI2,
    EditRename,
    Relaunch,
    ErreurFolder,
    PresetView,
    Count,
};

class VeltoEdit : public AEffGUIEditor, public IControlListener, public CViewPresetCallback
{
public:
    /// effect and plugin are the same plug-in object; skin 0, 1 or 2 (any other is 0), knob set 0 or 1.
    VeltoEdit(vst2::AudioEffect* effect, CVeltoFonctions* plugin, int32_t skin, int32_t knob);
    ~VeltoEdit() override;
    VeltoEdit(const VeltoEdit&) = delete;
    VeltoEdit& operator=(const VeltoEdit&) = delete;

    // The window.
    /// Opens (an open window is closed first) inside parentWindow; with no parent the frame is built and
    /// waits for a platform (as in tests). False, with nothing built, when the background gives no usable
    /// window size or no window could be made inside the parent.
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    /// Up and down arrows step the presets while the window is open: from the host, and from the window
    /// itself when no view takes them.
    bool onKeyDown(vst2::VstKeyCode& key) override;
    bool onFrameKeyDown(vst2::VstKeyCode& key) override;
    /// The window was hidden or lost the pointer in the middle of a press: the gesture ends as at a close
    /// (endGesture), and the window stays.
    bool onFrameGestureLost() override;
    bool onWheel(float distance) override;
    void draw(vst2::ERect* rect) override;
    int32_t mouse(int32_t x, int32_t y) override;
    void SetCocoaMode(int32_t mode) { cocoaMode_ = mode != 0 ? 1 : 0; }
    int32_t cocoaMode() const { return cocoaMode_; }
    void setDurty();
    void* getWindowsPtr() const { return getSystemWindow(); }
    int32_t IsFenetreOuverte() const { return dialogOpen_; }
    /// 1 once after each open, then 0.
    int32_t MustUpdateComposants();
    bool isBuilt() const { return built_ != 0; }

    int32_t gestionFullReduced(int32_t id) const;
    int32_t gestionFondReduced(int32_t id) const;
    static int32_t TX(int32_t x) { return x; }
    static int32_t TY(int32_t y) { return y; }

    // The controls' edits.
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;
    /// The tag of the control at the window point; -1 without a built window.
    int32_t GetIndexVST(int32_t x, int32_t y);
    int32_t GetViewIndexVST(CView* view, int32_t x, int32_t y);
    void FermetureDialogueOuverts();
    void OpenCloseFenetreMIDI(int32_t open, int32_t midiIndex);
    /// The file dialog into the text buffer: 1 with a chosen path, -1 otherwise (a path too long for the
    /// buffer counts as cancelled). A chosen path is also copied into name (512 bytes) when it is given.
    int OpenDialogBox(char* name, bool open, int a, int b) override;
    /// The part of path after its last "/" (searched from the second character) into output, at most 63
    /// characters and the zero; a path without such a "/" is copied whole within the same bound.
    void CheckNomFichier(const char* path, char* output);
    /// The preset browser's face of the same check.
    void CheckNomFichier(char* path, char* output) override
    {
        CheckNomFichier(static_cast<const char*>(path), output);
    }
    /// Opens an http or https address in the user's browser; 3 for none, -4960 for any other address.
    int OuvrirWebPage(const char* address);
    const char* textBuffer() const { return texte_; }
    /// Copies the chord sequence the arpeggio's field last accepted (step codes, at most 31) into dst, a
    /// buffer of size bytes, cut to fit; nothing while the window is not built.
    void LectureSequenceArpeggio(char* dst, std::size_t size) const;
    /// The same for the voices-order text, which no control edits: it stays empty.
    void LectureVoicesOrderTab(char* dst, std::size_t size) const;

    // The dialog panels.
    /// Sets the information dialog's menus and name field from the current preset; nothing while the
    /// window is closed.
    void MiseAJourInfoPresets();
    /// The relaunch and preset-folder notices: open never builds them, and an unbuilt notice does not
    /// open. Neither has a button: a shown notice stays until the window closes.
    void ConstructionRelaunch();
    void OuvrirRelaunch();
    void ConstructionErreurFolder();
    void OuvrirErreurFolder();
    /// The information dialog's menu of tag 383 to 388; null for another tag or while the window is closed.
    CChoix* informationMenu(int32_t tag) const;

    // The plug-in's updates; each does nothing until the window is built.
    void MiseAjourComposantGraphique(int32_t index, float value);
    void ChangementTypeComposant(int32_t index, int32_t type);
    void AddRemoveComposant(int32_t index, int32_t present);
    void MiseAJourClavier(int32_t index, int32_t note, int32_t state);
    void MiseAJourTempsGrid(float time, float second);
    void MiseAJourGrid(int32_t a, int32_t b, int32_t c, int32_t d);
    void ZoomGrid(float zoom, float offset);
    void MiseAJourFiltreSerie(float value);
    void MiseAJourSettings(float value);
    void MiseAJourKeyb(float value);
    void MiseAjourComposant2D(int32_t, int32_t) {}
    void MiseAjourPoint2D(int32_t, int32_t, int32_t, int32_t) {}

    // Hover pop-ups.
    static int32_t IsIndexPopup(int32_t index);
    /// Whether a control of that index shows a pop-up: the knobs' and faders' parameters (IsIndexPopup),
    /// and the switches and menus that have a name.
    bool hasPopUp(int32_t index);
    static int32_t IsMouseInContainer(const CPoint& mouse, int32_t* x, int32_t* y, CViewContainer* container);
    void SetPositionPopUp(int32_t index, int32_t withName, int32_t unused);
    /// Where a pop-up of that size goes for a control at control (window rectangles): centred on it, just
    /// above it or, near the window's top, just below it, and always inside window.
    static CRect placePopUp(const CRect& control, CCoord width, CCoord height, const CRect& window);
    CPopUp* popUp() const { return popUp_.get(); }
    bool popUpShown() const { return popUpShown_ != 0; }

    // The options menu.
    void ConstructionMenuOption();
    void CheckMenuOption();
    CChoix* optionsMenu() const { return menuOption_; }
    CChoix* displayMenu() const { return menuDisplay_; }
    CChoix* miscMenu() const { return menuMisc_; }

    // The preset menus: bank (336), group (337), program presets (338) and patterns (450).
    void ConstructionMenuGroupe2();
    void ConstructionMenuGroupe1();
    void ConstructionMenuPresets();
    void ConstructionMenuPresetsSequencer();
    void RemoveAllMenuGroupe2();
    void EffacementMenuPresets();
    void EffacementMenuPresetsSequencer();
    /// The plug-in's report of a program-library change: nonzero rebuilds the program menus at the next
    /// idle, 0 updates the program preset menu at once.
    void MiseAjourMenuPreset(int32_t deferred);
    /// The same for the pattern library's menu; nothing while the window is closed.
    void MiseAjourMenuPresetSequencer(int32_t deferred);
    void CheckMenuGroupe2();
    void CheckMenuSequencer();
    /// Shows the preset browser for a library type (1 programs, 24 patterns): the library switches follow,
    /// the dialogs close, and a built browser panel opens on that library.
    void OpenViewPreset(int32_t type);
    CChoix* bankMenu() const { return menuGroupe2_; }
    CChoix* groupMenu() const { return menuGroupe1_; }
    CChoix* presetMenu() const { return menuPresets_; }
    CChoix* sequencerMenu() const { return menuPresetsSequencer_; }
    /// The sub-menus the preset-menu builders made for the open window, in building order.
    std::size_t presetSubMenuCount() const;

    bool panelShown(EditorPanel panel) const { return panelState(panel).shown != 0; }
    CViewContainer* panel(EditorPanel panel) const { return panelState(panel).container.get(); }
    CBitmap* background() const { return background_; }
    CVeltoInterface* bridge() const { return bridge_.get(); }
    CVeltoInterfaceGUI* skinTable() const { return skinTable_.get(); }

    // The preset browser panel. Open never builds it; while it is missing these do nothing.
    void ConstructionPresetView();
    /// The plug-in's report that a library switched between factory and user presets.
    void MiseAjourTableViewPreset(int32_t type);
    /// Brings the name field, the field menus and the command buttons in line with the browser's selection
    /// of library type (negative: the browser's own).
    void UpdateMenuField(int32_t type);
    /// Shows or hides the command buttons: pair A and pair C (their second buttons with second set) and B.
    void MiseAJourBoutonSave(int32_t pairA, int32_t buttonB, int32_t pairC, int32_t second);
    CViewPreset* presetBrowser() const { return viewPreset_; }
    bool presetBrowserOpen() const { return browserOpen_ != 0; }
    /// The browser panel's field menu of tag 390 to 395; null for another tag or without the panel.
    CChoix* browserFieldMenu(int32_t tag) const;
    CEditTexte* browserNameField() const { return browserName_; }
    /// The command buttons in building order: A1, C1, A2, C2, B.
    enum BrowserButton : int32_t
    {
        kButtonA1,
        kButtonC1,
        kButtonA2,
        kButtonC2,
        kButtonB,
        kBrowserButtons,
    };
    CKick* browserButton(int32_t button) const;
    bool browserButtonShown(int32_t button) const;

    // Pending dialog actions (a delete confirmed later acts on the preset recorded here).
    /// Asks to delete the current preset of library type (1 programs, 24 patterns) once confirmed.
    void askDeletePreset(int32_t type);
    /// Asks to delete the current bank of level 7 or 8 once confirmed.
    void askDeleteBank(int32_t level);
    void askRenameGroup(int32_t level);

private:
    struct PanelState
    {
        SharedPointer<CViewContainer> container;
        int32_t shown = 0;
    };
    /// What a delete was asked for; the confirm acts only while it is still current.
    struct PendingDelete
    {
        int32_t pending = 0;
        int32_t group7 = -1;
        int32_t group8 = -1;
        int32_t preset = -1;
    };

    const PanelState& panelState(EditorPanel p) const { return panels_[static_cast<std::size_t>(p)]; }
    PanelState& panelState(EditorPanel p) { return panels_[static_cast<std::size_t>(p)]; }
    bool hasWindow() const { return frame != nullptr && built_ != 0 && skinTable_ != nullptr; }
    void buildPanels();

    // Building from the layout tables.
    using AfterBuild = std::function<void(const layout::Control&, CControl*)>;
    /// A container at (x, y) of the window, as large as its background picture (the picture's number as
    /// given).
    SharedPointer<CViewContainer> makePanel(int32_t pictureId, int32_t x, int32_t y);
    /// The left edge that centres a dialog picture on the window.
    int32_t dialogLeft(int32_t pictureId) const;
    /// One control at its layout place inside container (the frame when null) lying at (x0, y0) of the
    /// window, registered under its tags; null when the skin has no such record.
    CControl* buildControl(const layout::Control& control, CViewContainer* container, int32_t x0, int32_t y0);
    /// The controls in table order; after, when given, runs right after each is built.
    void buildControls(std::span<const layout::Control> controls, CViewContainer* container, int32_t x0,
                       int32_t y0, const AfterBuild& after = {});
    /// A hidden page or dialog from the layout of that name: a page at its place with the skin's picture, a
    /// dialog centred on the window with its shared picture; the panel's container, null without a layout.
    CViewContainer* buildLayoutPanel(EditorPanel p, std::string_view layoutName,
                                     const AfterBuild& after = {});

    // The panel builders, in the order open calls them.
    void ConstructionFiltreSerie1();
    void ConstructionFiltreSerie2();
    void ConstructionEnvLFO();
    void ConstructionLeMasque();
    void ConstructionModulation();
    /// A modulation destination menu bound to parameter tag at (x, y) of container, with its seven
    /// category sub-menus (tags 482 to 488) carrying tag as their global tag.
    CChoix* InitChoixDestination(int32_t x, int32_t y, int32_t tag, CViewContainer* container);
    /// The extras of the mask-sequencer page's controls, each right after it is built.
    void afterMaskControl(const layout::Control& control, CControl* built);
    void ConstructionKeyb();
    void ConstructionEffect();
    void ConstructionInfoPr();
    void ConstructionSaisieInformation();
    void ConstructionHelp();
    void ConstructionAbout();
    void ConstructionChoixInitNouveauPreset();
    void ConstructionEditNom();
    void ConstructionConfirmationDeletePreset();
    void ConstructionConfirmationDeleteBank();
    void ConstructionMIDI2();
    void ConstructionEditRename();
    void OpenWithFull();
    void fillValueMenu(CChoix& menu, int32_t tag);
    void releaseWindow();
    /// Ends what the gesture under way began, in the frame and in the pages the plug-in switched away
    /// during the press, and tells the plug-in that no button is held any more.
    void endGesture();
    /// Gives the hidden command buttons back to the browser panel, so that they go with it, and forgets
    /// the panel's parts.
    void releasePresetView();
    /// Adds the panel to the frame when hidden; true when it was hidden.
    bool showPanel(EditorPanel p);
    /// Takes the panel out of the frame when shown; true when it was shown.
    bool hidePanel(EditorPanel p);
    /// Shows a dialog that lies over the window, in place of any dialog shown (one at a time), and sets
    /// the dialog-open flag; false when it is shown already. before runs once the others are closed.
    bool openDialog(EditorPanel p, const std::function<void()>& before = {});
    /// Whether any dialog lies over the window (the flag aside: a name dialog closing over the
    /// information dialog clears it).
    bool dialogShown() const;
    void SelectionFiltreSerie(float value);
    void SelectionAffichageEnvLfo(float value);
    void SelectionAffichageKeyb(float value);
    /// The window rectangle of the control a pop-up shown now describes: the one being edited, else the
    /// one under mouse (a point when none is).
    CRect popUpAnchor(const CPoint& mouse) const;
    bool stepPresetKey(const vst2::VstKeyCode& key);
    /// Adds the pop-up, its line set, to the window beside the control at control (a window rectangle).
    void showPopUpBeside(const CRect& control);
    /// Shows text in the pop-up beside control for a moment, instead of any parameter's value.
    void showNotice(const char* text, CControl* control);
    void showProgramSelection();
    /// Takes a shown pop-up (or notice) away; the hover counting starts again.
    void hidePopUp();
    /// The pop-up's line for a switch or menu: its name (with withName) and the value it shows.
    std::string controlLine(int32_t index, int32_t withName);
    /// The menu of that tag in the window or a shown page; null when none is shown.
    CChoix* shownMenu(int32_t tag) const;
    void hoverTick();
    void dialogHoverTick();
    float option(int32_t index);

    // Dispatch by tag.
    void dispatchTag(CControl* control, int32_t tag, float value);
    bool copyFieldText(CControl* control);
    /// The end of an edit of a name dialog's field.
    void nameCommit(CControl* control);
    /// Carries out the name box's request with the checked name in the text buffer: a new preset saved
    /// under it, or a new text of an information field.
    void useName();
    CTextEdit* nameBoxField() const;
    /// Shows the name box with an empty field and nothing asked yet; false when it is shown already.
    bool openNameBox();
    /// Hides the name box and forgets what it asked for; a name being typed ends unused.
    void closeNameBox();
    /// The name box's OK: the name typed, when the check accepts it, is used and the box closes.
    void confirmNameBox();
    void informationFieldChoice(int32_t tag, float value);
    void confirm();
    void confirmDeletePreset(PendingDelete& pending, int32_t type, EditorPanel dialog);
    void confirmDeleteBank(PendingDelete& pending, int32_t level, EditorPanel dialog);
    void optionsChoice(int32_t tag, int32_t entry);
    void toggleOption(int32_t index);
    void setOption(int32_t index, float value);
    void ModifMenuInfo(CChoix* menu, int32_t field, char* text);
    /// Runs the preset menus' choices (tags 338, 450, 467 and from 491); false for another tag.
    bool presetMenuChoice(CControl* control, int32_t tag, float value);
    void programPresetChoice(int32_t entry);
    void sequencerPresetChoice(int32_t entry);
    /// An empty invisible sub-menu of the preset menus, kept in list so a rebuild can drop it.
    struct SubMenu
    {
        CChoix* menu = nullptr;
        CViewContainer* container = nullptr;
        int32_t tag = 0;
    };
    CChoix* makeSubMenu(std::vector<SubMenu>& list, int32_t tag, int32_t x, int32_t y,
                        CViewContainer* container, int32_t count = 0, const char* const* texts = nullptr);
    /// Takes the sub-menus out of their container and the registry; they go after the running event.
    void dropSubMenus(std::vector<SubMenu>& list);
    void fillFieldMenus();
    void runDeferredRebuilds();

    CVeltoFonctions* plugin_;
    int32_t skin_;
    int32_t knob_;
    CBitmap* background_ = nullptr; // the bitmap cache's
    std::unique_ptr<CVeltoInterface> bridge_;
    std::unique_ptr<CVeltoInterfaceGUI> skinTable_;
    std::array<PanelState, static_cast<std::size_t>(EditorPanel::Count)> panels_;
    CAffichageGrid* grid_ = nullptr;
    CChoix* menuOption_ = nullptr;
    // The menus the preset-menu builders fill: bank (336), group (337), program presets (338), patterns
    // (450), and the information dialog's field menus 383 to 388 in tag order.
    CChoix* menuGroupe2_ = nullptr;
    CChoix* menuGroupe1_ = nullptr;
    CChoix* menuPresets_ = nullptr;
    CChoix* menuPresetsSequencer_ = nullptr;
    std::array<CChoix*, 6> menuInfo_{};
    CChoix* menuDisplay_ = nullptr;
    CChoix* menuMisc_ = nullptr;
    /// The entry counts the preset menus were last built with; -1 until they are built after an open.
    struct PresetMenuCounts
    {
        int32_t level8Groups = -1;
        int32_t level7Groups = -1;
        int32_t presets = -1;
        int32_t sequencerGroups = -1;
        int32_t visitedSubGroups = -1; // of the last group visited while building
        int32_t visitedPresets = -1;
    };
    PresetMenuCounts presetMenuCounts_;

    int32_t built_ = 0;
    int32_t inWindowIdle_ = 0; // the kit's idle (events, redraw) is running
    int32_t mustUpdate_ = 0;
    int32_t dialogOpen_ = 0;
    int32_t editInProgress_ = 0;
    int32_t cocoaMode_ = 0;
    int32_t rebuildGroupMenu_ = 0;
    int32_t rebuildPresetMenu_ = 0;
    int32_t rebuildSequencerMenu_ = 0;
    // Counts as the preset menus were last built.
    int32_t countGroupe2_ = 0;
    int32_t countGroupe1_ = 0;
    int32_t countPresets_ = 0;
    std::vector<SubMenu> subMenusGroupe2_;
    std::vector<SubMenu> subMenusGroupe1_;
    std::vector<SubMenu> subMenusSequencer_;

    // Hover pop-up.
    SharedPointer<CPopUp> popUp_;
    CViewContainer* popUpHost_ = nullptr;
    int32_t popUpShown_ = 0;
    int32_t lastIndex_ = -1;
    int32_t tickCount_ = 0;
    int32_t popUpX_ = 0;
    int32_t popUpY_ = 0;
    CRect popUpAnchor_;                     // the control the shown pop-up describes
    int32_t noticeTicks_ = 0;               // idle ticks a notice stays up
    SharedPointer<CControl> editedControl_; // from the begin of an edit to its end
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    int32_t hover450_ = 0;
    int32_t hover448_ = 0;

    // Dialog state.
    char texte_[kEditorTextSize] = {};
    char sequenceArp_[kSequenceCodeLimit + 1] = {};
    char voicesOrder_[kVoicesOrderTextSize] = {};
    int32_t midiIndex_ = -1;
    int32_t midiOriginX_ = 0; // the MIDI settings panel's place in the window
    int32_t midiOriginY_ = 0;
    int32_t pendingNaming_ = 0;
    int32_t namingType_ = 1;
    std::array<int32_t, 7> pendingField_{}; // by field number; field 3 is never pending
    int32_t pendingRename7_ = 0;
    int32_t pendingRename8_ = 0;
    PendingDelete deleteProgram_;
    PendingDelete deleteSequencer_;
    PendingDelete deleteBank7_;
    PendingDelete deleteBank8_;

    // The preset browser panel (owned by its container) and its state.
    CViewPreset* viewPreset_ = nullptr;
    std::array<CChoix*, 6> browserMenus_{}; // tags 390 to 395
    CEditTexte* browserName_ = nullptr;
    std::array<CKick*, kBrowserButtons> browserButtons_{};
    std::array<int32_t, kBrowserButtons> buttonShown_{};
    int32_t browserOpen_ = 0;
    int32_t fieldMenusBuilt_ = 0;
};

} // namespace velto
