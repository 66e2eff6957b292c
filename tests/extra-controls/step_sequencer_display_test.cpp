/*
 * Checks the step-sequencer display through its public calls and the fixture's window: cell
 * geometry after beat and step changes, the two-way column mapping of the zoom, how mouse presses
 * toggle and send a step's value, the colours and ticks drawn for each cell state, and the scope
 * dots drawn from traces. Each test builds its display with make(), which fixes the origin at
 * (100, 100) and four beats. Expected rectangles are local to the control, while clicks and pixel
 * reads add the 100-pixel origin.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/step_sequencer_display.h"

#include "extra_controls_fixture.h"

#include "platform/gui/draw_context.h"

namespace velto::test
{
namespace
{

// Tag given to the builder; the click test expects it in every report pair.
constexpr int32_t kTag = 22;

// Packs a colour as 0xRRGGBB without alpha so it can be compared with the fixture's rgb() reads.
uint32_t rgbOf(const CColor& c)
{
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

class StepSequencer : public ExtraControlsTest
{
protected:
    /// Two lines of 16 steps on 320 x 40 at (100, 100), laid out in four beats.
    CAffichageStepSeq* make()
    {
        // SetNbrBeat(4) gives each beat 80 of the 320 pixels, so every cell below starts 20 pixels
        // wide.
        CAffichageStepSeq* display = InitAffichageStepSeq(skins, 100, 100, kTag, 0, &log, nullptr);
        display->SetNbrBeat(4);
        return display;
    }
};

TEST_F(StepSequencer, LaysCellsOutByBeatsAndSteps)
{
    CAffichageStepSeq* display = make();
    EXPECT_EQ(display->cellRect(0, 1), CRect(2, 22, 18, 38));
    EXPECT_EQ(display->cellRect(5, 0), CRect(102, 2, 118, 18));
    EXPECT_EQ(display->GetPositionStep(0, 1, 0), 2);
    EXPECT_EQ(display->GetPositionStep(1, 1, 0), 22);
    display->SetNbrStepBeat(2, 0, 0); // beat 0 of line 0 in two steps of 40
    // Two steps in 80 pixels are 40 wide, so the side insets grow to 4 while the vertical ones
    // stay 2. Step 2 now opens beat 1 at x 80.
    EXPECT_EQ(display->cellRect(0, 0), CRect(4, 2, 36, 18));
    EXPECT_EQ(display->cellRect(2, 0), CRect(82, 2, 98, 18));
    EXPECT_EQ(display->GetPositionStep(0, 0, 2), 42); // positions keep the last beat layout
    display->SetNbrStepBeat(40, 3, 1);                // more steps than the line holds: cut at its capacity
    // Beats 0 to 2 keep 4 steps each, so beat 3 gets only slots 12 to 15, while its step width
    // comes from all 40 steps: 80 / 40 = 2. Slot 15 is its fourth step, at 240 + 3 × 2 = 246.
    EXPECT_EQ(display->cellRect(15, 1).left, 246);    // steps of 2 from 240
    // Slot 16 is past the 16 a line holds and comes back as an empty rectangle.
    EXPECT_EQ(display->cellRect(16, 1), CRect());
    display->SetTagStep(5, 99, 0); // outside the grid: ignored
    // A position asked for outside the grid reads back as 0.
    EXPECT_EQ(display->GetPositionStep(0, 7, 0), 0);
}

TEST_F(StepSequencer, ZoomMapsColumnsBothWays)
{
    CAffichageStepSeq* display = make();
    display->setZoom(2.0f, 1.0f);
    // Factor 2 with position 1 gives an offset of -320, one full width.
    EXPECT_EQ(display->zoomOffset(), -320.0f);
    // Zooming in maps a column as x × factor + offset, held within 0 to 320: 200 × 2 - 320 = 80,
    // while 100 × 2 - 320 = -120 is held at 0.
    EXPECT_EQ(display->TraiteZoomInH(200), 80);
    EXPECT_EQ(display->TraiteZoomInH(100), 0);
    // Zooming out inverts the mapping: (80 + 320) / 2 = 200.
    EXPECT_EQ(display->TraiteZoomOutH(80), 200);
    display->setZoom(0.5f, 0.0f);
    // A factor below 1 is raised to 1.
    EXPECT_EQ(display->zoomFactor(), 1.0f);
    // With factor 1 and offset 0 the column is 400, which is held at the 320-pixel width.
    EXPECT_EQ(display->TraiteZoomInH(400), 320);
}

TEST_F(StepSequencer, LeftClicksToggleOtherButtonsOnlySend)
{
    CAffichageStepSeq* display = make();
    display->SetTagStep(40, 1, 0);
    struct Case
    {
        int32_t buttons;
        float sent;
        int32_t active;
    };
    const Case cases[] = {
        {kRButton, 1.0f, 0},          // sends the toggled value, keeps the cell
        {kLButton, 1.0f, 1},          //
        {kLButton | kShift, 0.0f, 0}, // modifiers do not count
        {kLButton | kRButton, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        window.click(130, 110, c.buttons); // step 1 of line 0: x 22 to 38
        EXPECT_EQ(plugin.log.back(), "automated 40");
        EXPECT_EQ(plugin.sent.back(), c.sent) << c.buttons;
        EXPECT_EQ(display->activeStep(1, 0), c.active) << c.buttons;
    }
    // The first press reports the right button with the control's tag; the last one, a
    // left-and-right press, reports 0.
    EXPECT_EQ(plugin.reports.front(), std::make_pair(int32_t{kRButton}, kTag));
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kTag));
    const std::size_t sentBefore = plugin.sent.size();
    // Local x 20 falls in the 4-pixel gap between step 0 (2 to 18) and step 1 (22 to 38), so
    // nothing is sent.
    window.click(120, 110); // between cells
    EXPECT_EQ(plugin.sent.size(), sentBefore);
}

TEST_F(StepSequencer, CellsTakeTheirColoursAndTicks)
{
    CAffichageStepSeq* display = make();
    display->SetActifStep(1, 1, 0);
    display->SetHighlightStep(2, 0, 1);
    display->SetActifStep(1, 3, 0);
    display->SetHighlightStep(3, 0, 1);
    display->SetDivisionStep(0, 0, 1);
    display->SetDivisionStep(3, 1, 1);
    idle();
    EXPECT_EQ(rgb(105, 110), rgbOf(kColorFond_Zorb));
    EXPECT_EQ(rgb(110, 110), rgbOf(kColorTour_Zorb)); // one tick by default, in the middle
    EXPECT_EQ(rgb(132, 112), rgbOf(kColorFondSelect_Zorb));
    EXPECT_EQ(rgb(152, 112), rgbOf(kColorFondActif_Zorb));
    EXPECT_EQ(rgb(172, 112), rgbOf(kColorFondActifSelect_Zorb));
    // Cell 0 of line 1 (x 2 to 18) has no ticks; cell 1 (x 22 to 38) three, 4 pixels apart.
    for (int x = 104; x < 117; ++x)
        EXPECT_EQ(rgb(x, 130), rgbOf(kColorFond_Zorb)) << x;
    for (int tick : {126, 130, 134})
        EXPECT_NE(rgb(tick, 130), rgbOf(kColorFond_Zorb)) << tick;
    EXPECT_EQ(rgb(128, 130), rgbOf(kColorFond_Zorb));
}

TEST_F(StepSequencer, ScopeDotsFollowTheTrace)
{
    CAffichageStepSeq* display = make();
    // A 1 × 1 white picture, painted offscreen and moved into a bitmap, serves as the dot, so each
    // drawn point shows as one opaque white pixel.
    auto dotPicture = makeOwned<CBitmap>(1, 1);
    {
        auto paint = COffscreenContext::create(1, 1);
        paint->setFillColor(kWhiteCColor);
        paint->drawRect(CRect(0, 0, 1, 1), kDrawFilled);
        paint->endDraw();
        dotPicture->setPlatformBitmap(paint->getBitmap()->getPlatformBitmap());
    }
    auto screen = COffscreenContext::create(40, 40);
    display->SetScope(dotPicture.get(), {}, {}, 0);
    // Ends drawing before reading the cairo surface, then compares the ARGB32 pixel with opaque
    // white.
    const auto white = [&](int x, int y)
    {
        screen->endDraw();
        const auto* data = cairo_image_surface_get_data(screen->getBitmap()->getPlatformBitmap()->surface());
        const int stride =
            cairo_image_surface_get_stride(screen->getBitmap()->getPlatformBitmap()->surface());
        return reinterpret_cast<const uint32_t*>(data + y * stride)[x] == 0xffffffffu;
    };
    display->DrawMoveTo(0, 10);
    // Dots start one column past the pen, so the starting point (0, 10) stays dark.
    display->DrawLineTo(5, 10, 1.0f, screen.get()); // across: columns 1 to 5
    EXPECT_FALSE(white(0, 10));
    EXPECT_TRUE(white(1, 10));
    EXPECT_TRUE(white(5, 10));
    display->DrawLineTo(5, 20, 1.0f, screen.get()); // down: rows 11 to 20
    EXPECT_TRUE(white(5, 11));
    EXPECT_TRUE(white(5, 20));
    EXPECT_FALSE(white(5, 21));
    // From (5, 20) the slope is 10 / 4 = 2.5 rows per column, truncated: column 6 lands at row 22,
    // column 8 at 27 and column 9 at 30.
    display->DrawLineTo(9, 30, 1.0f, screen.get()); // slanted: one dot per column 6 to 9
    EXPECT_TRUE(white(6, 22));
    EXPECT_TRUE(white(8, 27));
    EXPECT_TRUE(white(9, 30));
    display->DrawLineTo(30, 30, 0.0f, screen.get()); // transparent: nothing
    EXPECT_FALSE(white(20, 30));
    display->DrawLineTo(-3, 0, 1.0f, screen.get()); // left of the control: nothing, the pen stays
    display->DrawLineTo(31, 30, 1.0f, screen.get());
    // The pen is still at (30, 30) from the transparent segment, so the step to 31 draws only that
    // column.
    EXPECT_TRUE(white(31, 30));
}

TEST_F(StepSequencer, ScopeTracesTheNewestValueAtItsColumn)
{
    CAffichageStepSeq* display = make();
    auto dotPicture = COffscreenContext::create(1, 1);
    dotPicture->setFillColor(kWhiteCColor);
    dotPicture->drawRect(CRect(0, 0, 1, 1), kDrawFilled);
    dotPicture->endDraw();
    auto screen = COffscreenContext::create(320, 40);
    const auto white = [&](int x, int y)
    {
        screen->endDraw();
        cairo_surface_t* surface = screen->getBitmap()->getPlatformBitmap()->surface();
        const auto* data = cairo_image_surface_get_data(surface);
        return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] ==
               0xffffffffu;
    };
    // Height 40: 0.5 lies at row 20 - 0.5 x 13 rounded, 14; the newest value at column 10, older ones left.
    display->SetScope(dotPicture->getBitmap(), {0.5f, 0.5f, -1.0f}, {1.0f, 1.0f, 1.0f}, 10);
    display->AfficheScope(screen.get());
    EXPECT_TRUE(white(10, 14));
    EXPECT_TRUE(white(9, 14));
    EXPECT_FALSE(white(11, 14));
    EXPECT_TRUE(white(8, 33)); // -1: 20 + 13
    // A trace that starts before the first column draws nothing.
    auto blank = COffscreenContext::create(320, 40);
    // Position 500 puts the newest value past the 320 columns, so pixel (0, 14) stays fully
    // transparent.
    display->SetScope(dotPicture->getBitmap(), {0.5f}, {1.0f}, 500);
    display->AfficheScope(blank.get());
    blank->endDraw();
    cairo_surface_t* surface = blank->getBitmap()->getPlatformBitmap()->surface();
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                14 * cairo_image_surface_get_stride(surface))[0],
              0u);
}

} // namespace
} // namespace velto::test
