// Velto's editor in `velto-host editor`, under the X server the test command starts: replayed events choose
// items of pop-up menus (the replay goes on while a menu holds the editor), a menu left open is in the
// picture and closed at the end, and a key pressed on the on-screen keyboard lights.
#include "support/build_paths.h"
#include "velto-host/editor_session.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using host::EditorEvent;
using host::EditorSettings;
using host::HostContext;
using host::LoadedPlugin;

constexpr int32_t kKeyboardAreaPage = 226; // below 1/3 the keyboard area shows the on-screen keyboard

/// A PNG read back; empty when it cannot be read.
class Picture
{
public:
    explicit Picture(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return valid() ? cairo_image_surface_get_width(surface_) : 0; }
    int height() const { return valid() ? cairo_image_surface_get_height(surface_) : 0; }
    /// 0xRRGGBB.
    uint32_t pixel(int x, int y) const
    {
        cairo_surface_flush(surface_);
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
    }

private:
    cairo_surface_t* surface_;
};

class VeltoEditorSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test.sh starts one)";
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        std::string error;
        plugin_ = LoadedPlugin::load(velto::build::kPluginModule, context_, error);
        ASSERT_TRUE(plugin_) << error;
        vst2::ERect* rect = nullptr;
        plugin_->dispatch(vst2::effEditGetRect, 0, 0, &rect);
        ASSERT_NE(rect, nullptr);
        editorWidth_ = rect->right - rect->left;
        editorHeight_ = rect->bottom - rect->top;
    }
    void TearDown() override
    {
        if (plugin_)
            plugin_->close();
    }

    /// Runs the editor with events (read from lines) and returns the picture's path.
    std::string run(const std::vector<std::string>& lines)
    {
        const std::string events = config_.file("test.events");
        FILE* file = std::fopen(events.c_str(), "w");
        for (const std::string& line : lines)
            std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
        return runFile(events);
    }
    std::string runFile(const std::string& events)
    {
        EditorSettings settings;
        std::string error;
        EXPECT_TRUE(host::readEditorEvents(events, settings.events, error)) << error;
        settings.pngPath = config_.file("editor.png");
        EXPECT_TRUE(host::runEditor(*plugin_, context_, settings, error)) << error;
        return settings.pngPath;
    }
    std::string programName()
    {
        char name[64] = {};
        plugin_->dispatch(vst2::effGetProgramName, 0, 0, name);
        return name;
    }

    test::TempDir config_;
    HostContext context_;
    std::unique_ptr<LoadedPlugin> plugin_;
    int editorWidth_ = 0;
    int editorHeight_ = 0;
};

TEST_F(VeltoEditorSession, TheShippedScriptPicksAPresetThroughNestedMenus)
{
    ASSERT_EQ(programName(), "Init");
    const Picture picture(
        runFile(std::string(velto::build::kSourceDir) + "/tools/velto-host/events/pick-preset.events"));
    // Lead, then Classic, then the first of its presets: the menus took the replayed pointer.
    EXPECT_EQ(programName(), "Fifth Stack Lead");
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.width(), editorWidth_); // no menu was left open
    EXPECT_EQ(picture.height(), editorHeight_);
}

TEST_F(VeltoEditorSession, AMenuLeftOpenIsInThePictureAndClosedAtTheEnd)
{
    // The options menu opens below its button at the window's right edge and reaches past it.
    const Picture picture(run({"click 915 14"}));
    ASSERT_TRUE(picture.valid());
    EXPECT_GT(picture.width(), editorWidth_);
    EXPECT_EQ(picture.height(), editorHeight_);
    EXPECT_EQ(programName(), "Init"); // the menu was dismissed, nothing chosen
}

TEST_F(VeltoEditorSession, AKeyHeldOnTheOnScreenKeyboardLights)
{
    plugin_->descriptor()->setParameter(plugin_->descriptor(), kKeyboardAreaPage, 0.0f);
    // White keys low on the keyboard, where no black key lies: the first one is held, the others are not.
    constexpr int kHeldX = 414;
    constexpr int kDarkX[] = {440, 466};
    constexpr int kKeyY = 680;
    // The first second lets the plug-in finish starting: loading its program silences every note.
    const Picture held(
        run({"wait 1000", "press " + std::to_string(kHeldX) + " " + std::to_string(kKeyY), "wait 1000"}));
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(held.pixel(kDarkX[0], kKeyY), held.pixel(kDarkX[1], kKeyY)); // dark keys look alike there
    EXPECT_NE(held.pixel(kHeldX, kKeyY), held.pixel(kDarkX[0], kKeyY));
}

} // namespace
} // namespace velto
