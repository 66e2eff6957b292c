/*
 * Checks the multi-channel segment meter built by InitVuMetreMulti: which picture each segment
 * gets after a reshape, which segments each channel lights for the values the plug-in row
 * supplies, and the decibel thresholds kept for different segment counts. Channel values are
 * pulled from plugin.row when the skins ask for a redraw, and the results are read back either
 * through the meter's accessors or as pixel colours after idle() paints the window.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/multi_meter.h"

#include "extra_controls_fixture.h"

#include <cmath>

namespace velto::test
{
namespace
{

// Skins updates sent with this tag reach the meter built below.
constexpr int32_t kTag = 17;

// segment(c, s) samples one pixel inside a segment: channel 1, segment 0 reads (110, 107), which
// lies in the area x 107 to 113, y 105 to 109 described further down; each channel is 6 px right
// of the last and each segment 4 px higher.
class MultiMeter : public ExtraControlsTest
{
protected:
    /// The colour of segment s of channel c of a meter at (100, 50): columns from 101, base row 109.
    uint32_t segment(int32_t c, int32_t s) { return rgb(104 + 6 * c, 107 - 4 * s); }
};

// In every case the last segment takes the top picture and the two below it the high picture, and
// only the rest take the low one; with fewer segments the meter keeps that pattern from the top
// and loses segments from the low end.
TEST_F(MultiMeter, SegmentsTakeTheBitmapOfTheirZone)
{
    CVuMetreMulti* meter = InitVuMetreMulti(skins, 100, 50, kTag, 0, &log, nullptr);
    struct Case
    {
        int32_t segments;
        std::vector<int32_t> pictures;
    };
    // Short aliases keep the rows of the table aligned.
    const int32_t L = kMultiLow, H = kMultiHigh, T = kMultiTop;
    const Case cases[] = {
        {14, {L, L, L, L, L, L, L, L, L, L, L, H, H, T}},
        {3, {H, H, T}},
        {1, {T}},
    };
    for (const Case& c : cases)
    {
        // The same meter is rebuilt for each case, so the bitmaps are checked after a reshape and
        // not only after the first build.
        meter->ModifVuMetreMulti(3, c.segments, picture(kMultiBack), nullptr, picture(kMultiLow),
                                 picture(kMultiHigh), picture(kMultiTop));
        for (int32_t s = 0; s < c.segments; ++s)
            EXPECT_EQ(meter->segmentBitmap(s), picture(c.pictures[static_cast<std::size_t>(s)]))
                << c.segments << " " << s;
    }
}

// Channel 0 sits exactly on segment 5's threshold, channel 1 is silent and channel 2 is at full
// scale, so one redraw covers three lighting rules.
TEST_F(MultiMeter, EachChannelLightsTheSegmentsItsValueIsAbove)
{
    // 10^(0.05 × −30) = 10^−1.5 ≈ 0.0316, the linear amplitude of −30 dB.
    const float atSegment5 = std::pow(10.0f, 0.05f * -30.0f); // the threshold of segment 5
    plugin.row = {atSegment5, 0.0f, 1.0f};
    CVuMetreMulti* meter = InitVuMetreMulti(skins, 100, 50, kTag, 0, &log, nullptr);
    idle();
    // Masking drops the alpha byte so only RGB is compared with the window's pixels.
    const uint32_t back = pictureColor(kMultiBack) & 0xffffffu;
    const uint32_t low = pictureColor(kMultiLow) & 0xffffffu;
    const uint32_t high = pictureColor(kMultiHigh) & 0xffffffu;
    for (int32_t s = 0; s < 14; ++s)
    {
        EXPECT_EQ(segment(0, s), s < 5 ? low : back) << s; // a value on a threshold stops there
        EXPECT_EQ(segment(1, s), back) << s;               // 0 lights nothing
        EXPECT_EQ(segment(2, s), s == 13 ? back : (s < 11 ? low : high)) << s; // 0 dB is the top threshold
    }
    // Segment 0 of channel 1 covers x 107 to 113 and y 105 to 109.
    plugin.row = {0.0f, 0.5f, 0.0f};
    skins.MiseAjourComposantGraphique(kTag, 0.0f); // only redraws; the values come from the plug-in
    // The update must leave the meter dirty, or idle() would not repaint it with the new row.
    EXPECT_TRUE(meter->isDirty());
    // Invalidating the whole frame makes the next idle() repaint every pixel sampled below.
    window.frame()->invalid();
    idle();
    // Pixels x 107 to 112 and y 105 to 108 are lit; the right edge x 113 and the bottom edge y 109
    // belong to the background, as do the points just outside.
    EXPECT_EQ(rgb(107, 105), low);
    EXPECT_EQ(rgb(112, 108), low);
    EXPECT_EQ(rgb(106, 105), back);
    EXPECT_EQ(rgb(113, 105), back);
    EXPECT_EQ(rgb(107, 109), back);
}

// Record 1 starts with three segments 10 dB apart; after each reshape the table is rebuilt for the
// new count, so index 12 of 14 reads −1 dB and index 6 of 8 reads −16 dB.
TEST_F(MultiMeter, ThresholdsOfFourteenAndOtherCounts)
{
    CVuMetreMulti* meter = InitVuMetreMulti(skins, 100, 50, kTag, 1, &log, nullptr);
    EXPECT_EQ(meter->decibels(), (std::vector<float>{-100, -90, -80}));
    meter->ModifVuMetreMulti(1, 14, picture(kMultiBack), nullptr, picture(kMultiLow), picture(kMultiHigh),
                             picture(kMultiTop));
    EXPECT_EQ(meter->decibels()[12], -1.0f);
    meter->ModifVuMetreMulti(1, 8, picture(kMultiBack), nullptr, picture(kMultiLow), picture(kMultiHigh),
                             picture(kMultiTop));
    EXPECT_EQ(meter->decibels()[6], -16.0f);
    // A press at (103, 100) is left unhandled, so the meter takes no mouse input.
    EXPECT_EQ(window.mouseDown(103, 100), kMouseEventNotHandled);
}

} // namespace
} // namespace velto::test
