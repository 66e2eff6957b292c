// Drawing on the headless frame: a frame of a picture strip lands where the source offset puts it, and
// text stays inside its rectangle in the bundled font.
#include "kit_fixture.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/font.h"
#include "platform/gui/knob.h"
#include "platform/gui/param_display.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace velto::test
{
namespace
{

// The resource id under which KitResources writes the test strip and CBitmap loads it.
constexpr int32_t kStripId = 1234;
constexpr int kFrames = 65;
constexpr int kFrameSize = 30;

// A knob value and the index of the strip frame expected for it.
struct StripCase
{
    const char* name;
    float value;
    int frame;
};

void PrintTo(const StripCase& c, std::ostream* os)
{
    *os << c.name;
}

class StripFrame : public ::testing::TestWithParam<StripCase>
{
};

// Each strip frame has its own colour from frameColor. The container sits at (20, 10) and the knob
// at (5, 5) inside it, so the knob occupies (25, 15) to (54, 44) in the window.
TEST_P(StripFrame, TheFrameOfTheValueFillsTheKnobAndNothingElse)
{
    KitResources resources;
    resources.writeStrip(kStripId, kFrameSize, kFrameSize, kFrames);
    SharedPointer<CBitmap> strip = makeOwned<CBitmap>(CResourceDescription(kStripId));
    // Frames are stacked vertically: 30 * 65 = 1950 pixels.
    ASSERT_EQ(strip->getHeight(), kFrameSize * kFrames);

    gui::HeadlessFrame headless(CRect(0, 0, 100, 80));
    headless.frame()->setBackgroundColor(kBlackCColor);
    auto* box = new CViewContainer(CRect(20, 10, 90, 70)); // the knob lies at (25, 15) in the window
    box->setBackgroundColor(kBlackCColor);
    auto* knob = new CAnimKnob(CRect(5, 5, 5 + kFrameSize, 5 + kFrameSize), nullptr, 1, kFrames, kFrameSize,
                               strip.get());
    knob->setValue(GetParam().value);
    box->addView(knob);
    headless.frame()->addView(box);
    // Pixels are read only after idle.
    headless.idle();

    // The frame index is the value times 64, truncated and held to 0..64. For example, 0.999 * 64
    // = 63.936 gives 63, 1.3 gives 64 and -2 gives 0.
    const uint32_t expected = KitResources::frameColor(GetParam().frame);
    EXPECT_EQ(headless.pixel(25, 15), expected);
    EXPECT_EQ(headless.pixel(25 + kFrameSize - 1, 15 + kFrameSize - 1), expected);
    EXPECT_EQ(headless.pixel(24, 15), 0xff000000u); // just outside: the container's black
    EXPECT_EQ(headless.pixel(25, 15 + kFrameSize), 0xff000000u);
}

INSTANTIATE_TEST_SUITE_P(CAnimKnob, StripFrame,
                         ::testing::Values(StripCase{"minimum", 0.0f, 0}, StripCase{"quarter", 0.25f, 16},
                                           StripCase{"half", 0.5f, 32},
                                           StripCase{"just_below_maximum", 0.999f, 63},
                                           StripCase{"maximum", 1.0f, 64},
                                           StripCase{"above_maximum", 1.3f, 64},
                                           StripCase{"below_minimum", -2.0f, 0}),
                         test::kCaseName);

// The strip has three 4 x 4 frames, so source offset (0, 8) selects frame 2. The second draw, with
// alpha 0, must leave its rect (6, 6)-(10, 10) untouched.
TEST(CDrawContext, ABitmapDrawsFromItsSourceOffsetWithAlpha)
{
    KitResources resources;
    resources.writeStrip(kStripId, 4, 4, 3);
    SharedPointer<CBitmap> strip = makeOwned<CBitmap>(CResourceDescription(kStripId));
    auto target = CPlatformBitmap::create(10, 10);
    {
        CDrawContext context(target->surface());
        context.drawBitmap(strip.get(), CRect(2, 2, 6, 6), CPoint(0, 8));         // frame 2
        context.drawBitmap(strip.get(), CRect(6, 6, 10, 10), CPoint(0, 4), 0.0f); // invisible
    }
    // Cairo requires a flush before the image data is read directly; the context's block has
    // already closed above.
    cairo_surface_flush(target->surface());
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target->surface()));
    // The stride is in bytes, so dividing by 4 gives 32-bit pixels per row.
    const int stride = cairo_image_surface_get_stride(target->surface()) / 4;
    EXPECT_EQ(data[3 * stride + 3], KitResources::frameColor(2));
    EXPECT_EQ(data[1 * stride + 1], 0u);
    EXPECT_EQ(data[8 * stride + 8], 0u);
}

TEST(CBitmap, AMissingOrNegativeResourceGivesAnEmptyBitmap)
{
    KitResources resources;
    for (int32_t id : {4321, -5})
    {
        // An id with no file, and a negative id, both give an unloaded bitmap of width 0.
        CBitmap bitmap{CResourceDescription(id)};
        EXPECT_FALSE(bitmap.isLoaded());
        EXPECT_EQ(bitmap.getWidth(), 0);
    }
    EXPECT_EQ(gui::bitmapFileName(12), "bmp00012.png");
    EXPECT_EQ(gui::bitmapFileName(123456), "bmp0123456.png");
}

TEST(CTextLabel, TextIsDrawnInsideItsRectangleInTheBundledFont)
{
    KitResources resources;
    ASSERT_NE(kNormalFont->fontFace(), nullptr) << kNormalFont->fontFile();
    EXPECT_NE(kNormalFont->fontFile().find("/fonts/LiberationSans-Regular.ttf"), std::string::npos);

    gui::HeadlessFrame headless(CRect(0, 0, 200, 60));
    headless.frame()->setBackgroundColor(kBlackCColor);
    const CRect place(40, 20, 120, 40);
    // Twenty 'W' are far wider than the 80-pixel rectangle, so any overflow would light pixels
    // outside it.
    auto* label = new CTextLabel(place, "WWWWWWWWWWWWWWWWWWWW"); // far wider than its rectangle
    label->setTransparency(true);
    label->setFontColor(kWhiteCColor);
    headless.frame()->addView(label);
    headless.idle();
    // Saves the rendered frame as an image in the resource directory.
    headless.writePng(resources.path("label.png"));

    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if ((headless.pixel(x, y) & 0x00ffffffu) != 0)
                (place.pointInside(CPoint(x, y)) ? inside : outside) += 1;
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST(CDrawContext, TextWidthGrowsWithTheTextAndFollowsTheFontSize)
{
    KitResources resources;
    auto target = CPlatformBitmap::create(10, 10);
    CDrawContext context(target->surface());
    SharedPointer<CFontDesc> small = makeOwned<CFontDesc>("Arial", 10);
    SharedPointer<CFontDesc> large = makeOwned<CFontDesc>("Arial", 20);
    context.setFont(small.get());
    const CCoord one = context.getStringWidth("Velto");
    EXPECT_GT(one, 0);
    EXPECT_GT(context.getStringWidth("Velto Velto"), one);
    context.setFont(large.get());
    // Hinting rounds the advances: about twice as wide, not exactly.
    EXPECT_GT(context.getStringWidth("Velto"), 1.8 * one);
    EXPECT_LT(context.getStringWidth("Velto"), 2.2 * one);
}

TEST(CParamDisplay, ATextTooWideIsNarrowedThenMadeSmallerBeforeItIsCut)
{
    KitResources resources;
    auto target = CPlatformBitmap::create(10, 10);
    CDrawContext context(target->surface());
    SharedPointer<CFontDesc> regular = makeOwned<CFontDesc>("Arial", 12);
    context.setFont(regular.get());
    const std::string text = "MONO Legato Low p.";
    const CCoord wide = context.getStringWidth(text);
    struct Case
    {
        const char* what;
        CCoord width;
        bool narrow;
        CCoord size; // 0: any size below 12
    };
    // Rows go from fitting as is, to the narrow face at full size, to narrow and smaller, to the
    // smallest size, 7, at a width of 5.
    const Case cases[] = {
        {"fits", wide + 1, false, 12},
        {"a little too wide: the narrow face", wide - 4, true, 12},
        {"much too wide: narrow and smaller", wide * 0.7, true, 0},
        {"no room at all: the smallest size", 5, true, 7},
    };
    for (const Case& c : cases)
    {
        const SharedPointer<CFontDesc> fitted = fitFont(context, regular.get(), text, c.width);
        EXPECT_EQ(fitted->getName().find("Narrow") != std::string::npos, c.narrow) << c.what;
        if (c.size > 0)
        {
            EXPECT_EQ(fitted->getSize(), c.size) << c.what;
        }
        else
        {
            EXPECT_LT(fitted->getSize(), 12) << c.what;
        }
        context.setFont(fitted.get());
        // At size 7 and a width of 5, the text may still be too wide, so the width check is
        // skipped for that row.
        if (c.size != 7)
        {
            EXPECT_LE(context.getStringWidth(text), c.width) << c.what;
        }
        context.setFont(regular.get());
    }
    EXPECT_EQ(context.getFont(), regular.get()) << "the context keeps its font";
    // measureStringWidth gives the same width as the context for the same font and text.
    EXPECT_EQ(measureStringWidth(regular.get(), text), wide) << "measured alike without a view";
}

TEST(COffscreenContext, DrawsIntoItsOwnBitmap)
{
    auto offscreen = COffscreenContext::create(8, 6);
    ASSERT_TRUE(offscreen);
    offscreen->beginDraw();
    offscreen->setFillColor(kWhiteCColor);
    offscreen->drawRect(CRect(0, 0, 8, 6), kDrawFilled);
    offscreen->endDraw();
    EXPECT_EQ(offscreen->getBitmap()->getWidth(), 8);
    EXPECT_EQ(offscreen->getBitmap()->getHeight(), 6);
    // A zero width, or a negative third argument, gives no context.
    EXPECT_FALSE(COffscreenContext::create(0, 6));
    EXPECT_FALSE(COffscreenContext::create(8, 6, -1.0));
}

} // namespace
} // namespace velto::test
