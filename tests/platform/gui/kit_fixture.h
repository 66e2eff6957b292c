// Shared pieces of the kit tests: a resource folder with the bundled fonts, picture files made on the fly,
// and a listener and editor that log what reaches them in order.
#pragma once

#include "platform/gui/control.h"
#include "platform/gui/frame.h"
#include "platform/gui/headless_frame.h"
#include "platform/gui/resources.h"

#include "support/build_paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velto::test
{

/// A resource folder for one test: the fonts the build copied, plus pictures the test writes.
class KitResources
{
public:
    KitResources()
    {
        std::filesystem::copy(velto::build::kKitFonts, folder_.file("fonts"),
                              std::filesystem::copy_options::recursive);
        gui::setResourceFolderOverride(folder_.path());
    }
    ~KitResources() { gui::setResourceFolderOverride(""); }

    std::string path(const std::string& name) const { return folder_.file(name); }

    /// Writes bmpNNNNN.png: frames of width x frameHeight stacked top to bottom, frame k filled with
    /// frameColor(k).
    void writeStrip(int32_t id, int width, int frameHeight, int frames) const
    {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, frameHeight * frames);
        cairo_t* cr = cairo_create(surface);
        for (int k = 0; k < frames; ++k)
        {
            const uint32_t c = frameColor(k);
            cairo_set_source_rgb(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                                 (c & 0xff) / 255.0);
            cairo_rectangle(cr, 0, k * frameHeight, width, frameHeight);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, path(gui::bitmapFileName(id)).c_str());
        cairo_surface_destroy(surface);
    }

    /// Opaque and distinct for every frame number below 256.
    static uint32_t frameColor(int k)
    {
        return 0xff000000u | (static_cast<uint32_t>(k) << 16) | (static_cast<uint32_t>(255 - k) << 8) | 0x40u;
    }

private:
    TempDir folder_;
};

/// Logs edits in the order they arrive, from the controls' listener and from the editor binding.
class EditLog : public IControlListener, public EditorInterface
{
public:
    void valueChanged(CControl* control) override
    {
        entries.push_back("value " + std::to_string(control->getTag()));
        values.push_back(control->getValue());
        controls.push_back(control);
    }
    void controlBeginEdit(CControl* control) override
    {
        entries.push_back("begin " + std::to_string(control->getTag()));
    }
    void controlEndEdit(CControl* control) override
    {
        entries.push_back("end " + std::to_string(control->getTag()));
    }
    void beginEdit(int32_t index) override { entries.push_back("host begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { entries.push_back("host end " + std::to_string(index)); }
    int32_t getKnobMode() const override { return knobMode; }
    bool onFrameKeyDown(VstKeyCode& key) override
    {
        entries.push_back("key " + std::to_string(key.virt) + " " + std::to_string(key.character));
        return takesKeys;
    }

    int32_t knobMode = 0;
    bool takesKeys = true;

    std::vector<std::string> entries;
    std::vector<float> values;
    std::vector<CControl*> controls;
};

} // namespace velto::test
