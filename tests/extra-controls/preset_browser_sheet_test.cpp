// Draws the preset browser in a few states onto one contact sheet (build/preset_browser_sheet.png) for people
// to look at, and checks that each state drew what sets it apart.
#include "preset_browser_fixture.h"

#include "platform/gui/draw_context.h"
#include "support/build_paths.h"

#include <cmath>

namespace velto::test
{
namespace
{

// Splits 0xRRGGBB into three 0–1 components; 0xff8000 gives 1.0, about 0.5 and 0.0.
void setRgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

/// Icons drawn as the editor's pictures would show them: frame 0 lit, frame 1 dim (or pressed).
SharedPointer<CBitmap> starIcon()
{
    // Two 11×11 frames of a ten-point star, with radii alternating 5 and 2.2 every π/5 from
    // straight up. Frame 0 is lit and frame 1 dim.
    return makeStrip(11, 11, 2,
                     [](cairo_t* cr, int k, int, int)
                     {
                         for (int i = 0; i < 10; ++i)
                         {
                             const double r = i % 2 == 0 ? 5.0 : 2.2;
                             const double a = -M_PI / 2 + i * M_PI / 5;
                             cairo_line_to(cr, 5.5 + r * std::cos(a), 5.8 + r * std::sin(a));
                         }
                         cairo_close_path(cr);
                         setRgb(cr, k == 0 ? 0xf2c230 : 0x5a5a52);
                         cairo_fill(cr);
                     });
}

SharedPointer<CBitmap> rejectIcon()
{
    // Two 2-pixel diagonals forming a cross, lit in frame 0 and dim in frame 1.
    return makeStrip(11, 11, 2,
                     [](cairo_t* cr, int k, int, int)
                     {
                         cairo_set_line_width(cr, 2);
                         cairo_move_to(cr, 2.5, 2.5);
                         cairo_line_to(cr, 8.5, 8.5);
                         cairo_move_to(cr, 8.5, 2.5);
                         cairo_line_to(cr, 2.5, 8.5);
                         setRgb(cr, k == 0 ? 0xd84040 : 0x5a5252);
                         cairo_stroke(cr);
                     });
}

SharedPointer<CBitmap> factoryMarker()
{
    // A single-frame filled circle, so its SetImage call gets a frame count of 1.
    return makeStrip(11, 11, 1,
                     [](cairo_t* cr, int, int, int)
                     {
                         cairo_arc(cr, 5.5, 5.5, 3.5, 0, 2 * M_PI);
                         setRgb(cr, 0x4a90e0);
                         cairo_fill(cr);
                     });
}

SharedPointer<CBitmap> arrowIcon(bool up)
{
    // A 13×8 triangle. Up puts the base at the bottom edge and the tip at the top, and down
    // reverses them. Frame 1 is brighter than frame 0.
    return makeStrip(13, 8, 2,
                     [up](cairo_t* cr, int k, int w, int h)
                     {
                         cairo_move_to(cr, 1, up ? h - 1 : 1);
                         cairo_line_to(cr, w - 1, up ? h - 1 : 1);
                         cairo_line_to(cr, w / 2.0, up ? 1 : h - 1);
                         cairo_close_path(cr);
                         setRgb(cr, k == 0 ? 0xb0b0b0 : 0xffffff);
                         cairo_fill(cr);
                     });
}

/// The factory-presets button: frame 1 (shown) lit.
SharedPointer<CBitmap> factoryButton()
{
    // A 1-pixel dark border drawn over the fill, kept by cairo_fill_preserve.
    return makeStrip(11, 11, 2,
                     [](cairo_t* cr, int k, int w, int h)
                     {
                         cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
                         setRgb(cr, k == 1 ? 0x4a90e0 : 0x3a3a3a);
                         cairo_fill_preserve(cr);
                         setRgb(cr, 0x101010);
                         cairo_set_line_width(cr, 1);
                         cairo_stroke(cr);
                     });
}

SharedPointer<CBitmap> panel(int width, int height)
{
    // A vertical grey gradient with a dark border; the 0.5 offsets centre the 1-pixel stroke on
    // pixel rows.
    return makeStrip(width, height, 1,
                     [](cairo_t* cr, int, int w, int h)
                     {
                         cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
                         cairo_pattern_add_color_stop_rgb(gradient, 0, 0.78, 0.79, 0.80);
                         cairo_pattern_add_color_stop_rgb(gradient, 1, 0.60, 0.61, 0.63);
                         cairo_set_source(cr, gradient);
                         cairo_paint(cr);
                         // cairo_set_source holds its own reference, so the pattern can be
                         // released once painted.
                         cairo_pattern_destroy(gradient);
                         setRgb(cr, 0x1e1e1e);
                         cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
                         cairo_stroke(cr);
                     });
}

class BrowserSheet : public BrowserTest
{
protected:
    // Gives the view pictures, a font, and a scripted library with named fields and 24 presets.
    // The icons vector keeps each bitmap alive for the fixture's lifetime, since SetImage is given
    // raw pointers.
    BrowserSheet()
    {
        background = panel(kWidth, kHeight);
        view->setBackground(background.get());
        icons = {arrowIcon(true), arrowIcon(false), factoryMarker(),
                 rejectIcon(),    starIcon(),       factoryButton()};
        view->SetImage(0, 2, icons[0].get());
        view->SetImage(1, 2, icons[1].get());
        view->SetImage(2, 1, icons[2].get());
        view->SetImage(6, 2, icons[3].get()); // the rows' reject marks and the rejected-hidden button
        view->SetImage(7, 2, icons[4].get()); // the rows' stars and the favourites-only button
        view->SetImage(8, 2, icons[5].get());
        font = SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", 10));
        view->setFont(font.get());

        library.lists[0] = {"Factory", "User", "Live Set"};
        library.lists[6] = {"Bass", "Keys", "Lead", "Pad", "Sequence"};
        library.lists[1] = {"Ann", "Bob", "Dorn-lab", "Me"};
        library.lists[4] = {"Bright", "Calm", "Dark", "Warm"};
        library.lists[5] = {"Ambient", "House", "Techno"};
        library.lists[2] = {"Basics", "Live", "Songs"};
        library.enabled[6] = {1, 1, 0, 1, 0};
        const char* names[] = {"Init",       "Bass 1",        "Bass 2",      "Lead",
                               "Keys",       "Strings",       "Warm Pad",    "Glass Bells",
                               "Deep Sub",   "Acid Line",     "Night Drive", "Soft Choir",
                               "Pluck Arp",  "Brass Stab",    "Wide Saw",    "Dust Pad",
                               "Sync Lead",  "Organ Drawbar", "Tape Keys",   "Metal Hit",
                               "Slow Sweep", "Hollow Wind",   "Bright Bell", "Long Name That Goes On And On"};
        int number = 0;
        for (const char* name : names)
        {
            // The first twelve keep their index as number; later ones get 1000 + index, so index
            // 12 becomes 1012.
            ScriptedPreset preset{name, number < 12 ? number : 1000 + number, 0, {}};
            // Index 1, 6, 11, 16 or 21 gives 1. Otherwise index 3, 10 or 17 gives −1, and every
            // other index gives 0.
            preset.favourite = number % 5 == 1 ? 1 : number % 7 == 3 ? -1 : 0;
            library.presets.push_back(preset);
            ++number;
        }
        library.current = 6;
        library.currentFields = {{0, 1}, {6, 3}, {1, 3}, {4, 3}, {5, 0}, {2, 2}};
    }

    /// Adds the window's picture to the sheet at slot with a caption.
    void snap(int slot, const std::string& caption)
    {
        view->invalid();
        window.idle();
        window.idle(); // a name field opened by the first draw shows in the second
        const int w = kLeft + kWidth + 20, h = kTop + kHeight + 20;
        const double x = (slot % 2) * (w + 10) + 10, y = (slot / 2) * (h + 30) + 30;
        cairo_set_source_surface(sheet, window.picture()->surface(), x, y);
        cairo_paint(sheet);
        // A drawing context over the whole sheet, used only for the caption text.
        CDrawContext context(surface);
        context.setFont(captionFont.get());
        context.setFontColor(CColor{26, 26, 26, 255});
        context.drawString(caption, CRect(x, y - 26, x + w, y - 4), kLeftText);
    }

    std::vector<SharedPointer<CBitmap>> icons;
    SharedPointer<CFontDesc> font;
    SharedPointer<CFontDesc> captionFont =
        SharedPointer<CFontDesc>::adopt(new CFontDesc("Arial", 14, kBoldFace));
    // Each slot needs kLeft + kWidth + 30 pixels across and kTop + kHeight + 50 down, so this
    // holds two columns and three rows, with a margin.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * (kLeft + kWidth + 30) + 10,
                                                          3 * (kTop + kHeight + 50) + 20);
    cairo_t* sheet = cairo_create(surface);
};

TEST_F(BrowserSheet, DrawsEachStateOntoTheContactSheet)
{
    // Paints the sheet's background before any slot is drawn over it.
    cairo_set_source_rgb(sheet, 0.93, 0.93, 0.92);
    cairo_paint(sheet);
    open();
    pressRow(1, 1);
    pressRow(1, 4, kLButton | kControl);
    snap(0, "Type filters Bass and Pad ticked; current values and preset in green");
    const uint32_t selectedFill = rgbOf(view->getColor(CViewPreset::kSelectedFill));
    // The ticked type row must be filled with the view's selected colour.
    EXPECT_EQ(rowFill(1, 1), selectedFill);

    pressRow(1, 0);
    window.wheel(rowPoint(6, 5).x, rowPoint(6, 5).y, -1.0f);
    window.wheel(rowPoint(6, 5).x, rowPoint(6, 5).y, -1.0f);
    pressRow(6, 12, kRButton);
    snap(1, "Scrolled, right-click menu on a user preset");
    // A point 3 pixels inside menu item 1's corner must show the button fill.
    EXPECT_EQ(rgbOf(window.pixel(static_cast<int>(kLeft + view->menuItemRect(1).left + 3),
                                 static_cast<int>(kTop + view->menuItemRect(1).top + 3))),
              rgbOf(view->getColor(CViewPreset::kButtonFill)));

    press(centre(view->menuItemRect(0)));
    snap(2, "Delete confirmation");
    // A point inside the confirmation box must show the box fill; "No" then closes it without
    // deleting.
    EXPECT_EQ(rgbOf(window.pixel(static_cast<int>(kLeft + 200), static_cast<int>(kTop + 180))),
              rgbOf(view->getColor(CViewPreset::kBoxFill)));
    press(centre(view->noRect()));

    pressRow(6, 12, kRButton);
    press(centre(view->menuItemRect(1)));
    snap(3, "Renaming in place");
    EXPECT_TRUE(view->isNameFieldOpen());
    VstKeyCode escape{0, vst2::kKeyEscape, 0};
    // Escape closes the name field so the next state starts without it.
    view->onKeyDown(escape);

    pressRow(6, 3);
    pressRow(6, 5, kLButton | kShift);
    snap(4, "Shift range selection of presets");

    view->SetCurrentPresetOnly(1);
    snap(5, "Current preset only");

    // Flushes pending drawing before the PNG is written.
    cairo_surface_flush(surface);
    const std::string path = std::string(velto::build::kBinaryDir) + "/preset_browser_sheet.png";
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_destroy(sheet);
    cairo_surface_destroy(surface);
}

} // namespace
} // namespace velto::test
