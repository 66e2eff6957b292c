// Shared pieces of the editor tests: the bundle's pictures as blank images of their manifest sizes (written
// once per test program), and the real plug-in with its editor, opened on a headless frame.
#pragma once

#include "controls/bitmap_cache.h"
#include "editor/page_layout.h"
#include "editor/velto_edit.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/headless_frame.h"
#include "platform/gui/param_display.h"
#include "platform/gui/resources.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"
#include "skin-art/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velto::test
{

/// A resource folder holding the bundled fonts and every picture file of the manifest, blank, at its size.
inline const std::string& blankPictureFolder()
{
    static TempDir folder;
    static const bool written = []
    {
        std::filesystem::copy(velto::build::kKitFonts, folder.file("fonts"),
                              std::filesystem::copy_options::recursive);
        std::string error;
        const std::optional<skinart::Manifest> manifest =
            skinart::readManifest(velto::build::kSkinManifest, error);
        if (!manifest)
            return false;
        for (const skinart::Picture& p : manifest->pictures)
            for (const skinart::PictureFile& f : skinart::filesOf(p))
            {
                CBitmap picture(p.width, p.height);
                if (!picture.getPlatformBitmap()->writePng(folder.file(gui::bitmapFileName(f.number))))
                    return false;
            }
        return true;
    }();
    EXPECT_TRUE(written);
    return folder.path();
}

/// The real plug-in (its editor made by its constructor) over the bundle's blank pictures.
class EditorRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gui::setResourceFolderOverride(blankPictureFolder());
        plugin_ = rig_.make();
        ASSERT_TRUE(plugin_->isReady());
        editor_ = plugin_->editor();
        ASSERT_NE(editor_, nullptr);
    }
    void TearDown() override
    {
        window_.reset();
        plugin_.reset();
        CGestionBitMap::forgetAll();
        gui::setResourceFolderOverride("");
    }

    intptr_t request(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                     float opt = 0.0f)
    {
        return dispatch(*plugin_, opcode, index, value, ptr, opt);
    }
    /// Opens the editor through the host's request with no parent window, then shows its frame headless.
    void openHeadless()
    {
        ASSERT_EQ(request(vst2::effEditOpen), 1);
        ASSERT_NE(editor_->getFrame(), nullptr);
        window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
    }
    void closeWindow()
    {
        request(vst2::effEditClose);
        window_.reset();
    }
    /// One host idle of the editor.
    void idle(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            request(vst2::effEditIdle);
    }
    /// Shows the page of that layout name through its area's selection, as the plug-in shows it ("main"
    /// is always shown); its layout.
    const layout::Page& showPage(std::string_view name)
    {
        const std::map<std::string_view, std::function<void()>> show = {
            {"main", [] {}},
            {"series1", [&] { editor_->MiseAJourFiltreSerie(1.0f); }},
            {"series2", [&] { editor_->MiseAJourFiltreSerie(0.0f); }},
            {"envelopes", [&] { editor_->MiseAJourSettings(0.0f); }},
            {"mask", [&] { editor_->MiseAJourSettings(0.5f); }},
            {"modulation", [&] { editor_->MiseAJourSettings(1.0f); }},
            {"keyboard", [&] { editor_->MiseAJourKeyb(0.0f); }},
            {"effects", [&] { editor_->MiseAJourKeyb(0.5f); }},
            {"arpeggio", [&] { editor_->MiseAJourKeyb(1.0f); }},
        };
        show.at(name)();
        return *layout::findPage(name);
    }

    PluginRig rig_{std::string(velto::build::kPluginTestData) + "/Factory"};
    std::unique_ptr<CVelto> plugin_;
    VeltoEdit* editor_ = nullptr;
    std::unique_ptr<gui::HeadlessFrame> window_;
};

/// The editor of a stand-in plug-in of type Plugin (values and requests the test scripts), opened headless on
/// blank pictures.
template <typename Plugin> class StandInEditor : public ::testing::Test
{
protected:
    void SetUp() override { gui::setResourceFolderOverride(blankPictureFolder()); }
    void TearDown() override
    {
        window_.reset();
        editor_.reset();
        CGestionBitMap::forgetAll();
        gui::setResourceFolderOverride("");
    }
    /// A fresh editor of that skin, opened; an editor already open is dropped first.
    void open(int32_t skin = 0)
    {
        window_.reset();
        editor_.reset();
        editor_ = std::make_unique<VeltoEdit>(nullptr, &plugin_, skin, 0);
        ASSERT_TRUE(editor_->open(nullptr));
        window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
    }
    /// A control of tag that is no view of the window, reporting value.
    void edit(int32_t tag, float value)
    {
        SharedPointer<CControl> control = makeOwned<CControl>(CRect(0, 0, 1, 1), editor_.get(), tag);
        control->setValue(value);
        editor_->valueChanged(control.get());
    }
    /// A text field of tag that is no view of the window, where text is typed and confirmed with Return, or
    /// else left as a click elsewhere leaves it.
    void editText(int32_t tag, const std::string& text, bool confirmed = true)
    {
        SharedPointer<CTextEdit> field = makeOwned<CTextEdit>(CRect(0, 0, 1, 1), editor_.get(), tag);
        field->takeFocus();
        field->setText(text);
        vst2::VstKeyCode enter{0, vst2::kKeyReturn, 0};
        if (confirmed)
            field->onKeyDown(enter);
        else
            field->looseFocus();
    }

    Plugin plugin_;
    std::unique_ptr<VeltoEdit> editor_;
    std::unique_ptr<gui::HeadlessFrame> window_;
};

} // namespace velto::test
