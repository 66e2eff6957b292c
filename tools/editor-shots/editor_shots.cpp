/*
 * Drives the real plug-in offscreen to take screenshots. shootEditor writes an options file with
 * the chosen skin and knob set into a temporary configuration folder, points XDG_CONFIG_HOME and
 * the bundle override at it, then opens the editor on a headless frame through the plug-in's own
 * dispatcher. It takes the main window, then each page by setting its selector parameter and
 * putting it back, then each dialog by the edit or call that opens it, closing it again after the
 * shot. Last comes one dialog added straight to the frame. Every change is followed by idle()
 * before writePng.
 */
#include "editor-shots/editor_shots.h"

#include "controls/bitmap_cache.h"
#include "editor/velto_edit.h"
#include "params/options_file.h"
#include "platform/gui/control.h"
#include "platform/gui/frame.h"
#include "platform/gui/headless_frame.h"
#include "platform/gui/view_container.h"
#include "platform/system/folders.h"
#include "plugin/velto.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace velto::shots
{
namespace
{

namespace fs = std::filesystem;

// Idles after a change: the plug-in's marked updates reach the controls, then the frame redraws.
constexpr int kIdles = 3;

/// A host that drives the plug-in's timer by hand (so no timer thread runs) and answers 0 otherwise.
intptr_t drivingHost(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t value, void*, float)
{
    // Only one vendor-specific request, with the fourCC pair checked here, is answered with 1;
    // every other opcode, index or value gets 0.
    return opcode == vst2::audioMasterVendorSpecific && index == vst2::fourCC("Velt") &&
                   value == vst2::fourCC("Driv")
               ? 1
               : 0;
}

/// A temporary configuration folder holding an options file with the skin and knob set; gone with it.
class UserFolder
{
public:
    UserFolder(int skin, int knob)
    {
        // mkdtemp fills in XXXXXX in place; on failure path_ stays empty and written_ false, so
        // ready() is false and the destructor removes nothing.
        std::string pattern = (fs::temp_directory_path() / "velto-shots-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        path_ = pattern;
        // Laid out under the folder that shootEditor exports as XDG_CONFIG_HOME.
        const fs::path user = fs::path(path_) / "Dorn-lab" / "Velto" / "User";
        std::error_code ec;
        // Errors are ignored here: a missing folder makes the stream fail below, so written_ stays
        // false.
        fs::create_directories(user, ec);
        std::ofstream options(user / kOptionsFileName);
        // E.g. skin 1 and knob 0 write "!CHOIX_TAILLE_GUI#1#" and "!CHOIX_KNOB_GUI#0#" on two
        // lines.
        options << "!CHOIX_TAILLE_GUI#" << skin << "#\n!CHOIX_KNOB_GUI#" << knob << "#\n";
        written_ = static_cast<bool>(options);
    }
    ~UserFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    UserFolder(const UserFolder&) = delete;
    UserFolder& operator=(const UserFolder&) = delete;

    bool ready() const { return written_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool written_ = false;
};

/// The plug-in with its editor open on a headless frame.
class OpenEditor
{
public:
    /// The plug-in finds its bundle and user folder where the process points them at construction.
    OpenEditor() : plugin_(std::make_unique<CVelto>(&drivingHost))
    {
        // Each check short-circuits; any failure leaves editor_ and window_ null, which
        // shootEditor reads through editor() as the editor not opening.
        if (!plugin_->isReady() || !plugin_->editor() || request(vst2::effEditOpen) != 1 ||
            !plugin_->editor()->getFrame())
            return;
        editor_ = plugin_->editor();
        window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
        idle();
    }
    ~OpenEditor()
    {
        // window_ is set only after effEditOpen succeeded, so the close request goes only to an
        // editor that opened.
        if (window_)
            request(vst2::effEditClose);
        // The headless frame wraps the editor's frame, so it goes before the plug-in that owns
        // that editor, and CGestionBitMap::forgetAll runs only after the plug-in is gone.
        window_.reset();
        plugin_.reset();
        CGestionBitMap::forgetAll();
    }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    VeltoEdit* editor() const { return editor_; }
    CVelto& plugin() const { return *plugin_; }
    gui::HeadlessFrame& window() const { return *window_; }

    void idle()
    {
        for (int i = 0; i < kIdles; ++i)
        {
            request(vst2::effEditIdle);
            window_->idle();
        }
    }

    /// An edit of the control of that tag, as the editor receives it from one of its controls.
    void edit(int32_t tag, float value)
    {
        // A throwaway 1x1 control carrying the tag and value, so valueChanged receives the same
        // kind of call a control of the editor would make.
        SharedPointer<CControl> control = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_, tag);
        control->setValue(value);
        editor_->valueChanged(control.get());
    }

private:
    intptr_t request(int32_t opcode)
    {
        // Requests reach the plug-in through its descriptor's dispatcher, as a host sends them,
        // with index, value, pointer and float all zero.
        vst2::Descriptor* d = plugin_->getDescriptor();
        return d->dispatcher(d, opcode, 0, 0, nullptr, 0.0f);
    }

    std::unique_ptr<CVelto> plugin_;
    VeltoEdit* editor_ = nullptr;
    std::unique_ptr<gui::HeadlessFrame> window_;
};

struct PageShot
{
    const char* name;
    int32_t selector;
    float value;
    EditorPanel panel;
};

// Each entry sets one selector parameter to a value and expects the named panel to show; entries
// sharing a selector differ only in the value.
constexpr PageShot kPages[] = {
    {"page-envelopes-lfo", 225, 0.0f, EditorPanel::EnvLFO},
    {"page-mask", 225, 0.5f, EditorPanel::LeMasque},
    {"page-modulation", 225, 1.0f, EditorPanel::Modulation},
    {"page-keyboard", 226, 0.0f, EditorPanel::Keyb},
    {"page-effects", 226, 0.5f, EditorPanel::Effect},
    {"page-arpeggio", 226, 1.0f, EditorPanel::InfoPr},
    {"page-filter-series-1", 205, 1.0f, EditorPanel::FiltreSerie1},
    {"page-filter-series-2", 205, 0.0f, EditorPanel::FiltreSerie2},
};

struct DialogShot
{
    const char* name;
    EditorPanel panel;
    std::function<void(OpenEditor&)> show;
};

constexpr int32_t kProgramLibrary = 1;
constexpr int32_t kOptionsMenu = 413;
constexpr int32_t kOptionsMidiEntry = 3;
constexpr int32_t kOptionsAboutEntry = 5;

/// Shows a built dialog in the frame directly, the way the editor shows a panel; for the one dialog that no
/// editor path opens yet. Returns what hides it again.
std::function<void()> showDirectly(OpenEditor& open, EditorPanel panel)
{
    // With no panel or no frame, nothing is shown and the returned hide does nothing.
    CViewContainer* dialog = open.editor()->panel(panel);
    CFrame* frame = open.editor()->getFrame();
    if (!dialog || !frame)
        return [] {};
    // Takes a reference, so that removeView(dialog, true) in hide, which releases one, leaves the
    // editor's own panel alive.
    dialog->remember();
    frame->addView(dialog);
    return [frame, dialog]
    {
        frame->removeView(dialog, true);
        // Marks the frame dirty so the next idle redraws it without the dialog.
        frame->setDirty(true);
    };
}

bool fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

} // namespace

const char* skinName(int skin)
{
    constexpr const char* kNames[] = {"orange", "rust", "ice"};
    // Out-of-range skins fall back to the first name, e.g. skinName(5) is "orange".
    return skin >= 0 && skin < 3 ? kNames[skin] : "orange";
}

bool shootEditor(const std::string& bundle, int skin, int knob, const std::string& outDir,
                 std::vector<Shot>& shots, std::string& error)
{
    UserFolder user(skin, knob);
    if (!user.ready())
        return fail(error, "cannot make a temporary user folder");
    // Replaces any earlier value, and is set before OpenEditor, whose plug-in looks up its folders
    // at construction.
    setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
    platform::setBundleFolderOverride(bundle);
    std::error_code ec;
    // Errors are ignored; a folder that cannot be made shows up as writePng failing.
    fs::create_directories(outDir, ec);

    OpenEditor open;
    if (!open.editor())
        return fail(error, "the editor did not open (is " + bundle + " a built bundle?)");
    // E.g. skin 2, knob 1 and outDir "out" give "out/ice-knobs2-", so the main picture is
    // "out/ice-knobs2-main.png".
    const std::string prefix =
        (fs::path(outDir) / (std::string(skinName(skin)) + "-knobs" + std::to_string(knob + 1) + "-"))
            .string();
    auto write = [&](const std::string& name)
    {
        const std::string file = prefix + name + ".png";
        if (!open.window().writePng(file))
            return fail(error, "cannot write " + file);
        // E.g. "ice knobs 2: main"; the contact sheet prints these names as captions.
        shots.push_back(
            {std::string(skinName(skin)) + " knobs " + std::to_string(knob + 1) + ": " + name, file});
        return true;
    };

    if (!write("main"))
        return false;
    for (const PageShot& page : kPages)
    {
        // Read before the change and set back after the shot, so every page starts from the same
        // parameter state.
        const float before = open.plugin().getParameter(page.selector);
        open.plugin().setParameter(page.selector, page.value);
        open.idle();
        if (!open.editor()->panelShown(page.panel))
            return fail(error, std::string(page.name) + " did not show");
        if (!write(page.name))
            return false;
        open.plugin().setParameter(page.selector, before);
        open.idle();
    }

    const DialogShot dialogs[] = {
        {"dialog-help", EditorPanel::Help, [](OpenEditor& o) { o.edit(430, 1.0f); }},
        {"dialog-information", EditorPanel::SaisieInformation, [](OpenEditor& o) { o.edit(365, 1.0f); }},
        {"dialog-about", EditorPanel::About, [](OpenEditor& o) { o.edit(kOptionsMenu, kOptionsAboutEntry); }},
        {"dialog-midi", EditorPanel::MIDI2, [](OpenEditor& o) { o.edit(kOptionsMenu, kOptionsMidiEntry); }},
        {"dialog-name", EditorPanel::EditNom, [](OpenEditor& o) { o.edit(364, 1.0f); }},
        {"dialog-delete-preset", EditorPanel::ConfirmationDeletePreset,
         [](OpenEditor& o) { o.editor()->askDeletePreset(kProgramLibrary); }},
        {"dialog-delete-bank", EditorPanel::ConfirmationDeleteBank,
         [](OpenEditor& o) { o.editor()->askDeleteBank(8); }},
        {"dialog-rename", EditorPanel::EditRename, [](OpenEditor& o) { o.editor()->askRenameGroup(8); }},
    };
    for (const DialogShot& dialog : dialogs)
    {
        // Opened through the editor's own path, then given idle rounds so the panel is shown and
        // drawn before the check.
        dialog.show(open);
        open.idle();
        if (!open.editor()->panelShown(dialog.panel))
            return fail(error, std::string(dialog.name) + " did not show");
        if (!write(dialog.name))
            return false;
        // After the shot the dialog has to close again, checked after an idle, so dialogs never
        // pile up in the next picture.
        open.editor()->FermetureDialogueOuverts();
        open.idle();
        if (open.editor()->panelShown(dialog.panel))
            return fail(error, std::string(dialog.name) + " did not close");
    }

    // Taken last, as it is shown outside the editor's paths and hidden only by the returned
    // function.
    const std::function<void()> hide = showDirectly(open, EditorPanel::ChoixInitNouveauPreset);
    open.idle();
    // The result is kept so the dialog is still hidden and the frame idled when the write fails.
    const bool written = write("dialog-new-preset");
    hide();
    open.idle();
    return written;
}

} // namespace velto::shots
