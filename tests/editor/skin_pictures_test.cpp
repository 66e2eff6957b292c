// The picture manifest against the layouts and the skin records' geometry, the file numbers of each skin, and
// the generator's output.
#include "editor/skin_records.h"
#include "skin-art/art.h"
#include "skin-art/layout.h"
#include "skin-art/manifest.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velto::skinart
{
namespace
{

// If reading fails, the error is reported once, as a non-fatal failure of whichever test calls
// this first, and every test then works on an empty Manifest.
const Manifest& manifest()
{
    // A static local is built on the first call only, so the manifest file is read once for the
    // whole run.
    static const Manifest m = []
    {
        std::string error;
        std::optional<Manifest> read = readManifest(velto::build::kSkinManifest, error);
        EXPECT_TRUE(read) << error;
        return read.value_or(Manifest{});
    }();
    return m;
}

TEST(SkinManifest, EveryStripDividesByItsFrameCountIntoUsableFrames)
{
    // Without this check an empty manifest would pass the loop with nothing tested.
    ASSERT_FALSE(manifest().pictures.empty());
    for (const Picture& p : manifest().pictures)
    {
        // A strip's height must divide evenly into its frames. A height of 120 with 3 frames gives
        // 40-pixel frames.
        EXPECT_EQ(p.height % p.frames, 0) << p.id;
        EXPECT_GE(p.frameHeight(), 4) << p.id;
        EXPECT_GE(p.width, 4) << p.id;
    }
}

TEST(SkinManifest, EveryPictureALayoutNamesExistsAndEveryControlFitsItsPage)
{
    const Picture* window = manifest().find(10000);
    ASSERT_NE(window, nullptr);
    for (const Page& page : pages())
    {
        const Picture* back = manifest().find(page.background);
        ASSERT_NE(back, nullptr) << page.name;
        // Dialog pages are centred on the window's width. An 800-wide window and a 400-wide page
        // give left 200; other pages use their stored x.
        const int left = page.dialog ? window->width / 2 - back->width / 2 : page.x;
        EXPECT_LE(left + back->width, window->width) << page.name;
        EXPECT_LE(page.y + back->height, window->height) << page.name;
        EXPECT_GE(left, 0) << page.name;
        for (const Control& c : page.controls)
        {
            const RecordPictures r = recordPictures(c.kind, c.record);
            // Faders are measured by the second picture of their record, other controls by the
            // first.
            const Picture* p = manifest().find(c.kind == Kind::Fader ? r.second : r.first);
            ASSERT_NE(p, nullptr) << page.name << " tag " << c.tag;
            // Menus with record 3 must have their picture, but are exempt from the bounds checks
            // below.
            if (c.kind == Kind::Menu && c.record == 3)
                continue;
            EXPECT_LE(c.x + p->width, back->width) << page.name << " tag " << c.tag;
            // The vertical bound uses one frame's height, not the whole strip's.
            EXPECT_LE(c.y + p->frameHeight(), back->height) << page.name << " tag " << c.tag;
        }
    }
}

TEST(SkinManifest, EveryControlOfEveryPageHasItsSkinRecord)
{
    // The skin record picks a control's pictures, and with them its positions and strips: page by page, in
    // build order, each control keeps the record its page was drawn for.
    const std::map<std::string_view, std::vector<int>> records = {
        {"main", {4,  0,  0,  0,  2,  2,  3,  3,  1,  0,  0, 0,  28, 29, 27, 8,  63, 64, 7,  61, 62, 9,  65,
                  66, 10, 67, 68, 8,  63, 64, 7,  61, 62, 9, 65, 66, 10, 67, 68, 33, 26, 26, 1,  1,  1,  1,
                  1,  1,  2,  12, 15, 16, 17, 22, 2,  1,  2, 3,  34, 2,  5,  14, 21, 18, 11, 2,  52, 25, 0,
                  1,  0,  10, 12, 12, 45, 55, 0,  1,  0,  2, 2,  14, 2,  14, 2,  5,  6,  1,  9}},
        {"envelopes",
         {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  35, 32, 35, 35, 56, 56, 2,
          2,  31, 24, 59, 60, 30, 57, 58, 12, 20, 6,  13, 19, 23, 2,  2,  31, 24, 59, 60, 30, 57,
          58, 12, 20, 6,  13, 19, 23, 2,  2,  31, 24, 59, 60, 30, 57, 58, 12, 20, 6,  13, 19, 23}},
        {"mask", {0, 0, 0, 0, 0, 0, 54, 53, 47, 4, 51, 50, 46, 69, 49, 48, 70, 71, 72, 11, 12, 5, 0}},
        {"modulation", {0, 2, 2, 2, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9,
                        9, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9, 9, 1, 9}},
        {"series1", {43, 1, 42}},
        {"series2", {44, 1, 42}},
        {"keyboard", {0}},
        {"effects",
         {0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 47, 0, 0, 0, 1, 40, 0, 0, 1, 41, 36, 37, 38, 39}},
        {"arpeggio", {10, 9, 4, 7, 7, 7, 7, 7}},
        {"midi", {5, 4, 2, 8, 3}},
        {"information", {17, 10, 4, 4, 0, 0, 0, 0, 0, 0, 4, 4}},
        {"help", {2}},
        {"about", {2, 3}},
        {"new-preset", {3, 3}},
        {"name", {4, 3}},
        {"rename", {4, 3, 4}},
        {"confirm", {3, 4}},
        {"relaunch", {}},
        {"folder-error", {}},
        {"browser", {76, 77, 17, 10, 21, 20, 19, 15, 16, 74, 75, 9, 15, 15, 15, 15, 15, 15, 9, 9}},
    };
    // The records are collected in the page's control order and compared as a whole vector, so
    // their count, order and values must all match.
    for (const Page& page : pages())
    {
        std::vector<int> built;
        for (const Control& c : page.controls)
            built.push_back(c.record);
        // Every page must have an entry in the table. Extra entries in the table are not checked.
        ASSERT_EQ(records.count(page.name), 1u) << page.name;
        EXPECT_EQ(built, records.at(page.name)) << page.name;
    }
}

TEST(SkinManifest, DualKnobRingsHoldTheirKnobAroundTheRecordsCentre)
{
    for (const skins::DualKnobDef& d : skins::kDualKnobs)
    {
        const Picture* ring = manifest().find(d.ring);
        const Picture* knob = manifest().find(d.knobStrip);
        ASSERT_TRUE(ring && knob);
        // The knob's half-width (integer division) must fit on both sides of the centre within the
        // ring's width.
        EXPECT_GE(d.centreX - knob->width / 2, 0) << d.ring;
        EXPECT_LE(d.centreX + knob->width / 2, ring->width) << d.ring;
        EXPECT_LE(d.centreY + knob->frameHeight() / 2, ring->frameHeight()) << d.ring;
        // The knob's half-width may not exceed the inner half-size given in the record.
        EXPECT_LE(knob->width / 2, d.innerHalfSize) << "the inner knob fits its grab disc, ring " << d.ring;
    }
}

TEST(SkinManifest, SelectorCellsAreSeveralPixels)
{
    for (const skins::SwitchXPosDef& d : skins::kSwitchXPos)
    {
        const Picture* p = manifest().find(d.strip);
        ASSERT_NE(p, nullptr);
        // The zone is twice zoneHalf when that is set, otherwise the strip's width or frame
        // height. Horizontal, 40 wide, 5 pictures: 8 pixels per cell.
        const int zone = d.zoneHalf > 0 ? 2 * d.zoneHalf : (d.horizontal ? p->width : p->frameHeight());
        EXPECT_GE(zone / d.pictures, 3) << "strip " << d.strip;
    }
}

TEST(SkinFiles, NumbersFollowTheSkinAndKnobSetMappings)
{
    struct Case
    {
        int id, skin, knobSet, file;
    };
    // The window background moves by 10000 per skin, and a page background adds 10000 for each
    // skin after the first. Picture 30 moves for skins 1 and 2 whatever the knob set, knob strip 9
    // moves only with knob set 1, and 8000 and 9006 never move.
    constexpr Case kCases[] = {
        {10000, 0, 0, 10000}, {10000, 1, 0, 20000}, {10000, 2, 1, 30000}, // the window background
        {401, 0, 0, 401},     {401, 1, 0, 10401},   {401, 2, 0, 20401},   // a page background
        {30, 0, 1, 30},       {30, 1, 0, 10030},    {30, 2, 1, 10030},    // a control picture
        {9, 0, 0, 9},         {9, 0, 1, 10009},     {9, 2, 0, 9},         // a knob strip
        {8000, 1, 1, 8000},   {9006, 2, 0, 9006},                         // pictures of every skin
    };
    for (const Case& c : kCases)
    {
        const Picture* p = manifest().find(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(fileNumber(*p, c.skin, c.knobSet), c.file) << c.id << " skin " << c.skin;
    }
}

TEST(SkinFiles, NoTwoPicturesShareAFileNumber)
{
    std::set<int> numbers;
    for (const Picture& p : manifest().pictures)
        for (const PictureFile& f : filesOf(p))
            EXPECT_TRUE(numbers.insert(f.number).second) << f.number;
}

std::vector<unsigned char> pngBytes(cairo_surface_t* surface)
{
    // The surface is encoded to PNG in memory, so two drawings can be compared byte for byte
    // without files.
    std::vector<unsigned char> bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length)
        {
            auto* out = static_cast<std::vector<unsigned char>*>(closure);
            out->insert(out->end(), data, data + length);
            // Returning success tells cairo to keep writing; the closure is the bytes vector
            // passed below.
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
}

TEST(SkinFonts, EachFaceMeasuresTheSameWhenTheFontsAreLoadedAgain)
{
    // cairo keeps a face after it is let go and hands it back for a new FreeType face at the same address:
    // after a release and a new load each face must still be the one its file holds, and a face a drawing
    // still uses must still draw.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // A 1×1 surface is enough, since the context is used only to measure text.
    cairo_t* cr = cairo_create(surface);
    // All four faces are measured in a fixed order, so the vectors compare element by element.
    const auto widths = [cr]
    {
        std::vector<double> w;
        for (Face f : {Face::Sans, Face::SansBold, Face::Narrow, Face::NarrowBold})
            w.push_back(textWidth(cr, "Cutoff Resonance 0123", 12.0, f));
        return w;
    };
    std::string error;
    ASSERT_TRUE(loadFonts(VELTO_FONT_DIR, error)) << error;
    const std::vector<double> first = widths();
    // Eight release-and-load rounds must each give exactly the widths of the first load.
    for (int load = 1; load <= 8; ++load)
    {
        releaseFonts();
        ASSERT_TRUE(loadFonts(VELTO_FONT_DIR, error)) << error;
        EXPECT_EQ(widths(), first) << "load " << load;
    }
    releaseFonts();
    cairo_text_extents_t extents;
    // This runs after the final release, with no reload, so it measures glyphs not yet used
    // through the face the context still holds.
    cairo_text_extents(cr, "Wavy jumps, 4567 quick glyphs",
                       &extents); // new glyphs of the face cr still holds
    EXPECT_GT(extents.x_advance, 0.0);
    EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

class SkinArt : public ::testing::Test
{
protected:
    // Fonts are loaded once before any test of the suite and released after the last one.
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(loadFonts(VELTO_FONT_DIR, error)) << error;
    }
    static void TearDownTestSuite() { releaseFonts(); }
};

TEST_F(SkinArt, EveryFileIsDrawnAtItsManifestSizeWithInk)
{
    for (const Picture& p : manifest().pictures)
        for (const PictureFile& f : filesOf(p))
        {
            cairo_surface_t* s = drawPicture(manifest(), p, f.variant);
            EXPECT_EQ(cairo_image_surface_get_width(s), p.width) << f.number;
            EXPECT_EQ(cairo_image_surface_get_height(s), p.height) << f.number;
            const unsigned char* data = cairo_image_surface_get_data(s);
            const int stride = cairo_image_surface_get_stride(s);
            bool ink = false;
            // The scan stops at the first pixel with non-zero alpha. Rows are stride bytes apart,
            // which may exceed four times the width.
            for (int y = 0; y < p.height && !ink; ++y)
                for (int x = 0; x < p.width && !ink; ++x)
                    ink = data[y * stride + 4 * x + 3] != 0; // some alpha
            EXPECT_TRUE(ink) << "picture " << f.number << " is empty";
            cairo_surface_destroy(s);
        }
}

TEST_F(SkinArt, DrawingIsByteIdenticalRunToRun)
{
    for (const Picture& p : manifest().pictures)
        for (const PictureFile& f : filesOf(p))
        {
            cairo_surface_t* a = drawPicture(manifest(), p, f.variant);
            cairo_surface_t* b = drawPicture(manifest(), p, f.variant);
            // Two drawings of the same file variant must encode to identical bytes.
            EXPECT_EQ(pngBytes(a), pngBytes(b)) << f.number;
            cairo_surface_destroy(a);
            cairo_surface_destroy(b);
        }
}

TEST_F(SkinArt, SkinsDifferInTheirBackgroundsAndControlLooks)
{
    const Picture* window = manifest().find(10000);
    const Picture* knob = manifest().find(9);
    ASSERT_TRUE(window && knob);
    auto bytes = [](const Picture& p, int variant)
    {
        cairo_surface_t* s = drawPicture(manifest(), p, variant);
        std::vector<unsigned char> out = pngBytes(s);
        cairo_surface_destroy(s);
        return out;
    };
    // Only neighbouring variants are compared, so window variants 0 and 2 are never compared with
    // each other.
    EXPECT_NE(bytes(*window, 0), bytes(*window, 1));
    EXPECT_NE(bytes(*window, 1), bytes(*window, 2));
    EXPECT_NE(bytes(*knob, 0), bytes(*knob, 1)) << "the two knob sets look different";
}

// A page's texts measured as its background draws them.
class PageTexts : public SkinArt
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh 1×1 context used only to measure the page's texts.
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr_ = cairo_create(surface_);
    }
    void TearDown() override
    {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

TEST_F(PageTexts, EveryControlLabelFindsASideNoOtherControlCovers)
{
    for (const Page& page : pages())
    {
        const Picture* back = manifest().find(page.background);
        ASSERT_NE(back, nullptr) << page.name;
        for (const Control& c : page.controls)
        {
            // Controls with no label, or with Place::None, are skipped.
            if (!c.label.empty() && c.place != Place::None)
            {
                EXPECT_TRUE(labelBox(cr_, manifest(), page, c, back->width, back->height))
                    << page.name << ": the label \"" << c.label << "\" of tag " << c.tag
                    << " has no free side";
            }
        }
    }
}

TEST_F(PageTexts, EveryLegendLiesOnItsPictureClearOfTheControlsAndTheLabels)
{
    for (const Page& page : pages())
    {
        const Picture* back = manifest().find(page.background);
        ASSERT_NE(back, nullptr) << page.name;
        std::vector<TextBox> taken;
        for (const Control& c : page.controls)
        {
            // Controls with no box of their own add nothing. The label box is added whenever
            // labelBox finds one.
            if (const std::optional<TextBox> box = controlBox(manifest(), c))
                taken.push_back(*box);
            if (const std::optional<TextBox> box =
                    labelBox(cr_, manifest(), page, c, back->width, back->height))
                taken.push_back(*box);
        }
        for (const Legend& legend : page.legends)
        {
            const TextBox box = legendBox(cr_, legend);
            const std::string where = std::string(page.name) + ": \"" + std::string(legend.text) + "\"";
            EXPECT_GE(box.left, 0) << where;
            EXPECT_GE(box.top, 0) << where;
            EXPECT_LE(box.right, back->width) << where;
            EXPECT_LE(box.bottom, back->height) << where;
            // Every legend must stay on the page and clear every control and label box. Legends
            // are not checked against one another.
            for (const TextBox& other : taken)
                EXPECT_FALSE(box.overlaps(other))
                    << where << " (" << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom
                    << ") covers the box (" << other.left << ", " << other.top << ", " << other.right << ", "
                    << other.bottom << ")";
        }
    }
}

} // namespace
} // namespace velto::skinart
