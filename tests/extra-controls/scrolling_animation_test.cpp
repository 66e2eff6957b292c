/*
 * Checks the horizontal scrolling view built by InitAnimation. Tiles of 200 pixels set with
 * SetNewBitmapOffscreen are laid side by side, shifted left by the x of SetNewOffset, and clipped
 * to the view, whose width the record picks. The tile helper paints test bitmaps with cairo, and
 * rgb reads the window after idle() has drawn. A view without tiles paints nothing, and the skin
 * registry can mark it dirty, detach it and reattach it by its tag.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/scrolling_animation.h"

#include "extra_controls_fixture.h"

namespace velto::test
{
namespace
{

constexpr int32_t kTag = 15;
constexpr uint32_t kBlack = 0;

class ScrollingAnimation : public ExtraControlsTest
{
protected:
    /// A 200 x 20 tile whose first 50 columns are colour head and the rest colour body.
    SharedPointer<CBitmap> tile(uint32_t head, uint32_t body)
    {
        auto bitmap = makeOwned<CBitmap>(200, 20);
        cairo_t* cr = cairo_create(bitmap->getPlatformBitmap()->surface());
        auto fill = [&](uint32_t c, double x, double w)
        {
            cairo_set_source_rgb(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                                 (c & 0xff) / 255.0);
            cairo_rectangle(cr, x, 0, w, 20);
            cairo_fill(cr);
        };
        fill(head, 0, 50);
        fill(body, 50, 150);
        cairo_destroy(cr);
        cairo_surface_flush(bitmap->getPlatformBitmap()->surface());
        return bitmap;
    }
};

TEST_F(ScrollingAnimation, DrawsTheTilesShiftedLeftByTheOffset)
{
    struct Case
    {
        int record; // 0: 300 wide, tiles of 200; 1: 200 wide
        double offsetX;
        std::vector<std::pair<int, uint32_t>> columns; // column inside the view, colour
    };
    const uint32_t a0 = 0x102030, b0 = 0x405060, a1 = 0x708090, b1 = 0xa0b0c0, a2 = 0xd0e0f0, b2 = 0x203040;
    // At offset 50 the head of tile 0 is scrolled off, so column 0 shows b0 and tile 1 starts at
    // 200 - 50 = 150.
    const Case cases[] = {
        {0, 50, {{0, b0}, {149, b0}, {150, a1}, {199, a1}, {200, b1}, {299, b1}}},
        {0, 0, {{0, a0}, {50, b0}, {199, b0}, {200, a1}, {250, b1}}}, // tile 2 starts past the view
        {1, 50, {{0, b0}, {149, b0}, {150, a1}, {199, a1}}},
    };
    for (const Case& c : cases)
    {
        // The view sits at (100, 100), so view column x is window x 100 + x, and window row 110
        // lies inside its 20-pixel height.
        CAnimationHorizontale* view = InitAnimation(skins, 100, 100, kTag, c.record, nullptr);
        ASSERT_NE(view, nullptr);
        auto t0 = tile(a0, b0), t1 = tile(a1, b1), t2 = tile(a2, b2);
        view->SetNewBitmapOffscreen(t0.get(), 0);
        view->SetNewBitmapOffscreen(t1.get(), 1);
        view->SetNewBitmapOffscreen(t2.get(), 2);
        view->SetNewBitmapOffscreen(t2.get(), 3); // no such tile
        CPoint offset(c.offsetX, 7);              // y has no effect
        view->SetNewOffset(offset);
        idle();
        for (const auto& [x, colour] : c.columns)
            EXPECT_EQ(rgb(100 + x, 110), colour) << c.record << " " << c.offsetX << " " << x;
        // The pixel just left of the view stays black, so the shifted tiles never draw outside it.
        EXPECT_EQ(rgb(99, 110), kBlack);
        drop(view, view, kTag);
    }
}

TEST_F(ScrollingAnimation, WithoutTilesPaintsNothing)
{
    CAnimationHorizontale* view = InitAnimation(skins, 100, 100, kTag, 0, nullptr);
    EXPECT_EQ(view->getWidth(), 300);
    EXPECT_EQ(view->getHeight(), 20);
    CPoint offset(20, 0);
    view->SetNewOffset(offset);
    idle();
    EXPECT_EQ(rgb(150, 110), kBlack);
    skins.MiseAjourComposantGraphique(kTag, 0.3f);
    EXPECT_TRUE(view->isDirty());
    skins.AddRemoveComposant(kTag, 0);
    EXPECT_FALSE(view->isAttached());
    skins.AddRemoveComposant(kTag, 1);
    EXPECT_TRUE(view->isAttached());
}

} // namespace
} // namespace velto::test
