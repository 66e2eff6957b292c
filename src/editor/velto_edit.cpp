#include "editor/velto_edit.h"

#include "controls/bitmap_cache.h"
#include "controls/choice_menu.h"
#include "controls/file_dialog.h"
#include "controls/mask_grid.h"
#include "controls/parameter_indices.h"
#include "controls/parameter_popup.h"
#include "editor/velto_interface.h"
#include "editor/velto_interface_gui.h"
#include "platform/gui/frame.h"
#include "platform/gui/view_container.h"

#include <utility>

namespace velto
{
namespace
{

constexpr int32_t kBackgroundId = 10000;
constexpr int32_t kSharedPictureLimit = 8000; // ids from here are common to every skin
constexpr int32_t kSkinOffset = 10000;
constexpr int32_t kPopUpX = 403;
constexpr int32_t kPopUpY = 14;
constexpr int32_t kProgramLibrary = 1;

} // namespace

VeltoEdit::VeltoEdit(vst2::AudioEffect* effect, CVeltoFonctions* plugin, int32_t skin, int32_t knob)
    : AEffGUIEditor(effect), plugin_(plugin), skin_(skin), knob_(knob)
{
    CGestionBitMap::EnregistrementInstance();
    background_ = CGestionBitMap::getBitmap(gestionFondReduced(kBackgroundId), 0, 0, 1.0, nullptr, 1);
    const CPoint size = background_ ? CPoint(background_->getWidth(), background_->getHeight())
                                    : CGestionBitMap::getSizeBitmap(gestionFondReduced(kBackgroundId), 0, 0);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(size.y);
    rect.right = static_cast<int16_t>(size.x);
}

VeltoEdit::~VeltoEdit()
{
    built_ = 0;
    releaseWindow();
    // The cache may release its pictures now, the background among them.
    background_ = nullptr;
    CGestionBitMap::LiberationInstance();
}

int32_t VeltoEdit::gestionFullReduced(int32_t id) const
{
    if (skin_ != 1 && skin_ != 2)
        return id;
    if (id < kSharedPictureLimit)
        return id + kSkinOffset;
    if (id == kBackgroundId)
        return skin_ == 1 ? 20000 : 30000;
    return id;
}

int32_t VeltoEdit::gestionFondReduced(int32_t id) const
{
    if (skin_ != 1 && skin_ != 2)
        return id;
    if (id < kSharedPictureLimit)
        return id + (skin_ == 1 ? kSkinOffset : 2 * kSkinOffset);
    if (id == kBackgroundId)
        return skin_ == 1 ? 20000 : 30000;
    return id;
}

// ---------------------------------------------------------------------------------------------------------
// The window

bool VeltoEdit::open(void* parentWindow)
{
    if (frame)
        close(); // a second open without close would leave the first window's views behind
    // Without a background of a usable size (a bundle whose pictures are missing or damaged) there is no
    // window to open: the host hears so rather than getting an empty one.
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0)
        return false;
    AEffGUIEditor::open(parentWindow);

    const CRect size(0, 0, rect.right, rect.bottom);
    SharedPointer<CFrame> made = makeOwned<CFrame>(size, this);
    made->remember();
    frame = made.get();
    if (background_)
        frame->setBackground(background_);
    if (parentWindow && !frame->open(parentWindow))
    {
        // No window in the host's (a parent that is gone, no display): nothing is built.
        std::exchange(frame, nullptr)->forget();
        AEffGUIEditor::close();
        return false;
    }

    if (!bridge_)
        bridge_ = std::make_unique<CVeltoInterface>(plugin_);
    if (!skinTable_)
        skinTable_ = std::make_unique<CVeltoInterfaceGUI>(frame);
    bridge_->setInterfaceComposantGraphique(skinTable_.get());
    skinTable_->setInterfaceEffetVst(bridge_.get());
    frame->setTransparency(true);
    if (skin_ == 1 || skin_ == 2)
        skinTable_->setTypeGUI(1, knob_, skin_, 1.0);
    else
        skinTable_->setTypeGUI(0, knob_, 0, 1.0);
    frame->setCursor(kCursorDefault);

    buildPanels();
    frame->setDirty(true);
    OpenWithFull();
    ConstructionEditRename();

    bridge_->InitImageDisqueRecherchePreset();
    rebuildGroupMenu_ = 1;
    rebuildPresetMenu_ = 1;
    rebuildSequencerMenu_ = 1;
    // The factory look can only be set once the window is built; the flag is set just below.
    const bool factory = bridge_->RetourneUsineCourant(kProgramLibrary) != 0;

    CPopUp* made_popup = skinTable_->InitPopUp(kPopUpX, kPopUpY, kTagPopUp, 0, frame);
    popUp_ = SharedPointer<CPopUp>(made_popup);
    if (made_popup)
        frame->removeView(made_popup, true); // the editor's reference keeps it while it is hidden
    popUpHost_ = nullptr;
    popUpShown_ = 0;
    lastIndex_ = -1;

    built_ = 1;
    mustUpdate_ = 1;
    if (factory)
        ChangementTypeComposant(kParamFactoryLook, 1);
    return true;
}

void VeltoEdit::buildPanels()
{
    grid_ = nullptr;
    ConstructionFiltreSerie1();
    ConstructionFiltreSerie2();
    ConstructionEnvLFO();
    ConstructionLeMasque();
    ConstructionModulation();
    ConstructionKeyb();
    ConstructionEffect();
    ConstructionInfoPr();
    ConstructionSaisieInformation();
    ConstructionHelp();
    ConstructionAbout();
    ConstructionChoixInitNouveauPreset();
    ConstructionEditNom();
    ConstructionConfirmationDeletePreset();
    ConstructionConfirmationDeleteBank();
    ConstructionMIDI2();
}

void VeltoEdit::endGesture()
{
    // A key held on the on-screen keyboard ends its note (through the plug-in's editor queue, after the
    // notes before it), an edit its end (the binding tells the host, once), and the plug-in hears that no
    // button is held any more: a pitch stick let go springs back in the idles that follow (after a close,
    // the plug-in centres it at once).
    if (!frame)
        return;
    const bool pressed = frame->getMouseDownView() != nullptr;
    frame->endGesture();
    // A page that the plug-in switched away during the press still holds its pressed view.
    for (PanelState& state : panels_)
        if (state.container && !state.shown)
            state.container->onMouseCancel();
    if (pressed && bridge_)
        bridge_->IndiqueBoutons(0, -1);
}

bool VeltoEdit::onFrameGestureLost()
{
    endGesture();
    return true;
}

void VeltoEdit::releaseWindow()
{
    // What the gesture under way began ends before anything of the window goes, while the panel that holds
    // the mouse is still shown and the plug-in still reachable.
    endGesture();
    releasePresetView();
    // The pop-up and every detached panel and dialog go with the window; a shown one goes with the frame.
    for (PanelState& state : panels_)
    {
        if (state.shown && frame)
            frame->removeView(state.container.get(), true);
        state.container = SharedPointer<CViewContainer>();
        state.shown = 0;
    }
    if (popUpShown_ && popUpHost_)
        popUpHost_->removeView(popUp_.get(), true);
    popUp_ = SharedPointer<CPopUp>();
    popUpHost_ = nullptr;
    popUpShown_ = 0;
    // An edit the closing window never ended must not show its pop-up in the next one.
    editInProgress_ = 0;
    editedControl_ = SharedPointer<CControl>();
    noticeTicks_ = 0;
    grid_ = nullptr;
    menuOption_ = nullptr;
    menuGroupe2_ = nullptr;
    menuGroupe1_ = nullptr;
    menuPresets_ = nullptr;
    menuPresetsSequencer_ = nullptr;
    menuInfo_ = {};
    // The sub-menus go with their containers.
    subMenusGroupe2_.clear();
    subMenusGroupe1_.clear();
    subMenusSequencer_.clear();
    countGroupe2_ = 0;
    countGroupe1_ = 0;
    countPresets_ = 0;
    menuDisplay_ = nullptr;
    menuMisc_ = nullptr;
    skinTable_.reset();
    bridge_.reset();
    if (frame)
    {
        CFrame* old = std::exchange(frame, nullptr);
        old->close();
        old->forget();
    }
}

void VeltoEdit::close()
{
    built_ = 0;
    releaseWindow();
    AEffGUIEditor::close();
}

void VeltoEdit::idle()
{
    if (!built_)
        return;
    // An edit reported from inside the window's events idles the editor again: the window's events are
    // not taken a second time within their own handling.
    if (!inWindowIdle_)
    {
        inWindowIdle_ = 1;
        AEffGUIEditor::idle();
        inWindowIdle_ = 0;
    }
    if (!built_)
        return;
    if (!dialogOpen_)
        plugin_->IdleFunction();
    // Nothing of the window under a dialog shows its value over the dialog.
    if (dialogShown())
    {
        hidePopUp();
        dialogHoverTick();
    }
    else
        hoverTick();
    runDeferredRebuilds();
}

bool VeltoEdit::onKeyDown(vst2::VstKeyCode& key)
{
    return stepPresetKey(key);
}

bool VeltoEdit::onFrameKeyDown(vst2::VstKeyCode& key)
{
    // The window takes the keyboard when clicked, so the keys the host would have handed on come here.
    return stepPresetKey(key);
}

bool VeltoEdit::stepPresetKey(const vst2::VstKeyCode& key)
{
    if (!frame || !bridge_)
        return false;
    int32_t index = -1;
    if (key.virt == vst2::kKeyUp)
        index = kParamPreviousPreset;
    else if (key.virt == vst2::kKeyDown)
        index = kParamNextPreset;
    if (index < 0)
        return false;
    bridge_->setParameterAutomated(index, 1.0f);
    bridge_->setParameterAutomated(index, 0.0f);
    return true;
}

bool VeltoEdit::onWheel(float distance)
{
    (void)distance;
    return false;
}

void VeltoEdit::draw(vst2::ERect* area)
{
    (void)area;
}

int32_t VeltoEdit::mouse(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
    return 1;
}

void VeltoEdit::setDurty()
{
    if (frame)
        frame->setDirty(true);
}

int32_t VeltoEdit::MustUpdateComposants()
{
    return std::exchange(mustUpdate_, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Panels

bool VeltoEdit::showPanel(EditorPanel p)
{
    PanelState& state = panelState(p);
    if (state.shown || !frame || !state.container)
        return false;
    state.shown = 1;
    state.container->remember();
    frame->addView(state.container.get());
    return true;
}

bool VeltoEdit::hidePanel(EditorPanel p)
{
    PanelState& state = panelState(p);
    if (!state.shown)
        return false;
    state.shown = 0;
    if (frame)
    {
        frame->removeView(state.container.get(), true);
        frame->setDirty(true);
    }
    return true;
}

void VeltoEdit::SelectionFiltreSerie(float value)
{
    if (static_cast<double>(value) < 0.5)
    {
        hidePanel(EditorPanel::FiltreSerie1);
        showPanel(EditorPanel::FiltreSerie2);
    }
    else
    {
        showPanel(EditorPanel::FiltreSerie1);
        hidePanel(EditorPanel::FiltreSerie2);
    }
    frame->setDirty(true);
}

void VeltoEdit::SelectionAffichageEnvLfo(float value)
{
    const double v = value;
    const EditorPanel shown = v < 1.0 / 3.0   ? EditorPanel::EnvLFO
                              : v < 2.0 / 3.0 ? EditorPanel::LeMasque
                                              : EditorPanel::Modulation;
    for (EditorPanel p : {EditorPanel::EnvLFO, EditorPanel::LeMasque, EditorPanel::Modulation})
        if (p != shown)
            hidePanel(p);
    showPanel(shown);
    frame->setDirty(true);
}

void VeltoEdit::SelectionAffichageKeyb(float value)
{
    const double v = value;
    const EditorPanel shown = v < 1.0 / 3.0   ? EditorPanel::Keyb
                              : v < 2.0 / 3.0 ? EditorPanel::Effect
                                              : EditorPanel::InfoPr;
    for (EditorPanel p : {EditorPanel::Keyb, EditorPanel::Effect, EditorPanel::InfoPr})
        if (p != shown)
            hidePanel(p);
    showPanel(shown);
    frame->setDirty(true);
}

} // namespace velto
